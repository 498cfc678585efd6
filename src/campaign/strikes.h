// The strike generators (mission types 8 and 9, declared in
// mission_types.h): an anti-shipping strike on a convoy and a ground
// attack, each with a possible enemy patrol over the target and a possible
// friendly fighter escort.
#pragma once

#include <cstdint>

// Escort chances in percent (i16): for a player's flight of class 0, then
// of a class above 0.
inline constexpr uint16_t LM_ANTI_ESCORT_PCT = 0x22E6, LM_GRND_ESCORT_PCT = 0x22FA;

// The patrol exists when a draw below 100 comes out at 51 or more; the
// escort when its draw below 100 is at most the chance.
inline constexpr int16_t STRIKE_DRAW = 100, STRIKE_PATROL_FROM = 51;
inline constexpr int16_t STRIKE_WEATHERS = 4;
// The patrol sits over the midpoint of base and target when the test
// distance is under this, else three quarters of the way to the target.
inline constexpr uint32_t STRIKE_PATROL_NEAR = 25000;
// Altitude of the legs flown from and back to the base.
inline constexpr int32_t STRIKE_BASE_ALT = 10000;
// The ground attack's patrol altitude: a + 1,000 j, j drawn below 20 and
// above 10 taken as j - 20 (-9 .. +10).
inline constexpr int16_t GRND_PATROL_STEPS = 20, GRND_PATROL_STEP_MAX = 10;
inline constexpr int32_t GRND_PATROL_STEP = 1000;

inline constexpr uint8_t STRIKE_ORDERS = 3, STRIKE_PATROL_ORDERS = 5, STRIKE_ESCORT_ORDERS = 6;
inline constexpr uint8_t STRIKE_PATROL_LOADOUT = 1, STRIKE_PATROL_GEN_BYTE = 2;
// The aircraft pick-list kinds of the two types.
inline constexpr uint8_t ANTI_ACL_PLAYER = 29, GRND_ACL_PLAYER = 21, GRND_ACL_ENEMY = 4;
