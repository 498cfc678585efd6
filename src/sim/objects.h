// Planes, ships and flights: the two record pools, creation from the
// mission script's records, the common set-up, the small tests and the
// module hooks. Records are near offsets in the flight program's data
// segment (object_rec.h). Main thread only.
#pragma once

#include <cstdint>

#include "sim/object_rec.h"

// Pools of n records whose handles go to DGROUP 3B05h (planes, 263 bytes)
// and 3B03h (ships, 136 bytes); the handle. A pool the near heap refuses
// stops the flight program.
uint16_t plane_pool_create(uint16_t n);
uint16_t ship_pool_create(uint16_t n);
// Every used record returned (newest first), the pool destroyed, the
// handle cleared; nothing for a handle of 0.
void plane_pool_destroy();
void ship_pool_destroy();
void plane_free(uint16_t p);
void ship_free(uint16_t s);

// The orientation block (pointed at the record's angles, matrices stale),
// the object block of block_size bytes, with view_flag the view block, and
// the brain's scratch block, all zeroed from the mission arena; returns
// the scratch block.
uint16_t object_init_common(uint16_t obj, uint16_t block_size, int16_t view_flag);
// Side, type (kept when bit 15 of type is set), shape, pilot slot (when not
// negative; ',' makes p the player's plane) and angles (when not 0).
uint16_t plane_setup(uint16_t p, int16_t slot, uint16_t type, uint8_t country, uint16_t angles);
// A record from a 22-byte script aircraft record / 16-byte ship record
// (near offsets); 0 when its pool is exhausted.
uint16_t plane_create(uint16_t rec);
uint16_t ship_create(uint16_t rec);
// out: pitch = bytes[0] x 256, roll 0, heading = bytes[1] x 256.
void angles_from_bytes(uint16_t out, uint16_t bytes);
void obj_set_class(uint16_t obj, uint16_t draw_type);

// Ships: alive while their type is not 0; planes: while neither +26 nor
// +27 has bit 0 set; other kinds never.
int16_t obj_alive(uint16_t obj);
int16_t ship_is_real(uint16_t ship);
int16_t plane_c0(uint16_t p);
// (i + 1) mod object_count, the signed remainder.
int16_t kv_list_next(int16_t i);
// Bit 1 of the object's flight's byte +59: 2 while held at its base, else 0.
int16_t flight_is_carrier_group(uint16_t obj);

void objects_module_init();
void objects_module_end();
void alive_nop();
void movers_reset();
void movers_alloc(uint16_t n);
