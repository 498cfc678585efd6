// Torpedoes: the per-type table and the queries on it.
#pragma once

#include <cstdint>

// The torpedo type table (arena pointer) and its class number.
inline constexpr uint16_t KV_TORP_TABLE = 0x19EA;
inline constexpr uint16_t KV_TORP_CLASS = 0x19EC;

// torp_rec, 18 bytes.
inline constexpr uint16_t TORP_SHAPE = 0;
inline constexpr uint16_t TORP_EVICT = 2;
inline constexpr uint16_t TORP_WEIGHT = 4;
inline constexpr uint16_t TORP_DAMAGE = 6;
inline constexpr uint16_t TORP_DROP_SPEED = 8;
inline constexpr uint16_t TORP_DROP_ALT = 10;
inline constexpr uint16_t TORP_RUN_SPEED = 12;
inline constexpr uint16_t TORP_ARM_DIST = 14;
inline constexpr uint16_t TORP_RUN_TIME = 16;
inline constexpr uint16_t TORP_REC_SIZE = 18;
static_assert(TORP_RUN_TIME + 2 == TORP_REC_SIZE);

// The weight of one torpedo of the type that a plane of `side` carries
// (row 1 - side).
int16_t torp_speed_limit(int16_t side);
