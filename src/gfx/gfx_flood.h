// The scan-line flood fill of the 2D drawing library: the 4-connected
// region of the seed pixel's colour on the write page, read through slot 21
// and filled row span by row span through slot 10 (checkered with
// drv_fill_col2), with a point stack in a DOS memory block that lives for
// one call. Main thread only.
#pragma once

#include <cstdint>

// flood_stack, the running program's record of the point stack.
inline constexpr uint16_t FLOOD_STACK_BASE = 0;  // far pointer: the block
inline constexpr uint16_t FLOOD_STACK_TOP = 4;   // far pointer: the next free point
inline constexpr uint16_t FLOOD_STACK_REC_BYTES = 8;
static_assert(FLOOD_STACK_TOP + 4 == FLOOD_STACK_REC_BYTES);

// The stack block: a point is two words, x then y.
inline constexpr uint16_t FLOOD_STACK_BYTES = 6000;
inline constexpr int FLOOD_STACK_POINTS = FLOOD_STACK_BYTES / 4;

// A fill takes at most this many points per pixel of the clip rectangle
// from the stack (and a stack's worth more): far more than any fill needs,
// and the end of a fill whose spans leave pixels in the seed colour (a span
// routine that draws nothing there, as a clip hook outside its mask does),
// which would otherwise find them again for ever.
inline constexpr int64_t FLOOD_POPS_PER_PIXEL = 4;

// Fills the region of (x, y)'s colour that contains (x, y) with colour c;
// nothing when the seed has colour c already or the stack cannot be
// allocated. The clip rectangle bounds the fill whether clipping is on or
// not, and so do the edges of the video window.
void gfx_flood(int16_t x, int16_t y, uint8_t c);
// Pushes a point; a full stack drops it (the fill then fills what it has
// found).
void flood_push(int16_t x, int16_t y);
// Takes the last point pushed; false when the stack is empty.
bool flood_pop(int16_t& x, int16_t& y);
