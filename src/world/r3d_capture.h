// The graphics routines the renderer draws through, as one table of
// pointers that defaults to the real driver routines. Tests put recorders
// in it to see every call with its arguments; the game never changes it.
#pragma once

#include <cstdint>

struct r3d_gfx_fns {
  uint16_t (*polygon)(int16_t n, uint16_t xs, uint16_t ys);
  void (*circle)(int16_t r, int16_t cx, int16_t cy);
  void (*sprite_rotated_ind)(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                             int16_t py);
  void (*bitmap_quad)(uint16_t frame, uint16_t xs, uint16_t ys);
  void (*bmp_draw_ems_rotated)(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                               int16_t py);
};
extern r3d_gfx_fns r3d_gfx;
// Back to the real routines.
void r3d_gfx_reset();
