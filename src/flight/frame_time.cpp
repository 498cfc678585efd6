// Scaling by the frame step, countdowns, approach and the orbit camera's
// minimum distance.
#include "flight/frame_time.h"

#include "core/wrap.h"
#include "world/shape_access.h"

namespace {

// Scales values, counts timers and moves variables toward targets by the frame step at KV_DT, an
// 8.8 fixed-point number in which 256 is one nominal step. A product with the step is therefore
// shifted right by 8. The routines that take a variable read it, apply the step and write it back,
// so a second call in one frame applies the step twice.
constexpr int32_t SCALE_LIMIT = 32767;
constexpr int32_t PRODUCT_LIMIT = 0x7FFFFF;  // above it, (x x step) >> 8 passes 7FFFh
constexpr int16_t FRAC_LIMIT = 1023;
constexpr uint16_t FT_OBJ_SHAPE = 2;  // world_object: shape id

int16_t dt() { return static_cast<int16_t>(ds_rd16(KV_DT)); }

int16_t scale_by(int16_t x, int16_t step) {
  const int32_t q = sar32(imul16x16(x, step), 8);
  // The lower limit is -32767, so a result can be negated without overflow.
  return static_cast<int16_t>(q > SCALE_LIMIT ? SCALE_LIMIT : q < -SCALE_LIMIT ? -SCALE_LIMIT : q);
}

}  // namespace

int16_t dt_scale(int16_t x) { return scale_by(x, dt()); }

int16_t dt_scale_real(int16_t x) { return scale_by(x, static_cast<int16_t>(ds_rd16(KV_DT_REAL))); }

// The inverse of scaling: with dt 128, half a step per frame, 10 steps give 2560 / 128 = 20
// frames.
int16_t steps_to_frames(int16_t n) { return s16(static_cast<uint32_t>(idiv32(int32_t{n} * 256, dt()))); }

int16_t dt_mul(int16_t x) { return mul16(x, dt()); }

void dt_scale_frac(uint16_t var, uint16_t frac) {
  const int32_t p = imul16x16(static_cast<int16_t>(ds_rd16(var)), dt());
  const int32_t q = sar32(p, 8);
  // The test is on the product because 7FFFFFh still shifts down to 32767 and leaves a true
  // remainder.
  if (p > PRODUCT_LIMIT) {
    ds_wr16(var, static_cast<uint16_t>(SCALE_LIMIT));
    ds_wr16(frac, static_cast<uint16_t>(FRAC_LIMIT));
  } else if (q < -SCALE_LIMIT) {
    ds_wr16(var, static_cast<uint16_t>(-SCALE_LIMIT));
    ds_wr16(frac, static_cast<uint16_t>(-FRAC_LIMIT));
  } else {
    // The remainder in 1/256 is turned into 1/1024: a product of 640 stores 2 and 128 * 4 = 512,
    // which is two and a half.
    const int32_t f = ((p < 0 ? -p : p) % 256) * 4;
    ds_wr16(var, static_cast<uint16_t>(q));
    ds_wr16(frac, static_cast<uint16_t>(q < 0 ? -f : f));
  }
}

// Works in 32 bits, so the step cannot wrap before the overshoot test. From 100 toward 110 with
// rate 16 and dt 256 the sum 116 is cut to 110. Returns the distance still to go, 0 on arrival.
int16_t approach_dt(uint16_t var, int16_t target, int16_t rate) {
  const int32_t step = dt_scale(rate);
  int32_t v = static_cast<int16_t>(ds_rd16(var));
  if (v < target) {
    v += step;
    if (v > target) v = target;
  } else if (v > target) {
    v -= step;
    if (v < target) v = target;
  }
  ds_wr16(var, static_cast<uint16_t>(v));
  return sub16(target, v);
}

int16_t timer16_dec(uint16_t var) {
  const auto v = static_cast<int16_t>(ds_rd16(var));
  // A value below the step, negative ones included, becomes 0 and never passes below it.
  const int16_t n = v < dt() ? int16_t{0} : sub16(v, dt());
  ds_wr16(var, static_cast<uint16_t>(n));
  return n;
}

int32_t timer32_dec(uint16_t var) {
  const auto v = static_cast<int32_t>(ds_rd32(var));
  const int32_t n = v < dt() ? 0 : sub32(v, dt());
  ds_wr32(var, static_cast<uint32_t>(n));
  return n;
}

int16_t timer16_dec_far(far_ptr var) {
  const auto v = static_cast<int16_t>(far_rd16(var));
  const int16_t n = v < dt() ? int16_t{0} : sub16(v, dt());
  far_wr16(var, static_cast<uint16_t>(n));
  return n;
}

int16_t timer32_expired(uint16_t var) {
  const auto v = static_cast<int32_t>(ds_rd32(var));
  // A value equal to the step expires in this frame; an expired timer stays at 0.
  if (v > dt()) {
    ds_wr32(var, static_cast<uint32_t>(sub32(v, dt())));
    return 0;
  }
  ds_wr32(var, 0);
  return 1;
}

int16_t timer16_expired_far(far_ptr var) {
  const auto v = static_cast<int16_t>(far_rd16(var));
  if (v > dt()) {
    far_wr16(var, static_cast<uint16_t>(sub16(v, dt())));
    return 0;
  }
  far_wr16(var, 0);
  return 1;
}

int32_t timer32_inc(uint16_t var) {
  const int32_t n = add32(static_cast<int32_t>(ds_rd32(var)), dt());
  ds_wr32(var, static_cast<uint32_t>(n));
  return n;
}

int32_t timer32_inc2(uint16_t var) { return timer32_inc(var); }

int16_t timer16_inc(uint16_t var) {
  const int16_t n = add16(static_cast<int16_t>(ds_rd16(var)), dt());
  ds_wr16(var, static_cast<uint16_t>(n));
  return n;
}

int16_t timer16_inc_far(far_ptr var) {
  const int16_t n = add16(static_cast<int16_t>(far_rd16(var)), dt());
  far_wr16(var, static_cast<uint16_t>(n));
  return n;
}

int32_t orbit_min_dist(uint16_t obj) {
  const int32_t r = shape_radius_world(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(obj + FT_OBJ_SHAPE))));
  // One and a half radii: 300 gives 450, while 200 gives 300 and is raised to 400.
  const int32_t d = add32(r, r / 2);
  return d > ORBIT_MIN_DIST ? d : ORBIT_MIN_DIST;
}
