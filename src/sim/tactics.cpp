// Tactics of fighters against an air target: the fight choice, the pair
// tactics, the energy tactics, `hold`, their registration and helpers.
#include "sim/tactics.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/dogfight_states.h"
#include "sim/fields.h"
#include "sim/flight_tasks.h"
#include "sim/gunnery.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/scene_outside.h"

using namespace fields;

namespace {

// lmove_heading takes a 16-bit distance.
constexpr int32_t STEP_MAX = 32000;

// Angles here run 65536 to the full turn: 2000 is about 11 degrees, 8192 is 45.
constexpr int16_t PAIR_NOSE_AIMED = 2000;     // pair_attack: the target was this near the nose
constexpr int16_t PAIR_NOSE_KEEP = 8192;      // pair_attack keeps on inside this and beyond range
constexpr int16_t PAIR_BREAK_TIME = 3000;
constexpr int16_t PAIR_BREAK_PITCH = 4096;
constexpr int32_t PAIR_ATTACK_NEAR = 1000;    // pair_pursue: intercept distance below this
constexpr int32_t BRACKET_BEHIND = 12000;
constexpr int32_t BRACKET_NEAR = 4999;
constexpr int32_t BRACKET_BELOW = 2500;
constexpr int32_t HEADON_ABOVE = 2500;        // tactic_choose: the head-on spread
constexpr int16_t HEADON_NOSE = 8192;
constexpr int16_t HEADON_BELOW = 16000;
constexpr uint16_t HEADON_OPPOSED = 0x1000;   // headings 8000h apart within this
constexpr int16_t PASS_AIM_B = 1500;          // tactic_energy: lead heading for a firing pass
constexpr int16_t PASS_AIM_A = 3000;          // tactic_energy: lead heading for lag pursuit
constexpr int32_t LAG_AHEAD = 1000;
constexpr int16_t LAG_ERR = 0x1000;
constexpr int16_t LAG_CLIMB = 3072;
constexpr int16_t PASS_ROLL_SUM = 0x3000;
constexpr int16_t PASS_NOSE = 0x4000;
constexpr int32_t PASS_FAR = 999;
constexpr int16_t EVADE_TIME = 5000;
// Phases index the pitch table of tac_C_extend. Near the ground, phases below EVADE_LOW_PHASE are
// raised to it.
constexpr int16_t EVADE_START_PHASE = 4;
constexpr int16_t EVADE_LOW_PHASE = 3;
constexpr int32_t EVADE_LOW = 4000;
constexpr int16_t TACT_FULL_PITCH_UP = 256;
constexpr int8_t TACT_ALERT_ATTACKED = 3;
constexpr int16_t THREAT_SPEED_GAP = 120;
constexpr int16_t ALERT_FAR_TARGET = 2;
constexpr int32_t EXTEND_ALERT = 15000;
constexpr int32_t EXTEND_DONE = 20000;
constexpr int32_t EXTEND_BELOW = 999;
constexpr int16_t LOOP_MANOEUVRE = 6;
constexpr int16_t ZOOM_TIME = 20000;
// The gap between this and ZOOM_AWAY_FAR keeps the zoom from switching direction at each step.
constexpr int32_t ZOOM_TOWARD_NEAR = 30000;
constexpr int32_t ZOOM_AWAY_FAR = 50000;
constexpr int32_t ZOOM_HIGH = 1200;
constexpr int32_t ZOOM_LOW = -499;
constexpr int16_t FRONT_HALF = 4096;          // other_in_front
constexpr int32_t FRONT_DIST = 7999;
constexpr int16_t HOLD_PASSES = 2;
constexpr uint16_t TACT_LVEC_BYTES = 12;


// An angle within +-n: (x + n) as u16 <= 2n - 1.
bool tact_within(int16_t x, int32_t n) { return u16(static_cast<uint32_t>(x + n)) <= u16(static_cast<uint32_t>(2 * n - 1)); }
// |x| of a 16-bit value, 8000h giving 32768.
uint16_t tact_mag(int16_t x) { return x < 0 ? u16(0u - static_cast<uint32_t>(x)) : u16(x); }
// Profile values are compared with this draw as chances in 1024: 0 never passes a `<` test, 256
// passes for a quarter of the range, and 1024 or more always passes.
int16_t draw1024() { return s16(swb_rng() & 0x3FF); }

uint16_t tact_brain(uint16_t plane) { return at(plane, OBJ_BRAIN); }
uint16_t tact_scratch(uint16_t plane) { return ds_rd16(at(plane, OBJ_BRAIN + BRAIN_SCRATCH)); }
// Returns the scratch area of the state just entered, where the callers write that state's
// starting values. Anything needed from the old state has to be read before this call.
uint16_t tact_enter(uint16_t plane, uint16_t state) { return brain_set_state(tact_brain(plane), state); }
uint16_t tact_target_of(uint16_t plane) { return ds_rd16(at(plane, PLANE_TARGET)); }
uint16_t pilot(uint16_t plane) { return plane_pilot(plane); }
uint16_t tact_type_rec(uint16_t plane) { return plane_aircraft_rec(plane); }
bool has_partner(uint16_t plane) { return ds_rd16(at(plane, PLANE_PAIR_LEADER)) != 0; }
int32_t target_dist(uint16_t plane) { return rd32(plane, PLANE_TGT_DIST); }
int16_t target_bearing(uint16_t plane) { return rd(plane, PLANE_TGT_BEARING); }
int32_t alt_above(uint16_t plane, uint16_t other) { return sub32(rd32(plane, OBJ_ALT), rd32(other, OBJ_ALT)); }
bool tact_cloud_between(uint16_t plane, uint16_t target) {
  return cloud_blocks_segment(at(plane, OBJ_POS), at(target, OBJ_POS)) != 0;
}
void tact_set_throttle(uint16_t plane, int16_t v) { wr(plane, PLANE_THROTTLE, v); }
void tact_profile_throttle(uint16_t plane) { tact_set_throttle(plane, rd(pilot(plane), PILOT_CRUISE)); }
void cruise_throttle(uint16_t plane) { tact_set_throttle(plane, plane_cruise_throttle(plane)); }
void tact_hold_level(uint16_t plane) { ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_HOLD_LEVEL)); }
// The bit holds the cached energy verdict. It is consulted while the +223 timer runs; once that
// reaches zero a new verdict is drawn.
void set_energy_bit(uint16_t plane, bool on) {
  const uint8_t b = ds_rd8(at(plane, OBJ_FLAGS31));
  ds_wr8(at(plane, OBJ_FLAGS31), on ? u8(b | OBJ31_ENERGY_ADV) : u8(b & ~OBJ31_ENERGY_ADV));
}
bool energy_bit(uint16_t plane) { return (ds_rd8(at(plane, OBJ_FLAGS31)) & OBJ31_ENERGY_ADV) != 0; }
bool hit_often(uint16_t plane) { return (ds_rd8(at(plane, OBJ_BITS_LAST + 2)) & BITS_HIT_OFTEN) != 0; }
// The type's energy rating, signed.
int8_t energy_rating(uint16_t plane) { return s8(ds_rd8(at(tact_type_rec(plane), AC_ENERGY))); }

// The energy verdict drawn anew for 56000 units of the +223 timer: a
// plane of a worse-rated type presses on only when a random 0..1023 falls
// below profile +20 (no draw otherwise). Cached in +31 bit 4.
bool draw_verdict(uint16_t plane, uint16_t target) {
  wr32(plane, PLANE_COUNTDOWN_223, VERDICT_TIME);
  // An equal or better rating gives true at once. For a worse one with a press-on value of 256,
  // draws 0 to 255 fight and 256 to 1023 do not. Either result is stored, so a refusal lasts as
  // long as a consent.
  const bool may_fight =
      !(energy_rating(plane) < energy_rating(target) && draw1024() >= rd(pilot(plane), PP_PRESS_ON));
  set_energy_bit(plane, may_fight);
  return may_fight;
}

// A copy of the object's position on the data-segment stack.
uint16_t tact_pos_copy(uint16_t obj) {
  // The callers move this point about to get an aim point; working on a copy keeps the target
  // where it is. The space comes from the data-segment stack, so the caller opens a StackMark
  // first.
  const uint16_t p = stk_alloc(TACT_LVEC_BYTES);
  for (uint16_t i = 0; i < TACT_LVEC_BYTES; ++i) ds_wr8(at(p, i), ds_rd8(at(obj, u16(OBJ_POS + i))));
  return p;
}

void enter_pair(uint16_t plane, uint16_t state, int16_t row, int16_t second) {
  const uint16_t s = tact_enter(plane, state);
  wr(s, PAIR_ROW, row);
  // The word at +2 serves each pair state in its own way: pair_break is handed its time here, the
  // other entries pass 0.
  wr(s, 2, second);
}

void enter_b(uint16_t plane) { st_b_enter(plane); }

void enter_d(uint16_t plane, uint16_t target) {
  const int32_t a = alt_above(plane, target);
  const uint16_t s = tact_enter(plane, KV_STATE_TAC_D_ZOOM);
  wr(s, TAC_D_COUNTDOWN, ZOOM_TIME);
  // The altitude advantage at entry is the first mark that later gains in the zoom are measured
  // against.
  wr32(s, TAC_D_BEST, a);
}

// The common end of pair_attack and tac_B_pass: another member of the
// target's flight in front becomes the target.
bool retarget_in_front(uint16_t plane) {
  const uint16_t o = other_in_front(plane);
  if (o == 0) return false;
  // Only the target changes. The plane stays in its state with its scratch, so a caller that
  // measures from the start of a pass has to reset that itself.
  ds_wr16(at(plane, PLANE_TARGET), o);
  return true;
}

}  // namespace

// Moves the point in place along the heading, in steps that fit the 16-bit distance of
// lmove_heading: 70000 goes as 32000, 32000 and 6000. A distance of 0 ends in one move of 0.
void point_ahead(uint16_t point, int16_t heading, int32_t n) {
  // Negative distances step backward the same way.
  while (n > STEP_MAX) {
    lmove_heading(point, u16(heading), STEP_MAX);
    n -= STEP_MAX;
  }
  while (n < -STEP_MAX) {
    lmove_heading(point, u16(heading), -STEP_MAX);
    n += STEP_MAX;
  }
  lmove_heading(point, u16(heading), static_cast<int16_t>(n));
}

// A defending target counts as vulnerable whatever its turn, so that test comes first. A state
// flagged as not fighting gives 0. Otherwise the answer is 1 for nearly steady flight, with a
// heading rate from -STEADY_RATE_HALF up to, but not including, STEADY_RATE_HALF.
int16_t target_vulnerable(uint16_t plane) {
  const uint16_t state = ds_rd16(u16(plane + OBJ_BRAIN + BRAIN_STATE));
  if (state == KV_STATE_DEFEND) return 1;
  if ((ds_rd16(u16(state + SC_FLAGS)) & SC_NOT_FIGHTING) != 0) return 0;
  const uint16_t rate = ds_rd16(u16(plane + PLANE_FM + FM_HEADING_RATE));
  return u16(rate + STEADY_RATE_HALF) <= u16(2 * STEADY_RATE_HALF - 1) ? 1 : 0;
}

void st_b_enter(uint16_t plane) {
  const uint16_t tact_scratch = brain_set_state(u16(plane + OBJ_BRAIN), KV_STATE_TAC_B_PASS);
  // This heading is the reference from which st_b_steer measures how far the pass has turned.
  ds_wr16(u16(tact_scratch + TAC_B_HEADING), ds_rd16(u16(plane + OBJ_HEADING)));
}

void alert_victim(uint16_t plane, uint16_t victim) {
  if (static_cast<int32_t>(ds_rd32(u16(plane + PLANE_TGT_DIST))) > VICTIM_ALERT_DIST) return;
  // The +249 timer spaces the alerts out: while it runs nothing is raised, and it is restarted
  // only after an alert was raised.
  if (ds_rd16(u16(plane + PLANE_COUNTDOWN_249)) != 0) return;
  alert_raise(victim, ALERT_UNDER_ATTACK, s16(plane), 0);
  ds_wr16(u16(plane + PLANE_COUNTDOWN_249), u16(VICTIM_ALERT_REPEAT));
}

int16_t elevation_to(uint16_t a, uint16_t b) {
  const int32_t dz = sub32(rd32(b, 8), rd32(a, 8));
  return s16(bearing32(dz, s32(ldist2(a, b))));
}

// ---- Choosing -------------------------------------------------------------------------

int16_t fight_choose(uint16_t plane, uint16_t target) {
  // Returns 1 when a tactic was entered here, and 0 when the plane's state was left alone for the
  // caller to decide. A plane with a pair leader facing a pure fighter takes the second way before
  // anything is drawn.
  const bool fighter = is_pure_fighter(target) != 0;
  if (has_partner(plane) && fighter) return 0;
  if (ds_rd8(at(tact_type_rec(plane), AC_CLASS)) != 0) {
    tactic_choose(plane);
    return 1;
  }
  if (fighter) {
    if (ds_rd8(at(plane, OBJ_SIDE)) == 1 && ds_rd8(at(tact_type_rec(plane), AC_84)) == 0) return 0;
    // With the timer run out, a new verdict decides. While it runs, the cached bit does, so the
    // choice doesn't flicker between calls. A target that isn't a pure fighter skips the verdict
    // and goes straight to the energy tactics.
    if (ds_rd32(at(plane, PLANE_COUNTDOWN_223)) == 0) {
      if (draw_verdict(plane, target)) return 0;
      tactic_energy(plane, target);
      return 1;
    }
    if (energy_bit(plane)) return 0;
  }
  tactic_energy(plane, target);
  return 1;
}

// Asks the same questions as the fighter part of fight_choose, with the opposite sense: 1 here is
// where that method returns 0. It isn't a plain query, since with the timer at zero it draws,
// stores the bit and restarts the timer.
int16_t energy_advantage(uint16_t plane, uint16_t target) {
  if (is_pure_fighter(target) == 0) return 0;
  if (ds_rd8(at(plane, OBJ_SIDE)) == 1 && ds_rd8(at(tact_type_rec(plane), AC_84)) == 0) return 1;
  if (ds_rd32(at(plane, PLANE_COUNTDOWN_223)) != 0) return energy_bit(plane) ? 1 : 0;
  return draw_verdict(plane, target) ? 1 : 0;
}

void tactic_choose(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  // The pair tactics aim at points around a target that flies steadily, so one that turns hard
  // gets the energy tactics instead.
  if (target_vulnerable(target) == 0) {
    tactic_energy(plane, target);
    return;
  }
  const uint16_t pp = pilot(plane);
  // The head-on case overrides the profile's row: more than 2500 above, the target within 45
  // degrees of the nose and not above it, and the headings opposed within 22.5 degrees. Own
  // heading 0 against 8000h leaves a difference of 0 and passes.
  if (rd(pp, PP_HEADON_SPREAD) != 0 && alt_above(plane, target) > HEADON_ABOVE &&
      tact_within(target_bearing(plane), HEADON_NOSE) && rd(plane, PLANE_TGT_PITCH) >= -HEADON_BELOW &&
      rd(plane, PLANE_TGT_PITCH) <= 0 &&
      tact_within(sub16(sub16(rd(plane, OBJ_HEADING), rd(target, OBJ_HEADING)), 0x8000), HEADON_OPPOSED)) {
    tact_enter(plane, KV_STATE_SPREAD);
    return;
  }
  const int16_t row = rd(pp, PP_PAIR_TACTIC);
  if (row == SPREAD_ROW)
    tact_enter(plane, KV_STATE_SPREAD);
  else
    enter_pair(plane, KV_STATE_BRACKET, row, 0);
}

void tactic_energy(uint16_t plane, uint16_t target) {
  const uint16_t sol = gun_solution(plane);
  const int16_t h = rd(sol, AIM_HEADING);
  const int32_t d = rd32(sol, AIM_DIST);
  // Within PASS_NEAR the gun heading must be inside 1500 units for a firing pass; beyond it 3000
  // is enough for lag pursuit. A distance of exactly PASS_NEAR counts as near, and a badly aimed
  // plane extends at any range.
  if (d <= PASS_NEAR && tact_within(h, PASS_AIM_B))
    enter_b(plane);
  else if (d > PASS_NEAR && tact_within(h, PASS_AIM_A))
    st_a_enter(plane, target);
  else
    st_c_enter(plane);
}

uint16_t other_in_front(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  const uint16_t flight = ds_rd16(at(target, OBJ_FLIGHT));
  const int16_t n = rd(flight, FLT_MEMBER_COUNT);
  const uint16_t list = ds_rd16(at(flight, FLT_MEMBERS));
  StackMark mark;
  const uint16_t angles = stk_alloc(6);
  uint16_t found = 0;
  // The loop runs to the end, so with several members in front the last in the list is taken, not
  // the nearest. The present target and planes that are down are passed over; 0 means none was
  // found.
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = ds_rd16(at(list, u16(2 * i)));
    if (m == target || plane_is_down(m) != 0) continue;
    const int32_t d = s32(angles_to(angles, at(m, OBJ_POS), at(plane, OBJ_POS)));
    // angles_to leaves pitch at +0 and heading at +4. Both must lie within 22.5 degrees of the
    // plane's own nose.
    if (tact_within(sub16(rd(angles, 4), rd(plane, OBJ_HEADING)), FRONT_HALF) &&
        tact_within(sub16(rd(angles, 0), rd(plane, OBJ_PITCH)), FRONT_HALF) && d <= FRONT_DIST)
      found = m;
  }
  return found;
}

// ---- Entering -------------------------------------------------------------------------

void st_a_enter(uint16_t plane, uint16_t target) {
  const int32_t a = alt_above(plane, target);
  const uint16_t s = tact_enter(plane, KV_STATE_TAC_A_LAG);
  // st_a_steer adds this height to its aim point, so the advantage at entry is what the lag
  // pursuit tries to keep, even when it is negative.
  wr32(s, TAC_A_ALT, a);
  wr(s, TAC_A_FLAG, 1);
}

void st_c_enter(uint16_t plane) { wr(tact_enter(plane, KV_STATE_TAC_C_EXTEND), TAC_C_PHASE, EVADE_START_PHASE); }

void st_hold_enter(uint16_t plane, uint16_t next) {
  const uint16_t s = tact_enter(plane, KV_STATE_HOLD);
  // Phase 1 is the timed wait; phase 0 then counts passes before the plane is moved and goes on to
  // next.
  wr(s, HOLD_PHASE, 1);
  wr(s, HOLD_COUNTER, HOLD_COUNTER_START);
  ds_wr16(at(s, HOLD_NEXT), next);
}

void skip_hook() { ds_wr8(KV_ADVICE_OFF, 1); }

// ---- Pair tactics ---------------------------------------------------------------------

int16_t st_spread_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  // In the steer methods here, 1 comes back without a new state having been entered, as when cloud
  // hides the target. After tactic_energy has entered one, 0 is returned.
  if (tact_cloud_between(plane, target)) return 1;
  if (target_vulnerable(target) == 0) {
    tactic_energy(plane, target);
    return 0;
  }
  // One distance serves twice: the aim point lies this far ahead of the target, and the attack
  // starts when the plane is this close to the target itself.
  const int16_t d = rd(KV_SPREAD_DIST, 0);
  StackMark mark;
  const uint16_t aim = tact_pos_copy(target);
  point_ahead(aim, target_heading(target), d);
  wr32(aim, 8, add32(rd32(aim, 8), rd(KV_SPREAD_ALT, 0)));
  steer_to_point(plane, aim);
  cruise_throttle(plane);
  if (s32(ldist2(at(plane, OBJ_POS), at(target, OBJ_POS))) <= d) enter_pair(plane, KV_STATE_PAIR_ATTACK, SPREAD_ROW, 0);
  return 0;
}

int16_t st_bracket_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  if (tact_cloud_between(plane, target)) return 1;
  if (target_vulnerable(target) == 0) {
    tactic_energy(plane, target);
    return 0;
  }
  const int16_t row = rd(tact_scratch(plane), PAIR_ROW);
  StackMark mark;
  const uint16_t aim = tact_pos_copy(target);
  // Adding 8000h reverses the heading, so the aim point lies 12000 behind the target. Its height
  // offset comes from the tactic's row, 6 bytes a row.
  point_ahead(aim, add16(rd(target, OBJ_HEADING), 0x8000), BRACKET_BEHIND);
  wr32(aim, 8, add32(rd32(aim, 8), rd(u16(KV_BRACKET_ALT + 6 * row), 0)));
  steer_to_point(plane, aim);
  cruise_throttle(plane);
  // The plane must be near the aim point and less than 2500 below it. At 3000 below it keeps
  // climbing towards the point; being above it is no obstacle.
  if (s32(ldist2(at(plane, OBJ_POS), aim)) <= BRACKET_NEAR && sub32(rd32(aim, 8), rd32(plane, OBJ_ALT)) < BRACKET_BELOW)
    enter_pair(plane, KV_STATE_PAIR_PURSUE, row, 0);
  return 0;
}

int16_t st_pair_pursue_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  if (tact_cloud_between(plane, target)) return 1;
  if (target_vulnerable(target) == 0) {
    tactic_energy(plane, target);
    return 0;
  }
  const uint16_t s = tact_scratch(plane);
  const int16_t row = rd(s, PAIR_ROW);
  const int16_t th = target_heading(target);
  // The side is chosen once, on the first step, and kept as 1 or 2. Choosing anew each step could
  // swing the aim point across the target.
  if (rd(s, PAIR_SIDE) == 0) {
    const int16_t b = target_bearing(plane);
    const int16_t sign = tact_within(b, 0x4000) ? neg16(b) : sub16(rd(plane, OBJ_HEADING), th);
    wr(s, PAIR_SIDE, sign < 0 ? 2 : 1);
  }
  StackMark mark;
  const uint16_t off = stk_alloc(6);
  const uint16_t row_vec = u16(KV_PAIR_OFFSETS + 6 * row);
  for (uint16_t i = 0; i < 6; ++i) ds_wr8(at(off, i), ds_rd8(at(row_vec, i)));
  // The row's offset is given for one side and mirrored for side 1. This has to come before the
  // rotation, while x still means sideways to the target; afterwards the offset turns with the
  // target's heading.
  if (rd(s, PAIR_SIDE) == 1) wr(off, 0, neg16(rd(off, 0)));
  vrot_z(off, u16(th));
  // steer_intercept fills words up to +11, which these 12 bytes just hold. The distance read below
  // is the one it stores at +2, to the offset point and not to the target.
  const uint16_t res = stk_alloc(12);
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(res, i), 0);
  steer_intercept(plane, target, off, 1, 0, res);
  cruise_throttle(plane);
  if (rd32(res, 2) < PAIR_ATTACK_NEAR) enter_pair(plane, KV_STATE_PAIR_ATTACK, row, 0);
  return 0;
}

int16_t st_pair_attack_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  if (tact_cloud_between(plane, target)) return 1;
  tact_hold_level(plane);
  steer_lead(plane, target);
  alert_victim(plane, target);
  cruise_throttle(plane);
  const uint16_t s = tact_scratch(plane);
  const int16_t row = rd(s, PAIR_ROW);
  // Until the target has once come within about 11 degrees of the nose the attack just goes on.
  // The mark then stays set, so the end conditions below hold for the rest of this state.
  if (rd(s, PAIR_AIMED) == 0) {
    if (!tact_within(target_bearing(plane), PAIR_NOSE_AIMED)) return 0;
    wr(s, PAIR_AIMED, 1);
  }
  if (!hit_often(plane)) {
    // After aiming, the attack lasts while the target is within 45 degrees of the nose and beyond
    // the row's range. When that ends, a paired plane returns 1, a lone one looks for another
    // target in front, and rows 1 and 2 break off. A target hit often skips all of this for a new
    // tactic.
    if (tact_within(target_bearing(plane), PAIR_NOSE_KEEP) && target_dist(plane) > rd(u16(KV_PAIR_RANGE + 2 * row), 0))
      return 0;
    if (has_partner(plane)) return 1;
    if (retarget_in_front(plane)) return 0;
    if (row == 1 || row == 2) {
      enter_pair(plane, KV_STATE_PAIR_BREAK, row, PAIR_BREAK_TIME);
      return 0;
    }
  }
  tactic_choose(plane);
  return 0;
}

int16_t st_pair_break_steer(uint16_t plane) {
  steer_roll_to(plane, 0, 0);
  steer_pitch_to(plane, PAIR_BREAK_PITCH, 0);
  const uint16_t s = tact_scratch(plane);
  // The row is read as an argument, so it is taken from the old scratch before enter_pair replaces
  // the state. Until the time is up the plane flies wings level at 22.5 degrees nose up.
  if (timer16_dec(at(s, PAIR_COUNTDOWN)) == 0) enter_pair(plane, KV_STATE_PAIR_PURSUE, rd(s, PAIR_ROW), 0);
  return 0;
}

// ---- Tactic set ----------------------------------------------------------------------

int16_t st_a_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  const uint16_t s = tact_scratch(plane);
  const int16_t t = rd(target, OBJ_HEADING);
  const int16_t b = add16(rd(plane, OBJ_HEADING), target_bearing(plane));
  // How far the target flies across the line of sight: 0 head on or
  // straight away (8000h off the line), 255 along it.
  const int16_t a = t == b ? int16_t{255} : s16(tact_mag(sub16(sub16(t, b), 0x8000)) >> 7);
  const int32_t dist = target_dist(plane);
  StackMark mark;
  const uint16_t aim = tact_pos_copy(target);
  // The aim point runs further ahead the more the target flies across. At 8000 with a right-angle
  // crossing, a is 128 and the point lies 4000 + 1000 ahead of the target.
  point_ahead(aim, t, add32(lsar(lmul(dist, a), 8), LAG_AHEAD));
  wr32(aim, 8, add32(rd32(aim, 8), rd32(s, TAC_A_ALT)));
  const int32_t err = steer_toward(plane, target, aim);
  tact_profile_throttle(plane);
  // The opposite share shortens the distance used for the climb angle: 8000 with a at 128 takes
  // off 2000 and leaves 6000.
  const int32_t lag = lsar(lmul(dist / 2, sub16(256, a)), 8);
  const int16_t p = s16(bearing32(sub32(0, alt_above(plane, target)), sub32(dist, lag)));
  // The firing pass starts when the target is near, or when the high word of the steering error is
  // small while the height difference makes an angle of 3072 or more, about 17 degrees.
  if (dist < PASS_NEAR || (tact_within(s16(static_cast<uint32_t>(err) >> 16), LAG_ERR) && !tact_within(p, LAG_CLIMB))) enter_b(plane);
  return 0;
}

int16_t st_b_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  if (tact_cloud_between(plane, target)) return 1;
  tact_hold_level(plane);
  tact_profile_throttle(plane);
  steer_lead(plane, target);
  alert_victim(plane, target);
  const uint16_t s = tact_scratch(plane);
  const int16_t roll = rd(plane, OBJ_ROLL);
  // Half the heading turned since entry plus half the bank measures how far the pass has been
  // bent: 8000 of turn with 10000 of roll gives 9000, below the 12288 that ends it. The sum is
  // made in 32 bits and cannot wrap.
  const uint32_t turn = uint32_t{tact_mag(sub16(rd(plane, OBJ_HEADING), rd(s, TAC_B_HEADING)))} / 2 + uint32_t{tact_mag(roll)} / 2;
  if (u16(roll) != 0x8000 && turn <= uint32_t{PASS_ROLL_SUM} && tact_within(target_bearing(plane), PASS_NOSE) &&
      target_dist(plane) > PASS_FAR)
    return 0;
  if (has_partner(plane)) return 1;
  // The order sets the priority once the pass is over: a tactic against a vulnerable target that
  // isn't a pure fighter, then pursuit if the energy verdict allows, then another target in front,
  // and extending away as the last resort.
  if (is_pure_fighter(target) == 0 && target_vulnerable(target) != 0) {
    tactic_choose(plane);
  } else if (energy_advantage(plane, target) != 0) {
    tact_enter(plane, KV_STATE_PURSUE);
    // energy_advantage can say yes without touching the timer, so it is set to its full time here
    // for every entry into the pursuit.
    wr32(plane, PLANE_COUNTDOWN_223, VERDICT_TIME);
  } else if (retarget_in_front(plane)) {
    // A new target starts a new pass in the same state, so the turn is measured afresh. s is still
    // good because no state was entered.
    wr(s, TAC_B_HEADING, rd(plane, OBJ_HEADING));
  } else {
    st_c_enter(plane);
  }
  return 0;
}

int16_t st_c_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  if (tact_cloud_between(plane, target)) return 1;
  const uint16_t s = tact_scratch(plane);
  const uint16_t pp = pilot(plane);
  steer_roll_to(plane, 0, 0);
  tact_profile_throttle(plane);
  const bool low = too_low(plane, EVADE_LOW) != 0;
  // Near the ground and still sinking, full pitch-up replaces the pitch of the phase table.
  if (low && rd(plane, PLANE_VDISP) < 0)
    wr(plane, PLANE_PITCH_IN, TACT_FULL_PITCH_UP);
  else
    steer_pitch_to(plane, rd(u16(KV_TAC_C_PITCH + 2 * rd(s, TAC_C_PHASE)), 0), 0);
  const uint16_t source = ds_rd16(at(plane, OBJ_THREAT));
  // The alert is tested first, so the source's speed is read only when an attack is on. A plane at
  // least 120 faster than its attacker doesn't count as threatened.
  const bool threatened = s8(ds_rd8(at(plane, OBJ_ALERT))) == TACT_ALERT_ATTACKED &&
                          sub16(rd(plane, PLANE_FWD_VEL), rd(source, PLANE_FWD_VEL)) < THREAT_SPEED_GAP;
  if (rd(s, TAC_C_EVADING) != 0) {
    // The evasion is looked at again each time its countdown ends. If the threat is gone the
    // starting phase returns; if not, the same phase runs for another EVADE_TIME.
    if (timer16_dec(at(s, TAC_C_COUNTDOWN)) == 0) {
      if (!threatened) {
        wr(s, TAC_C_PHASE, EVADE_START_PHASE);
        wr(s, TAC_C_EVADING, 0);
      }
      wr(s, TAC_C_COUNTDOWN, EVADE_TIME);
    }
  } else if (threatened) {
    const uint16_t ac = tact_type_rec(plane);
    // A draw below the pilot's skill takes the type's first climb mode as the phase, any other
    // draw the second.
    wr(s, TAC_C_PHASE, ds_rd8(at(ac, draw1024() < rd(pp, PP_SKILL) ? AC_CLIMB_MODE1 : AC_CLIMB_MODE2)));
    wr(s, TAC_C_EVADING, 1);
    wr(s, TAC_C_COUNTDOWN, EVADE_TIME);
  }
  if (rd(s, TAC_C_PHASE) < EVADE_LOW_PHASE && low) wr(s, TAC_C_PHASE, EVADE_LOW_PHASE);
  const int32_t dist = target_dist(plane);
  if (dist > EXTEND_ALERT) alert_raise(target, ALERT_FAR_TARGET, s16(plane), 0);
  // The extension ends when the target is beyond 20000 and no more than 999 higher than the plane.
  // Until both hold the plane keeps running.
  if (dist > EXTEND_DONE && alt_above(target, plane) <= EXTEND_BELOW) {
    if (draw1024() < rd(pp, PP_LOOP_CHANCE) && manoeuvre_allowed(LOOP_MANOEUVRE, plane) != 0) {
      // The loop state is entered before the manoeuvre is started. If the start fails, control
      // falls through to enter_d, which replaces that state.
      tact_enter(plane, KV_STATE_TAC_E_LOOP);
      if (manoeuvre_start(LOOP_MANOEUVRE, plane) != 0) return 0;
    }
    enter_d(plane, target);
  }
  return 0;
}

int16_t st_d_steer(uint16_t plane) {
  const uint16_t target = tact_target_of(plane);
  const uint16_t s = tact_scratch(plane);
  tact_profile_throttle(plane);
  const int32_t dist = target_dist(plane);
  if (rd(s, TAC_D_TOWARD) != 0) {
    // The zoom flies back and forth in front of the target: towards it until nearer than 30000,
    // then away until farther than 50000. The away leg steers by the bearing turned by 8000h.
    steer_heading_nolead(plane, target, target_bearing(plane));
    if (dist < ZOOM_TOWARD_NEAR) wr(s, TAC_D_TOWARD, 0);
  } else {
    steer_heading_nolead(plane, target, add16(target_bearing(plane), 0x8000));
    if (dist > ZOOM_AWAY_FAR) wr(s, TAC_D_TOWARD, 1);
  }
  steer_pitch_to(plane, rd(tact_type_rec(plane), AC_CLIMB_PITCH), 0);
  const int32_t a = alt_above(plane, target);
  // While the countdown runs, only an advantage above 1200 ends the zoom. Afterwards a plane more
  // than 499 below the target goes on climbing; from there up it leaves when it is above 1200 or
  // has fallen below its best, and otherwise records the new best.
  if (rd(s, TAC_D_COUNTDOWN) != 0) {
    timer16_dec(at(s, TAC_D_COUNTDOWN));
    if (a > ZOOM_HIGH) st_a_enter(plane, target);
    return 0;
  }
  if (a < ZOOM_LOW) return 0;
  if (a > ZOOM_HIGH || a < rd32(s, TAC_D_BEST))
    st_a_enter(plane, target);
  else
    wr32(s, TAC_D_BEST, a);
  return 0;
}

int16_t st_e_steer(uint16_t plane) {
  // A finished manoeuvre goes into lag pursuit, which takes the altitude advantage as it stands at
  // that moment.
  if (manoeuvre_step(plane) != 0) st_a_enter(plane, tact_target_of(plane));
  return 0;
}

int16_t tactic_think(uint16_t plane) {
  ai_think_target(plane);
  // Clearing the timer after the thinking makes the next energy question draw a new verdict,
  // whatever the thinking itself has set.
  wr32(plane, PLANE_COUNTDOWN_223, 0);
  return 1;
}

// ---- Hold ------------------------------------------------------------------------------

int16_t st_hold_act(uint16_t plane) {
  const uint16_t s = tact_scratch(plane);
  if (rd(s, HOLD_PHASE) == 1) {
    if (timer16_dec(at(s, HOLD_COUNTER)) == 0) {
      wr(s, HOLD_PHASE, 0);
      // The counter changes its use here, from a timer to a count of passes. With 2, the next two
      // passes count down to 0 and the third moves the plane.
      wr(s, HOLD_COUNTER, HOLD_PASSES);
    }
  } else if (rd(s, HOLD_COUNTER) == 0) {
    wr32(plane, OBJ_X, HOLD_AWAY_XY);
    wr32(plane, OBJ_Y, HOLD_AWAY_XY);
    wr32(plane, OBJ_ALT, HOLD_AWAY_ALT);
    // The next state is read from the scratch before tact_enter switches over. The position is set
    // first, so that state starts with the plane already moved.
    tact_enter(plane, ds_rd16(at(s, HOLD_NEXT)));
  } else {
    wr(s, HOLD_COUNTER, sub16(rd(s, HOLD_COUNTER), 1));
  }
  return st_act_fly(plane);
}

int16_t is_nonzero(int16_t v) { return v != 0 ? 1 : 0; }

// ---- Registration ----------------------------------------------------------------------

void tactics_register() { class_register_n(TACTICS_COUNT, KV_TACTICS_LIST); }
void tactic1027_register() { class_register_n(TACTIC_SET_COUNT, KV_TACTIC_SET_LIST); }
void hold_register() { class_register_n(HOLD_COUNT, KV_HOLD_LIST); }

namespace {
// The initialiser does the registering when the program starts; the variable itself is only there
// to make it run.
[[maybe_unused]] const int tactics_codeptrs_registered = ai_tactics_codeptrs();
}  // namespace

int ai_tactics_codeptrs() {
  struct Entry {
    uint16_t seg, off;
    codeptr_fn fn;
  };
  // Ties the segment and offset by which a state refers to its code to the function that runs for
  // it. A new steer or act method needs an entry here to be reached that way.
  static constexpr Entry entries[] = {
      {TACTICS_PAIR_SEG, ST_BRACKET_STEER_OFF, codeptr_thunk<st_bracket_steer>},
      {TACTICS_PAIR_SEG, ST_PAIR_PURSUE_STEER_OFF, codeptr_thunk<st_pair_pursue_steer>},
      {TACTICS_PAIR_SEG, ST_PAIR_ATTACK_STEER_OFF, codeptr_thunk<st_pair_attack_steer>},
      {TACTICS_PAIR_SEG, ST_PAIR_BREAK_STEER_OFF, codeptr_thunk<st_pair_break_steer>},
      {TACTICS_PAIR_SEG, ST_SPREAD_STEER_OFF, codeptr_thunk<st_spread_steer>},
      {TACTICS_SET_SEG, ST_A_STEER_OFF, codeptr_thunk<st_a_steer>},
      {TACTICS_SET_SEG, ST_B_STEER_OFF, codeptr_thunk<st_b_steer>},
      {TACTICS_SET_SEG, ST_C_STEER_OFF, codeptr_thunk<st_c_steer>},
      {TACTICS_SET_SEG, ST_E_STEER_OFF, codeptr_thunk<st_e_steer>},
      {TACTICS_SET_SEG, ST_D_STEER_OFF, codeptr_thunk<st_d_steer>},
      {TACTICS_SET_SEG, TACTIC_THINK_OFF, codeptr_thunk<tactic_think>},
      {TACTICS_HOLD_SEG, ST_HOLD_ACT_OFF, codeptr_thunk<st_hold_act>},
      {TACTICS_HOLD_SEG, IS_NONZERO_OFF, codeptr_thunk<is_nonzero>},
  };
  // The key has the segment in its high word and the offset in its low word: 1234h and 0056h make
  // 12340056h.
  for (const Entry& e : entries) codeptr_register(PROG_KV, uint32_t{e.seg} << 16 | e.off, e.fn);
  return static_cast<int>(sizeof entries / sizeof entries[0]);
}
