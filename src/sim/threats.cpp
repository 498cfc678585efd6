// Threat reactions.
#include "sim/threats.h"

#include "core/mem.h"
#include "core/wrap.h"
#include "sim/attack_plan.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/dogfight_geom.h"
#include "sim/elements.h"
#include "sim/fields.h"
#include "sim/flight_calls.h"
#include "sim/gunnery.h"
#include "sim/notice.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/tactics.h"
#include "sim/targets.h"
#include "sim/type_data.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/orient.h"

using namespace fields;

namespace {

// Turns a plane's alert level and threat into a new target, a new state or both, after running its
// countdowns. For an attack, the plane's class, its remaining ordnance, the speed difference and
// the pilot's profile pick the answer. A class-0 plane still carrying ordnance can spread the
// reaction through ai_call_help, which makes nearby members drop their load and choose targets
// again. The player's plane passes the same attack tests and may get a new target, but its state
// is left alone.
constexpr uint16_t THRE_PLANE_SPEED = 108;  // i16: forward speed per frame
constexpr uint16_t THRE_RADIO_RECORD_BYTES = 24, THRE_RADIO_SPEAKER = 22;

void thre_set8(uint16_t a, uint8_t bits) { ds_wr8(a, u8(ds_rd8(a) | bits)); }
uint16_t thre_pos(uint16_t obj) { return at(obj, OBJ_POS); }
int32_t thre_dist2(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(thre_pos(a), thre_pos(b))); }
uint16_t thre_player() { return ds_rd16(KV_PLAYER_PLANE); }

}  // namespace

void ai_break_toward(uint16_t plane) {
  StackMark mark;
  // A scratch copy, because lmove_heading moves the point in place and the plane's own position
  // must not change.
  const uint16_t point = stk_alloc(12);
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(at(point, i), ds_rd8(at(plane, OBJ_POS + i)));
  lmove_heading(point, rdu(plane, OBJ_HEADING), JETTISON_AHEAD);
  release_ordnance(plane, point);
}

void ai_call_help(uint16_t leader, uint16_t flight) {
  StackMark mark;
  const int16_t count = s16(rdu(flight, FLT_MEMBER_COUNT));
  // Two bytes per member, so three members take 6 bytes; a count of 0 still reserves one entry.
  const uint16_t list = stk_alloc(2u * static_cast<uint32_t>(count > 0 ? count : 1));
  const int16_t n = flight_alive_members(flight, list);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t m = rdu(list, 2u * static_cast<uint16_t>(i));
    if (thre_dist2(m, leader) > HELP_NEAR || has_ordnance(m) == 0) continue;
    if (m == thre_player()) {
      StackMark rec_mark;
      const uint16_t rec = stk_alloc(THRE_RADIO_RECORD_BYTES);
      for (uint16_t k = 0; k < THRE_RADIO_RECORD_BYTES; ++k) ds_wr8(at(rec, k), 0);
      ds_wr16(at(rec, THRE_RADIO_SPEAKER), leader);
      flight_calls().radio_queue7(RADIO_JETTISON, rec, 0);
      continue;
    }
    // The release comes first, so the target choice that follows runs after the load has been
    // dropped.
    ai_break_toward(m);
    ai_think_target(m);
  }
}

int16_t brain_threat_check(uint16_t plane) {
  timer16_dec(at(plane, PLANE_COUNTDOWN_249));
  timer16_dec(at(plane, PLANE_COUNTDOWN_255));
  // The hit count lasts only as long as this countdown. It is cleared for downed planes and the
  // player too, since those tests come later.
  if (ds_rd16(at(plane, PLANE_COUNTDOWN_255)) == 0) ds_wr8(at(plane, PLANE_HITS), 0);
  if (plane_is_down(plane) != 0) return 0;
  const uint16_t flags = rdu(rdu(plane, OBJ_BRAIN + BRAIN_STATE), SC_FLAGS);
  const uint16_t flight = rdu(plane, OBJ_FLIGHT);
  if (plane != thre_player()) {
    timer32_expired(at(plane, PLANE_COUNTDOWN_231));
    timer32_expired(at(plane, PLANE_COUNTDOWN_223));
    if ((flags & SC_NOT_FIGHTING) != 0 && (flags & SC_KEEP_PAIR) == 0 &&
        (ds_rd8(at(flight, FLT_FLAGS59)) & FLT59_BREAK_OFF) != 0) {
      ai_think_target(plane);
      return 1;
    }
    if (ground_avoid_check(plane) != 0) return 1;
  }
  const auto level = s8(ds_rd8(at(plane, OBJ_ALERT)));
  const uint16_t threat = rdu(plane, OBJ_THREAT);
  if (level == ALERT_DIVERT) {
    if ((flags & SC_DIVERTS) == 0) return 0;
    ds_wr16(at(plane, PLANE_TARGET), threat);
    brain_set_state(at(plane, OBJ_BRAIN), KV_STATE_PURSUE);
    return 1;
  }
  if (level != ALERT_ATTACKED) return 0;
  if ((flags & SC_REACTS) == 0) {
    const bool run = (ds_rd8(at(plane, PLANE_BITS69)) & BITS69_ATTACK_RUN) != 0;
    // In a state that does not react, only a plane on its attack run or a player's plane with
    // turrets goes on.
    if (!run && !(plane == thre_player() && turret_count(plane) != 0)) return 0;
  }
  if ((ds_rd8(at(plane, PLANE_NOTICED)) & NOTICED_ATTACKERS) == 0 && ai_spot_reaction(plane, threat) == 0) return 0;
  thre_set8(at(threat, OBJ_FLAGS27), OBJ27_ANSWERED);
  const uint8_t cls = ds_rd8(at(plane_aircraft_rec(plane), AC_CLASS));
  const uint16_t target_at = at(plane, PLANE_TARGET);
  const uint16_t current = ds_rd16(target_at);
  if (cls == 3) {
    // A class-3 plane in a mutual duel switches only to a nearer threat: with a stored target
    // distance of 20000, a threat at 15000 takes over and one at 25000 does not. Its state stays
    // as it is.
    if (current != 0 && rdu(current, PLANE_TARGET) == plane) {
      if (thre_dist2(plane, threat) < static_cast<int32_t>(ds_rd32(at(plane, PLANE_TGT_DIST)))) ds_wr16(target_at, threat);
    } else {
      ds_wr16(target_at, threat);
    }
    return 0;
  }
  uint16_t next = KV_STATE_DEFEND;
  if (cls != 0) {
    ds_wr16(target_at, threat);
  } else if (has_ordnance(plane) != 0) {
    ds_wr16(target_at, threat);
    const uint16_t leader = flight_leader(flight);
    const uint16_t covered = rdu(flight, FLT_COVER);
    if (leader != thre_player()) {
      const int32_t to_leader = thre_dist2(plane, leader);
      // With the leader 70000 from the covered target, a plane 10000 from the leader triggers the
      // call for the whole flight. A plane 25000 from the leader decides alone, by its own
      // distance to that target.
      if (to_leader <= HELP_NEAR && thre_dist2(leader, covered) > HELP_FAR_TARGET) ai_call_help(leader, flight);
      if (to_leader > HELP_NEAR && thre_dist2(plane, covered) > HELP_FAR_TARGET) ai_break_toward(plane);
    }
  } else {
    const int32_t faster = int32_t{s16(rdu(plane, THRE_PLANE_SPEED))} - s16(rdu(threat, THRE_PLANE_SPEED));
    // At 900 against 700 the difference is 200, so the attacker is ignored; at 899 the plane still
    // answers. The threat's answered bit is already set either way.
    if (faster > FASTER_IGNORES) return 0;
    const bool tail = can_dogfight(plane, threat) != 0;
    if (tail && s16(rdu(plane_pilot(plane), PP_PURSUE_ONLY)) == 0) {
      next = KV_STATE_PURSUE;
    } else if (tail) {
      next = KV_STATE_DOGFIGHT;
    } else if (current != 0) {
      // Without a dogfight position, a plane that already has a target keeps it and its state.
      return 0;
    } else {
      next = KV_STATE_PURSUE;
    }
    ds_wr16(target_at, threat);
  }
  if (is_pure_fighter(plane) != 0) thre_set8(at(plane, OBJ_FLAGS28), OBJ28_ENGAGED);
  if (plane == thre_player()) return 0;
  brain_set_state(at(plane, OBJ_BRAIN), next);
  return 1;
}
