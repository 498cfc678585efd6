// World building at mission start: the scanned mission script turned into
// planes, ships, places, waypoint records and flights, the flights sorted
// and linked to their related flights, every member placed with its flight
// model and first brain state; and its undoing at mission end. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- mission_place (32 bytes, array `places`) -------------------------------
inline constexpr uint16_t PLACE_GROUP_ID = 2;    // i16: shape id of the area object group found
inline constexpr uint16_t PLACE_POS = 4;         // lvec
inline constexpr uint16_t PLACE_HEADING = 20;    // i16
inline constexpr uint16_t PLACE_FIRST_ITEM = 24; // i16: first item in the area's item list
inline constexpr uint16_t PLACE_ITEMS = 26;      // i16: 0 no group found
inline constexpr uint16_t PLACE_KIND = 28;       // u8: 13 never a target
inline constexpr uint16_t PLACE_COUNTRY = 29;    // u8
inline constexpr uint16_t PLACE_SIZE = 32;
static_assert(PLACE_COUNTRY + 3 == PLACE_SIZE);

// ---- Data segment of world building -------------------------------------------
inline constexpr uint16_t KV_FLIGHT_ORDER_SHIPS = 0x474F; // u16: flight_order + 2 x kind-1 group count
inline constexpr uint16_t KV_KIND4_LIST = 0x4757;         // u16: a list never filled
inline constexpr uint16_t KV_FLIGHT_PRIORITY = 0x0815;    // u8 by flight kind (image data)
inline constexpr uint16_t KV_MEMBER_LISTS = 0x080F;       // u16 by flight kind: address of the list base's variable
inline constexpr uint16_t KV_STORE_WEIGHTS = 0x0819;      // 7 x i16 by store kind (image data)
inline constexpr uint16_t KV_PATCH_REF = 0x3716;          // u16: pointer to 6 bytes compared with group records
inline constexpr uint32_t ALT_CLASS_LIN = 0x3A1ED;        // i32 start altitude of class n at + 8n
inline constexpr uint16_t ALT_CLASS_ROW = 8;
// flight_cmp's far code pointer (file-relative).
inline constexpr uint32_t FLIGHT_CMP_ADDR = 0x56AC'0026;
// List sizes a mission script must stay within.
inline constexpr int16_t RELATED_ROOM = 8;
inline constexpr int16_t MOVERS_ROOM = 40;
inline constexpr int16_t LINK_LIST_ROOM = 64;
// The patch written over a group record's 6 bytes at +40 that equal the reference.
inline constexpr uint16_t SCR_GRP_PATCH = 40;
inline constexpr int16_t GROUP_PATCH[3] = {-6000, 9000, 1500};
// First brain states of planes (state descriptors of the flight program).
inline constexpr uint16_t KV_FIRST_STATE_PARK_CV = 0x03F4;
inline constexpr uint16_t KV_FIRST_STATE_PARK_FIELD = 0x0408;
inline constexpr uint16_t KV_FIRST_STATE_WAYPOINTS = 0x041C;
inline constexpr uint16_t KV_FIRST_STATE_JOIN = 0x0430;
inline constexpr uint16_t KV_FIRST_STATE_CLIMB_OUT = 0x0458;
// Start values of the placing.
inline constexpr int16_t THROTTLE_AIRBORNE = 230;
inline constexpr int32_t CRUISE_ALT_DEFAULT = 10000;  // a lead below CRUISE_ALT_LOW
inline constexpr int32_t CRUISE_ALT_LOW = 101;
inline constexpr int32_t SLOW_DIST_DEFAULT = 10000;
inline constexpr uint32_t CARRIER_LAUNCH_DIST = 40000; // player beside a held carrier group
inline constexpr int16_t MASS_ONE = 1024;
inline constexpr uint8_t PLANE27_STORES = 0x40;       // +27: stores carried
inline constexpr uint8_t OBJ28_PLAYER_GROUP = 0x04;   // +28: the player's flight or related to it
inline constexpr uint8_t FLT_TASK_ESCORT_COVER = 5;   // task kind of flight_covers

// The routines of other modules that world building calls, through one
// table that tests may replace (the real routines by default).
struct scenario_outside {
  void (*park_on_carrier)(uint16_t plane, int16_t spot);
  void (*park_on_airfield)(uint16_t plane, int16_t spot);
  uint16_t (*formation_offset_of)(uint16_t plane, int16_t slot);
  int16_t (*torp_speed_limit)(int16_t side);
  uint16_t (*waypoint_pos)(uint16_t rec);
  uint16_t (*flight_home)(uint16_t flight);
  void (*launch_intercept)(uint16_t flight, uint16_t pos);
  void (*ship_brain_init)(uint16_t ship);
};
scenario_outside& scenario_calls();
void scenario_calls_reset();

void scenario_build();
void scenario_free();
// Comparator of two near pointers to flight pointers (flight_order entries).
int16_t flight_cmp(uint16_t a, uint16_t b);
// 1 when flight a (task kind 5) covers flight b.
int16_t flight_covers(uint16_t a, uint16_t b);
// Collects the flights related to f into its related list and sets the
// slowest-plane distance of every plane flight of the relation.
void flight_link(uint16_t f);
