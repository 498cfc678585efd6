// The player's orders to the wingmen, the queries the radio menu builds
// its order list with, and the small queries of the same module that
// target choice and the dogfight states use. Planes, flights and ships are
// near offsets of their records (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// i16: the player's orders are in force (set by order P).
inline constexpr uint16_t KV_PLAYER_ORDERS = 0x5BD4;
// u16 by ship class: the ship priorities of target choice (negative:
// attack at once).
inline constexpr uint16_t KV_SHIP_PRIORITIES = 0x18EC;
// ship_type_rec u8: the ship class.
inline constexpr uint16_t SHIP_TYPE_CLASS = 108;

// i16 by target group kind: the first name text of that kind in string
// group 6 (the type index is added).
inline constexpr uint16_t KV_GROUP_NAME_BASE = 0x18E6;
// The two bytes appended to a name for more than one plane.
inline constexpr uint16_t KV_PLURAL_ENDING = 0x190E;
inline constexpr int16_t STR_GROUP_NAMES = 6;

// ---- Target group record (12 bytes, filled by the radio menu) ----------------
inline constexpr uint16_t TGRP_TYPE = 0;     // u8: type index
inline constexpr uint16_t TGRP_KIND = 1;     // u8: 0 planes, else a ship or ground kind
inline constexpr uint16_t TGRP_COUNT = 8;    // i16: number of planes
inline constexpr uint16_t TGRP_TARGET = 10;  // i16: the target object
inline constexpr uint16_t TGRP_SIZE = 12;
static_assert(TGRP_TARGET + 2 == TGRP_SIZE);
inline constexpr uint8_t TGRP_KIND_PLANES = 0;

// The radio record's +14/+16: far pointer of a name text, 0 for none.
inline constexpr uint16_t RMSG_TEXT = 14;

// State flag bit 5: the mate is busy in its state (it neither answers a
// call for help nor takes orders 3, 9 and ';').
inline constexpr uint16_t SC_BUSY = 0x0020;

// Plane +27 bit 4 (OBJ27_ORDERED, targets.h) marks a mate engaged by
// order; +30 bits 3 and 4 are set by orders C and D.
inline constexpr uint8_t OBJ30_ORDER_C = 0x08;
inline constexpr uint8_t OBJ30_ORDER_D = 0x10;
// Plane +67 and +71 bit 0: aware of an attacker on its tail.
inline constexpr uint16_t PLANE_BITS71 = 71;
inline constexpr uint8_t BITS_TAIL_AWARE = 0x01;

// Mates addressed: the pair partner, the others, all.
inline constexpr int16_t MATES_PARTNER = 0;
inline constexpr int16_t MATES_OTHERS = 1;
inline constexpr int16_t MATES_ALL = 2;
// At most this many mates take an order.
inline constexpr int16_t ORDER_MATES_MAX = 5;

// Distances and countdowns of the orders.
inline constexpr int32_t ORDER_CROSS_RANGE = 20000;     // ldist3: order 3 sends the mate across
inline constexpr int32_t ORDER_ENGAGE_COUNTDOWN = 50000;
inline constexpr int32_t ORDER_ATTACK_COUNTDOWN = 250000;
// attacker_on_tail: distance and windows (inclusive).
inline constexpr int32_t TAIL_RANGE = 9999;
inline constexpr int16_t TAIL_BEARING_LO = -0x4000, TAIL_BEARING_HI = 0x3FFF;
inline constexpr int16_t TAIL_PITCH_LO = -0x3000, TAIL_PITCH_HI = 0x2FFF;
inline constexpr int16_t TAIL_COURSE = 0x2FFF;

// Radio messages of group 7 that the orders send.
inline constexpr int16_t RADIO_ORDER_CROSS_BUSY = 4;
inline constexpr int16_t RADIO_ORDER_CROSS_OK = 2;
inline constexpr int16_t RADIO_ORDER_CROSS_FAR = 3;
inline constexpr int16_t RADIO_ORDER_CROSSING = 5;
inline constexpr int16_t RADIO_ORDER_TAIL_CLEAR = 6;     // + side
inline constexpr int16_t RADIO_ORDER_TAIL_SEEN = 8;      // + side
inline constexpr int16_t RADIO_ORDER_BANK = 10;          // + 2 x side, + 1 for order 7
inline constexpr int16_t RADIO_ORDER_MANOEUVRE = 14;
inline constexpr int16_t RADIO_ORDER_ENGAGE_9 = 15;      // + side
inline constexpr int16_t RADIO_ORDER_ENGAGE_SEMI = 17;   // + side
inline constexpr int16_t RADIO_ORDER_BUSY = 19;          // + side
inline constexpr int16_t RADIO_ORDER_ALL_ENGAGE = 21;    // order ':'
inline constexpr int16_t RADIO_ORDER_ALL_ENGAGE2 = 22;   // order '<'
inline constexpr int16_t RADIO_ORDER_DISENGAGE = 23;     // + side
inline constexpr int16_t RADIO_ORDER_ATTACK = 25;
inline constexpr int16_t RADIO_ORDER_JETTISON = 86;
inline constexpr int16_t RADIO_ORDER_C = 26;
inline constexpr int16_t RADIO_ORDER_D = 27;
inline constexpr int16_t RADIO_ORDER_ORDERS_ON = 81;
// The two manoeuvres of order 8 (the second for +26 bit 7).
inline constexpr int16_t ORDER_MNV = 11, ORDER_MNV_TRAIL = 12;

// Carries out the player's order `code` (a character) for the chosen mates
// (addressees as mates_of's mode); group is the near target group record
// of an attack order (40h, 'A', 'B'). Unknown codes do nothing.
void ai_order_execute(int16_t code, int16_t addressees, uint16_t group);
// The live members of the plane's flight other than itself, in flight
// order, into the near i16 list out; their number. Mode 0: the pair
// partner (the mate whose pair leader is the plane, or the plane's own
// pair leader); 1: the mates that are neither; any other: all.
int16_t mates_of(uint16_t plane, int16_t mode, uint16_t out);
// 1 when a chosen mate is not a pure fighter; the near i16 torpedo (when
// not 0) is cleared and then set to 1 when such a mate carries a torpedo.
int16_t mates_have_bombers(uint16_t plane, int16_t mode, uint16_t torpedo);
// The group's name text (with the plural ending for more than one plane)
// written to out; returns out.
far_ptr aircraft_name(uint16_t group, far_ptr out);
// The first plane of plane_list on the plane's tail: it targets the plane
// from at most 9999, has it in the front half and within -3000h..2FFFh of
// its pitch, and flies within 2FFFh of the plane's heading; 0 when none.
uint16_t attacker_on_tail(uint16_t plane);
// The flight's members that are not down.
int16_t alive_count(uint16_t flight);
// The flight program's assertion of the bitmap drawing (module at
// 3BE1h:0000h, line 65).
[[noreturn]] void ces_check();

// b's heading minus (a's heading + a's bearing to its target +209) minus
// 8000h: how far b flies from straight away from a's line of sight.
int16_t aspect_to(uint16_t a, uint16_t b);
// The ship's priority: the word of the table by its type's class.
int16_t ship_priority(uint16_t ship);
// The word at KV_PLAYER_ORDERS.
int16_t player_orders_active();

