// The fighter generators over a point (mission types 2, 3 and 4, declared
// in mission_types.h): the combat air patrol over the player's base, the
// fighter sweep to the enemy base and the scramble against raids on the
// player's base; their scratch positions and constants.
#pragma once

#include <cstdint>

// Scratch positions (12 bytes each) in the shell's data segment; they keep
// their contents between missions and are never cleared. 68B6h is both the
// patrol's fourth enemy point and the scramble's player base.
inline constexpr uint16_t LM_CAP_CORNERS = 0x6862;  // C0..C3
inline constexpr uint16_t LM_CAP_ENEMY_POINTS = 0x6892;  // E0..E3
inline constexpr uint16_t LM_SCRM_PLAYER_BASE = 0x68B6, LM_SCRM_ENEMY_BASE = 0x68C2, LM_SCRM_ENEMY_START = 0x68CE;
inline constexpr uint16_t PATROL_POINT_BYTES = 12;
static_assert(LM_CAP_CORNERS + 4 * PATROL_POINT_BYTES == LM_CAP_ENEMY_POINTS, "the patrol's corners");
static_assert(LM_CAP_ENEMY_POINTS + 3 * PATROL_POINT_BYTES == LM_SCRM_PLAYER_BASE, "the slot the two share");
static_assert(LM_SCRM_ENEMY_START + PATROL_POINT_BYTES == 0x68DA, "the scramble's slots end at the escort's");

// The sweep's three weights of the number of enemy flights (1-3).
inline constexpr uint16_t LM_FSWP_FLIGHT_WEIGHTS = 0x22DC;
inline constexpr int16_t FSWP_FLIGHT_CHOICES = 3;

// The patrol's size: (21,128 r - 528,200 r / 100) / 7, less a quarter.
inline constexpr int32_t CAP_RANGE_CUT = 528200, CAP_SIZE_DIVISOR = 7;
// Corners at or beyond the edge are pulled in.
inline constexpr int32_t CAP_MAP_EDGE = 12672000, CAP_MAP_PULLED = 12572000;
inline constexpr int16_t CAP_MAX_ENEMY_FLIGHTS = 4, CAP_PLAYER_WAYPOINTS = 7;
inline constexpr uint8_t CAP_PLAYER_ORDERS = 1;
// The sweep: range capped at 800, its cut 739,480 r / 100, the bearing of
// the leg that ends over the enemy base.
inline constexpr int32_t FSWP_RANGE_CAP = 800, FSWP_RANGE_CUT = 739480;
inline constexpr uint16_t FSWP_APPROACH_BEARING = 0x11C6;
inline constexpr uint8_t FSWP_PLAYER_ORDERS = 4, FSWP_ENEMY_LOADOUT = 1;
// The scramble: one raid when the draw below 100 is 50 or less; raids
// start 75,000 apart from 75,000 out, 100,000 further when the first raid
// is of class 3, which flies at 20,000.
inline constexpr int16_t SCRM_ONE_RAID_MAX = 50;
inline constexpr int32_t SCRM_RAID_STEP = 75000, SCRM_CLASS3_EXTRA = 100000, SCRM_CLASS3_ALT = 20000;
inline constexpr uint8_t SCRM_CLASS3 = 3;
inline constexpr uint8_t SCRM_PLAYER_ORDERS = 5, SCRM_RAID_ORDERS = 3;
// Shared by the three: the home leg's altitude, enemy generator byte,
// start-geometry draws and pick-list kinds.
inline constexpr int32_t PATROL_HOME_ALT = 10000;
inline constexpr uint8_t PATROL_ENEMY_GEN_BYTE = 2;
inline constexpr int16_t PATROL_GEOMETRIES = 3;
inline constexpr uint8_t PATROL_ACL_PLAYER = 5, PATROL_ACL_ENEMY = 4, SCRM_ACL_ENEMY = 60;
