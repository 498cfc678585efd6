// The flight program's effect pool: up to 100 short-lived world effects
// (smoke, fires, splashes, explosions, shadows, flashes) in one far element
// pool, each with its own per-step handler, kept only within its own range
// of a reference point (the viewer). Creators copy a 48-byte template from
// the data segment into the pool. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_FX_RAN = 0x55D8;   // u8: the handlers ran since the last reference update
inline constexpr uint16_t KV_FX_CMP = 0x55D9;   // lvec: comparison point, set at creation only
inline constexpr uint16_t KV_FX_REF = 0x55E5;   // lvec: reference point (the viewer this frame)
inline constexpr uint16_t KV_FX_POOL = 0x55F1;  // i16: the pool's handle, 0 none

// effect_rec.
inline constexpr uint16_t FX_CLASS = 0;     // u16: draw type bits 0-4, bit 8 skip once, bit 13
inline constexpr uint16_t FX_SHAPE = 2;     // i16
inline constexpr uint16_t FX_POS = 4;       // lvec
inline constexpr uint16_t FX_POS_Z = 12;    // i32: the position's z
inline constexpr uint16_t FX_ANGLES = 16;   // angles3
inline constexpr uint16_t FX_STATE = 22;    // u8: handed to the shape drawing
inline constexpr uint16_t FX_HANDLER = 24;  // far code: per-step handler, 0 none
inline constexpr uint16_t FX_RANGE = 28;    // u16: range in units of 1024
inline constexpr uint16_t FX_PARAM = 30;    // u8: the creator's parameter
inline constexpr uint16_t FX_FLAGS = 31;    // u8: bit 0 kept at the handler's last run
inline constexpr uint16_t FX_DATA = 32;     // 16 bytes: the handler's own
inline constexpr uint16_t FX_RADIUS = 42;   // i16 inside the handler's data: the drawn radius
inline constexpr uint16_t FX_REC_SIZE = 48;
static_assert(FX_DATA + 16 == FX_REC_SIZE);

inline constexpr uint16_t FX_POOL_EFFECTS = 100;
// The freeing notes of one fx_run (on the data-segment stack).
inline constexpr uint16_t FX_NOTES_MAX = 101;
inline constexpr uint32_t FX_POINT_INIT = 0x22222222;  // both points' x, y, z at creation
inline constexpr uint32_t FX_RECULL_DIST = 3000;       // ldist3 of the reference from 55D9h
inline constexpr uint16_t FX_RANGE_UNIT = 1024;
inline constexpr uint8_t FX_KEPT = 0x01;
inline constexpr uint16_t FX_CLASS_OUT = 0x0100;  // out of range: draw type 0, skip once
inline constexpr uint16_t FX_CLASS_BIT13 = 0x2000;

// The pool (kv_pool_create(100, 48)); both points at 22222222h in x, y, z;
// 55D8h = 0. A pool that cannot be made leaves the handle 0, and every
// routine below then does nothing (fx_spawn answers 0).
void fx_pool_create();
// Destroys the pool and clears the handle.
void fx_pool_free();
// Copies the 48-byte template at near offset tmpl into the pool, +31
// cleared; its far pointer, or 0 when the template lies out of its range of
// the reference point or the pool is full.
far_ptr fx_spawn(uint16_t tmpl);
// 1 when both ldist2 and ldist3 between the effect's position and the
// reference point are below range x 1024 (unsigned), else 0.
int16_t fx_in_range(far_ptr effect);
// Once per simulation step: every effect, newest first, whose handler is
// nonzero, whose z is not negative and whose handler (called with its far
// pointer) answers nonzero is marked kept; the others are freed after the
// walk. Sets 55D8h.
void fx_run();
// Once per drawn frame: the reference point from the near lvec point, the
// range re-test when it lies over 3000 from the comparison point, and
// without a simulation step since the last call the effects never kept
// are freed.
void fx_update_ref(uint16_t point);
// Clears bit 13 of every effect's class word; an effect out of range gets
// the class word 0100h.
void fx_recull();
// Frees n effects named by a near list of far pointers.
void fx_release_list(uint16_t list, int16_t n);
