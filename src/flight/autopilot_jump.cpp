// The time skip: the world jumps forward in steps, friendly flights first
// and then the enemy's, until the player's flight arrives at its
// destination, meets the enemy or runs short of fuel; then positions are
// settled, escorts put back beside their charges and the outcome shown.
#include <algorithm>

#include "core/layout.h"
#include "core/mem.h"
#include "flight/autopilot.h"
#include "flight/kv_seam.h"
#include "sim/fields.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"
#include "world/orient.h"

using namespace fields;
using namespace autopilot_detail;

namespace {

// Carries the world forward in steps of many frames each. autopilot_jump works out a frame count
// for a step, and jump_flights passes it to the movers through the shared word KV_SKIP_STEP, first
// for the flights on the player's side and then for the others. Within a flight the leader moves
// first, because the other members are placed from its new position. save_positions has to run
// before the first step, and finish_positions must get the same buffer after the last one. Only
// then are escorts and the player's own formation put right.
constexpr int32_t APJ_ARRIVE_TARGET = 50000;
constexpr int32_t APJ_ARRIVE = 20000;
constexpr int32_t APJ_CLUSTER = 35000;
constexpr int16_t APJ_CLUSTER_BIT = 41;      // byte +31 bit 1
constexpr int32_t APJ_STEP_MIN = 10000;
constexpr int32_t APJ_STEP_DEST_MIN = 800;
constexpr int32_t APJ_STEP_MAX = 250000;
constexpr int32_t APJ_APPROACH = 26000;
constexpr int32_t APJ_ESCORT_FAR = 30000;
constexpr int32_t APJ_ESCORT_PAIR = 79999;
constexpr int32_t APJ_FOLLOW = 20000;
constexpr int32_t APJ_FOLLOW_ESCORTED = 15000;
constexpr int16_t APJ_GRACE = 3840;
constexpr uint8_t APJ_TASK_ESCORT = 6;
constexpr int16_t APJ_TASK_TO_MAP = 9999;
// Task codes of flight_next_task the skip moves by.
constexpr int16_t APJ_FOLLOW_COVERED = 0, APJ_HOME = 1, APJ_WAYPOINT = 3, APJ_FOLLOW_ESCORT = 5, APJ_PARK = 6;
// The escort's place beside its charge and the charge's beside its escort.
constexpr int16_t APJ_ESCORT_OFFSET[3] = {4000, -6000, 1000};
// The same offset with each sign turned: an escort at 4000, -6000, 1000 from its charge sees the
// charge at -4000, 6000, -1000, as long as both share a heading.
constexpr int16_t APJ_CHARGE_OFFSET[3] = {-4000, 6000, -1000};

uint16_t apj_player() { return ds_rd16(KV_PLAYER_PLANE); }
uint16_t apj_player_flight() { return ds_rd16(KV_PLAYER_FLIGHT); }
int32_t apj_dist(uint16_t a, uint16_t b) { return static_cast<int32_t>(ldist2(a, b)); }
uint16_t apj_cursor(uint16_t flight) { return at(flight, FLT_WP_INDEX); }
bool apj_flight_stopped(uint16_t flight) { return ap_bit(flight, FLT_FLAGS58, APF58_STOPPED); }

// Puts each member but the leader on its formation point: stragglers fly
// there, the others are set down there level with the leader's heading.
void apj_place_members(uint16_t flight, uint16_t lead) {
  StackMark mark;
  const uint16_t point = stk_alloc(12);
  for (int16_t i = 0; i < ap_members(flight); ++i) {
    const uint16_t m = ap_member(flight, i);
    if (m == lead || kv_seam().plane_gone(m) != 0) continue;
    kv_seam().formation_point(point, lead, kv_seam().my_formation_offset(m));
    // save_positions set this bit before the first step. A straggler moves by its flight's
    // distance for the step, while the others land on their point however far it is and pay the
    // fuel for it in place_object.
    if (ap_bit(m, OBJ_FLAGS29, AP29_STRAGGLER)) {
      fly_toward(m, point, at(lead, OBJ_ANGLES));
    } else {
      place_object(m, point);
      ap_level(m, rdu(lead, OBJ_HEADING));
    }
  }
}

// Flies the leader to the point, turned toward it with the pitch and roll
// of the angles the word at 3716h names.
void apj_fly_to(uint16_t lead, uint16_t point) {
  if (point == 0) return;
  StackMark mark;
  const uint16_t angles = stk_alloc(6);
  const uint16_t from = ds_rd16(KV_AP_FLIGHT_ANGLES);
  wr(angles, 0, rd(from, 0));
  wr(angles, 2, rd(from, 2));
  // The bearing is taken before the move, because a leader already standing on the point has no
  // direction to it.
  wr(angles, 4, bearing_between(point, at(lead, OBJ_POS)));
  fly_toward(lead, point, angles);
}

void apj_offset(uint16_t at_, const int16_t (&v)[3]) {
  for (uint16_t i = 0; i < 3; ++i) wr(at(at_, 2u * i), v[i]);
}

}  // namespace

void jump_air_flight(uint16_t flight) {
  const uint16_t f = ap_leader_of(flight);
  // A leader marked as a charge stands still for the whole skip. The stopped bits hold until
  // finish_positions clears them, the charge marks until autopilot_jump does.
  if (f == 0 || ap_bit(f, OBJ_FLAGS28, AP28_STOPPED) || apj_flight_stopped(flight) || ap_bit(f, OBJ_FLAGS31, AP31_CHARGE))
    return;
  int16_t task;
  if (flight == apj_player_flight()) {
    if (ds_rd8(KV_SKIP_TO_MAP) != 0) {
      task = APJ_TASK_TO_MAP;
    } else {
      task = kv_seam().flight_next_task(f, 1);
      // Task 0 would make the player's flight follow the flight it covers. It flies its own route
      // instead, and KV_SKIP_TASK0 remembers the swap so that autopilot_jump can bring the covered
      // flight to the player at the end.
      if (task == APJ_FOLLOW_COVERED) {
        task = APJ_WAYPOINT;
        ds_wr8(KV_SKIP_TASK0, 1);
      }
    }
  } else {
    task = kv_seam().flight_next_task(f, 0);
  }
  switch (task) {
    case APJ_FOLLOW_COVERED:
      follow_leader(f, flight, rdu(flight, FLT_COVER), APJ_FOLLOW);
      break;
    case APJ_HOME: {
      const uint16_t home = kv_seam().flight_home(flight);
      if (home != 0) fly_toward(f, home, 0);
      break;
    }
    case APJ_WAYPOINT:
      apj_fly_to(f, kv_seam().wp_cursor_pos(apj_cursor(flight), 0));
      break;
    case APJ_TASK_TO_MAP: {
      const uint16_t target = kv_seam().map_target();
      apj_fly_to(f, target != 0 ? target : kv_seam().wp_cursor_pos(apj_cursor(flight), 0));
      // This case places the members itself and returns, so a flight toward the map target does
      // not pass through waypoint_advance.
      apj_place_members(flight, f);
      return;
    }
    case APJ_FOLLOW_ESCORT:
      follow_leader(f, flight, rdu(flight, FLT_ESCORTED), APJ_FOLLOW_ESCORTED);
      break;
    case APJ_PARK:
      // Members are parked by their index in the flight. The return below keeps apj_place_members
      // from pulling them off again onto formation points.
      for (int16_t i = 0; i < ap_members(flight); ++i) kv_seam().park_on_carrier(ap_member(flight, i), i);
      kv_seam().waypoint_advance(f);
      return;
    default:
      kv_seam().waypoint_advance(f);
      return;
  }
  kv_seam().waypoint_advance(f);
  apj_place_members(flight, f);
}

void jump_ship_group(uint16_t flight) {
  const uint16_t point = kv_seam().wp_cursor_pos(apj_cursor(flight), 0);
  const uint16_t lead = rdu(flight, FLT_LEAD);
  if (point == 0 || lead == 0) return;
  ship_advance(lead, point, bearing_between(point, at(lead, OBJ_POS)));
  kv_seam().ship_waypoint_advance(lead, apj_cursor(flight));
  StackMark mark;
  const uint16_t offset = stk_alloc(12);
  const uint16_t block = rdu(lead, OBJ_ORIENT);
  for (int16_t i = 0; i < ap_members(flight); ++i) {
    const uint16_t s = ap_member(flight, i);
    if (s == lead || kv_seam().plane_gone(s) != 0) continue;
    // A ship's formation offset is three 32-bit values in the leader's frame. The leader's matrix
    // turns it into world axes; a leader without an orientation block has it applied unturned.
    if (block != 0)
      lrotate(at(s, SHIP_FORM_X), obj_matrix(block), offset);
    else
      ap_copy_lvec(offset, at(s, SHIP_FORM_X));
    // Adds the leader's position, already advanced for this step, at byte offsets 0, 4 and 8.
    for (uint16_t c = 0; c < 12; c += 4) wr32(offset, c, rd32(offset, c) + rd32(lead, OBJ_POS + c));
    place_object(s, offset);
    ap_level(s, rdu(lead, OBJ_HEADING));
  }
}

void jump_flights(int16_t phase, int16_t frames) {
  // The movers multiply their distance per frame by this word, so it must be set before the loop.
  // It is zeroed again afterwards, so the frame count does not outlive the step.
  wr(KV_SKIP_STEP, frames);
  ds_wr8(KV_SKIP_PHASE, static_cast<uint8_t>(phase));
  const uint16_t me = apj_player_flight();
  const uint8_t my_side = me == 0 ? uint8_t{0} : ds_rd8(at(me, FLT_SIDE));
  const int16_t n = rd(KV_FLIGHT_COUNT);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t fl = rdu(ds_rd16(KV_FLIGHT_ORDER), 2u * static_cast<uint16_t>(i));
    if (fl == 0 || ap_bit(fl, FLT_FLAGS59, FLT59_HELD) || apj_flight_stopped(fl)) continue;
    const bool mine = ds_rd8(at(fl, FLT_SIDE)) == my_side;
    // Phase 1 takes the player's side and phase 2 the rest. The two sets do not overlap, so
    // running both phases in one step moves no flight twice.
    if ((phase == 1 && !mine) || (phase == 2 && mine)) continue;
    if (ds_rd8(at(fl, FLT_KIND)) == KIND_SHIP)
      jump_ship_group(fl);
    else
      jump_air_flight(fl);
  }
  wr(KV_SKIP_STEP, 0);
  ds_wr8(KV_SKIP_PHASE, 0);
}

void autopilot_jump() {
  const uint16_t me = apj_player();
  const uint16_t my_flight = apj_player_flight();
  if (me == 0 || my_flight == 0 || rdu(me, OBJ_BRAIN) != KV_AP_STATE_FLY) return;
  auto& k = kv_seam();

  // 2. What the skip flies to; an escort far from its charges.
  const bool to_map = k.map_target() != 0;
  ds_wr8(KV_SKIP_TO_MAP, to_map ? 1 : 0);
  ds_wr8(KV_SKIP_TASK0, 0);
  bool far_escort = false;
  if (ds_rd8(at(my_flight, FLT_TASK)) == APJ_TASK_ESCORT && !to_map) {
    const uint16_t charges = rdu(my_flight, FLT_COVER);
    // Assumed far until one charge is found within 30000 of the player. It is measured before the
    // first step, since the skip itself changes these distances.
    far_escort = true;
    for (int16_t i = 0; i < ap_members(charges); ++i)
      if (apj_dist(at(me, OBJ_POS), at(ap_member(charges, i), OBJ_POS)) <= APJ_ESCORT_FAR) far_escort = false;
  }

  // 3. The charges in danger, the destination, the arrival radius and the
  // reference plane.
  mark_charges();
  const int32_t t = AP_ENGAGE;
  StackMark mark;
  const uint16_t dest = stk_alloc(12), e = stk_alloc(12), hit = stk_alloc(12), work = stk_alloc(6);
  const uint16_t frames_at = work, distance_at = at(work, 2), near_at = stk_alloc(4);
  uint16_t d_at = destination();
  // dest is a copy, so when destination() returns 0 after a step the last known point is still
  // there for the distance tests that follow.
  auto refresh = [&] {
    d_at = destination();
    if (d_at != 0) ap_copy_lvec(dest, d_at);
  };
  if (d_at != 0) ap_copy_lvec(dest, d_at);
  // A target is reached from farther out than a waypoint: at 45000 the skip has arrived at a
  // target, but still has 25000 to go to a waypoint's radius.
  const int32_t arrive = d_at != 0 && dest_is_target(dest) ? APJ_ARRIVE_TARGET : APJ_ARRIVE;
  const uint16_t lead = ap_leader_of(my_flight);
  // Progress is measured on the flight's leader, since the steps move the leader and place the
  // rest around it. Fuel is read from the player's own plane.
  const uint16_t v = lead != 0 ? lead : me;
  const uint16_t vp = at(v, OBJ_POS);

  // 4. The player's ship cluster is never a contact.
  mark_cluster(at(me, OBJ_POS), ds_rd16(layout_var(G_ship_list)), rd(KV_SHIP_COUNT), APJ_CLUSTER_BIT, APJ_CLUSTER);

  // 5. The positions before the skip, one entry a plane.
  const uint16_t buffer = stk_alloc(APB_SIZE * static_cast<uint32_t>(std::max<int16_t>(rd(KV_PLANE_COUNT), 1)));
  save_positions(buffer);

  // 6. The steps.
  bool interrupted = false;
  bool stalled = false;
  uint16_t contact = 0;
  for (;;) {
    if (d_at == 0) break;
    // A flight with a zero or negative distance per frame is counted as moving 1, so limit_time
    // gets a positive speed.
    const int16_t s = rd(my_flight, FLT_SLOW_DIST) > 0 ? rd(my_flight, FLT_SLOW_DIST) : int16_t{1};
    wr(frames_at, 0);
    wr32(distance_at, 0);
    // The floor keeps steps from shrinking toward nothing as the scan result nears the engagement
    // distance: a result only 2000 above t still passes 10000.
    limit_time(frames_at, distance_at, std::max(engage_scan(t) - t, APJ_STEP_MIN), s);
    const int32_t h = apj_dist(vp, dest) - arrive;
    if (h < 0) break;
    const int32_t range = k.range_left(me);
    // The smaller of the way to go and the fuel left above the reserve, each with its own floor.
    // With h at 300 the limit is 800; with h at 60000 and range just above the reserve it is
    // 10000.
    limit_time(frames_at, distance_at,
               std::min(std::max(h, APJ_STEP_DEST_MIN), std::max(range - AP_FUEL_RESERVE, APJ_STEP_MIN)), s);
    limit_time(frames_at, distance_at, APJ_STEP_MAX, s);
    const int32_t o = rd32(distance_at);
    // e is where this step would end: a point at distance o on the way to dest, or dest itself
    // when it is no farther than o. The approach test runs only along that stretch.
    if (static_cast<int32_t>(ldist3(vp, dest)) > o)
      bisect_radius(e, vp, o, vp, dest);
    else
      ap_copy_lvec(e, dest);
    const uint16_t obj = approach_hit(hit, v, e, APJ_APPROACH, 1);
    // The object found becomes the contact only if limit_time returns true for the distance to the
    // hit point.
    if (obj != 0 && limit_time(frames_at, distance_at, apj_dist(vp, hit), s)) contact = obj;
    // A pass that does not move the reference plane would repeat for ever.
    const int32_t before_x = rd32(v, OBJ_X), before_y = rd32(v, OBJ_Y);
    jump_flights(1, rd(frames_at));
    refresh();
    k.sky_advance(rd(frames_at));
    // Leaves before phase 2, so on a step that ends in a contact or low fuel the other sides'
    // flights do not move.
    if (contact != 0 || k.range_left(me) < AP_FUEL_RESERVE) {
      interrupted = true;
      break;
    }
    engage_scan(t);
    jump_flights(2, rd(frames_at));
    refresh();
    const uint16_t enemy = kv_nearest_enemy_496a(v, near_at);
    if (enemy != 0 && rd32(near_at) < t) {
      interrupted = true;
      contact = enemy;
      break;
    }
    // Arrival is tested before the stall below, so a leader that already stands inside the radius
    // counts as arrived even if this step did not move it.
    if (d_at == 0 || apj_dist(vp, dest) < arrive) break;
    if (rd32(v, OBJ_X) == before_x && rd32(v, OBJ_Y) == before_y) {
      interrupted = true;
      stalled = true;
      break;
    }
  }

  // 7. Marks cleared, positions settled.
  for (int16_t i = 0; i < rd(KV_PLANE_COUNT); ++i)
    ap_set_bit(rdu(ds_rd16(KV_PLANE_LIST), 2u * static_cast<uint16_t>(i)), OBJ_FLAGS31, AP31_CHARGE, false);
  for (int16_t i = 0; i < rd(KV_SHIP_COUNT); ++i)
    ap_set_bit(rdu(ds_rd16(layout_var(G_ship_list)), 2u * static_cast<uint16_t>(i)), OBJ_FLAGS31, AP31_CLUSTER, false);
  // Must come before the escorts are moved: finish_positions turns a plane along its displacement
  // since the save, and a shift to an escort place would count as travel.
  finish_positions(buffer);
  k.midair_grace_set(APJ_GRACE);

  // 8. Escorts beside their charges.
  const uint16_t offset = stk_alloc(6);
  for (int16_t i = 0; i < rd(KV_AP_FLIGHT_LIST2_COUNT); ++i) {
    const uint16_t f = rdu(ds_rd16(KV_AP_FLIGHT_LIST2), 2u * static_cast<uint16_t>(i));
    if (f == 0 || ds_rd8(at(f, FLT_TASK)) != APJ_TASK_ESCORT) continue;
    const uint16_t g = rdu(f, FLT_COVER);
    const uint16_t l = ap_leader_of(f), m = g == 0 ? uint16_t{0} : ap_leader_of(g);
    // Pairs farther apart than this are left where they are, so a charge or escort that was not
    // travelling along is not pulled across the map.
    if (l == 0 || m == 0 || apj_dist(at(l, OBJ_POS), at(m, OBJ_POS)) > APJ_ESCORT_PAIR) continue;
    // The player's flight is the fixed point when it is the one escorted: the escort comes to it.
    // In other pairs the charge is moved to the escort, and for the player as escort only if its
    // task 0 was swapped and a charge was near at the start.
    if (g == my_flight) {
      apj_offset(offset, APJ_ESCORT_OFFSET);
      place_relative(g, f, offset);
    } else if (f != my_flight || (ds_rd8(KV_SKIP_TASK0) != 0 && !far_escort)) {
      apj_offset(offset, APJ_CHARGE_OFFSET);
      place_relative(f, g, offset);
    }
  }

  // 9. The player's flight back in formation.
  regroup_members(my_flight, 1);

  // 10. What happened.
  if (interrupted && (d_at == 0 || apj_dist(vp, dest) > AP_FUEL_RESERVE)) {
    // A skip that stalled ran short of nothing and met nobody: none of the
    // reasons fits it, so it ends without a message.
    if (contact != 0)
      autopilot_msg(ds_rd8(at(contact, OBJ_SIDE)) != ds_rd8(at(me, OBJ_SIDE)) ? AP_ENEMY : AP_FRIEND_NEAR, 1);
    else if (!stalled)
      autopilot_msg(AP_FUEL, 1);
  } else if (ds_rd8(KV_SKIP_TO_MAP) != 0) {
    // The map target is dropped only on arrival. A skip broken off farther out keeps it, so the
    // next skip heads for the same place.
    k.map_set_target(0);
    k.msg_show(kv_seam().str(AP_STR_GROUP, AP_STR_ARRIVED), 1, 0);
  } else {
    waypoint_text(0);
    k.wp_cursor_advance(apj_cursor(my_flight), 1);
  }
}
