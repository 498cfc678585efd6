// The renderer's table of graphics routines.
#include "world/r3d_capture.h"

#include "gfx/bmp_ems.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"

namespace {
// Fills the renderer's table with the real routines at start-up and copies them back on reset,
// undoing any replaced entry.
constexpr r3d_gfx_fns REAL = {gfx_polygon, gfx_circle, gfx_sprite_rotated_ind, gfx_bitmap_quad, bmp_draw_ems_rotated};
}  // namespace

r3d_gfx_fns r3d_gfx = REAL;

void r3d_gfx_reset() { r3d_gfx = REAL; }
