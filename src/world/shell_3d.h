// The mission shell's own 3D support: its flat bitmap items, the shadow
// colour setter, the bitmap cap and scale words, and its two curve
// drawers, and the bracket of the viewer snapshot. Mission shell only;
// main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Mission shell data segment --------------------------------------------
inline constexpr uint16_t LM_BM_CAP = 0x3B0A;         // i16 bitmap size cap
inline constexpr uint16_t LM_BM_SCALE_DIV = 0x3B0E;   // i16 bitmap scale divisor C
inline constexpr uint16_t LM_BM_ASSERT_NAME = 0x3B10; // the module string of the missing bitmap stop
inline constexpr uint16_t LM_SHADOW_COLOUR = 0x3B52;  // u8
inline constexpr uint16_t LM_SPRITE_BASE = 0x76E2;    // i16 added to an item's bitmap number
inline constexpr uint16_t LM_HOTSPOTS = 0x76E4;       // far pointer: (x, y) i8 pairs by bitmap number
inline constexpr uint16_t LM_BM_ASSERT_LINE = 95;
inline constexpr int16_t LM_BM_CAP_DEFAULT = 256;

// A bitmap item is the 9-byte sprite item of the bitmap shapes (BMI_*,
// bm_shape.h); a scale of 0 means this.
inline constexpr int16_t BM_SCALE_ONE = 0x400;

// Draws the bitmap item at far pointer item as a rotated, scaled sprite.
void bm_draw_item_flat(uint32_t item);
void shadow_set_colour(uint8_t colour);
void bm_set_cap(int16_t cap);
void bm_reset_cap();
void bm_stub();
// A quadratic Bezier curve as 2^n lines (a line of no length skipped).
void bezier2_draw(int16_t n, int16_t x0, int16_t x1, int16_t x2, int16_t y0, int16_t y1, int16_t y2);
// A closed curve through the midpoints of the four control points' edges:
// near offsets of x[4] and y[4].
void curve4_draw(uint16_t xs, uint16_t ys);
// The vehicle viewer's scene drawn between these: the enhanced view takes
// the viewer snapshot (the mission shell's screens reach the enhanced view
// only through the 3D library).
void shell_viewer_begin();
void shell_viewer_end();
