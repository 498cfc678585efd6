// Attack planning: the ordnance and gun predicates, the targets inside a
// place, the choice of attack state, the bomber split, the release of
// bombs, torpedoes and rockets and the land check of the ships.
#include "sim/attack_plan.h"

#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "sim/attack_data.h"
#include "sim/attack_states.h"
#include "sim/bombs.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_states.h"
#include "sim/fields.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/misc_types.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/rockets.h"
#include "sim/shell_calls.h"
#include "sim/ship_brains.h"
#include "sim/targets.h"
#include "sim/torpedoes.h"
#include "sim/type_data.h"
#include "sim/waypoints.h"
#include "sound/sx_manager.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/matrix.h"
#include "world/orient.h"

using namespace fields;

namespace {

uint8_t attack_class(uint16_t plane) { return ds_rd8(u16(plane_aircraft_rec(plane) + AC_CLASS)); }
bool ordnance(uint16_t plane) { return (ds_rd8(u16(plane + OBJ_FLAGS27)) & OBJ27_ORDNANCE) != 0; }

}  // namespace

int16_t has_ordnance(uint16_t plane) { return ordnance(plane) ? 1 : 0; }

// Both the torpedo byte and the ordnance flag must be set, so clearing the flag in
// release_ordnance is enough to make this answer 0.
int16_t torpedo_loaded(uint16_t plane) {
  return ds_rd8(u16(plane + PLANE_TORPEDO)) != 0 && ordnance(plane) ? 1 : 0;
}

int16_t rockets_left(uint16_t plane) { return ds_rd8(u16(plane + PLANE_ROCKETS)); }

// The answer depends on the load as well as the class: once the ordnance flag is cleared, the
// set-up routines pass on to the rocket and strafing choices.
int16_t is_dive_bomber(uint16_t plane) {
  return attack_class(plane) == ATTACK_CLASS_DIVE_BOMBER && ordnance(plane) ? 1 : 0;
}

int16_t is_pure_fighter(uint16_t plane) {
  return attack_class(plane) == ATTACK_CLASS_FIGHTER && !ordnance(plane) ? 1 : 0;
}

// FIXED_GUNS_A goes with the first gun state record and FIXED_GUNS_B with the one GST_SIZE further
// on. Rounds are compared as signed, so a count of zero or below is empty.
int16_t fixed_guns_loaded(uint16_t plane) {
  const uint16_t flags = ds_rd16(u16(ds_rd16(u16(plane + OBJ_GUN_LIST)) + GUNS_FLAGS));
  const uint16_t state = ds_rd16(u16(plane + OBJ_GUN_STATE));
  if ((flags & FIXED_GUNS_A) != 0 && s16(ds_rd16(u16(state + GST_ROUNDS))) > 0) return 1;
  if ((flags & FIXED_GUNS_B) != 0 && s16(ds_rd16(u16(state + GST_SIZE + GST_ROUNDS))) > 0) return 1;
  return 0;
}

int16_t can_strafe(uint16_t plane) {
  if ((ds_rd8(u16(plane + OBJ_FLAGS27)) & OBJ27_NO_STRAFE) != 0) return 0;
  if (ds_rd8(u16(plane_aircraft_rec(plane) + AC_CAN_STRAFE)) == 0) return 0;
  return fixed_guns_loaded(plane);
}

int16_t first_gun_type(uint16_t plane) {
  return s16(ds_rd16(u16(ds_rd16(u16(plane + OBJ_GUN_LIST)) + GUNS_RECORDS + GUN_BULLET)));
}

// ATK_IS_SHIP decides what ATK_TARGET points to, a ship object or a place, and so which flag byte
// may be read. PLACE_FINISHED is the flag pick_subtarget sets when its ranking comes up empty.
int16_t target_destroyed(uint16_t scratch) {
  const uint16_t target = ds_rd16(u16(scratch + ATK_TARGET));
  if (ds_rd16(u16(scratch + ATK_IS_SHIP)) != 0) return (ds_rd8(u16(target + OBJ_FLAGS27)) & OBJ27_SUNK) != 0 ? 1 : 0;
  return (ds_rd8(u16(target + PLACE_FLAGS30)) & PLACE_FINISHED) != 0 ? 1 : 0;
}

// ---- Seams -----------------------------------------------------------------------------

AttackPlanCalls attack_plan_calls = {torp_drop, bomb_release, rocket_fire, sx_play, ground_under};

// Puts back the same five functions the table starts with; the two lists must be kept in step, in
// the order of the structure's fields.
void attack_plan_calls_reset() { attack_plan_calls = {torp_drop, bomb_release, rocket_fire, sx_play, ground_under}; }

namespace {

void set8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) | bits)); }
bool bit8(uint16_t obj, uint16_t off, uint8_t bits) { return (ds_rd8(at(obj, off)) & bits) != 0; }
uint16_t player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t state_of(uint16_t obj) { return rdu(obj, OBJ_BRAIN + BRAIN_STATE); }
uint16_t scratch_of(uint16_t obj) { return rdu(obj, OBJ_BRAIN + BRAIN_SCRATCH); }
uint16_t enter(uint16_t plane, uint16_t state) { return brain_set_state(at(plane, OBJ_BRAIN), state); }

// Target i of the world: its 6-byte reference and its 22-byte copy.
far_ptr target_ref(int16_t i) { return far_at(ds_rd32(KV_GT_REFS), uint32_t{u16(i)} * GTREF_SIZE); }
far_ptr target_copy(int16_t i) { return far_at(ds_rd32(KV_GT_COPIES), uint32_t{u16(i)} * GT_COPY_SIZE); }
// The reference holds a far object pointer and an index; the state byte sits in that object at
// GBLOCK_STATES plus the index.
uint8_t target_state(far_ptr ref) {
  return far_rd8(far_at(far_rd32(far_at(ref, TARGET_OBJECT)), u16(GBLOCK_STATES + far_rd16(far_at(ref, TARGET_STATE)))));
}

// The place's targets, kept within the world's target count.
struct TargetRange {
  // Half-open: end is one past the last target, and first equal to end means the place has none.
  int16_t first = 0, end = 0;
};
// The sums are 32-bit so that first + n cannot wrap before it is cut. With 10 targets in the
// world, first 8 and n 5 give end 13, cut to 10, so targets 8 and 9 remain.
TargetRange place_targets(uint16_t place) {
  const int32_t count = rd(KV_GT_COUNT, 0);
  int32_t first = rd(place, PLACE_FIRST_TARGET);
  int32_t n = rd(place, PLACE_TARGETS);
  if (first < 0) first = 0;
  if (n < 0) n = 0;
  int32_t end = first + n;
  if (end > count) end = count;
  if (first > end) first = end;
  return {static_cast<int16_t>(first), static_cast<int16_t>(end)};
}

// The ranking of a place's targets: at most n, each step the best target
// not marked yet and not destroyed, the first on ties; targets whose class
// needs a larger gun than least_gun (0 or more) are left out. Only the
// first RANK_MARKS targets of the place can be marked, so one past them
// can be ranked again.
std::vector<int16_t> rank_targets(uint16_t place, int16_t n, int16_t least_gun) {
  const TargetRange r = place_targets(place);
  bool marked[RANK_MARKS] = {};
  std::vector<int16_t> found;
  while (static_cast<int16_t>(found.size()) < n) {
    int16_t best = -1;
    // Starting below zero lets a target of value 0 still be chosen, as happens when target_value
    // finds no table entry for it.
    int32_t best_score = -1;
    for (int16_t i = r.first; i < r.end; ++i) {
      const int16_t k = static_cast<int16_t>(i - r.first);
      if (k < RANK_MARKS && marked[k]) continue;
      const far_ptr ref = target_ref(i), copy = target_copy(i);
      if (target_state(ref) == TARGET_STATE_DESTROYED) continue;
      if (least_gun >= 0) {
        const uint16_t cls = objtype_class(s16(far_rd16(far_at(copy, TARGET_COPY_TYPE))));
        if (s8(ds_rd8(at(KV_LEAST_GUN, uint32_t{LEAST_GUN_STEP} * cls))) > least_gun) continue;
      }
      const int32_t score = target_value(copy, ref);
      if (score > best_score) {
        best_score = score;
        best = i;
      }
    }
    if (best < 0) break;
    const int16_t k = static_cast<int16_t>(best - r.first);
    if (k < RANK_MARKS) marked[k] = true;
    found.push_back(best);
  }
  return found;
}

// The list filled up to n by repeating the found targets in order.
void fill_by_repeating(std::vector<int16_t>& list, size_t n) {
  // Looking back by the original length repeats the order: 4, 9 filled to 5 becomes 4, 9, 4, 9, 4.
  // An empty list stays empty.
  const size_t found = list.size();
  for (size_t i = found; found != 0 && i < n; ++i) list.push_back(list[i - found]);
}

// Live planes in an attack state whose scratch names the place and the target.
int16_t attackers_on(uint16_t place, far_ptr target) {
  int16_t n = 0;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT, 0); ++i) {
    const uint16_t q = rdu(list, 2u * u16(i));
    if (plane_is_down(q) != 0) continue;
    // The state's flag is tested before the scratch is used, because the ATK_ offsets have meaning
    // only for an attack state. Planes sent by bombers_assign carry place 0 and so do not count
    // towards a real place.
    if ((rdu(state_of(q), SC_FLAGS) & SC_GROUND_ATTACK) == 0) continue;
    const uint16_t s = scratch_of(q);
    if (rdu(s, ATK_TARGET) == place && ds_rd32(at(s, ATK_SUBTARGET)) == target) n = add16(n, 1);
  }
  return n;
}

// The torpedo side against a moving ship: the side with fewer torpedo
// planes of the plane's flight on this ship, a random side on ties.
int16_t torpedo_side_by_mates(uint16_t plane, uint16_t ship) {
  const uint16_t flight = rdu(plane, OBJ_FLIGHT);
  int16_t on[2] = {0, 0};
  for (int16_t i = 0; i < rd(flight, FLT_MEMBER_COUNT); ++i) {
    const uint16_t m = rdu(rdu(flight, FLT_MEMBERS), 2u * u16(i));
    // The plane itself is left out so that an earlier choice of its own does not weigh on the new
    // one; the player's plane is left out too.
    if (m == plane || m == player() || state_of(m) != KV_ATK_TORPEDO) continue;
    const uint16_t s = scratch_of(m);
    if (rdu(s, ATK_TARGET) != ship) continue;
    const int k = rdu(s, ATK_SIDE) != 0 ? 1 : 0;
    on[k] = add16(on[k], 1);
  }
  if (on[0] < on[1]) return 0;
  if (on[1] < on[0]) return 1;
  // The generator is drawn from only on a tie, so changing this condition also shifts the draws
  // that come after it.
  return swb_rng_range(2);
}

// The side-1 flags are tested first, so a ship with both land flags set yields side 1. Without
// flags, a moving ship has its attackers balanced between the sides, and a ship at rest is
// attacked by the bearing from the plane.
int16_t torpedo_side(uint16_t plane, uint16_t ship) {
  if (bit8(plane, OBJ_FLAGS30, PLANE30_SIDE1) || bit8(ship, OBJ_FLAGS30, SHIP30_LAND_LEFT)) return 1;
  if (bit8(plane, OBJ_FLAGS30, PLANE30_SIDE0) || bit8(ship, OBJ_FLAGS30, SHIP30_LAND_RIGHT)) return 0;
  if (ds_rd32(at(ship, SHIP_SPEED)) != 0) return torpedo_side_by_mates(plane, ship);
  const uint16_t bearing = bearing_between(at(plane, OBJ_POS), at(ship, OBJ_POS));
  // The 16-bit difference wraps like the angles do, so it stays right across zero: bearing 1000h
  // against heading F000h is +2000h, side 0, while heading 3000h gives -2000h, side 1.
  return sub16(bearing, rdu(ship, OBJ_HEADING)) < 0 ? 1 : 0;
}

uint8_t flight_task(uint16_t plane) { return ds_rd8(at(rdu(plane, OBJ_FLIGHT), FLT_TASK)); }

// Two steps: the ship's type byte picks a slot byte, and the slot indexes a list of near pointers
// to the ship records.
uint16_t ship_rec_of(uint16_t ship) {
  const uint8_t slot = ds_rd8(at(KV_SHIP_SLOT, ds_rd8(at(ship, OBJ_TYPE))));
  return rdu(ds_rd16(KV_SHIP_RECS), 2u * slot);
}

// Turns a fixed check vector by the plane's orientation matrix and refuses when the third
// component comes out negative. The mark gives the 6-byte result back on return.
bool release_refused(uint16_t plane) {
  StackMark mark;
  const uint16_t v = stk_alloc(6);
  vec_rotate(KV_RELEASE_CHECK, at(obj_matrix(rdu(plane, OBJ_ORIENT)), ORIENT_MAT), v);
  return rd(v, 4) < 0;
}

void ap_show(int16_t index) {
  shell_calls().msg_show(shell_calls().str(MSG_GROUP_FLIGHT, index), MSG_RELEASE_PRIORITY, 0);
}

// Writes three words. For bombs the first is scaled by MOUNT_X_SCALE / 256 and the third lowered
// by MOUNT_Z_DROP; rockets take the mount as it stands in the aircraft record.
void put_mount(uint16_t dst, uint16_t plane, bool bomb) {
  const uint16_t mount = at(plane_aircraft_rec(plane), AC_STORE_MOUNT);
  int16_t x = rd(mount, 0), z = rd(mount, 4);
  if (bomb) {
    x = s16(static_cast<uint32_t>(imul16x16(x, MOUNT_X_SCALE) >> 8));
    z = sub16(z, MOUNT_Z_DROP);
  }
  ds_wr16(dst, u16(x));
  ds_wr16(at(dst, 2), rdu(mount, 2));
  ds_wr16(at(dst, 4), u16(z));
}

}  // namespace

// ---- Targets inside places ---------------------------------------------------------------

uint16_t target_value(far_ptr target22, far_ptr target6) {
  const uint16_t e = target_entry(target22, target6);
  return e == 0 ? 0 : rdu(e, ATTACK_ENTRY_VALUE);
}

// A target without a table entry yields a zero far pointer, not an empty text, so callers must
// test for it.
far_ptr target_name(far_ptr target22, far_ptr target6) {
  const uint16_t e = target_entry(target22, target6);
  return e == 0 ? 0 : shell_calls().str(TARGET_NAME_GROUP, ds_rd8(at(e, ATTACK_ENTRY_NAME)));
}

// Each target weighs by its value, and its state byte counts as a fraction of 256. Damage of 250
// out of values of 400 gives 250 x 1024 / 400 = 640. A place without targets or without any value
// answers 0.
int16_t place_damage_ratio(uint16_t place) {
  const TargetRange r = place_targets(place);
  if (r.first == r.end) return 0;
  // Wide sums: a place's values may add up past 16 bits; the ratio is 0..1024.
  int64_t values = 0, damage = 0;
  for (int16_t i = r.first; i < r.end; ++i) {
    const far_ptr ref = target_ref(i);
    const int64_t v = target_value(target_copy(i), ref);
    const uint8_t b = target_state(ref);
    values += v;
    // Destroyed targets count in full by their own case, because the fraction falls short even at
    // the highest byte: 100 x 255 >> 8 is 99.
    damage += b == TARGET_STATE_DESTROYED ? v : (v * b) >> 8;
  }
  if (values == 0) return 0;
  return static_cast<int16_t>((damage << 10) / values);
}

// Copies the 12 position bytes of the chosen subtarget, or of the ship or place itself while none
// is chosen. The subtarget is a far pointer and the target a near one, hence the two ways of
// reading.
void attack_point(uint16_t scratch, uint16_t out) {
  const far_ptr chosen = ds_rd32(at(scratch, ATK_SUBTARGET));
  for (uint16_t i = 0; i < 12; ++i) {
    const uint8_t b =
        chosen != 0 ? far_rd8(far_at(chosen, OBJ_POS + i)) : ds_rd8(at(rdu(scratch, ATK_TARGET), OBJ_POS + i));
    ds_wr8(at(out, i), b);
  }
}

void aim_jitter(uint16_t plane, uint16_t scratch, uint16_t point) {
  // The offsets are drawn once and kept in the scratch, so repeated calls in one attack shift the
  // point by the same amount instead of making it jump about.
  if ((rdu(scratch, ATK_FLAGS) & ATK_JITTER_DRAWN) == 0) {
    const int16_t s = rd(plane_pilot(plane), PP_AIM_SPREAD);
    ds_wr16(at(scratch, ATK_JITTER_X), u16(sub16(swb_rng_range(mul16(s, 2)), s)));
    ds_wr16(at(scratch, ATK_JITTER_Y), u16(sub16(swb_rng_range(mul16(s, 2)), s)));
    ds_wr16(at(scratch, ATK_FLAGS), u16(rdu(scratch, ATK_FLAGS) | ATK_JITTER_DRAWN));
  }
  // The 16-bit offset is sign-extended before the unsigned addition, so a negative one moves the
  // point back. The third coordinate is not disturbed.
  ds_wr32(at(point, 0), ds_rd32(at(point, 0)) + static_cast<uint32_t>(int32_t{rd(scratch, ATK_JITTER_X)}));
  ds_wr32(at(point, 4), ds_rd32(at(point, 4)) + static_cast<uint32_t>(int32_t{rd(scratch, ATK_JITTER_Y)}));
}

void pick_subtarget(uint16_t scratch, int16_t least_gun) {
  // Ships have no subtargets, and a choice already made is kept until the scratch is set up anew.
  if (rdu(scratch, ATK_IS_SHIP) != 0 || ds_rd32(at(scratch, ATK_SUBTARGET)) != 0) return;
  const uint16_t place = rdu(scratch, ATK_TARGET);
  std::vector<int16_t> list = rank_targets(place, RANK_PICK, least_gun);
  if (list.empty()) {
    // No target passed the ranking, so the place is marked finished and target_destroyed answers 1
    // for it from then on.
    set8(at(place, PLACE_FLAGS30), PLACE_FINISHED);
    return;
  }
  fill_by_repeating(list, RANK_PICK);
  far_ptr best = 0;
  int16_t fewest = 0;
  for (size_t k = 0; k < list.size(); ++k) {
    const far_ptr t = target_copy(list[k]);
    const int16_t n = attackers_on(place, t);
    // The strict comparison keeps the earlier entry on ties, which is the better ranked one: with
    // 2, 1 and 1 attackers the second is taken. Repeated entries therefore change nothing.
    if (k == 0 || n < fewest) {
      fewest = n;
      best = t;
    }
  }
  ds_wr32(at(scratch, ATK_SUBTARGET), best);
}

// Writes far pointers to the 22-byte copies, best first. The caller's buffer must hold 4 x n
// bytes; fewer are filled when the ranking runs out, and the return value tells how many.
int16_t top_targets(uint16_t place, int16_t n, uint16_t out, int16_t least_gun) {
  const std::vector<int16_t> list = rank_targets(place, n, least_gun);
  for (size_t k = 0; k < list.size(); ++k) ds_wr32(at(out, 4u * static_cast<uint32_t>(k)), target_copy(list[k]));
  return static_cast<int16_t>(list.size());
}

// ---- Attack set-up -----------------------------------------------------------------------

int16_t bombers_assign(uint16_t flight, uint16_t place) {
  StackMark mark;
  const int16_t count = rd(flight, FLT_MEMBER_COUNT);
  // At least one word is reserved even when the flight lists no members.
  const uint16_t members = stk_alloc(2u * static_cast<uint32_t>(count > 0 ? count : 1));
  const int16_t live = flight_alive_members(flight, members);
  // A least gun of -1 switches off the gun filter in rank_targets, so no target is left out for
  // needing a larger gun.
  std::vector<int16_t> list = rank_targets(place, live, -1);
  // Taken before the list is filled up, so the return value counts ranked targets and not the
  // bombers sent.
  const auto found = static_cast<int16_t>(list.size());
  fill_by_repeating(list, static_cast<size_t>(live > 0 ? live : 0));
  for (size_t i = 0; i < list.size(); ++i) {
    const uint16_t m = rdu(members, 2u * static_cast<uint32_t>(i));
    // List and members run in step, so a member without ordnance uses up its target entry; the
    // next member does not inherit it.
    if (has_ordnance(m) == 0) continue;
    // The scratch's ship flag and place stay 0: only the target is named.
    const uint16_t s = enter(m, KV_ATK_BOMBER);
    ds_wr32(at(s, ATK_SUBTARGET), target_copy(list[i]));
    set8(at(m, OBJ_FLAGS28), OBJ28_BOMBER_SENT);
  }
  return found;
}

int16_t ship_attack_setup(uint16_t plane, uint16_t ship) {
  uint16_t state = 0;
  int16_t side = 0;
  // The order of the tests is the order of preference. A low-attack task overrides whatever the
  // plane carries, then torpedo, bombs, rockets and guns follow. When nothing fits, 0 is returned
  // before any state is entered, so the plane keeps its present one.
  if (flight_task(plane) == FLT_TASK_LOW_ATTACK) {
    state = KV_ATK_LOW;
  } else if (torpedo_loaded(plane) != 0) {
    state = KV_ATK_TORPEDO;
    side = torpedo_side(plane, ship);
  } else if (is_dive_bomber(plane) != 0) {
    state = KV_ATK_GLIDE;
  } else if (has_ordnance(plane) != 0) {
    state = KV_ATK_DIVEBOMB;
  } else if (rockets_left(plane) != 0) {
    // Guns are used only on ship types whose record allows strafing; place_attack_setup has no
    // such condition.
    state = KV_ATK_ROCKET;
  } else if (can_strafe(plane) != 0 && ds_rd8(at(ship_rec_of(ship), SHIP_TYPE_STRAFE)) != 0) {
    state = KV_ATK_STRAFE;
  } else {
    return 0;
  }
  // The fields are filled after the state is entered, because enter returns the scratch that
  // belongs to the new state.
  const uint16_t s = enter(plane, state);
  ds_wr16(at(s, ATK_IS_SHIP), 1);
  ds_wr16(at(s, ATK_TARGET), ship);
  ds_wr16(at(s, ATK_SIDE), u16(side));
  return 1;
}

int16_t place_attack_setup(uint16_t plane, uint16_t place) {
  uint16_t state = 0;
  if (flight_task(plane) == FLT_TASK_LOW_ATTACK) {
    state = KV_ATK_LOW;
  } else if (is_dive_bomber(plane) != 0) {
    // A loaded torpedo bars the bombing states against a place, but the plane can still qualify
    // below by its rockets or guns.
    state = KV_ATK_GLIDE;
  } else if (has_ordnance(plane) != 0 && torpedo_loaded(plane) == 0) {
    state = ds_rd8(at(plane_aircraft_rec(plane), AC_CLASS)) == ATTACK_CLASS_LEVEL_BOMBER ? KV_ATK_BOMBER : KV_ATK_DIVEBOMB;
  } else if (rockets_left(plane) != 0) {
    state = KV_ATK_ROCKET;
  } else if (can_strafe(plane) != 0) {
    state = KV_ATK_STRAFE;
  } else {
    return 0;
  }
  const uint16_t s = enter(plane, state);
  ds_wr16(at(s, ATK_IS_SHIP), 0);
  ds_wr16(at(s, ATK_TARGET), place);
  return 1;
}

int16_t attack_reenter(uint16_t plane) {
  const uint16_t s = scratch_of(plane);
  // Target and ship flag are taken from the old scratch before a set-up routine enters another
  // state and fills the scratch it gets for it.
  const uint16_t target = rdu(s, ATK_TARGET);
  const int16_t r = rdu(s, ATK_IS_SHIP) != 0 ? ship_attack_setup(plane, target) : place_attack_setup(plane, target);
  // With nothing left to attack with, the plane goes to the climb state, and the caller still sees
  // 0.
  if (r == 0) enter(plane, KV_DF_CLIMB);
  return r;
}

// ---- Release -------------------------------------------------------------------------------

void release_ordnance(uint16_t plane, uint16_t target_point) {
  StackMark mark;
  const bool is_player = plane == player();
  if (is_player) {
    // A refusal leaves before the sound, the drop and the flag change, so the player keeps the
    // load. Other planes are not put to this test.
    if (release_refused(plane)) {
      ap_show(MSG_NO_RELEASE);
      return;
    }
    if (ds_rd16(KV_RELEASE_SOUND) != 0)
      attack_plan_calls.sx_play(SND_RELEASE, at(plane, OBJ_POS), at(plane, PLANE_FM + FM_WORLD_DISP), 1);
  }
  const int16_t speed = rd(plane, PLANE_SPEED_FRAME);
  bool released = false;
  const bool torpedo = torpedo_loaded(plane) != 0;
  if (torpedo) {
    const uint16_t d = stk_alloc(TDESC_SIZE);
    ds_wr16(at(d, TDESC_PLANE), plane);
    // Side 0 drops type 1 and the other sides type 0.
    ds_wr16(at(d, TDESC_TYPE), ds_rd8(at(plane, OBJ_SIDE)) == 0 ? 1 : 0);
    ds_wr16(at(d, TDESC_EXTRA), is_player ? ds_rd16(KV_PLAYER_TORPEDO) : 0);
    ds_wr16(at(d, TDESC_SPEED), u16(speed));
    released = attack_plan_calls.torp_drop(at(plane, OBJ_POS), TRP_DROP_OFFSET, at(plane, OBJ_ANGLES), d) != 0;
  } else {
    // The stations {type, count} expanded into a list of types; its count
    // is a byte.
    std::vector<uint8_t> types;
    for (uint16_t k = 0; k < 3; ++k) {
      const uint8_t type = ds_rd8(at(plane, PLANE_STORES + 2u * k));
      // The count is signed, so zero or a negative byte adds nothing. Stations {2, 2}, {5, 1} and
      // {0, 0} become the list 3, 2, 2, 5, the leading 3 being its length.
      const int8_t count = s8(ds_rd8(at(plane, PLANE_STORES + 2u * k + 1)));
      for (int8_t c = count; c > 0 && types.size() < 255; --c) types.push_back(type);
    }
    const uint16_t list = stk_alloc(1u + static_cast<uint32_t>(types.size()));
    ds_wr8(list, static_cast<uint8_t>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) ds_wr8(at(list, 1u + static_cast<uint32_t>(i)), types[i]);
    const uint16_t rel = stk_alloc(REL_SIZE);
    // Cleared first because stack memory holds old data; without a target point the aim fields
    // must read as zero.
    for (uint16_t i = 0; i < REL_SIZE; ++i) ds_wr8(at(rel, i), 0);
    ds_wr16(at(rel, REL_PLANE), plane);
    if (target_point != 0) {
      ds_wr32(at(rel, REL_AIM), ds_rd32(target_point));
      ds_wr32(at(rel, REL_AIM + 4), ds_rd32(at(target_point, 4)));
    }
    ds_wr16(at(rel, REL_SPEED), u16(speed));
    put_mount(at(rel, REL_MOUNT), plane, true);
    const int16_t r = attack_plan_calls.bomb_release(list, at(plane, OBJ_POS), rdu(plane, OBJ_ORIENT), rel);
    // bomb_release is called even with an empty list, but an empty list does not count as a
    // release, so no message follows.
    released = !types.empty() && r != 0;
  }
  // The flag is cleared whether or not the drop succeeded, and has_ordnance and torpedo_loaded
  // answer 0 afterwards. Only the player with KV_REALISM_AMMO at 0 keeps it and can release again.
  if (!(is_player && ds_rd8(KV_REALISM_AMMO) == 0))
    ds_wr8(at(plane, OBJ_FLAGS27), u8(ds_rd8(at(plane, OBJ_FLAGS27)) & ~OBJ27_ORDNANCE));
  if (is_player && released) ap_show(torpedo ? MSG_TORPEDO_AWAY : MSG_BOMBS_AWAY);
  // The mass is rebuilt from the empty value, not reduced by what was dropped; a drop tank still
  // carried is added back.
  int16_t mass = MASS_EMPTY;
  if (bit8(plane, OBJ_FLAGS26, OBJ26_DROP_TANK)) mass = add16(mass, rd(plane_aircraft_rec(plane), AC_TANK_MASS));
  ds_wr16(at(plane, PLANE_MASS), u16(mass));
}

void rocket_release(uint16_t plane) {
  StackMark mark;
  uint8_t saved[4];
  // rocket_fire works on these bytes in place, so they are copied beforehand and written back for
  // the player when KV_REALISM_AMMO is 0.
  for (uint16_t i = 0; i < 4; ++i) saved[i] = ds_rd8(at(plane, PLANE_ROCKETS + i));
  const uint16_t d = stk_alloc(RDESC_SIZE);
  ds_wr16(at(d, RDESC_PLANE), plane);
  ds_wr16(at(d, RDESC_EVICT), u16(ROCKET_EVICT_OR));
  ds_wr16(at(d, RDESC_SPEED), rdu(plane, PLANE_SPEED_FRAME));
  put_mount(at(d, RDESC_MOUNT), plane, false);
  attack_plan_calls.rocket_fire(at(plane, PLANE_ROCKETS), at(plane, OBJ_POS), rdu(plane, OBJ_ORIENT), d);
  if (plane == player() && ds_rd8(KV_REALISM_AMMO) == 0)
    for (uint16_t i = 0; i < 4; ++i) ds_wr8(at(plane, PLANE_ROCKETS + i), saved[i]);
}

// ---- Land check --------------------------------------------------------------------------

void ships_land_check() {
  StackMark mark;
  const uint16_t probe = stk_alloc(12);
  const uint16_t ships = ds_rd16(layout_var(G_ship_list));
  for (int16_t i = 0; i < rd(KV_SHIP_COUNT, 0); ++i) {
    const uint16_t ship = rdu(ships, 2u * u16(i));
    const uint16_t group = rdu(ship, OBJ_FLIGHT);
    const uint16_t now = wp_cursor_get(at(group, FLT_WP_INDEX), 0);
    // Only ships whose group has no current waypoint, or is at its home waypoint, are checked; the
    // others keep their flags as they are.
    if (now != 0 && now != rdu(group, FLT_HOME_WP)) continue;
    const struct {
      uint16_t turn;
      uint8_t bit;
    } sides[2] = {{0xC000, SHIP30_LAND_LEFT}, {0x4000, SHIP30_LAND_RIGHT}};
    for (const auto& side : sides) {
      // The turns are a quarter circle either way, and the 16-bit sum wraps: heading 2000h gives
      // E000h on one side and 6000h on the other.
      const uint16_t heading = u16(rdu(ship, OBJ_HEADING) + side.turn);
      for (int16_t k = 0; k < LAND_PROBES; ++k) {
        // The ship's position is copied afresh for each probe because lmove_heading moves the
        // point in place; otherwise the distances would add up. Probe 0 lies at the ship itself,
        // probe k at k x LAND_PROBE_STEP.
        for (uint16_t b = 0; b < 12; ++b) ds_wr8(at(probe, b), ds_rd8(at(ship, OBJ_POS + b)));
        lmove_heading(probe, heading, mul16(k, LAND_PROBE_STEP));
        if (attack_plan_calls.ground_under(make_far(cur_dgroup, probe)) != 0) {
          // The bit is only set here, not cleared when the water is open. torpedo_side reads it to
          // choose the side of the attack. The first land found settles this side, and the other
          // is still probed.
          set8(at(ship, OBJ_FLAGS30), side.bit);
          break;
        }
      }
    }
  }
}
