// Kit for the shell's historical missions: the tables' synthetic file
// names, independent writers of the historic table's module files (u16
// key, u16 n, n 8-byte entries) and of the four text tables' module files
// (raw 4-byte records {u16 text offset, u16 0}), and the mini campaign's
// historic missions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names (extension LMC_EXT).
inline constexpr char LMH_HIST[] = "KHST";
inline constexpr char LMH_NAMES[] = "KHSTNM";
inline constexpr char LMH_BRIEFINGS[] = "KHSTBF";
inline constexpr char LMH_OVERVIEWS[] = "KHSTOV";
inline constexpr char LMH_SYNOPSES[] = "KHSTSN";
void plant_lm_historic_file_names();

struct HistEntry {
  uint16_t text_id = 0, file = 0, picture = 0, side = 0;
};
struct HistRecord {
  uint16_t key = 0;
  std::vector<HistEntry> entries;
};
std::string hist_module_file(const std::vector<HistRecord>& rs);
// One text per record id of the module, in id order.
std::string histtxt_module_file(const std::vector<std::string>& texts);

// ---- The mini campaign ------------------------------------------------------------
// Module 0: record 0 (key 0) with three missions of sides 0, 1, 0, record
// 1 (key 1) with one mission of side 1; module 2 (after module 1's empty
// block of 20): record 22 (key 2) with one mission of side 0. Text ids are
// the text tables' ids: 0-3 in module 0, 24 in module 2. Each text table's
// text of id i is "<kind> <i>" (kind "name", "brief", "over", "syn").
std::array<std::vector<HistRecord>, 9> lmh_records();
inline constexpr int16_t LMH_ID_M2 = 2 + 20;
inline constexpr int16_t LMH_TEXT_M2 = 4 + 20;
std::string lmh_text(const std::string& kind, int id);
// Adds the historic table's and the four text tables' module files and
// the file names to the mini campaign.
void add_historic(MiniCampaign& mc);

}  // namespace kit
