// Small per-type lookups of the waypoint module: the first shape id of an
// aircraft or ship type (the mission scan's used words after loading) and
// the sum of the shape counts of a run of shape-table slots.
#pragma once

#include <cstdint>

// The word at KV_AIRCRAFT_SHAPES + 2 x type (the DOS name is kept).
int16_t helpers_nop(int16_t type);
// The word at KV_SHIP_SHAPES + 2 x type.
int16_t ship_shape_of_type(int16_t type);
// Sum of the shape counts (+4) of the 12-byte slot records first..last;
// 0 when last < first.
int16_t effect_frames_sum(int16_t first, int16_t last);
