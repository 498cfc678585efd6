// Flight-model state: start, cruise, integration, rate laws, touchdown
// check and the step by realism mode.
#include "sim/fm_state.h"

#include <cstring>

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/fm_common.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/vec_math.h"

using namespace fmx;
using namespace fields;

namespace {

// Starts a plane's flight state, steps it with the model its realism mode selects, and supplies
// the arithmetic both models share. fm_step runs the simple model directly; for the full one it
// points the state at a softened work copy of the record and restores it afterwards. Velocities,
// drag and positions are whole words with separate fraction words in 1024ths, and frac_carry moves
// the overflow between them so that slow changes are not lost. The helpers work on data-segment
// offsets and take scratch space from a stack they must restore.
constexpr int16_t DRAG_COEF_MAX = 800;
constexpr int16_t FRAC_ONE = 1024;
constexpr int16_t FULL_POWER = 1024;
constexpr int16_t FM_THROTTLE_X = 4;  // throttle x 4 against 1024 of thrust
// Bounds on the share of a rate, in 256ths: between an eighth and the whole of it per step.
constexpr int16_t RATE_MIN = 32, RATE_MAX = 256;

int16_t vel_factor() { return static_cast<int16_t>(ds_rd16(KV_VEL_FACTOR)); }

// Changes n consecutive words in place, so a call with n above 1 also reaches the fields after off
// and depends on the record's layout.
void times(uint16_t fmd, uint16_t off, int n, int16_t (*f)(int16_t)) {
  for (int i = 0; i < n; ++i) wr(fmd, static_cast<uint16_t>(off + 2 * i), f(rd(fmd, static_cast<uint16_t>(off + 2 * i))));
}
int16_t twice(int16_t v) { return shl16(v, 1); }
// A negative limit moves further from zero as well: -100 becomes -150.
int16_t one_half_more(int16_t v) { return add16(v, sar16(v, 1)); }
int16_t one_quarter_more(int16_t v) { return add16(v, sar16(v, 2)); }

// In the full model 0 switches off the structural limit and the cuts in command at speed, so
// clearing these fields removes the effects.
void soften_common(uint16_t w) {
  wr32(w, FMD_146, 0);
  wr(w, FMD_VNE, 0);
  wr(w, FMD_FAST_ALL, 0);
  wr(w, FMD_FAST_ROLL, 0);
}

// The realism mode's changes to the work copy w.
void soften(uint16_t w, int16_t mode, uint16_t inputs) {
  switch (mode) {
    case 1:
      times(w, FMD_TOUCH_SPEED, 5, twice);
      // With a mass of 1024 the acceleration equals the force. This changes the caller's inputs,
      // so fm_step puts the old mass back.
      wr(inputs, IN_MASS, FULL_POWER);
      times(w, FMD_SIDE_FORCE, FMD_BANDS, twice);
      // 1024 is a factor of one, which gives full control authority at any altitude.
      for (uint16_t i = 0; i < FMD_BANDS; ++i) wr(w, static_cast<uint16_t>(FMD_AUTHORITY + 2 * i), FULL_POWER);
      times(w, FMD_ROLL_RECOVER, 1, one_half_more);
      times(w, FMD_PITCH_RECOVER, 1, one_half_more);
      wr(w, FMD_ROLL_ASYM, 0);
      wr(w, FMD_GYRO, 0);
      wr(w, FMD_140, 0);
      soften_common(w);
      break;
    case 2:
      times(w, FMD_TOUCH_SPEED, 2, one_quarter_more);
      times(w, FMD_TOUCH_ROLL, 3, one_half_more);
      wr(w, FMD_VANE_BANK, 0);
      wr(w, FMD_GYRO, 0);
      wr(w, FMD_140, 0);
      soften_common(w);
      break;
    case 3:
      // A vane bank of 0 makes the full model count the whole sideslip at any bank.
      wr(w, FMD_VANE_BANK, 0);
      break;
    default:
      break;
  }
}

// One step of the rate laws: the variable moves by step toward target,
// never past it.
void approach_by(uint16_t var, int16_t target, int32_t step) {
  const int16_t v = static_cast<int16_t>(ds_rd16(var));
  // Computed in 32 bits so that it cannot wrap before the check: 90 toward 100 by 30 stops at 100.
  // The variable must differ from the target, as an equal one would be moved down; both callers
  // return first in that case.
  int32_t n = target > v ? v + step : v - step;
  if ((target > v && n > target) || (target < v && n < target)) n = target;
  ds_wr16(var, static_cast<uint16_t>(n));
}

// True when the target lies further out on the same side, or when starting from 0. Moving from 100
// toward -50 is false, so the recover rate applies even if the step crosses zero.
bool away_from_zero(int16_t v, int16_t target) { return (v >= 0 && target > v) || (v <= 0 && target < v); }

}  // namespace

namespace fmx {

// Changes the body's angles but not the plane's matrix, which is stale until turn_heading rebuilds
// it.
void rotate_by(uint16_t fm, int16_t dpitch, int16_t droll, int16_t dheading) {
  const uint16_t sp = dg_sp;
  const uint16_t ang = stk_alloc(ANGLES3_SIZE), delta = stk_alloc(MAT3_SIZE), prod = stk_alloc(MAT3_SIZE);
  wr(ang, ANG_PITCH, dpitch);
  wr(ang, ANG_ROLL, droll);
  wr(ang, ANG_HEADING, dheading);
  mat_from_angles(ang, delta);
  mat_mul(delta, static_cast<uint16_t>(rd(fm, FM_MATRIX)), prod);
  mat_to_angles(prod, at(static_cast<uint16_t>(rd(fm, FM_SHAPE)), BODY_PITCH));
  dg_sp = sp;
}

void to_body(uint16_t fm, uint16_t src, uint16_t dst) {
  const uint16_t sp = dg_sp;
  const uint16_t t = stk_alloc(MAT3_SIZE);
  const auto m = static_cast<uint16_t>(rd(fm, FM_MATRIX));
  // mat_transpose works in place, so it is given a copy and the plane's own matrix stays intact.
  for (uint16_t i = 0; i < MAT3_SIZE; ++i) ds_wr8(at(t, i), ds_rd8(at(m, i)));
  mat_transpose(t);
  vec_rotate(src, t, dst);
  dg_sp = sp;
}

void rebuild_matrix(uint16_t fm) {
  mat_from_angles(at(static_cast<uint16_t>(rd(fm, FM_SHAPE)), BODY_PITCH), static_cast<uint16_t>(rd(fm, FM_MATRIX)));
}

int16_t band(uint16_t fmd, uint16_t field, int32_t alt) { return fm_band_value(fmd, field, 2, alt); }
int16_t drag_band(uint16_t fmd, uint16_t field, int32_t alt) { return fm_band_value(fmd, field, FMD_DRAG_ROW_BYTES, alt); }

bool band_words_set(uint16_t fmd, uint16_t field, int32_t alt) {
  int16_t b = alt_band(alt);
  // Nine band starts form eight intervals, so the last lower index is 7. If either end of the
  // interval is 0, the models leave the force out instead of fading it.
  if (b > 7) b = 7;
  return rd(fmd, static_cast<uint16_t>(field + 2 * b)) != 0 && rd(fmd, static_cast<uint16_t>(field + 2 * b + 2)) != 0;
}

void add_drag(uint16_t fm, uint16_t force, uint16_t bv, int32_t cf, uint8_t cfg, bool airborne, int16_t fwd, int32_t alt) {
  const auto fmd = static_cast<uint16_t>(rd(fm, FM_FMD));
  auto f = [&](uint16_t off) { return rd(fmd, off); };
  if (cfg & CFG_DRAG) cf += f(FMD_DRAG_CONFIG2);
  if ((cfg & CFG_FLAPS) >= 2) cf += f(FMD_DRAG_FLAPS);
  else if ((cfg & CFG_FLAPS) == 1) cf += sar16(f(FMD_DRAG_FLAPS), 1);
  if ((cfg & CFG_BRAKES) && !airborne) cf += f(FMD_DRAG_BRAKES);
  if (cfg & CFG_GEAR) cf += f(FMD_DRAG_GEAR);
  // Cut to 16 bits before the drag rise: 300 halfway between the two speeds becomes 300 x 1536 >>
  // 10 = 450. fm_drag caps the result afterwards.
  auto cf16 = static_cast<int16_t>(cf);
  if (fwd > f(FMD_DRAG_RISE_LO))
    cf16 = static_cast<int16_t>(sar32(lm(cf16, lerp_map(fwd, f(FMD_DRAG_RISE_LO), f(FMD_DRAG_RISE_HI), 1024, 2048)), 10));
  wr(force, SVEC_X, add16(rd(force, SVEC_X), fm_drag(rd(bv, SVEC_X), drag_band(fmd, FMD_DRAG_LATERAL, alt), at(fm, FM_DRAG_FRAC))));
  wr(force, SVEC_Y, add16(rd(force, SVEC_Y), fm_drag(rd(bv, SVEC_Y), cf16, at(fm, FM_DRAG_FRAC + 2))));
  wr(force, SVEC_Z, add16(rd(force, SVEC_Z), fm_drag(rd(bv, SVEC_Z), drag_band(fmd, FMD_DRAG_VERTICAL, alt), at(fm, FM_DRAG_FRAC + 4))));
}

void move_body(uint16_t fm, uint16_t old_world, bool moving) {
  const auto body = static_cast<uint16_t>(rd(fm, FM_SHAPE));
  if (moving) {
    for (uint16_t i = 0; i < 3; ++i)
      pos_step(at(body, static_cast<uint16_t>(BODY_POS + 4 * i)), at(fm, static_cast<uint16_t>(FM_POS_FRAC + 2 * i)),
               dt_scale(avg16(rd(old_world, static_cast<uint16_t>(2 * i)), rd(fm, static_cast<uint16_t>(FM_WORLD_VEL + 2 * i)))));
  } else {
    // Six words: the world velocity directly follows the body velocity, and both are cleared.
    for (uint16_t i = 0; i < 12; i += 2) wr(fm, static_cast<uint16_t>(FM_BODY_VEL + i), 0);
  }
}

void turn_heading(uint16_t fm, uint16_t fmd, uint16_t bv, int16_t rate, bool airborne, int16_t pitch0, int16_t roll0,
                  int16_t heading0) {
  const auto body = static_cast<uint16_t>(rd(fm, FM_SHAPE));
  wr(fm, FM_HEADING_RATE, rate);
  wr(body, BODY_HEADING, add16(rd(body, BODY_HEADING), dt_scale(rate)));
  // On the ground the nose may not rise above the standing pitch, and the pitch rate goes with it
  // or the next step would lift it again.
  if (!airborne && rd(body, BODY_PITCH) > rd(fmd, FMD_STAND_PITCH)) {
    wr(body, BODY_PITCH, rd(fmd, FMD_STAND_PITCH));
    wr(fm, FM_PITCH_RATE, 0);
  }
  const int16_t pitch1 = rd(body, BODY_PITCH), roll1 = rd(body, BODY_ROLL), heading1 = rd(body, BODY_HEADING);
  for (uint16_t i = 0; i < 6; i += 2) wr(bv, i, rd(fm, static_cast<uint16_t>(FM_BODY_VEL + i)));
  // Turns inside the same block of 16 angle units keep the old matrix: 0 to 15 does, 15 to 16 does
  // not. After a rebuild the world velocity is unchanged and just its body components differ,
  // which is how a turn alters the angle of attack.
  if (((pitch0 ^ pitch1) & 0xFFF0) || ((roll0 ^ roll1) & 0xFFF0) || ((heading0 ^ heading1) & 0xFFF0)) {
    rebuild_matrix(fm);
    to_body(fm, at(fm, FM_WORLD_VEL), bv);
  }
}

void add_smoothed(uint16_t fm, uint16_t field, uint16_t force, uint16_t axis, int16_t v) {
  const int16_t old = rd(fm, field);
  // The stored value is the smoothed one, so older steps keep a share that halves each time: 200
  // after 100 gives 150.
  const int16_t now = old == FM_NOT_FLYING ? v : avg16(v, old);
  wr(fm, field, now);
  wr(force, axis, add16(rd(force, axis), now));
}

int32_t thrust_at(uint16_t fmd, int16_t throttle, int16_t fwd) {
  // A throttle of 256 gives the record's full thrust.
  int32_t T = sar32(imul16x16(rd(fmd, FMD_THRUST), throttle), 8);
  if (fwd > rd(fmd, FMD_THRUST_FADE_LO)) {
    int32_t fade = lerp_map(fwd, rd(fmd, FMD_THRUST_FADE_LO), rd(fmd, FMD_THRUST_FADE_HI), 1024, 0);
    // Past the upper fade speed the line would go below 0 and turn thrust into a brake.
    if (fade < 0) fade = 0;
    T = sar32(lm(T, fade), 10);
  }
  return T;
}

bool ground_stop(uint16_t fm, uint16_t inputs, uint8_t flags) {
  const auto fmd = static_cast<uint16_t>(rd(fm, FM_FMD));
  const auto body = static_cast<uint16_t>(rd(fm, FM_SHAPE));
  const int16_t gz = add16(rd(inputs, IN_GROUND_H), rd(fmd, FMD_GEAR_HEIGHT));
  if (rd32(body, BODY_ALT) > gz) return false;
  ds_wr8(at(fm, FM_FLAGS), flags);
  // Must come before the lines below, since it grades the sink from the world velocity that they
  // clear.
  fm_ground_contact(fmd, fm, inputs, body);
  wr32(body, BODY_ALT, gz);
  if (rd(fm, FM_WORLD_VEL + 4) < 0) wr(fm, FM_WORLD_VEL + 4, 0);
  to_body(fm, at(fm, FM_WORLD_VEL), at(fm, FM_BODY_VEL));
  // Lateral speed is removed from the body velocity after it is derived again; the world velocity
  // keeps its value.
  wr(fm, FM_BODY_VEL, 0);
  return true;
}

}  // namespace fmx

// Converts six words, the body velocity and then the world velocity, into displacements: a
// velocity of 1024 gives the factor itself.
void fm_per_frame_velocity(uint16_t fm) {
  for (uint16_t i = 0; i < 6; ++i)
    wr(fm, static_cast<uint16_t>(FM_BODY_DISP + 2 * i), sar32(imul16x16(vel_factor(), rd(fm, static_cast<uint16_t>(FM_BODY_VEL + 2 * i))), 10));
}

void fm_set_cruise(uint16_t fm, uint16_t fmd, int16_t throttle, int32_t alt) {
  const int16_t d = fm_band_value(fmd, FMD_DRAG_FORWARD, FMD_DRAG_ROW_BYTES, alt);
  // A drag of 0 leaves the forward speed as it was and avoids the division. Thrust 300, throttle
  // 256 and drag 200 give 300 x 1024 / 200 = 1536.
  if (d != 0) wr(fm, FM_BODY_VEL + 2, ldiv_sat(imul16x16(rd(fmd, FMD_THRUST), mul16(throttle, FM_THROTTLE_X)), d));
  vec_rotate(at(fm, FM_BODY_VEL), static_cast<uint16_t>(ds_rd16(at(fm, FM_MATRIX))), at(fm, FM_WORLD_VEL));
  fm_per_frame_velocity(fm);
}

void fm_init(uint16_t fm, uint16_t body, uint16_t fmd, uint16_t matrix, int16_t throttle) {
  wr(fm, FM_SHAPE, body);
  // Clears from FM_FMD to the end, so the fields written below have to come after it.
  for (uint16_t i = FM_FMD; i < FM_SIZE; ++i) ds_wr8(at(fm, i), 0);
  wr(fm, FM_FMD, fmd);
  wr(fm, FM_MATRIX, matrix);
  wr(fm, FM_LIFT, FM_NOT_FLYING);
  wr(fm, FM_SIDE_FORCE, FM_NOT_FLYING);
  // Needed before fm_set_cruise, which turns the body velocity into world axes with this matrix.
  mat_from_angles(at(body, BODY_PITCH), matrix);
  wr(fm, FM_POWER1, FULL_POWER);
  wr(fm, FM_POWER2, FULL_POWER);
  fm_set_cruise(fm, fmd, throttle, rd32(body, BODY_ALT));
}

int16_t fm_cruise_speed_here(uint16_t fm) {
  return fm_cruise_speed(static_cast<uint16_t>(rd(fm, FM_FMD)), rd32(static_cast<uint16_t>(rd(fm, FM_SHAPE)), BODY_ALT));
}

// Keeps the fraction between -1023 and 1023 and returns the whole unit that spills over: 1000 plus
// 100 leaves 76 and carries 1, -1000 minus 100 leaves -76 and carries -1. One carry is enough as
// long as add is itself within that range.
int16_t frac_carry(uint16_t frac, int16_t add) {
  const int32_t f = int32_t{static_cast<int16_t>(ds_rd16(frac))} + add;
  if (f >= FRAC_ONE) {
    ds_wr16(frac, static_cast<uint16_t>(f - FRAC_ONE));
    return 1;
  }
  if (f < -(FRAC_ONE - 1)) {
    ds_wr16(frac, static_cast<uint16_t>(f + FRAC_ONE));
    return -1;
  }
  ds_wr16(frac, static_cast<uint16_t>(f));
  return 0;
}

int16_t fm_drag(int16_t v, int16_t coef, uint16_t frac) {
  const int32_t d = imul16x16(v, coef < DRAG_COEF_MAX ? coef : DRAG_COEF_MAX);
  const int32_t m = d < 0 ? -d : d;
  // Split by magnitude so that drag is the same in both directions: v = 300 with coefficient 100
  // gives 30000, which is 29 whole and 304 left for the fraction. The result is negated to oppose
  // the motion.
  const int32_t whole = sgn(d) * (m >> 10);
  const auto low = static_cast<int16_t>(sgn(d) * (m & 0x3FF));
  return neg16(add16(whole, frac_carry(frac, low)));
}

// v must already be scaled to the time step, as move_body does. With a factor of 70, v = 100 gives
// 7000: 6 units and a fraction of 856. A second such step carries and moves 7.
void pos_step(uint16_t pos32, uint16_t frac, int16_t v) {
  const int32_t g = imul16x16(vel_factor(), v);
  const int32_t m = g < 0 ? -g : g;
  const auto f = static_cast<int16_t>(v < 0 ? -(m & 0x3FF) : (m & 0x3FF));
  const int16_t carry = frac_carry(frac, f);
  ds_wr32(pos32, static_cast<uint32_t>(add32(static_cast<int32_t>(ds_rd32(pos32)), sar32(g, 10) + carry)));
}

void fm_integrate_vel(uint16_t vel, uint16_t frac, uint16_t acc) {
  const uint16_t sp = dg_sp;
  const uint16_t part = stk_alloc(2);
  for (uint16_t i = 0; i < 3; ++i) {
    const auto a = static_cast<uint16_t>(acc + 2 * i);
    // The acceleration is scaled through its address and read back below, so acc no longer holds
    // the acceleration after the call. The part below one unit goes through the axis's own
    // fraction word.
    dt_scale_frac(a, part);
    const int16_t carry = frac_carry(static_cast<uint16_t>(frac + 2 * i), static_cast<int16_t>(ds_rd16(part)));
    const auto v = static_cast<uint16_t>(vel + 2 * i);
    ds_wr16(v, static_cast<uint16_t>(add16(add16(static_cast<int16_t>(ds_rd16(v)), static_cast<int16_t>(ds_rd16(a))), carry)));
  }
  dg_sp = sp;
}

void rate_approach(uint16_t var, int16_t target, int16_t build, int16_t recover, int16_t scale) {
  const auto v = static_cast<int16_t>(ds_rd16(var));
  if (v == target) return;
  // The distance to the target as a share of scale, the full rate, sets the speed: halfway (128 of
  // 256) moves at half the build or recover rate. The lower bound keeps the last stretch from
  // stalling short of the target.
  const int16_t m = ldiv_sat(shl32(sub16(target, v), 8), scale);
  const int32_t mm = cl(mag(m), RATE_MIN, RATE_MAX);
  const int16_t rate = away_from_zero(v, target) ? build : recover;
  approach_by(var, target, dt_scale(static_cast<int16_t>(sar32(lm(mm, rate), 8))));
}

void rate_approach_simple(uint16_t var, int16_t target, int16_t build, int16_t recover) {
  const auto v = static_cast<int16_t>(ds_rd16(var));
  if (v == target) return;
  // The distance plays no part here, and recovery runs at twice the record's rate.
  approach_by(var, target, away_from_zero(v, target) ? dt_scale(build) : dt_scale(shl16(recover, 1)));
}

int16_t kv_clamp_sym_0b01(int16_t v, int16_t n) { return kv_clamp_sym_277a(v, n); }

// Returns the limited change from a toward b, not the new value.
int16_t step_toward(int16_t a, int16_t b, int16_t n) { return kv_clamp_sym_277a(sub16(b, a), n); }

void copy_vec4() {
  for (uint16_t g = 0; g < 4; ++g)
    for (uint16_t i = 0; i < 6; ++i)
      ds_wr8(static_cast<uint16_t>(KV_WEATHER_VEC_DST + 6 * g + i), ds_rd8(static_cast<uint16_t>(KV_WEATHER_VEC_SRC + 6 * g + i)));
}

void fm_reset_globals() {
  for (uint16_t i = 0; i < KV_TOUCHDOWN_AREA; ++i) ds_wr8(static_cast<uint16_t>(KV_TOUCHDOWN + i), 0);
}

void fm_module_init() {}

void fm_ground_contact(uint16_t fmd, uint16_t fm, uint16_t inputs, uint16_t body) {
  const int16_t pitch = rd(body, BODY_PITCH), roll = rd(body, BODY_ROLL);
  const int16_t speed = rd(fm, FM_BODY_VEL + 2);
  const bool gear = (ds_rd8(at(inputs, IN_CONFIG)) & CFG_GEAR) != 0;
  auto raise = [&](uint8_t sev) {
    // The grade can rise but not fall, so the worst finding of several contacts remains.
    if (ds_rd8(at(fm, FM_TOUCHDOWN)) < sev) ds_wr8(at(fm, FM_TOUCHDOWN), sev);
  };
  if (pitch > rd(fmd, FMD_TOUCH_PITCH_MAX) || pitch < rd(fmd, FMD_TOUCH_PITCH_MIN) || mag(roll) > rd(fmd, FMD_TOUCH_ROLL)) {
    const int16_t lim = rd(fmd, FMD_TOUCH_SPEED);
    // With a limit of 200 a bad attitude grades 1 up to a speed of 100, 2 up to 200 and 3 above.
    raise(speed <= lim / 2 ? 1 : speed > lim ? 3 : 2);
  }
  const int32_t sink = -int32_t{rd(fm, FM_WORLD_VEL + 4)};
  const int32_t safe = rd(fmd, FMD_SAFE_SINK);
  if (safe < sink) {
    // With a safe sink of 100, 101 to 200 grades 1, up to 400 grades 2, and more grades 3.
    const uint8_t sev = 2 * safe >= sink ? 1 : 4 * safe < sink ? 3 : 2;
    if (ds_rd8(at(fm, FM_TOUCHDOWN)) >= sev) {
      if (!gear) ds_wr8(KV_TOUCHDOWN, 1);
      return;
    }
    ds_wr8(at(fm, FM_TOUCHDOWN), sev);
  }
  if (gear) return;
  // Touching down without gear counts as at least grade 1 and is also reported in the shared
  // KV_TOUCHDOWN.
  raise(1);
  ds_wr8(KV_TOUCHDOWN, 1);
}

void fm_step(uint16_t fm, uint16_t inputs, int16_t mode, int16_t power, int16_t spare, int16_t hold) {
  // This path uses the plane's own record and the whole time step, with no softening.
  if (mode == FM_MODE_SIMPLE) {
    fm_simple(fm, inputs, hold, power, spare);
    return;
  }
  const int16_t mass = rd(inputs, IN_MASS);
  const auto fmd = static_cast<uint16_t>(rd(fm, FM_FMD));
  if (fmd != KV_FMD_WORK)
    for (uint16_t i = 0; i < FMD_SIZE; ++i) ds_wr8(static_cast<uint16_t>(KV_FMD_WORK + i), ds_rd8(at(fmd, i)));
  // The state points at the shared work copy for the duration of the step. Since the plane's own
  // record is put back at the end, the next step copies it afresh and the softening does not build
  // up.
  wr(fm, FM_FMD, KV_FMD_WORK);
  ds_wr16(KV_STALL_SWITCH, spare == 0 ? 1 : 0);
  soften(KV_FMD_WORK, mode, inputs);
  const auto step = static_cast<int16_t>(ds_rd16(KV_DT));
  if (step < 256) {
    fm_full(fm, inputs);
  } else {
    // Long steps are run as two halves: 300 becomes twice 150. KV_DT is shared, so it has to be
    // restored.
    ds_wr16(KV_DT, static_cast<uint16_t>(sar16(step, 1)));
    fm_full(fm, inputs);
    fm_full(fm, inputs);
    ds_wr16(KV_DT, static_cast<uint16_t>(step));
  }
  // In this mode a touchdown without gear is forgiven, and the whole grade is dropped with it,
  // including what attitude and sink added.
  if (mode == FM_MODE_EASY && ds_rd8(KV_TOUCHDOWN) != 0) {
    ds_wr8(at(fm, FM_TOUCHDOWN), 0);
    ds_wr8(KV_TOUCHDOWN, 0);
  }
  wr(fm, FM_FMD, fmd);
  wr(inputs, IN_MASS, mass);
}
