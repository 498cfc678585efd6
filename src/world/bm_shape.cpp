// Bitmap shapes: the view angles, the frame choice and the sprite items.
#include "world/bm_shape.h"

#include "core/layout.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "gfx/vga_drv.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/r3d_assert.h"
#include "world/r3d_capture.h"
#include "world/r3d_internal.h"
#include "world/r3d_place.h"
#include "world/r3d_state.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/shell_3d.h"
#include "world/sprite_draw.h"
#include "world/ts_draw.h"
#include "world/vec_math.h"

namespace {

// The library's assertions of this file.
constexpr r3d_fail_row FAIL_NOT_BITMAP = {0x23EC, 406, 0, 0x3B3C, 452, 0};
constexpr r3d_fail_row FAIL_NO_FRAME = {0x23D6, 93, 0, 0x3B26, 148, 0};

bool is_lm() { return prog_current_id() == PROG_LM; }
// Each variable has one near offset per program: the mission shell takes the second, any other
// program the first.
uint16_t var(uint16_t kv, uint16_t lm) { return is_lm() ? lm : kv; }

// Only the offset moves and it wraps at 64K; the segment is never carried, so a record must lie
// within one segment.
far_ptr bs_at(far_ptr p, uint32_t k) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + k)); }
int16_t far_i16(far_ptr p) { return s16(far_rd16(p)); }
int8_t far_i8(far_ptr p) { return static_cast<int8_t>(far_rd8(p)); }

// (a x b) >> n in 32 bits, cut to 16.
int16_t mul_shr(int32_t a, int32_t b, int n) { return s16(static_cast<uint32_t>((int64_t{a} * b) >> n)); }
// (a x b) >> n kept whole.
int32_t mul_shr32(int32_t a, int32_t b, int n) { return static_cast<int32_t>((int64_t{a} * b) >> n); }
// A screen coordinate moved by an offset, held at the ends of 16 bits so
// that an offset beyond them leaves the sprite off the screen.
int16_t moved(int16_t at, int32_t by) {
  const int32_t v = at + by;
  // 30000 moved by 10000 stays at 32767; a plain cut to 16 bits would give -25536 and bring the
  // sprite in from the other side.
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
// a / b; 0 for b = 0 or a quotient beyond 16 bits (the fault guard).
int16_t div_or0(int32_t a, int32_t b) {
  if (b == 0) return 0;
  // The quotient is taken in 64 bits because -2^31 / -1 does not fit 32.
  const int64_t q = int64_t{a} / b;
  return q >= -32768 && q <= 32767 ? static_cast<int16_t>(q) : 0;
}

// The screen position of the placed object in the 16-bit frame: a zero
// depth or a zoom above 31 adds nothing.
void object_screen(int16_t& x, int16_t& y) {
  const uint32_t s = r3d_state();
  const int16_t zoom = r3d::rd16(s, R3D_ZOOM);
  const int16_t depth = r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_Y);
  x = r3d::rd16(s, R3D_CENTRE_X);
  y = r3d::rd16(s, R3D_CENTRE_Y);
  if (depth == 0 || zoom < 0 || zoom > 31) return;
  const int64_t ex = int64_t{r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_X)} << zoom;
  const int64_t ez = int64_t{r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_Z)} << zoom;
  // Perspective division: eye x 50 at zoom 8 and depth 100 is 12800 / 100, 128 pixels from the
  // centre. Eye z is subtracted where x is added.
  x = s16(static_cast<uint32_t>(x + div_or0(static_cast<int32_t>(ex), depth)));
  y = s16(static_cast<uint32_t>(y - div_or0(static_cast<int32_t>(ez), depth)));
}

// The tilt's arccosine of the top-view percentage.
uint16_t tilt_angle(uint16_t pct) { return r3d_acos16(s16(static_cast<uint32_t>(pct) * 16384u / 100u)); }
// cos((bm_elev x u) / 16384), a 2.14 fraction.
int16_t tilt_cos(uint16_t u) {
  // u scales the elevation as a fraction of 16384, so u = 16384 gives the cosine of the elevation
  // itself and u = 0 gives cos 0. The product of the two 16-bit values fits 32 bits.
  const int32_t elev = s16(ds_rd16(layout_var(G_bm_elev)));
  return r3d_cos(static_cast<uint16_t>((elev * int32_t{u}) / 16384));
}

// The frame of the item's sprite and its pivot pair.
struct item_frame {
  uint16_t frame;
  int8_t p0, p1;
};
item_frame frame_of(far_ptr item) {
  const int8_t k = far_i8(bs_at(item, BMI_FRAME));
  const int16_t base = s16(ds_rd16(var(KV_BM_SPRITE_BASE, LM_BM_SPRITE_BASE)));
  const uint16_t f = bitmap_global(static_cast<int16_t>(base + k));
  if (f == 0) r3d_fail(FAIL_NO_FRAME);
  const far_ptr piv = ds_rd32(var(KV_BM_PIVOTS, LM_BM_PIVOTS));
  // The frame byte is signed when added to the sprite base but unsigned as a pivot index: FFh
  // means sprite base - 1 and pivot pair 255, at byte 510.
  const far_ptr pair = bs_at(piv, 2u * static_cast<uint16_t>(static_cast<uint8_t>(k)));
  return {f, far_i8(pair), far_i8(bs_at(pair, 1))};
}

int16_t div_mult(int16_t p, int16_t mult) { return mult == 0 ? 0 : static_cast<int16_t>(p / mult); }

// The mission shell's form of bm_draw_item.
void draw_item_lm(far_ptr item) {
  const item_frame f = frame_of(item);
  const uint32_t s = r3d_state();
  if (r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_Y) < r3d::rd16(s, R3D_DEFAULT_NEAR)) return;
  int16_t size = r3d::rd16(s, R3D_APP_SIZE);
  const int16_t cap = s16(ds_rd16(LM_BM_SIZE_CAP));
  if (cap < size) size = cap;
  // k is a scale with 10 fraction bits: size 127 gives 1024, the frame at its own size, and 254
  // gives 2048, twice that. The cap must keep the size below 4064, where k would reach 32768 and
  // turn negative.
  const int16_t k = s16(static_cast<uint32_t>(int32_t{size} * 1024 / 127));
  const uint16_t wi = far_rd16(bs_at(item, BMI_WFACTOR)), hi = far_rd16(bs_at(item, BMI_HFACTOR));
  // A factor of 0 stands for no change, not for zero width; otherwise 1024 is one and 512 halves
  // the width.
  const int16_t wf = wi != 0 ? mul_shr(k, wi, 10) : k;
  int16_t hf = hi != 0 ? mul_shr(k, hi, 10) : k;
  int16_t dx = far_i8(bs_at(item, BMI_DX)), dy = far_i8(bs_at(item, BMI_DY));
  // With tilt on, the height and the vertical offset shrink by the same cosine, so the items of a
  // picture stay together. The shift by 4 turns the 2.14 cosine into the 10 fraction bits used
  // here.
  if (ds_rd16(LM_BM_TILT) != 0) {
    const int16_t t = static_cast<int16_t>(tilt_cos(tilt_angle(ds_rd16(LM_BM_TOP_PCT))) >> 4);
    hf = mul_shr(hf, t, 10);
    dy = mul_shr(dy, t, 10);
  }
  const int16_t w = mul_shr(s16(lin_rd16(near_lin(static_cast<uint16_t>(f.frame + BMF_W)))), wf, 10);
  const int16_t h = mul_shr(s16(lin_rd16(near_lin(static_cast<uint16_t>(f.frame + BMF_H)))), hf, 10);
  if (w <= 0 || h <= 0) return;
  int16_t x = 0, y = 0;
  object_screen(x, y);
  const auto roll = ds_rd16(LM_BM_ROLL);
  // The item's offset is turned by the roll before it is scaled, so the items turn as one picture.
  // k already holds the cap, so the offsets stop growing along with the frames, unlike in the
  // flight form.
  const int16_t ox = mul_shr(s16(static_cast<uint32_t>(mul_cos(dx, roll) - mul_sin(dy, roll))), k, 10);
  const int16_t oy = mul_shr(s16(static_cast<uint32_t>(mul_sin(dx, roll) + mul_cos(dy, roll))), k, 10);
  const int16_t mult = s16(ds_rd16(layout_var(G_bm_mult)));
  // Set ahead of the driver call and left at 1 afterwards.
  ds_wr8(layout_var(G_drv_clip_on), 1);
  r3d_gfx.sprite_rotated_ind(f.frame, static_cast<int16_t>(x + ox), static_cast<int16_t>(y + oy),
                             static_cast<int16_t>(roll + far_rd16(bs_at(item, BMI_ANGLE))), static_cast<int16_t>(w * mult),
                             static_cast<int16_t>(h * mult), div_mult(f.p0, mult), div_mult(f.p1, mult));
}

}  // namespace

void bm_set_size_cap(int16_t v) { ds_wr16(var(KV_BM_SIZE_CAP, LM_BM_SIZE_CAP), static_cast<uint16_t>(v)); }
void bm_reset_size_cap() { bm_set_size_cap(BM_SIZE_CAP_DEFAULT); }
void bm_set_mult(int16_t v) { ds_wr16(layout_var(G_bm_mult), static_cast<uint16_t>(v)); }
// Not empty in spite of its name: it puts the multiplier back to 1, at which sizes and pivots pass
// to the driver unchanged.
void nop_2ec2() { bm_set_mult(1); }

uint8_t bm_is_bitmap(int16_t id) {
  const far_ptr p = shape_ptr(id);
  // A bitmap shape gives the flag bit itself, not necessarily 1, so compare the result with 0.
  return p == 0 ? 0 : static_cast<uint8_t>(far_rd8(p) & SHAPE_F_BITMAP);
}

// Returns the value of the entry whose angle lies nearest to the given one. The list is a count
// followed by angle and value pairs, and the caller's pointer is moved past the count even when
// the list is empty.
uint16_t bm_pick(far_ptr& list, uint16_t angle, int16_t& found) {
  const uint16_t count = far_rd16(list);
  list = bs_at(list, 2);
  if (count == 0) {
    found = 0;
    return 0;
  }
  found = 1;
  uint16_t best = 0xFFFF, value = 0;
  for (uint16_t k = 0; k < count; ++k) {
    const far_ptr e = bs_at(list, uint32_t{k} * BML_ENTRY);
    // The difference wraps at a full circle, so FFF0h and 0010h are 32 apart, not 65504.
    const int16_t diff = s16(far_rd16(e) - uint32_t{angle});
    // -32768 has no positive 16-bit form, so half a circle counts as 7FFFh.
    const uint16_t d = diff == -32768 ? 0x7FFF : static_cast<uint16_t>(diff < 0 ? -diff : diff);
    // The first entry is taken whatever its distance, and of two equally near entries the earlier
    // one wins.
    if (k == 0 || d < best) {
      best = d;
      value = far_rd16(bs_at(e, 2));
    }
  }
  return value;
}

// Computes the elevation and azimuth that choose the frame, then the roll at which that frame is
// drawn. The first two come from the position relative to the object, the roll from the eye-space
// position and the orientation matrix, so both must be set before the call.
void bm_view_angles() {
  const uint32_t s = r3d_state();
  const uint16_t elev_var = layout_var(G_bm_elev), azim_var = layout_var(G_bm_azim);
  const int16_t dx = s16(0u - lin_rd16(s + R3D_OBJ_REL16 + SVEC_X));
  const int16_t dy = s16(0u - lin_rd16(s + R3D_OBJ_REL16 + SVEC_Y));
  const int16_t dz = s16(0u - lin_rd16(s + R3D_OBJ_REL16 + SVEC_Z));
  const auto e = static_cast<uint16_t>(r3d_atan2_16(dz, s16(dist2_16(dx, dy))));
  auto elev = static_cast<uint16_t>(0x4000 - e);
  bool pole = true;
  // Close to straight above or below, the elevation snaps to 4000h or C000h and the azimuth to 0,
  // because the horizontal direction there would jump with tiny movements.
  if (s16(elev) > BM_POLE_LIMIT) {
    elev = 0x4000;
  } else if (s16(elev) < -BM_POLE_LIMIT || elev == 0x8000) {
    elev = 0xC000;
  } else {
    pole = false;
  }
  ds_wr16(elev_var, elev);
  ds_wr16(azim_var, pole ? 0 : static_cast<uint16_t>(r3d_atan2_16(dx, dy) - 0x4000));

  const int16_t x = r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_X), y = r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_Y);
  const int16_t z = r3d::rd16(s, R3D_OBJ_EYE16 + SVEC_Z);
  const auto w = static_cast<uint16_t>(r3d_atan2_16(z, s16(dist2_16(x, y))));
  uint16_t heading = 0, pitch = 0;
  // The same pole rule in eye space. The pitch is the negative of this angle, so the upper pole
  // gives C000h, and the heading stays 0 at both poles.
  const int16_t up = s16(0x4000u - w);
  if (up > BM_POLE_LIMIT) {
    pitch = 0xC000;
  } else if (up < -BM_POLE_LIMIT || up == -32768) {
    pitch = 0x4000;
  } else {
    heading = static_cast<uint16_t>(0x4000 - r3d_atan2_16(x, y));
    pitch = static_cast<uint16_t>(w - 0x4000);
  }
  // The angles and matrices live on the near stack. Restoring dg_sp releases them all at once, so
  // it must come after the last read of m.
  const uint16_t saved = dg_sp;
  const uint16_t ang = stk_alloc(ANGLES3_SIZE), mh = stk_alloc(MAT3_SIZE), mp = stk_alloc(MAT3_SIZE);
  const uint16_t t = stk_alloc(MAT3_SIZE), m = stk_alloc(MAT3_SIZE);
  ds_wr16(static_cast<uint16_t>(ang + ANG_PITCH), 0);
  ds_wr16(static_cast<uint16_t>(ang + ANG_ROLL), 0);
  ds_wr16(static_cast<uint16_t>(ang + ANG_HEADING), heading);
  r3d_mat_from_angles(near_lin(ang), near_lin(mh));
  ds_wr16(static_cast<uint16_t>(ang + ANG_PITCH), pitch);
  ds_wr16(static_cast<uint16_t>(ang + ANG_HEADING), 0);
  r3d_mat_from_angles(near_lin(ang), near_lin(mp));
  // The heading and the pitch have a matrix each so that the heading is applied first and the
  // pitch second; one combined matrix would leave that order to r3d_mat_from_angles.
  r3d_mat_mul(s + R3D_OBJ_EYE_MAT, near_lin(mh), near_lin(t));
  r3d_mat_mul(near_lin(t), near_lin(mp), near_lin(m));
  auto mm = [&](int i) { return s16(ds_rd16(static_cast<uint16_t>(m + MAT3_M + 2 * i))); };
  // At a pole the third row of the matrix lies nearly along the line of sight and its two elements
  // give no steady angle, so the second row is used.
  const int32_t a = pole ? r3d_atan2_16(mm(3), mm(5)) : r3d_atan2_16(mm(6), mm(8));
  dg_sp = saved;
  ds_wr16(var(KV_BM_ROLL, LM_BM_ROLL), static_cast<uint16_t>(0x4000 - a));
}

// Returns 0 when the object is to be drawn and nonzero when it is hidden. Past the near test it
// also stores the apparent size that bm_draw_frame scales by, so it must run first.
int16_t bm_visible() {
  const uint32_t s = r3d_state();
  const int32_t y = r3d::rd32(s, R3D_OBJ_DEPTH_L), r = r3d::rd32(s, R3D_RADIUS);
  if (y < r3d::near_dist()) return 1;
  const uint16_t saved = dg_sp;
  const uint16_t pt = stk_alloc(LVEC_SIZE), out = stk_alloc(8);
  // A point one radius to the side at the object's depth: its projected size is the apparent size
  // of the whole object, and 0 means too small to draw.
  ds_wr32(static_cast<uint16_t>(pt + LVEC_X), static_cast<uint32_t>(r));
  ds_wr32(static_cast<uint16_t>(pt + LVEC_Y), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(pt + LVEC_Z), 0);
  const int32_t size = apparent_size(pt);
  int16_t hidden = 0;
  if (size == 0) {
    hidden = 1;
  } else {
    r3d::wr16(s, R3D_APP_SIZE, size);
    const int32_t x = r3d::rd32(s, R3D_OBJ_EYE + LVEC_X), z = r3d::rd32(s, R3D_OBJ_EYE + LVEC_Z);
    // Moves the test point to the corner of the object's box nearest the view axis: x = -500 with
    // radius 200 gives 300. If that corner is outside the view, so is the rest. Unsigned
    // arithmetic keeps the negation of -2^31 defined.
    ds_wr32(static_cast<uint16_t>(pt + LVEC_X), static_cast<uint32_t>((x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x)) - static_cast<uint32_t>(r)));
    ds_wr32(static_cast<uint16_t>(pt + LVEC_Z), static_cast<uint32_t>((z < 0 ? 0u - static_cast<uint32_t>(z) : static_cast<uint32_t>(z)) - static_cast<uint32_t>(r)));
    hidden = corner_out(pt, out);
  }
  dg_sp = saved;
  return hidden;
}

// In the flight program s and s2 are the width and height scales with 8 fraction bits, s0 the
// scale of the offsets and v the tilt cosine. The mission shell ignores all of them and works from
// the item alone.
void bm_draw_item(far_ptr item, int32_t s, int32_t s2, int16_t x, int16_t y, int32_t s0, int16_t v) {
  if (is_lm()) {
    draw_item_lm(item);
    return;
  }
  const item_frame f = frame_of(item);
  const uint16_t wf = far_rd16(bs_at(item, BMI_WFACTOR)), hf = far_rd16(bs_at(item, BMI_HFACTOR));
  if (wf != 0) s = mul_shr32(s, wf, 10);
  if (hf != 0) s2 = mul_shr32(s2, hf, 10);
  // The cap comes after the item's own factors, so it limits the final scale and a large factor
  // cannot exceed it.
  const int32_t cap = s16(ds_rd16(KV_BM_SIZE_CAP));
  if (s > cap) s = cap;
  if (s2 > cap) s2 = cap;
  // A scale of 256 is the frame's own size: width 40 at 384 gives 60.
  const int16_t w = mul_shr(s16(lin_rd16(near_lin(static_cast<uint16_t>(f.frame + BMF_W)))), s, 8);
  const int16_t h = mul_shr(s16(lin_rd16(near_lin(static_cast<uint16_t>(f.frame + BMF_H)))), s2, 8);
  if (w <= 0 || h <= 0) return;
  int16_t dx = far_i8(bs_at(item, BMI_DX)), dy = far_i8(bs_at(item, BMI_DY));
  if (ds_rd16(KV_BM_TILT) != 0) dy = mul_shr(dy, v, 8);
  const auto roll = ds_rd16(KV_BM_ROLL);
  // The offsets grow with the size before the cap (s0).
  const int32_t ox = mul_shr32(s16(static_cast<uint32_t>(mul_cos(dx, roll) - mul_sin(dy, roll))), s0, 8);
  const int32_t oy = mul_shr32(s16(static_cast<uint32_t>(mul_sin(dx, roll) + mul_cos(dy, roll))), s0, 8);
  const int16_t mult = s16(ds_rd16(layout_var(G_bm_mult)));
  ds_wr8(layout_var(G_drv_clip_on), 1);
  r3d_gfx.bmp_draw_ems_rotated(f.frame, moved(x, ox), moved(y, oy),
                               static_cast<int16_t>(roll + far_rd16(bs_at(item, BMI_ANGLE))), static_cast<int16_t>(w * mult),
                               static_cast<int16_t>(h * mult), div_mult(f.p0, mult), div_mult(f.p1, mult));
}

// Narrows the record down in steps: the elevation picks an azimuth list, the azimuth picks a set
// of variants, and the state picks one variant, whose items are drawn in stored order. An empty
// list or set at any step draws nothing.
void bm_draw_frame(far_ptr rec26, uint16_t state) {
  const uint16_t tilt = far_rd16(rec26), pct = far_rd16(bs_at(rec26, 2));
  ds_wr16(var(KV_BM_TILT, LM_BM_TILT), tilt);
  ds_wr16(var(KV_BM_TOP_PCT, LM_BM_TOP_PCT), pct);
  const far_ptr d = bs_at(rec26, BMR_D - BMR_TILT);
  const far_ptr pivots = bs_at(d, BMD_PIVOTS);
  ds_wr32(var(KV_BM_PIVOTS, LM_BM_PIVOTS), pivots);
  int16_t found = 0;
  // The elevation list starts right after the pivot pairs of two bytes each. The values picked
  // from it and from the azimuth list are byte offsets from d, not from the list.
  far_ptr list = bs_at(pivots, 2u * far_rd16(bs_at(d, BMD_NPIVOTS)));
  const uint16_t azim = bm_pick(list, ds_rd16(layout_var(G_bm_elev)), found);
  if (found == 0) return;
  list = bs_at(d, azim);
  const uint16_t vars = bm_pick(list, ds_rd16(layout_var(G_bm_azim)), found);
  if (found == 0) return;
  far_ptr v = bs_at(d, vars);
  const uint16_t g = far_rd16(v);
  if (g == 0) return;
  v = bs_at(v, 2);
  // Variants differ in length, so they are walked over one by one: a count word, then that many
  // items. State 7 with 3 variants takes variant 1. The test for g = 0 above also guards this
  // modulo.
  for (uint16_t k = 0; k < state % g; ++k) v = bs_at(v, 2u + uint32_t{BMI_SIZE} * far_rd16(v));
  const uint16_t items = far_rd16(v);
  v = bs_at(v, 2);
  if (is_lm()) {
    const bool own = ds_rd16(LM_BM_ITEM_MODE) != 0;
    for (uint16_t i = 0; i < items; ++i) {
      const far_ptr item = bs_at(v, uint32_t{i} * BMI_SIZE);
      if (own)
        bm_draw_item(item, 0, 0, 0, 0, 0, 0);
      else
        bm_draw_item_flat(item);
    }
    return;
  }
  const uint32_t st = r3d_state();
  // In 32 bits: an apparent size above 16256 gives a size beyond 16 bits,
  // which the item then caps (a 16-bit quotient would overflow to nothing).
  const int32_t s = int32_t{r3d::rd16(st, R3D_APP_SIZE)} * 256 / 127;
  int16_t v8 = 0;
  int32_t s2 = s;
  if (tilt != 0) {
    // The shift by 6 brings the 2.14 cosine to 8 fraction bits, 16384 becoming 256, to match s.
    v8 = static_cast<int16_t>(tilt_cos(tilt_angle(pct)) >> 6);
    s2 = mul_shr32(s, v8, 8);
  }
  int16_t x = 0, y = 0;
  object_screen(x, y);
  for (uint16_t i = 0; i < items; ++i) bm_draw_item(bs_at(v, uint32_t{i} * BMI_SIZE), s, s2, x, y, s, v8);
}

// Draws one bitmap shape instance. The shape, shift and radius go into the shared 3D state first,
// then position and visibility are settled, so a hidden object skips the orientation and angle
// work. The sprite base must be stored before bm_draw_frame, since frame_of adds each item's frame
// number to it.
void bm_draw(uint16_t inst) {
  const far_ptr p = shape_ptr(s16(ds_rd16(static_cast<uint16_t>(inst + SINST_SHAPE))));
  if (p == 0 || (far_rd8(p) & SHAPE_F_BITMAP) == 0) r3d_fail(FAIL_NOT_BITMAP);
  const uint32_t s = r3d_state();
  lin_wr32(s + R3D_SHAPE, p);
  r3d::wr16(s, R3D_SIZE_SHIFT, 0);
  r3d::wr32(s, R3D_RADIUS, far_i16(bs_at(p, BMR_RADIUS)));
  obj_set_position(inst);
  if ((is_lm() ? ts_visible_lod() : bm_visible()) != 0) return;
  obj_set_orientation();
  bm_view_angles();
  ds_wr16(var(KV_BM_SPRITE_BASE, LM_BM_SPRITE_BASE), far_rd16(bs_at(p, BMR_SPRITE_BASE)));
  // The instance holds a near offset to its state byte, not the state itself; offset 0 means state
  // 0, the first variant.
  const uint16_t sp = ds_rd16(static_cast<uint16_t>(inst + SINST_STATE));
  bm_draw_frame(bs_at(p, BMR_TILT), sp != 0 ? ds_rd8(sp) : 0);
}
