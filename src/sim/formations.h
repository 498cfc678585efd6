// The formation tables of the flight program, read once per run from the
// formation file: the plane formations (17 types x 4 positions x svec) and
// the ship-group formations (8 rows x 7 entries of i32 x, y), each in a
// far block.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_FORM_SHIPS = 0x12A4;   // far: 448 bytes
inline constexpr uint16_t KV_FORM_PLANES = 0x12A8;  // far: 408 bytes
inline constexpr uint16_t KV_FORMS_NAME = 0x00B4;   // the formation file's base name
inline constexpr uint16_t FORM_PLANE_BYTES = 408;   // 17 x 4 x 6
inline constexpr uint16_t FORM_SHIP_BYTES = 448;    // 8 x 7 x 8
static_assert(FORM_PLANE_BYTES == 17 * 4 * 6 && FORM_SHIP_BYTES == 8 * 7 * 8);

// Reads the formation file (<name at 00B4h>.DAT): the plane table, then
// the ship table. A missing or short file stops the game.
void forms_load();
