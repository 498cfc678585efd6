// The bullet class of the ordnance pool: each bullet's flight, its hit
// tests against ground objects, planes, ships, water and ground, and its
// drawing as a tracer. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The bullet class number (the class table's row).
inline constexpr uint16_t KV_BULLET_CLASS = 0x1348;   // u16
// Bullet item fields past the ordnance item's head.
inline constexpr uint16_t BUL_TAIL = 28;      // svec: old minus new position of the last step
inline constexpr uint16_t BUL_DIR = 34;       // svec: unit direction x 16384
inline constexpr uint16_t BUL_LIFE = 40;      // i16: simulation-time units left
inline constexpr uint16_t BUL_TEST = 42;      // i16: nonzero tests planes and ships
inline constexpr uint16_t BUL_DAMAGE_MUL = 44;  // i16
inline constexpr uint16_t BUL_FLAGS = 0x0805;
// Offsets from the fixed-shape base of the bullet's shape, spark and splashes.
inline constexpr int16_t BUL_SHAPE = 4;
inline constexpr int16_t BUL_SPARK = 39;
inline constexpr int16_t BUL_SPLASH = 19;
inline constexpr int16_t BUL_DUST = 18;
// Hit-box enlargement of the bullets of others; the player's is 2 less the
// realism byte 10.
inline constexpr int16_t BUL_ENLARGE = 3;
inline constexpr int16_t BUL_ENLARGE_PLAYER = 2;
// The byte of the renderer raised while a tracer draws, and how much
// closer the near plane moves.
inline constexpr uint32_t LIN_TRACER_DEPTH = 0x2A152;
inline constexpr int16_t BUL_NEAR_CLOSER = 4;
// The bullet class's routines in the flight program, registered by the pool.
inline constexpr uint32_t BULLET_UPDATE_FN = 0x0769'0637;
inline constexpr uint32_t BULLET_DRAW_FN = 0x0769'08A3;

// The update routine of the bullet class: one simulation step of a bullet.
void bullet_update(far_ptr item);
// The draw routine: draws the tracer itself, returns 0.
int16_t bullet_draw(far_ptr item);
