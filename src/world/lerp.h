// Incremental linear-interpolation tables of the visibility classes: a
// table holds its x range, the current x and a 16.16 accumulator that is
// stepped one unit of x at a time. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// lerp_rec.
inline constexpr uint16_t LERP_X_LOW = 0, LERP_X_HIGH = 2, LERP_X = 4;
inline constexpr uint16_t LERP_ACC = 6;   // i32 16.16; its high word (+8) is the current y
inline constexpr uint16_t LERP_STEP = 10; // i32 16.16 per unit of x
inline constexpr uint16_t LERP_SIZE = 14;
static_assert(LERP_STEP + 4 == LERP_SIZE);
// The accumulator's fraction word when the step is small.
inline constexpr uint16_t LERP_HALF = 0x8000;

// The table at near offset rec from (x0, y0) to (x1, y1); y at x0.
int16_t lerp_setup(uint16_t rec, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// The same on a far table, through a copy on the data-segment stack.
int16_t lerp_setup_copy(far_ptr rec, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// acc: near offset of the accumulator, followed by the step word pair that
// holds (y_high - y_low) << 16 on entry. Divides it into the step per unit
// of x and sets the fraction word: 1 when span > 0; else step and fraction
// 0 and 0.
int16_t lerp_step_init(uint16_t acc, int16_t span);
// y at x, x clamped to the table's range.
int16_t lerp_eval(uint16_t rec, int16_t x);
int16_t lerp_eval_copy(far_ptr rec, int16_t x);
