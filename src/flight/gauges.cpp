// The gauges' state: reset, the live values of each simulation step, the
// per-frame draw with its page parity, the flags, and the rectangle and
// needle helpers that the drawers share.
#include "flight/gauges.h"

#include <algorithm>

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_memory.h"
#include "dos/res_bitmap.h"
#include "flight/views.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/frame_links.h"

// Turns the state of the player's plane into instrument readings and paints them, with all lasting
// state at fixed addresses of the data segment. Reset comes first: it prepares the three servos
// and arms the first-update flag. Each update then fills the live block, passing engine and
// vertical speed through the servos, and each draw in view 0 walks the record block and hands
// every record with a valid id to its drawer. Needles are erased and recorded through the record
// rectangle that the current parity selects, so an erase matches what was last drawn on that page.
static_assert(GAUGE_SERVO_BYTES == SERVO_BYTES);

namespace {

// Fields of the player's plane read by the update.
constexpr uint16_t GU_AIRSPEED = 148;  // i16: body forward velocity
constexpr uint16_t GU_VSPEED = 156;    // i16: world vertical velocity
constexpr uint16_t GU_POWER1 = 164;    // i16: engine power, 1024 full
constexpr uint16_t GU_POWER2 = 166;
constexpr uint16_t GU_FM_FLAGS = 170;  // u8: bits 0-1 the gear warning
constexpr uint16_t GU_FMD_ALT_BASE = FMD_GEAR_HEIGHT;  // i16 of the fmd_rec taken off the altitude

int16_t gu_rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void gu_wr(uint16_t at, int16_t v) { ds_wr16(at, static_cast<uint16_t>(v)); }

// One engine-speed or vertical-speed servo toward its target: once, or on
// the first update until within GAUGE_SNAP_CLOSE of it. A frame step that
// cannot bring it there (0 or negative, or so long that the servo
// overshoots back and forth) would repeat forever: the repeat also ends
// once GAUGE_SNAP_PATIENCE steps in a row came no closer.
int16_t gu_servo_follow(uint16_t servo, int16_t target) {
  gu_wr(static_cast<uint16_t>(servo + SERVO_TARGET), target);
  int16_t out = servo_step(servo);
  if (ds_rd8(KV_GAUGE_FIRST) == 0) return out;
  // The distance is taken in 32 bits because two 16-bit values can lie up to 65535 apart. best
  // only shrinks and stale counts the steps since it last did, so the loop must end. The result is
  // the last step's output, not the closest one seen.
  int32_t best = std::abs(int32_t{target} - out);
  for (int stale = 0; best > GAUGE_SNAP_CLOSE && stale < GAUGE_SNAP_PATIENCE;) {
    out = servo_step(servo);
    const int32_t d = std::abs(int32_t{target} - out);
    if (d < best) {
      best = d;
      stale = 0;
    } else {
      ++stale;
    }
  }
  return out;
}

// Scales the throttle by 16 and by power / 1024: throttle 256 at power 512 gives 4096 * 512 >> 10
// = 2048 as e. The servo works on this larger scale, and the shift by 2 brings its output to the
// gauge's range, so 4096 reads as 1024. The clamp holds outputs beyond either end.
int16_t gu_engine_speed(uint16_t p, uint16_t servo, uint16_t power, int16_t s) {
  const auto throttle16 = static_cast<int16_t>(static_cast<uint16_t>(gu_rd(static_cast<uint16_t>(p + PLANE_THROTTLE)) * 16));
  const auto e = static_cast<int16_t>(sar32(int32_t{throttle16} * gu_rd(static_cast<uint16_t>(p + power)), 10));
  const int16_t out = gu_servo_follow(servo, gauge_engine_target(s, e));
  return std::clamp<int16_t>(static_cast<int16_t>(out >> 2), 0, 1024);
}

// The zeroing covers the speed and shift fields too, so it has to come before they are written;
// servo_init then finds the parameters in place.
void gu_servo_reset(uint16_t servo, int16_t speed) {
  for (uint16_t i = 0; i < GAUGE_SERVO_BYTES; ++i) ds_wr8(static_cast<uint16_t>(servo + i), 0);
  gu_wr(static_cast<uint16_t>(servo + SERVO_SPEED), speed);
  ds_wr8(static_cast<uint16_t>(servo + SERVO_SHIFT), GAUGE_SERVO_SHIFT);
  servo_init(servo);
}

// Only the offset moves, wrapping at 64K, so what is addressed from one pointer has to lie within
// its segment.
far_ptr gu_at(far_ptr p, uint16_t k) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + k)); }
int16_t gu_frd(far_ptr p, uint16_t k) { return static_cast<int16_t>(far_rd16(gu_at(p, k))); }
void gu_fwr(far_ptr p, uint16_t k, int16_t v) { far_wr16(gu_at(p, k), static_cast<uint16_t>(v)); }

}  // namespace

// When e is above s the result lies three quarters of the way up from s; otherwise it lies 5/16 of
// the way up from e. With s = 1000 and e = 2000 it is 1000 + (3000 >> 2) = 1750; with the two
// swapped it is 1000 + (5000 >> 4) = 1312.
int16_t gauge_engine_target(int16_t s, int16_t e) {
  if (s < e) return add16(s, static_cast<int16_t>(sub16(mul16(3, e), mul16(3, s)) >> 2));
  return add16(e, static_cast<int16_t>(sub16(mul16(5, s), mul16(5, e)) >> 4));
}

void gauges_reset() {
  gu_wr(KV_GAUGE_PARITY, 0);
  gu_servo_reset(KV_GAUGE_SERVO1, GAUGE_SERVO_RPM_SPEED);
  gu_servo_reset(KV_GAUGE_SERVO2, GAUGE_SERVO_RPM_SPEED);
  gu_servo_reset(KV_GAUGE_SERVO3, GAUGE_SERVO_VSI_SPEED);
  ds_wr8(KV_GAUGE_FIRST, 1);
  ds_wr8(KV_GAUGE_FROZEN, 0);
  ds_wr8(KV_GAUGE_DIRTY, 0);
  const uint16_t lamps = KV_GAUGE_LIVE + GV_LAMPS;
  ds_wr8(lamps, static_cast<uint8_t>(ds_rd8(lamps) & GV_LAMP_GEAR_WARN));
}

void gauges_update() {
  const uint16_t p = ds_rd16(KV_PLAYER_PLANE);
  const uint16_t fm = static_cast<uint16_t>(p + PLANE_FM);
  const uint16_t fmd = ds_rd16(static_cast<uint16_t>(fm + FM_FMD));
  const auto alt = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)));
  // The subtraction is done unsigned so that an extreme altitude wraps instead of being signed
  // overflow.
  ds_wr32(KV_GAUGE_LIVE + GV_ALT,
          static_cast<uint32_t>(alt) - static_cast<uint32_t>(int32_t{gu_rd(static_cast<uint16_t>(fmd + GU_FMD_ALT_BASE))}));
  const int16_t speed = gu_rd(static_cast<uint16_t>(p + GU_AIRSPEED));
  gu_wr(KV_GAUGE_LIVE + GV_SPEED, speed);
  gu_wr(KV_GAUGE_LIVE + GV_ROLL, gu_rd(static_cast<uint16_t>(p + OBJ_ROLL)));
  gu_wr(KV_GAUGE_LIVE + GV_HEADING, gu_rd(static_cast<uint16_t>(p + OBJ_HEADING)));
  gu_wr(KV_GAUGE_LIVE + GV_RUDDER, gu_rd(static_cast<uint16_t>(p + PLANE_YAW_IN)));

  const uint16_t lamps = KV_GAUGE_LIVE + GV_LAMPS;
  const bool warn = (ds_rd8(static_cast<uint16_t>(p + GU_FM_FLAGS)) & 3) != 0;
  // Only the gear warning bit is replaced, as the other lamps share this byte.
  ds_wr8(lamps, static_cast<uint8_t>((ds_rd8(lamps) & ~GV_LAMP_GEAR_WARN) | (warn ? GV_LAMP_GEAR_WARN : 0)));
  const uint8_t config = ds_rd8(static_cast<uint16_t>(p + PLANE_CONFIG));
  const uint16_t levers = KV_GAUGE_LIVE + GV_LEVERS;
  // Repacks the configuration bits: bit 2 goes to bit 0, bits 0-1 go to bits 1-2, and bit 4 goes
  // inverted to bit 3. A config of 06h gives 1 + 4 + 8 = 0Dh. The high half of the levers byte is
  // kept.
  const auto low = static_cast<uint8_t>(((config >> 2) & 1) | ((config & 3) << 1) | ((config & 0x10) ? 0 : 8));
  ds_wr8(levers, static_cast<uint8_t>((ds_rd8(levers) & 0xF0) | low));

  const int16_t s = lerp_map(speed, 0, fm_cruise_speed_here(fm), 0, 4096);
  gu_wr(KV_GAUGE_LIVE + GV_RPM1, gu_engine_speed(p, KV_GAUGE_SERVO1, GU_POWER1, s));
  // The second engine is followed only when gauge id 6 is laid out; otherwise its servo and live
  // value stay as they were.
  if (ds_rd8(KV_GAUGE_LIVE + GV_IDS) & (1u << 6)) gu_wr(KV_GAUGE_LIVE + GV_RPM2, gu_engine_speed(p, KV_GAUGE_SERVO2, GU_POWER2, s));
  gu_wr(KV_GAUGE_LIVE + GV_VSI, gu_servo_follow(KV_GAUGE_SERVO3, gu_rd(static_cast<uint16_t>(p + GU_VSPEED))));
  // Cleared after the last servo has run, since each gu_servo_follow call above reads it to decide
  // whether to snap.
  ds_wr8(KV_GAUGE_FIRST, 0);
}

// Outside view 0 nothing changes, neither the parity nor the dirty flag, so a pending full redraw
// waits until the view returns. With no record block the loop is empty but the parity still
// toggles.
void gauges_draw(int16_t redraw_all) {
  if (fr_view_get() != 0) return;
  if (ds_rd8(KV_GAUGE_DIRTY) != 0) {
    ds_wr8(KV_GAUGE_DIRTY, 0);
    redraw_all = 1;
  }
  const far_ptr recs = ds_rd32(KV_GAUGE_RECS);
  const int16_t n = recs == 0 ? int16_t{0} : gu_rd(KV_GAUGE_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const far_ptr rec = gu_at(recs, static_cast<uint16_t>(i * GREC_BYTES));
    const uint16_t id = far_rd16(rec);
    // The id indexes the drawer table, so one past its end is skipped.
    if (id < GAUGE_IDS) gauge_fns[id](rec, redraw_all);
  }
  gu_wr(KV_GAUGE_PARITY, static_cast<int16_t>(gu_rd(KV_GAUGE_PARITY) == 0 ? 1 : 0));
}

void gauges_dirty() { ds_wr8(KV_GAUGE_DIRTY, 1); }

void gauges_freeze() { ds_wr8(KV_GAUGE_FROZEN, 1); }

void gauges_stub() {}

void gauges_free() {
  const uint16_t set = ds_rd16(KV_GAUGE_SET);
  if (set != 0) bmp_free(set);
  const far_ptr recs = ds_rd32(KV_GAUGE_RECS);
  if (recs != 0) mem_far_delete(recs);
  // Cleared so that a later draw or free finds nothing rather than freed
  // memory.
  ds_wr16(KV_GAUGE_SET, 0);
  ds_wr32(KV_GAUGE_RECS, 0);
  gu_wr(KV_GAUGE_COUNT, 0);
}

void set_rect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, far_ptr rect) {
  gu_fwr(rect, RECT_X1, x1);
  gu_fwr(rect, RECT_Y1, y1);
  gu_fwr(rect, RECT_X2, x2);
  gu_fwr(rect, RECT_Y2, y2);
}

// All eight coordinates are read before set_rect writes, so out may be the same rectangle as a or
// b.
void rect_union(far_ptr a, far_ptr b, far_ptr out) {
  set_rect(std::min(gu_frd(a, RECT_X1), gu_frd(b, RECT_X1)), std::min(gu_frd(a, RECT_Y1), gu_frd(b, RECT_Y1)),
           std::max(gu_frd(a, RECT_X2), gu_frd(b, RECT_X2)), std::max(gu_frd(a, RECT_Y2), gu_frd(b, RECT_Y2)), out);
}

void restore_rect(far_ptr rect) {
  pages_bg_to_back();
  // The edges are held in 32 bits so that growing them cannot wrap. A rectangle from 10 to 20
  // becomes 9 to 21, copied with a width of 13.
  int32_t x1 = gu_frd(rect, RECT_X1) - 1, y1 = gu_frd(rect, RECT_Y1) - 1;
  int32_t x2 = gu_frd(rect, RECT_X2) + 1, y2 = gu_frd(rect, RECT_Y2) + 1;
  if (drv_rd8(DRV_CLIP_ON) != 0) {
    x1 = std::max<int32_t>(x1, drv_rdi16(DRV_CLIP_X1));
    y1 = std::max<int32_t>(y1, drv_rdi16(DRV_CLIP_Y1));
    x2 = std::min<int32_t>(x2, drv_rdi16(DRV_CLIP_X2));
    y2 = std::min<int32_t>(y2, drv_rdi16(DRV_CLIP_Y2));
  }
  // The edges are inclusive, as the clip rectangle's are.
  if (x1 < x2 && y1 < y2)
    gfx_copy_rect(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2 - x1 + 1),
                  static_cast<int16_t>(y2 - y1 + 1));
}

// Screen y grows downward, so angle 8000h, whose cosine is -1, points up. The end point may fall
// on any side of the start, hence the minimum and maximum for the rectangle.
void needle(int16_t x, int16_t y, int16_t length, uint16_t angle, far_ptr out) {
  const int16_t ex = add16(x, mul_sin(length, angle));
  const int16_t ey = add16(y, mul_cos(length, angle));
  gfx_line(x, y, ex, ey);
  set_rect(std::min(x, ex), std::min(y, ey), std::max(x, ex), std::max(y, ey), out);
}

void needle_gauge(far_ptr rec, int16_t position) {
  const far_ptr page = gu_at(rec, gu_rd(KV_GAUGE_PARITY) != 0 ? GREC_RECT1 : GREC_RECT0);
  // Must come before the needle is drawn: it erases the old needle by the rectangle that the
  // needle call then overwrites with the new one.
  restore_rect(page);
  drv_wr8(DRV_DRAW_COL, GAUGE_COLOUR);
  // Positions run clockwise and binary angles the other way. Position 64 gives 64 * 256 = 4000h,
  // right, and 192 gives -64 * 256, which wraps to C000h, left.
  const auto angle = static_cast<uint16_t>((128 - (position & 255)) * 256);
  needle(add16(gu_frd(rec, GREC_X), gu_frd(rec, GREC_DX)), add16(gu_frd(rec, GREC_Y), gu_frd(rec, GREC_DY)),
         gu_frd(rec, GREC_SCALE), angle, page);
}
