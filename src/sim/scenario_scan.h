// The mission scan of the flight program: one pass over the loaded
// mission script that counts what the mission holds and marks the types
// and pilot slots it uses, then loads everything the mission needs
// (weather, pilots, the area with its shapes, macros, world, attack
// record, ground grid and misc types, the per-type data and the shape
// tables of every used type); its undoing at mission unload; and the
// simulation's start-up set-up. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "world/palfx.h"

// ---- Scan results (data segment) -------------------------------------------------
inline constexpr uint16_t KV_SCAN_CLEAR_FIRST = 0x4513;  // cleared through KV_SCAN_CLEAR_LAST
inline constexpr uint16_t KV_SCAN_CLEAR_LAST = 0x4744;
inline constexpr uint16_t KV_TYPE_SLOTS_USED = 0x4513;   // i16: 2 + distinct types
inline constexpr uint16_t KV_WEATHER_INDEX = 0x477A;     // u8: header byte +4
inline constexpr uint16_t KV_MISSION_MODE = 0x476D;      // u8: header byte +0 is 1
inline constexpr uint16_t KV_PLAYER_RANK = 0x44F8;       // i16: the player's record byte +7
inline constexpr uint16_t KV_PLACE_ITEMS = 0x44FA;       // 10 x i16: the area loader's count per place
inline constexpr uint16_t KV_WAYPOINT_BYTES = 0x473F;    // i16
inline constexpr uint16_t KV_WAYPOINT_COUNT = 0x4741;    // i16
inline constexpr uint16_t KV_MSG_OFFSETS = 0x4745;       // far: first type-8 record, 0 none
inline constexpr uint16_t KV_MSG_TEXTS = 0x4749;         // far: first type-9 record, 0 none
inline constexpr uint16_t KV_EFFECT_SHAPES_END = 0x474D; // i16: first shape id after the area's effects
inline constexpr uint16_t KV_GROUP_KIND_COUNTS = 0x4763; // 4 x i16
inline constexpr uint16_t KV_PLACE_COUNT = 0x476E;       // i16
inline constexpr uint16_t KV_TYPE3_COUNT = 0x4770;       // i16
inline constexpr uint16_t KV_MISSION_HEADER = 0x477B;    // 90 bytes
inline constexpr uint16_t KV_PLAYER_TYPE_NAME_AT = 0x3FF0; // string (guns_load.h: KV_PLAYER_TYPE_NAME)
inline constexpr uint16_t KV_FIRST_AIRCRAFT_SLOT = 0x3F0E; // i16: 2
inline constexpr uint16_t KV_LAST_AIRCRAFT_SLOT = 0x3F0C;  // i16
inline constexpr uint16_t KV_FIRST_SHIP_SLOT = 0x3F0A;     // i16
inline constexpr uint16_t KV_LAST_SHIP_SLOT = 0x3F08;      // i16
inline constexpr uint16_t KV_MISSION_MARK = 0x0326;        // u16: the mission arena's mark
inline constexpr uint16_t KV_AREA_OVERRIDE = 0x0536;       // i16: -1, or the command line's area
inline constexpr uint16_t KV_AREA_NAME = 0x07D8;           // the area name (image data), number from +2
inline constexpr uint16_t AREA_NAME_NUMBER_AT = 2;
// The ship-group lead template (KV_SHIP_LEAD_TEMPLATE, object_rec.h): word +4 = -1.
inline constexpr uint16_t SHIP_LEAD_TEMPLATE_SIZE = 16;
inline constexpr uint16_t SHIP_LEAD_TEMPLATE_WORD = 4;
inline constexpr uint16_t KV_VELOCITY_FACTOR1 = 0x3F22;    // i16 = 70
inline constexpr uint16_t KV_VELOCITY_FACTOR2 = 0x3F24;    // i16 = 66
inline constexpr int16_t VELOCITY_FACTOR1 = 70;
inline constexpr int16_t VELOCITY_FACTOR2 = 66;
// Names and kinds of the image.
inline constexpr uint16_t KV_BASE_SHAPES_NAME = 0x0841;
inline constexpr uint16_t KV_AIRCRAFT_NAME_SET = 0x084A;
inline constexpr uint16_t KV_SHIP_NAME_SET = 0x0851;
inline constexpr uint16_t KV_KIND_MACROS = 0x0602;
inline constexpr uint16_t AIRCRAFT_SET_VARIANT = 15;
inline constexpr uint16_t SHIP_SET_VARIANT = 10;
// Shape-table slots.
inline constexpr int16_t TS_SLOTS = 60;
inline constexpr int16_t TS_SPRITE_SLOTS = 40;
inline constexpr int16_t SLOT_AREA = 0;
inline constexpr int16_t SLOT_BASE = 1;
inline constexpr int16_t SLOT_FIRST_TYPE = 2;
// Pilot flags and place points live on the data-segment stack during the scan.
inline constexpr uint16_t PILOT_FLAG_BYTES = 194;
inline constexpr uint16_t PLACE_POINT_BYTES = 12;
// Assertion lines of the module (its name text is not known).
inline constexpr uint16_t SCAN_LINE_BASE_TABLE = 268;
inline constexpr uint16_t SCAN_LINE_AIRCRAFT_TABLE = 695;
inline constexpr uint16_t SCAN_LINE_SHIP_TABLE = 723;
// The EMS pool that the flight program loads shape tables into is not
// known: the loaders stop until one is set (tests set a synthetic one).
inline constexpr int16_t SCAN_POOL_NOT_PORTED = -1;
void scenario_table_pool_set(int16_t pool);

// Scans the script (far, version word first) of length bytes and loads
// the mission. The script is checked whole first (script_check.h).
void scenario_scan(far_ptr script, uint16_t length);
// Frees what the scan loaded, in the flight program's order.
void scenario_unload();
// Once at simulation start: shape-table and sprite slots, the base shape
// table into slot 1, the ship-group lead template, the velocity factors.
void scenario_module_init();
// The player's rank word.
int16_t player_rec7();
