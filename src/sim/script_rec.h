// The mission script's object records as the flight program reads them:
// the 22-byte aircraft record (section type 1) and the 16-byte ship record
// (type 2).
#pragma once

#include <cstdint>

inline constexpr uint16_t SCR_AC_TYPE = 0;            // u8
inline constexpr uint16_t SCR_AC_COUNTRY = 1;         // u8
inline constexpr uint16_t SCR_AC_PILOT = 2;           // u8: ',' the player
inline constexpr uint16_t SCR_AC_TANK = 3;            // u8: drop tank
inline constexpr uint16_t SCR_AC_FUEL = 4;            // u8: read by the damage state
inline constexpr uint16_t SCR_AC_DAMAGE = 5;          // u8: x 8
inline constexpr uint16_t SCR_AC_RANK = 7;            // u8
inline constexpr uint16_t SCR_AC_PITCH = 8;           // u8: x 256
inline constexpr uint16_t SCR_AC_HEADING = 9;         // u8: x 256
inline constexpr uint16_t SCR_AC_ANGLES = 10;         // i16: negative, no angles
inline constexpr uint16_t SCR_AC_ROCKETS_FITTED = 12; // u8: 255 none
inline constexpr uint16_t SCR_AC_ROCKETS = 13;        // u8
inline constexpr uint16_t SCR_AC_TORPEDO_FLAG = 14;   // u8: 255 the group's default
inline constexpr uint16_t SCR_AC_TORPEDOES = 15;      // u8
inline constexpr uint16_t SCR_AC_STORES = 16;         // 3 x (u8 kind, u8 count)
inline constexpr uint16_t SCR_AC_SIZE = 22;
static_assert(SCR_AC_STORES + 6 == SCR_AC_SIZE);

inline constexpr uint16_t SCR_SHIP_TYPE = 0;     // u8
inline constexpr uint16_t SCR_SHIP_COUNTRY = 1;  // u8
inline constexpr uint16_t SCR_SHIP_DAMAGE = 2;   // i16: x 8
inline constexpr uint16_t SCR_SHIP_WORD4 = 4;    // i16
inline constexpr uint16_t SCR_SHIP_FLAG6 = 6;    // u8
inline constexpr uint16_t SCR_SHIP_FLAG7 = 7;    // u8
inline constexpr uint16_t SCR_SHIP_FORM_X = 8;   // i32
inline constexpr uint16_t SCR_SHIP_FORM_Y = 12;  // i32
inline constexpr uint16_t SCR_SHIP_SIZE = 16;
static_assert(SCR_SHIP_FORM_Y + 4 == SCR_SHIP_SIZE);
