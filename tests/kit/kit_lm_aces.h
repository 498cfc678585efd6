// Kit for the shell's aces: the tables' synthetic file names, independent
// writers of the ace table's and the ace text table's module files and of
// the ace file (spare list and posting table) from their stored layouts
// alone, and the mini campaign's aces with links and postings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Base names (extension LMC_EXT); the ace file is base + extension alone.
inline constexpr char LMA_ACEFILE[] = "KACF";
inline constexpr char LMA_ACE[] = "KAP";  // three characters: the base has four bytes
inline constexpr char LMA_ACETXT[] = "KACTX";
void plant_lm_ace_file_names();
// "KACF.KDT": the ace file's 8.3 name.
std::string lma_ace_file_name();

struct AcePosting {
  LmcDate date;
  uint8_t status = 0;  // 0 with a squadron, 1 at a posting-table entry
  uint16_t ref = 0;    // squadron id or posting-table index
};
struct AceEntry {
  std::string name, short_name;
  int16_t link = -1;
  uint16_t kills = 0;
  uint8_t service = 0;
  uint16_t duel_type = 0;
  LmcDate duel;
  std::vector<AcePosting> postings;
  std::string bio, duel_text;  // the ace text table's two strings
};
// An element as stored: name offset, link, kills, service, duel type, the
// 3-byte duel date, the posting count and the postings (3-byte date,
// status, u16 reference). The count override writes another posting count.
std::string ace_element_bytes(const AceEntry& a, uint16_t name_off, int32_t count_override = -1);
// Module file: s32 text size, u16 count, the elements, each ace's full and
// short name in the text block.
std::string ace_module_file(const std::vector<AceEntry>& as);
// Raw 4-byte records {u16 offset of the biography, u16 0}; the duel text
// follows the biography.
std::string acetxt_module_file(const std::vector<AceEntry>& as);

struct AceStationEntry {
  uint16_t station = 0, aircraft = 0;
};
// The ace file: a list of 4-byte elements (spare_count of them, bytes
// 0x11 x (index + 1)), then the posting table (u16 station, a 0 byte, u16
// aircraft, a 0 byte).
std::string ace_file(uint16_t spare_count, const std::vector<AceStationEntry>& table);

// ---- The mini campaign ------------------------------------------------------------
// Module 0 (ids 0-5) and module 2 (ids 21-, after module 1's empty block of
// 15): side 1 (services 1 and 2) and side 0 (service 3); ace 2 continues
// ace 1 (higher id), ace 4 links to ace 5 (lower id), ace 21 continues ace
// 3, and joins the squadron kit's carrier squadron on 21 February 1944.
// Two posting-table entries.
std::array<std::vector<AceEntry>, 9> lma_aces();
std::vector<AceStationEntry> lma_posting_table();
inline constexpr uint16_t LMA_SPARE_COUNT = 2;
inline constexpr int16_t LMA_ID_M2 = 6 + 15;
// Adds the ace file, the ace table's and ace text table's module files and
// the file names to the mini campaign.
void add_aces(MiniCampaign& mc);

}  // namespace kit
