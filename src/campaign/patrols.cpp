// The fighter generators over a point: mission_cap (a combat air patrol
// over the player's base), mission_fswp (a fighter sweep to the enemy
// base) and mission_scrm (a scramble against raids on the player's base),
// on the frame the generators share.
#include "campaign/patrols.h"

#include <initializer_list>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/flight_types.h"
#include "campaign/generator_frame.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/placement.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "world/vec_math.h"

namespace {

uint16_t pt(uint16_t first, int i) { return static_cast<uint16_t>(first + i * PATROL_POINT_BYTES); }

void set_orders(uint16_t flight, uint8_t orders, uint8_t target_kind, int16_t target, uint8_t gen_byte) {
  ds_wr8(gen_at(flight, FS_ORDERS), orders);
  ds_wr8(gen_at(flight, FS_TARGET_KIND), target_kind);
  ds_wr16(gen_at(flight, FS_TARGET), static_cast<uint16_t>(target));
  ds_wr8(gen_at(flight, FS_GEN_BYTE), gen_byte);
}

int16_t type_of(uint16_t flight) { return static_cast<int16_t>(ds_rd16(gen_at(flight, FS_TYPE))); }
int16_t count_of_side(int side) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side))); }

void frame_close(int16_t mode, int8_t service, int8_t enemy_svc, uint8_t enemy_kind) {
  if (mode == MODE_QUICK) {
    acl_build(service, PATROL_ACL_PLAYER, 0, 0);
    acl_build(enemy_svc, enemy_kind, 1, 0);
  }
  flight_close();
  missinf_close();
  wldfgen_close();
}
// Side 0's and side 1's first services; returns the enemy's.
int8_t set_services(int16_t service) {
  const int8_t enemy_svc = enemy_service(static_cast<int8_t>(service));
  ds_wr8(gen_at(mm_flight(0, 0), FS_SERVICE), static_cast<uint8_t>(service));
  ds_wr8(gen_at(mm_flight(1, 0), FS_SERVICE), static_cast<uint8_t>(enemy_svc));
  return enemy_svc;
}
// The next flight of side 1, without a squadron.
void add_enemy_flight(int8_t enemy_svc, int16_t role) {
  ds_wr16(gen_at(mm_flight(1, count_of_side(1)), FS_SQUADRON), 0xFFFF);
  add_flight(enemy_svc, 1, role);
}

int32_t clamp_to_map(int32_t v) {
  if (v >= CAP_MAP_EDGE) return CAP_MAP_PULLED;
  if (v <= -CAP_MAP_EDGE) return -CAP_MAP_PULLED;
  return v;
}

// Sum of the plane distances along the first n route points.
int32_t route_length(const GenWaypoint* route, int n) {
  uint32_t total = 0;
  for (int i = 1; i < n; ++i) total += dist(gen_ds_far(route[i - 1].pos), gen_ds_far(route[i].pos));
  return static_cast<int32_t>(total);
}

}  // namespace

void mission_cap(int16_t service, int16_t mode) {
  const StackMark mark;
  gen_frame_open(MT_PATROL, service, mode);
  const int8_t enemy_svc = set_services(service);
  const uint16_t base = stk_alloc(MWP_BYTES), enemy_base = stk_alloc(MWP_BYTES);
  const uint16_t player = mm_flight(0, 0);
  add_flight(static_cast<int8_t>(service), 0, 0);
  pick_base(0, -1, -1, base);
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(rng_below(PATROL_GEOMETRIES)));

  // The patrol square's half diagonal from the player's range.
  const int32_t r = ac_range(type_of(player));
  int32_t d = idiv32(sub32(mul32(AC_RANGE_UNIT, r), idiv32(mul32(CAP_RANGE_CUT, r), 100)), CAP_SIZE_DIVISOR);
  d = sub32(d, sar32(d, 2));
  const int32_t bx = gen_i32(gen_at(base, MWP_X)), by = gen_i32(gen_at(base, MWP_Y));
  const int32_t corners[4][2] = {
      {sub32(bx, d), by}, {bx, add32(by, d)}, {add32(bx, d), by}, {bx, sub32(by, d)}};
  for (int i = 0; i < 4; ++i) {
    ds_wr32(gen_at(pt(LM_CAP_CORNERS, i), MWP_X), static_cast<uint32_t>(corners[i][0]));
    ds_wr32(gen_at(pt(LM_CAP_CORNERS, i), MWP_Y), static_cast<uint32_t>(corners[i][1]));
  }

  // Each enemy point lies on its own edge of the square: the edge's
  // midpoint, or the midpoint of its first or second half.
  const int16_t n = static_cast<int16_t>(rng_below(CAP_MAX_ENEMY_FLIGHTS) + 1);
  for (int i = 0; i < n; ++i) {
    add_enemy_flight(enemy_svc, 0);
    const uint16_t ci = pt(LM_CAP_CORNERS, i), cnext = pt(LM_CAP_CORNERS, (i + 1) % 4);
    uint16_t m = lmid(ci, cnext);
    const int16_t k = rng_below(3);
    if (k == 1) m = lmid(m, cnext);
    if (k == 2) m = lmid(ci, m);
    gen_copy_pos(pt(LM_CAP_ENEMY_POINTS, i), m);
  }
  for (int i = 0; i < 4; ++i)
    for (uint16_t axis : {MWP_X, MWP_Y}) {
      const uint16_t c = gen_at(pt(LM_CAP_CORNERS, i), axis);
      ds_wr32(c, static_cast<uint32_t>(clamp_to_map(gen_i32(c))));
    }
  pick_base(1, -1, -1, enemy_base);  // not used further; its draws stay

  const int32_t a = ac_cruise_alt(type_of(player));
  const uint16_t c0 = pt(LM_CAP_CORNERS, 0);
  gen_set_waypoints(player, {gen_own(base), gen_at_alt(c0, a), gen_at_alt(pt(LM_CAP_CORNERS, 1), a),
                         gen_at_alt(pt(LM_CAP_CORNERS, 2), a), gen_at_alt(pt(LM_CAP_CORNERS, 3), a), gen_at_alt(c0, a),
                         gen_at_alt(base, PATROL_HOME_ALT)});
  set_orders(player, CAP_PLAYER_ORDERS, TK_FLIGHT, count_of_side(0), 0);
  // Every enemy flight gets one heading: from the first enemy point toward
  // the second slot, which a single enemy flight leaves as an earlier
  // patrol left it. It lands in the script as it stands.
  const auto enemy_heading =
      static_cast<uint8_t>(heading(gen_ds_far(pt(LM_CAP_ENEMY_POINTS, 0)), gen_ds_far(pt(LM_CAP_ENEMY_POINTS, 1))) >> 8);
  for (int i = 0; i < n; ++i) {
    const uint16_t f = mm_flight(1, i);
    gen_set_waypoints(f, {gen_at_alt(pt(LM_CAP_ENEMY_POINTS, i), a), gen_at_alt(base, a)});
    set_orders(f, 0, TK_FLIGHT, 0, PATROL_ENEMY_GEN_BYTE);
    ds_wr8(gen_at(f, FS_HEADING), enemy_heading);
  }
  frame_close(mode, static_cast<int8_t>(service), enemy_svc, PATROL_ACL_ENEMY);
}

void mission_fswp(int16_t service, int16_t mode) {
  const StackMark mark;
  gen_frame_open(MT_SWEEP, service, mode);
  const int8_t enemy_svc = set_services(service);
  const uint16_t b0 = stk_alloc(MWP_BYTES), b1 = stk_alloc(MWP_BYTES);
  const uint16_t r1 = stk_alloc(MWP_BYTES), mids = stk_alloc(2 * MWP_BYTES);
  const uint16_t player = mm_flight(0, 0);
  add_flight(static_cast<int8_t>(service), 0, 0);
  pick_base(0, -1, -1, b0);
  const int16_t n = static_cast<int16_t>(rng_pick_weighted(LM_FSWP_FLIGHT_WEIGHTS, FSWP_FLIGHT_CHOICES) + 1);
  for (int i = 0; i < n; ++i) add_enemy_flight(enemy_svc, 0);
  pick_base(1, -1, 0, b1);
  if (ds_rd32(gen_at(b1, MWP_X)) == 0xFFFFFFFFu) pick_ground_target(0, enemy_svc, b0, b1);
  // Neither an enemy base nor a ground target within reach leaves B1 at
  // (-1, -1) and records nothing: as the interception's raiders go for
  // the player's home when their search finds nothing, the enemy flights
  // come to the player's base, which becomes the point B1.
  if (!gen_found(b1)) gen_copy_pos(b1, b0);
  int legs = rng_below(2) + 3;

  const int32_t a = ac_cruise_alt(type_of(player));
  int32_t e = a;
  const int16_t enemy_type = type_of(mm_flight(1, 0));
  const auto band = static_cast<uint16_t>(ac_alt_band(enemy_type));
  // The band's ceiling; a band past the table reads on into the shell's
  // data as the program does.
  if (gen_i32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 8 * band + 4)) < a) e = ac_cruise_alt(enemy_type);

  const int32_t range = ac_range(type_of(player));
  const int32_t rc = range < FSWP_RANGE_CAP ? range : FSWP_RANGE_CAP;
  const int32_t d = idiv32(sub32(mul32(AC_RANGE_UNIT, rc), idiv32(mul32(FSWP_RANGE_CUT, rc), 100)), legs);
  const GenWaypoint four[4] = {gen_own(b0), gen_at_alt(r1, a), gen_at_alt(b1, a), gen_at_alt(b0, PATROL_HOME_ALT)};
  const GenWaypoint three[3] = {gen_own(b0), gen_at_alt(b1, a), gen_at_alt(b0, PATROL_HOME_ALT)};
  if (legs == 4) {
    project(gen_ds_far(b1), FSWP_APPROACH_BEARING, d, r1);
    ds_wr32(gen_at(r1, MWP_ALT), static_cast<uint32_t>(a));
  }
  const GenWaypoint* route = legs == 4 ? four : three;
  int32_t total = route_length(route, legs);
  if (total > mul32(add32(range, ac_range_ext(type_of(player))), AC_RANGE_UNIT)) {
    legs = 3;
    route = three;
    total = route_length(route, legs);
  }
  if (total > mul32(range, AC_RANGE_UNIT))
    ds_wr8(gen_at(player, FS_LOADOUT), static_cast<uint8_t>(ord_pick(MT_SWEEP, static_cast<int8_t>(type_of(player)), 1, 0)));

  // The enemy points: the enemy base, then midpoints between it and a
  // later point of the route.
  uint16_t points[3] = {b1, pt(mids, 0), pt(mids, 1)};
  for (int i = 1; i < n; ++i) {
    const int k = (legs == 3 ? 0 : rng_below(static_cast<int16_t>(legs - 2))) + i;
    gen_copy_pos(points[i], lmid(b1, route[k].pos));
  }

  gen_set_waypoints(player, route, legs);
  set_orders(player, FSWP_PLAYER_ORDERS, TK_FLIGHT, count_of_side(0), 0);
  // The enemy flights guard the last place. With nothing found that is
  // the player's field (place 0), the point they came to. With no place
  // recorded (a carrier for the player's base, and no enemy field found)
  // the program's target would be place -1 and their base place 0, both
  // past every place, and the flight program refuses the script: they
  // take the player's carrier group for both instead.
  uint8_t guard_kind = TK_PLACE;
  auto guard = static_cast<int16_t>(static_cast<int16_t>(ds_rd16(LM_PLACE_COUNT)) - 1);
  const bool no_place = guard < 0;
  if (no_place) {
    guard_kind = TK_SHIP_GROUP;
    guard = static_cast<int16_t>(ds_rd16(gen_at(player, FS_BASE)));
  }
  for (int i = 0; i < n; ++i) {
    const uint16_t f = mm_flight(1, i);
    if (no_place) {
      ds_wr8(gen_at(f, FS_BASE_SHIP), 1);
      ds_wr16(gen_at(f, FS_BASE), static_cast<uint16_t>(guard));
    }
    gen_set_waypoints(f, {gen_at_alt(points[i], e)});
    ds_wr8(gen_at(f, FS_HEADING), static_cast<uint8_t>(heading(gen_ds_far(points[i]), gen_ds_far(b0)) >> 8));
    set_orders(f, 0, guard_kind, guard, PATROL_ENEMY_GEN_BYTE);
    ds_wr8(gen_at(f, FS_LOADOUT), FSWP_ENEMY_LOADOUT);
  }
  frame_close(mode, static_cast<int8_t>(service), enemy_svc, PATROL_ACL_ENEMY);
}

void mission_scrm(int16_t service, int16_t mode) {
  gen_frame_open(MT_SCRAMBLE, service, mode);
  const int8_t enemy_svc = enemy_service(static_cast<int8_t>(service));
  const uint16_t player = mm_flight(0, 0);
  ds_wr8(gen_at(player, FS_SERVICE), static_cast<uint8_t>(service));
  add_flight(static_cast<int8_t>(service), 0, 0);
  pick_base(0, -1, -1, LM_SCRM_PLAYER_BASE);
  const int16_t raids = rng_below(100) <= SCRM_ONE_RAID_MAX ? 1 : 2;
  for (int i = 0; i < raids; ++i) add_enemy_flight(enemy_svc, 1);
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(rng_below(PATROL_GEOMETRIES)));
  pick_base(1, -1, -1, LM_SCRM_ENEMY_BASE);
  uint16_t h = heading(gen_ds_far(LM_SCRM_PLAYER_BASE), gen_ds_far(LM_SCRM_ENEMY_BASE));

  // The player defends the own base: a place, or the carrier's ship group.
  gen_set_waypoints(player, {gen_own(LM_SCRM_PLAYER_BASE)});
  const uint8_t defend_kind = ds_rd8(gen_at(player, FS_BASE_SHIP)) == 0 ? TK_PLACE : TK_SHIP_GROUP;
  const auto defend = static_cast<int16_t>(ds_rd16(gen_at(player, FS_BASE)));
  set_orders(player, SCRM_PLAYER_ORDERS, defend_kind, defend, 0);

  // Each raid starts further out, on the far side of the base from the
  // raid before it.
  const bool heavy_first = ds_rd8(gen_at(mm_flight(1, 0), FS_CLASS)) == SCRM_CLASS3;
  int32_t run = SCRM_RAID_STEP;
  for (int i = 0; i < raids; ++i) {
    const uint16_t f = mm_flight(1, i);
    const uint8_t cls = ds_rd8(gen_at(f, FS_CLASS));
    const int32_t alt = cls == SCRM_CLASS3 ? SCRM_CLASS3_ALT : gen_class_altitude(static_cast<int8_t>(cls));
    project(gen_ds_far(LM_SCRM_PLAYER_BASE), h, heavy_first ? add32(run, SCRM_CLASS3_EXTRA) : run, LM_SCRM_ENEMY_START);
    h = heading(gen_ds_far(LM_SCRM_ENEMY_START), gen_ds_far(LM_SCRM_PLAYER_BASE));
    ds_wr8(gen_at(f, FS_HEADING), static_cast<uint8_t>(h >> 8));
    gen_set_waypoints(f, {gen_at_alt(LM_SCRM_ENEMY_START, alt), gen_at_alt(LM_SCRM_PLAYER_BASE, alt),
                      gen_at_alt(LM_SCRM_ENEMY_BASE, PATROL_HOME_ALT)});
    set_orders(f, SCRM_RAID_ORDERS, defend_kind, defend, 0);
    const auto low_type = static_cast<int8_t>(type_of(f));
    ds_wr8(gen_at(f, FS_LOADOUT), static_cast<uint8_t>(ord_pick(ds_rd8(mm_header(MH_TYPE)), low_type, 0, 1)));
    run = add32(run, SCRM_RAID_STEP);
  }
  frame_close(mode, static_cast<int8_t>(service), enemy_svc, SCRM_ACL_ENEMY);
}
