// Placement of an object relative to the eye: its eye-axis position, its
// orientation combined with the eye's and the 16-bit frame chosen for its
// vertices, the nearest depth of its box, its apparent size and the point
// projection of bounding tests; and three small operations on boxes of
// lvecs. State in r3d_state / r3d_near_light. Main thread only.
#pragma once

#include <cstdint>

// The largest value of the 16-bit frame: object coordinates plus radius
// are shifted until they are at most this.
inline constexpr int32_t R3D_FRAME16_MAX = 16299;

// Eye-relative position of the shape_instance at the near offset, in world
// and eye axes, and the depth not below the near plane; returns the
// depth's high word.
int16_t obj_set_position(uint16_t inst);
// Object matrices, the 16-bit frame, the eye in object axes and the light
// in object axes.
void obj_set_orientation();
// Nearest depth of the object's box in eye axes (+A35h); returned.
int32_t obj_near_depth();
// x * 2^zoom / y of the lvec at the near offset; 0 for y = 0 or a quotient
// beyond 32 bits.
int32_t apparent_size(uint16_t pt);
// out (two i32 at the near offset) = 2^zoom x / y and 2^zoom z / y of the
// lvec at pt; a zero depth or an overflowing quotient gives 0.
void pt_project(uint16_t pt, uint16_t out);
// out.x += centre x, out.y = centre y - out.y.
void pt_add_centre(uint16_t out);
// Swaps the i32 at a and b when b < a.
void lswap_order(uint16_t a, uint16_t b);
// min <= max per axis of two lvecs.
void lbox_order(uint16_t min, uint16_t max);
// 1 when the closed boxes overlap on all three axes, else 0.
int16_t lbox_overlap(uint16_t amin, uint16_t amax, uint16_t bmin, uint16_t bmax);
