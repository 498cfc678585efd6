// The sky fill's stepping and span helpers: the 16.16 DDA record that steps
// an edge or a band offset, word columns filled from it, the edge routines
// that build a span list (+0 i16 first row, +2 i16 rows n, then n pairs of
// i16 left x, right x) and the two ways such spans reach the driver's span
// fill: from two word columns clipped to the window's rows (`span_fill`)
// or from a list clipped to its columns (`span_flush`). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- DDA record, 8 bytes (near) ---------------------------------------------
inline constexpr uint16_t DDA_ACC = 0;   // i32 accumulator, 16.16: its high word is the value
inline constexpr uint16_t DDA_STEP = 4;  // i32 step, 16.16
inline constexpr uint16_t DDA_BYTES = 8;
static_assert(DDA_STEP + 4 == DDA_BYTES);

// ---- Span list (far) --------------------------------------------------------
inline constexpr uint16_t SPAN_FIRST = 0;  // i16 first row
inline constexpr uint16_t SPAN_COUNT = 2;  // i16 rows
inline constexpr uint16_t SPAN_PAIRS = 4;  // n x (i16 left, i16 right)
inline constexpr uint16_t SPAN_PAIR_BYTES = 4;

// From a to b over n steps: step ((b << 16) - (a << 16)) / n truncating;
// the fraction word 8000h when |step| < 8000h, else the low word of |step|;
// n <= 0 gives a zero step and fraction.
void dda_setup(uint16_t rec, int16_t a, int16_t b, int16_t n);
// The current value, then one step.
int16_t dda_step(uint16_t rec);
// n words at out stepping from a toward b; a constant run of n words.
void dda_fill_edge(far_ptr out, int16_t a, int16_t b, int16_t n);
void dda_const_edge(far_ptr out, int16_t v, int16_t n);

// Every left (right) x of the list set to v, raised by v, copied from the
// right (left) x, or filled from the DDA record.
void span_left_const(far_ptr list, int16_t v);
void span_right_const(far_ptr list, int16_t v);
void span_left_step(far_ptr list, int16_t v);
void span_right_step(far_ptr list, int16_t v);
void span_left_edge(far_ptr list);
void span_right_edge(far_ptr list);
void span_left_dda(far_ptr list, uint16_t rec);
void span_right_dda(far_ptr list, uint16_t rec);

// Rows first .. first + n - 1 with their left and right x in the word
// columns at seg:left and seg:right, clipped to drv_clip_y1 .. drv_clip_y2,
// copied into the list at out and handed to `gfx_poly_spans`; nothing is
// drawn when no row remains.
void span_fill(int16_t first, uint16_t seg, uint16_t left, uint16_t right, int16_t n, far_ptr out);
// The list in the colour: each pair clipped to drv_clip_x1 .. drv_clip_x2,
// the rows before the first visible one dropped, the list ended at the
// first invisible row after it (in place), then `gfx_poly_spans`.
void span_flush(far_ptr list, uint8_t colour);
// Fill on, fill and draw colour c.
void span_colour(uint8_t c);
