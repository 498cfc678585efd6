#include "kit/kit_fm_model.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/mem.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "kit/kit_fmd.h"

namespace kit {

namespace {

// Offsets as the models' rules give them, written as numbers so that a
// wrong constant of the product shows: the body from plane +2, the state
// from plane +100, the control block from plane +172.
constexpr uint16_t FMM_FM = 100, FMM_IN = 172;
constexpr uint16_t FMM_TOUCH_FLAG = 0x5764;

int32_t fmm_mag(int32_t v) { return v < 0 ? -v : v; }
int32_t fmm_sgn(int32_t v) { return v < 0 ? -1 : 1; }
int32_t fmm_clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }
int16_t fmm_i16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }
// The bank folded to 0..4000h.
int32_t fmm_fold(int16_t roll) {
  const int32_t a = fmm_mag(roll);
  return a <= 0x4000 ? a : 0x8000 - a;
}

// The record's words.
struct FmmRec {
  const std::vector<uint8_t>& bytes;
  int32_t alt;
  int32_t w(int off) const { return static_cast<int16_t>(bytes[static_cast<size_t>(off)] | bytes[static_cast<size_t>(off) + 1] << 8); }
  int32_t d(int off) const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(w(off))) | static_cast<uint32_t>(static_cast<uint16_t>(w(off + 2))) << 16);
  }
  // The band of the altitude (limits at or below it, taken as at most 7)
  // and a value by band there: lerp over the band's width with the
  // altitude's own low word as x.
  int band_index() const {
    int n = 0;
    for (size_t i = 1; i < FM_BANDS.size(); ++i) n += FM_BANDS[i] <= alt ? 1 : 0;
    return std::min(n, 7);
  }
  int32_t by_band(int field, int stride = 2) const {
    const int b = band_index();
    const auto x = fmm_i16(alt);
    const auto width = fmm_i16(static_cast<uint16_t>(FM_BANDS[static_cast<size_t>(b) + 1]) - static_cast<uint16_t>(FM_BANDS[static_cast<size_t>(b)]));
    return lerp_map(x, 0, width, fmm_i16(w(field + stride * b)), fmm_i16(w(field + stride * (b + 1))));
  }
  bool both_set(int field) const {
    const int b = band_index();
    return w(field + 2 * b) != 0 && w(field + 2 * (b + 1)) != 0;
  }
};

// x scaled by the frame step: 7FFFh above a product of 7FFFFFh, at least
// -32767.
int16_t fmm_dt(int32_t x, int16_t dt) {
  const int32_t p = static_cast<int32_t>(fmm_i16(x)) * dt;
  if (p > 0x7FFFFF) return 0x7FFF;
  return fmm_i16(std::max(p >> 8, -32767));
}

// Adds to a 1/1024 fraction; the whole unit carried out.
int32_t fmm_carry(int16_t& frac, int32_t add) {
  const int32_t f = frac + add;
  if (f >= 1024) {
    frac = fmm_i16(f - 1024);
    return 1;
  }
  if (f < -1023) {
    frac = fmm_i16(f + 1024);
    return -1;
  }
  frac = fmm_i16(f);
  return 0;
}

// Minus v x min(coef, 800) / 1024, the whole part and the fraction taken
// by magnitude with the product's sign.
int32_t fmm_drag(int16_t v, int32_t coef, int16_t& frac) {
  const int32_t d = v * std::min(coef, int32_t{800});
  const int32_t whole = fmm_sgn(d) * (fmm_mag(d) >> 10);
  const int32_t carry = fmm_carry(frac, fmm_sgn(d) * (fmm_mag(d) & 0x3FF));
  return -(whole + carry);
}

// pos += 70 v / 1024: the whole part by arithmetic shift, the fraction by
// magnitude with v's sign.
void fmm_pos(int32_t& pos, int16_t& frac, int16_t v) {
  const int32_t g = 70 * v;
  const int32_t carry = fmm_carry(frac, fmm_sgn(v) * (fmm_mag(g) & 0x3FF));
  pos = static_cast<int32_t>(static_cast<uint32_t>(pos) + static_cast<uint32_t>((g >> 10) + carry));
}

// The velocity integration: each acceleration scaled by the frame step
// (the whole part by arithmetic shift, the fraction (|p| mod 256) x 4
// negated with a negative whole part: so a negative odd product loses
// half a unit), the fraction carried.
void fmm_integrate(std::array<int16_t, 3>& vel, std::array<int16_t, 3>& frac, const std::array<int32_t, 3>& acc, int16_t dt) {
  for (size_t i = 0; i < 3; ++i) {
    const int32_t p = fmm_i16(acc[i]) * dt;
    int32_t whole = p >> 8;
    int32_t part = (fmm_mag(p) & 0xFF) * 4;
    if (p > 0x7FFFFF) {
      whole = 32767;
      part = 1023;
    } else if (whole < -32767) {
      whole = -32767;
      part = -1023;
    } else if (whole < 0) {
      part = -part;
    }
    vel[i] = fmm_i16(vel[i] + whole + fmm_carry(frac[i], part));
  }
}

// The rate laws. Proportional: m = (target - var) x 256 / scale, its
// magnitude in 32..256, times the build rate away from 0 or the recovery
// rate toward it, over 256, scaled by the step, never past the target.
bool fmm_away(int16_t var, bool rising) { return (var >= 0 && rising) || (var <= 0 && !rising); }
void fmm_move(int16_t& var, int32_t target, int32_t step) {
  var = fmm_i16(target > var ? std::min<int32_t>(var + step, target) : std::max<int32_t>(var - step, target));
}
void fmm_rate(int16_t& var, int32_t target, int32_t build, int32_t recover, int32_t scale, int16_t dt) {
  if (var == target) return;
  const int32_t m = fmm_clamp(fmm_mag(ldiv_sat((target - var) * 256, fmm_i16(scale))), 32, 256);
  const int32_t rate = fmm_away(var, target > var) ? build : recover;
  fmm_move(var, target, fmm_dt((m * rate) >> 8, dt));
}
// The simple law: the build rate away from 0, twice the recovery toward it.
void fmm_rate_simple(int16_t& var, int32_t target, int32_t build, int32_t recover, int16_t dt) {
  if (var == target) return;
  fmm_move(var, target, fmm_away(var, target > var) ? fmm_dt(build, dt) : fmm_dt(2 * recover, dt));
}
// Toward target by at most step (ground handling).
void fmm_toward(int16_t& var, int32_t target, int32_t step) { fmm_move(var, target, step); }

// ---- Geometry through the 3D library's routines, in the scratch area ------

struct FmmGeo {
  uint16_t mat, mat_t, dmat, prod, ang, vin, vout;
  explicit FmmGeo(uint16_t s)
      : mat(s), mat_t(static_cast<uint16_t>(s + 20)), dmat(static_cast<uint16_t>(s + 40)), prod(static_cast<uint16_t>(s + 60)),
        ang(static_cast<uint16_t>(s + 80)), vin(static_cast<uint16_t>(s + 88)), vout(static_cast<uint16_t>(s + 96)) {}
  void put3(uint16_t off, int32_t a, int32_t b, int32_t c) const {
    ds_wr16(off, static_cast<uint16_t>(a));
    ds_wr16(static_cast<uint16_t>(off + 2), static_cast<uint16_t>(b));
    ds_wr16(static_cast<uint16_t>(off + 4), static_cast<uint16_t>(c));
  }
  std::array<int16_t, 3> get3(uint16_t off) const {
    return {static_cast<int16_t>(ds_rd16(off)), static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(off + 2))),
            static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(off + 4)))};
  }
  // The plane's matrix from its angles.
  void build(int16_t pitch, int16_t roll, int16_t heading) const {
    put3(ang, pitch, roll, heading);
    mat_from_angles(ang, mat);
  }
  // Body angles after turning by the delta angles in body axes first.
  std::array<int16_t, 3> turn(int32_t dpitch, int32_t droll, int32_t dheading) const {
    put3(ang, dpitch, droll, dheading);
    mat_from_angles(ang, dmat);
    mat_mul(dmat, mat, prod);
    mat_to_angles(prod, ang);
    return get3(ang);
  }
  std::array<int16_t, 3> to_world(const std::array<int16_t, 3>& v) const {
    put3(vin, v[0], v[1], v[2]);
    vec_rotate(vin, mat, vout);
    return get3(vout);
  }
  std::array<int16_t, 3> to_body(const std::array<int16_t, 3>& v) const {
    for (uint16_t i = 0; i < 19; ++i) ds_wr8(static_cast<uint16_t>(mat_t + i), ds_rd8(static_cast<uint16_t>(mat + i)));
    mat_transpose(mat_t);
    put3(vin, v[0], v[1], v[2]);
    vec_rotate(vin, mat_t, vout);
    return get3(vout);
  }
};

// ---- Stages shared by the two models ---------------------------------------

// What a step reads first: the angles, forward speed and world velocity it
// begins with, the ground test, the stall bit, the angle of attack (stored)
// and the sideslip; the plane's matrix built from the angles.
struct FmmBegin {
  int16_t pitch0, roll0, heading0, fwd0;
  std::array<int16_t, 3> world0;
  bool air, stalled0;
  int16_t n, slip;
};
FmmBegin fmm_begin(const FmmRec& r, FmmState& s, const FmmGeo& geo) {
  geo.build(s.pitch, s.roll, s.heading);
  s.aoa = static_cast<int16_t>(atan2_16(s.body[1], fmm_i16(-s.body[2])));
  return {s.pitch,
          s.roll,
          s.heading,
          s.body[1],
          s.world,
          fmm_i16(s.ground + r.w(152)) < s.pos[2],
          (s.flags & 1) != 0,
          s.aoa,
          static_cast<int16_t>(atan2_16(s.body[1], s.body[0]))};
}

// The touchdown check.
void fmm_ground_contact(const FmmRec& r, FmmState& s) {
  const uint8_t gear = s.config & 0x10;
  if (s.pitch > r.w(164) || s.pitch < r.w(166) || fmm_mag(s.roll) > r.w(162)) {
    const int32_t v = s.body[1];
    const uint8_t sev = v <= r.w(158) / 2 ? 1 : v > r.w(158) ? 3 : 2;
    s.touchdown = std::max(s.touchdown, sev);
  }
  const int32_t sink = -s.world[2];
  if (r.w(160) < sink) {
    const uint8_t sev = 2 * r.w(160) >= sink ? 1 : 4 * r.w(160) < sink ? 3 : 2;
    if (s.touchdown >= sev) {
      if (!gear) s.touchdown_flag = 1;
      return;
    }
    s.touchdown = sev;
  }
  if (gear) return;
  s.touchdown = std::max<uint8_t>(s.touchdown, 1);
  s.touchdown_flag = 1;
}

// The ceiling's lift scale: present within 2600 of the ceiling.
struct FmmCeiling {
  bool present = false;
  int32_t k = 0;
};
FmmCeiling fmm_ceiling(const FmmRec& r, int32_t alt) {
  FmmCeiling c;
  const int32_t ceiling = r.d(176);
  if (ceiling != 0 && alt > ceiling - 2600) {
    c.present = true;
    c.k = std::max(int32_t{0}, ceiling - alt + 1496);
  }
  return c;
}

// A lift or side-force term averaged with the last one unless that was
// 8000h.
int16_t fmm_smooth(int16_t old, int32_t v) {
  return old == -0x8000 ? fmm_i16(v) : fmm_i16(static_cast<int16_t>(fmm_i16(v) + old) >> 1);
}

// "Forward speed" in the force stages is the one the step began with; the
// drag acts on the body velocity as it is then.
int32_t fmm_thrust(const FmmRec& r, const FmmState& s, int16_t fwd) {
  int32_t t = r.w(40) * s.throttle >> 8;
  if (fwd > r.w(204)) t = t * std::max<int32_t>(lerp_map(fmm_i16(fwd), fmm_i16(r.w(204)), fmm_i16(r.w(206)), 1024, 0), 0) >> 10;
  return t;
}

// The forward drag's configuration extras and its rise toward double.
int32_t fmm_forward_coef(const FmmRec& r, const FmmState& s, int32_t coef, bool airborne, int16_t fwd) {
  const uint8_t cfg = s.config;
  if (cfg & 0x04) coef += r.w(200);
  if ((cfg & 3) == 2) coef += r.w(196);
  if ((cfg & 3) == 1) coef += r.w(196) >> 1;
  if ((cfg & 0x08) && !airborne) coef += r.w(202);
  if (cfg & 0x10) coef += r.w(194);
  if (fwd > r.w(208)) coef = coef * lerp_map(fwd, fmm_i16(r.w(208)), fmm_i16(r.w(210)), 1024, 2048) >> 10;
  return coef;
}

void fmm_drag_all(const FmmRec& r, FmmState& s, std::array<int32_t, 3>& force, int32_t fwd_coef) {
  const int32_t coef[3] = {r.by_band(42, 6), fwd_coef, r.by_band(46, 6)};
  for (size_t i = 0; i < 3; ++i) force[i] += fmm_drag(s.body[i], coef[i], s.drag_frac[i]);
}

void fmm_accelerate(FmmState& s, const std::array<int32_t, 3>& force, int16_t dt) {
  std::array<int32_t, 3> acc{};
  for (size_t i = 0; i < 3; ++i) acc[i] = ldiv_sat(force[i] * 1024, s.mass);
  fmm_integrate(s.body, s.vel_frac, acc, dt);
}

// Position by the mean of the old and new world velocities when moving,
// else every velocity 0; then the ground; then the per-frame
// displacements (structural limit between the two in the full model).
void fmm_move_body(FmmState& s, const std::array<int16_t, 3>& world0, bool moving, int16_t dt) {
  if (moving) {
    for (size_t i = 0; i < 3; ++i) fmm_pos(s.pos[i], s.pos_frac[i], fmm_dt((world0[i] + s.world[i]) >> 1, dt));
  } else {
    s.body = {};
    s.world = {};
  }
}
void fmm_ground(const FmmRec& r, FmmState& s, const FmmGeo& geo, uint8_t clear) {
  const int32_t rest = fmm_i16(s.ground + r.w(152));
  if (s.pos[2] > rest) return;
  fmm_ground_contact(r, s);
  s.pos[2] = rest;
  s.world[2] = std::max<int16_t>(s.world[2], 0);
  s.body = geo.to_body(s.world);
  s.body[0] = 0;
  s.flags &= static_cast<uint8_t>(~clear);
}
void fmm_displace(FmmState& s) {
  for (size_t i = 0; i < 3; ++i) {
    s.disp[i] = fmm_i16(s.body[i] * 70 >> 10);
    s.disp[3 + i] = fmm_i16(s.world[i] * 70 >> 10);
  }
}

// The ground handling of the roll and pitch rates.
void fmm_ground_rates(const FmmRec& r, FmmState& s, int16_t roll0, int16_t pitch0, int16_t fwd0, int16_t dt) {
  const int32_t lim = r.w(168);
  const int32_t target = fmm_clamp(-roll0, -lim, lim);
  if (fmm_mag(target) < r.w(188))
    s.roll_rate = 0;
  else
    fmm_toward(s.roll_rate, target, fmm_dt(lim / 4, dt));
  if (r.w(170) >= fwd0) {
    const int32_t diff = r.w(154) - pitch0;
    if (diff == 0)
      s.pitch_rate = 0;
    else
      fmm_toward(s.pitch_rate, fmm_clamp(diff, -lim, lim), fmm_dt(lim / 4, dt));
  }
}

// The heading turned, the nose held on the ground, the body velocity
// re-derived when an angle moved beyond its low four bits.
void fmm_heading(const FmmRec& r, FmmState& s, const FmmGeo& geo, bool airborne, int16_t pitch0, int16_t roll0, int16_t heading0,
                 int16_t dt) {
  s.heading = fmm_i16(s.heading + fmm_dt(s.heading_rate, dt));
  if (!airborne && s.pitch > r.w(154)) {
    s.pitch = fmm_i16(r.w(154));
    s.pitch_rate = 0;
  }
  const auto moved = [](int16_t a, int16_t b) { return static_cast<uint16_t>(a ^ b) > 15; };
  if (moved(pitch0, s.pitch) || moved(roll0, s.roll) || moved(heading0, s.heading)) {
    geo.build(s.pitch, s.roll, s.heading);
    s.body = geo.to_body(s.world);
  }
}

}  // namespace

// ---- The full model ------------------------------------------------------------

FmmState fmm_full(FmmState s, const std::vector<uint8_t>& fmd, const FmmEnv& env) {
  const FmmRec r{fmd, s.pos[2]};
  const FmmGeo geo(env.scratch);
  const int16_t dt = env.dt;
  const auto [pitch0, roll0, heading0, fwd0, world0, air, stalled0, n, slip] = fmm_begin(r, s, geo);

  // The sideslip kept beyond 181, or at 8000h.
  const int16_t side = (slip == -0x8000 || fmm_mag(slip) > 181) ? slip : 0;

  // Pitch input: a push halved beyond 4096 of pitch; a pull reduced in a
  // bank, the bank test on |roll|.
  int32_t pin = s.pitch_in;
  if (pin < 0 && fmm_mag(pitch0) > 4096) pin >>= 1;
  if (pin > 0 && r.w(190) != 0) {
    const int32_t k = r.w(190) * (1024 - std::min(fmm_mag(pitch0) >> 3, int32_t{1024})) >> 10;
    const int32_t ar = fmm_mag(roll0);
    const int32_t x = ar < 0x4000 ? ar >> 4 : (0x7FFF - ar) >> 4;
    pin -= pin * ((((k * x) >> 10) * 600) >> 10) >> 10;
  }

  // Commands by the authority at this altitude.
  const int32_t a = r.by_band(98);
  int32_t rcmd = s.roll_in * a >> 10;
  if (r.w(198) != 0 && r.w(198) < fwd0) rcmd >>= 2;
  int32_t ycmd = a * -s.yaw_in >> 10;
  int32_t pcmd = pin * a >> 10;
  if (r.w(192) != 0 && r.w(192) < fwd0) {
    rcmd >>= 2;
    ycmd >>= 2;
    pcmd >>= 2;
  }
  const int32_t rc = fmm_clamp(rcmd, -256, 256);

  // Roll rate, with the asymmetry as a 15-bit value added to a right roll
  // and taken from a left one; wings levelling.
  int32_t level = 0;
  if (!stalled0 && air) {
    int32_t t = (r.w(130) * rc >> 10) & 0x7FFF;
    if (t >= 0x4000) t -= 0x8000;
    const int32_t target = rcmd >= 1 ? r.w(124) * (rc + t) >> 8 : r.w(124) * (rc - t) >> 8;
    fmm_rate(s.roll_rate, target, r.w(116), r.w(118), r.w(124), dt);
  }
  if (!(stalled0 && air) && r.w(134) != 0 && fmm_mag(pitch0) <= 8191) {
    int32_t v = fmm_dt(roll0 < 1 ? r.w(134) : -r.w(134), dt);
    v = roll0 < 1 ? std::min<int32_t>(v, -roll0 - 1) : std::max<int32_t>(v, -roll0);
    const bool keep = roll0 < 1 ? fmm_mag(v) > 9 : fmm_mag(v) >= 10;
    level = keep ? v : 0;
  }

  // Pitch rate: command less a quarter of the angle-of-attack excess.
  {
    int32_t cmd = 0, e = 0;
    const int32_t an = fmm_mag(n);
    if (an >= 12000) {
      e = an > 32566 ? fmm_sgn(n) * 200 : fmm_sgn(n) * (0x7FFF - an);
    } else {
      cmd = fmm_clamp(pcmd, -256, 256);
      const int32_t bank = fmm_fold(roll0);
      const int32_t lim = bank > 2048 ? std::max(int32_t{0}, 1200 - (bank >> 3)) : 1200;
      if (air)
        e = an < lim ? 0 : n - lim * fmm_sgn(n);
      else
        e = n;
    }
    if (!stalled0) e = e * r.w(132) >> 10;
    if (air || r.w(170) < fwd0)
      fmm_rate(s.pitch_rate, r.w(126) * fmm_clamp(cmd - (e >> 2), -512, 512) >> 8, r.w(120), r.w(122), r.w(126), dt);
  }

  // Turn coupling from the bank: 5/8 |pitch| read as (|p| >> 1) + (|p| >> 3).
  int32_t c = 0;
  {
    const int32_t ap = fmm_mag(pitch0);
    const int32_t p58 = (ap >> 1) + (ap >> 3);
    if (!stalled0 && air && r.w(182) != 0 && p58 <= 8191) {
      const int32_t bank = fmm_fold(roll0);
      const int32_t g = std::min(bank + (bank >> 1), int32_t{0x4000});
      const int32_t k = sin16(static_cast<uint16_t>(g)) * (8192 - p58);
      const int32_t w = roll0 < 1 ? r.w(184) : -r.w(182);
      c = k < 0x4000 ? 0 : ((((k >> 14) * w) >> 13) * 25) >> 5;
    }
  }

  // Yaw: the demand from the yaw command (or ground steering) and the
  // torque, less the weathervane; beyond 12000 of sideslip fixed pushes.
  int32_t q = 0;
  {
    int32_t y0 = (air || ycmd != 0) ? ycmd : -rc;
    if (!(s.flags & 4)) y0 += s.torque * s.throttle >> 8;
    const int32_t y1 = y0 * 500 >> 10;
    int32_t an = 0, bank = 0;
    if (roll0 == -0x8000) {
      an = std::max(y0 > 526 ? int32_t{256} : y1, int32_t{-256});
    } else {
      an = std::max(std::min(y1 + ((y1 * (8192 - std::min(fmm_mag(roll0), int32_t{8192}))) >> 14), int32_t{256}), int32_t{-256});
      bank = fmm_fold(roll0);
    }
    int32_t demand = 0;
    if (side != -0x8000 && side >= -11999 && side <= 11999) {
      int32_t m = 0;
      if (r.w(136) == 0 || stalled0)
        m = side;
      else if (bank <= r.w(136))
        m = side * (r.w(136) - bank) / r.w(136);
      demand = (air ? an : 2 * an) * 16 - m;
    } else if (side == -0x8000) {
      demand = 100;
    } else if (side < -11999) {
      const int32_t v = side + 0x7FFF;
      demand = v < 51 ? 100 : v <= 2999 ? 2 * v : 6000;
    } else if (side <= 29767) {
      demand = -6000;
    } else if (side <= 32716) {
      demand = fmm_i16(2 * side + 2);
    } else {
      demand = -100;
    }
    q = demand * r.w(128) >> 10;
    if (!air && fwd0 < r.w(170) / 4) q = q * fwd0 / (r.w(170) / 4);
    if (!air || (fmm_mag(pitch0) < 2048 && fmm_mag(roll0) <= 2047)) {
      c += q;
      q = 0;
    }
  }

  // Gyroscopic term.
  int32_t gyro = 0;
  if (s.throttle != 0) {
    const int32_t ar = fmm_mag(roll0);
    const int32_t f = ar <= 0x4000 ? (c * ar) >> 14 : (c * (0x7FFF - ar)) >> 14;
    const int32_t g = (f == -0x8000 ? 0x7FFF : fmm_mag(f)) + s.pitch_rate;
    gyro = (g != 0 && r.w(138) != 0) ? (g * (s.throttle * r.w(138) >> 8)) >> 10 : 0;
  }

  if (!air) {
    s.flags &= static_cast<uint8_t>(~1);
    fmm_ground_rates(r, s, roll0, pitch0, fwd0, dt);
  }

  // Rotation, or the wings snapped level.
  if (gyro != 0 || q != 0 || level != 0 || s.pitch_rate != 0 || s.roll_rate != 0) {
    const auto ang = geo.turn(fmm_dt(s.pitch_rate, dt), fmm_i16(level + fmm_dt(s.roll_rate, dt)), fmm_dt(gyro + q, dt));
    s.pitch = ang[0];
    s.roll = ang[1];
    s.heading = ang[2];
  } else if (!(s.flags & 1) && fmm_mag(s.pitch) <= 3639 && fmm_mag(s.roll) < r.w(188)) {
    s.roll = 0;
  }

  // Heading rate smoothed toward a larger coupling.
  {
    const int16_t old = s.heading_rate;
    s.heading_rate = fmm_mag(old) < fmm_mag(c) ? fmm_i16((c + 3 * old) >> 2) : fmm_i16(c);
  }
  fmm_heading(r, s, geo, air, pitch0, roll0, heading0, dt);

  // Stall flags.
  {
    const int32_t an = fmm_mag(n);
    const int32_t stall = r.w(2);
    uint8_t f = s.flags;
    bool done = false;
    if (r.w(142) != 0 && air) {
      if ((f & 1) && (f & 4)) {
        if (f & 0x10) f = static_cast<uint8_t>((f | 1) & ~4);
        done = true;
      } else if (f & 1) {
        if (an <= stall) f &= static_cast<uint8_t>(~1);
      } else if ((f & 2) && an > stall) {
        f = static_cast<uint8_t>((f | 1) & ~4);
        s.pitch_rate = 0;
      }
    } else {
      f &= static_cast<uint8_t>(~1);
    }
    if (!done) {
      if (f & 0x10)
        f = static_cast<uint8_t>((f | 1) & ~6);
      else if (!(f & 1) && air)
        f = static_cast<uint8_t>((f & ~2) | (stall - (stall >> 2) < an ? 2 : 0));
      else
        f &= static_cast<uint8_t>(~2);
    }
    s.flags = f;
  }
  const bool stalled = s.flags & 1;

  std::array<int32_t, 3> force{};
  const FmmCeiling ceil = fmm_ceiling(r, s.pos[2]);
  const int32_t fwd = fwd0;

  // Lift.
  if (!((!air && (fwd <= 2 * r.w(170) || pcmd < 1)) || stalled || fmm_mag(n) > r.w(2) || (ceil.present && ceil.k == 0))) {
    const int32_t u = ldiv_sat(std::max(fwd + r.w(212), int32_t{0}) << 14, cos16(static_cast<uint16_t>(fmm_clamp(n, -4096, 4096))));
    const int32_t big = u * r.by_band(4);
    const int32_t flap = (s.config & 3) == 1 ? 546 : (s.config & 3) == 2 ? 1092 : 0;
    const int32_t t = fmm_clamp((r.w(2) >> 2) + (((n + flap) * 75) >> 7), -4096, 4096);
    const int32_t scaled = ceil.present ? (ceil.k * (big >> 10)) >> 12 : big >> 10;
    s.lift = fmm_smooth(s.lift, (scaled * t) >> 12);
    force[2] += s.lift;
  } else {
    s.lift = -0x8000;
  }

  // Side force; none (8000h) when it does not apply.
  if (r.both_set(22) && !stalled && side != 0 && air) {
    s.side = fmm_smooth(s.side, ((r.by_band(22) * fwd) >> 10) * -fmm_clamp(side, -1500, 1500) >> 12);
    force[0] += s.side;
  } else {
    s.side = -0x8000;
  }

  // Thrust.
  {
    const int32_t t = fmm_thrust(r, s, fwd0);
    force[1] += r.w(144) <= 1 ? t * s.power1 >> 10 : t * ((s.power1 + s.power2) >> 1) >> 10;
  }

  // Gravity in body axes.
  {
    const auto g = geo.to_body({0, 0, fmm_i16(s.mass * -66 >> 10)});
    for (size_t i = 0; i < 3; ++i) force[i] += g[i];
  }

  // Drag.
  {
    int32_t cf = r.by_band(44, 6);
    if (!air)
      cf += (std::min(fmm_mag(s.pitch), int32_t{2048}) * r.w(172) >> 11) + r.w(96);
    else if (!stalled && r.w(186) != 0 && fmm_mag(s.pitch) <= 5999)
      cf += std::min(fmm_mag(fmm_i16(s.heading - heading0)), int32_t{300}) * r.w(186) >> 10;
    fmm_drag_all(r, s, force, fmm_forward_coef(r, s, cf, air, fwd0));
  }

  // Velocity, the lateral one decaying by 1, and the world velocity.
  fmm_accelerate(s, force, dt);
  if (s.body[0] > 0) --s.body[0];
  else if (s.body[0] < 0) ++s.body[0];
  s.world = geo.to_world(s.body);

  fmm_move_body(s, world0, air || s.throttle > 40 || fwd0 > 12, dt);
  fmm_ground(r, s, geo, 7);

  // Structural limit.
  s.flags &= static_cast<uint8_t>(~8);
  if (r.w(174) != 0 && env.limit_on != 0) {
    if (s.body[1] > r.w(174))
      s.flags = static_cast<uint8_t>((s.flags | 0x10) & ~8);
    else if (s.body[1] > r.w(174) - (r.w(174) >> 3))
      s.flags |= 8;
  }
  fmm_displace(s);
  return s;
}

// ---- The simple model --------------------------------------------------------

FmmState fmm_simple(FmmState s, const std::vector<uint8_t>& fmd, const FmmEnv& env, int16_t hold, int16_t power) {
  const FmmRec r{fmd, s.pos[2]};
  const FmmGeo geo(env.scratch);
  const int16_t dt = env.dt;
  const auto [pitch0, roll0, heading0, fwd0, world0, air, stalled0, n, slip] = fmm_begin(r, s, geo);
  const int32_t a = r.by_band(98);

  // Roll rate, the asymmetry negated for a left roll.
  if (air && !stalled0) {
    int32_t rcmd = s.roll_in * a >> 10;
    if (r.w(198) != 0 && r.w(198) < fwd0) rcmd >>= 2;
    const int32_t rc = fmm_clamp(rcmd, -256, 256);
    int32_t t = r.w(130) * rc >> 10;
    if (rc < 1) t = -t;
    fmm_rate_simple(s.roll_rate, r.w(124) * (rc + t) >> 8, r.w(116), r.w(118), dt);
  }

  // Pitch rate: the command, or while stalled the recovery push.
  if (air || r.w(170) < fwd0) {
    int32_t cmd = 0;
    if (stalled0) {
      const int32_t an = fmm_mag(n);
      if (an <= 12000)
        cmd = fmm_clamp(-(n >> 2), -512, 512);
      else if (0x7FFF - an <= 200)
        cmd = -fmm_sgn(n) * 50;
      else
        cmd = -fmm_sgn(n) * std::min((0x7FFF - an) >> 2, int32_t{512});
    } else {
      cmd = fmm_clamp(s.pitch_in * a >> 10, -256, 256);
    }
    fmm_rate_simple(s.pitch_rate, r.w(126) * cmd >> 8, r.w(120), r.w(122), dt);
  }

  // Turn coupling, scaled by the engine power.
  int32_t tc = 0;
  if (air && !stalled0) {
    const int32_t pp = pitch0 > 0 ? pitch0 : (fmm_mag(pitch0) >> 1) + (fmm_mag(pitch0) >> 3);
    if (pp < 0x2000) {
      const int32_t k = ((0x2000 - pp) * sin16(static_cast<uint16_t>(fmm_fold(roll0)))) >> 14;
      const int32_t k2 = k + (k >> 1);
      const int32_t w = roll0 < 1 ? r.w(184) : -r.w(182);
      tc = k2 < 1 ? 0 : (((w * power) >> 10) * k2) >> 13;
    }
  }
  s.turn_coupling = fmm_i16(tc);

  // Yaw from the sideslip and the yaw command.
  int32_t y = 0;
  {
    const auto yaw_of = [](int32_t t4) { return ((-(t4 >> 4)) >> 1) - (t4 >> 4); };
    if (slip == -0x8000) {
      y = 19;
    } else if (slip > -12000 && slip < 12000) {
      const int32_t yc = fmm_clamp(-s.yaw_in * a >> 10, -256, 256);
      int32_t sl = slip;
      if (!stalled0 && (fmm_fold(roll0) > r.w(136) || fmm_mag(slip) < 182)) sl = 0;
      const int32_t t = (sl - 16 * yc) >> 4;
      y = ((-t) >> 1) - t;
    } else if (slip <= -12000) {
      const int32_t v = slip + 0x7FFF;
      y = v < 51 ? 19 : v < 3000 ? yaw_of(-4 * v) : 1125;
    } else {
      y = slip >= 32717 ? -18 : slip >= 29768 ? yaw_of(fmm_i16(static_cast<uint16_t>(~slip) * 4)) : -1125;
    }
  }
  if (air && fmm_mag(pitch0) < 0x800 && fmm_mag(roll0) < 0x800) {
    tc += y;
    y = 0;
  }
  if (!air) {
    tc += y;
    fmm_ground_rates(r, s, roll0, pitch0, fwd0, dt);
  }

  if (s.pitch_rate != 0 || s.roll_rate != 0 || y != 0) {
    const auto ang = geo.turn(fmm_dt(s.pitch_rate, dt), fmm_dt(s.roll_rate, dt), fmm_dt(y, dt));
    s.pitch = ang[0];
    s.roll = ang[1];
    s.heading = ang[2];
  } else if (!(s.flags & 1) && fmm_mag(s.pitch) < 3640 && fmm_mag(s.roll) < r.w(188)) {
    s.roll = 0;
  }
  s.heading_rate = fmm_i16(tc);
  fmm_heading(r, s, geo, air, pitch0, roll0, heading0, dt);

  // Stall flags, rewritten whole.
  {
    const int32_t an = fmm_mag(n), stall = r.w(2);
    const uint8_t old = s.flags;
    if (old & 0x10) {
      s.flags = 1;
    } else if (air && !hold && an > stall) {
      s.flags = 1;
      if (!(old & 1)) s.pitch_rate = 0;
    } else {
      s.flags = stall - (stall >> 2) < an ? 2 : 0;
    }
  }
  const bool stalled = s.flags & 1;

  std::array<int32_t, 3> force{};
  const FmmCeiling ceil = fmm_ceiling(r, s.pos[2]);
  const int32_t fwd = fwd0;

  // Lift: speed times the band's factor, flaps by 1.25 or 1.125.
  if (!stalled && !hold && !(ceil.present && ceil.k == 0)) {
    int32_t big = std::max(fwd + r.w(212), int32_t{0}) * r.by_band(4) >> 10;
    if ((s.config & 3) == 2) big += big >> 2;
    if ((s.config & 3) == 1) big += big >> 3;
    if (ceil.present) big = ceil.k * big >> 12;
    const int32_t t = fmm_clamp((r.w(2) >> 2) + (n * 600 >> 10), -4096, 4096);
    s.lift = fmm_smooth(s.lift, t * big >> 12);
    force[2] += s.lift;
  } else {
    s.lift = -0x8000;
  }

  // Side force at twice the band's factor; none (8000h) when it does not
  // apply.
  if (r.both_set(22) && air && slip != 0 && !hold) {
    s.side = fmm_smooth(s.side, ((fwd * (2 * r.by_band(22)) >> 10) * -fmm_clamp(slip, -1500, 1500)) >> 12);
    force[0] += s.side;
  } else {
    s.side = -0x8000;
  }

  // Thrust of the first engine; a negative factor is cleared.
  {
    int32_t t = fmm_thrust(r, s, fwd0);
    if (s.power1 < 0) {
      s.power1 = 0;
      t = 0;
    } else {
      t = t * s.power1 >> 10;
    }
    force[1] += t;
  }

  // Gravity: forward always, the rest without the hold request.
  {
    const auto g = geo.to_body({0, 0, fmm_i16(s.mass * -66 >> 10)});
    force[1] += g[1];
    if (!hold) {
      force[0] += g[0];
      force[2] += g[2];
    }
  }

  // Drag: 1.5 x the rolling drag on the ground, turn drag within the stall
  // angle.
  {
    int32_t cf = r.by_band(44, 6);
    if (!air)
      cf += r.w(96) + (r.w(96) >> 1);
    else if (fmm_mag(n) <= r.w(2) && r.w(186) != 0 && fmm_mag(s.pitch) < 6000)
      cf += std::min(fmm_mag(fmm_i16(s.heading - heading0)), int32_t{300}) * r.w(186) >> 10;
    fmm_drag_all(r, s, force, fmm_forward_coef(r, s, cf, air, fwd0));
  }

  fmm_accelerate(s, force, dt);
  s.world = geo.to_world(s.body);
  if (hold && fmm_mag(n) > r.w(2)) s.world[2] = std::max<int16_t>(world0[2], 0);

  fmm_move_body(s, world0, air || s.throttle > 40 || fwd0 > 12, dt);
  fmm_ground(r, s, geo, 3);
  fmm_displace(s);
  return s;
}

// ---- The realism modes' step --------------------------------------------------------

FmmState fmm_step(FmmState s, std::vector<uint8_t> fmd, const FmmEnv& env, int16_t mode, int16_t power, int16_t hold) {
  if (mode == 4) return fmm_simple(s, fmd, env, hold, power);
  const auto get = [&](int off) { return static_cast<int16_t>(fmd[static_cast<size_t>(off)] | fmd[static_cast<size_t>(off) + 1] << 8); };
  const auto put = [&](int off, int32_t v) {
    fmd[static_cast<size_t>(off)] = static_cast<uint8_t>(v);
    fmd[static_cast<size_t>(off) + 1] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  };
  const auto times15 = [&](int off) { put(off, get(off) + (get(off) >> 1)); };
  const auto times125 = [&](int off) { put(off, get(off) + (get(off) >> 2)); };
  const int16_t mass0 = s.mass;
  put(142, 1);
  if (mode == 1) {
    for (int off = 158; off <= 166; off += 2) put(off, 2 * get(off));
    s.mass = 1024;
    for (int i = 0; i < 9; ++i) {
      put(22 + 2 * i, 2 * get(22 + 2 * i));
      put(98 + 2 * i, 1024);
    }
    times15(118);
    times15(122);
    put(130, 0);
    put(138, 0);
    put(140, 0);
  }
  if (mode == 2) {
    times125(158);
    times125(160);
    times15(162);
    times15(164);
    times15(166);
    put(136, 0);
    put(138, 0);
    put(140, 0);
  }
  if (mode == 1 || mode == 2) {
    put(146, 0);
    put(148, 0);
    put(174, 0);
    put(192, 0);
    put(198, 0);
  }
  if (mode == 3) put(136, 0);
  if (env.dt < 256) {
    s = fmm_full(s, fmd, env);
  } else {
    FmmEnv half = env;
    half.dt = static_cast<int16_t>(env.dt >> 1);
    s = fmm_full(fmm_full(s, fmd, half), fmd, half);
  }
  if (mode == 1 && s.touchdown_flag) {
    s.touchdown = 0;
    s.touchdown_flag = 0;
  }
  s.mass = mass0;
  return s;
}

// ---- The record in a test plane ----------------------------------------------------

FmmState fmm_read(uint16_t plane) {
  const auto w = [&](int off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(plane + off))); };
  const auto f = [&](int off) { return w(FMM_FM + off); };
  const auto in = [&](int off) { return w(FMM_IN + off); };
  FmmState s;
  for (int i = 0; i < 3; ++i) s.pos[static_cast<size_t>(i)] = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(plane + 4 + 4 * i)));
  s.pitch = w(16);
  s.roll = w(18);
  s.heading = w(20);
  s.roll_rate = f(18);
  s.pitch_rate = f(20);
  s.aoa = f(22);
  s.lift = f(26);
  s.side = f(28);
  s.heading_rate = f(42);
  s.turn_coupling = f(44);
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<size_t>(i);
    s.vel_frac[k] = f(30 + 2 * i);
    s.drag_frac[k] = f(36 + 2 * i);
    s.body[k] = f(46 + 2 * i);
    s.world[k] = f(52 + 2 * i);
    s.pos_frac[k] = f(58 + 2 * i);
  }
  for (int i = 0; i < 6; ++i) s.disp[static_cast<size_t>(i)] = f(6 + 2 * i);
  s.power1 = f(64);
  s.power2 = f(66);
  s.torque = f(68);
  s.flags = ds_rd8(static_cast<uint16_t>(plane + FMM_FM + 70));
  s.touchdown = ds_rd8(static_cast<uint16_t>(plane + FMM_FM + 71));
  s.roll_in = in(0);
  s.pitch_in = in(2);
  s.yaw_in = in(4);
  s.throttle = in(6);
  s.mass = in(10);
  s.ground = in(12);
  s.config = ds_rd8(static_cast<uint16_t>(plane + FMM_IN + 14));
  s.touchdown_flag = ds_rd8(FMM_TOUCH_FLAG);
  return s;
}

void fmm_write(uint16_t plane, const FmmState& s) {
  const auto w = [&](int off, int32_t v) { ds_wr16(static_cast<uint16_t>(plane + off), static_cast<uint16_t>(v)); };
  const auto f = [&](int off, int32_t v) { w(FMM_FM + off, v); };
  for (int i = 0; i < 3; ++i) ds_wr32(static_cast<uint16_t>(plane + 4 + 4 * i), static_cast<uint32_t>(s.pos[static_cast<size_t>(i)]));
  w(16, s.pitch);
  w(18, s.roll);
  w(20, s.heading);
  f(18, s.roll_rate);
  f(20, s.pitch_rate);
  f(22, s.aoa);
  f(26, s.lift);
  f(28, s.side);
  f(42, s.heading_rate);
  f(44, s.turn_coupling);
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<size_t>(i);
    f(30 + 2 * i, s.vel_frac[k]);
    f(36 + 2 * i, s.drag_frac[k]);
    f(46 + 2 * i, s.body[k]);
    f(52 + 2 * i, s.world[k]);
    f(58 + 2 * i, s.pos_frac[k]);
  }
  for (int i = 0; i < 6; ++i) f(6 + 2 * i, s.disp[static_cast<size_t>(i)]);
  f(64, s.power1);
  f(66, s.power2);
  f(68, s.torque);
  ds_wr8(static_cast<uint16_t>(plane + FMM_FM + 70), s.flags);
  ds_wr8(static_cast<uint16_t>(plane + FMM_FM + 71), s.touchdown);
  w(FMM_IN + 0, s.roll_in);
  w(FMM_IN + 2, s.pitch_in);
  w(FMM_IN + 4, s.yaw_in);
  w(FMM_IN + 6, s.throttle);
  w(FMM_IN + 10, s.mass);
  w(FMM_IN + 12, s.ground);
  ds_wr8(static_cast<uint16_t>(plane + FMM_IN + 14), s.config);
  ds_wr8(FMM_TOUCH_FLAG, s.touchdown_flag);
}

std::string fmm_diff(const FmmState& want, const FmmState& got) {
  std::ostringstream out;
  const auto one = [&](const char* name, int64_t a, int64_t b) {
    if (a != b) out << " " << name << " " << a << "/" << b;
  };
  const char* axes[3] = {"[0]", "[1]", "[2]"};
  for (size_t i = 0; i < 3; ++i) one((std::string("pos") + axes[i]).c_str(), want.pos[i], got.pos[i]);
  one("pitch", want.pitch, got.pitch);
  one("roll", want.roll, got.roll);
  one("heading", want.heading, got.heading);
  one("roll_rate", want.roll_rate, got.roll_rate);
  one("pitch_rate", want.pitch_rate, got.pitch_rate);
  one("aoa", want.aoa, got.aoa);
  one("lift", want.lift, got.lift);
  one("side", want.side, got.side);
  one("heading_rate", want.heading_rate, got.heading_rate);
  one("turn_coupling", want.turn_coupling, got.turn_coupling);
  for (size_t i = 0; i < 3; ++i) {
    one((std::string("vel_frac") + axes[i]).c_str(), want.vel_frac[i], got.vel_frac[i]);
    one((std::string("drag_frac") + axes[i]).c_str(), want.drag_frac[i], got.drag_frac[i]);
    one((std::string("body") + axes[i]).c_str(), want.body[i], got.body[i]);
    one((std::string("world") + axes[i]).c_str(), want.world[i], got.world[i]);
    one((std::string("pos_frac") + axes[i]).c_str(), want.pos_frac[i], got.pos_frac[i]);
  }
  for (size_t i = 0; i < 6; ++i) one((std::string("disp[") + std::to_string(i) + "]").c_str(), want.disp[i], got.disp[i]);
  one("power1", want.power1, got.power1);
  one("power2", want.power2, got.power2);
  one("torque", want.torque, got.torque);
  one("flags", want.flags, got.flags);
  one("touchdown", want.touchdown, got.touchdown);
  one("mass", want.mass, got.mass);
  one("touchdown_flag", want.touchdown_flag, got.touchdown_flag);
  return out.str();
}

}  // namespace kit
