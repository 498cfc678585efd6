// The part drawers: one polygon list (a draw entry of kind 0) drawn in the
// current draw mode. Each takes the far address of the entry's payload
// (u16 polygon count, u16 offset of the first shape_poly; the segment is
// the shape's) and runs the same loop: cull, colours, transform and
// project each vertex once per vertex table, near clip, centre, 2D clip
// when the shape needs it, fill. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Payload fields.
inline constexpr uint16_t PDRAW_NPOLYS = 0;  // u16
inline constexpr uint16_t PDRAW_POLYS = 2;   // u16: offset of the first shape_poly

void part_draw16(far_ptr payload);        // mode 0
void part_draw16s(far_ptr payload);       // mode 3: shifted vertices, no near test
void part_draw_shadow(far_ptr payload);   // mode 0 while a shadow is drawn: flattened, shadow colour
void part_draw32(far_ptr payload);        // modes 1 and 2
