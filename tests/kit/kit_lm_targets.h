// Kit for the placement of ground targets and convoys: the synthetic base
// names of the ground-target and convoy-position files (planted where the
// shell's data has them) with the convoy search's tried flags, and the
// mini campaign's targets: ground targets and convoy sea positions of both
// sides in its area, and a ship-area entry for each service there, over
// the ship and convoy kits. On request every target lies beyond reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_ships.h"
#include "kit/kit_lm_worldpos.h"

namespace kit {

// Base names (the area follows; extension LMC_EXT).
inline constexpr char LMT_GROUND[] = "KTGT";
inline constexpr char LMT_CONVOYS[] = "KCVP";
// Plants both names, the tried flags {0, 0, 0}, and the base kit's names
// (which point the world-position files' extension at LMC_EXT).
void plant_lm_target_file_names();

// ---- The mini campaign ----------------------------------------------------------
// Ground targets of area LMC_AREA, one position from day 0, kinds by class
// (class 0: kinds 0-1, 1: 2-6, 2: 7, 3: 8-11, none: 12 and above).
// Side 0 (service B's): 100 kind 1 at (1,000,000, 0); 101 kind 4 at
// (2,000,000, 1,000,000); 102 kind 7 at (4,000,000, 0); 103 kind 9 at
// (1,500,000, 0); 104 kind 12 at (500,000, 0); 105 kind 0 at (0, 0), where
// the base kit's airfield 60 lies.
// Side 1 (service A's): 110 kind 1 at (1,000, 2,000), the stations' place;
// 111 kind 5 at (3,000,000, 2,000); 112 kind 7 at (5,000,000, 0); 113 kind
// 10 at (2,000,000, 500,000).
inline constexpr uint16_t LMT_B_DEPOT = 100, LMT_B_PLANT = 101, LMT_B_BRIDGE = 102, LMT_B_HARBOUR = 103,
                          LMT_B_NONE = 104, LMT_B_AT_FIELD = 105;
inline constexpr uint16_t LMT_A_AT_PLACE = 110, LMT_A_PLANT = 111, LMT_A_BRIDGE = 112, LMT_A_HARBOUR = 113;
// Convoy sea positions of area LMC_AREA: kind = ship class 0-2, two
// position entries (day 0 and LMT_ROUTE_END_DAY), so that the mid position
// on the kit's days is the midpoint of the two.
// Side 1: 200 class 0 mid (1,100,000, 1,000,000); 201 class 1 mid
// (2,000,000, -1,000,000); 202 class 2 mid (3,000,000, 0).
// Side 0: 210 class 0 mid (-1,000,000, 0); 211 class 1 mid (500,000,
// 2,500,000); 212 class 2 mid (4,000,000, 1,000,000).
inline constexpr uint16_t LMT_ROUTE_END_DAY = 30000;
inline constexpr uint16_t LMT_A_CONVOY0 = 200, LMT_A_CONVOY1 = 201, LMT_A_CONVOY2 = 202;
inline constexpr uint16_t LMT_B_CONVOY0 = 210, LMT_B_CONVOY1 = 211, LMT_B_CONVOY2 = 212;
// Added to every x on request: beyond every reach of the kit's aircraft.
inline constexpr int32_t LMT_BEYOND_X = 60000000;
WpFile lmt_ground_targets(int32_t shift_x = 0);
WpFile lmt_convoy_positions(int32_t shift_x = 0);
// The ship kit's areas and one more: LMC_AREA with service LMC_SERVICE_B,
// category weights {50, 30, 20} for class 0, {0, 100, 0} for 1, {0, 0, 100}
// for 2; convoy choices of side key 1 from 1 May 1942: {0, 1, 2} in
// category 0, {1, 1, 2} in 1, {2, 2, 0} in 2.
std::vector<ShipAreaEntry> lmt_ship_areas();

// Adds both files (shifted beyond reach on request), the ship kit's files
// with the extended ship areas, and the names to the mini campaign.
void add_targets(MiniCampaign& mc, bool beyond_reach = false);

// The placement tests' world: the stations, aircraft and targets kits
// added and installed, module 0 active, the station, aircraft and ordnance
// tables open; lmt_close_world closes them (and the world positions).
void lmt_open_world(LmGame& g, MiniCampaign& mc);
void lmt_close_world();

}  // namespace kit
