// The brain executive: held-flight launches, the act and think passes of
// every flight, gunnery and flight targets, once per simulation frame.
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "sim/ai_outside.h"
#include "sim/alert.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/brain_exec_test.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"

using namespace fields;

namespace {

// Once per simulation frame the flights go through fixed passes: presence bits and launch checks,
// then acts, then thinks, then gunnery and flight targets. The act pass finishes for all flights
// before the first think, so a think handler sees where the act pass left the others. A brain
// points at a state descriptor whose act, think and steer handlers are called by near offset. A
// handler may enter another state, so the code compares the brain's state before and after a call
// before it touches flags or timer. Routines outside the module go through this replaceable table.
ai_outside calls = ai_outside_default();

uint16_t word_at(uint16_t list, int i) { return ds_rd16(at(list, 2u * static_cast<uint32_t>(i))); }
bool is_ship(uint16_t obj) { return ds_rd8(at(obj, OBJ_KIND)) != KIND_PLANE; }
bool is_ship_group(uint16_t flight) { return ds_rd8(at(flight, FLT_KIND)) != 0; }
bool held(uint16_t flight) { return (ds_rd8(at(flight, FLT_FLAGS59)) & FLT59_HELD) != 0; }
int16_t member_count(uint16_t flight) { return static_cast<int16_t>(ds_rd16(at(flight, FLT_MEMBER_COUNT))); }
uint16_t member(uint16_t flight, int i) { return word_at(ds_rd16(at(flight, FLT_MEMBERS)), i); }
int16_t flight_count() { return static_cast<int16_t>(ds_rd16(KV_FLIGHT_COUNT)); }

uint32_t call_handler(uint16_t state, uint16_t slot, uint16_t obj) {
  return codeptr_call(ds_rd32(at(state, slot)), obj);
}

void rearm(uint16_t brain, uint16_t state) {
  const int16_t jitter = brain_jitter();
  // The jitter is 0 to 15, so a period of 100 gives 100 to 115 and brains sharing a period drift
  // apart. From a counter of 0 the next jitters are 13, 10 and 7.
  ds_wr32(at(brain, BRAIN_TIMER), ds_rd32(at(state, SC_PERIOD)) + static_cast<uint32_t>(jitter));
}

// A plane P of another flight that is not held itself may trigger the
// launch: an enemy, a plane of the player's flight, or a plane covering
// this flight.
bool may_trigger(uint16_t flight, uint16_t p) {
  const uint16_t w = ds_rd16(at(p, OBJ_FLIGHT));
  if (w == flight || held(w)) return false;
  // The bytes add as ints, so only sides 0 and 1 together give 1; 0 with 0, 1 with 1, or a third
  // side such as 2 never match.
  if (ds_rd8(at(p, OBJ_SIDE)) + ds_rd8(at(flight, FLT_SIDE)) == 1) return true;
  if (w == ds_rd16(KV_PLAYER_FLIGHT)) return true;
  return ds_rd8(at(w, FLT_TASK)) == FLT_TASK_COVER && ds_rd16(at(w, FLT_COVER)) == flight;
}

bool close_enough(uint16_t flight, uint16_t p) {
  const uint16_t pos = at(p, OBJ_POS);
  const uint32_t e = ldist2(pos, at(member(flight, 0), OBJ_POS));
  if (!is_ship_group(flight)) return e < static_cast<uint32_t>(LAUNCH_DIST);
  // A ship group is tested twice: a coarse bound on its first member, then any one member within
  // launch distance. A plane 30000 from the first ship and 25999 from the third triggers; a plane
  // flight, measured at its first member alone, would stay held.
  if (e > static_cast<uint32_t>(SHIP_LAUNCH_DIST)) return false;
  for (int i = 0; i < member_count(flight); ++i)
    if (ldist2(pos, at(member(flight, i), OBJ_POS)) < static_cast<uint32_t>(LAUNCH_DIST)) return true;
  return false;
}

void launch_check(uint16_t flight) {
  const auto planes = static_cast<int16_t>(ds_rd16(KV_PLANE_COUNT));
  if (!held(flight) || planes <= 0) return;
  const uint16_t list = ds_rd16(KV_PLANE_LIST);
  for (int i = 0; i < planes; ++i) {
    const uint16_t p = word_at(list, i);
    if (may_trigger(flight, p) && close_enough(flight, p)) {
      // The first plane in list order that qualifies is used, not the nearest, and the scan ends
      // there, so a flight is launched at most once per check.
      calls.launch_intercept(flight, at(p, OBJ_POS));
      return;
    }
  }
}

// The act handler, and brain flag bit 1 when it kept the state.
void act_and_tick(uint16_t obj, uint16_t brain) {
  // Read before the call, because entering a state zeroes the brain's flags and the acted bit must
  // not land on a state that has not acted yet.
  const uint16_t state = ds_rd16(at(brain, BRAIN_STATE));
  call_handler(state, SC_ACT, obj);
  if (ds_rd16(at(brain, BRAIN_STATE)) == state) ds_wr16(at(brain, BRAIN_FLAGS), ds_rd16(at(brain, BRAIN_FLAGS)) | BRAIN_ACTED);
  alert_tick(obj);
}

void ship_waypoints(uint16_t obj) {
  const uint16_t group = ds_rd16(at(obj, OBJ_FLIGHT));
  if (ds_rd8(at(obj, OBJ_TYPE)) == 0 || ds_rd16(at(group, FLT_WP_COUNT)) == 0) return;
  // The cursor belongs to the group, so the first ship to come within range advances the waypoint
  // for all of its ships.
  const uint16_t cursor = at(group, FLT_WP_INDEX);
  const uint16_t pos = calls.wp_current_pos(cursor);
  if (pos == 0 || (ldist2(at(obj, OBJ_POS), pos) <= static_cast<uint32_t>(SHIP_WP_DIST) && calls.wp_cursor_advance(cursor, 1) == 0))
    brain_set_state(at(obj, OBJ_BRAIN), KV_SHIP_STOP_STATE);
}

}  // namespace

ai_outside ai_outside_default() {
  return {launch_intercept, all_gunnery,     player_threat_update, flight_targets_update,
          brain_threat_check, plane_is_down, plane_in_formation,   clamp_world,
          waypoint_advance, wp_current_pos,  wp_cursor_advance,    plane_avoid_collision};
}

ai_outside ai_outside_set(const ai_outside& c) {
  const ai_outside old = calls;
  calls = c;
  return old;
}

void world_ai_update() {
  const uint16_t flights = ds_rd16(layout_var(G_flights));
  const uint16_t order = ds_rd16(KV_FLIGHT_ORDER);
  const int16_t n = flight_count();
  for (int f = 0; f < n; ++f) {
    const uint16_t flight = at(flights, uint32_t{FLT_SIZE} * static_cast<uint32_t>(f));
    for (int i = 0; i < member_count(flight); ++i) {
      const uint16_t m = member(flight, i);
      // A bit stays in the last word only if it was also set in the now word: last 0110 and now
      // 0101 leave 0100. Clearing the now word afterwards means a bit must be set again each frame
      // to survive.
      ds_wr32(at(m, OBJ_BITS_LAST), ds_rd32(at(m, OBJ_BITS_LAST)) & ds_rd32(at(m, OBJ_BITS_NOW)));
      ds_wr32(at(m, OBJ_BITS_NOW), 0);
    }
    launch_check(flight);
  }
  for (int f = 0; f < n; ++f) {
    const uint16_t flight = word_at(order, f);
    if (held(flight)) continue;
    if (is_ship_group(flight)) plane_act(ds_rd16(at(flight, FLT_LEAD)));
    for (int i = 0; i < member_count(flight); ++i) plane_act(member(flight, i));
  }
  for (int f = 0; f < n; ++f) {
    const uint16_t flight = word_at(order, f);
    if (held(flight)) continue;
    if (is_ship_group(flight)) {
      const uint16_t lead = ds_rd16(at(flight, FLT_LEAD));
      brain_think(lead, at(lead, OBJ_BRAIN));
    } else {
      // The whole flight is numbered before its first think, so a handler can rely on the index of
      // any member.
      for (int i = 0; i < member_count(flight); ++i) ds_wr8(at(member(flight, i), PLANE_FLIGHT_POS), static_cast<uint8_t>(i));
    }
    for (int i = 0; i < member_count(flight); ++i) {
      const uint16_t m = member(flight, i);
      brain_think(m, at(m, OBJ_BRAIN));
    }
  }
  calls.all_gunnery();
  for (int f = 0; f < n; ++f) {
    const uint16_t flight = at(flights, uint32_t{FLT_SIZE} * static_cast<uint32_t>(f));
    // Held plane flights are not skipped here, unlike in the act and think passes.
    if (!is_ship_group(flight)) calls.flight_targets_update(flight);
  }
}

void plane_act(uint16_t obj) {
  uint8_t pos[12];
  // The position is saved before anything moves the object and stored as the previous one only
  // after the clamp, so the act handler still finds the older previous position.
  for (uint16_t i = 0; i < 12; ++i) pos[i] = ds_rd8(at(obj, OBJ_POS + i));
  const uint8_t bits = ds_rd8(at(obj, OBJ_NEAR_BITS));
  // Avoidance replaces the act handler, the acted bit and the alert tick for this pass. Bits 10h
  // avoid, but 18h act, because being on the ground wins.
  if (is_ship(obj) || (bits & NEAR_ON_GROUND) != 0 || (bits & NEAR_AVOID_MASK) == 0)
    act_and_tick(obj, at(obj, OBJ_BRAIN));
  else
    calls.plane_avoid_collision(obj);
  calls.clamp_world(obj);
  if (!is_ship(obj) && (ds_rd8(at(obj, OBJ_FLAGS29)) & OBJ29_GEAR_UP) != 0) {
    const uint16_t count = at(ds_rd16(at(obj, OBJ_BLOCK)), BLOCK_GEAR_COUNT);
    // A count of 0 means no countdown and must not wrap to 255. From 3 the passes leave 2, 1 and
    // 0, and the pass that reaches 0 clears both gear bits.
    if (const uint8_t c = ds_rd8(count); c != 0) {
      ds_wr8(count, static_cast<uint8_t>(c - 1));
      if (c == 1) {
        ds_wr8(at(obj, PLANE_CONFIG), ds_rd8(at(obj, PLANE_CONFIG)) & static_cast<uint8_t>(~PLANE_CONFIG_GEAR));
        ds_wr8(at(obj, OBJ_FLAGS29), ds_rd8(at(obj, OBJ_FLAGS29)) & static_cast<uint8_t>(~OBJ29_GEAR_UP));
      }
    }
  }
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(obj, OBJ_PREV_POS + i), pos[i]);
  ds_wr8(at(ds_rd16(at(obj, OBJ_ORIENT)), ORIENT_FLAGS), 0);
  if (is_ship(obj))
    ship_waypoints(obj);
  else if (calls.plane_in_formation(obj) != 0)
    calls.waypoint_advance(obj);
}

void brain_act(uint16_t obj, uint16_t brain) { act_and_tick(obj, brain); }

void brain_think(uint16_t obj, uint16_t brain) {
  uint16_t s = ds_rd16(at(brain, BRAIN_STATE));
  const bool ship = is_ship(obj);
  if (obj == ds_rd16(KV_PLAYER_PLANE)) calls.player_threat_update(obj);
  if (ship) {
    timer16_dec(at(obj, SHIP_COUNTDOWN));
    timer16_dec(at(obj, SHIP_COUNTDOWN2));
  }
  const bool has_think = ds_rd32(at(s, SC_THINK)) != 0;
  // Whatever the target word holds is tested, a zero target included.
  const bool forced = (ds_rd16(at(s, SC_FLAGS)) & SC_THINK_TARGET_DOWN) != 0 &&
                      calls.plane_is_down(ds_rd16(at(obj, PLANE_TARGET))) != 0;
  // A target that is down forces the think whatever the timer holds; otherwise the timer must have
  // reached exactly 0.
  if (forced || (has_think && ds_rd32(at(brain, BRAIN_TIMER)) == 0)) {
    call_handler(s, SC_THINK, obj);
    // A newly entered state has already had its timer set from its own period, and rearming here
    // would overwrite that with the old state's.
    if (ds_rd16(at(brain, BRAIN_STATE)) == s) rearm(brain, s);
    s = ds_rd16(at(brain, BRAIN_STATE));
  }
  if (!ship && calls.brain_threat_check(obj) != 0) s = ds_rd16(at(brain, BRAIN_STATE));
  if ((ds_rd16(at(s, SC_FLAGS)) & SC_NO_COUNTDOWN) == 0) timer32_expired(at(brain, BRAIN_TIMER));
  // Neutral controls come just before the steer handler, so nothing carries over from the last
  // frame. The player's plane is left out and keeps its input.
  if (!ship && obj != ds_rd16(KV_PLAYER_PLANE)) controls_neutral(at(obj, PLANE_ROLL_IN));
  // Only the low word of the result counts. A zero timer makes a state with a think handler think
  // on its next pass.
  if (static_cast<uint16_t>(call_handler(s, SC_STEER, obj)) != 0) ds_wr32(at(brain, BRAIN_TIMER), 0);
  if (ds_rd16(at(brain, BRAIN_STATE)) == s) {
    ds_wr16(at(brain, BRAIN_FLAGS), ds_rd16(at(brain, BRAIN_FLAGS)) | BRAIN_THOUGHT);
    ds_wr32(at(brain, BRAIN_FRAMES), ds_rd32(at(brain, BRAIN_FRAMES)) + 1);
  }
}

void objects_clamp_world() {
  const uint16_t list = ds_rd16(KV_OBJECT_LIST);
  const int n = static_cast<int16_t>(ds_rd16(KV_SHIP_GROUP_COUNT)) + static_cast<int16_t>(ds_rd16(KV_OBJECT_COUNT));
  for (int i = 0; i < n; ++i) calls.clamp_world(word_at(list, i));
}
