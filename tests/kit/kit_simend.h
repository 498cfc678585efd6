// Kit for the return from a flight: the 36-byte result record built field
// by field (outcome, flags, counters, special event ids, word +14), the
// hand-off and result files written where the shell reads them, and the
// data the notes read: the notes strings and the strings shown before and
// after the debriefing (three grouped string tables), the medal set (a
// wound medal, one limited to service A, a career-total medal and a
// single-mission one) with its service bits and abbreviations, three ranks
// of service B and one of service A, and the mission-success masks. The
// kit's own offsets and names are used, never the system's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"

namespace kit {

// Every field of the 36-byte result record.
struct LmResult {
  int16_t outcome = 1;
  uint8_t flags = 0, flags_hi = 0;
  int16_t lost = 0;
  std::array<int16_t, 4> events = {-1, -1, -1, -1};
  int16_t word14 = 0;
  std::array<int16_t, 4> own = {};   // targets, +18, ships, aircraft by the player
  std::array<int16_t, 4> side = {};  // the same by the player's side
  int16_t kill_points = 0, score = 0;
};
inline constexpr size_t SEK_RESULT_BYTES = 36;
Bytes result_bytes(const LmResult& r);
// Flags of the result (+2).
inline constexpr uint8_t SEK_KILLED = 0x01, SEK_CAPTURED = 0x02, SEK_WOUNDED = 0x04, SEK_FRIENDLY_AIRCRAFT = 0x10,
                         SEK_FRIENDLY_SHIP = 0x20, SEK_FRIENDLY_TARGET = 0x40;

// The hand-off and result files (plant_lm_data_file_names' names).
void put_flight_files(const TempDir& dir, const LmSimIn& hand, const LmResult& res);

// The medal set: 0 the wound medal (any service), 1 for service A only
// (career total 1), 2 for both (career total 5), 3 for both by a single
// mission (aircraft 2, targets 3 or ships 1; career total 1000).
inline constexpr int SEK_MEDAL_WOUND = 0, SEK_MEDAL_A_ONLY = 1, SEK_MEDAL_TOTAL = 2, SEK_MEDAL_MISSION = 3;
std::vector<MedalEntry> sek_medals();
// Ranks 0-2 of service B (points 0, 100, 250), rank 3 of service A.
std::vector<LmRankRow> sek_ranks();
// The note strings' group 0: "N0" .. "N32"; the before and after strings'
// "B0", "A0".
inline std::string sek_note(int i) { return "N" + std::to_string(i); }
inline constexpr int SEK_NOTES = 33;

// Plants the three string tables with their names, the medals file over
// the mini campaign's with the medal service bits (service A bit 01h,
// service B bit 08h), the medal abbreviations ("AB<i>") and their names,
// the rank file, and the success masks (12 bytes from DS:0512h).
void plant_sim_end_data(const LmGame& g, const std::array<uint8_t, 12>& masks);

// HERO in roster slot `slot`: an active career pilot of `service` at `rank`
// in module 2's carrier squadron and `campaign`, with nothing flown yet,
// made the current pilot with the squadron's schedule started on its first
// day; returns the current pilot as the schedule left it.
LmPilot sek_carrier_career_pilot(int8_t slot, int16_t campaign, uint8_t service, uint8_t rank);

}  // namespace kit
