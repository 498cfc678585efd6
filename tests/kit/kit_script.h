// Kit: an independent writer of the mission script SCRIPT.DAT as the
// flight program reads it: a version word, then sections of any type and
// count (the announced count may differ from the records given), with
// writers for the records of types 0, 4, 5 and 7 (aircraft and ship
// records: kit_synth.h), and raw bytes for cut-off or wrong ones. Plain
// code: the fuzz target uses it too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>


namespace kit {

using ScriptBytes = std::vector<uint8_t>;

struct HeaderRec {
  uint8_t mode = 0, area = 1, weather = 0, modules = 0;
};
ScriptBytes header_record(const HeaderRec& r);  // 90 bytes
struct PlaceRec {
  uint8_t kind = 0, country = 0;
  int32_t x = 0, y = 0;
};
ScriptBytes place_record(const PlaceRec& r);  // 10 bytes
struct GroupRec {
  uint8_t kind = 0, formation = 0, alt_class = 0, task = 0, heading = 0, base_kind = 0, cover_kind = 0;
  int16_t base = -1, members = 1, first = 0, home_wp = -1;
  uint8_t cover_count = 0;
  std::array<int16_t, 3> cover = {0, 0, 0};
  int16_t wp_count = 0, wp_first = 0;
  uint8_t launch = 0;
  uint8_t byte33 = 0;
  std::array<int16_t, 3> words40 = {0, 0, 0};  // compared with the image's reference value
  int16_t escorted = -1;
  uint8_t rockets = 0, torpedo = 0;
  std::array<uint8_t, 6> stores = {0, 0, 0, 0, 0, 0};
};
ScriptBytes group_record(const GroupRec& r);  // 58 bytes
struct WaypointRec {
  uint8_t kind = 0, message = 0;
  std::array<int32_t, 3> point = {0, 0, 0};  // kind 0
  int16_t index = 0;                          // kinds 1..
  uint16_t alt4 = 0;
};
ScriptBytes waypoint_record(const WaypointRec& r);  // 14 or 6 bytes

struct ScriptSection {
  uint16_t type = 0;
  std::vector<ScriptBytes> records;
  // The count written; by default the records' number, for type 9 (the
  // message texts) their bytes.
  int announced = -1;
};
struct Script {
  uint16_t version = 1;
  std::vector<ScriptSection> sections;
  ScriptBytes tail;  // raw bytes after the last section
};
ScriptBytes script_bytes(const Script& s);

// The section size table the tests plant (u16 by type 0..9): the sizes of
// the fixed records and of types 3 (6 bytes) and 8 (2), 1 for type 9
// (whose count is a byte count), 0 for type 7 (read by its kind) and a
// chosen size for type 6, which no writer makes.
inline constexpr std::array<uint16_t, 10> SCRIPT_SIZES = {90, 22, 16, 6, 10, 58, 4, 0, 2, 1};
// Plants a size table at the image's place.
void plant_section_sizes(const std::array<uint16_t, 10>& sizes = SCRIPT_SIZES);

}  // namespace kit
