// Kit: an independent reader of the mission script SCRIPT.DAT (no product
// code), beside the kit's writer (kit_script.h): the version word, the
// sections in file order, and the records of each type taken apart, so
// tests can check what the shell's writer produced field by field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit_bytes.h"

namespace kit {

struct SrAircraft {
  uint8_t type = 0, service = 0, pilot = 0, droptank = 0, fuel = 0, damage = 0, byte6 = 0, rank = 0;
  int8_t angle_a = 0, angle_c = 0;
  int16_t orient = 0;
  uint8_t rocket_kind = 0, rockets = 0, store_kind = 0, store_count = 0;
  std::array<uint8_t, 6> stores{};
};
struct SrShip {
  uint8_t cls = 0, service = 0;
  uint16_t damage = 0;
  int16_t word4 = 0;
  uint8_t flag_a = 0, flag_b = 0;
  int32_t long8 = 0, long12 = 0;
};
struct SrPlace {
  uint8_t kind = 0, service = 0;
  int32_t x = 0, y = 0;
};
struct SrWaypoint {
  uint8_t kind = 0, message = 0;
  std::array<int32_t, 3> pos{};  // kind 0
  uint16_t index = 0, alt4 = 0;  // kinds 1-5
};
// A group record: the 58 bytes, and the fields by name.
struct SrGroup {
  Bytes raw;
  uint8_t b(size_t at) const { return raw[at]; }
  int16_t w(size_t at) const { return static_cast<int16_t>(raw[at] | raw[at + 1] << 8); }
  int32_t l(size_t at) const {
    return static_cast<int32_t>(uint32_t{raw[at]} | uint32_t{raw[at + 1]} << 8 | uint32_t{raw[at + 2]} << 16 |
                                uint32_t{raw[at + 3]} << 24);
  }
};

struct ScriptRead {
  uint16_t version = 0;
  std::vector<uint16_t> order;   // section types in file order
  std::vector<uint16_t> counts;  // their count words
  Bytes header;                  // section 0's record
  std::vector<SrAircraft> aircraft;
  std::vector<SrShip> ships;
  std::vector<SrPlace> places;
  std::vector<SrGroup> groups;
  std::vector<SrWaypoint> waypoints;
  std::vector<uint16_t> offsets;  // section 8
  Bytes texts;                    // section 9
  // Line i of the flight plan: section 9 from offset i to its NUL.
  std::string line(size_t i) const;
};

// Reads a whole script; nullopt (with why) when a section runs past the
// end, a type is unknown or a waypoint has a kind outside 0-5.
std::optional<ScriptRead> read_script(const Bytes& file, std::string* why = nullptr);

}  // namespace kit
