// cam_begin_frame, the near plane, project16, poly_facing, poly_colours,
// poly_fill and poly_fill_bitmap4.
#include "world/r3d_camera.h"

#include "core/layout.h"
#include "world/bitmap4.h"
#include "world/matrix.h"
#include "world/r3d_capture.h"
#include "world/r3d_internal.h"
#include "world/render_view.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

using namespace r3d;

namespace {

// Copies the polygon's screen arrays into the driver's poly_x / poly_y.
void copy_to_driver(uint32_t s, int n) {
  // Only the low words are copied. poly_n must agree with the entries written, so the three are
  // set together.
  const uint16_t xs = layout_var(G_poly_x), ys = layout_var(G_poly_y);
  ds_wr16(layout_var(G_poly_n), static_cast<uint16_t>(n));
  for (int i = 0; i < n; ++i) {
    ds_wr16(static_cast<uint16_t>(xs + 2 * i), static_cast<uint16_t>(at16(s, R3D_POLY_X, i)));
    ds_wr16(static_cast<uint16_t>(ys + 2 * i), static_cast<uint16_t>(at16(s, R3D_POLY_Y, i)));
  }
}

}  // namespace

void cam_begin_frame(uint16_t view) {
  const uint32_t s = r3d_state(), nl = r3d_near_light();
  const uint16_t eye = ds_rd16(static_cast<uint16_t>(view + VIEW_EYE));
  // Position and angles are copied out of the eye's instance, so the angles can be replaced
  // further down without changing the instance itself.
  for (uint32_t k = 0; k < LVEC_SIZE; ++k) lin_wr8(s + R3D_EYE_POS + k, ds_rd8(static_cast<uint16_t>(eye + SINST_POS + k)));
  for (uint32_t k = 0; k < ANGLES3_SIZE; ++k)
    lin_wr8(s + R3D_EYE_ANGLES + k, ds_rd8(static_cast<uint16_t>(eye + SINST_ANGLES + k)));
  const int16_t zoom = s16(ds_rd16(static_cast<uint16_t>(view + VIEW_ZOOM_SHIFT)));
  wr16(s, R3D_ZOOM, zoom);
  // The default near distance is 1 shifted by the zoom, so zoom 8 gives 256. The current near
  // plane starts equal to it, with a near shift of 0.
  wr16(s, R3D_DEFAULT_NEAR, shift32(1, zoom & 31));
  wr16(nl, R3D_NEAR_DIST, shift32(1, zoom & 31));
  wr16(nl, R3D_NEAR_SHIFT, 0);
  wr16(s, R3D_SHADES, ds_rd16(static_cast<uint16_t>(view + VIEW_SHADES)));
  wr16(s, R3D_XLAT, ds_rd16(static_cast<uint16_t>(view + VIEW_XLAT)));
  const uint16_t x = ds_rd16(static_cast<uint16_t>(view + VIEW_WIN_X)), y = ds_rd16(static_cast<uint16_t>(view + VIEW_WIN_Y));
  const uint16_t w = ds_rd16(static_cast<uint16_t>(view + VIEW_WIN_W)), h = ds_rd16(static_cast<uint16_t>(view + VIEW_WIN_H));
  ds_wr16(layout_var(G_drv_clip_x1), x);
  // The right and bottom clip edges are inclusive: x 10 and width 100 give 109, while the centre
  // below becomes 60.
  ds_wr16(layout_var(G_drv_clip_x2), static_cast<uint16_t>(x + w - 1));
  ds_wr16(layout_var(G_drv_clip_y1), y);
  ds_wr16(layout_var(G_drv_clip_y2), static_cast<uint16_t>(y + h - 1));
  lin_wr8(s + R3D_FLAG_9B1, 0);
  lin_wr8(s + R3D_FORCE_CLIP, 0);
  wr16(s, R3D_CENTRE_X, x + (w >> 1));
  wr16(s, R3D_CENTRE_Y, y + (h >> 1));
  for (uint32_t k = 0; k < ANGLES3_SIZE; ++k) lin_wr8(s + R3D_SCRATCH_ANG + k, ds_rd8(static_cast<uint16_t>(view + VIEW_DIR + k)));
  r3d_mat_from_angles(s + R3D_SCRATCH_ANG, s + R3D_LIGHT_MAT);
  // When the view has a direction of its own, it is multiplied with the eye's matrix, and the
  // stored eye angles are replaced by those of the product. R3D_OBJ_EYE_MAT serves only as working
  // space here, so its former contents are lost.
  if (lin_rd8(s + R3D_VIEW_KIND) != MAT_IDENTITY) {
    r3d_mat_from_angles(s + R3D_EYE_ANGLES, s + R3D_OBJ_EYE_MAT);
    r3d_mat_mul(s + R3D_LIGHT_MAT, s + R3D_OBJ_EYE_MAT, s + R3D_EYE_MAT);
    r3d_mat_to_angles(s + R3D_EYE_MAT, s + R3D_EYE_ANGLES);
  } else {
    r3d_mat_from_angles(s + R3D_EYE_ANGLES, s + R3D_EYE_MAT);
  }
  // This must come last: the angles above are taken from the matrix before it is transposed.
  r3d_mat_transpose(s + R3D_EYE_MAT);
}

// Moves the near plane to 1 shifted by n and records how far that lies from the zoom. Zoom 8 and n
// 5 give distance 32 and shift 3, from which get_near_n works out 8 - 3 = 5.
void set_near(int16_t n) {
  const uint32_t nl = r3d_near_light();
  wr16(nl, R3D_NEAR_DIST, shift32(1, n & 31));
  wr16(nl, R3D_NEAR_SHIFT, rd16(r3d_state(), R3D_ZOOM) - n);
}

int16_t get_near_n() { return s16(static_cast<uint32_t>(rd16(r3d_state(), R3D_ZOOM) - near_shift())); }

// Returns to the default stored by cam_begin_frame, which must therefore have run first.
void reset_near() {
  const uint32_t nl = r3d_near_light();
  wr16(nl, R3D_NEAR_DIST, rd16(r3d_state(), R3D_DEFAULT_NEAR));
  wr16(nl, R3D_NEAR_SHIFT, 0);
}

void project16(uint32_t s, uint16_t ref) {
  const int e = ref / 2;
  const int16_t depth = at16(s, R3D_VY, e);
  const int zoom = rd16(s, R3D_ZOOM) & 31;
  // Depth 0 yields the point 0, 0 instead of a division by zero; this can happen for d16s, which
  // has no near test.
  if (depth == 0) {
    put16(s, R3D_PX, e, 0);
    put16(s, R3D_PY, e, 0);
    return;
  }
  // x 50 at zoom 8 and depth 100 gives 12800 / 100 = 128. The screen centre is not included;
  // draw_polys has it added later.
  put16(s, R3D_PX, e, div16_halving(shift32(at16(s, R3D_VX, e), zoom), depth));
  put16(s, R3D_PY, e, div16_halving(shift32(at16(s, R3D_VZ, e), zoom), depth));
}

// Dots the normal with the first vertex's position relative to the object; draw_polys treats a
// negative result as facing the eye. Normal (0, -4, 0) and relative y 100 give -400, which is
// drawn. The call also overwrites R3D_NORMAL and R3D_SCRATCH_VEC, the latter being the vector
// transform uses as well.
int32_t poly_facing(uint8_t normal, uint8_t first, uint16_t seg, uint16_t verts) {
  const uint32_t s = r3d_state();
  const int k = -rd16(s, R3D_VTX_SHIFT);
  const uint16_t n = static_cast<uint16_t>(verts + SVEC_SIZE * normal);
  const uint16_t v = static_cast<uint16_t>(verts + SVEC_SIZE * first);
  uint32_t dot = 0;
  for (uint16_t c = 0; c < 3; ++c) {
    const int16_t nc = s16(fp_rd16(seg, static_cast<uint16_t>(n + 2 * c)));
    const int16_t vc = s16(static_cast<uint32_t>(rd16(s, R3D_OBJ_REL16 + 2u * c) + shift32(s16(fp_rd16(seg, static_cast<uint16_t>(v + 2 * c))), -k)));
    wr16(s, R3D_NORMAL + 2u * c, nc);
    wr16(s, R3D_SCRATCH_VEC + 2u * c, vc);
    dot += static_cast<uint32_t>(int32_t{nc} * vc);
  }
  return s32(dot);
}

// R3D_BACKFACE must already be set for this polygon. The colour pair is chosen by the DAC flag,
// then shaded, then translated, and only the final values reach the driver.
void poly_colours(uint16_t seg, uint16_t poly, uint16_t verts) {
  const uint32_t s = r3d_state();
  const bool dac = ds_rd8(layout_var(G_drv_dac_flag)) != 0;
  const uint8_t flags = fp_rd8(seg, static_cast<uint16_t>(poly + POLY_FLAGS));
  uint8_t line = fp_rd8(seg, static_cast<uint16_t>(poly + (dac ? POLY_DAC_LINE : POLY_LINE)));
  uint8_t fill = fp_rd8(seg, static_cast<uint16_t>(poly + (dac ? POLY_DAC_FILL : POLY_FILL)));
  ds_wr8(layout_var(G_drv_fill_on), (flags & POLY_F_FILLED) ? 1 : 0);
  const uint16_t shades = lin_rd16(s + R3D_SHADES);
  if ((flags & POLY_F_FILLED) && (flags & POLY_F_SHADED) && dac && shades != 0) {
    // The table stores the shade class plus one, so a 0 entry becomes -1 and leaves the colour
    // unshaded.
    const int cls = ds_rd8(static_cast<uint16_t>(shades + fill)) - 1;
    if (cls >= 0 && cls < R3D_SHADE_CLASSES) {
      const uint16_t n = static_cast<uint16_t>(verts + SVEC_SIZE * fp_rd8(seg, static_cast<uint16_t>(poly + POLY_NORMAL)));
      const bool back = lin_rd8(s + R3D_BACKFACE) != 0;
      uint32_t dot = 0;
      for (uint16_t c = 0; c < 3; ++c) {
        int16_t nc = s16(fp_rd16(seg, static_cast<uint16_t>(n + 2 * c)));
        if (back) nc = s16(0u - static_cast<uint16_t>(nc));
        wr16(s, R3D_NORMAL + 2u * c, nc);
        dot += static_cast<uint32_t>(int32_t{nc} * rd16(s, R3D_OBJ_LIGHT + 2u * c));
      }
      // The level is the high word of the dot product: 0x000A8000 gives 10. A negative product
      // gives a value such as 0xFFFD, which acts as -3 in the 16-bit index below.
      uint16_t level = static_cast<uint16_t>(dot >> 16);
      if (level == 16) level = 15;
      // The table index wraps at 64 KiB as the DOS program's 16-bit offset does.
      const auto at = static_cast<uint16_t>(R3D_SHADING_BASE + 32u * static_cast<uint32_t>(cls) + level);
      const uint8_t shaded = static_cast<uint8_t>(fill + lin_rd8(s + at));
      // A line of the same colour as the fill follows the shading, so no outline appears. The
      // comparison needs the unshaded fill and so precedes its replacement.
      if (line == fill) line = shaded;
      fill = shaded;
    }
  }
  const uint16_t xlat = lin_rd16(s + R3D_XLAT);
  if (xlat != 0) {
    line = ds_rd8(static_cast<uint16_t>(xlat + line));
    fill = ds_rd8(static_cast<uint16_t>(xlat + fill));
  }
  ds_wr8(layout_var(G_drv_draw_col), line);
  ds_wr8(layout_var(G_drv_fill_col), fill);
}

void poly_fill() {
  const uint32_t s = r3d_state();
  const int n = rd16(s, R3D_POLY_N);
  // Clipping may leave no polygon; a count outside 1 to R3D_MAX_POLY draws nothing and leaves the
  // driver's arrays alone.
  if (n <= 0 || n > R3D_MAX_POLY) return;
  copy_to_driver(s, n);
  r3d_gfx.polygon(static_cast<int16_t>(n), layout_var(G_poly_x), layout_var(G_poly_y));
}

void poly_fill_bitmap4(uint16_t seg, uint16_t poly) {
  const uint32_t s = r3d_state();
  // The bitmap needs exactly four corners, so any other count, such as one changed by near
  // clipping, draws nothing.
  if (rd16(s, R3D_POLY_N) != 4) return;
  copy_to_driver(s, 4);
  const bool dac = ds_rd8(layout_var(G_drv_dac_flag)) != 0;
  // The two colour bytes are read as one 16-bit number, low byte first: 0x34 and 0x12 give 0x1234.
  // They come straight from the polygon, so shading and translation do not affect them.
  const uint16_t lo = fp_rd8(seg, static_cast<uint16_t>(poly + (dac ? POLY_DAC_LINE : POLY_LINE)));
  const uint16_t hi = fp_rd8(seg, static_cast<uint16_t>(poly + (dac ? POLY_DAC_FILL : POLY_FILL)));
  bitmap4_draw(s16(static_cast<uint32_t>(lo | hi << 8)), layout_var(G_poly_x), layout_var(G_poly_y));
}
