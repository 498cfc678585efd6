// The full flight model: one (half) frame step of a plane on the work copy
// of its type's data, in the order and with the exact 16-bit arithmetic
// that recorded films replay.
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

// Advances one plane by the time step in KV_DT. Pilot inputs become commands, the commands move
// the pitch and roll rates kept in the state, and the rates turn the body before the forces are
// worked out in its new axes. Lift, side force, thrust, gravity and drag add up in the scratch
// svec force, which becomes an acceleration, then body velocity, world velocity and position. The
// stages depend on their order: turn_heading refreshes the matrix and fills bv for the later ones,
// and the stall flags decide whether lift exists.
constexpr int32_t AOA_DEEP = 12000;       // beyond it the pitch command is 0
// The first angle beyond the edge is 32567, where 7FFFh minus the angle is 200, so the constant
// push joins the falling one without a step. It also covers 8000h, where that difference would
// turn negative.
constexpr int32_t AOA_PUSH_EDGE = 32566;  // beyond it the push is 200
constexpr int32_t AOA_LIMIT = 1200;
constexpr int16_t FLAP_HALF = 546, FLAP_FULL = 1092;
constexpr int32_t SNAP_PITCH = 3639;
// The two add up to 4096, the unit of the lift factor k: full lift at 2600 below the ceiling,
// 1496/4096 at the ceiling, none from 1496 above it.
constexpr int16_t CEILING_MARGIN = 2600, CEILING_BASE = 1496;


int16_t flap_angle(uint8_t cfg) {
  const int f = cfg & CFG_FLAPS;
  return f == 0 ? int16_t{0} : f == 1 ? FLAP_HALF : FLAP_FULL;
}

}  // namespace

void fm_full(uint16_t fm, uint16_t inputs) {
  const auto fmd = static_cast<uint16_t>(rd(fm, FM_FMD));
  const auto body = static_cast<uint16_t>(rd(fm, FM_SHAPE));
  const auto mat = static_cast<uint16_t>(rd(fm, FM_MATRIX));
  auto f = [&](uint16_t off) { return rd(fmd, off); };
  // All scratch svecs, gb in stage 19 included, are released by putting dg_sp back at the end, so
  // a return added in between would leak them.
  const uint16_t sp = dg_sp;
  const uint16_t bv = stk_alloc(SVEC_SIZE), force = stk_alloc(SVEC_SIZE), tmp = stk_alloc(SVEC_SIZE),
                 old_world = stk_alloc(SVEC_SIZE);

  // 1. State and inputs.
  const int16_t pitch0 = rd(body, BODY_PITCH), roll0 = rd(body, BODY_ROLL), heading0 = rd(body, BODY_HEADING);
  int16_t pin = rd(inputs, IN_PITCH);
  const int16_t rin = rd(inputs, IN_ROLL), yin = rd(inputs, IN_YAW), throttle = rd(inputs, IN_THROTTLE);
  const int16_t mass = rd(inputs, IN_MASS), ground = rd(inputs, IN_GROUND_H);
  const uint8_t cfg = ds_rd8(at(inputs, IN_CONFIG));
  const int32_t alt = rd32(body, BODY_ALT);
  const int16_t gear_z = add16(ground, f(FMD_GEAR_HEIGHT));
  // Strictly above, because ground_stop sets the altitude to exactly gear_z and the next step must
  // then count as on the ground.
  const bool airborne = gear_z < alt;
  const int16_t lat = rd(fm, FM_BODY_VEL), fwd = rd(fm, FM_BODY_VEL + 2), up = rd(fm, FM_BODY_VEL + 4);
  uint8_t flags = ds_rd8(at(fm, FM_FLAGS));
  // The state as the step began; stalled_now holds the result of stage 14. The stages before it
  // use the old one.
  const bool stalled = (flags & FMF_STALLED) != 0;

  // 2. Angle of attack and sideslip.
  const auto n = static_cast<int16_t>(atan2_16(fwd, neg16(up)));
  wr(fm, FM_AOA, n);
  auto s = static_cast<int16_t>(atan2_16(fwd, lat));
  // Slip of up to 181, just under one degree, becomes 0, which also switches off the side force in
  // stage 17.
  if (!(s == INT16_MIN || mag(s) > 181)) s = 0;
  const int32_t an = mag(n);

  // 3. Pitch input: pushes halved when steep, pulls reduced in a bank.
  if (pin < 0) {
    if (mag(pitch0) > 4096) pin = sar16(pin, 1);
  } else if (f(FMD_BANK_NOSE_UP) != 0) {
    // k fades to 0 at 45 degrees of pitch and r peaks near 1024 at 90 degrees of bank. With a
    // factor of 1024, level pitch and a bank of 4000h, r is 1023 and x is 599, so a pull of 256
    // drops by 149 to 107.
    const int32_t k = sar32(lm(f(FMD_BANK_NOSE_UP), 1024 - cl(mag(pitch0) >> 3, 0, 1024)), 10);
    const int32_t ar = mag(roll0);
    const int32_t r = ar < 0x4000 ? ar >> 4 : sar32(0x7FFF - ar, 4);
    const int32_t x = sar32(lm(sar32(lm(k, r), 10), 600), 10);
    pin = sub16(pin, sar32(lm(pin, x), 10));
  }

  // 4. Commands.
  const int16_t a = band(fmd, FMD_AUTHORITY, alt);
  auto r = static_cast<int16_t>(sar32(imul16x16(rin, a), 10));
  // A limit of 0 means no limit. Above both this speed and the next one the roll command falls to
  // a sixteenth.
  if (f(FMD_FAST_ROLL) != 0 && f(FMD_FAST_ROLL) < fwd) r = sar16(r, 2);
  auto y = static_cast<int16_t>(sar32(imul16x16(a, neg16(yin)), 10));
  auto p = static_cast<int16_t>(sar32(imul16x16(pin, a), 10));
  if (f(FMD_FAST_ALL) != 0 && f(FMD_FAST_ALL) < fwd) {
    r = sar16(r, 2);
    y = sar16(y, 2);
    p = sar16(p, 2);
  }
  const auto rc = static_cast<int16_t>(cl(r, -256, 256));

  // 5. Roll rate and wings levelling.
  int16_t v = 0;
  if (!(stalled && airborne)) {
    if (airborne) {
      const int16_t t = s15(sar32(imul16x16(f(FMD_ROLL_ASYM), rc), 10));
      // The asymmetry pushes the same way for both directions: with 256, a command of 256 becomes
      // 320 and one of -256 becomes -192.
      const int16_t cmd = r >= 1 ? add16(rc, t) : sub16(rc, t);
      rate_approach(at(fm, FM_ROLL_RATE), static_cast<int16_t>(sar32(imul16x16(f(FMD_ROLL_SCALE), cmd), 8)), f(FMD_ROLL_BUILD),
                    f(FMD_ROLL_RECOVER), f(FMD_ROLL_SCALE));
    }
    if (f(FMD_WINGS_LEVEL) != 0 && mag(pitch0) <= 8191) {
      if (roll0 < 1) {
        int32_t st = dt_scale(f(FMD_WINGS_LEVEL));
        // Levelling from the negative side stops at -1, not 0: a roll of -300 with a step of 400
        // gives 299. Steps under 10 are dropped, and the snap in stage 11 finishes the job.
        const int32_t most = -int32_t{roll0} - 1;
        if (st > most) st = most;
        v = mag(static_cast<int16_t>(st)) > 9 ? static_cast<int16_t>(st) : int16_t{0};
      } else {
        int32_t st = dt_scale(neg16(f(FMD_WINGS_LEVEL)));
        if (st < -int32_t{roll0}) st = -int32_t{roll0};
        v = mag(static_cast<int16_t>(st)) >= 10 ? static_cast<int16_t>(st) : int16_t{0};
      }
    }
  }
  const bool slow_ground = !airborne && f(FMD_ROTATE_SPEED) >= fwd;

  // 6. Pitch rate.
  int32_t cmd = 0, e = 0;
  if (an >= AOA_DEEP) {
    // The push weakens as the flow nears straight from behind. It is divided by 4 below, so the
    // final 200 gives 50 before any feedback scaling.
    e = an > AOA_PUSH_EDGE ? sgn(n) * 200 : sgn(n) * (0x7FFF - an);
  } else {
    cmd = cl(p, -256, 256);
    int32_t lim = AOA_LIMIT;
    const int32_t bank = fold(roll0);
    // The allowed angle of attack shrinks with bank: 688 at a bank of 4096, and 0 from 9600 on. In
    // the air just the excess over it pushes back.
    if (bank > 2048) lim = cl(AOA_LIMIT - (bank >> 3), 0, AOA_LIMIT);
    if (airborne) e = an < lim ? 0 : n - lim * sgn(n);
    else e = n;
  }
  if (!stalled) e = sar32(lm(e, f(FMD_AOA_FEEDBACK)), 10);
  if (!slow_ground) {
    // The sum may reach twice the full command of 256, so the push can outweigh a full pull.
    const int32_t c = cl(cmd - sar32(e, 2), -512, 512);
    rate_approach(at(fm, FM_PITCH_RATE), static_cast<int16_t>(sar32(lm(f(FMD_PITCH_SCALE), c), 8)), f(FMD_PITCH_BUILD),
                  f(FMD_PITCH_RECOVER), f(FMD_PITCH_SCALE));
  }

  // 7. Turn coupling.
  int16_t c = 0;
  const int32_t p58 = (mag(pitch0) >> 1) + (mag(pitch0) >> 3);
  // Five eighths of the pitch must stay under 8192, which ends the coupling beyond a pitch of
  // 13107, about 72 degrees. A right factor of 0 turns it off for left banks too.
  if (!stalled && airborne && f(FMD_YAW_BANK_RIGHT) != 0 && p58 <= 8191) {
    // One and a half times the bank, so the sine is already at its peak from 60 degrees. There,
    // with level pitch and w = 1024, the result is 1024 x 25 / 32 = 800.
    const int32_t g = cl(fold(roll0) + (fold(roll0) >> 1), 0, 0x4000);
    const int32_t k = lm(sin16(static_cast<uint16_t>(g)), 8192 - p58);
    const int32_t w = roll0 < 1 ? f(FMD_YAW_BANK_LEFT) : -int32_t{f(FMD_YAW_BANK_RIGHT)};
    c = k < 0x4000 ? int16_t{0} : static_cast<int16_t>(sar32(lm(sar32(lm(k >> 14, w), 13), 25), 5));
  }

  // 8. Yaw: coordinated yaw, weathervane, ground steering.
  int32_t y0 = (airborne || y != 0) ? y : -int32_t{rc};
  if (!(flags & FMF_HELD)) y0 = static_cast<int16_t>(y0 + sar32(imul16x16(rd(fm, FM_TORQUE), throttle), 8));
  const int32_t y1 = sar32(lm(static_cast<int16_t>(y0), 500), 10);
  int32_t aN = 0, bank = 0;
  if (roll0 == INT16_MIN) {
    // 526 is the largest y0 whose y1 stays within 256 (526 x 500 >> 10 = 256, while 527 gives
    // 257), so this is the upper clamp.
    aN = y0 > 526 ? 256 : y1;
    if (aN < -256) aN = -256;
  } else {
    // Up to half as much again with wings level, nothing extra from 45 degrees of bank: y0 = 256
    // gives 125 + 62 = 187.
    aN = y1 + sar32(lm(y1, 8192 - (mag(roll0) < 8192 ? mag(roll0) : 8192)), 14);
    aN = cl(aN, -256, 256);
    bank = fold(roll0);
  }
  int32_t demand = 0;
  if (s >= -11999 && s <= 11999) {
    int32_t m = s;
    const int16_t vb = f(FMD_VANE_BANK);
    // Slip counts less as the bank nears vb and not at all beyond it. A vb of 0 keeps the full
    // slip, which also keeps the division away from 0.
    if (!(vb == 0 || stalled)) m = bank <= vb ? lm(s, vb - bank) / vb : 0;
    demand = lm(airborne ? aN : 2 * aN, 16) - m;
  } else if (s == INT16_MIN) {
    demand = 100;
  } else if (s < -11999) {
    // The bounds are on s + 7FFFh, the mirror of 29768..32716 below: the
    // push rises from 100 through 2 (s + 7FFFh) to 6000 without a step.
    const int32_t back = int32_t{s} + 0x7FFF;
    demand = back < 51 ? 100 : back <= 2999 ? 2 * back : 6000;
  } else if (s <= 29767) {
    demand = -6000;
  } else if (s <= 32716) {
    // The cast wraps on purpose of the formula: 29768 gives 59538 - 65536 = -5998 and 32716 gives
    // -102, close to the constants on both sides.
    demand = static_cast<int16_t>(2 * s + 2);
  } else {
    demand = -100;
  }
  auto q = static_cast<int16_t>(sar32(lm(static_cast<int16_t>(demand), f(FMD_YAW_SCALE)), 10));
  if (!airborne) {
    const auto quarter = static_cast<int16_t>(f(FMD_ROTATE_SPEED) >> 2);
    // Below a quarter of the rotation speed the steering shrinks with speed, so a standing plane
    // does not swing round.
    if (fwd < quarter) q = ldiv_sat(imul16x16(q, fwd), quarter);
    c = add16(c, q);
    q = 0;
  } else if (mag(pitch0) < 2048 && mag(roll0) <= 2047) {
    // Near level flight the body's yaw axis is almost vertical, so the yaw goes into the heading
    // rate; otherwise q stays a turn about the body axis.
    c = add16(c, q);
    q = 0;
  }

  // 9. Gyroscopic term.
  int16_t eg = 0;
  if (throttle != 0) {
    const int32_t ar = mag(roll0);
    const int32_t x = ar <= 0x4000 ? sar32(lm(c, ar), 14) : sar32(lm(c, 0x7FFF - ar), 14);
    const auto x16 = static_cast<int16_t>(x);
    // 8000h has no positive 16-bit counterpart, hence 7FFFh.
    const int16_t g = add16(x16 == INT16_MIN ? 0x7FFF : static_cast<int16_t>(mag(x16)), rd(fm, FM_PITCH_RATE));
    if (g != 0 && f(FMD_GYRO) != 0)
      eg = static_cast<int16_t>(sar32(lm(g, sar32(imul16x16(throttle, f(FMD_GYRO)), 8)), 10));
  }

  // 10. Ground handling.
  if (!airborne) {
    flags = static_cast<uint8_t>(flags & ~FMF_STALLED);
    const int16_t gr = f(FMD_GROUND_RECOVER);
    const auto rt = static_cast<int16_t>(cl(-int32_t{roll0}, -int32_t{gr}, gr));
    if (mag(rt) < f(FMD_SNAP_ROLL)) wr(fm, FM_ROLL_RATE, 0);
    else approach_dt(at(fm, FM_ROLL_RATE), rt, sar16(gr, 2));
    if (slow_ground) {
      const int16_t d = sub16(f(FMD_STAND_PITCH), pitch0);
      if (d == 0) wr(fm, FM_PITCH_RATE, 0);
      else approach_dt(at(fm, FM_PITCH_RATE), static_cast<int16_t>(cl(d, -int32_t{gr}, gr)), sar16(gr, 2));
    }
  }

  // 11. Rotation.
  const int16_t pr = rd(fm, FM_PITCH_RATE), rr = rd(fm, FM_ROLL_RATE);
  const bool turns = eg != 0 || q != 0 || v != 0 || pr != 0 || rr != 0;
  if (turns) rotate_by(fm, dt_scale(pr), add16(v, dt_scale(rr)), dt_scale(add16(eg, q)));
  // Holds as well when the levelling step v was the sole turn. A small roll at moderate pitch is
  // then set to exactly 0.
  if ((!turns || (pr == 0 && rr == 0 && eg == 0 && q == 0)) && !(flags & FMF_STALLED)) {
    const int16_t pn = rd(body, BODY_PITCH), rn = rd(body, BODY_ROLL);
    if (mag(pn) <= SNAP_PITCH && mag(rn) < f(FMD_SNAP_ROLL)) wr(body, BODY_ROLL, 0);
  }

  // 12. Heading from the coordinated rate.
  const int16_t old_rate = rd(fm, FM_HEADING_RATE);
  // A growing rate is eased in, a shrinking one taken at once: from 100 toward 200 gives 125, from
  // 200 toward 100 gives 100.
  const int16_t rate = mag(old_rate) < mag(c) ? static_cast<int16_t>(sar32(c + 3 * int32_t{old_rate}, 2)) : c;
  // 13. Body velocity after the turn.
  turn_heading(fm, fmd, bv, rate, airborne, pitch0, roll0, heading0);
  const int16_t pitch1 = rd(body, BODY_PITCH), heading1 = rd(body, BODY_HEADING);

  // 14. Stall flags.
  const int16_t stall = f(FMD_STALL_AOA);
  bool skip = false;
  if (f(FMD_STALL_MODEL) == 0 || !airborne) {
    flags = static_cast<uint8_t>(flags & ~FMF_STALLED);
  } else if ((flags & FMF_STALLED) && (flags & FMF_HELD)) {
    if (flags & FMF_OVER_LIMIT) flags = static_cast<uint8_t>((flags | FMF_STALLED) & ~FMF_HELD);
    skip = true;
  } else if (flags & FMF_STALLED) {
    if (!(an > stall)) flags = static_cast<uint8_t>(flags & ~FMF_STALLED);
  } else if ((flags & FMF_NEAR_STALL) && an > stall) {
    flags = static_cast<uint8_t>((flags | FMF_STALLED) & ~FMF_HELD);
    wr(fm, FM_PITCH_RATE, 0);
  }
  if (!skip) {
    // Overrides everything above, on the ground too, so an overstressed plane stays stalled: this
    // model does not clear FMF_OVER_LIMIT.
    if (flags & FMF_OVER_LIMIT) {
      flags = static_cast<uint8_t>(((flags | FMF_STALLED) & ~FMF_HELD) & ~FMF_NEAR_STALL);
    } else if (!(flags & FMF_STALLED) && airborne) {
      flags = static_cast<uint8_t>(stall - (stall >> 2) < an ? flags | FMF_NEAR_STALL : flags & ~FMF_NEAR_STALL);
    } else {
      flags = static_cast<uint8_t>(flags & ~FMF_NEAR_STALL);
    }
  }
  const bool stalled_now = (flags & FMF_STALLED) != 0;

  // 15. Ceiling.
  int32_t k = -1;
  const int32_t ceiling = rd32(fmd, FMD_CEILING);
  if (ceiling != 0 && alt > sub32(ceiling, CEILING_MARGIN)) {
    k = add32(sub32(ceiling, alt), CEILING_BASE);
    if (k < 0) k = 0;
  }

  // 16. Lift.
  for (uint16_t i = 0; i < 6; i += 2) wr(force, i, 0);
  // On the ground lift needs more than twice the rotation speed and a nose-up command. The marker
  // stored here makes the next lift start unsmoothed.
  if ((!airborne && (fwd <= 2 * int32_t{f(FMD_ROTATE_SPEED)} || cmd < 1)) || stalled_now || an > stall || k == 0) {
    wr(fm, FM_LIFT, FM_NOT_FLYING);
  } else {
    const int32_t sum = add16(fwd, f(FMD_LIFT_SPEED_ADD));
    // Dividing by the cosine turns the forward speed into speed along the flight path; the limit
    // of 22.5 degrees keeps the divisor well above 0.
    const int16_t u = ldiv_sat(shl32(sum < 0 ? 0 : sum, 14), cos16(static_cast<uint16_t>(cl(n, -4096, 4096))));
    const int32_t F = imul16x16(u, band(fmd, FMD_LIFT, alt));
    // 4096 is the full coefficient. A stall angle of 2000, n = 1000 and half flaps give 500 + 905
    // = 1405, about a third.
    const int32_t t = cl(int32_t{sar16(stall, 2)} + sar32(lm(add16(n, flap_angle(cfg)), 75), 7), -4096, 4096);
    const int32_t base = k < 0 ? sar32(F, 10) : sar32(lm(k, sar32(F, 10)), 12);
    const auto lift = static_cast<int16_t>(sar32(lm(base, t), 12));
    add_smoothed(fm, FM_LIFT, force, SVEC_Z, lift);
  }

  // 17. Side force.
  if (band_words_set(fmd, FMD_SIDE_FORCE, alt) && !stalled_now && s != 0 && airborne) {
    const int32_t sf = sar32(imul16x16(band(fmd, FMD_SIDE_FORCE, alt), fwd), 10);
    const auto side = static_cast<int16_t>(sar32(lm(sf, -cl(s, -1500, 1500)), 12));
    add_smoothed(fm, FM_SIDE_FORCE, force, SVEC_X, side);
  } else {
    wr(fm, FM_SIDE_FORCE, FM_NOT_FLYING);
  }

  // 18. Thrust.
  int32_t T = thrust_at(fmd, throttle, fwd);
  const int16_t p1 = rd(fm, FM_POWER1), p2 = rd(fm, FM_POWER2);
  // With two or more engines the mean counts: 1024 and 0 give 512, half thrust.
  T = f(FMD_ENGINES) <= 1 ? sar32(lm(T, p1), 10) : sar32(lm(T, sar32(int32_t{p1} + p2, 1)), 10);
  wr(force, SVEC_Y, add16(rd(force, SVEC_Y), static_cast<int16_t>(T)));

  // 19. Gravity in body axes.
  wr(tmp, SVEC_X, 0);
  wr(tmp, SVEC_Y, 0);
  wr(tmp, SVEC_Z, sar32(imul16x16(mass, neg16(static_cast<int16_t>(ds_rd16(KV_GRAVITY)))), 10));
  const uint16_t gb = stk_alloc(SVEC_SIZE);
  to_body(fm, tmp, gb);
  for (uint16_t i = 0; i < 6; i += 2) wr(force, i, add16(rd(force, i), rd(gb, i)));

  // 20. Drag.
  int32_t cf = drag_band(fmd, FMD_DRAG_FORWARD, alt);
  const int32_t ap = mag(pitch1);
  if (!airborne) {
    cf += sar32(lm(ap < 2048 ? ap : 2048, f(FMD_GROUND_PITCH_DRAG)), 11) + f(FMD_GROUND_DRAG);
  } else if (!stalled_now && f(FMD_TURN_DRAG) != 0 && ap <= 5999) {
    // sub16 wraps, so crossing the half turn from 32760 to -32760 counts as 16.
    const int32_t dh = mag(sub16(heading1, heading0));
    cf += sar32(lm(dh < 300 ? dh : 300, f(FMD_TURN_DRAG)), 10);
  }
  add_drag(fm, force, bv, cf, cfg, airborne, fwd, alt);

  // 21. Acceleration and velocity.
  for (uint16_t i = 0; i < 6; i += 2) wr(force, i, ldiv_sat(shl32(rd(force, i), 10), mass));
  fm_integrate_vel(bv, at(fm, FM_VEL_FRAC), force);
  const int16_t lx = rd(bv, SVEC_X);
  // Lateral speed loses one unit toward 0 per step, so a small remainder dies out.
  wr(bv, SVEC_X, lx > 0 ? lx - 1 : lx < 0 ? lx + 1 : 0);
  for (uint16_t i = 0; i < 6; i += 2) {
    wr(fm, static_cast<uint16_t>(FM_BODY_VEL + i), rd(bv, i));
    // Has to be saved before vec_rotate overwrites it, as move_body averages both.
    wr(old_world, i, rd(fm, static_cast<uint16_t>(FM_WORLD_VEL + i)));
  }
  vec_rotate(at(fm, FM_BODY_VEL), mat, at(fm, FM_WORLD_VEL));

  // 22. Position.
  move_body(fm, old_world, airborne || throttle > 40 || fwd > 12);

  // 23. Ground.
  if (ground_stop(fm, inputs, flags)) flags = static_cast<uint8_t>(flags & ~(FMF_STALLED | FMF_NEAR_STALL | FMF_HELD));

  // 24. Structural limit.
  flags = static_cast<uint8_t>(flags & ~FMF_NEAR_LIMIT);
  const int16_t vne = f(FMD_VNE), speed = rd(fm, FM_BODY_VEL + 2);
  if (vne != 0 && ds_rd16(KV_REALISM_SET) != 0) {
    // With a limit of 800 the warning starts above 700. The softened modes 1 and 2 set the limit
    // to 0 and so skip this.
    if (speed > vne) flags = static_cast<uint8_t>((flags | FMF_OVER_LIMIT) & ~FMF_NEAR_LIMIT);
    else if (speed > vne - (vne >> 3)) flags = static_cast<uint8_t>(flags | FMF_NEAR_LIMIT);
  }
  ds_wr8(at(fm, FM_FLAGS), flags);

  // 25. Per-frame displacements.
  fm_per_frame_velocity(fm);
  dg_sp = sp;
}
