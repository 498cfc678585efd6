// The DOS programs' 2D drawing library above the driver: clipped pixels,
// lines, rectangles and polygons by the clip rectangle and fill settings of
// the driver block. Lines go to driver slot 2, fills are span lists for
// slot 27, pixels use slots 21 and 22. Arrays are near arrays of the
// running program's data segment.
#pragma once

#include <cstdint>

// poly_scratch, the polygon work record (offsets are part of the format).
inline constexpr uint16_t PS_TOP = 0;         // u16 byte index (2 per vertex)
inline constexpr uint16_t PS_BOTTOM = 2;      // u16
inline constexpr uint16_t PS_RIGHT_N = 4;     // u16
inline constexpr uint16_t PS_LEFT_N = 6;      // u16
inline constexpr uint16_t PS_EDGES_LEFT = 8;  // u16
inline constexpr uint16_t PS_EDGE = 10;       // u16 byte index
inline constexpr uint16_t PS_SIDE = 12;       // u16 2 = right ends, 0 = left ends
inline constexpr uint16_t PS_LAST_X = 14;     // i16
inline constexpr uint16_t PS_LAST_Y = 16;     // i16
inline constexpr uint16_t PS_RESULT = 18;     // u16 segment of the last filled span buffer
inline constexpr uint16_t PS_OUTLINE_N = 20;  // u16
inline constexpr uint16_t PS_LIST_BYTES = 22; // u16
inline constexpr uint16_t PS_ROW_STEP = 24;   // u8 always 2
inline constexpr uint16_t PS_SECOND = 25;     // u8
inline constexpr uint16_t POLY_SCRATCH_BYTES = 26;
static_assert(PS_SECOND + 1 == POLY_SCRATCH_BYTES);

// Rows 0-203 of the span buffer.
inline constexpr int SPAN_ROWS = 204;

// The clipping intersection: c_out + (c_in - c_out) (e - d_out) / (d_in -
// d_out), the dividend halved until the quotient fits 16 bits; a zero
// divisor adds 0.
int16_t clip_isect(int16_t c_out, int16_t c_in, int16_t e, int16_t d_out, int16_t d_in);

uint16_t gfx_get_pixel(int16_t x, int16_t y);
void gfx_put_pixel(int16_t x, int16_t y, uint8_t colour);
void gfx_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void gfx_rect(int16_t x, int16_t y, int16_t w, int16_t h);
void gfx_poly_clip();
uint16_t gfx_polygon(int16_t n, uint16_t xs, uint16_t ys);
void poly_outline_lines(uint16_t xs, uint16_t ys, int16_t n);
// The single-line form: the line from point 1 to point 0.
void poly_outline_line(uint16_t xs, uint16_t ys);
