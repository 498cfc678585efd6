// The bullet table of the flight program: the bullet types' 16-byte
// records, loaded once into the mission arena, and the bullet class's
// registration (the bullets' flight is bullet_fly's).
#pragma once

#include <cstdint>
#include <vector>

#include "core/mem.h"

inline constexpr uint16_t KV_BULLET_TABLE = 0x1346;  // u16: the records; the count word lies before them
inline constexpr uint16_t KV_KIND_BULLETS = 0x05E3;  // the bullet table's kind text
inline constexpr uint16_t BULLET_REC_SIZE = 16;
inline constexpr uint16_t BULLET_EVICT = 2;      // u16
inline constexpr uint16_t BULLET_DAMAGE = 4;     // i16
inline constexpr uint16_t BULLET_REFIRE = 6;     // i16
inline constexpr uint16_t BULLET_SPEED = 8;      // i16
inline constexpr uint16_t BULLET_LIFE = 10;      // i16
inline constexpr uint16_t BULLET_RANGE = 12;     // i32
static_assert(BULLET_RANGE + 4 == BULLET_REC_SIZE);
// The assertion report of a missing bullet table.
inline constexpr uint32_t BULLETS_MODULE = 0x3A3E'0000;  // file-relative far address of the module name
inline constexpr uint16_t BULLETS_LINE_OPEN = 45;

// Opens res_name(name, bullet kind), reads the count and the records into
// one arena block (the count word, then the records), points the table
// at the records and registers the bullet class, its number to 1348h.
void bullets_load(uint16_t name);
// The number of bullet types loaded, 0 before the table is.
uint16_t bullet_count();
// What the loader refuses in a bullet table file of these bytes, with
// room bytes left in the arena; nullptr when good.
const char* bullets_fault(const std::vector<uint8_t>& file, uint32_t room);
