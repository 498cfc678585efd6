// Circles of the 2D drawing library: filled through a span list in the
// driver's span buffer (slot 27), outlined pixel by pixel (slot 22), both
// stretched horizontally by an eighth for the 320 x 200 screen's tall
// pixels. Also the bounding box of the last rotated frame, which the DOS
// programs keep in the same module. Main thread only; the state lives in
// the running program's `circle_state` for the length of one call.
#pragma once

#include <cstdint>

#include "core/mem.h"

// circle_state (offsets are part of the format).
inline constexpr uint16_t CS_CX = 0;         // i16 centre x
inline constexpr uint16_t CS_FIRST = 2;      // i16 first row of the span list
inline constexpr uint16_t CS_CROW = 4;       // i16 centre row relative to the first row
inline constexpr uint16_t CS_LIST = 6;       // u16 offset of the row entries in the span buffer
inline constexpr uint16_t CS_SEG = 8;        // u16 segment of the span buffer
inline constexpr uint16_t CS_CLIP_TOP = 10;  // i16 clip top relative to the first row
inline constexpr uint16_t CS_PLOT = 12;      // u16 the program's code offset of its plot routine
inline constexpr uint16_t CS_CLIP_BOT = 14;  // i16 clip bottom relative to the first row
inline constexpr uint16_t CIRCLE_STATE_BYTES = 16;
static_assert(CS_CLIP_BOT + 2 == CIRCLE_STATE_BYTES);

// The plot word holds the near code offset of the running program's own
// plot routine; any value but the span plot's selects the outline plot.
inline constexpr uint16_t INTRO_CIRCLE_SPAN_PLOT = 0x05A1;
inline constexpr uint16_t LM_CIRCLE_SPAN_PLOT = 0x04F3;
inline constexpr uint16_t KV_CIRCLE_SPAN_PLOT = 0x6D55;
inline constexpr uint16_t INTRO_CIRCLE_OUTLINE_PLOT = 0x0638;
inline constexpr uint16_t LM_CIRCLE_OUTLINE_PLOT = 0x058A;
inline constexpr uint16_t KV_CIRCLE_OUTLINE_PLOT = 0x6DFC;

// Rows of a circle's span list: the span buffer (16 bytes in front of row 0
// for the header of other lists) holds 203 row entries after this list's
// 4-byte header, whatever the clip rows.
inline constexpr int CIRCLE_LIST_ROWS = 203;

// The running program's plot word for the span plot or the outline plot.
uint16_t circle_plot_word(bool span);

// Circle of radius r around (cx, cy): filled when fill is on, outlined
// unless the fill colour equals the draw colour.
void gfx_circle(int16_t r, int16_t cx, int16_t cy);
// Sets up circle_state and the span list's header and walks the circle with
// the plot routine its plot word selects; the list's far address
// (drv_span_seg:0), or 0 when the circle's rows miss the clip rows or there
// is no span buffer.
far_ptr circle_walk(int16_t r, int16_t cx, int16_t cy);
// The plot routines, for one point (dx, dy) relative to the centre.
void circle_span_plot(int16_t dx, int16_t dy);
void circle_outline_plot(int16_t dx, int16_t dy);

// Stores through four near pointers the x of corner rot_iR, the y of corner
// rot_iT, the x of corner rot_iL and the y of corner rot_iB of the last
// rotated frame (the corner indices are byte offsets into rot_cx/rot_cy).
void gfx_last_bbox(uint16_t right, uint16_t top, uint16_t left, uint16_t bottom);
