// Attack states: the set-up approach, dive bombing, torpedo runs, glide and
// low attacks, level bombing, rocket and strafing runs, and the
// registration of their seven routines.
#include "sim/attack_states.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/gunnery.h"
#include "sim/landing_guidance.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/ship_brains.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

// Flies a computer pilot's plane through an attack in small steps, one per call. A step rebuilds
// the aim point from the brain scratch, leaves early if the target is gone, then runs the branch
// for the stored phase, which steers and may advance the phase for the next call. Dive, glide,
// low, rocket and strafing attacks share an approach that first opens the distance and settles the
// altitude; torpedo and level bombing have their own. Glide and low attacks share one body, as do
// rocket and strafing runs, each pair told apart by a flag. A static initialiser registers the
// state routines under their code addresses.
constexpr int16_t NO_GUN_LIMIT = -1;
constexpr int32_t APPROACH_TOLERANCE_DIVE = 1000;
constexpr int32_t APPROACH_TOLERANCE_LEVEL = 2000;
constexpr int32_t APPROACH_TOLERANCE_STRAFE = 500;
constexpr int32_t STRAFE_SETUP_HEIGHT = 2000;   // above the aim point, set-up and run-in
constexpr int32_t STRAFE_PULL_OFF_HEIGHT = 1000;
constexpr int16_t STRAFE_PITCH_BIAS = 350;
// Angles are 16-bit with 65536 to the whole turn, so 1000 is about 5.5 degrees.
constexpr int16_t AIM_CONE = 1000;              // heading error of a dive or a firing pass
constexpr int32_t TORP_APPROACH_HEIGHT = 300;   // above the run altitude
constexpr int32_t TORP_PULL_OFF_HEIGHT = 400;
constexpr int32_t TORP_LOW = 2000;              // below it the approach holds level flight
constexpr int32_t TORP_AIM_NEAR = 4000;
constexpr int32_t TORP_ALT_NEAR = 500;
constexpr int32_t TORP_CROSS_FAR = 30000;       // a stopped ship's approach may end beyond this
constexpr int32_t TORP_CROSS_ABOVE = 2999;
// Bounds on ship heading minus plane heading, taken as unsigned 16-bit. The first window contains
// a quarter turn (16384), the second three quarters (49152), and each is 8000 units wide.
constexpr uint16_t TORP_CROSS_RIGHT_LO = 12768, TORP_CROSS_RIGHT_HI = 20767;  // side 1
constexpr uint16_t TORP_CROSS_LEFT_LO = 44768, TORP_CROSS_LEFT_HI = 52767;    // side 0
constexpr int32_t TORP_RUNIN_FAR = 40000;
constexpr int32_t TORP_RUNIN_FAR_POINT = 34000;
constexpr int32_t TORP_RUNIN_SHORT = 6000;
constexpr int32_t TORP_RUNIN_POINT_FAR = 10001;
constexpr int16_t TORP_TURN_AWAY = 12000;
constexpr int16_t TORP_LINE_UP = 4000;
constexpr int32_t TORP_CLIMB_DONE = 100;
constexpr int16_t TORP_SPEED_FACTOR = 12;
constexpr int16_t TORP_THROTTLE_GAIN = 75;
constexpr int16_t THROTTLE_MAX = 256;
constexpr int16_t GLIDE_LINE_UP = 500;          // heading error and roll before the glide
constexpr int32_t GLIDE_STEEP = 8000;           // the point this far below the nose
constexpr int16_t LEAD_FACTOR = 300;            // ship speed word x 300 >> 10
constexpr int16_t FULL_PITCH_UP = 256;
constexpr int32_t LOW_PULL_OFF_ALT = 500;
constexpr uint16_t HALF_TURN = 0x8000;

void or8(uint16_t a, uint8_t m) { ds_wr8(a, static_cast<uint8_t>(ds_rd8(a) | m)); }

uint16_t as_scratch_of(uint16_t plane) { return ds_rd16(at(plane, OBJ_BRAIN + BRAIN_SCRATCH)); }
uint16_t pos(uint16_t obj) { return at(obj, OBJ_POS); }
int16_t phase(uint16_t s) { return rd(s, ATK_PHASE); }
void set_phase(uint16_t s, int16_t p) { wr(s, ATK_PHASE, p); }
bool on_ship(uint16_t s) { return rd(s, ATK_IS_SHIP) != 0; }
uint16_t target(uint16_t s) { return ds_rd16(at(s, ATK_TARGET)); }
// The far pointer is tested as one 32-bit value, so it counts as none only when both its words are
// zero.
bool chosen(uint16_t s) { return ds_rd32(at(s, ATK_SUBTARGET)) != 0; }
// A constant pair of the data segment: the first word for ships, the second for places.
int16_t by_kind(uint16_t kv, uint16_t s) { return s16(ds_rd16(u16(kv + (on_ship(s) ? 0u : 2u)))); }

int32_t dist(uint16_t plane, uint16_t point) { return static_cast<int32_t>(ldist2(pos(plane), point)); }
int32_t alt_of(uint16_t plane) { return rd32(plane, OBJ_ALT); }
int32_t point_alt(uint16_t point) { return rd32(point, LVEC_Z); }
void set_point_alt(uint16_t point, int32_t z) { ds_wr32(at(point, LVEC_Z), static_cast<uint32_t>(z)); }

// An angle within +-n: -n..n-1.
bool within(int16_t x, int32_t n) { return x >= -n && x <= n - 1; }
// Unlike within, this includes both ends: a difference of exactly n still passes.
bool near_alt(int32_t d, int32_t n) { return d >= -n && d <= n; }

// The mask goes into both the last and the current copy of the bits, so the two agree on it; bits
// already set stay.
void set_bits(uint16_t plane, uint8_t mask) {
  or8(at(plane, OBJ_BITS_LAST_HI), mask);
  or8(at(plane, OBJ_BITS_NOW_HI), mask);
}
void mark_under_attack(uint16_t ship) {
  or8(at(ship, OBJ_BITS_LAST), SHIP_UNDER_ATTACK);
  or8(at(ship, OBJ_BITS_NOW), SHIP_UNDER_ATTACK);
}
// ORed in, so other requests already in the word survive.
void hold_level_flight(uint16_t plane) { ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_HOLD)); }
void throttle(uint16_t plane, int16_t t) { wr(plane, PLANE_THROTTLE, t); }
int16_t cruise(uint16_t plane) { return plane_cruise_throttle(plane); }

// Heading error from the plane's nose to the point, and the turn onto it.
int16_t heading_error(uint16_t plane, uint16_t point) {
  // The 16-bit wrap gives the short way round: bearing -32000 with heading 32000 yields 1536, not
  // -64000.
  return sub16(bearing_between(point, pos(plane)), rd(plane, OBJ_HEADING));
}
void head_onto(uint16_t plane, uint16_t point) { steer_heading_nolead(plane, 0, heading_error(plane, point)); }
void head_away(uint16_t plane, uint16_t point) {
  steer_heading_nolead(plane, 0, sub16(bearing_between(pos(plane), point), rd(plane, OBJ_HEADING)));
}
// The error passed is own altitude minus wanted, positive when too high: at 2300 with 2000 wanted
// it is 300.
void hold_alt(uint16_t plane, int32_t alt) { steer_altitude(plane, sub32(alt_of(plane), alt), 0); }

// Pitch from the plane toward the point; the angles toward it at `angles`.
int16_t pitch_toward(uint16_t plane, uint16_t point, uint16_t angles) {
  angles_to(angles, point, pos(plane));
  return rd(angles, ANG_PITCH);
}

// A copy of the lvec at src, in a temporary of the caller's frame.
uint16_t copy_point(uint16_t src) {
  // Working on a copy lets a caller shift a steering point while the true aim point stays intact
  // for distances and releases. The caller must hold a StackMark for the allocation.
  const uint16_t p = stk_alloc(LVEC_SIZE);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(p, i), ds_rd8(at(src, i)));
  return p;
}
// Moves the point d along the heading: x -= d sin h >> 14, y += d cos h >> 14.
void move_along(uint16_t point, uint16_t heading, int32_t d) {
  // A negative d moves the point backwards along the heading; the dive and the torpedo run-in rely
  // on this when close. The altitude is untouched.
  const int32_t dx = lsar(lmul(d, sin16(heading)), 14);
  const int32_t dy = lsar(lmul(d, cos16(heading)), 14);
  ds_wr32(at(point, LVEC_X), static_cast<uint32_t>(sub32(rd32(point, LVEC_X), dx)));
  ds_wr32(at(point, LVEC_Y), static_cast<uint32_t>(add32(rd32(point, LVEC_Y), dy)));
}

// The aim point of the attack into a new temporary, and whether the
// target is gone.
struct Aim {
  uint16_t s = 0, point = 0;
  bool gone = false;
};
// Allocates on the emulated stack, so the calling routine sets its StackMark first. Jitter is
// skipped once the target is gone, so none is drawn for a dead target.
Aim take_aim(uint16_t plane, bool jitter) {
  Aim a;
  a.s = as_scratch_of(plane);
  a.point = stk_alloc(LVEC_SIZE);
  attack_point(a.s, a.point);
  a.gone = target_destroyed(a.s) != 0;
  if (!a.gone && jitter) aim_jitter(plane, a.s, a.point);
  return a;
}

// The end of a pull-off or of a level release: re-plan with the add-on
// module, else choose a target anew.
void after_release(uint16_t plane) {
  if (flight_calls().addon1_flag() != 0)
    attack_reenter(plane);
  else
    ai_think_target(plane);
}

// Two lookups: the type byte picks a slot byte, and the slot indexes a table of near record
// pointers whose base is itself read from KV_SHIP_RECS. Entries are two bytes, so slot 3 is read
// at base + 6.
uint16_t ship_type_record(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return ds_rd16(at(ds_rd16(KV_SHIP_RECS), 2u * slot));
}

// Registers during static initialisation, so codeptr_register must be usable before main starts.
// The variable exists for that side effect alone.
[[maybe_unused]] const int attack_codeptrs_registered = g_attack_codeptrs();

}  // namespace

int g_attack_codeptrs() {
  struct Entry {
    uint16_t off;
    codeptr_fn fn;
  };
  static constexpr Entry entries[] = {
      {ST_BOMBER_STEER_OFF, codeptr_thunk<st_bomber_steer>},
      {ST_DIVEBOMB_STEER_OFF, codeptr_thunk<st_divebomb_steer>},
      {ST_LOW_ATTACK_OFF, codeptr_thunk<st_low_attack>},
      {ST_GLIDE_ATTACK_OFF, codeptr_thunk<st_glide_attack>},
      {ST_TORPEDO_STEER_OFF, codeptr_thunk<st_torpedo_steer>},
      {ST_ROCKET_STEER_OFF, codeptr_thunk<st_rocket_steer>},
      {ST_STRAFE_STEER_OFF, codeptr_thunk<st_strafe_steer>},
  };
  // The key is a far code address, segment in the high word and offset in the low word. A new
  // state routine needs its own entry in the table above.
  for (const Entry& e : entries) codeptr_register(PROG_KV, uint32_t{ATK_CODE_SEG} << 16 | e.off, e.fn);
  return static_cast<int>(sizeof entries / sizeof entries[0]);
}

// ---- The set-up approach ----------------------------------------------------------------

int16_t kv_approach_0deb(uint16_t plane, uint16_t point, int32_t far, int32_t tolerance, int32_t height) {
  set_bits(plane, ATK_BITS_APPROACH);
  const int32_t want = add32(point_alt(point), height);
  // The reverse bearing: from the point toward the plane.
  int16_t err = sub16(bearing_between(pos(plane), point), rd(plane, OBJ_HEADING));
  if (dist(plane, point) >= far) {
    if (near_alt(sub32(alt_of(plane), want), tolerance)) return 1;
    // Across the line: the reverse bearing turned a quarter toward the nose.
    err = err >= 0 ? sub16(err, 0x4000) : add16(err, 0x4000);
  }
  steer_heading_nolead(plane, 0, err);
  hold_alt(plane, want);
  throttle(plane, cruise(plane));
  return 0;
}

// ---- Dive bombing -------------------------------------------------------------------------

int16_t st_divebomb_steer(uint16_t plane) {
  StackMark mark;
  const Aim a = take_aim(plane, true);
  if (a.gone) return 1;
  const uint16_t s = a.s;
  const int32_t approach_alt = by_kind(KV_ATK_DIVE_ALT, s);
  switch (phase(s)) {
    case 0:
      if (kv_approach_0deb(plane, a.point, ATK_APPROACH_FAR, APPROACH_TOLERANCE_DIVE, approach_alt) == 0) break;
      if (on_ship(s)) {
        set_phase(s, 1);
      } else {
        // A place has no astern run-in: choose the target and dive.
        if (!chosen(s)) pick_subtarget(s, NO_GUN_LIMIT);
        // Moves on even if no target inside the place was chosen; the aim point is then the place
        // itself.
        set_phase(s, 2);
      }
      break;
    case 1: {
      const uint16_t astern = copy_point(a.point);
      // Heading plus a half turn points behind the ship, so the dive starts from astern.
      move_along(astern, u16(rd(target(s), OBJ_HEADING) + HALF_TURN), ATK_ASTERN);
      set_point_alt(astern, approach_alt);
      steer_to_point(plane, astern);
      if (dist(plane, astern) <= ATK_ASTERN_NEAR) set_phase(s, 2);
      break;
    }
    case 2: {
      const int32_t d = dist(plane, a.point);
      const uint16_t aim = copy_point(a.point);
      if (on_ship(s)) {
        // Down the ship's track from behind, closing on the ship itself.
        const uint16_t ship = target(s);
        // The steering point trails the ship by the plane's distance less ATK_DIVE_LEAD, so it
        // slides up the track as the plane closes. Once d falls below the lead the offset turns
        // negative and the point passes ahead of the ship.
        move_along(aim, u16(rd(ship, OBJ_HEADING) + HALF_TURN), sub32(d, ATK_DIVE_LEAD));
        mark_under_attack(ship);
      }
      // The low 16 bits of the result serve as the heading error. The nose goes down only while
      // that error is inside the cone; otherwise the pitch wanted is 0 until the plane is lined up
      // again.
      const auto err = static_cast<int16_t>(static_cast<uint32_t>(steer_to_point(plane, aim)));
      steer_pitch_to(plane, within(err, AIM_CONE) ? ATK_DIVE_PITCH : 0, 0);
      throttle(plane, sub16(cruise(plane), ATK_DIVE_THROTTLE_CUT));
      if (d < by_kind(KV_ATK_DIVE_RELEASE, s)) {
        // The drop gets the ship's or target's own aim point, not the shifted steering point.
        // Changing phase in the same call keeps the release to one per dive.
        release_ordnance(plane, a.point);
        set_phase(s, 3);
        wr(s, ATK_TIMER, ATK_AFTER_RELEASE);
      }
      break;
    }
    case 3:
      steer_level(plane);
      if (timer16_dec(at(s, ATK_TIMER)) == 0) after_release(plane);
      break;
    default: break;
  }
  return 0;
}

// ---- Torpedo runs -------------------------------------------------------------------------

int16_t st_torpedo_steer(uint16_t plane) {
  StackMark mark;
  const Aim a = take_aim(plane, true);
  if (a.gone) return 1;
  const uint16_t s = a.s, ship = target(s);
  const bool side1 = rd(s, ATK_SIDE) != 0;
  const uint8_t own_side = ds_rd8(at(plane, OBJ_SIDE));
  const int32_t run_alt = s16(ds_rd16(u16(KV_ATK_TORP_ALT + 2u * own_side)));
  const int16_t run_speed = s16(ds_rd16(u16(KV_ATK_TORP_SPEED + 2u * own_side)));
  // True from 0x10000 up, that is, with at least 1 in the high word; a slower ship is treated as
  // stopped.
  const bool moving = rd32(ship, SHIP_SPEED) > 0xFFFF;
  const int16_t ship_heading = rd(ship, OBJ_HEADING);
  const int32_t j = dist(plane, a.point);
  const int32_t alt = alt_of(plane);
  switch (phase(s)) {
    case 0: {
      set_bits(plane, ATK_BITS_APPROACH | ATK_BITS_RUN);
      throttle(plane, cruise(plane));
      const uint16_t aim = copy_point(a.point);
      // For a moving ship the point lies straight ahead of it; for a stopped one it is turned to
      // the side stored in the scratch.
      const int16_t turn = moving ? 0 : (side1 ? ATK_TORP_TURN : -ATK_TORP_TURN);
      move_along(aim, u16(ship_heading + turn), ATK_TORP_AIM);
      head_onto(plane, aim);
      const int32_t approach_alt = add32(run_alt, TORP_APPROACH_HEIGHT);
      hold_alt(plane, approach_alt);
      if (alt < TORP_LOW) hold_level_flight(plane);
      const int32_t above = sub32(alt, approach_alt);
      // Normal end of the approach: near the point and within 500 of the approach altitude.
      bool next = dist(plane, aim) <= TORP_AIM_NEAR && near_alt(above, TORP_ALT_NEAR);
      if (!moving && j > TORP_CROSS_FAR && above <= TORP_CROSS_ABOVE) {
        // Already crossing a stopped ship's bow at right angles.
        const uint16_t rel = u16(ship_heading - rd(plane, OBJ_HEADING));
        if (side1 ? rel >= TORP_CROSS_RIGHT_LO && rel <= TORP_CROSS_RIGHT_HI
                  : rel >= TORP_CROSS_LEFT_LO && rel <= TORP_CROSS_LEFT_HI)
          next = true;
      }
      if (next) set_phase(s, 1);
      break;
    }
    case 1: {
      mark_under_attack(ship);
      const int16_t off = moving ? ATK_TORP_RUNIN_MOVING : ATK_TORP_RUNIN_STOPPED;
      const uint16_t runin = u16(ship_heading + (side1 ? off : -off));
      const uint16_t aim = copy_point(a.point);
      // The steering point stays on the run-in line, 6000 nearer the ship than the plane is. At j
      // = 20000 it lies 14000 out, at 6000 on the aim point, and at 4000 it is 2000 past it.
      // Beyond 40000 it is fixed at 34000, which meets the other case without a jump.
      move_along(aim, runin, j > TORP_RUNIN_FAR ? TORP_RUNIN_FAR_POINT : sub32(j, TORP_RUNIN_SHORT));
      set_point_alt(aim, run_alt);
      steer_to_point(plane, aim);
      if (j < TORP_RUNIN_FAR && dist(plane, aim) >= TORP_RUNIN_POINT_FAR) {
        // Keep the ship from crossing the nose before the run-in point.
        const int16_t to_point = heading_error(plane, aim), to_ship = heading_error(plane, a.point);
        // Widened to 32 bits before negating, since -32768 has no positive 16-bit counterpart.
        const int32_t point_off = to_point < 0 ? -int32_t{to_point} : to_point;
        const int32_t ship_off = to_ship < 0 ? -int32_t{to_ship} : to_ship;
        // Both errors on one side with the ship's smaller means turning to the point would sweep
        // the nose over the ship. With point -9000 and ship -3000, the plane is given +12000 and
        // turns the other way.
        if ((to_point < 0) == (to_ship < 0) && ship_off < point_off)
          steer_heading_nolead(plane, 0, to_point < 0 ? TORP_TURN_AWAY : -TORP_TURN_AWAY);
      }
      hold_level_flight(plane);
      const int16_t excess = sub16(rd(plane, PLANE_BODY_FWD_VEL), mul16(TORP_SPEED_FACTOR, run_speed));
      // Corrects the current throttle by the speed error, so the effect builds up over calls. An
      // excess of 64 takes off 75 (64 x 75 >> 6), a shortfall of 64 adds 75, and the result is
      // clamped to 0..256.
      int32_t t = rd(plane, PLANE_THROTTLE) - (imul16x16(excess, TORP_THROTTLE_GAIN) >> 6);
      if (t < 0) t = 0;
      if (t > THROTTLE_MAX) t = THROTTLE_MAX;
      throttle(plane, static_cast<int16_t>(t));
      // Released only inside the range and coming in along the run-in line.
      if (j <= ATK_TORP_RELEASE && within(sub16(sub16(rd(plane, OBJ_HEADING), runin), HALF_TURN), TORP_LINE_UP)) {
        release_ordnance(plane, a.point);
        set_phase(s, 2);
      }
      break;
    }
    case 2: {
      steer_level(plane);
      const int32_t climb_alt = add32(run_alt, TORP_PULL_OFF_HEIGHT);
      hold_alt(plane, climb_alt);
      throttle(plane, cruise(plane));
      // Also true when the plane is already above the climb altitude, so a high plane moves on at
      // once.
      if (sub32(climb_alt, alt) < TORP_CLIMB_DONE) set_phase(s, 3);
      break;
    }
    case 3:
      head_away(plane, a.point);
      hold_alt(plane, add32(run_alt, TORP_PULL_OFF_HEIGHT));
      throttle(plane, cruise(plane));
      // The distance must open before re-planning, so that the next set-up starts clear of the
      // ship.
      if (j > ATK_PULL_OFF) attack_reenter(plane);
      break;
    default: break;
  }
  return 0;
}

// ---- Glide and low attacks ------------------------------------------------------------------

int16_t level_attack(uint16_t plane, int16_t low) {
  StackMark mark;
  const Aim a = take_aim(plane, true);
  if (a.gone) return 1;
  const uint16_t s = a.s;
  const int32_t z = point_alt(a.point), u = alt_of(plane);
  // A low attack begun high keeps its altitude until the dive.
  const bool keeps = low != 0 && u > ATK_LOW_KEEPS;
  const uint16_t angles = stk_alloc(ANGLES3_SIZE);
  switch (phase(s)) {
    case 0:
      if (kv_approach_0deb(plane, a.point, ATK_APPROACH_FAR, APPROACH_TOLERANCE_LEVEL, keeps ? u : ATK_GLIDE_HEIGHT) == 0)
        break;
      if (!on_ship(s) && !chosen(s)) pick_subtarget(s, NO_GUN_LIMIT);
      // A place with no target chosen stays in phase 0, and the choice is tried again on the next
      // call.
      if (on_ship(s) || chosen(s)) set_phase(s, 1);
      break;
    case 1: {
      const int16_t err = heading_error(plane, a.point);
      steer_heading_nolead(plane, 0, err);
      hold_alt(plane, keeps ? u : add32(z, ATK_GLIDE_HEIGHT));
      throttle(plane, sub16(cruise(plane), ATK_RUN_THROTTLE_CUT));
      if (within(err, GLIDE_LINE_UP) && within(rd(plane, OBJ_ROLL), GLIDE_LINE_UP)) {
        const int16_t to_point = pitch_toward(plane, a.point, angles);
        // The dive waits until the point is well under the nose: with the nose at 0, a point at
        // -8001 starts it and one at -8000 does not. The 32-bit subtraction cannot wrap.
        if (int32_t{rd(plane, OBJ_PITCH)} - to_point > GLIDE_STEEP) set_phase(s, 2);
      }
      break;
    }
    case 2: {
      set_bits(plane, ATK_BITS_RUN);
      hold_level_flight(plane);
      const uint16_t release = copy_point(a.point);
      // Against anything but a ship in a glide attack, aim and release are the same temporary, so
      // moving one would move both.
      uint16_t aim = release;
      if (low == 0 && on_ship(s)) {
        // Lead a moving ship; aim past the led point along the plane's heading.
        const uint16_t ship = target(s);
        // The lead grows with ship speed: a speed word of 100 gives 30000 >> 10 = 29 units along
        // the ship's heading.
        move_along(release, u16(rd(ship, OBJ_HEADING)), imul16x16(rd(ship, SHIP_SPEED_WORD), LEAD_FACTOR) >> 10);
        aim = copy_point(release);
        move_along(aim, u16(rd(plane, OBJ_HEADING)), ATK_GLIDE_BEYOND);
      }
      const int16_t to_aim = pitch_toward(plane, aim, angles);
      const int32_t wanted = int32_t{to_aim} - s16(ds_rd16(low != 0 ? KV_ATK_LOW_PITCH : KV_ATK_GLIDE_PITCH));
      // If taking off the table's pitch offset leaves the 16-bit range, the plain angle to the aim
      // point is used, so the command never wraps to the opposite sign.
      steer_pitch_to(plane, wanted >= -32768 && wanted <= 32767 ? static_cast<int16_t>(wanted) : to_aim, 0);
      throttle(plane, sub16(cruise(plane), ATK_GLIDE_THROTTLE_CUT));
      const uint16_t config = at(plane, PLANE_CONFIG);
      ds_wr8(config, static_cast<uint8_t>(low != 0 ? ds_rd8(config) & ~PLANE_DRAG_DEVICE : ds_rd8(config) | PLANE_DRAG_DEVICE));
      // Heading follows the release point while pitch follows the aim point beyond it.
      head_onto(plane, release);
      if (low != 0) break;  // the low attack never releases
      const int32_t height = sub32(u, z);
      // Height is measured from the aim point's altitude, not from zero. The test passes on each
      // call until the pull-up, so has_ordnance is what withholds further releases once the load
      // is gone.
      if (height <= ATK_GLIDE_RELEASE && has_ordnance(plane) != 0) release_ordnance(plane, release);
      if (height < ATK_GLIDE_PULL_UP) set_phase(s, 3);
      break;
    }
    case 3:
      steer_level(plane);
      // Written after steer_level so that full pitch-up is the value left standing.
      wr(plane, PLANE_PITCH_IN, FULL_PITCH_UP);
      if (rd(plane, PLANE_FM + FM_WORLD_DISP + 4) > 0) set_phase(s, 4);
      break;
    case 4:
      head_away(plane, a.point);
      // An absolute altitude, unlike the heights above the target used in phase 1.
      hold_alt(plane, LOW_PULL_OFF_ALT);
      throttle(plane, cruise(plane));
      if (dist(plane, a.point) > ATK_PULL_OFF) attack_reenter(plane);
      break;
    default: break;
  }
  return 0;
}

int16_t st_glide_attack(uint16_t plane) { return level_attack(plane, 0); }

int16_t st_low_attack(uint16_t plane) { return level_attack(plane, 1); }

// ---- Level bombing ------------------------------------------------------------------------

int16_t st_bomber_steer(uint16_t plane) {
  StackMark mark;
  const Aim a = take_aim(plane, true);
  if (a.gone) return 1;
  const uint16_t s = a.s;
  if (rd(s, ATK_PHASE) == 0) {
    // Giving the point the plane's own altitude leaves no height difference to steer for, so the
    // bomber runs in at the level it has. The release below receives the point with this altitude.
    set_point_alt(a.point, alt_of(plane));
    steer_to_point(plane, a.point);
    if (dist(plane, a.point) <= ATK_BOMBER_RELEASE) {
      release_ordnance(plane, a.point);
      wr(s, ATK_PHASE, add16(rd(s, ATK_PHASE), 1));
      wr(s, ATK_TIMER, ATK_AFTER_RELEASE);
    }
    return 0;
  }
  steer_level(plane);
  // Goes straight to choosing a new target, without the re-plan that follows a dive.
  if (timer16_dec(at(s, ATK_TIMER)) == 0) ai_think_target(plane);
  return 0;
}

// ---- Rocket and strafing runs ----------------------------------------------------------------

int16_t strafe_run(uint16_t plane, int16_t rockets) {
  StackMark mark;
  const Aim a = take_aim(plane, false);
  if (a.gone) return 1;
  const uint16_t s = a.s;
  int32_t raise = by_kind(KV_ATK_STRAFE_HEIGHT, s);
  // Ships add the deck height of their type, so the raised point suits the size of the ship. All
  // later distances, angles and altitudes use the raised point.
  if (on_ship(s)) raise = add32(raise, rd(ship_type_record(target(s)), SHIP_DECK_HEIGHT));
  set_point_alt(a.point, add32(point_alt(a.point), raise));
  set_bits(plane, ATK_BITS_RUN);
  const int32_t d = dist(plane, a.point);
  switch (phase(s)) {
    case 0:
      if (kv_approach_0deb(plane, a.point, ATK_STRAFE_FAR, APPROACH_TOLERANCE_STRAFE, STRAFE_SETUP_HEIGHT) == 0) break;
      // Guns limit the choice by the type of the plane's first gun; rockets take any target. If
      // nothing is chosen for a place, phase 0 repeats.
      if (!on_ship(s) && !chosen(s)) pick_subtarget(s, rockets != 0 ? NO_GUN_LIMIT : first_gun_type(plane));
      if (on_ship(s) || chosen(s)) set_phase(s, 1);
      break;
    case 1:
      head_onto(plane, a.point);
      hold_alt(plane, add32(point_alt(a.point), STRAFE_SETUP_HEIGHT));
      throttle(plane, sub16(cruise(plane), ATK_RUN_THROTTLE_CUT));
      if (d < by_kind(KV_ATK_RUNIN_END, s)) set_phase(s, 2);
      break;
    case 2: {
      hold_level_flight(plane);
      const uint16_t angles = stk_alloc(ANGLES3_SIZE);
      // p is how far the point lies above the nose, so a negative value means the nose is still
      // too high.
      const int16_t p = sub16(pitch_toward(plane, a.point, angles), rd(plane, OBJ_PITCH));
      // The command is half of p less the bias, so it is zero at p = 350 rather than at 0: p = 150
      // gives -200, halved to -100.
      steer_climb(plane, 0, sar16(sub16(p, STRAFE_PITCH_BIAS), 1), 1);
      const int16_t e = heading_error(plane, a.point);
      steer_heading_nolead(plane, 0, e);
      throttle(plane, cruise(plane));
      const int16_t range = by_kind(rockets != 0 ? KV_ATK_ROCKET_RANGE : KV_ATK_GUN_RANGE, s);
      const int16_t window = by_kind(rockets != 0 ? KV_ATK_ROCKET_PITCH : KV_ATK_GUN_PITCH, s);
      // Range, heading and pitch must all fit before firing. Guns fire on each call that passes; a
      // rocket run with none left breaks off at once.
      if (d < range && within(e, AIM_CONE) && within(p, window)) {
        if (rockets == 0)
          ai_fire(plane, 0, angles, d, 0);
        else if (rockets_left(plane) > 0)
          rocket_release(plane);
        else
          set_phase(s, 3);
      }
      // Breaks off when too close, whether or not anything was fired.
      if (d < by_kind(KV_ATK_RUN_END, s)) set_phase(s, 3);
      break;
    }
    case 3:
      head_away(plane, a.point);
      hold_alt(plane, add32(point_alt(a.point), STRAFE_PULL_OFF_HEIGHT));
      throttle(plane, cruise(plane));
      if (d > ATK_STRAFE_PULL_OFF) return 1;
      break;
    default: break;
  }
  return 0;
}

int16_t st_strafe_steer(uint16_t plane) {
  const uint16_t s = as_scratch_of(plane);
  // Tested before the run so that a 1 from strafe_run below can only mean a completed run.
  if (target_destroyed(s) != 0) return 1;
  if (strafe_run(plane, 0) == 0) return 0;
  // After a run: a fresh target next time, and two runs are all.
  ds_wr32(at(s, ATK_SUBTARGET), 0);
  // The timer word serves as the run counter, which strafe_run leaves alone. From 0, the first run
  // gives 1 and restarts at phase 0; the second gives 2, bars further strafing and switches the
  // brain to the climb state.
  const int16_t runs = add16(rd(s, ATK_TIMER), 1);
  wr(s, ATK_TIMER, runs);
  if (runs >= 2) {
    or8(at(plane, OBJ_FLAGS27), OBJ27_NO_STRAFE);
    brain_set_state(at(plane, OBJ_BRAIN), KV_DF_CLIMB);
  } else {
    set_phase(s, 0);
  }
  return 0;
}

int16_t st_rocket_steer(uint16_t plane) {
  // With the add-on flag set, a destroyed target ends the state with 1. Without it, strafe_run's 1
  // for a lost target leads to the same re-plan as a finished run.
  if (flight_calls().addon1_flag() != 0 && target_destroyed(as_scratch_of(plane)) != 0) return 1;
  if (strafe_run(plane, 1) != 0) attack_reenter(plane);
  return 0;
}
