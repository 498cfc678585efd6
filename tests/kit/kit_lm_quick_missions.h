// Kit for the mission set-up and build: a generator world on the mini
// campaign (fighter and bomber types, squadrons of both services in the
// mini campaign's area with their aces, flight sizes, the wing table), the
// quick-mission files of data modules 0 and 2 (an independent writer of
// their blocks), the generator-tables file, the rank file, and the image
// facts the generator reads: the role and escort weights and the file
// names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_strings.h"

namespace kit {

// A quick-mission record {i16 mission type, i16 squadron, u16 game day}.
struct QuickRec {
  int16_t type = 0, squadron = 0;
  uint16_t day = 0;
};
// One block per service in service order: i16 count, then the records.
// A block's count override, when not negative, is written in place of
// its length (the records written are the block's).
std::string quick_mission_file(const std::vector<std::vector<QuickRec>>& blocks,
                               const std::vector<int32_t>& count_overrides = {});

// ---- The generator world ----------------------------------------------------------
// Aircraft 0 and 2 fighters (class 0), 1 a bomber (class 1), each serving
// both services, self ids equal to the ids; each has the ordnance loadout 1.
inline constexpr int16_t LMQM_FIGHTER = 0, LMQM_BOMBER = 1, LMQM_FIGHTER2 = 2;
// Squadrons, all in the mini campaign's area from its first day:
// 0 service A fighters (quality 1), 1 service A bombers, 2 service B
// fighters.
inline constexpr int16_t LMQM_SQ_A_FIGHTERS = 0, LMQM_SQ_A_BOMBERS = 1, LMQM_SQ_B_FIGHTERS = 2;
// Aces of module 0: 0 and 1 of service A with squadron 0, ace 1
// continuing ace 0 (so ace 0 is never a candidate beside it); 2 of service
// A with the bomber squadron; 3 of service B with squadron 2.
inline constexpr int16_t LMQM_ACE_CONTINUED = 0, LMQM_ACE_A = 1, LMQM_ACE_BOMBER = 2, LMQM_ACE_B = 3;
// Flight sizes: service A fighters 4 and attack classes 2; service B
// every class 1.
inline constexpr uint8_t LMQM_PLANES_A_FIGHTERS = 4, LMQM_PLANES_A_ATTACK = 2, LMQM_PLANES_B = 1;
// Formation of a flight: 10 + class for service A, 20 + class for B.
inline constexpr uint8_t LMQM_FORMATION_A = 10, LMQM_FORMATION_B = 20;
// The squadrons as module 0's squadron file holds them: each active from
// game day 0, one aircraft and station, a schedule of one element on day
// 0 (two missions, weight index 1, no key).
std::vector<SquadEntry> lmqm_squads();
// The day every table is in force on (1 July 1942), counted without the
// planted calendar.
uint16_t lmqm_day();
// The quick-mission base names and extension (two data modules: 0 and 2).
inline constexpr char LMQM_QUICK[] = "KQM";
inline constexpr char LMQM_READY[] = "KRM";

// The generator tables the kit plants: time-of-day row of every type
// {0,0,99,0,...} (time 2), weather 25 each, skills 25 each, quota 5
// everywhere, loadout words 0 (loadout 1), altitudes 0.
LmGenTables lmqm_gen_tables();
// Quick-mission blocks of module 0 and module 2 for services 0-3: module 0
// gives service A five type-2 records of squadron 0 on days day + 0..4,
// then one type-1 record; service B none. Module 2 gives service B four
// type-2 records of squadron 2 on day + 10; service A none.
std::vector<std::vector<QuickRec>> lmqm_quick_blocks(int module);

// Adds the generator world's tables (over the stations, aircraft, aces
// and squadrons kits, which it calls) and the quick-mission files to the
// mini campaign.
void add_quick_missions(MiniCampaign& mc);
// After install: plants the generator tables file and loads it, the rank
// file (ranks of service A: extra 0, 1, 3), the role weights {50, 50},
// the escort weights {100, 0, 0} (no extra flight), the file names, and
// opens every table the generator reads, on module 0 as the active one.
void lmqm_prepare(const LmGame& g, const LmGenTables& t = lmqm_gen_tables());
// Rewrites a quick-mission module file in the game folder.
void lmqm_write_quick_file(const LmGame& g, int module, const std::string& bytes);
// After lmqm_prepare: rewrites the flight files of modules 0 and 2 so
// that service A's fighters (class 0) may also fly formation
// LMQM_FORMATION_A2, listed after their own, and reopens the flight table.
// (The flight table lists formation f as code f - 8 from 16 on.)
inline constexpr uint8_t LMQM_FORMATION_A2 = 17;
void lmqm_second_fighter_formation(const LmGame& g);

}  // namespace kit
