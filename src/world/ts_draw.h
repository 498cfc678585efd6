// The shape drawer: one shape_instance into the current view. It rejects
// objects behind the eye, too small or outside the window, picks a level
// of detail from the apparent size, chooses the number format (16-bit,
// 16-bit with shifted vertices, 32-bit) and walks the chosen LOD's part
// tree into the part drawers, discs and sprites. Main thread only.
#pragma once

#include <cstdint>

// Thresholds of the number format: radii from which the 32-bit paths and
// the 64-bit interpolation are needed (the flight program shifts them by
// the near shift).
inline constexpr int32_t TS_T1 = 16300;
inline constexpr int32_t TS_T2 = 32000;
// The largest apparent size.
inline constexpr int16_t TS_SIZE_MAX = 256;

// Draws the instance at the near offset; the result is not used.
int16_t ts_draw(uint16_t inst);
// After obj_set_position: 1 when the object is not drawn, else 0 with the
// apparent size and the clip need set.
int16_t ts_visible_lod();
// Projects and centres the lvec at point into the two i32 at screen: 1
// when the screen x is right of the clip rectangle or y above it.
int16_t corner_out(uint16_t point, uint16_t screen);
