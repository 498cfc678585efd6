// Flight task states: the state list, the next-task choice, flying to and
// orbiting points, the task states and their small queries, and the
// registration of every flight-state routine.
#include "sim/flight_tasks.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/formation_fly.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"
#include "sim/parking.h"
#include "sim/plane_fly.h"
#include "sim/targets.h"
#include "sim/waypoints.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;

namespace {

constexpr uint8_t OBJ26_DOWN_BITS = 0x41;  // +26 bits 0 and 6
constexpr uint8_t OBJ27_GONE = 0x02;       // +27 bit 1
constexpr uint8_t FLT58_ALL_DOWN = 0x02;   // flight +58 bit 1
constexpr uint8_t FLT_KIND_SHIPS = 1;
constexpr uint8_t TASK_KIND_STRIKE = 5;
constexpr uint16_t FMREQ_FULL = 0x0001;
constexpr int16_t LOW_PITCH = 600;
constexpr int16_t THROTTLE_LOW_PITCH_CUT = 70;
constexpr int16_t THROTTLE_CUT = 10;
// Start value of the nearest search. It is still there when nothing was considered, and then fails
// the TARGET_SEARCH_DIST test in flight_next_task.
constexpr int32_t NO_DISTANCE = 0x7FFFFFFF;

uint16_t flight_of(uint16_t plane) { return ds_rd16(at(plane, OBJ_FLIGHT)); }
uint16_t flt_state_of(uint16_t obj) { return ds_rd16(at(obj, OBJ_BRAIN + BRAIN_STATE)); }
uint16_t flt_scratch_of(uint16_t obj) { return ds_rd16(at(obj, OBJ_BRAIN + BRAIN_SCRATCH)); }
// FLT_MEMBERS holds a near pointer to a list of 2-byte plane pointers, so member 3 lies 6 bytes
// in. The index is not checked against the member count.
uint16_t flt_member(uint16_t flight, int16_t i) { return ds_rd16(at(ds_rd16(at(flight, FLT_MEMBERS)), 2u * static_cast<uint16_t>(i))); }
int16_t flt_member_count(uint16_t flight) { return rd(flight, FLT_MEMBER_COUNT); }
int32_t flt_dist(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(a, b)); }

// A member of a ship group is out when gone, a plane when down.
bool member_down(uint16_t flight, uint16_t m) {
  if (ds_rd8(at(flight, FLT_KIND)) == FLT_KIND_SHIPS) return (ds_rd8(at(m, OBJ_FLAGS27)) & OBJ27_GONE) != 0;
  return plane_is_down(m) != 0;
}

int32_t home_dist(uint16_t plane) { return flt_dist(at(plane, OBJ_POS), flight_home(flight_of(plane))); }
// The limit is exclusive: a plane exactly HOME_NEAR_DIST away still returns home before it orbits.
int16_t home_task(uint16_t plane) { return home_dist(plane) < HOME_NEAR_DIST ? TASK_ORBIT_HOME : TASK_RETURN; }

// The last step of the choice: orbit the waypoint before the current one
// when there is one, else home.
int16_t fallback_task(uint16_t plane) {
  if (wp_cursor_pos(at(flight_of(plane), FLT_WP_INDEX), -1) != 0) return TASK_ORBIT_WP;
  return home_task(plane);
}

void flt_enter(uint16_t plane, uint16_t state) { brain_set_state(at(plane, OBJ_BRAIN), state); }

// The leader takes its next task, the others join it.
void next_task_or_join(uint16_t plane) {
  if (plane_in_formation(plane) != 0)
    st_next_task(plane);
  else
    flt_enter(plane, KV_STATE_JOIN);
}

// Flies to KV_ORBIT_POINT with its altitude replaced (alt < 0: kept).
void fly_orbit(uint16_t plane, uint16_t centre, int32_t radius, int32_t alt) {
  const uint16_t aim = orbit_point(plane, centre, radius);
  // This changes the altitude in KV_ORBIT_POINT itself, not in the centre, so the home, waypoint
  // or target position that was passed in stays as it is.
  if (alt >= 0) ds_wr32(at(aim, LVEC_Z), static_cast<uint32_t>(alt));
  fly_to_point(plane, aim, 0, 0, 0);
}

// Initialising this constant runs the registration during static initialisation; the value itself
// does not matter.
[[maybe_unused]] const int flight_codeptrs_registered = ai_flight_codeptrs();

}  // namespace

int ai_flight_codeptrs() {
  struct Entry {
    uint16_t off;
    codeptr_fn fn;
  };
  static constexpr Entry entries[] = {
      {ST_PATH_ACT_OFF, codeptr_thunk<st_path_act>},
      {ST_RUNWAY_TAKEOFF_ACT_OFF, codeptr_thunk<st_runway_takeoff_act>},
      {ST_CARRIER_TAKEOFF_ACT_OFF, codeptr_thunk<st_carrier_takeoff_act>},
      {ST_PARKED_CARRIER_ACT_OFF, codeptr_thunk<st_parked_carrier_act>},
      {ST_PARKED_AIRFIELD_ACT_OFF, codeptr_thunk<st_parked_airfield_act>},
      {ST_ACT_FLY_OFF, codeptr_thunk<st_act_fly>},
      {ST_WAYPOINTS_STEER_OFF, codeptr_thunk<st_waypoints_steer>},
      {ST_JOIN_STEER_OFF, codeptr_thunk<st_join_steer>},
      {ST_KEEP_FORMATION_STEER_OFF, codeptr_thunk<st_keep_formation_steer>},
      {ST_ORBIT_HOME_STEER_OFF, codeptr_thunk<st_orbit_home_steer>},
      {ST_GOTO_TARGET_STEER_OFF, codeptr_thunk<st_goto_target_steer>},
      {ST_ORBIT_WAYPOINT_STEER_OFF, codeptr_thunk<st_orbit_waypoint_steer>},
      {ST_RETURN_STEER_OFF, codeptr_thunk<st_return_steer>},
      {ST_ESCORT_JOIN_STEER_OFF, codeptr_thunk<st_escort_join_steer>},
      {ST_ESCORT_FLY_STEER_OFF, codeptr_thunk<st_escort_fly_steer>},
      {ST_THINK_COMBAT_OFF, codeptr_thunk<st_think_combat>},
  };
  // The key is the segment in the high word and the routine's offset in the low word, the shift
  // binding tighter than the OR.
  for (const Entry& e : entries) codeptr_register(PROG_KV, uint32_t{FLIGHT_CODE_SEG} << 16 | e.off, e.fn);
  return static_cast<int>(sizeof entries / sizeof entries[0]);
}

void flight_states_register() { class_register_n(FLIGHT_STATE_COUNT, KV_FLIGHT_STATE_LIST); }

// ---- Task choice ---------------------------------------------------------------------

int16_t flight_next_task(uint16_t plane, int16_t flag) {
  // The choice goes by priority: a parked plane stays parked, then a cover flight follows its own
  // rules, then a current waypoint counts, then an escorted flight, and last the flight's task
  // kind.
  const uint16_t f = flight_of(plane);
  const uint16_t wp = wp_current_pos(at(f, FLT_WP_INDEX));
  // Cleared first so that every return without a ground target leaves 0 here and not the target of
  // an earlier call.
  ds_wr16(KV_TASK_TARGET, 0);
  if (flt_state_of(plane) == KV_STATE_PARK_CV) return TASK_PARKED;
  const auto kind = s8(ds_rd8(at(f, FLT_TASK)));
  if (kind == static_cast<int8_t>(FLT_TASK_COVER)) {
    const uint16_t e = ds_rd16(at(f, FLT_COVER));
    // With the covered flight lost, the cover flight goes on with its own waypoints, or home when
    // it has none left.
    if (flight_all_down(e) != 0) return wp != 0 ? TASK_WAYPOINTS : home_task(plane);
    if ((ds_rd8(at(e, FLT_FLAGS59)) & FLT59_HELD) == 0) {
      if (wp == 0) return TASK_ESCORT_JOIN;
      const uint16_t ewp = wp_current_pos(at(e, FLT_WP_INDEX));
      // A cover flight with a waypoint of its own joins only when the covered flight's current
      // waypoint is near that one and its leader is already flying waypoints; otherwise it keeps
      // to its own route.
      if (ewp != 0 && flt_dist(ewp, wp) < ESCORT_WP_NEAR_DIST && flt_state_of(flight_leader(e)) == KV_STATE_WAYPOINTS)
        return TASK_ESCORT_JOIN;
      return TASK_WAYPOINTS;
    }
    // While the covered flight is held there is nothing to join, so the cover flight flies its
    // route or circles.
    return wp != 0 ? TASK_WAYPOINTS : fallback_task(plane);
  }
  // The returns above come before this allocation, so they need no cleanup. From here on each path
  // must reach the restore of dg_sp at the end.
  const uint16_t sp = dg_sp;
  const uint16_t d = stk_alloc(4);
  int16_t task = TASK_NONE;
  if (wp != 0) {
    // The flag matters only for a strike flight that is the player's own: it then stays on its
    // waypoints without a target search.
    if (kind != TASK_KIND_STRIKE || (flag != 0 && flight_of(ds_rd16(KV_PLAYER_PLANE)) == f)) {
      task = TASK_WAYPOINTS;
    } else {
      // Limit 0 never ends the search early, as no distance is below 0, so the nearest target of
      // the whole list comes back.
      const uint16_t t = find_ground_target(plane, 0, d);
      ds_wr16(KV_TASK_TARGET, t);
      if (t == 0) {
        task = TASK_WAYPOINTS;
      } else {
        // The plane's distance to the target must be read now, because the same four bytes are
        // handed to the next call for its own distance.
        const int32_t d1 = s32(ds_rd32(d));
        nearest_in_list(at(t, OBJ_POS), ds_rd8(at(plane, OBJ_SIDE)), d);
        // The strike flight stays on its waypoints when the second distance, measured from the
        // target, exceeds the plane's own distance by more than the margin. An equal value still
        // sends it to the target.
        task = add32(d1, TARGET_ENEMY_MARGIN) < s32(ds_rd32(d)) ? TASK_WAYPOINTS : TASK_GOTO_TARGET;
      }
    }
  } else if (ds_rd16(at(f, FLT_ESCORTED)) != 0) {
    task = flight_all_down(ds_rd16(at(f, FLT_ESCORTED))) != 0 ? home_task(plane) : TASK_ESCORT_FLY;
  } else if (kind == 2 || kind == 3) {
    task = home_task(plane);
  } else if (kind == TASK_KIND_STRIKE) {
    uint16_t t = find_ground_target(plane, TARGET_SEARCH_DIST, d);
    // When nothing lies within the limit the search still returns the nearest entry, so a target
    // too far away has to be dropped here.
    if (s32(ds_rd32(d)) >= TARGET_SEARCH_DIST) t = 0;
    ds_wr16(KV_TASK_TARGET, t);
    task = t != 0 ? TASK_GOTO_TARGET : fallback_task(plane);
  } else if (kind == 0 || kind == 1 || kind == 4) {
    // Any other kind leaves TASK_NONE, on which st_next_task changes no state.
    task = fallback_task(plane);
  }
  dg_sp = sp;
  return task;
}

void st_next_task(uint16_t plane) {
  // The autopilot's flag is for the player's flight alone: none here.
  switch (flight_next_task(plane, 0)) {
    case TASK_ESCORT_JOIN: flt_enter(plane, KV_STATE_ESCORT_JOIN); break;
    case TASK_RETURN: flt_enter(plane, KV_STATE_RETURN); break;
    case TASK_ORBIT_HOME: flt_enter(plane, KV_STATE_ORBIT_HOME); break;
    case TASK_WAYPOINTS: flt_enter(plane, KV_STATE_WAYPOINTS); break;
    case TASK_ORBIT_WP: flt_enter(plane, KV_STATE_ORBIT_WP); break;
    case TASK_ESCORT_FLY: flt_enter(plane, KV_STATE_ESCORT_FLY); break;
    case TASK_GOTO_TARGET: {
      const uint16_t target = ds_rd16(KV_TASK_TARGET);
      // brain_set_state gives the scratch of the new state, where the target is kept. The steering
      // routine reads it there, so a later choice for another plane may overwrite KV_TASK_TARGET.
      ds_wr16(at(brain_set_state(at(plane, OBJ_BRAIN), KV_STATE_GOTO_TARGET), GOTO_TARGET), target);
      break;
    }
    // TASK_PARKED and TASK_NONE end up here, and the plane keeps its present state.
    default: break;
  }
}

void ai_leave_combat(uint16_t plane) { next_task_or_join(plane); }

// Returns the nearest entry of the flight's cover list and writes its distance to out. With a
// positive limit it returns the first entry that brings the distance below the limit: with limit
// 20000 and distances 30000, 15000 and 5000 it stops at 15000. An empty list gives 0 and
// NO_DISTANCE.
uint16_t find_ground_target(uint16_t plane, int32_t limit, uint16_t out) {
  const uint16_t f = flight_of(plane);
  const uint8_t n = ds_rd8(at(f, FLT_COVER_COUNT));
  const uint8_t kind = ds_rd8(at(f, FLT_COVER_KIND));
  int32_t best = NO_DISTANCE;
  uint16_t found = 0;
  bool done = false;
  auto consider = [&](uint16_t c) {
    const int32_t d = flt_dist(at(plane, OBJ_POS), at(c, OBJ_POS));
    // On equal distances the earlier entry wins.
    if (d < best) {
      best = d;
      found = c;
    }
    done = best < limit;
  };
  for (uint16_t i = 0; i < n && !done; ++i) {
    const uint16_t e = ds_rd16(at(f, FLT_COVER + 2u * i));
    // The cover kind tells what the entries are: flights whose members are looked at one by one
    // (0), objects taken without a test (1), objects not gone (2) or planes not down (3). An
    // unknown kind finds nothing.
    switch (kind) {
      case 0:
        for (int16_t k = 0; k < flt_member_count(e) && !done; ++k)
          if (!member_down(e, flt_member(e, k))) consider(flt_member(e, k));
        break;
      case 1: consider(e); break;
      case 2:
        if ((ds_rd8(at(e, OBJ_FLAGS27)) & OBJ27_GONE) == 0) consider(e);
        break;
      case 3:
        if (plane_is_down(e) == 0) consider(e);
        break;
      default: break;
    }
  }
  ds_wr32(out, static_cast<uint32_t>(best));
  return found;
}

// The answer is latched in the flight's flags: once all members are out, later calls return 1
// without looking at them again. A flight with no members counts as all down too.
int16_t flight_all_down(uint16_t flight) {
  if ((ds_rd8(at(flight, FLT_FLAGS58)) & FLT58_ALL_DOWN) != 0) return 1;
  for (int16_t i = 0; i < flt_member_count(flight); ++i)
    if (!member_down(flight, flt_member(flight, i))) return 0;
  ds_wr8(at(flight, FLT_FLAGS58), u8(ds_rd8(at(flight, FLT_FLAGS58)) | FLT58_ALL_DOWN));
  return 1;
}

// ---- Flying to points -------------------------------------------------------------------

int16_t fly_to_point(uint16_t plane, uint16_t point, int16_t heading_tol, int16_t pitch_tol, int32_t distance) {
  // Steers first, then sets the throttle, and returns a bit set: 1 heading within its tolerance, 2
  // pitch within its tolerance, 4 closer to the point than distance.
  const int32_t r = steer_to_point(plane, point);
  ds_wr16(at(plane, PLANE_FM_REQ), u16(ds_rd16(at(plane, PLANE_FM_REQ)) | FMREQ_FULL));
  const int16_t pitch = rd(plane, OBJ_PITCH);
  // A pitch of 600 or more takes 10 off the cruise throttle; anything lower, level flight and
  // dives included, takes off 70.
  const int16_t cut = pitch < LOW_PITCH ? THROTTLE_LOW_PITCH_CUT : THROTTLE_CUT;
  ds_wr16(at(plane, PLANE_THROTTLE), u16(sub16(plane_cruise_throttle(plane), cut)));
  int16_t bits = 0;
  if (in_open_range(sar16(s16(static_cast<uint32_t>(r)), 4), heading_tol) != 0) bits |= 1;
  if (in_open_range(pitch, pitch_tol) != 0) bits |= 2;
  if (static_cast<int32_t>(ldist3(at(plane, OBJ_POS), point)) < distance) bits |= 4;
  return bits;
}

int16_t fly_to_point_w(uint16_t plane, uint16_t point, int16_t heading_tol, int16_t pitch_tol, int32_t distance) {
  return fly_to_point(plane, point, heading_tol, pitch_tol, distance);
}

uint16_t orbit_point(uint16_t plane, uint16_t centre, int32_t radius) {
  const uint16_t b = bearing_between(at(plane, OBJ_POS), centre);
  // The 16-bit difference wraps around the circle, so its sign tells on which side the centre
  // lies. Bearing 0x0100 with heading 0xFF00 gives +0x0200, so the turn is subtracted; a
  // difference of 0 or less adds it.
  const uint16_t aim = sub16(b, rd(plane, OBJ_HEADING)) <= 0 ? u16(b + ORBIT_AIM_TURN) : u16(b - ORBIT_AIM_TURN);
  const uint16_t sp = dg_sp;
  const uint16_t angles = stk_alloc(ANGLES3_SIZE), v = stk_alloc(LVEC_SIZE);
  // Pitch and roll of 0 keep the offset level, so the point has the altitude of the centre.
  ds_wr16(at(angles, ANG_PITCH), 0);
  ds_wr16(at(angles, ANG_ROLL), 0);
  ds_wr16(at(angles, ANG_HEADING), aim);
  lmove_dir(v, angles, radius);
  ladd3(centre, v, KV_ORBIT_POINT);
  dg_sp = sp;
  // The result is one shared buffer that the next call for any plane overwrites, so it must be
  // used at once.
  return KV_ORBIT_POINT;
}

// ---- Task states ----------------------------------------------------------------------------

void path_enter(uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next_state) {
  // The state is entered first because the copies go into the scratch it returns. Position and
  // angles are copied by value, so the caller's buffers need not outlive the call.
  const uint16_t scratch = brain_set_state(u16(plane + OBJ_BRAIN), KV_STATE_PATH);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(u16(scratch + PATH_POS + i), ds_rd8(u16(pos + i)));
  for (uint16_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(u16(scratch + PATH_ANGLES + i), ds_rd8(u16(angles + i)));
  ds_wr16(u16(scratch + PATH_NEXT_STATE), next_state);
}

// Puts the plane on the stored position and angles in a single step and leaves the state at once.
int16_t st_path_act(uint16_t plane) {
  const uint16_t s = flt_scratch_of(plane);
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(plane, OBJ_POS + i), ds_rd8(at(s, PATH_POS + i)));
  for (uint16_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(at(plane, OBJ_ANGLES + i), ds_rd8(at(s, PATH_ANGLES + i)));
  // Read before the state changes, since the scratch belongs to the brain and the next state may
  // use it for its own data.
  const uint16_t next = ds_rd16(at(s, PATH_NEXT_STATE));
  if (next != 0)
    flt_enter(plane, next);
  else
    next_task_or_join(plane);
  return 0;
}

int16_t st_act_fly(uint16_t plane) {
  plane_fly(plane);
  return 0;
}

int16_t st_waypoints_steer(uint16_t plane) {
  const uint16_t wp = wp_current_pos(at(flight_of(plane), FLT_WP_INDEX));
  if (wp != 0)
    fly_to_point(plane, wp, 0, 0, 4000);
  else
    st_next_task(plane);
  return 0;
}

int16_t st_orbit_home_steer(uint16_t plane) {
  fly_orbit(plane, flight_home(flight_of(plane)), ORBIT_HOME_RADIUS, ORBIT_ALT);
  return 0;
}

int16_t st_orbit_waypoint_steer(uint16_t plane) {
  // The altitude of -1 keeps that of the waypoint. fallback_task chooses this task only when a
  // waypoint before the current one exists, and the position is not tested again here.
  fly_orbit(plane, wp_cursor_pos(at(flight_of(plane), FLT_WP_INDEX), -1), ORBIT_WP_RADIUS, -1);
  return 0;
}

int16_t st_goto_target_steer(uint16_t plane) {
  const uint16_t target = ds_rd16(at(flt_scratch_of(plane), GOTO_TARGET));
  fly_orbit(plane, at(target, OBJ_POS), ORBIT_TARGET_RADIUS, ORBIT_ALT);
  return 0;
}

int16_t st_return_steer(uint16_t plane) {
  const uint16_t home = flight_home(flight_of(plane));
  const uint16_t sp = dg_sp;
  const uint16_t aim = stk_alloc(LVEC_SIZE);
  // Home is copied because its altitude is replaced below; writing through the pointer would move
  // the flight's home itself.
  for (uint16_t i = 0; i < LVEC_SIZE; ++i) ds_wr8(at(aim, i), ds_rd8(at(home, i)));
  ds_wr32(at(aim, LVEC_Z), static_cast<uint32_t>(RETURN_ALT));
  const int16_t bits = fly_to_point(plane, aim, 200, 500, 500);
  dg_sp = sp;
  // Only the distance bit ends the return. It is measured in three dimensions to the point at
  // RETURN_ALT, so passing over home at a quite different altitude does not count.
  if ((bits & 4) != 0) flt_enter(plane, KV_STATE_ORBIT_HOME);
  return 0;
}

int16_t st_think_combat(uint16_t plane) {
  // The player's plane is left out so that this routine never takes it out of its state.
  if (plane == ds_rd16(KV_PLAYER_PLANE)) return 0;
  if (ai_think_target(plane) == 0) ai_leave_combat(plane);
  return 0;
}

// ---- Queries ---------------------------------------------------------------------------------

int16_t plane_gone(uint16_t plane) {
  return (ds_rd8(at(plane, OBJ_FLAGS26)) & OBJ26_DOWN_BITS) != 0 || (ds_rd8(at(plane, OBJ_FLAGS27)) & OBJ27_GONE) != 0 ? 1 : 0;
}

uint16_t first_alive_of(uint16_t flight) {
  // The first in list order, not the nearest; 0 when all are down.
  for (int16_t i = 0; i < flt_member_count(flight); ++i)
    if (plane_is_down(flt_member(flight, i)) == 0) return flt_member(flight, i);
  return 0;
}

// The answer is 2 within HOME_NEAR_DIST of home and 1 beyond it, never 0.
int16_t near_home(uint16_t plane) { return home_task(plane) == TASK_ORBIT_HOME ? 2 : 1; }

// Fills list with the matching planes and a closing 0, so it needs room for one word more than the
// planes found. The returned count leaves the closing 0 out.
int16_t pure_fighters_of_side(uint16_t list, int16_t side) {
  const uint16_t planes = ds_rd16(KV_PLANE_LIST);
  const int16_t n = rd(0, KV_PLANE_COUNT);
  int16_t count = 0;
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = ds_rd16(at(planes, 2u * static_cast<uint16_t>(i)));
    if (plane_is_down(p) != 0 || ds_rd8(at(p, OBJ_SIDE)) != side || is_pure_fighter(p) == 0) continue;
    ds_wr16(at(list, 2u * static_cast<uint16_t>(count)), p);
    ++count;
  }
  ds_wr16(at(list, 2u * static_cast<uint16_t>(count)), 0);
  return count;
}
