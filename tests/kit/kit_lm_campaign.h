// Kit for the mission shell's campaign data: the image facts of the
// campaign, mission-information and world-generation tables (service bits,
// group starts, the tables' synthetic file names), independent writers of
// their module files and of the module end-date files (no product code),
// and the mini campaign that later shell tests grow: two services on
// opposite sides, data modules 0 and 2, a campaign table with its text
// table, and mission information and world generation for one area.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_lm.h"

namespace kit {

// A 3-byte date of the data files as the files hold it.
struct LmcDate {
  uint8_t month = 0;  // 0-11
  uint8_t day = 1;    // 1-31
  uint8_t year = 0;   // year - 1900
};

// ---- Image facts -------------------------------------------------------------
// The service bits of the campaigns' service masks (1F26h), one per service.
void plant_lm_service_bits(const std::vector<uint16_t>& bits);
// The signed group starts of the world-generation elements (1F69h).
void plant_lm_group_starts(const std::vector<int8_t>& starts);
// The base names and extensions of the campaign (1F3Fh/1F43h), campaign
// text (1F47h/1F4Fh), mission-information (1F55h/1F5Dh) and
// world-generation (1F6Eh/1F76h) tables: the LMC_* names below.
void plant_lm_campaign_file_names();
inline constexpr char LMC_EXT[] = "KDT";
inline constexpr char LMC_CAMPAIGN[] = "KCM";
inline constexpr char LMC_CMPTEXT[] = "KCMTX";
inline constexpr char LMC_MISSINF[] = "KMI";
inline constexpr char LMC_WLDFGEN[] = "KWG";
// The 8.3 name of module k's file of a base ("KCM0.KDT"), and where it
// lies in the game folder without volumes ("KDT/KCM0.KDT").
std::string lmc_file_name(const std::string& base, int module);
std::string lmc_loose_path(const std::string& name);

// ---- Records as the files hold them --------------------------------------------
struct CampaignEntry {
  std::string name;
  uint8_t b02 = 0;
  uint16_t services = 0;  // the mask of service bits
  LmcDate start, end;
  std::vector<uint16_t> squads;
  std::string intro, end_text;  // the campaign text table's two strings
};
// A weight element of the mission information: target kinds (2 weights),
// ship and land roles (4), enemy services (11).
struct WeightsElem {
  LmcDate date;
  std::vector<uint16_t> weights;
  uint8_t key = 0;
};
struct GroundElem {
  LmcDate date;
  std::array<uint8_t, 4> weights{};
};
struct MissInfEntry {
  uint8_t area = 0;
  std::vector<WeightsElem> target_kinds, ship_roles, land_roles, enemy_services;
  std::vector<GroundElem> ground;
};
struct WorldGenElem {
  LmcDate date;
  std::array<uint8_t, 18> groups{};  // element bytes 2-19
  uint8_t quality = 0, b21 = 0, key = 0;
};
struct WorldGenEntry {
  uint8_t area = 0;
  std::vector<WorldGenElem> elems;
};

// Module files: s32 text size, u16 count, the elements, the text block.
// Campaign names go to the text block in order; their offsets follow.
std::string campaign_module_file(const std::vector<CampaignEntry>& cs);
// Raw 4-byte records {u16 offset of the introduction, u16 0}; the end text
// is the string after the introduction.
std::string cmptext_module_file(const std::vector<CampaignEntry>& cs);
std::string missinf_module_file(const std::vector<MissInfEntry>& ms);
std::string wldfgen_module_file(const std::vector<WorldGenEntry>& ws);
// The game day of a date under the planted calendar (kit_lm_calendar's
// own count).
uint16_t lmc_day(const LmcDate& d);

// ---- The mini campaign ------------------------------------------------------------
// Services 0 (side 1) and 3 (side 0), with service bits 1 << service.
// Service 0 is the one the interception may turn into a kamikaze raid.
inline constexpr int8_t LMC_SERVICE_A = 0, LMC_SERVICE_B = 3;
inline constexpr uint8_t LMC_AREA = 5;
// World-generation groups 0-3: three entries (bytes 2-7), then pairs.
inline const std::vector<int8_t> LMC_GROUP_STARTS = {0, 3, 5, 7, 9};

struct MiniCampaign {
  MiniCampaign();
  std::array<std::vector<CampaignEntry>, 9> campaigns;
  std::array<std::vector<MissInfEntry>, 9> missinf;
  std::array<std::vector<WorldGenEntry>, 9> wldfgen;
  std::array<LmcDate, 9> end_dates{};
  uint8_t installed = 0x02;  // module 2
  // Further tables' files (8.3 names and bytes, installed loose like the
  // others) and image facts (planted by install), added by the kits of the
  // later tables (add_stations, ...).
  std::vector<std::pair<std::string, std::string>> more_files;
  std::vector<std::function<void()>> more_facts;
  uint8_t latest = 2;
  // The files (8.3 names and bytes) of every non-empty table module and
  // the end-date files (kit_lm_calendar's names) of module 0 and the
  // installed ones; the calendar must be planted first.
  std::vector<std::pair<std::string, std::string>> files() const;
  // Plants the calendar, the facts and the module bytes and writes the
  // files loose into the game folder, or into one volume that vol_init
  // then opens.
  void install(LmGame& g, bool in_volume = false) const;
};

}  // namespace kit
