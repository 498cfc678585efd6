// Control laws of the computer pilots: roll, pitch, heading, climb,
// altitude, interception, a point and speed matching.
#include <cstdint>

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/fields.h"
#include "sim/fm_common.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fmx;
using namespace fields;

namespace {

// Angles run 65536 to the full turn, so this is about 77 degrees nose down. The roll laws leave
// the roll input alone below it.
constexpr int16_t STEEP_DIVE = -14000;
constexpr int16_t KNIFE_EDGE = 8000;       // beyond it the yaw input pitches
constexpr int16_t STEEP_BANK = 4000;       // beyond it climb corrections go to the yaw
// Adding LIMIT_MARGIN gives 16384, straight up; steer_climb relies on that sum.
constexpr int16_t FREE_PITCH_UP = 15884;
constexpr int16_t FREE_PITCH_DOWN = -0x4000;
constexpr int16_t LIMIT_MARGIN = 500;
// A fixed run turns a height difference into a climb angle: 5000 of height gives 8192, 45 degrees,
// and larger differences flatten out towards 90.
constexpr int32_t CLIMB_RUN = 5000;
constexpr uint16_t STATE_ALT_LIMITS = 0x0010;  // state flag bit 4: the other pitch-up limit
constexpr int16_t MIN_THROTTLE = 140;

int16_t vdisp(uint16_t p) { return rd(p, PLANE_FM + FM_WORLD_DISP + 4); }

int16_t pitch_up_limit(uint16_t p) {
  // The limit depends on the brain's current state, so it can change from one step to the next
  // with the same aircraft.
  const uint16_t ac = plane_aircraft_rec(p);
  const auto state = static_cast<uint16_t>(rd(p, OBJ_BRAIN));
  return rd(ac, (ds_rd16(at(state, STATE_FLAGS)) & STATE_ALT_LIMITS) ? AIRCRAFT_PITCH_UP_ALT : AIRCRAFT_PITCH_UP);
}

// The climb correction: pitch input, or yaw input in a steep bank.
void pitch_or_yaw(uint16_t p, int16_t v) {
  const int16_t roll = rd(p, OBJ_ROLL);
  // The yaw input gets twice the correction, signed by the side of the bank: v 100 at roll 5000
  // writes -200, at roll -5000 it writes 200. The input not chosen keeps its old value.
  if (mag(roll) >= STEEP_BANK) wr(p, PLANE_YAW_IN, shl16(roll < 0 ? v : neg16(v), 1));
  else wr(p, PLANE_PITCH_IN, v);
}

// Both ends are excluded, so a tolerance of 0 gives 0 for every v. Widening first keeps the
// negation from overflowing.
int16_t open_range(int16_t v, int16_t tol) { return -int32_t{tol} < v && v < tol ? 1 : 0; }

}  // namespace

int16_t steer_roll_to(uint16_t p, int16_t roll, int16_t tol) {
  if (rd(p, OBJ_PITCH) < STEEP_DIVE) return 1;
  // The tolerance is measured on this sixteenth of the error, not on the angle: tol 10 accepts
  // errors from -144 to 159. In a steep dive the method has already returned 1 with nothing
  // written.
  const int16_t in = sar16(sub16(roll, rd(p, OBJ_ROLL)), 4);
  wr(p, PLANE_ROLL_IN, in);
  return open_range(in, tol);
}

int16_t steer_pitch_to(uint16_t p, int16_t pitch, int16_t tol) {
  int16_t h = sar16(sub16(pitch, rd(p, OBJ_PITCH)), 5);
  const int16_t roll = rd(p, OBJ_ROLL);
  if (roll < -KNIFE_EDGE || roll > KNIFE_EDGE - 1) {
    // Past the knife edge the yaw input moves the nose up and down, and its sense flips with the
    // side of the bank. An error of 3200 writes 100 at roll -10000 and -100 at roll 10000.
    wr(p, PLANE_YAW_IN, roll < 0 ? h : sar16(sub16(rd(p, OBJ_PITCH), pitch), 5));
    h = rd(p, PLANE_PITCH_IN);
  } else {
    wr(p, PLANE_PITCH_IN, h);
  }
  return open_range(h, tol);
}

int16_t steer_heading(uint16_t p, uint16_t other, int16_t err, int16_t lead) {
  int16_t f = rd(p, PLANE_FM + FM_TURN_COUPLING);
  auto g = static_cast<int16_t>(sar32(imul16x16(err, 45), 10));
  if (other != 0) {
    // A lead fix of -128 means none. Otherwise it shifts the wanted turn, for the plane's own
    // target alone: fix 64 adds -125.
    const auto fix = static_cast<int8_t>(ds_rd8(at(p, PLANE_LEAD_FIX)));
    if (lead != 0 && other == static_cast<uint16_t>(rd(p, PLANE_TARGET)) && fix != -128)
      g = add16(g, sar16(s15(int32_t{fix} * -125), 6));
    // The other plane's turn counts fully when both fly the same heading, not at all when they
    // cross at right angles, and reversed when they are opposed.
    f = sub16(f, mul_cos(rd(other, PLANE_FM + FM_HEADING_RATE), static_cast<uint16_t>(sub16(rd(p, OBJ_HEADING), rd(other, OBJ_HEADING)))));
  }
  const int16_t m = sub16(g, sar32(imul16x16(dt_scale(f), 400), 10));
  const int16_t roll = rd(p, OBJ_ROLL), pitch = rd(p, OBJ_PITCH);
  // Small corrections are made with yaw and nearly level wings. Without a turn term this covers
  // err from -1024 to 1023.
  if (m >= -45 && m <= 44 && mag(roll) < 2000) {
    // A positive m needs a negative roll, so equal signs mean a bank away from the turn. That bank
    // is levelled; one that helps is left.
    if ((m < 0) == (roll < 0) && pitch >= STEEP_DIVE) wr(p, PLANE_ROLL_IN, sar16(neg16(roll), 4));
    wr(p, PLANE_YAW_IN, mul16(m, -16));
    return 1;
  }
  const uint16_t ac = plane_aircraft_rec(p);
  const int16_t pilot_b = rd(plane_pilot(p), PILOT_BANK_LIMIT);
  const auto table_b = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_BANK_LIMITS + 2 * ds_rd8(at(ac, AIRCRAFT_AI_CLASS)))));
  const int16_t b = pilot_b < table_b ? pilot_b : table_b;
  const int16_t build = rd(static_cast<uint16_t>(rd(p, PLANE_FM + FM_FMD)), FMD_ROLL_BUILD);
  // Dividing twice makes the roll command fall with the square of the type's roll build-up: m 100
  // gives 50 at build 1024 and 200 at build 512.
  int16_t G = ldiv_sat(shl32(ldiv_sat(shl32(m, 9), build), 10), build);
  // Squaring softens small commands near the wanted heading: 16 becomes 2 and 64 becomes 32, while
  // 128 stays 128.
  if (G >= -256 && G < 256) G = static_cast<int16_t>(sar32(imul16x16(G, static_cast<int16_t>(mag(G))), 7));
  int16_t hold = 0;
  bool holding = false;
  // A negative G rolls towards positive bank. Within 500 of the limit the roll is steered to the
  // limit itself: limit 10000 and roll 9600 give 25. Rolling back out has the other sign and isn't
  // held.
  if (G < 0 && roll >= sub16(b, LIMIT_MARGIN)) {
    hold = sar16(sub16(b, roll), 4);
    holding = true;
  } else if (G > 0 && roll <= sub16(LIMIT_MARGIN, b)) {
    hold = sar16(sub16(neg16(b), roll), 4);
    holding = true;
  }
  if (holding) {
    if (pitch < STEEP_DIVE) return 0;
    wr(p, PLANE_ROLL_IN, hold);
    return 1;
  }
  wr(p, PLANE_ROLL_IN, neg16(G));
  return 1;
}

int16_t steer_heading_lead(uint16_t p, uint16_t other, int16_t err) { return steer_heading(p, other, err, 1); }

int16_t steer_heading_nolead(uint16_t p, uint16_t other, int16_t err) { return steer_heading(p, other, err, 0); }

void steer_climb(uint16_t p, uint16_t other, int16_t climb, int16_t limits) {
  int16_t up = FREE_PITCH_UP, down = FREE_PITCH_DOWN;
  if (limits != 0) {
    down = rd(plane_aircraft_rec(p), AIRCRAFT_PITCH_DOWN);
    up = sub16(pitch_up_limit(p), LIMIT_MARGIN);
  }
  int16_t result = sub16(sar32(imul16x16(climb, 100), 10), sar32(imul16x16(vdisp(p), 750), 10));
  // The plane's own vertical motion damps the command; adding the other's leaves only the
  // difference, so matched climbs cancel.
  if (other != 0) result = add16(result, sar32(imul16x16(vdisp(other), 750), 10));
  const int16_t pitch = rd(p, OBJ_PITCH);
  // up already has the margin taken off and down has not, hence the different sums in the two
  // tests.
  if (pitch >= up && result > 0) steer_pitch_to(p, add16(up, LIMIT_MARGIN), 0);
  else if (pitch <= add16(down, LIMIT_MARGIN) && result < 0) steer_pitch_to(p, down, 0);
  else pitch_or_yaw(p, result);
}

int16_t steer_altitude(uint16_t p, int32_t dalt, int16_t /*unused*/) {
  const auto c = static_cast<int16_t>(bearing32(dalt, CLIMB_RUN));
  const int16_t up = pitch_up_limit(p), down = rd(plane_aircraft_rec(p), AIRCRAFT_PITCH_DOWN);
  const int16_t pitch = rd(p, OBJ_PITCH);
  // The limits always apply here, unlike in steer_climb. The returned angle still to go leaves out
  // the damping.
  const int16_t diff = sub16(sar32(imul16x16(sub16(c, pitch), 100), 10), sar32(imul16x16(vdisp(p), 750), 10));
  if (pitch >= sub16(up, LIMIT_MARGIN) && diff > 0) steer_pitch_to(p, up, 0);
  else if (pitch <= add16(down, LIMIT_MARGIN) && diff < 0) steer_pitch_to(p, down, 0);
  else pitch_or_yaw(p, diff);
  return sub16(c, pitch);
}

void steer_intercept(uint16_t p, uint16_t target, uint16_t offset, int16_t shift, int16_t lead, uint16_t out) {
  const int32_t dx = sub32(add32(rd32(target, OBJ_X), rd(offset, 0)), rd32(p, OBJ_X));
  const int32_t dy = sub32(add32(rd32(target, OBJ_Y), rd(offset, 2)), rd32(p, OBJ_Y));
  const int32_t dz = sub32(add32(rd32(target, OBJ_ALT), rd(offset, 4)), rd32(p, OBJ_ALT));
  const uint32_t r = ldist2v(lmag_diff(dx, 0), lmag_diff(dy, 0));
  const uint16_t bearing = bearing32(dx, dy);
  const int16_t heading = rd(p, OBJ_HEADING);
  int16_t d = sub16(bearing, heading);
  // Both planes head within 90 degrees of each other and the point lies behind, less than about
  // 10000 away on each axis. The error is then mirrored: 30000 becomes 2768, a small correction
  // instead of a turn back.
  if (lead != 0 && sub16(sub16(heading, rd(target, OBJ_HEADING)), 0x4000) < 0 && add16(d, 0x4000) < 0 &&
      lmag_diff(dx, 0) <= 10000 && lmag_diff(dy, 0) <= 10000 && lmag_diff(dz, 0) <= 10000)
    d = sub16(sub16(heading, bearing), 0x8000);
  const auto e = static_cast<int16_t>(bearing32(sub32(0, dz), CLIMB_RUN));
  // Close in with more than 45 degrees of climb or dive wanted, the bearing swings too fast to
  // chase, so the wings are levelled instead.
  if (r > 7999 || (e >= -8192 && e <= 8191)) {
    steer_heading(p, target, sar16(d, static_cast<unsigned>(shift) & 0x1F), 0);
  } else if (rd(p, OBJ_PITCH) >= STEEP_DIVE) {
    wr(p, PLANE_ROLL_IN, sar16(neg16(rd(p, OBJ_ROLL)), 4));
  }
  steer_climb(p, target, e, 1);
  if (out != 0) {
    wr32(out, 2, static_cast<int32_t>(r));
    wr(out, 6, e);
    wr(out, 10, d);
  }
}

int32_t steer_to_point(uint16_t p, uint16_t point) {
  const int16_t h = sub16(bearing_between(point, at(p, OBJ_POS)), rd(p, OBJ_HEADING));
  steer_heading(p, 0, sar16(h, 1), 0);
  const int16_t c = sub16(bearing32(sub32(rd32(p, OBJ_ALT), rd32(point, LVEC_Z)), CLIMB_RUN), rd(p, OBJ_PITCH));
  steer_climb(p, 0, c, 1);
  const int16_t cruise = plane_cruise_throttle(p);
  const int16_t pitch = rd(p, OBJ_PITCH);
  int16_t thr = cruise;
  if (pitch > 0) {
    // In a climb the throttle grows with pitch, 800 giving 300, up to cruise.
    const int16_t t = add16(sar16(pitch, 3), 200);
    thr = t < cruise ? t : cruise;
  }
  wr(p, PLANE_THROTTLE, thr);
  // The climb error is in the high word and the whole heading error in the low word, though only
  // half of it was steered.
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(c)) << 16) | static_cast<uint16_t>(h));
}

int16_t steer_speed_match(uint16_t p, uint16_t other, int16_t dist, int16_t heading, int16_t gap) {
  const int16_t g = mul_cos(dist, static_cast<uint16_t>(sub16(heading, rd(other, OBJ_HEADING))));
  // An eighth of the excess gap plus eight times the speed difference: 400 too far back and 3
  // slower adds 50 + 24. Cruise is applied last and wins over the minimum.
  int16_t t = add16(rd(p, PLANE_THROTTLE), sar16(sub16(g, gap), 3));
  t = add16(t, mul16(8, rd(other, PLANE_FM + FM_BODY_DISP + 2)));
  t = sub16(t, mul16(8, rd(p, PLANE_FM + FM_BODY_DISP + 2)));
  const int16_t cruise = plane_cruise_throttle(p);
  if (t < MIN_THROTTLE) t = MIN_THROTTLE;
  if (t > cruise) t = cruise;
  wr(p, PLANE_THROTTLE, t);
  return t;
}
