// ts_draw, ts_visible_lod and corner_out.
#include "world/ts_draw.h"

#include "core/layout.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "enhanced/enh_render_hooks.h"
#include "world/bm_shape.h"
#include "world/fixed_math.h"
#include "world/part_walk.h"
#include "world/r3d_assert.h"
#include "world/r3d_internal.h"
#include "world/r3d_place.h"
#include "world/r3d_state.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

namespace {

// Draws one shape instance. Bitmaps go to their own drawer; for other shapes the radius and
// position are put into the shared renderer state, the object is tested against the view, turned,
// given a number format, and one level of detail has its parts walked. The visibility test needs
// radius and position in place and leaves the apparent size from which the level is picked. The
// format choice can replace the eye position in the state, so it has to follow that test.
constexpr r3d_fail_row FAIL_NO_SHAPE = {0x2550, 359, 0, 0x39CE, 359, 0};

bool td_is_lm() { return prog_current_id() == PROG_LM; }
// Negates in unsigned arithmetic, so the most negative value gives 0x80000000 without overflow.
uint32_t td_mag(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// Writes the lvec (x, y, z) at the near offset.
void put_lvec(uint16_t p, uint32_t x, uint32_t y, uint32_t z) {
  ds_wr32(static_cast<uint16_t>(p + LVEC_X), x);
  ds_wr32(static_cast<uint16_t>(p + LVEC_Y), y);
  ds_wr32(static_cast<uint16_t>(p + LVEC_Z), z);
}

// Step 5 of the number format: the draw mode and the frame shift.
struct format {
  uint8_t mode;
  int16_t frame_shift;
};
format choose_format(uint32_t s) {
  int32_t t1 = TS_T1, t2 = TS_T2;
  if (!td_is_lm()) {
    auto n = static_cast<uint16_t>(r3d::near_shift());
    // The cast turns a negative shift into a large one, and the limit keeps the count legal for a
    // 32-bit shift. A near shift of 2 lowers the thresholds to 4075 and 8000.
    if (n > 31) n = 31;
    t1 >>= n;
    t2 >>= n;
  }
  const int32_t radius = r3d::rd32(s, R3D_RADIUS);
  // The sum is formed in 64 bits so that it cannot wrap. With t2 at 32000, radius 16000 and
  // largest coordinate 16000 still pass; one unit more does not.
  if (r3d::rd16(s, R3D_SIZE_SHIFT) == 0 && radius <= TS_T1 &&
      int64_t{radius} + r3d::rd32(s, R3D_MAX_COORD) <= t2)
    return {R3D_MODE_16, 0};
  obj_near_depth();
  auto g = static_cast<uint16_t>(r3d::rd16(s, R3D_FRAME_SHIFT));
  if (g > 31) g = 31;
  // With a near depth of 8000 and a frame shift of 3 the comparison is against 1000: a near
  // distance of 1000 or more keeps the 32-bit paths.
  if (r3d::near_dist() >= (r3d::rd32(s, R3D_NEAR_DEPTH) >> g))
    return {radius >= t1 ? R3D_MODE_32B : R3D_MODE_32A, 0};
  // The whole object lies beyond the near plane: the 16-bit frame serves.
  r3d::wr32(s, R3D_DEPTH, r3d::rd16(s, R3D_DEPTH16));
  const int16_t vshift = r3d::rd16(s, R3D_VTX_SHIFT);
  r3d::wr16(s, R3D_SIZE_SHIFT, vshift);
  // Later readers of the eye position find the 16-bit frame's values in the same 32-bit fields, so
  // they must match the depth and size shift replaced above.
  for (uint32_t k = 0; k < 3; ++k) r3d::wr32(s, R3D_OBJ_EYE + 4 * k, r3d::rd16(s, R3D_OBJ_EYE16 + 2 * k));
  return {vshift != 0 ? R3D_MODE_16S : R3D_MODE_16, r3d::rd16(s, R3D_FRAME_SHIFT)};
}

}  // namespace

// Two edges are enough for ts_visible_lod because it folds x and z to their magnitudes first: one
// corner stands for its mirror images, which counts on a clip rectangle lying evenly about the
// view centre.
int16_t corner_out(uint16_t point, uint16_t screen) {
  pt_project(point, screen);
  pt_add_centre(screen);
  const auto x = static_cast<int32_t>(ds_rd32(screen)), y = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(screen + 4)));
  return x > s16(ds_rd16(layout_var(G_drv_clip_x2))) || y < s16(ds_rd16(layout_var(G_drv_clip_y1))) ? 1 : 0;
}

int16_t ts_visible_lod() {
  const uint32_t s = r3d_state();
  const int32_t r = r3d::rd32(s, R3D_RADIUS), y = r3d::rd32(s, R3D_OBJ_DEPTH_L);
  const int32_t x = r3d::rd32(s, R3D_OBJ_EYE + LVEC_X), z = r3d::rd32(s, R3D_OBJ_EYE + LVEC_Z);
  const int16_t near = r3d::near_dist();
  const auto ur = static_cast<uint32_t>(r), uy = static_cast<uint32_t>(y);
  // Even the far end of the bounding sphere falls short of the near distance. This return comes
  // before the stack is touched, so nothing has to be restored.
  if (static_cast<int32_t>(uy + ur) < near) return 1;
  const uint16_t saved = dg_sp;
  const uint16_t pt = stk_alloc(LVEC_SIZE), out = stk_alloc(8);
  const int32_t low = static_cast<int32_t>(uy - ur);
  const int32_t def_near = r3d::rd16(s, R3D_DEFAULT_NEAR);
  // Measures the radius at the sphere's nearest depth, but no closer than the default near
  // distance. Depth 500 and radius 100 give the point (100, 400, 0) if that default is below 400.
  put_lvec(pt, ur, static_cast<uint32_t>(low > def_near ? low : def_near), 0);
  int32_t size = apparent_size(pt);
  if (size > TS_SIZE_MAX) size = TS_SIZE_MAX;
  r3d::wr16(s, R3D_APP_SIZE, size);
  int16_t hidden = 0;
  if (size == 0 && enh_pass == 0) {
    hidden = 1;
  } else {
    // The corner nearest the view axis at the far depth: if this one is outside, the rest is too.
    // For x = -900, depth 1000 and radius 100 it has x 800 and depth 1100.
    put_lvec(pt, td_mag(x) - ur, uy + ur, td_mag(z) - ur);
    if (corner_out(pt, out) != 0) {
      hidden = 1;
    } else {
      bool clip = lin_rd8(s + R3D_FORCE_CLIP) != 0 || near > low;
      if (!clip) {
        // The outermost corner at the nearest depth, x 1000 and depth 900 in the same example. If
        // it is inside, the object needs no clipping. It is projected only when it is not in front
        // of the near distance.
        put_lvec(pt, td_mag(x) + ur, uy - ur, td_mag(z) + ur);
        clip = corner_out(pt, out) != 0;
      }
      lin_wr8(s + R3D_NEED_CLIP, clip ? 1 : 0);
      const uint16_t slot = ts_slot(r3d::rd16(s, R3D_SHAPE_TABLE));
      const int16_t scale = s16(ds_rd16(static_cast<uint16_t>(slot + TSLOT_SCALE)));
      const int16_t cap = s16(ds_rd16(static_cast<uint16_t>(slot + TSLOT_CAP)));
      int16_t scaled = static_cast<int16_t>(size);
      // A scale of -1 fixes the size at the cap, and the default scale keeps the measured size
      // uncapped. Other scales are held between 0 and the cap, with 0 winning over a negative cap.
      if (scale == -1) {
        scaled = cap;
      } else if (scale != TSLOT_SCALE_DEFAULT) {
        scaled = mul_shr8(scaled, scale);
        if (scaled > cap) scaled = cap;
        if (scaled < 0) scaled = 0;
      }
      r3d::wr16(s, R3D_APP_SIZE, scaled);
    }
  }
  dg_sp = saved;
  return hidden;
}

int16_t ts_draw(uint16_t inst) {
  const auto id = s16(ds_rd16(static_cast<uint16_t>(inst + SINST_SHAPE)));
  if (bm_is_bitmap(id) != 0) {
    if (enh_pass == 0) bm_draw(inst);
    return 0;
  }
  const far_ptr p = shape_ptr(id);
  if (p == 0) r3d_fail(FAIL_NO_SHAPE);
  const uint32_t s = r3d_state();
  lin_wr32(s + R3D_SHAPE, p);
  lin_wr16(s + R3D_STATE_PTR, ds_rd16(static_cast<uint16_t>(inst + SINST_STATE)));
  const uint8_t shift = far_rd8(p + SHAPE_SHIFT);
  r3d::wr16(s, R3D_SIZE_SHIFT, shift);
  const int32_t radius = s16(far_rd16(p + SHAPE_RADIUS));
  // A shift above 31 would be undefined, so it gives radius 0. Radius 300 with shift 4 gives 4800.
  r3d::wr32(s, R3D_RADIUS, shift > 31 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(radius) << shift));
  obj_set_position(inst);
  if (ts_visible_lod() != 0) return 0;
  obj_set_orientation();
  const format f = choose_format(s);
  lin_wr8(s + R3D_DRAW_MODE, f.mode);
  enh_ts_object(f.frame_shift);

  const uint16_t seg = far_seg(p);
  const int16_t nlods = s16(far_rd16(p + SHAPE_NLODS));
  const uint16_t lods = far_rd16(p + SHAPE_LODS);
  const int16_t shadow_lod = s16(ds_rd16(layout_var(G_shadow_lod)));
  int16_t lod = 0;
  if (ds_rd16(layout_var(G_shadow_mode)) != 0 && shadow_lod >= 0 && shadow_lod < nlods) {
    lod = shadow_lod;
  } else {
    const int16_t size = r3d::rd16(s, R3D_APP_SIZE);
    lod = static_cast<int16_t>(nlods - 1);
    for (int16_t k = 0; k < nlods; ++k) {
      // Takes the first level whose limit reaches the size, so limits have to ascend. With limits
      // 20, 80 and 256, size 50 picks level 1 and size 20 level 0; a size above them all keeps the
      // last level.
      if (s16(fp_rd16(seg, static_cast<uint16_t>(lods + LOD_SIZE * k + LOD_MAX_SIZE))) >= size) {
        lod = k;
        break;
      }
    }
    if (enh_lod_finest()) lod = static_cast<int16_t>(nlods - 1);
  }
  // A shape without LOD entries draws nothing (the loader refuses such
  // tables).
  if (nlods < 1) return 0;
  lin_wr16(s + R3D_VCACHE_OFF, 0);
  lin_wr16(s + R3D_VCACHE_SEG, 0);
  lin_wr16(s + R3D_PART_VERTS, 0);
  const auto entry = static_cast<uint16_t>(lods + LOD_SIZE * lod);
  const int16_t nparts = s16(fp_rd16(seg, static_cast<uint16_t>(entry + LOD_NPARTS)));
  if (nparts > 0) {
    uint16_t list[PART_LIST_MAX];
    const int16_t n = part_list(0, nparts, fp_rd16(seg, static_cast<uint16_t>(entry + LOD_PARTS)), list);
    part_walk_(0, n, list, list + PART_LIST_MAX);
  }
  return 0;
}
