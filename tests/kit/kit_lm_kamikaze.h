// Kit for the escort and interception generators: the kamikaze aircraft
// file (ten i16 aircraft types, or as many as given) and its name planted
// where the shell's data has it, and the generator world these types are
// built on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace kit {

// Base name (extension LMC_EXT, no module number).
inline constexpr char LMK_KAMIKAZE[] = "KKAMI";
// Plants the base name, the extension and the open mode.
void plant_lm_kamikaze_names();
// The file's 8.3 name.
std::string lmk_kamikaze_name();
// The aircraft types as i16 words, in order.
Bytes kamikaze_file(const std::vector<int16_t>& types);
// Adds the file (when types is not empty) and the names to the mini
// campaign.
void add_kamikaze(MiniCampaign& mc, const std::vector<int16_t>& types);

// ---- The generator world ----------------------------------------------------------
// Aircraft of the kamikaze file the kit's world uses: the bomber at even
// entries and the second fighter at odd ones.
std::vector<int16_t> lmk_kamikaze_types();
// Adds the quick-mission world, its bases, the targets kit's targets
// (beyond every reach on request) and the kamikaze file (types);
// service B's land roles become LMK_LAND_ROLES_B (class 1).
inline const std::vector<uint16_t> LMK_LAND_ROLES_B = {0, 100, 0, 0};
void lmk_add_world(MiniCampaign& mc, const std::vector<int16_t>& types, bool beyond_reach = false);
// Class altitudes the world plants: LMK_CLASS_ALT + 1,000 x class.
inline constexpr int32_t LMK_CLASS_ALT = 11000;
// The escort's weights of one and two enemy flights.
inline constexpr uint16_t LMK_ESCORT_ENEMY_WEIGHTS[2] = {50, 50};
// Installs the mini campaign, prepares the generator (kit_lm_quick_missions),
// gives each service's quick missions of module 0 four records of the type
// (squadrons LMQM_SQ_A_FIGHTERS and LMQM_SQ_B_FIGHTERS) and module 2 none,
// plants the maths tables and the
// class altitudes and the escort's enemy weights.
void lmk_install_world(LmGame& g, const MiniCampaign& mc, int16_t type);
// The raid's escort weights (of none, one and two escort flights on side
// 1): the quick-mission kit's give none; these give every number.
inline constexpr std::array<uint16_t, 3> LMK_RAID_ESCORTS_ANY = {20, 40, 40};
inline constexpr std::array<uint16_t, 3> LMK_RAID_ESCORTS_TWO = {0, 0, 100};
void lmk_plant_raid_escorts(const std::array<uint16_t, 3>& weights);
// Rewrites the quick missions of modules 0 and 2 as lmk_install_world
// gives them, for the type, dated day (lmqm_day() when 0).
void lmk_install_quick_records(const LmGame& g, int16_t type, uint16_t day = 0);

// After install: the writer's files (kit_lm_scan_run) with the escort's
// flight plan of five lines, and a rank file with a rank of each kit
// service.
void lmk_plant_writer(LmGame& g);

}  // namespace kit
