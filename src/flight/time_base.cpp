// The time base of the flight program: frame step, mission clock, the
// sliders' effect on the world's detail, the redraw request.
#include "flight/time_base.h"

#include "core/host/host.h"
#include "core/wrap.h"
#include "dos/kv_shell_services.h"
#include "flight/kv_seam.h"
#include "flight/sliders.h"
#include "sim/flak.h"
#include "sim/scenario_scan.h"
#include "world/fixed_math.h"
#include "world/flt_classes.h"
#include "world/horizon.h"
#include "world/lerp.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/shape_table.h"
#include "world/sky_clock.h"
#include "sim/fields.h"

namespace {

constexpr int16_t CLOCK_PER_FRAME = 200;  // 1/1024 s of mission time per nominal frame
constexpr int16_t CLOCK_FRAC_MAX = 1023;

using namespace fields;  // at, rd, wr: fields of DOS records

// ticks x 256 over the divisor, saturated to 16 bits, then into 64..450.
int16_t step_over(int16_t ticks, int16_t div) {
  const int16_t q = ldiv_sat(int32_t{ticks} * 256, div);
  return q < DT_MIN ? DT_MIN : q > DT_MAX ? DT_MAX : q;
}

// Number of significant bits of v (as unsigned) minus 7.
int16_t shift_of(int16_t v) { return static_cast<int16_t>(bitlen16(static_cast<uint16_t>(v)) + 1 - 7); }

// Apparent-size scale and size cap of every slot from first to last
// (inclusive; none when first > last).
void size_range(uint16_t first_at, uint16_t last_at, int16_t scale, int16_t cap) {
  const int32_t last = rd(last_at);
  for (int32_t s = rd(first_at); s <= last; ++s) {
    const uint16_t slot = ts_slot(static_cast<int16_t>(s));
    wr(static_cast<uint16_t>(slot + TSLOT_SCALE), scale);
    wr(static_cast<uint16_t>(slot + TSLOT_CAP), cap);
  }
}

}  // namespace

uint32_t sim_ticks_read() { return ds_rd32(KV_SIM_TICKS); }

void timebase_reset() {
  wr(KV_DT, DT_NOMINAL);
  wr(KV_DT_SHIFT, 2);
  wr(KV_TIME_SCALE, 1);
  wr(KV_DT_REAL, DT_NOMINAL);
}

void timebase_frame(int16_t ticks) {
  const int16_t dt = step_over(ticks, rd(KV_TIME_SCALE));
  wr(KV_DT, dt);
  wr(KV_DT_SHIFT, shift_of(dt));
  wr(KV_DT_REAL, step_over(ticks, rd(KV_TIME_SCALE_NOMINAL)));
  wr(KV_FRAME_TICKS, ticks);
}

void dt_set(int16_t v) {
  wr(KV_DT, v);
  wr(KV_DT_SHIFT, shift_of(v));
}

void timebase_set_div(int16_t v) { wr(KV_TIME_SCALE, v); }

int16_t timebase_ticks() { return rd(KV_FRAME_TICKS); }

void clock_reset() {
  wr(KV_CLOCK_FRAC, 0);
  ds_wr32(KV_MISSION_CLOCK, 0);
}

void clock_tick() {
  const auto step = static_cast<int16_t>(sar32(int32_t{rd(KV_DT)} * CLOCK_PER_FRAME, 8));
  const int16_t frac = add16(rd(KV_CLOCK_FRAC), step);
  if (frac > CLOCK_FRAC_MAX) {
    ds_wr32(KV_MISSION_CLOCK, ds_rd32(KV_MISSION_CLOCK) + static_cast<uint32_t>(frac >> 10));
    wr(KV_CLOCK_FRAC, static_cast<int16_t>(frac & CLOCK_FRAC_MAX));
  } else {
    wr(KV_CLOCK_FRAC, frac);
  }
}

uint32_t clock_get() { return ds_rd32(KV_MISSION_CLOCK); }

void time_scale_apply() { wr(KV_TIME_SCALE, slider_value(SLIDER_TIME_SCALE)); }

void aircraft_detail_apply(int16_t a) {
  const int16_t c = add16(a, 1);
  const auto i = static_cast<uint16_t>(c >> 5);
  size_range(KV_FIRST_AIRCRAFT_SLOT, KV_LAST_AIRCRAFT_SLOT, static_cast<int16_t>((c >> 2) + 191),
             rd(static_cast<uint16_t>(KV_AIRCRAFT_SIZE_CAPS + 2 * i)));
  size_range(KV_FIRST_SHIP_SLOT, KV_LAST_SHIP_SLOT, static_cast<int16_t>((c >> 1) + 127),
             rd(static_cast<uint16_t>(KV_SHIP_SIZE_CAPS + 2 * i)));
  shadows_set_detail(lerp_eval(KV_DETAIL_LERP, a));
  wr(FXS_PUFF_WORD, MUZZLE_FLASH_VALUE);
}

void world_detail_apply(int16_t a) {
  // Near an enemy with the ground setting off, the visibility classes drop
  // to their lowest detail.
  const bool low = ds_rd8(KV_CONTACT_ANY) != 0 && lin_rd16(LIN_PREFS_GROUND) == 0;
  flt_set_detail(low ? int16_t{0} : a);
  scene_force_rebuild();
  sky_set_detail(a);
  flak_set_range(a);
  ds_wr8(KV_SKY_STARS_ON, a > SKY_FINE_ABOVE ? 1 : 0);
}

void sliders_apply() {
  aircraft_detail_apply(slider_value(SLIDER_AIRCRAFT_DETAIL));
  world_detail_apply(slider_value(SLIDER_WORLD_DETAIL));
  time_scale_apply();
}

void detail_table_init() { lerp_setup(KV_DETAIL_LERP, 0, 0, DETAIL_MAX, SHADOW_DETAIL_MAX); }

void redraw_all() { wr(KV_REDRAW_COUNT, rd(KV_REDRAW_PAGES)); }

void end_prompt_reset() { ds_wr8(KV_END_PROMPT_DONE, 0); }

void flight_pause() {
  kv_seam().sx_stop_all();
  kv_seam().msg_show(kv_seam().str(PAUSE_MSG_GROUP, PAUSE_MSG_INDEX), PAUSE_MSG_PRIORITY, 0);
  kv_seam().kv_draw_frame(rd(KV_REDRAW_PAGES), 1);
  kv_seam().flight_wait_key_release();
  do {
    host_pump();
  } while (kv_seam().flight_key_or_click() == 0);
  redraw_all();
  kv_seam().msg_clear_top();
}
