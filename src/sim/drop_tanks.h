// The player's drop tank: released as a falling effect of the scene's
// effect pool, lightening the plane. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The drop tank's effect template (48 bytes, the flight program's data).
inline constexpr uint16_t KV_DROP_TANK_TEMPLATE = 0x1170;
// Its update routine in the flight program (file-relative).
inline constexpr uint32_t DROP_TANK_UPDATE_FN = 0x6CC2'00CB;
// Effect fields of the drop tank (the handler's own data).
inline constexpr uint16_t DTANK_DIR = 32;    // svec: unit direction x 16384
inline constexpr uint16_t DTANK_SPEED = 38;  // i16
inline constexpr uint16_t DTANK_FALL = 40;   // i16: fall counter
// Shapes: fixed-shape base + 37 for side 0, + 38 for the other sides.
inline constexpr int16_t DTANK_SHAPE_SIDE0 = 37;
inline constexpr int16_t DTANK_SHAPE_OTHER = 38;
// Altitude lost per step for each step of the fall counter.
inline constexpr int32_t DTANK_FALL_STEP = 64;

// Releases the drop tank of plane (near): the falling effect, the plane's
// drop-tank bit, fuel and mass factor.
void drop_tank_release(uint16_t plane);
// The effect's handler: one step of the fall; the low 16 bits of the new
// altitude (0 ends the effect).
int16_t drop_tank_update(far_ptr effect);
