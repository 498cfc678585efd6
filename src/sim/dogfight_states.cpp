// Dogfight states: the descriptor list and the routines of segment 12FDh,
// the pursuit geometry, the attack slots, the head-on window and the
// attacking states' steer routines.
#include "sim/dogfight_states.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/alert.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/clouds.h"
#include "sim/dogfight_geom.h"
#include "sim/dogfight_manoeuvring.h"
#include "sim/fields.h"
#include "sim/gunnery.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/pilots.h"
#include "sim/plane_fly.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {


// Steers computer pilots through an attack: the steer routines set throttle, roll and pitch and
// move the plane to another state when the geometry changes. ai_dogfight_codeptrs makes them
// reachable by segment and offset, and dogfight_register hands over the descriptor list.
// pursue_geometry classifies the approach, and from its result pursue goes on to guns or a
// manoeuvre, while the dive states reuse it against a displaced target. Attackers coordinate
// through two slot words in the target's record, claimed by the dive and guns steering and freed
// lazily by slot_taken. The relative angles and distance to the target must already be stored in
// the plane.
uint16_t dfs_target_of(uint16_t plane) { return ds_rd16(at(plane, PLANE_TARGET)); }
uint16_t dfs_scratch_of(uint16_t plane) { return ds_rd16(at(plane, OBJ_BRAIN + BRAIN_SCRATCH)); }
void dfs_enter(uint16_t plane, uint16_t state) { brain_set_state(at(plane, OBJ_BRAIN), state); }
int16_t dfs_profile(uint16_t plane, uint16_t field) { return rd(plane_pilot(plane), field); }
void set_throttle(uint16_t plane, int32_t v) { wr(plane, PLANE_THROTTLE, v); }
void dfs_cruise(uint16_t plane) { set_throttle(plane, plane_cruise_throttle(plane)); }
void hold_level(uint16_t plane) { ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_HOLD)); }
// The compare is strict, so a draw equal to p fails. Every call takes a new random number, so
// adding or skipping a call shifts the draws that follow.
bool chance(int16_t p) { return s16(swb_rng() & DF_CHANCE_MASK) < p; }

// An angle x within +-n: (x + n) as u16 at most 2n - 1.
bool dfs_within(uint32_t x, uint16_t n) { return u16(x + n) <= u16(2u * n - 1u); }
// Within 8000h +- n.
bool within_reverse(uint32_t x, uint16_t n) { return dfs_within(x - 0x8000u, n); }

// A cloud between the plane and its target.
bool cloud_between(uint16_t plane) {
  return cloud_blocks_segment(at(plane, OBJ_POS), at(dfs_target_of(plane), OBJ_POS)) != 0;
}

bool hit_too_often(uint16_t plane) { return (ds_rd8(at(plane, OBJ_BITS_LAST + 2)) & BITS_HIT_OFTEN) != 0; }

// The plane's heading difference to the target's heading.
uint16_t heading_gap(uint16_t plane, uint16_t target) {
  // The 16-bit subtraction wraps with the circle: target 0100h and plane FF00h give 0200h, the
  // short way across zero.
  return u16(ds_rd16(at(target, OBJ_HEADING)) - ds_rd16(at(plane, OBJ_HEADING)));
}

// The direction to the target as an angles3 at out: the plane's pitch and
// heading plus the target's relative elevation and bearing, roll 0.
void target_direction(uint16_t plane, uint16_t out) {
  wr(out, ANG_PITCH, add16(rd(plane, OBJ_PITCH), rd(plane, PLANE_TGT_PITCH)));
  wr(out, ANG_ROLL, 0);
  wr(out, ANG_HEADING, add16(rd(plane, OBJ_HEADING), rd(plane, PLANE_TGT_BEARING)));
}

// The relative angles3 (+207, 0, +209) at out.
void target_angles(uint16_t plane, uint16_t out) {
  // Unlike target_direction this leaves out the plane's own angles: steer_lead_close steers by
  // these offsets first and adds the plane's angles afterwards.
  wr(out, ANG_PITCH, rd(plane, PLANE_TGT_PITCH));
  wr(out, ANG_ROLL, 0);
  wr(out, ANG_HEADING, rd(plane, PLANE_TGT_BEARING));
}

// The tail test of `pursue`: the plane still targets the target, within
// 8999, within +-8192 of its nose, flying within 45 degrees of the
// target's heading.
bool behind_in_range(uint16_t plane, uint16_t target) { return can_dogfight(target, plane) != 0; }

// The variable exists only for its initialiser, which registers the routines during static
// initialisation without an explicit call. codeptr_register must therefore work that early.
[[maybe_unused]] const int dogfight_codeptrs_registered = ai_dogfight_codeptrs();

}  // namespace

int ai_dogfight_codeptrs() {
  struct Entry {
    uint16_t off;
    codeptr_fn fn;
  };
  static constexpr Entry entries[] = {
      {DF_PULLUP_STEER_OFF, codeptr_thunk<st_pullup_steer>},
      {DF_CLIMB_STEER_OFF, codeptr_thunk<st_climb_steer>},
      {DF_PURSUE_STEER_OFF, codeptr_thunk<st_pursue_steer>},
      {DF_GUNS_STEER_OFF, codeptr_thunk<st_guns_steer>},
      {DF_MANOEUVRE_STEER_OFF, codeptr_thunk<st_manoeuvre_steer>},
      {DF_HEADON_A_OFF, codeptr_thunk<st_headon_a>},
      {DF_HEADON_B_OFF, codeptr_thunk<st_headon_b>},
      {DF_MNV_EXTEND_STEER_OFF, codeptr_thunk<st_manoeuvre_then_extend>},
      {DF_DEFEND_THINK_OFF, codeptr_thunk<st_defend_think>},
      {DF_DEFEND_STEER_OFF, codeptr_thunk<st_defend_steer>},
      {DF_HIGH_ENOUGH_OFF, codeptr_thunk<high_enough_4000>},
      {DF_DOGFIGHT_STEER_OFF, codeptr_thunk<st_dogfight_steer>},
      {DF_WEAVE_STEER_OFF, codeptr_thunk<st_weave_steer>},
      {DF_CROSS_STEER_OFF, codeptr_thunk<st_cross_steer>},
      {DF_LEVEL_STEER_OFF, codeptr_thunk<st_level_steer>},
      {DF_EXTEND_STEER_OFF, codeptr_thunk<st_extend_steer>},
      {DF_DIVE_STEER_OFF, codeptr_thunk<st_dive_steer>},
      {DF_RECOVER_STEER_OFF, codeptr_thunk<st_recover_steer>},
      {DF_HEADON_STEER_OFF, codeptr_thunk<st_headon_steer>},
      {DF_DIVE2_STEER_OFF, codeptr_thunk<st_dive2_steer>},
      {DF_LEVEL2_STEER_OFF, codeptr_thunk<st_level2_steer>},
      {DF_REGROUP_STEER_OFF, codeptr_thunk<st_regroup_steer>},
      {DF_COVER_STEER_OFF, codeptr_thunk<st_cover_steer>},
      {DF_REJOIN_STEER_OFF, codeptr_thunk<st_rejoin_steer>},
      {DF_BANK_STEER_OFF, codeptr_thunk<st_bank_steer>},
  };
  // A row added or removed without changing DF_CODEPTR_COUNT fails to compile, so the returned
  // count always matches the table.
  static_assert(sizeof entries / sizeof entries[0] == DF_CODEPTR_COUNT);
  // The key is a far address in one word, segment in the high half and offset in the low half.
  for (const Entry& e : entries) codeptr_register(PROG_KV, uint32_t{DF_CODE_SEG} << 16 | e.off, e.fn);
  return DF_CODEPTR_COUNT;
}

void dogfight_register() { class_register_n(DF_STATE_COUNT, KV_DF_LIST); }

// ---- Geometry ------------------------------------------------------------------------

int16_t pursue_geometry(uint16_t plane, uint16_t target) {
  StackMark mark;
  const uint16_t local = stk_alloc(SVEC_SIZE), offset = stk_alloc(SVEC_SIZE), result = stk_alloc(12);
  // Cleared so that the heading correction read back at +10 has a defined value whatever
  // steer_intercept fills in.
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(result, i), 0);
  const uint16_t bearing = u16(ds_rd16(at(plane, OBJ_HEADING)) + ds_rd16(at(plane, PLANE_TGT_BEARING)));
  const uint16_t t_heading = ds_rd16(at(target, OBJ_HEADING));
  int16_t kind = GEO_BEHIND;
  // Example with bearing 0: a target heading of 8000h gives d = 0, nose to nose; 4000h gives
  // -4000h, a quarter turn off; 0 would give -8000h, flying straight away, which this test leaves
  // as GEO_BEHIND.
  if (bearing != t_heading) {
    // The target's heading against the line from it to the plane; the
    // magnitude of -8000h is 8000h.
    const int16_t d = s16(t_heading - bearing - 0x8000u);
    // Widened before negating, because 32768 does not fit in 16 bits.
    const int32_t mag = d < 0 ? -int32_t{d} : int32_t{d};
    if (mag <= GEO_HEAD_ON_MAX) kind = GEO_HEAD_ON;
    else if (mag <= GEO_TAIL_MIN) kind = GEO_BEAM;
  }
  if (kind == GEO_HEAD_ON) {
    // Beside the target on the side away from the plane's bearing, turned
    // by the target's heading only.
    wr(offset, SVEC_X, rd(plane, PLANE_TGT_BEARING) < 0 ? GEO_SIDE : -GEO_SIDE);
    wr(offset, SVEC_Y, 0);
    wr(offset, SVEC_Z, 0);
    vrot_z(offset, t_heading);
  } else {
    // 500 behind the target along its own axis.
    wr(local, SVEC_X, 0);
    wr(local, SVEC_Y, GEO_TAIL_BACK);
    wr(local, SVEC_Z, 0);
    // The full attitude matrix is used here, so the aim point follows the target's pitch and roll
    // as well; the head-on offset follows its heading alone.
    vec_rotate(local, ds_rd16(at(target, PLANE_FM + FM_MATRIX)), offset);
  }
  steer_intercept(plane, target, offset, 0, 0, result);
  // Speed matching is only for a plane behind its target; from ahead or abeam it flies at the
  // profile's cruise throttle.
  if (kind != GEO_BEHIND) {
    set_throttle(plane, dfs_profile(plane, PP_CRUISE_THROTTLE));
    return kind;
  }
  const uint16_t aim = stk_alloc(LVEC_SIZE);
  ladd3_v(at(target, OBJ_POS), offset, aim);
  const auto aim_dist = static_cast<int32_t>(ldist2(at(plane, OBJ_POS), aim));
  if (aim_dist > GEO_SPEED_FAR) {
    set_throttle(plane, dfs_profile(plane, PP_CRUISE_THROTTLE));
    return GEO_BEHIND;
  }
  // The distance is narrowed to 16 bits, which is lossless only while GEO_SPEED_FAR, checked just
  // above, stays at or below 32767.
  steer_speed_match(plane, target, s16(static_cast<uint32_t>(aim_dist)), add16(rd(plane, OBJ_HEADING), rd(result, 10)),
                    GEO_SPEED_GAP);
  // Near the aim point the result is raised to GEO_TAIL_CLOSE if on_tail agrees. That value has to
  // contain the GEO_BEHIND bit, as st_pursue_steer tests the bit before it compares the whole
  // value.
  if (aim_dist < GEO_TAIL_NEAR) {
    const uint16_t dir = stk_alloc(ANGLES3_SIZE);
    target_direction(plane, dir);
    if (on_tail(plane, target, dir) != 0) return GEO_TAIL_CLOSE;
  }
  return GEO_BEHIND;
}

int16_t dive_geometry(uint16_t plane) {
  StackMark mark;
  const uint16_t target = dfs_target_of(plane);
  const int32_t above = sub32(rd32(plane, OBJ_ALT), rd32(target, OBJ_ALT));
  // The target stands in for a point behind and above it for the call.
  const uint16_t saved = stk_alloc(LVEC_SIZE), back = stk_alloc(SVEC_SIZE);
  // The shared target record is altered in place, so every path from here must reach the restore
  // below; an early return would leave the target displaced.
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(saved, i), ds_rd8(at(target, OBJ_POS + i)));
  const int16_t saved_pitch = rd(plane, PLANE_TGT_PITCH);
  wr(back, SVEC_X, 0);
  wr(back, SVEC_Y, DF_DIVE_BEHIND);
  wr(back, SVEC_Z, 0);
  vrot_z(back, ds_rd16(at(target, OBJ_HEADING)));
  ladd_v(at(target, OBJ_POS), back);
  // A plane higher than the minimum gets a point at its own altitude: target 5000 and plane 8000
  // raise the point by 3000 to 8000. Otherwise the point is DF_DIVE_ABOVE_MIN above the target.
  wr32(target, OBJ_ALT, add32(rd32(target, OBJ_ALT), above > DF_DIVE_ABOVE_MIN ? above : DF_DIVE_ABOVE_MIN));
  // The stored elevation belongs to the real target, not to the displaced point, and
  // pursue_geometry would use it in its tail test.
  wr(plane, PLANE_TGT_PITCH, 0);
  const int16_t r = pursue_geometry(plane, target);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(target, OBJ_POS + i), ds_rd8(at(saved, i)));
  wr(plane, PLANE_TGT_PITCH, saved_pitch);
  // Must follow pursue_geometry, as it replaces the throttle chosen there.
  if (above < DF_DIVE_ABOVE_MIN) dfs_cruise(plane);
  // With the second slot free the plane goes on to pursue. The callers act on r after this and may
  // set yet another state.
  if (slot2_taken(plane, target) == 0) dfs_enter(plane, KV_DF_PURSUE);
  return r;
}

void steer_lead(uint16_t plane, uint16_t target) {
  steer_heading_lead(plane, target, rd(plane, PLANE_LEAD_HEADING));
  steer_climb(plane, target, rd(plane, PLANE_LEAD_PITCH), 1);
}

void steer_lead_close(uint16_t plane, uint16_t target, uint16_t angles) {
  hold_level(plane);
  // Claims the second slot on every call without looking at the present holder, which keeps
  // dive_geometry from sending others to pursue.
  wr(target, PLANE_ATTACK_SLOT2, plane);
  steer_heading_lead(plane, target, rd(angles, ANG_HEADING));
  steer_climb(plane, target, rd(angles, ANG_PITCH), 1);
  // Turns the relative angles into absolute ones in place, after the steering calls that need them
  // relative. The caller gets the changed angles back and passes them to on_tail.
  for (const uint16_t f : {ANG_PITCH, ANG_ROLL, ANG_HEADING}) wr(angles, f, add16(rd(angles, f), rd(plane, u16(OBJ_ANGLES + f))));
  const int32_t range = rd32(plane, PLANE_TGT_DIST);
  const auto flat = static_cast<int32_t>(ldist2(at(plane, OBJ_POS), at(target, OBJ_POS)));
  // The wanted gap grows by the excess of the stored range over the ldist2 distance: 1000 against
  // 800 gives 200 plus DF_CLOSE_GAP.
  steer_speed_match(plane, target, s16(static_cast<uint32_t>(range)), rd(angles, ANG_HEADING),
                    s16(static_cast<uint32_t>(add32(sub32(range, flat), DF_CLOSE_GAP))));
}

int32_t steer_toward(uint16_t plane, uint16_t target, uint16_t point) {
  const int16_t h = sub16(bearing_between(point, at(plane, OBJ_POS)), rd(plane, OBJ_HEADING));
  steer_heading(plane, target, h, 0);
  // The height difference is taken over the fixed run GEO_CLIMB_RUN, so the climb angle does not
  // depend on how far away the point is.
  const int16_t c =
      sub16(bearing32(sub32(rd32(plane, OBJ_ALT), rd32(point, LVEC_Z)), GEO_CLIMB_RUN), rd(plane, OBJ_PITCH));
  steer_climb(plane, target, c, 1);
  // Heading error in the high word, climb error in the low word: 1 and -1 pack to 0001FFFFh. The
  // u16 on c keeps its sign bits out of the high word.
  return static_cast<int32_t>(uint32_t{u16(static_cast<uint32_t>(h))} << 16 | u16(static_cast<uint32_t>(c)));
}

// ---- Attack slots --------------------------------------------------------------------

int16_t slot_taken(uint16_t plane, uint16_t target, uint16_t offset) {
  const uint16_t holder = ds_rd16(at(target, offset));
  // A plane's own claim does not count as taken, so a holder can keep calling this without losing
  // its place.
  if (holder == 0 || holder == plane) return 0;
  const uint16_t state = ds_rd16(at(holder, OBJ_BRAIN + BRAIN_STATE));
  // Claims are not given up when a state ends. A holder that is down or no longer in an attacking
  // state is dropped here, when another plane next asks.
  if (plane_is_down(holder) != 0 || (ds_rd16(at(state, SC_FLAGS)) & SC_ATTACKING) == 0) {
    ds_wr16(at(target, offset), 0);
    return 0;
  }
  return 1;
}

int16_t slot1_taken(uint16_t plane, uint16_t target) { return slot_taken(plane, target, PLANE_ATTACK_SLOT1); }
int16_t slot2_taken(uint16_t plane, uint16_t target) { return slot_taken(plane, target, PLANE_ATTACK_SLOT2); }

// Gives 1 only if the headings are nearly opposite, the target is close to the nose in bearing and
// pitch, and it is farther away than HEAD_ON_DIST_MIN; at exactly that distance it gives 0.
int16_t head_on_window(uint16_t plane) {
  const uint16_t target = dfs_target_of(plane);
  if (!within_reverse(heading_gap(plane, target), HEAD_ON_HEADING_HALF)) return 0;
  // The range is lopsided by one unit: for a half width of 100, -100 gives 0 and passes, while
  // +100 gives 200, above 199, and fails.
  if (!dfs_within(ds_rd16(at(plane, PLANE_TGT_BEARING)), HEAD_ON_BEARING_HALF)) return 0;
  if (!dfs_within(ds_rd16(at(plane, PLANE_TGT_PITCH)), HEAD_ON_PITCH_HALF)) return 0;
  return rd32(plane, PLANE_TGT_DIST) > HEAD_ON_DIST_MIN ? 1 : 0;
}

// ---- The attacking states -------------------------------------------------------------

int16_t st_climb_steer(uint16_t plane) {
  dfs_cruise(plane);
  const uint16_t target = dfs_target_of(plane);
  // Without a target the climb goes on undisturbed. The result is ignored, so roll and pitch are
  // set even when fight_choose has picked something else.
  if (target != 0) fight_choose(plane, target);
  steer_roll_to(plane, DF_CLIMB_ROLL, DF_CLIMB_TOL);
  steer_pitch_to(plane, DF_CLIMB_PITCH, DF_CLIMB_TOL);
  return 0;
}

int16_t st_pursue_steer(uint16_t plane) {
  if (cloud_between(plane)) return 1;
  const uint16_t target = dfs_target_of(plane);
  const uint16_t flag = at(dfs_scratch_of(plane), DF_PURSUE_HEAD_ON_FLAG);
  if (head_on_window(plane) != 0) {
    // The flag limits the draws to one per passage through the window; without it a pilot would
    // draw again on every call until it succeeded. Leaving the window clears it.
    if (ds_rd16(flag) == 0) {
      ds_wr16(flag, 1);
      const bool r1 = chance(dfs_profile(plane, DF_PP_SKILL_36));
      const bool r2 = chance(dfs_profile(plane, DF_PP_SKILL_32));
      // Head-on follows when both draws succeed or both fail. With chances of 80% each that is 64%
      // + 4% = 68%.
      if (r1 == r2) {
        if (fight_choose(plane, target) == 0) dfs_enter(plane, KV_DF_HEADON);
        return 0;
      }
    }
  } else {
    ds_wr16(flag, 0);
  }
  const int16_t f = pursue_geometry(plane, target);
  // The bit test catches both GEO_BEHIND and GEO_TAIL_CLOSE.
  if ((f & GEO_BEHIND) != 0) {
    if (behind_in_range(plane, target)) {
      hold_level(plane);
      alert_raise(target, DF_ALERT_ON_TAIL, static_cast<int16_t>(plane), 0);
    }
    // fight_choose comes first so that it runs on every pass from behind; guns follow only if it
    // chose nothing.
    if (fight_choose(plane, target) == 0 && f == GEO_TAIL_CLOSE) {
      dfs_enter(plane, KV_DF_GUNS);
      alert_victim(plane, target);
    }
    return 0;
  }
  if (fight_choose(plane, target) != 0) return 0;
  if (f == GEO_HEAD_ON) {
    // Drawn before the other conditions are looked at, so each head-on pass uses one random number
    // whatever they say.
    const bool drawn = chance(dfs_profile(plane, DF_PP_SKILL_66));
    // Despite its name this needs a distance above DF_PURSUE_NOSE_DIST: a target nearly ahead but
    // still far off holds the manoeuvre back.
    const bool nose_near = dfs_within(ds_rd16(at(plane, PLANE_TGT_BEARING)), DF_PURSUE_NOSE_HALF) &&
                           rd32(plane, PLANE_TGT_DIST) > DF_PURSUE_NOSE_DIST;
    const int16_t roll = rd(plane, OBJ_ROLL);
    if (drawn && within_reverse(heading_gap(plane, target), DF_PURSUE_TURN_HALF) && !nose_near &&
        roll >= -DF_PURSUE_ROLL_MAX && roll <= DF_PURSUE_ROLL_MAX) {
      const int32_t above = sub32(rd32(plane, OBJ_ALT), rd32(target, OBJ_ALT));
      manoeuvre_enter(above < DF_PURSUE_LOOP_ABOVE ? MNV_HEAD_ON_LOW : MNV_HEAD_ON_HIGH, 0, plane);
    }
  }
  if (f == GEO_HEAD_ON || f == GEO_BEAM) {
    // Overrides the full cruise throttle that pursue_geometry has just set for these two cases.
    set_throttle(plane, sub16(dfs_profile(plane, PP_CRUISE_THROTTLE), DF_PURSUE_THROTTLE_CUT));
    if (hit_too_often(plane)) dfs_enter(plane, KV_DF_DOGFIGHT);
  }
  return 0;
}

int16_t st_dive_steer(uint16_t plane) {
  const int16_t r = dive_geometry(plane);
  if ((r & GEO_BEHIND) != 0) {
    const uint16_t target = dfs_target_of(plane);
    if (slot1_taken(plane, target) != 0) {
      // Another plane holds the first slot, so this one climbs away. The climb steering runs in
      // the same call to replace the dive steering already set.
      dfs_enter(plane, KV_DF_CLIMB);
      return st_climb_steer(plane);
    }
    wr(target, PLANE_ATTACK_SLOT1, plane);
  }
  return 0;
}

int16_t st_dive2_steer(uint16_t plane) {
  const int16_t r = dive_geometry(plane);
  // Renews the claim on the first slot without asking, unlike st_dive_steer, which checks
  // slot1_taken first.
  wr(dfs_target_of(plane), PLANE_ATTACK_SLOT1, plane);
  if ((r & GEO_ON_TAIL) == 0) dfs_enter(plane, KV_DF_DIVE);
  return 0;
}

int16_t st_guns_steer(uint16_t plane) {
  if (cloud_between(plane)) return 1;
  StackMark mark;
  const uint16_t target = dfs_target_of(plane);
  const uint16_t angles = stk_alloc(ANGLES3_SIZE);
  // The order matters: relative angles go in, steer_lead_close makes them absolute, and on_tail
  // then tests the absolute direction.
  target_angles(plane, angles);
  steer_lead_close(plane, target, angles);
  if (on_tail(plane, target, angles) != 0)
    alert_victim(plane, target);
  else
    dfs_enter(plane, KV_DF_PURSUE);
  return 0;
}

int16_t st_headon_steer(uint16_t plane) {
  if (cloud_between(plane)) return 1;
  const uint16_t target = dfs_target_of(plane);
  hold_level(plane);
  dfs_cruise(plane);
  steer_lead(plane, target);
  if (head_on_window(plane) != 0)
    alert_victim(plane, target);
  else
    dfs_enter(plane, KV_DF_PURSUE);
  return 0;
}

namespace {

// headon_a and headon_b: level at reduced throttle, banked half the
// profile's maximum to one side.
int16_t headon_side(uint16_t plane, int16_t sign) {
  if (cloud_between(plane)) return 1;
  set_throttle(plane, sub16(dfs_profile(plane, PP_CRUISE_THROTTLE), DF_HEADON_SIDE_THROTTLE_CUT));
  steer_pitch_to(plane, 0, 0);
  // The division drops the remainder, so a limit of 45 banks to 22.
  const int16_t half = s16(static_cast<uint32_t>(dfs_profile(plane, PP_BANK_LIMIT) / 2));
  steer_roll_to(plane, sign > 0 ? half : neg16(half), 0);
  return 0;
}

}  // namespace

// Steer routines receive only the plane, so the side is fixed by having one entry for each sign.
int16_t st_headon_a(uint16_t plane) { return headon_side(plane, 1); }
int16_t st_headon_b(uint16_t plane) { return headon_side(plane, -1); }

int16_t st_pullup_steer(uint16_t plane) {
  steer_pitch_to(plane, DF_PULLUP_PITCH, 0);
  steer_roll_to(plane, 0, 0);
  dfs_cruise(plane);
  // Gives 1 once the plane is at least DF_PULLUP_CLEAR above the ground base, the exact height
  // included.
  return rd32(plane, OBJ_ALT) >= add32(ground_base(plane), DF_PULLUP_CLEAR) ? 1 : 0;
}
