// The horizon line, the sky fill's entry and its detail, invalidation and
// buffer.
#include "world/horizon.h"

#include "core/codeptr.h"
#include "dos/far_heap.h"
#include "enhanced/enh_sky_hooks.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "world/fixed_math.h"
#include "world/sky_fill.h"
#include "world/r3d_state.h"
#include "world/span_fill.h"

namespace {

constexpr int16_t DETAIL_BANDS = 85;  // below: no bands
constexpr int16_t DETAIL_FINE = 170;  // from here: thin bands

int16_t state_i16(uint32_t field) { return static_cast<int16_t>(lin_rd16(r3d_state() + field)); }

void fill_window(uint8_t colour) {
  span_colour(colour);
  const int16_t x1 = drv_rdi16(DRV_CLIP_X1), y1 = drv_rdi16(DRV_CLIP_Y1);
  // The clip edges are inclusive, hence the + 1: edges 0 and 319 give a width of 320.
  gfx_rect(x1, y1, static_cast<int16_t>(drv_rdi16(DRV_CLIP_X2) - x1 + 1),
           static_cast<int16_t>(drv_rdi16(DRV_CLIP_Y2) - y1 + 1));
}

}  // namespace

void sky_call_celestial() {
  const far_ptr fn = ds_rd32(SKY_CELESTIAL);
  if (fn == 0) return;
  enh_sky_callback(1);
  codeptr_lookup(fn)(nullptr, 0);
  enh_sky_callback(0);
}

// The roll gives a line through the origin with ends (u, -v) and (-u, v). The pitch then moves
// both ends by the same (dx, dy), which is at right angles to the line, so it shifts the line
// without turning it.
int16_t horizon_line(int16_t a, int16_t b) {
  const auto ua = static_cast<uint16_t>(a), ub = static_cast<uint16_t>(b);
  const int16_t s = sin16(ua), c = cos16(ua), sr = sin16(ub), cr = cos16(ub);
  // Steep pitches leave here, before the division by the cosine below and before any HZ_ variable
  // is written.
  if (s > HZ_SIN_LIMIT) return -1;
  if (s < -HZ_SIN_LIMIT) return 1;
  const auto u = static_cast<int16_t>(cr >> 6), v = static_cast<int16_t>(sr >> 6);
  int16_t x1 = u, y1 = static_cast<int16_t>(-v), x2 = static_cast<int16_t>(-u), y2 = v;
  const int16_t zoom = state_i16(R3D_ZOOM);
  // Shifting as unsigned keeps a negative sine well defined, and the mask keeps the count below
  // 32.
  const int16_t h = ldiv_sat(static_cast<int32_t>(static_cast<uint32_t>(int32_t{s}) << (zoom & 31)), c);
  // With u = 256, v = 0 and h = 10 this gives dy = 10 and dx = 0, so a level line rises by 10.
  const auto dy = static_cast<int16_t>((int32_t{h} * u) >> 8), dx = static_cast<int16_t>((int32_t{h} * v) >> 8);
  y1 = static_cast<int16_t>(y1 + dy);
  y2 = static_cast<int16_t>(y2 + dy);
  x1 = static_cast<int16_t>(x1 + dx);
  x2 = static_cast<int16_t>(x2 + dx);
  const int16_t cx = state_i16(R3D_CENTRE_X), cy = state_i16(R3D_CENTRE_Y);
  // Screen y grows downward, so y is subtracted from the centre while x is added.
  ds_wr16(HZ_Y1, static_cast<uint16_t>(cy - y1));
  ds_wr16(HZ_X1, static_cast<uint16_t>(x1 + cx));
  ds_wr16(HZ_Y2, static_cast<uint16_t>(cy - y2));
  ds_wr16(HZ_X2, static_cast<uint16_t>(x2 + cx));
  // Past a quarter turn (4000h) the eye is upside down: the direction terms change sign, the two
  // points do not.
  if (a > 0x4000 || a < -0x4000) {
    ds_wr16(HZ_DIR_X, static_cast<uint16_t>(cr));
    ds_wr16(HZ_DIR_Y, static_cast<uint16_t>(-sr));
  } else {
    ds_wr16(HZ_DIR_X, static_cast<uint16_t>(-cr));
    ds_wr16(HZ_DIR_Y, static_cast<uint16_t>(sr));
  }
  return 0;
}

void draw_sky(int16_t sky, int16_t ground, int16_t pitch, int16_t roll, far_ptr celestial) {
  enh_sky(static_cast<uint16_t>(sky), static_cast<uint16_t>(ground));
  ds_wr16(SKY_COLOUR, static_cast<uint16_t>(sky));
  ds_wr8(SKY_GROUND_COLOUR, static_cast<uint8_t>(ground));
  ds_wr32(SKY_CELESTIAL, celestial);
  drv_wr16(DRV_PAGE_WRITE, drv_rd16(DRV_PAGE_BACK));
  // Both angles are negated on the way in, so a steep positive pitch yields 1 (all sky) and a
  // steep negative one -1.
  const int16_t r = horizon_line(static_cast<int16_t>(-pitch), static_cast<int16_t>(-roll));
  if (r == 1) {
    ds_wr8(SKY_GROUND_COLOUR, static_cast<uint8_t>(sky + SKY_REST));
    ds_wr16(SKY_SHOWN, 1);
    fill_window(ds_rd8(SKY_GROUND_COLOUR));
    sky_call_celestial();
    ds_wr16(SKY_SHOWN, 1);
  } else if (r == -1) {
    // The first all-ground frame after one with sky still calls the celestial routine; later ones
    // skip it until SKY_SHOWN is set again. The ground fill must follow, to cover what was drawn
    // in the window.
    if (ds_rd16(SKY_SHOWN) != 0) {
      sky_call_celestial();
      ds_wr16(SKY_SHOWN, 0);
    }
    fill_window(ds_rd8(SKY_GROUND_COLOUR));
  } else {
    const int16_t dx = static_cast<int16_t>(ds_rd16(HZ_DIR_X)), dy = static_cast<int16_t>(ds_rd16(HZ_DIR_Y));
    // Widened to 32 bits so that -32768 has a magnitude. A line flatter than 45 degrees is filled
    // by rows, a steeper or exactly diagonal one by columns.
    const int32_t mx = dx < 0 ? -int32_t{dx} : dx, my = dy < 0 ? -int32_t{dy} : dy;
    if (my < mx)
      horizon_fill_rows();
    else
      horizon_fill_cols();
    ds_wr16(SKY_SHOWN, 1);
  }
  enh_sky_end();
}

void band_dda(uint16_t rec, int16_t d) {
  const int32_t t = d == 0 ? 0 : int32_t{static_cast<int16_t>(ds_rd16(SKY_BAND_ROWS))} * 16384 / d;
  const auto n = static_cast<int16_t>(ds_rd16(SKY_BAND_COUNT));
  if (n <= 0) {
    dda_setup(rec, 0, 0, 0);
    return;
  }
  // With thickness 4, 7 bands and d = 16384, t is 4 and the record runs from 4 to 32 in 7 steps of
  // 4.
  dda_setup(rec, static_cast<int16_t>(t), static_cast<int16_t>((n + 1) * t), n);
}

// Both banded settings cover about the same height (7 x 4 = 28, 15 x 2 = 30) and colour range (7 x
// 2 = 14, 15 x 1 = 15). With no bands the thickness and step keep their old values.
void sky_set_detail(int16_t detail) {
  if (detail < DETAIL_BANDS) {
    ds_wr16(SKY_BAND_COUNT, 0);
  } else if (detail < DETAIL_FINE) {
    ds_wr16(SKY_BAND_ROWS, 4);
    ds_wr16(SKY_BAND_COUNT, 7);
    ds_wr16(SKY_BAND_STEP, 2);
  } else {
    ds_wr16(SKY_BAND_ROWS, 2);
    ds_wr16(SKY_BAND_COUNT, 15);
    ds_wr16(SKY_BAND_STEP, 1);
  }
}

// Makes the next frame call the celestial routine even if it is all ground.
void sky_invalidate() { ds_wr16(SKY_SHOWN, 1); }

int16_t sky_alloc() {
  const far_ptr p = dos_alloc(SKY_SPAN_BUF_BYTES, 0, 0);
  ds_wr32(SKY_SPAN_BUF, p);
  return p != 0 ? 1 : 0;
}
