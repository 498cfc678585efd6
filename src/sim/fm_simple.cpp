// The simple flight model of the computer pilots (and of the easiest
// realism mode): the full model's stages without stall hysteresis, wings
// levelling, gyroscopic coupling or structural limit, with full-rate
// control laws, an altitude-hold request and turn coupling by engine power.
#include <cstdint>

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/fm_band.h"
#include "sim/fm_common.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/matrix.h"
#include "world/vec_math.h"

using namespace fmx;
using namespace fields;

namespace {

// Advances one plane by a single KV_DT step with simpler control laws, working on whatever record
// the state points to. The roll, pitch and yaw commands set rates, the rates turn the body, and
// turn_heading supplies the body velocity to which the summed forces are applied. The stall flags
// are rebuilt from the angle of attack measured at the start. A nonzero hold request removes lift,
// side force and most of gravity together, so the plane neither climbs nor sinks through them.
constexpr int32_t FS_AOA_DEEP = 12000;
// Tested with <, so it is the same bound as the full model's 3639 tested with <=.
constexpr int32_t FS_SNAP_PITCH = 3640;
// Lift fades over 4096 units of altitude, from 2600 below the ceiling to 1496 above it.
constexpr int16_t FS_CEILING_MARGIN = 2600, FS_CEILING_BASE = 1496;


// The yaw term of the coordinated-turn law from t.
int16_t yaw_of(int32_t t) { return static_cast<int16_t>(sar32(-t, 1) - t); }

}  // namespace

void fm_simple(uint16_t fm, uint16_t inputs, int16_t hold, int16_t power, int16_t /*spare*/) {
  const auto fmd = static_cast<uint16_t>(rd(fm, FM_FMD));
  const auto body = static_cast<uint16_t>(rd(fm, FM_SHAPE));
  const auto mat = static_cast<uint16_t>(rd(fm, FM_MATRIX));
  auto f = [&](uint16_t off) { return rd(fmd, off); };
  const uint16_t sp = dg_sp;
  const uint16_t bv = stk_alloc(SVEC_SIZE), force = stk_alloc(SVEC_SIZE), tmp = stk_alloc(SVEC_SIZE),
                 gb = stk_alloc(SVEC_SIZE), old_world = stk_alloc(SVEC_SIZE);

  // 1. State, angle of attack, sideslip, authority.
  const int16_t pitch0 = rd(body, BODY_PITCH), roll0 = rd(body, BODY_ROLL), heading0 = rd(body, BODY_HEADING);
  const int16_t rin = rd(inputs, IN_ROLL), pin = rd(inputs, IN_PITCH), yin = rd(inputs, IN_YAW);
  const int16_t throttle = rd(inputs, IN_THROTTLE), mass = rd(inputs, IN_MASS);
  const uint8_t cfg = ds_rd8(at(inputs, IN_CONFIG));
  const int32_t alt = rd32(body, BODY_ALT);
  const bool airborne = add16(rd(inputs, IN_GROUND_H), f(FMD_GEAR_HEIGHT)) < alt;
  const int16_t lat = rd(fm, FM_BODY_VEL), fwd = rd(fm, FM_BODY_VEL + 2), up = rd(fm, FM_BODY_VEL + 4);
  // Kept from before the step for the hold request, which may put it back after the integration.
  const int16_t world_up0 = rd(fm, FM_WORLD_VEL + 4);
  const uint8_t flags0 = ds_rd8(at(fm, FM_FLAGS));
  const bool stalled = (flags0 & FMF_STALLED) != 0;
  const auto n = static_cast<int16_t>(atan2_16(fwd, neg16(up)));
  wr(fm, FM_AOA, n);
  const auto s = static_cast<int16_t>(atan2_16(fwd, lat));
  const int32_t an = mag(n);
  const int16_t stall = f(FMD_STALL_AOA);
  const int16_t a = band(fmd, FMD_AUTHORITY, alt);

  // 2. Roll rate.
  if (airborne && !stalled) {
    int32_t r = sar32(imul16x16(rin, a), 10);
    if (f(FMD_FAST_ROLL) != 0 && f(FMD_FAST_ROLL) < fwd) r = sar32(r, 2);
    const auto rc = static_cast<int16_t>(cl(static_cast<int16_t>(r), -256, 256));
    auto t = static_cast<int16_t>(sar32(imul16x16(f(FMD_ROLL_ASYM), rc), 10));
    // Flipping the sign makes the asymmetry act in one direction for both commands: with 256, 256
    // becomes 320 and -256 becomes -192.
    if (rc < 1) t = neg16(t);
    rate_approach_simple(at(fm, FM_ROLL_RATE), static_cast<int16_t>(sar32(imul16x16(f(FMD_ROLL_SCALE), add16(rc, t)), 8)),
                         f(FMD_ROLL_BUILD), f(FMD_ROLL_RECOVER));
  }

  // 3. Pitch rate, or the recovery push while stalled.
  if (airborne || f(FMD_ROTATE_SPEED) < fwd) {
    int32_t cmd = 0;
    if (!stalled) {
      cmd = cl(static_cast<int16_t>(sar32(imul16x16(pin, a), 10)), -256, 256);
    } else if (an <= FS_AOA_DEEP) {
      // Pushes against the angle by a quarter of it: n = 2000 commands -500.
      cmd = cl(-int32_t{sar16(n, 2)}, -512, 512);
    } else if (n == INT16_MIN) {
      cmd = 50;
    } else if (an >= 0x7FFF - 200) {
      // Joins the falling push of the next branch, where 32566 gives 201 >> 2 = 50.
      cmd = -sgn(n) * 50;
    } else {
      cmd = -sgn(n) * cl((0x7FFF - an) >> 2, 0, 512);
    }
    rate_approach_simple(at(fm, FM_PITCH_RATE), static_cast<int16_t>(sar32(lm(f(FMD_PITCH_SCALE), cmd), 8)), f(FMD_PITCH_BUILD),
                         f(FMD_PITCH_RECOVER));
  }

  // 4. Turn coupling by engine power.
  int16_t tc = 0;
  if (airborne && !stalled) {
    const int32_t ap = mag(pitch0);
    // A climb counts in full and a dive by five eighths, so the coupling ends at 45 degrees nose
    // up but at about 72 nose down.
    const int32_t pp = pitch0 >= 0 ? pitch0 : (ap >> 1) + (ap >> 3);
    if (pp < 0x2000) {
      const int32_t k = sar32(lm(0x2000 - pp, sin16(static_cast<uint16_t>(fold(roll0)))), 14);
      // With level pitch, 90 degrees of bank, w = 800 and power 1024, k is 8192, k2 is 12288 and
      // the rate is 1200.
      const int32_t k2 = k + (k >> 1);
      const int32_t w = roll0 < 1 ? f(FMD_YAW_BANK_LEFT) : -int32_t{f(FMD_YAW_BANK_RIGHT)};
      tc = k2 < 1 ? int16_t{0} : static_cast<int16_t>(sar32(lm(sar32(lm(w, power), 10), k2), 13));
    }
  }
  // Stored before stage 6 adds the yaw, so the field holds the coupling alone.
  wr(fm, FM_TURN_COUPLING, tc);

  // 5. Yaw from the sideslip.
  int16_t y = 0;
  if (s == INT16_MIN) {
    y = 19;
  } else if (s > -12000 && s < 12000) {
    const auto yc = static_cast<int16_t>(cl(static_cast<int16_t>(sar32(imul16x16(neg16(yin), a), 10)), -256, 256));
    int32_t ss = s;
    // Unless stalled, slip is ignored in steep banks and below 182, about one degree.
    if (!stalled && (fold(roll0) > f(FMD_VANE_BANK) || mag(s) < 182)) ss = 0;
    // With no slip, a yaw command of 256 gives t = -256 and a rate of 384.
    y = yaw_of(sar32(ss - 16 * int32_t{yc}, 4));
  } else if (s < 0) {
    const int32_t v = int32_t{s} + 0x7FFF;
    // The constants meet the slope: v = 51 gives 19 and v = 2999 gives 1125.
    y = v < 51 ? int16_t{19} : v < 3000 ? yaw_of(sar32(-4 * v, 4)) : int16_t{1125};
  } else {
    // (NOT s) x 4 is a 16-bit product: it wraps to 4 (7FFFh - s), the
    // mirror of the -4 (s + 7FFFh) above, running from -1125 at 29768 to
    // -18 at 32716.
    y = s >= 32717 ? int16_t{-18} : s >= 29768 ? yaw_of(sar32(mul16(static_cast<int16_t>(~s), 4), 4)) : int16_t{-1125};
  }

  // 6. Yaw into the turn; ground handling.
  if (airborne) {
    // Within 11.25 degrees of level a body yaw is nearly a heading change, so it joins the heading
    // rate.
    if (mag(pitch0) < 0x800 && mag(roll0) < 0x800) {
      tc = add16(tc, y);
      y = 0;
    }
  } else {
    tc = add16(tc, y);
    const int16_t gr = f(FMD_GROUND_RECOVER);
    // The roll rate aims at wings level, limited to gr either way, and is zeroed once the
    // remaining roll is under the snap angle.
    const auto rt = static_cast<int16_t>(cl(-int32_t{roll0}, -int32_t{gr}, gr));
    if (mag(rt) < f(FMD_SNAP_ROLL)) wr(fm, FM_ROLL_RATE, 0);
    else approach_dt(at(fm, FM_ROLL_RATE), rt, sar16(gr, 2));
    if (f(FMD_ROTATE_SPEED) >= fwd) {
      const int16_t d = sub16(f(FMD_STAND_PITCH), pitch0);
      if (d == 0) wr(fm, FM_PITCH_RATE, 0);
      else approach_dt(at(fm, FM_PITCH_RATE), static_cast<int16_t>(cl(d, -int32_t{gr}, gr)), sar16(gr, 2));
    }
  }

  // 7. Rotation.
  const int16_t pr = rd(fm, FM_PITCH_RATE), rr = rd(fm, FM_ROLL_RATE);
  if (pr != 0 || rr != 0 || y != 0) {
    rotate_by(fm, dt_scale(pr), dt_scale(rr), dt_scale(y));
  } else if (!stalled && mag(pitch0) < FS_SNAP_PITCH && mag(roll0) < f(FMD_SNAP_ROLL)) {
    wr(body, BODY_ROLL, 0);
  }

  // 8. Heading; body velocity after the turn.
  turn_heading(fm, fmd, bv, tc, airborne, pitch0, roll0, heading0);
  const int16_t pitch1 = rd(body, BODY_PITCH), heading1 = rd(body, BODY_HEADING);

  // 9. Stall flags, rewritten whole.
  uint8_t flags = 0;
  // The over-limit bit is consumed here: it stalls the plane for this step and is not carried into
  // the new flags.
  if (flags0 & FMF_OVER_LIMIT) {
    flags = FMF_STALLED;
  } else if (airborne && hold == 0 && an > stall) {
    // A stall begins and ends with the angle itself, with no warning step before it. The hold
    // request prevents it.
    flags = FMF_STALLED;
    // The pitch rate is cleared on entry alone; clearing it on later steps would cancel the
    // recovery push of stage 3.
    if (!stalled) wr(fm, FM_PITCH_RATE, 0);
  } else {
    // Near stall begins above three quarters of the limit, so above 1500 for a limit of 2000.
    flags = stall - (stall >> 2) < an ? FMF_NEAR_STALL : 0;
  }
  const bool stalled_now = (flags & FMF_STALLED) != 0;

  // 10. Lift.
  int32_t k = -1;
  const int32_t ceiling = rd32(fmd, FMD_CEILING);
  if (ceiling != 0 && alt > sub32(ceiling, FS_CEILING_MARGIN)) {
    k = add32(sub32(ceiling, alt), FS_CEILING_BASE);
    if (k < 0) k = 0;
  }
  for (uint16_t i = 0; i < 6; i += 2) wr(force, i, 0);
  if (!stalled_now && hold == 0 && k != 0) {
    const int32_t sum = add16(fwd, f(FMD_LIFT_SPEED_ADD));
    int32_t F = sar32(lm(sum < 0 ? 0 : sum, band(fmd, FMD_LIFT, alt)), 10);
    // Flaps scale the lift instead of shifting the angle: 1000 becomes 1250, or 1125 at half.
    if ((cfg & CFG_FLAPS) >= 2) F += sar32(F, 2);
    else if ((cfg & CFG_FLAPS) == 1) F += sar32(F, 3);
    if (k >= 0) F = sar32(lm(k, F), 12);
    // The slope 600/1024 equals the full model's 75/128.
    const int32_t t = cl(int32_t{sar16(stall, 2)} + sar32(lm(n, 600), 10), -4096, 4096);
    const auto lift = static_cast<int16_t>(sar32(lm(t, F), 12));
    add_smoothed(fm, FM_LIFT, force, SVEC_Z, lift);
  } else {
    wr(fm, FM_LIFT, FM_NOT_FLYING);
  }

  // 11. Side force.
  if (band_words_set(fmd, FMD_SIDE_FORCE, alt) && airborne && s != 0 && hold == 0) {
    // Twice the band value, so the same slip and speed give about double the full model's side
    // force.
    const int32_t sf = sar32(lm(fwd, 2 * int32_t{band(fmd, FMD_SIDE_FORCE, alt)}), 10);
    const auto side = static_cast<int16_t>(sar32(lm(sf, -cl(s, -1500, 1500)), 12));
    add_smoothed(fm, FM_SIDE_FORCE, force, SVEC_X, side);
  } else {
    wr(fm, FM_SIDE_FORCE, FM_NOT_FLYING);
  }

  // 12. Thrust, first engine only.
  int32_t T = thrust_at(fmd, throttle, fwd);
  if (rd(fm, FM_POWER1) < 0) {
    // A negative setting is reset in the state and gives no thrust in this step.
    wr(fm, FM_POWER1, 0);
    T = 0;
  } else {
    T = sar32(lm(T, rd(fm, FM_POWER1)), 10);
  }
  wr(force, SVEC_Y, add16(rd(force, SVEC_Y), static_cast<int16_t>(T)));

  // 13. Gravity: forward always, the rest without the hold request.
  wr(tmp, SVEC_X, 0);
  wr(tmp, SVEC_Y, 0);
  wr(tmp, SVEC_Z, sar32(imul16x16(mass, neg16(static_cast<int16_t>(ds_rd16(KV_GRAVITY)))), 10));
  to_body(fm, tmp, gb);
  // The forward part stays even under the hold request, so a climb still costs speed and a dive
  // gains it.
  wr(force, SVEC_Y, add16(rd(force, SVEC_Y), rd(gb, SVEC_Y)));
  if (hold == 0) {
    wr(force, SVEC_X, add16(rd(force, SVEC_X), rd(gb, SVEC_X)));
    wr(force, SVEC_Z, add16(rd(force, SVEC_Z), rd(gb, SVEC_Z)));
  }

  // 14. Drag.
  int32_t cf = drag_band(fmd, FMD_DRAG_FORWARD, alt);
  if (!airborne) {
    // One and a half times the record's ground drag, with no term for pitch.
    cf += f(FMD_GROUND_DRAG) + sar16(f(FMD_GROUND_DRAG), 1);
  } else if (an <= stall && f(FMD_TURN_DRAG) != 0 && mag(pitch1) < 6000) {
    // The heading change of this step, wrapping at the half turn and capped at 300.
    const int32_t dh = mag(sub16(heading1, heading0));
    cf += sar32(lm(dh < 300 ? dh : 300, f(FMD_TURN_DRAG)), 10);
  }
  add_drag(fm, force, bv, cf, cfg, airborne, fwd, alt);

  // 15. Acceleration and velocity.
  for (uint16_t i = 0; i < 6; i += 2) wr(force, i, ldiv_sat(shl32(rd(force, i), 10), mass));
  // Adds the acceleration to bv, the velocity turn_heading left there, before it is copied to the
  // state.
  fm_integrate_vel(bv, at(fm, FM_VEL_FRAC), force);
  for (uint16_t i = 0; i < 6; i += 2) {
    wr(fm, static_cast<uint16_t>(FM_BODY_VEL + i), rd(bv, i));
    wr(old_world, i, rd(fm, static_cast<uint16_t>(FM_WORLD_VEL + i)));
  }
  vec_rotate(at(fm, FM_BODY_VEL), mat, at(fm, FM_WORLD_VEL));
  // Under the hold request a plane past its stall angle keeps its former climb and does not sink.
  // This must follow vec_rotate, which writes the field, and precede move_body, which uses it.
  if (hold != 0 && an > stall) wr(fm, FM_WORLD_VEL + 4, world_up0 < 0 ? 0 : world_up0);

  // 16. Position, ground contact, displacements.
  move_body(fm, old_world, airborne || throttle > 40 || fwd > 12);
  // A plane on the ground ends the step unstalled, whatever stage 9 decided.
  if (ground_stop(fm, inputs, flags)) flags = static_cast<uint8_t>(flags & ~(FMF_STALLED | FMF_NEAR_STALL));
  ds_wr8(at(fm, FM_FLAGS), flags);
  fm_per_frame_velocity(fm);
  dg_sp = sp;
}
