// Readers that check what a run left on disk against what a test expects
// and return the differences as lines (empty when all is as expected), so
// that the legs which end in the same files share one check: the career
// the shell stored after a flight (the roster, the best missions and the
// best careers, read by the kit's own file readers), and the flight
// program's result record and tape after a flight ended at its prompt.
// Only the fields a test sets are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

class TempDir;

// The shell's three lasting career files as a run left them ("" for a
// file that is not there).
struct CareerFiles {
  std::string roster, careers, missions;
  bool operator==(const CareerFiles&) const = default;
};
CareerFiles career_files(const TempDir& dir);

// The best-missions list holding the flight alone: the pilot's name and
// score (read from the stored roster) and these fields.
struct BestMissionWant {
  std::optional<int16_t> own_planes;  // own[3]
  std::optional<uint8_t> type, service;
};

// The stored career as a test expects it: the roster's pilot count and
// the pilot who flew (its slot and name, and each field that is set),
// the seen-event lists and names of the slots given, the best missions,
// and, when careers_empty, a best-careers file that reads and is empty.
struct CareerWant {
  size_t pilots = 0;
  uint8_t slot = 0;
  std::string name;
  std::optional<uint8_t> status, service, cset, rank;
  std::optional<int16_t> campaign, squadron, station, missions, successes, own_planes;
  bool scored = false;                             // a score above 0
  std::vector<std::pair<size_t, uint8_t>> medals;  // (medal, count)
  std::optional<uint16_t> next_day, cur_day;
  std::optional<uint16_t> day_after;  // cur_day later than this
  std::map<uint8_t, Bytes> seen;      // slot: its seen-event list
  std::map<uint8_t, std::string> names;
  std::optional<BestMissionWant> best;
  bool careers_empty = false;
};
// "roster: ..." / "best missions: ..." / "best careers: ..." lines, one a
// difference; a file that does not read gives its one line.
std::vector<std::string> career_differences(const CareerFiles& files, const CareerWant& want);

// The career of the patrol world (fltdeck_patrol_career) after its first
// patrol, back with a success, two aircraft down and a score: `name` in
// `slot` of a two-pilot roster whose other pilot has seen event 1; status
// 0, still in the world's campaign 0 and its fighter squadron, one
// mission and one success, two aircraft, service A's career-total medal
// and `rank`, the schedule's next day (the world's) and the day one
// interval on, `event` alone in its seen list; the flight alone in the
// best missions (two aircraft, a patrol); no best career yet.
CareerWant patrol_career_after_flight(uint8_t slot, const std::string& name, uint8_t event, uint8_t rank);

// A flight ended at the end prompt: the 36-byte result record with the
// loss and fate given and its four unused words -1; a tape read whole by
// the kit's reader (not ended by running out of data) holding `script`,
// a header and one record a frame for `frames`, then the end record;
// with controls_only, each frame's record a controls record.
struct FlightWant {
  int frames = 0;
  Bytes script;
  int16_t aircraft_lost = 0;
  uint8_t fate = 0;
  bool controls_only = false;
};
// "result: ..." / "tape: ..." lines, one a difference.
std::vector<std::string> flight_differences(const Bytes& result, const Bytes& tape, const FlightWant& want);

}  // namespace kit
