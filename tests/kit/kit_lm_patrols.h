// Kit for the fighter generators over a point (patrol, sweep, scramble) on
// the quick-mission world of kit_lm_quick_missions.h: quick-mission files
// that offer one mission type to both services, the aircraft types with
// chosen ranges, the player's station base moved, and the land bases the
// enemy's base is searched among.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_worldpos.h"

namespace kit {

// Raids for the scramble: service B's land roles in the area give class 1
// or class 3 at even weights (the mini campaign's give only class 0, whose
// quick-mode redraw would never end). Call before install.
void add_patrol_raids(MiniCampaign& mc);
inline constexpr uint16_t LMPT_RAID_CLASS1_WEIGHT = 50, LMPT_RAID_CLASS3_WEIGHT = 50;

// Module 0's quick-mission file: four records of the type for service A
// (its fighter squadron) and four for service B (its fighter squadron), on
// lmqm_day(); module 2's file offers nothing, so the set-up's module draw
// has one candidate and makes none.
void lmpt_offer_type(const LmGame& g, int16_t type);
// Rewrites module 0's aircraft types as the quick world has them (fighter,
// bomber, second fighter), each with the range, range extension and
// cruise altitude given (the table stores a quarter of the altitude; the
// second fighter's own when fighter2_cruise_alt is not negative), and
// reopens the table.
void lmpt_set_aircraft(const LmGame& g, int32_t range, int32_t range_ext, int32_t cruise_alt,
                       int32_t fighter2_cruise_alt = -1);
// Moves the stations' land base (the player's base of service A's
// squadrons) to (x, y), altitude alt, in the squadron base file.
void lmpt_move_station_base(const LmGame& g, int32_t x, int32_t y, int32_t alt = 0);
// After plant_script_writer: flight-plan templates for the three types'
// script sets (three lines each: first, middle and last waypoint), over
// the writer kit's.
void lmpt_plant_plan_templates(const LmGame& g);
// Rewrites the area's searched land bases, or carriers, with the objects
// given.
void lmpt_search_land(const LmGame& g, const std::vector<WpObject>& objects);
void lmpt_search_carriers(const LmGame& g, const std::vector<WpObject>& objects);

}  // namespace kit
