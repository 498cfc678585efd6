// disc_draw, sprite_draw, vtx_eye16, sprite_of, bitmap_global, bitmap4_draw.
#include "world/sprite_draw.h"

#include "core/layout.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/error_exits.h"
#include "gfx/vga_drv.h"
#include "world/bitmap4.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/r3d_capture.h"
#include "world/r3d_internal.h"
#include "world/r3d_state.h"
#include "world/shape_table.h"
#include "world/sprite_set.h"
#include "world/vec_math.h"

namespace {

far_ptr sd_at(far_ptr p, uint32_t k) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + k)); }

// a / b; 0 for b = 0 or a quotient beyond 16 bits (the fault guard).
int16_t sd_div_or0(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const int64_t q = int64_t{a} / b;
  return q >= -32768 && q <= 32767 ? static_cast<int16_t>(q) : 0;
}
// (v << zoom) / depth for the projection of a 16-bit eye point.
int16_t proj(int16_t v, int16_t zoom, int16_t depth) {
  return sd_div_or0(static_cast<int32_t>(static_cast<uint32_t>(int32_t{v}) << (zoom & 31)), depth);
}

// The sprite slots of the running program.
uint16_t sprite_slot(int16_t i) { return static_cast<uint16_t>(ds_rd16(ts_vars_now().sprite_slots) + SPRITE_SLOT_SIZE * i); }
int16_t sprite_slots() { return s16(ds_rd16(ts_vars_now().sprite_count)); }

}  // namespace

// Writes a vertex of the current part in eye space to the near address out: scaled down, rotated
// by the object's matrix, then moved by the object's eye position. VTX_ORIGIN stands for the
// object's own origin and needs only that position.
void vtx_eye16(uint8_t entry, uint16_t out) {
  const uint32_t s = r3d_state();
  if (entry == VTX_ORIGIN) {
    for (uint16_t k = 0; k < SVEC_SIZE; k += 2) ds_wr16(static_cast<uint16_t>(out + k), lin_rd16(s + R3D_OBJ_EYE16 + k));
    return;
  }
  const uint16_t seg = static_cast<uint16_t>(lin_rd32(s + R3D_SHAPE) >> 16);
  const auto off = static_cast<uint16_t>(lin_rd16(s + R3D_PART_VERTS) + SVEC_SIZE * entry);
  // Only a negative shift in the state has an effect here, as a right shift; with zero or a
  // positive one the vertex is used unscaled.
  const int k = -r3d::rd16(s, R3D_VTX_SHIFT);
  const uint16_t saved = dg_sp;
  // The scaled copy has to be in emulated memory, since vec_rotate_n is given linear addresses.
  const uint16_t v = stk_alloc(SVEC_SIZE);
  for (uint16_t c = 0; c < SVEC_SIZE; c += 2) {
    const int16_t x = s16(fp_rd16(seg, static_cast<uint16_t>(off + c)));
    ds_wr16(static_cast<uint16_t>(v + c), static_cast<uint16_t>(k > 0 ? x >> (k & 31) : x));
  }
  vec_rotate_n(near_lin(v), s + R3D_OBJ_EYE_MAT, near_lin(out));
  for (uint16_t c = 0; c < SVEC_SIZE; c += 2)
    ds_wr16(static_cast<uint16_t>(out + c),
            static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(out + c)) + lin_rd16(s + R3D_OBJ_EYE16 + c)));
  dg_sp = saved;
}

// Numbers the frames of all slots in one sequence. With slots of 4 and 6 frames, n = 7 passes the
// first slot, becomes 3 and selects frame 3 of the second. Returns 0 when n is negative or past
// the last frame.
uint16_t bitmap_global(int16_t n) {
  if (n < 0) return 0;
  const int16_t slots = sprite_slots();
  for (int16_t i = 0; i < slots; ++i) {
    const int16_t count = s16(ds_rd16(static_cast<uint16_t>(sprite_slot(i) + SPRITE_SLOT_FRAMES)));
    if (count > n) return ds_rd16(static_cast<uint16_t>(ds_rd16(sprite_slot(i)) + 2 * n));
    if (count > 0) n = static_cast<int16_t>(n - count);
  }
  return 0;
}

// The current shape table either names one slot, and n counts within that slot, or holds -1, and n
// counts across all slots. A result of 0 means no bitmap, and the callers then draw nothing.
uint16_t sprite_of(int16_t n) {
  if (n < 0) return 0;
  const uint16_t table = ts_slot(r3d::rd16(r3d_state(), R3D_SHAPE_TABLE));
  const int16_t slot = s16(ds_rd16(static_cast<uint16_t>(table + TSLOT_SPRITES)));
  if (slot == -1) return bitmap_global(n);
  if (slot < 0 || slot >= sprite_slots()) return 0;
  const int16_t count = s16(ds_rd16(static_cast<uint16_t>(sprite_slot(slot) + SPRITE_SLOT_FRAMES)));
  if (n >= count) return 0;
  return ds_rd16(static_cast<uint16_t>(ds_rd16(sprite_slot(slot)) + 2 * n));
}

void disc_draw(far_ptr payload) {
  const uint32_t s = r3d_state();
  const uint16_t saved = dg_sp;
  const uint16_t c = stk_alloc(SVEC_SIZE);
  vtx_eye16(far_rd8(sd_at(payload, DISC_CENTRE)), c);
  const int16_t cx = s16(ds_rd16(c)), cy = s16(ds_rd16(static_cast<uint16_t>(c + SVEC_Y)));
  const int16_t cz = s16(ds_rd16(static_cast<uint16_t>(c + SVEC_Z)));
  dg_sp = saved;
  // y is the depth axis of eye space and the divisor in proj, so the near test comes before any
  // projection.
  if (cy < r3d::near_dist()) return;
  const int16_t zoom = r3d::rd16(s, R3D_ZOOM);
  const int16_t x = static_cast<int16_t>(r3d::rd16(s, R3D_CENTRE_X) + proj(cx, zoom, cy));
  // Subtracted because eye z grows upward and screen rows grow downward.
  const int16_t y = static_cast<int16_t>(r3d::rd16(s, R3D_CENTRE_Y) - proj(cz, zoom, cy));
  const int k = -r3d::rd16(s, R3D_VTX_SHIFT);
  const int16_t radius = s16(far_rd16(sd_at(payload, DISC_RADIUS)));
  // The radius gets the same right shift as the vertices in vtx_eye16, so the disc keeps its size
  // relative to the shape.
  int16_t r = proj(k > 0 ? static_cast<int16_t>(radius >> (k & 31)) : radius, zoom, cy);
  int16_t q = 0;
  // Large discs are capped at radius 256. q is a quarter of the radius in either branch: r = 100
  // gives 25, and the cap gives 64.
  if (r > 255) {
    r = 256;
    q = 64;
  } else if (r <= 0) {
    return;  // nothing to draw (a negative radius included)
  } else {
    q = static_cast<int16_t>(r >> 2);
  }
  const int16_t x1 = s16(ds_rd16(layout_var(G_drv_clip_x1))), x2 = s16(ds_rd16(layout_var(G_drv_clip_x2)));
  const int16_t y1 = s16(ds_rd16(layout_var(G_drv_clip_y1))), y2 = s16(ds_rd16(layout_var(G_drv_clip_y2)));
  // The right and lower tests use the centre, the left and upper ones the
  // disc's reach: a disc whose centre is just right of the rectangle is
  // dropped, one whose centre is left of it is drawn.
  if (x2 < x || int32_t{x} + r + q <= x1 || y2 < y || int32_t{y} + r <= y1) return;
  ds_wr8(layout_var(G_drv_clip_on), 1);
  ds_wr8(layout_var(G_drv_fill_on), 1);
  // The payload carries two colour bytes and the DAC flag picks one. A translation table, if the
  // state has one, is then indexed with the byte chosen.
  uint8_t colour = far_rd8(sd_at(payload, ds_rd8(layout_var(G_drv_dac_flag)) != 0 ? DISC_DAC : DISC_COLOUR));
  const uint16_t xlat = lin_rd16(s + R3D_XLAT);
  if (xlat != 0) colour = ds_rd8(static_cast<uint16_t>(xlat + colour));
  ds_wr8(layout_var(G_drv_fill_col), colour);
  ds_wr8(layout_var(G_drv_draw_col), colour);
  r3d_gfx.circle(r, x, y);
}

void sprite_draw(far_ptr payload) {
  const uint32_t s = r3d_state();
  const uint16_t f = sprite_of(s16(far_rd16(sd_at(payload, SPR_NUMBER))));
  // Returns before anything is taken from the emulated stack, so there is nothing to restore.
  if (f == 0) return;
  const uint16_t saved = dg_sp;
  const uint16_t c = stk_alloc(SVEC_SIZE);
  vtx_eye16(far_rd8(sd_at(payload, SPR_CENTRE)), c);
  const int16_t cx = s16(ds_rd16(c)), cy = s16(ds_rd16(static_cast<uint16_t>(c + SVEC_Y)));
  const int16_t cz = s16(ds_rd16(static_cast<uint16_t>(c + SVEC_Z)));
  dg_sp = saved;
  if (cy < r3d::near_dist()) return;
  int16_t size = r3d::rd16(s, R3D_APP_SIZE);
  const uint8_t scale = far_rd8(sd_at(payload, SPR_SCALE));
  // The scale is in 256ths, so 128 halves the size; 0 means unscaled.
  if (scale != 0) size = s16(static_cast<uint32_t>((int32_t{size} * scale) >> 8));
  if (size == 0) return;
  const int16_t w = s16(ds_rd16(static_cast<uint16_t>(f + BMF_W))), h = s16(ds_rd16(static_cast<uint16_t>(f + BMF_H)));
  const int16_t m = static_cast<int16_t>((w > h ? w : h) / 2);
  // A bitmap no more than one pixel in its larger dimension would make the division below divide
  // by zero.
  if (m == 0) return;
  // A factor in 1024ths that makes half the larger side equal to size. For a 32 x 16 bitmap and
  // size 24, m is 16 and fac is 1536, or 1.5, for a drawn size of 48 x 24.
  const int16_t fac = s16(static_cast<uint32_t>((int32_t{size} << 10) / m));
  const int16_t zoom = r3d::rd16(s, R3D_ZOOM);
  ds_wr8(layout_var(G_drv_clip_on), 1);
  r3d_gfx.sprite_rotated_ind(f, static_cast<int16_t>(r3d::rd16(s, R3D_CENTRE_X) + proj(cx, zoom, cy)),
                             static_cast<int16_t>(r3d::rd16(s, R3D_CENTRE_Y) - proj(cz, zoom, cy)), 0, mul_shr10(w, fac),
                             mul_shr10(h, fac), far_rd8(sd_at(payload, SPR_B)), far_rd8(sd_at(payload, SPR_A)));
}

// Draws the bitmap through the four-corner routine, with xs and ys handed on as near addresses. A
// sprite number without a bitmap returns before the clip flag is touched.
void bitmap4_draw(int16_t sprite, uint16_t xs, uint16_t ys) {
  if (prog_current_id() != PROG_LM) assert_fail0(KV_BITMAP4_MODULE, KV_BITMAP4_LINE);
  const uint16_t f = sprite_of(sprite);
  if (f == 0) return;
  ds_wr8(layout_var(G_drv_clip_on), 1);
  r3d_gfx.bitmap_quad(f, xs, ys);
  // Clipping is on only for this call, whereas disc_draw and sprite_draw leave the flag set.
  ds_wr8(layout_var(G_drv_clip_on), 0);
}
