// The flight program's own solid span filler, which it puts in graphics-
// driver slot 27 at start-up in place of the driver's span-list fill: one
// colour, no checkering, rows of 320 pixels from the write page's start.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Where the flight program's image holds it (file-relative; program 3).
inline constexpr uint32_t SPAN_FILL_SOLID_ADDR = 0x0AA4'0024;
// Page offsets (row x 320 + x) above this are not drawn.
inline constexpr int64_t SPAN_FILL_PAGE_LAST = 0xFFFF;

// list: i16 first row, i16 count n, then n pairs of i16 (x1, x2); pair k
// fills x1..x2 of row first + k on the write page with drv_fill_col, each
// pixel tagged with the current view class. A pair with x2 < x1 draws
// nothing; a count of 0 or less still draws the first pair.
void span_fill_solid(far_ptr list);
