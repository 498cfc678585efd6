// The escort and interception generators (mission types 6 and 7, declared
// in mission_types.h): the escort of friendly bombers, the interception of
// enemy bombers with its two set-ups (the bomber raid and the kamikaze
// raid), their scratch positions and data in the shell's data segment.
#pragma once

#include <cstdint>

// ---- Escort (type 6) ---------------------------------------------------------
// Scratch positions (12 bytes each); they keep their contents between
// missions.
inline constexpr uint16_t LM_ESCT_PLAYER_BASE = 0x68DA, LM_ESCT_ENEMY_BASE = 0x68E6;
inline constexpr uint16_t LM_ESCT_BOMBER_BASE = 0x68F2, LM_ESCT_TARGET = 0x68FE;
static_assert(LM_ESCT_TARGET + 12 == 0x690A, "the escort slots");
// Two u16 weights: one or two enemy flights.
inline constexpr uint16_t LM_ESCT_ENEMY_WEIGHTS = 0x22E2;
inline constexpr int16_t ESCT_GEOMETRIES = 3;
inline constexpr uint8_t ESCT_ORDERS_PLAYER = 6, ESCT_ORDERS_ENEMY = 5, ESCT_ORDERS_BOMBERS = 3;
inline constexpr uint8_t ESCT_ACL_PLAYER = 5, ESCT_ACL_ENEMY = 4, ESCT_ACL_BOMBERS = 56;
// A loadout above this one carries the extra fuel of the extended range.
inline constexpr int8_t ESCT_LOADOUT_EXTENDED = 7;

// ---- Interception (type 7) and the kamikaze raid (type 10) ---------------------
inline constexpr uint16_t LM_INTR_TARGET = 0x690A, LM_INTR_BOMBER_BASE = 0x6916, LM_INTR_PLAYER_BASE = 0x6922;
inline constexpr uint16_t LM_INTR_ENEMY = 0x692E;  // i8: the enemy service of the set-ups
static_assert(LM_INTR_PLAYER_BASE + 12 == LM_INTR_ENEMY, "the interception slots");
// The kamikaze aircraft file: base name, extension, open mode; ten i16
// aircraft types.
inline constexpr uint16_t LM_KAMI_BASE = 0x22EA, LM_KAMI_EXT = 0x22F3, LM_KAMI_MODE = 0x22F7;
inline constexpr uint16_t KAMI_TYPES = 10;
inline constexpr int16_t KAMI_DRAW = 5;
// The enemy service whose kamikaze aircraft are the first five entries;
// any other takes the even entries.
inline constexpr int8_t KAMI_FIRST_FIVE_SERVICE = 3;
// After this game day the player's service 0 may meet a kamikaze raid: a
// draw below 100 under 66.
inline constexpr int16_t KAMI_FIRST_DAY = 16364;
inline constexpr int16_t KAMI_DRAW_BOUND = 100, KAMI_DRAW_BELOW = 66;
inline constexpr int8_t KAMI_SERVICE = 0;
inline constexpr uint8_t MT_KAMIKAZE = 10;
// Distances and altitudes in world units.
inline constexpr int32_t INTR_MIN_TARGET_DIST = 800000;  // the interception point stays this far out
inline constexpr int32_t KAMI_APPROACH_DIST = 75000;
inline constexpr int32_t KAMI_ESCORT_ALT = 60000;
inline constexpr int32_t GEN_HOME_ALT = 10000;   // the last waypoint home
inline constexpr int32_t INTR_ABOVE = 10000;     // the player above the bombers
inline constexpr uint8_t INTR_ORDERS_PLAYER = 5, INTR_ORDERS_ESCORTS = 6, INTR_ORDERS_BOMBERS = 3;
inline constexpr uint8_t KAMI_ORDERS = 2;
inline constexpr uint8_t INTR_ACL_PLAYER = 5, INTR_ACL_ESCORTS = 4, INTR_ACL_BOMBERS = 56, KAMI_ACL_RAIDERS = 60;
// The loadout of an escort of the raiders, and the player's long-range
// loadout threshold.
inline constexpr int8_t INTR_ESCORT_LOADOUT = 1;
inline constexpr int8_t INTR_LOADOUT_LONG_MAX = 6;

// The interception's bomber raid: a bomber flight on side 2, its target
// (a ground target, a convoy or the player's home), its escorts, its base
// and the interception point, with the waypoints of every flight.
void intercept_bombers(int16_t service);
// The kamikaze raid: the raiders on side 2 from the kamikaze file, their
// target, escorts and base, the approach point; the header's type becomes
// 10.
void mission_kamikaze(int16_t service);
// Exists with an empty body; nothing calls it.
void mission_esct_stub();


// The interception point P of the bomber raid, written to p (a near
// 12-byte record), from the slots of the player's base, the bombers' base
// and the target and the player's aircraft type; returns the last round
// trip base-P-base that the reach was measured against.
int64_t intercept_point(uint16_t p);
// The escort's offset points A and C (near 12-byte records) beside the
// midpoint of the player's base and the target slots, from the player's
// aircraft type and loadout.
void escort_points(uint16_t a, uint16_t c);
