// The sky clock's drawing and the sun's glare.
#include "world/sky_draw.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/r3d_state.h"
#include "world/sky_clock.h"
#include "world/vec_math.h"

// Turns the sky clock's angles into pixels in the 3D window and measures how strongly the sun
// dazzles. draw_celestial fetches the window, sets the clip and the back page, draws the stars,
// then has celestial_project store the screen position and on-screen flag of the sun and moon in
// their records before it draws them. kv_sun_glare_6964 relies on the sun's record from that pass
// and reads the back page to see how much of the disc is still visible.
view_window_hooks view_window = {nullptr, nullptr};

namespace {

int16_t skd_rdi(uint16_t off) { return s16(ds_rd16(off)); }

int16_t win_x() { return skd_rdi(KV_SKY_WINDOW); }
int16_t win_y() { return skd_rdi(u16(KV_SKY_WINDOW + 2)); }
int16_t win_w() { return skd_rdi(u16(KV_SKY_WINDOW + 4)); }
int16_t win_h() { return skd_rdi(u16(KV_SKY_WINDOW + 6)); }

int16_t skd_zoom() { return s16(lin_rd16(r3d_state() + R3D_ZOOM)); }
// Points must lie farther ahead than 1 << zoom. This keeps (c << zoom) / y smaller than c itself,
// so the quotients in celestial_project fit 16 bits: at zoom 8, c = 4096 and y = 8192 give 128.
int16_t skd_near_dist() { return s16(1u << (static_cast<uint16_t>(skd_zoom()) & 15u)); }

// The direction of (declination, hour angle) in eye axes, into the svec
// at near offset out (scratch on the data-segment stack in between).
void eye_dir(uint16_t out, uint16_t decl, uint16_t hour) {
  const uint16_t saved = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  // sky_dir returns v, so the latitude turn works in place. It must come before the eye matrix,
  // which expects the local frame.
  rot_lat(sky_dir(v, decl, hour));
  vec_rotate_n(near_lin(v), r3d_state() + R3D_EYE_MAT, near_lin(out));
  dg_sp = saved;
}

int16_t vx(uint16_t v) { return skd_rdi(u16(v + SVEC_X)); }
int16_t vy(uint16_t v) { return skd_rdi(u16(v + SVEC_Y)); }
int16_t vz(uint16_t v) { return skd_rdi(u16(v + SVEC_Z)); }

int32_t shl_zoom(int16_t c) { return static_cast<int32_t>(static_cast<uint32_t>(int32_t{c}) << (static_cast<uint16_t>(skd_zoom()) & 31u)); }

uint16_t skd_mag(uint16_t a) { return static_cast<int16_t>(a) < 0 ? u16(0u - a) : a; }

}  // namespace

void celestial_project(int16_t is_sun) {
  const uint16_t body = is_sun != 0 ? KV_SKY_SUN : KV_SKY_MOON;
  // Cleared first, so each early way out leaves the body off screen; its old x and y then stay in
  // the record and must not be used.
  ds_wr16(u16(body + BODY_FLAGS), static_cast<uint16_t>(ds_rd16(u16(body + BODY_FLAGS)) & ~BODY_ON_SCREEN));
  const uint16_t saved = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  eye_dir(v, ds_rd16(u16(body + BODY_DECL)), ds_rd16(u16(body + BODY_HOUR)));
  const int16_t y = vy(v);
  if (y > skd_near_dist()) {
    const int16_t sx = ldiv_sat(shl_zoom(vx(v)), y);
    // Dividing by -y turns the axis over, because screen y grows downward.
    const int16_t sy = ldiv_sat(shl_zoom(vz(v)), s16(0u - static_cast<uint16_t>(y)));
    const int16_t x_on = s16(static_cast<uint32_t>(sx) + static_cast<uint32_t>(skd_rdi(KV_SKY_HALF_W)));
    const int16_t y_on = s16(static_cast<uint32_t>(sy) + static_cast<uint32_t>(skd_rdi(KV_SKY_CENTRE_Y)));
    // The disc's radius of 7 may reach into the window from its left and top.
    if (win_x() - 7 < x_on && x_on < win_x() + win_w() && win_y() - 7 < y_on && y_on < win_y() + win_h()) {
      ds_wr16(u16(body + BODY_X), static_cast<uint16_t>(x_on));
      ds_wr16(u16(body + BODY_Y), static_cast<uint16_t>(y_on));
      ds_wr16(u16(body + BODY_FLAGS), static_cast<uint16_t>(ds_rd16(u16(body + BODY_FLAGS)) | BODY_ON_SCREEN));
    }
  }
  dg_sp = saved;
}

void draw_stars() {
  if (ds_rd8(KV_SKY_DARK) == 0) return;
  const far_ptr stars = ds_rd32(KV_SKY_STARS);
  const int16_t n = skd_rdi(KV_SKY_STAR_COUNT);
  const uint16_t saved = dg_sp;
  const uint16_t v = stk_alloc(SVEC_SIZE);
  for (int16_t i = 0; i < n && stars != 0; ++i) {
    const far_ptr s = make_far(far_seg(stars), u16(far_off(stars) + STAR_SIZE * i));
    const uint16_t flags = far_rd16(s);
    if ((flags & STAR_HIDDEN) != 0) continue;
    const uint16_t hour = u16(ds_rd16(KV_SKY_STAR_ANGLE) + far_rd16(make_far(far_seg(s), u16(far_off(s) + STAR_OFFSET))));
    eye_dir(v, far_rd16(make_far(far_seg(s), u16(far_off(s) + STAR_DECL))), hour);
    if (vy(v) <= skd_near_dist()) continue;
    // Stars are placed by angle, an arctangent over a fixed divisor, so unlike the sun and moon
    // their spacing does not follow the zoom. The zoom only sets the near limit tested above.
    const int16_t y = s16(static_cast<uint32_t>(skd_rdi(KV_SKY_CENTRE_Y)) +
                          static_cast<uint32_t>(s16(static_cast<uint32_t>(atan2_16(vy(v), s16(0u - static_cast<uint16_t>(vz(v)))))) / SKY_STAR_Y_DIV));
    const int16_t x = s16(static_cast<uint32_t>(skd_rdi(KV_SKY_HALF_W)) +
                          static_cast<uint32_t>(s16(static_cast<uint32_t>(atan2_16(vy(v), vx(v)))) / SKY_STAR_X_DIV));
    if (win_x() < x && x < win_x() + win_w() && win_y() < y && y < win_y() + win_h())
      gfx_put_pixel(x, y, static_cast<uint8_t>(SKY_STAR_COLOUR + (flags & STAR_ALT_COLOUR)));
  }
  dg_sp = saved;
}

void draw_celestial() {
  // Must come first: the projections and the star loop read the window, centre line and half width
  // set here.
  const int16_t c = cockpit_view_window(KV_SKY_WINDOW);
  ds_wr16(KV_SKY_CENTRE_Y, static_cast<uint16_t>(c));
  ds_wr16(KV_SKY_HALF_W, static_cast<uint16_t>(win_w() / 2));
  drv_wr16(DRV_CLIP_X1, static_cast<uint16_t>(win_x()));
  drv_wr16(DRV_CLIP_Y1, static_cast<uint16_t>(win_y()));
  // The clip's far edges are inclusive, hence the - 1: x = 0 and width 320 end at 319.
  drv_wr16(DRV_CLIP_X2, u16(static_cast<uint32_t>(win_x() + win_w() - 1)));
  drv_wr16(DRV_CLIP_Y2, u16(static_cast<uint32_t>(win_y() + win_h() - 1)));
  drv_wr8(DRV_CLIP_ON, 1);
  clip_to_view();
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));

  if (ds_rd8(KV_SKY_STARS_ON) != 0) draw_stars();
  // Both bodies are projected even with the stars switched off, since the sun's disc and the glare
  // depend on the flag and position.
  celestial_project(1);
  celestial_project(0);

  if ((ds_rd16(u16(KV_SKY_SUN + BODY_FLAGS)) & BODY_ON_SCREEN) != 0) {
    drv_wr8(DRV_FILL_ON, 1);
    // The glare test compares pixels with this same colour to tell whether the disc is covered.
    drv_wr8(DRV_FILL_COL, SKY_SUN_COLOUR);
    drv_wr8(DRV_DRAW_COL, SKY_SUN_COLOUR);
    gfx_circle(SKY_SUN_RADIUS, skd_rdi(u16(KV_SKY_SUN + BODY_X)), skd_rdi(u16(KV_SKY_SUN + BODY_Y)));
  }

  const uint16_t set = ds_rd16(KV_SKY_MOON_SET);
  const uint16_t moon_flags = ds_rd16(u16(KV_SKY_MOON + BODY_FLAGS));
  if (ds_rd8(KV_SKY_DARK) != 0 && ds_rd8(KV_SKY_STARS_ON) != 0 && set != 0 && (moon_flags & BODY_ON_SCREEN) != 0 &&
      (moon_flags & BODY_NO_BITMAP) == 0) {
    const uint16_t frame = ds_rd16(set);
    const int16_t x = skd_rdi(u16(KV_SKY_MOON + BODY_X)), y = skd_rdi(u16(KV_SKY_MOON + BODY_Y));
    // The moon's bitmap is turned against the eye's roll; a level view takes the plain sprite
    // call.
    const uint16_t roll = lin_rd16(r3d_state() + R3D_EYE_ANGLES + ANG_ROLL);
    if (roll == 0)
      gfx_sprite_flip(frame, x, y, 0);
    else
      gfx_sprite_rotated_ind(frame, x, y, s16(0u - roll), skd_rdi(KV_SKY_MOON_W), skd_rdi(KV_SKY_MOON_H), 0, 0);
  }
}

int16_t kv_sun_glare_6964() {
  const uint16_t sun_flags = ds_rd16(u16(KV_SKY_SUN + BODY_FLAGS));
  if ((sun_flags & BODY_ON_SCREEN) == 0) return 0;
  const int16_t sx = skd_rdi(u16(KV_SKY_SUN + BODY_X)), sy = skd_rdi(u16(KV_SKY_SUN + BODY_Y));
  const int16_t cx = s16(static_cast<uint32_t>(win_x() + win_w() / 2));
  const int16_t cy = s16(static_cast<uint32_t>(win_y() + win_h() / 2));
  const uint16_t p = skd_mag(u16(static_cast<uint32_t>(sx - cx))), q = skd_mag(u16(static_cast<uint32_t>(sy - cy)));
  const uint16_t lo = std::min(p, q), hi = std::max(p, q);
  // Approximates the distance from the window's centre without a square root, as the larger part
  // plus about 3/8 of the smaller: 40 and 30 give 40 + 3 + 7 = 50.
  const uint16_t e = u16(uint32_t{hi} + (lo >> 3) + (lo >> 2));
  // Falls in a straight line from full at the centre to 0 at SKY_GLARE_REACH, and goes negative
  // beyond it until the final clamp.
  auto g = s16(static_cast<uint32_t>(SKY_GLARE_FULL) - static_cast<uint32_t>(ldiv_sat(int32_t{e} * SKY_GLARE_FULL, SKY_GLARE_REACH)));

  const uint16_t f = skd_mag(sun_angle());
  const uint16_t light = ds_rd16(KV_SKY_LIGHT_LIMIT);
  if (f > light) {
    // full daylight: G as it is
  } else if (f < ds_rd16(KV_SKY_DARK_LIMIT)) {
    g = 0;
  } else {
    const int32_t span = skd_mag(u16(f - light));
    // Scales the glare down through twilight, with 4000h as 1. A span of 400 gives 16384 - 6144 =
    // 10240, or 0.625, and from two thirds of the span on the factor is held at 0.
    const int16_t i = ldiv_sat(span * -0x6000, SKY_DARK_SPAN);
    int16_t m = s16(static_cast<uint32_t>(i) + 0x4000u);
    if (m < 0) m = 0;
    g = s16(static_cast<uint32_t>((int32_t{g} * m) >> 14));
  }

  drv_wr16(DRV_PAGE_READ, drv_rd16(DRV_PAGE_BACK));
  int32_t hidden = 0;
  for (int i = 0; i < SKY_GLARE_POINTS; ++i) {
    const auto dx = static_cast<int8_t>(ds_rd8(u16(KV_SKY_GLARE_POINTS + 2 * i)));
    const auto dy = static_cast<int8_t>(ds_rd8(u16(KV_SKY_GLARE_POINTS + 2 * i + 1)));
    // A sample in another colour means something was drawn over the disc, so this has to run after
    // the scene is on the back page.
    if (gfx_get_pixel(s16(static_cast<uint32_t>(sx + dx)), s16(static_cast<uint32_t>(sy + dy))) != SKY_SUN_COLOUR) ++hidden;
  }
  // Each covered point costs an equal share of 4096: 3 of 9 take off 1365. The clamp turns a
  // negative remainder into no glare.
  const int32_t r = int32_t{g} - ldiv_sat(hidden * 4096, SKY_GLARE_POINTS);
  return static_cast<int16_t>(std::clamp<int32_t>(r, 0, SKY_GLARE_MAX));
}

namespace {

// The sky fill reaches the celestial drawing through its far pointer.
[[maybe_unused]] const bool sky_codeptrs = [] {
  // Runs as the initialiser of sky_codeptrs, so no explicit call is needed; the bool exists only
  // to carry it.
  codeptr_register(PROG_KV, KV_DRAW_CELESTIAL, codeptr_thunk<draw_celestial>);
  return true;
}();

}  // namespace
