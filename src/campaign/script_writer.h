// The mission script writer: turns the generated mission (mission_model.h)
// into SCRIPT.DAT, the file through which a mission travels to the flight
// program; and the 13-byte hand-off record written beside it. The DOS
// layer's fly step reaches both through its shell services.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The file ----------------------------------------------------------------------
inline constexpr uint16_t LM_SCRIPT_NAME = 0x22C0;       // "SCRIPT.DAT" (image data)
inline constexpr uint16_t LM_SCRIPT_MODE = 0x22CB;       // its open mode, for writing
inline constexpr uint16_t LM_SCRIPT_MODULE_BITS = 0x2257; // u8 per data module, ORed into header byte 6 in a career
inline constexpr uint16_t SCRIPT_VERSION = 4;
inline constexpr uint16_t SCRIPT_LINE_COPY_BYTES = 624;  // the near copy each flight-plan line goes through

// Section types, in the order the writer emits them.
inline constexpr uint16_t SCR_HEADER = 0, SCR_AIRCRAFT = 1, SCR_SHIPS = 2, SCR_PLACES = 4, SCR_GROUPS = 5,
                          SCR_WAYPOINTS = 7, SCR_MSG_OFFSETS = 8, SCR_MSG_TEXTS = 9;

// Waypoint record, kind 0: u8 kind, u8 message number (255 none), then the
// 12-byte position.
inline constexpr uint16_t SWP_KIND = 0, SWP_MESSAGE = 1, SWP_POS = 2, SCRIPT_WP_BYTES = 14;
static_assert(SWP_POS + 12 == SCRIPT_WP_BYTES, "script waypoint");
inline constexpr uint8_t SWP_NO_MESSAGE = 255;

// Aircraft record, 22 bytes, one per plane.
inline constexpr uint16_t SAC_TYPE = 0, SAC_SERVICE = 1, SAC_PILOT = 2, SAC_DROPTANK = 3, SAC_FUEL = 4,
                          SAC_DAMAGE = 5, SAC_BYTE_6 = 6, SAC_RANK = 7, SAC_ANGLE_A = 8, SAC_ANGLE_C = 9,
                          SAC_ORIENT = 10, SAC_ROCKET_KIND = 12, SAC_ROCKETS = 13, SAC_STORE_KIND = 14,
                          SAC_STORE_COUNT = 15, SAC_STORES = 16, SCRIPT_AIRCRAFT_BYTES = 22;
static_assert(SAC_STORES + 6 == SCRIPT_AIRCRAFT_BYTES, "script aircraft");
inline constexpr uint8_t PILOT_CODE_PLAYER = 44, PILOT_CODE_ACE = 45;
// Loadout item kinds the aircraft record carries.
inline constexpr int16_t ITEM_DROPTANK = 0, ITEM_OTHER_FIRST = 10, ITEM_OTHER_LAST = 16, ITEM_ROCKETS = 17,
                         ITEM_STORE_A = 18, ITEM_STORE_B = 19;
inline constexpr int SAC_STORE_PAIRS = 3;

// Ship record, 16 bytes, one per ship.
inline constexpr uint16_t SSH_CLASS = 0, SSH_SERVICE = 1, SSH_DAMAGE = 2, SSH_WORD_4 = 4, SSH_FLAG_A = 6,
                          SSH_FLAG_B = 7, SSH_LONG_8 = 8, SSH_LONG_12 = 12, SCRIPT_SHIP_BYTES = 16;
static_assert(SSH_LONG_12 + 4 == SCRIPT_SHIP_BYTES, "script ship");

// Place record, 10 bytes.
inline constexpr uint16_t SPL_KIND = 0, SPL_SERVICE = 1, SPL_X = 2, SPL_Y = 6, SCRIPT_PLACE_BYTES = 10;
static_assert(SPL_Y + 4 == SCRIPT_PLACE_BYTES, "script place");

// Group record, 58 bytes: flights, then ship groups.
inline constexpr uint16_t SGR_KIND = 0, SGR_FORMATION = 1, SGR_ALT_LEVEL = 2, SGR_ORDERS = 3, SGR_HEADING = 4,
                          SGR_BASE_SHIP = 5, SGR_TARGET_KIND = 6, SGR_BYTE_7 = 7, SGR_BASE = 8, SGR_MEMBERS = 10,
                          SGR_FIRST = 12, SGR_HOME_WP = 14, SGR_WORD_16 = 16, SGR_TARGETS = 18, SGR_TARGET = 20,
                          SGR_ROUTE_WPS = 26, SGR_ROUTE_FIRST = 28, SGR_HELD = 30, SGR_BYTE_31 = 31,
                          SGR_BYTE_32 = 32, SGR_BYTE_33 = 33, SGR_WORD_34 = 34, SGR_LONG_36 = 36,
                          SGR_TRIPLE_40 = 40, SGR_ESCORTED = 46, SGR_PAIRS = 48, SCRIPT_GROUP_BYTES = 58;
static_assert(SGR_PAIRS + 10 == SCRIPT_GROUP_BYTES, "script group");
inline constexpr uint8_t SGR_KIND_PLANES = 0, SGR_KIND_SHIPS = 1;
inline constexpr int32_t SGR_FLIGHT_LONG_36 = 50000;

// The current pilot's roster slot (pilot record at 4754h, byte 32).
inline constexpr uint16_t LM_PILOT_ROSTER_SLOT = 0x4774;

// Lines of the script module's reports (its module text is not ported).
inline constexpr uint16_t SCRIPT_LINE_OPEN = 1732;
inline constexpr uint16_t SCRIPT_LINE_NO_WAYPOINTS = 2174;

// The system's message when the script cannot be written whole or cannot
// take the file's place (the cause in the second %s); the file is left as
// it was.
inline constexpr const char* SCRIPT_MSG_WRITE = "script_write: %s could not be saved (%s); the old file is kept";

// (The DOS layer names these script_write and sim_in_build_write: its
// dispatchers of those names call them.)
// Writes SCRIPT.DAT from the generated mission. A ready-made mission (mode
// 2) is already written: a non-zero flag marks it a career mission (mode
// 1). Modes 3 and 4 and mission type 5 write nothing.
void lm_script_write(uint16_t flag);
// Builds `sim_in` from the mission header and the first flights and writes
// its 13 bytes to the hand-off file.
void lm_sim_in_build_write();
