// Clipping of the polygon being built in r3d_state: against the near
// plane (vertex states and projected slots into the screen arrays) and
// against the driver's clip rectangle, in the 16-bit path and the 32-bit
// path (low-word and high-word arrays). Vertices are references (vertex
// entry x 2). The polygon and clip arrays hold 20 entries: a clip whose
// result would exceed them leaves an empty polygon, which draws nothing.
// Main thread only.
#pragma once

#include <cstdint>

// The point of edge a-b on the near plane (a behind, b in front) into a's
// projected slots of the state block at the linear address.
void near_isect16(uint32_t state, uint16_t a, uint16_t b);
void near_isect32a(uint32_t state, uint16_t a, uint16_t b);  // draw mode 1
void near_isect32b(uint32_t state, uint16_t a, uint16_t b);  // draw mode 2
// Near-plane clip of the polygon in +A51h into +C77h/+C9Fh; count in +A4Fh.
void near_clip16();
void near_clip32a();
void near_clip32b();
// x += centre x, y = centre y - y for every vertex of the polygon.
void poly_add_centre16();
void poly_add_centre32();
// Clip against drv_clip_x1..x2, drv_clip_y1..y2.
void clip2d16();
// The 32-bit clip: interpolation 0 through 16-bit differences of the low
// words, 1 through 64-bit products of the full values.
void clip2d32(int16_t interp);
void clip2d32a();
void clip2d32b();
// One intersection of clip2d32: the edge of the outcode between vertex i
// (outside it) and vertex prev of the pass's input, into entry out of the
// pass's output (pass 1: x edges, +C77h -> +CC7h; pass 2: y edges, back).
void edge32(uint32_t state, int i, int prev, uint16_t outcode, int out, int pass, int16_t interp);

// Outcodes of the 2D clip.
inline constexpr uint16_t CLIP_LEFT = 1;
inline constexpr uint16_t CLIP_RIGHT = 2;
inline constexpr uint16_t CLIP_BELOW = 4;
inline constexpr uint16_t CLIP_ABOVE = 8;
