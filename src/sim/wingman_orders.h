// The player's orders to the wingmen, and the small queries of the same
// module that target choice and the dogfight states use. Planes and ships
// are near offsets of their records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

// i16: the player's orders are in force (set by order P).
inline constexpr uint16_t KV_PLAYER_ORDERS = 0x5BD4;
// u16 by ship class: the ship priorities of target choice (negative:
// attack at once).
inline constexpr uint16_t KV_SHIP_PRIORITIES = 0x18EC;
// ship_type_rec u8: the ship class.
inline constexpr uint16_t SHIP_TYPE_CLASS = 108;

// b's heading minus (a's heading + a's bearing to its target +209) minus
// 8000h: how far b flies from straight away from a's line of sight.
int16_t aspect_to(uint16_t a, uint16_t b);
// The ship's priority: the word of the table by its type's class.
int16_t ship_priority(uint16_t ship);
// The word at KV_PLAYER_ORDERS.
int16_t player_orders_active();

// The live members of the plane's flight other than itself, in list order,
// to the near list out; their number. Mode 0 the pair partner, 1 the mates
// that are neither partner nor pair leader, 2 or negative all.
int16_t mates_of(uint16_t plane, int16_t mode, uint16_t out);
