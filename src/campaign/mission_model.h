// The generated mission: one fixed model in the shell's data segment (a
// 90-byte header, twelve flight slots, three ship groups, six places) that
// every mission-type generator fills, the script writer turns into the
// mission script and the ready-made loader fills from a file; and the
// generator's other state (aces taken, type quotas, used types).
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/lm_main.h"

// ---- Generation state: 700 bytes from 6261h, cleared per mission ------------
inline constexpr uint16_t LM_GEN_STATE = 0x6261;
inline constexpr uint16_t LM_GEN_STATE_BYTES = 700;
inline constexpr uint16_t LM_FLIGHT_COUNTS = 0x6261;     // i16[3]: flights per side (0 player, 1 enemy, 2 third)
inline constexpr uint16_t LM_PLACE_COUNT = 0x6267;       // i16: places in use, 0-6
inline constexpr uint16_t LM_SHIP_GROUP_COUNT = 0x6269;  // i16: ship groups in use, 0-3
static_assert(LM_MISSION_HEADER == 0x626B, "the header follows the counts");
inline constexpr uint16_t LM_FLIGHTS = 0x62C5;      // flight_slot[3][4], side-major
inline constexpr uint16_t LM_SHIP_GROUPS = 0x6475;  // ship_group_rec[3]
inline constexpr uint16_t LM_PLACES = 0x64B1;       // place_rec[6]

inline constexpr int MM_SIDES = 3, MM_SLOTS = 4, MM_SHIP_GROUPS = 3, MM_PLACES = 6, MM_PLANES = 4;

// ---- Other generator state ---------------------------------------------------------
inline constexpr uint16_t LM_ACE_TAKEN = 0x61D3;        // u16 near pointer: a byte per ace id
inline constexpr uint16_t LM_TYPE_QUOTA = 0x61D5;       // u16[11][6]
inline constexpr uint16_t LM_TYPE_QUOTA_BYTES = 132;
inline constexpr uint16_t LM_USED_TYPE_COUNT = 0x6259;  // u8
inline constexpr uint16_t LM_USED_TYPES = 0x625A;       // u8[7]
inline constexpr int MM_USED_TYPES_MAX = 7;
inline constexpr uint16_t LM_SEED_WORD = 0x00C5;        // i16: the command line's quick-mission seed; <= 0 none
static_assert(LM_TYPE_QUOTA + LM_TYPE_QUOTA_BYTES <= LM_USED_TYPE_COUNT, "the quotas end before the used types");
static_assert(LM_USED_TYPES + MM_USED_TYPES_MAX == LM_FLIGHT_COUNTS, "the used types end at the counts");

// The current pilot's words the generator reads (the pilot record at 4754h).
inline constexpr uint16_t LM_PILOT_RANK = 0x4777;       // u8
inline constexpr uint16_t LM_PILOT_NEXT_DAY = 0x477B;   // u16
inline constexpr uint16_t LM_PILOT_SCHED_KEY = 0x477D;  // u16
inline constexpr uint16_t LM_PILOT_CUR_DAY = 0x477F;    // u16
inline constexpr uint16_t LM_PILOT_SQUADRON = 0x478E;   // i16

// Image data the generator reads: the role weights (two u16), the escort
// weights (three u16), and the names of the quick-mission and ready-made
// mission files (base, extension).
inline constexpr uint16_t LM_ROLE_WEIGHTS = 0x224A;
inline constexpr uint16_t LM_ESCORT_WEIGHTS = 0x224E;
inline constexpr uint16_t LM_QUICK_BASE = 0x225F, LM_QUICK_EXT = 0x2266;
inline constexpr uint16_t LM_READY_BASE = 0x226A, LM_READY_EXT = 0x226F;

// ---- mission_header_rec, 90 bytes ---------------------------------------------------
inline constexpr uint16_t MH_MODE = 0;       // u8: 0 quick, 1 career, 2 ready-made; 3, 4 no script
inline constexpr uint16_t MH_TYPE = 1;       // u8 mission type 0-9
inline constexpr uint16_t MH_AREA = 2;       // u8, 255 after reset
inline constexpr uint16_t MH_GEN_BYTE = 3;   // u8
inline constexpr uint16_t MH_WEATHER = 4;    // u8 0-3
inline constexpr uint16_t MH_VARIANT = 5;    // u8 start-geometry variant
inline constexpr uint16_t MH_MODULES = 6;    // u8 data-module selector
inline constexpr uint16_t MH_BYTE_7 = 7;     // u8, 0
inline constexpr uint16_t MH_WORD_8 = 8;     // u16, always 50
inline constexpr uint16_t MH_SEED = 10;      // u16
inline constexpr uint16_t MH_DAY = 12;       // u16 game day
inline constexpr uint16_t MH_TIME = 14;      // i8 time of day 0-8
inline constexpr uint16_t MH_SKY_A = 16;     // u16
inline constexpr uint16_t MH_SKY_B = 18;     // u16
inline constexpr uint16_t MH_REST = 20;      // bytes 20-89: a ready-made file's own
inline constexpr uint16_t MISSION_HEADER_BYTES = 90;
inline constexpr uint16_t MH_WORD_8_VALUE = 50;

inline constexpr uint8_t MODE_QUICK = 0, MODE_CAREER = 1, MODE_READY = 2;

// Mission types.
inline constexpr uint8_t MT_DUEL_ACE = 0, MT_DUEL_SQUADRON = 1, MT_PATROL = 2, MT_SWEEP = 3, MT_SCRAMBLE = 4,
                         MT_NONE = 5, MT_ESCORT = 6, MT_INTERCEPT = 7, MT_ANTI_SHIP = 8, MT_GROUND = 9;

// ---- flight_slot, 36 bytes -------------------------------------------------------------
inline constexpr uint16_t FS_SERVICE = 0;      // i8
inline constexpr uint16_t FS_FORMATION = 1;    // u8
inline constexpr uint16_t FS_CLASS = 2;        // i8: 0 fighter, 255 none
inline constexpr uint16_t FS_LOADOUT = 3;      // i8
inline constexpr uint16_t FS_ORDERS = 4;       // u8
inline constexpr uint16_t FS_HEADING = 5;      // u8: high byte of a binary angle
inline constexpr uint16_t FS_BASE_SHIP = 6;    // u8: 1 the base is a ship group, 0 a place
inline constexpr uint16_t FS_ALT_LEVEL = 7;    // u8: 0 the player's flight, else 3
inline constexpr uint16_t FS_TARGET_KIND = 8;  // i8: 0 a flight, 1 a place, 2 a ship group
inline constexpr uint16_t FS_GEN_BYTE = 9;     // u8
inline constexpr uint16_t FS_SKILLS = 10;      // u8[4]: 0-3 computer, 4 the player, 255 an ace
inline constexpr uint16_t FS_ACES = 14;        // i16[4], -1 the player's plane
inline constexpr uint16_t FS_SQUADRON = 22;    // i16, -1 none
inline constexpr uint16_t FS_TYPE = 24;        // i16 aircraft type
inline constexpr uint16_t FS_PLANES = 26;      // i16 1-4
inline constexpr uint16_t FS_WAYPOINTS = 28;   // i16
inline constexpr uint16_t FS_BASE = 30;        // i16 place or ship-group index
inline constexpr uint16_t FS_TARGET = 32;      // i16, meaning by FS_TARGET_KIND
inline constexpr uint16_t FS_WP_PTR = 34;      // u16 near pointer to the waypoints
inline constexpr uint16_t FLIGHT_SLOT_BYTES = 36;
static_assert(FS_WP_PTR + 2 == FLIGHT_SLOT_BYTES, "flight_slot");

inline constexpr uint8_t SKILL_PLAYER = 4, SKILL_ACE = 255;
inline constexpr uint8_t TK_FLIGHT = 0, TK_PLACE = 1, TK_SHIP_GROUP = 2;

// A waypoint: {i32 x, i32 y, i32 altitude}.
inline constexpr uint16_t MWP_X = 0, MWP_Y = 4, MWP_ALT = 8, MWP_BYTES = 12;

// ---- ship_group_rec, 20 bytes ------------------------------------------------------------
inline constexpr uint16_t SG_SERVICE = 0;    // u8
inline constexpr uint16_t SG_FORMATION = 1;  // u8: 24 a carrier group, else the convoy's byte 11
inline constexpr uint16_t SG_CONVOY_B1 = 2;  // u8: the convoy's byte 1 (0 for a carrier group)
inline constexpr uint16_t SG_HEADING = 3;    // u8
inline constexpr uint16_t SG_CLASSES = 4;    // u8[8] ship class of each ship
inline constexpr uint16_t SG_OBJECT = 12;    // i16 world-position object id
inline constexpr uint16_t SG_SHIPS = 14;     // i16
inline constexpr uint16_t SG_WAYPOINTS = 16; // i16, 1 in a generated mission
inline constexpr uint16_t SG_WP_PTR = 18;    // u16 near pointer
inline constexpr uint16_t SHIP_GROUP_BYTES = 20;
inline constexpr int MM_SHIPS_MAX = 8;
static_assert(SG_WP_PTR + 2 == SHIP_GROUP_BYTES, "ship_group_rec");

// ---- place_rec, 18 bytes ----------------------------------------------------------------
inline constexpr uint16_t PL_CLASS = 0;    // u8 target class 0-3 (0 a base)
inline constexpr uint16_t PL_KIND = 1;     // u8 world kind, 13 none
inline constexpr uint16_t PL_SERVICE = 2;  // u8
inline constexpr uint16_t PL_FLAG = 3;     // u8
inline constexpr uint16_t PL_OBJECT = 4;   // i16 world-position object id, -1 in a ready-made mission
inline constexpr uint16_t PL_POS = 6;      // a waypoint-shaped position
inline constexpr uint16_t PLACE_BYTES = 18;
static_assert(PL_POS + MWP_BYTES == PLACE_BYTES, "place_rec");

static_assert(LM_FLIGHTS == LM_MISSION_HEADER + MISSION_HEADER_BYTES, "flights follow the header");
static_assert(LM_SHIP_GROUPS == LM_FLIGHTS + MM_SIDES * MM_SLOTS * FLIGHT_SLOT_BYTES, "ship groups follow the flights");
static_assert(LM_PLACES == LM_SHIP_GROUPS + MM_SHIP_GROUPS * SHIP_GROUP_BYTES, "places follow the ship groups");
static_assert(LM_PLACES + MM_PLACES * PLACE_BYTES <= LM_GEN_STATE + LM_GEN_STATE_BYTES, "the model fits its state");

// Near offsets of a flight slot, ship group and place.
inline constexpr uint16_t mm_flight(int side, int slot) {
  return static_cast<uint16_t>(LM_FLIGHTS + side * MM_SLOTS * FLIGHT_SLOT_BYTES + slot * FLIGHT_SLOT_BYTES);
}
inline constexpr uint16_t mm_ship_group(int g) { return static_cast<uint16_t>(LM_SHIP_GROUPS + g * SHIP_GROUP_BYTES); }
inline constexpr uint16_t mm_place(int p) { return static_cast<uint16_t>(LM_PLACES + p * PLACE_BYTES); }
inline constexpr uint16_t mm_header(uint16_t field) { return static_cast<uint16_t>(LM_MISSION_HEADER + field); }
