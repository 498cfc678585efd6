// The movers of the time skip: planes flown or put onto points (burning
// the fuel the distance costs), ships advanced along their routes, flights
// regrouped on their formation points, and the positions kept before a
// skip and settled after it.
#include <algorithm>
#include <cstdint>

#include "core/mem.h"
#include "flight/autopilot.h"
#include "flight/kv_seam.h"
#include "flight/sim_step.h"
#include "sim/damage_load.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/orient.h"
#include "world/vec_math.h"

using namespace fields;
using namespace autopilot_detail;

namespace {

// Moves objects and flights by what a skip step allows, and keeps the records that bracket a skip.
// fly_toward, follow_leader and ship_advance scale their distance by the frame count in
// KV_SKIP_STEP, which the caller sets first. The movers change positions through place_object,
// which charges planes for the fuel and leaves the old position in OBJ_PREV_POS, where
// follow_leader looks for it. save_positions runs before the first step and finish_positions after
// the last, both on one buffer indexed by plane list order.
constexpr int32_t APP_SNAP = 300;        // closer than this a mover goes onto its point
constexpr int32_t APP_REGROUP_NEAR = 60000;
constexpr int32_t APP_MOVED = 500;
constexpr int32_t APP_AIRBORNE = 400;
constexpr int32_t APP_CV_LIFT_ALT = 10000;
constexpr int32_t APP_CRUISE_ALT = 10;
constexpr uint16_t APP_SHIP_STEP = 74;   // ship type record: i16 distance per frame
constexpr uint16_t APP_SHIP_RECS = 0x55D0;
constexpr uint16_t APP_SHIP_SLOTS = 0x555B;

int32_t app_dist(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(a, b)); }
int32_t app_step(int32_t per_frame) { return per_frame * rd(KV_SKIP_STEP); }
uint16_t app_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t app_brain_state(uint16_t obj) { return rdu(obj, OBJ_BRAIN); }

void app_tank(uint16_t state, uint16_t tank, int64_t burn) {
  // The subtraction is done in 64 bits because distance times consumption can exceed 32. A burn
  // larger than the contents leaves the tank at 0, not negative.
  wr32(state, tank, static_cast<int32_t>(std::clamp<int64_t>(int64_t{rd32(state, tank)} - burn, 0, INT32_MAX)));
}

}  // namespace

void burn_fuel(uint16_t plane, int32_t distance) {
  // With fuel realism off the player's plane burns nothing; other planes still do.
  if (plane == app_player() && ds_rd8(KV_AP_FUEL_REALISM) == 0) return;
  const int16_t cruise = kv_seam().fm_cruise_speed(rdu(plane, PLANE_FM + FM_FMD), APP_CRUISE_ALT);
  // The factor that divides the distance, scaled by 1024. Cruise 400, power 1024 and speed factor
  // 16 give 400 * 16 = 6400, so a distance of 60000 is divided by 6 and counts as 10000.
  const int32_t m = ((int32_t{cruise} * kv_seam().engine_power_of(plane) + 1023) >> 10) * rd(KV_AP_SPEED_FACTOR);
  // Below 1024 the shift would give 0, so the test also keeps the division from failing.
  if (m > 1023) distance /= m >> 10;
  const uint16_t state = rdu(plane, OBJ_DMG_STATE), model = rdu(plane, OBJ_DMG_MODEL);
  const int64_t half = distance >> 1;
  // A call draws on one tank only: the second while it holds anything, then the first.
  if (rd32(state, DS_TANK2) != 0)
    app_tank(state, DS_TANK2, half * rd(model, DM_FUEL2));
  else
    app_tank(state, DS_TANK1, half * rd(model, DM_FUEL1));
}

void place_object(uint16_t obj, uint16_t point) {
  // Fuel is charged first, while OBJ_POS still holds the starting point the distance is measured
  // from.
  if (ds_rd8(at(obj, OBJ_KIND)) == KIND_PLANE) burn_fuel(obj, app_dist(at(obj, OBJ_POS), point));
  ap_copy_lvec(at(obj, OBJ_PREV_POS), at(obj, OBJ_POS));
  ap_copy_lvec(at(obj, OBJ_POS), point);
}

namespace {

// Moves the object one step toward the point, or onto it when the point
// is within the step (or the step would leave it nearly there); true when
// it was put on the point.
bool app_step_toward(uint16_t obj, uint16_t point, int32_t step) {
  if (app_dist(at(obj, OBJ_POS), point) > step) {
    StackMark mark;
    const uint16_t to = stk_alloc(12);
    // A step that would stop less than 300 short falls through to the point itself: with a step of
    // 5000, a point 5200 away is reached at once, one 5400 away is not.
    if (advance_point(to, at(obj, OBJ_POS), point, step) >= APP_SNAP) {
      place_object(obj, to);
      return false;
    }
  }
  place_object(obj, point);
  return true;
}

}  // namespace

void fly_toward(uint16_t plane, uint16_t point, uint16_t angles) {
  const uint16_t fl = rdu(plane, OBJ_FLIGHT);
  const int32_t step = app_step(fl == 0 ? 0 : rd(fl, FLT_SLOW_DIST));
  // The heading, the word at offset 4 of the angles, is applied only when the plane is put on the
  // point. Passing 0 for angles leaves its attitude alone.
  if (app_step_toward(plane, point, step) && angles != 0) ap_level(plane, rdu(angles, 4));
}

void follow_leader(uint16_t plane, uint16_t flight, uint16_t covered, int32_t distance) {
  const uint16_t lead = ap_leader_of(covered);
  if (lead == 0) return;
  StackMark mark;
  const uint16_t offset = stk_alloc(6), target = stk_alloc(12);
  const far_ptr table = make_far(rdu(flight, FLT_SCRIPT_GROUP + 2), rdu(flight, FLT_SCRIPT_GROUP));
  // Without a script group the offset is zero, and the target is worked out from the leader with
  // no displacement.
  for (uint16_t i = 0; i < 6; i += 2) ds_wr16(at(offset, i), table == 0 ? uint16_t{0} : far_rd16(far_add(table, AP_FLT_FORM_ENTRY + i)));
  kv_seam().formation_point(target, lead, offset);
  // The leader may already have moved in this step, so its previous position counts too. A plane
  // 12000 behind a leader that has just jumped 100000 is still within 20000 of the old place and
  // is carried along.
  if (app_dist(at(plane, OBJ_POS), at(lead, OBJ_PREV_POS)) <= distance ||
      app_dist(at(plane, OBJ_POS), at(lead, OBJ_POS)) <= distance) {
    place_object(plane, target);
    ap_level(plane, rdu(plane, OBJ_HEADING));
  } else {
    fly_toward(plane, target, at(lead, OBJ_ANGLES));
  }
}

void ship_advance(uint16_t ship, uint16_t point, uint16_t heading) {
  const uint8_t slot = ds_rd8(at(APP_SHIP_SLOTS, ds_rd8(at(ship, OBJ_TYPE))));
  // Two lookups: the type byte selects a slot, and the slot indexes a table of 16-bit record
  // pointers, hence the factor 2.
  const uint16_t rec = rdu(ds_rd16(APP_SHIP_RECS), 2u * slot);
  const int32_t step = app_step(rd(rec, APP_SHIP_STEP));
  // A ship is turned on each step, unlike a plane in fly_toward, which is turned on reaching its
  // point.
  ap_level(ship, heading);
  app_step_toward(ship, point, step);
}

void regroup_members(uint16_t flight, int16_t near_only) {
  const uint16_t lead = ap_leader_of(flight);
  if (lead == 0) return;
  StackMark mark;
  const uint16_t point = stk_alloc(12);
  for (int16_t i = 0; i < ap_members(flight); ++i) {
    const uint16_t m = ap_member(flight, i);
    if (m == lead || kv_seam().plane_gone(m) != 0) continue;
    // With near_only, a member beyond 60000 of the leader stays where it is instead of being
    // snapped back into formation.
    if (near_only && lnear(at(m, OBJ_POS), at(lead, OBJ_POS), APP_REGROUP_NEAR) == 0) continue;
    place_object(m, kv_seam().formation_point(point, lead, kv_seam().my_formation_offset(m)));
  }
}

void regroup(uint16_t flight) { regroup_members(flight, 0); }
void regroup_player_flight() { regroup_members(ds_rd16(KV_PLAYER_FLIGHT), 1); }

void place_relative(uint16_t a, uint16_t b, uint16_t offset) {
  const uint16_t la = ap_leader_of(a), lb = ap_leader_of(b);
  if (la == 0 || lb == 0) return;
  StackMark mark;
  const uint16_t point = stk_alloc(12);
  const uint16_t block = rdu(la, OBJ_ORIENT);
  // The offset is in the frame of a's leader and turns with it; without an orientation block it is
  // added along the world axes.
  if (block != 0)
    obj_to_world(point, at(la, OBJ_POS), offset, block);
  else
    ladd3_v(at(la, OBJ_POS), offset, point);
  place_object(lb, point);
  // The leader of b may have moved a long way, so its members are regrouped without the nearness
  // limit.
  regroup(b);
}

void save_positions(uint16_t buffer) {
  const int16_t n = rd(KV_PLANE_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = rdu(ds_rd16(KV_PLANE_LIST), 2u * static_cast<uint16_t>(i));
    const uint16_t e = at(buffer, APB_SIZE * static_cast<uint32_t>(i));
    ap_copy_lvec(at(e, APB_POS), at(p, OBJ_POS));
    wr(e, APB_POWER1, rd(p, AP_PLANE_POWER1));
    wr(e, APB_POWER2, rd(p, AP_PLANE_POWER2));
    ap_set_bit(p, AP_PLANE_FLAGS86, AP86_SKIPPING, true);
  }
  const int16_t nf = rd(KV_AP_FLIGHT_LIST2_COUNT);
  for (int16_t f = 0; f < nf; ++f) {
    const uint16_t fl = rdu(ds_rd16(KV_AP_FLIGHT_LIST2), 2u * static_cast<uint16_t>(f));
    if (fl == 0) continue;
    const uint16_t lead = ap_leader_of(fl);
    bool taking_off = false;
    for (int16_t i = 0; i < ap_members(fl); ++i) {
      const uint16_t m = ap_member(fl, i);
      // A member counts as apart if even one coordinate differs from the leader's. The leader and
      // the player's plane are never marked.
      const bool apart = lead != 0 && m != lead && m != app_player() &&
                         (rd32(m, OBJ_X) != rd32(lead, OBJ_X) || rd32(m, OBJ_Y) != rd32(lead, OBJ_Y) ||
                          rd32(m, OBJ_ALT) != rd32(lead, OBJ_ALT));
      ap_set_bit(m, OBJ_FLAGS29, AP29_STRAGGLER, apart);
      if (app_brain_state(m) == KV_AP_STATE_CV_TAKEOFF) taking_off = true;
    }
    // The check needs the whole flight scanned first: one member taking off from a carrier also
    // lifts those still parked. Doing the lift after the scan keeps the new altitude out of the
    // straggler test.
    if (ds_rd8(at(fl, FLT_BASE_KIND)) == 0 || !taking_off) continue;
    for (int16_t i = 0; i < ap_members(fl); ++i) {
      const uint16_t m = ap_member(fl, i);
      const uint16_t st = app_brain_state(m);
      if ((st != KV_AP_STATE_CV_TAKEOFF && st != KV_AP_STATE_PARKED) || m == app_player() ||
          kv_seam().plane_gone(m) != 0)
        continue;
      wr32(m, OBJ_ALT, APP_CV_LIFT_ALT);
      kv_seam().ai_leave_combat(m);
    }
  }
}

void finish_positions(uint16_t buffer) {
  const int16_t n = rd(KV_PLANE_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t p = rdu(ds_rd16(KV_PLANE_LIST), 2u * static_cast<uint16_t>(i));
    const uint16_t old = at(buffer, APB_SIZE * static_cast<uint32_t>(i));
    // Entry i belongs to plane i of the list, so the list must keep its order between save and
    // finish. Planes that moved 500 or less keep their heading and flight model state.
    if (app_dist(old, at(p, OBJ_POS)) > APP_MOVED) {
      // Headed from the old position to the new one, so the plane ends the skip facing the way it
      // travelled.
      ap_level(p, bearing_between(at(p, OBJ_POS), old));
      kv_seam().fm_reinit(p, rd(p, PLANE_THROTTLE));
    }
    ap_set_bit(p, AP_PLANE_FLAGS86, AP86_SKIPPING, false);
    if (rd32(p, OBJ_ALT) > APP_AIRBORNE && ds_rd8(at(rdu(p, OBJ_BLOCK), 1)) != 0) {
      ap_set_bit(p, OBJ_FLAGS29, AP29_AFTER_SKIP, true);
      ap_set_bit(p, PLANE_CONFIG, AP186_BIT4, false);
    }
  }
  ds_wr8(KV_AP_SKY_FLAGS, static_cast<uint8_t>(ds_rd8(KV_AP_SKY_FLAGS) & ~0x08));
  ds_wr16(KV_GEAR_MOTION, 0);
  kv_seam().skip_hook();
  const int16_t nf = rd(KV_FLIGHT_COUNT);
  // The stopped marks belong to one skip; left set, they would keep these flights and leaders from
  // moving in the next.
  for (int16_t f = 0; f < nf; ++f)
    ap_set_bit(rdu(ds_rd16(KV_FLIGHT_ORDER), 2u * static_cast<uint16_t>(f)), FLT_FLAGS58, APF58_STOPPED, false);
  // Objects and ship groups share one list, so the two counts are added to cover it.
  const int16_t no = static_cast<int16_t>(rd(KV_OBJECT_COUNT) + rd(KV_SHIP_GROUP_COUNT));
  for (int16_t i = 0; i < no; ++i)
    ap_set_bit(rdu(ds_rd16(KV_OBJECT_LIST), 2u * static_cast<uint16_t>(i)), OBJ_FLAGS28, AP28_STOPPED, false);
}
