// The mission scan's check of SCRIPT.DAT: one walk over the whole script,
// before the scan writes or allocates anything, that refuses what the
// flight program's readers would take past their tables (types, pilot
// slots, group kinds, plane and mover limits, rocket counts, and every
// index a group or waypoint refers by). Plain code on host bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/script_rec.h"

// Limits of the flight program's tables.
inline constexpr uint8_t SCRIPT_AIRCRAFT_TYPE_MAX = 158;
inline constexpr uint8_t SCRIPT_SHIP_TYPE_MAX = 114;
inline constexpr uint8_t SCRIPT_PILOT_SLOT_MAX = 193;
inline constexpr uint8_t SCRIPT_GROUP_KIND_MAX = 3;
inline constexpr uint16_t SCRIPT_MOVERS_MAX = 40;        // the movers list
inline constexpr int16_t SCRIPT_FLIGHT_PLANES_MAX = 4;   // a flight's elements hold 4
inline constexpr uint8_t SCRIPT_ROCKETS_MAX = 16;
inline constexpr uint8_t SCRIPT_NO_ROCKETS = 255;
inline constexpr uint8_t SCRIPT_COVER_MAX = 3;
inline constexpr uint16_t SCRIPT_PLACES_MAX = 10;        // the area loader's place points
// The weather names table (4 near pointers) ends where the size table begins.
inline constexpr uint8_t SCRIPT_WEATHER_MAX = 3;
// The reader's byte count is a signed 16-bit word.
inline constexpr uint32_t SCRIPT_BYTES_MAX = 0x7FFF;

// What the walk counted in an accepted script.
struct script_counts {
  uint16_t planes = 0, ships = 0, real_ships = 0, places = 0, groups = 0, waypoints = 0, type3 = 0;
  std::array<uint16_t, 4> group_kinds{};
  uint16_t waypoint_bytes = 0;
  uint16_t sections = 0;
};

// Checks a whole script (version word first) with the section size table
// (u16 by type 0..9). "" when it is accepted, else the refusal naming
// SCRIPT.DAT, the record (section and record number, counted from 0) and
// the field.
std::string script_fault(const std::vector<uint8_t>& script, const std::array<uint16_t, 10>& sizes,
                         script_counts* counts = nullptr);
