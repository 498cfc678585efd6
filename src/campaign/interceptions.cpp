// The interception generator mission_intr (type 7) and its two set-ups:
// intercept_bombers (enemy bombers on their way to a target of the
// player's side) and mission_kamikaze (a kamikaze raid, which makes the
// mission type 10).
#include <cstdint>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/escorts.h"
#include "campaign/flight_types.h"
#include "campaign/generator_frame.h"
#include "campaign/mission_build.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/placement.h"
#include "campaign/shell_rng.h"
#include "campaign/stations.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "world/vec_math.h"

namespace {


int8_t intr_enemy() { return static_cast<int8_t>(ds_rd8(LM_INTR_ENEMY)); }

// The next flight of side 2 from the service of its flight 0, without a
// squadron.
void add_raiders() {
  const auto j = gen_i16(LM_FLIGHT_COUNTS + 4);
  if (j >= 0 && j < MM_SLOTS) ds_wr16(gen_at(mm_flight(2, j), FS_SQUADRON), 0xFFFF);
  add_flight(gen_service_of(mm_flight(2, 0)), 2, 1);
}

// The raiders' target is the player's home: its place, or its carrier's
// ship group.
void target_player_home(uint16_t flight) {
  gen_target_base(flight, mm_flight(0, 0), LM_INTR_PLAYER_BASE, LM_INTR_TARGET);
}

// The round trip from the player's base to p and back, as the loop sums it.
int64_t round_trip(uint16_t p) {
  const far_ptr b0 = gen_ds_far(LM_INTR_PLAYER_BASE), pp = gen_ds_far(p);
  return static_cast<int64_t>(dist(b0, pp)) + static_cast<int64_t>(dist(pp, b0));
}

// The side-1 flights from the last to the first: three waypoints each,
// the orders to attack side 2's flight 0.
void escorts_layout(uint16_t first, uint16_t second, uint8_t gen_byte, bool kamikaze) {
  const auto n = gen_i16(LM_FLIGHT_COUNTS + 2);
  const auto bombers = static_cast<int16_t>(gen_i16(LM_FLIGHT_COUNTS) + n);
  for (int16_t i = static_cast<int16_t>(n - 1); i >= 0; --i) {
    if (i >= MM_SLOTS) continue;
    const uint16_t f = mm_flight(1, i);
    const int32_t alt = kamikaze ? KAMI_ESCORT_ALT : gen_class_altitude(static_cast<int8_t>(ds_rd8(gen_at(f, FS_CLASS))));
    const GenWaypoint wps[] = {{first, false, alt}, {second, false, alt}, {LM_INTR_BOMBER_BASE, false, GEN_HOME_ALT}};
    gen_set_waypoints(f, wps, 3);
    ds_wr8(gen_at(f, FS_ORDERS), INTR_ORDERS_ESCORTS);
    gen_set_target(f, TK_FLIGHT, bombers);
    ds_wr8(gen_at(f, FS_GEN_BYTE), gen_byte);
    ds_wr8(gen_at(f, FS_LOADOUT), static_cast<uint8_t>(INTR_ESCORT_LOADOUT));
  }
}

void build_lists(int16_t service, uint8_t raiders_kind) {
  if (ds_rd8(mm_header(MH_MODE)) != MODE_QUICK) return;
  acl_build(static_cast<int8_t>(service), INTR_ACL_PLAYER, 0, 0);
  acl_build(gen_service_of(mm_flight(1, 0)), INTR_ACL_ESCORTS, 1, 0);
  acl_build(gen_service_of(mm_flight(2, 0)), raiders_kind, 2, 0);
}

}  // namespace

int64_t intercept_point(uint16_t p) {
  // Halfway from the bombers' base to the target, then halved toward the
  // target until the player's round trip fits the reach. Halving ends once
  // the point no longer moves (on the target, or one unit short of it
  // where the midpoint rounds down); the 800,000 rule then moves it out.
  const auto type = gen_i16(gen_at(mm_flight(0, 0), FS_TYPE));
  gen_copy_pos(p, lmid(LM_INTR_BOMBER_BASE, LM_INTR_TARGET));
  const int32_t range = mul32(ac_range(type), AC_RANGE_UNIT);
  const int32_t range_ext = mul32(add32(ac_range(type), ac_range_ext(type)), AC_RANGE_UNIT);
  const int64_t reach = range > range_ext ? range : range_ext;
  int64_t trip = round_trip(p);
  while (trip > reach) {
    const int32_t x = gen_i32(gen_at(p, MWP_X)), y = gen_i32(gen_at(p, MWP_Y));
    gen_copy_pos(p, lmid(p, LM_INTR_TARGET));
    if (gen_i32(gen_at(p, MWP_X)) == x && gen_i32(gen_at(p, MWP_Y)) == y) break;
    trip = round_trip(p);
  }
  if (dist(gen_ds_far(p), gen_ds_far(LM_INTR_TARGET)) < static_cast<uint32_t>(INTR_MIN_TARGET_DIST))
    project(gen_ds_far(LM_INTR_TARGET), heading(gen_ds_far(LM_INTR_PLAYER_BASE), gen_ds_far(LM_INTR_TARGET)),
            INTR_MIN_TARGET_DIST, p);
  return trip;
}

void intercept_bombers(int16_t service) {
  const auto svc = static_cast<int8_t>(service);
  const uint16_t player = mm_flight(0, 0), bombers = mm_flight(2, 0);
  add_raiders();
  const auto appended = static_cast<int16_t>(gen_i16(LM_FLIGHT_COUNTS + 4) - 1);

  // The bombers' target on the player's side: a ground target or a convoy,
  // else the player's home.
  if (ds_rd8(gen_at(bombers, FS_TARGET_KIND)) == TK_PLACE || ds_rd8(gen_at(bombers, FS_CLASS)) == 3) {
    pick_ground_target(0, svc, LM_INTR_PLAYER_BASE, LM_INTR_TARGET);
    if (gen_found(LM_INTR_TARGET))
      gen_set_target(bombers, TK_PLACE, static_cast<int16_t>(gen_i16(LM_PLACE_COUNT) - 1));
    else
      target_player_home(bombers);
  } else {
    pick_convoy(0, svc, svc, static_cast<int8_t>(ds_rd8(gen_at(bombers, FS_CLASS))), LM_INTR_PLAYER_BASE, LM_INTR_TARGET);
    if (gen_found(LM_INTR_TARGET))
      gen_set_target(bombers, TK_SHIP_GROUP, static_cast<int16_t>(gen_i16(LM_SHIP_GROUP_COUNT) - 1));
    else
      target_player_home(bombers);
  }
  add_escort_flights(intr_enemy(), 1, 0);
  pick_base(2, -1, -1, LM_INTR_BOMBER_BASE);

  StackMark mark;
  const uint16_t p = stk_alloc(MWP_BYTES);
  const auto type = gen_i16(gen_at(player, FS_TYPE));
  const int64_t trip = intercept_point(p);
  if (trip > mul32(ac_range(type), AC_RANGE_UNIT) && static_cast<int8_t>(ds_rd8(gen_at(player, FS_LOADOUT))) <= INTR_LOADOUT_LONG_MAX)
    ds_wr8(gen_at(player, FS_LOADOUT), static_cast<uint8_t>(ord_pick(MT_INTERCEPT, static_cast<int8_t>(type), 1, 0)));

  const int32_t alt = gen_class_altitude(static_cast<int8_t>(ds_rd8(gen_at(bombers, FS_CLASS))));
  const GenWaypoint player_wps[] = {{LM_INTR_PLAYER_BASE, true, 0},
                                    {p, false, add32(alt, INTR_ABOVE)},
                                    {LM_INTR_PLAYER_BASE, false, GEN_HOME_ALT}};
  gen_set_waypoints(player, player_wps, 3);
  escorts_layout(p, LM_INTR_TARGET, 1, false);
  // The route goes to the bomber flight this raid appended: side 2's
  // flight 0 in an interception. Beneath a kamikaze raid the appended
  // flight is the second one, which would otherwise fly without waypoints
  // (a script the flight program refuses), while the raiders' own list is
  // replaced by the kamikaze layout anyway.
  const uint16_t raid = mm_flight(2, appended);
  const int32_t raid_alt = gen_class_altitude(static_cast<int8_t>(ds_rd8(gen_at(raid, FS_CLASS))));
  const GenWaypoint bomber_wps[] = {
      {p, false, raid_alt}, {LM_INTR_TARGET, false, raid_alt}, {LM_INTR_BOMBER_BASE, false, GEN_HOME_ALT}};
  gen_set_waypoints(raid, bomber_wps, 3);
  ds_wr8(gen_at(raid, FS_ORDERS), INTR_ORDERS_BOMBERS);
  build_lists(service, INTR_ACL_BOMBERS);
}

void mission_kamikaze(int16_t service) {
  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
  add_raiders();

  // The raiders' aircraft from the kamikaze file; a file that does not
  // open, or holds fewer than ten words, leaves the flight adder's choice.
  {
    StackMark mark;
    const uint16_t types = stk_alloc(2 * KAMI_TYPES);
    const uint16_t h = my_fopen(make_name(LM_KAMI_BASE, -1, LM_KAMI_EXT), LM_KAMI_MODE);
    if (h != 0) {
      const uint16_t got = my_fread(types, 2, KAMI_TYPES, h);
      if (got == KAMI_TYPES) {
        const int16_t j = rng_below(KAMI_DRAW);
        const int16_t entry = intr_enemy() == KAMI_FIRST_FIVE_SERVICE ? j : static_cast<int16_t>(2 * j);
        const auto aircraft = gen_i16(gen_at(types, static_cast<uint16_t>(2 * entry)));
        ds_wr16(gen_at(raiders, FS_TYPE), static_cast<uint16_t>(aircraft));
        ds_wr8(gen_at(raiders, FS_CLASS), ac_class(aircraft));
        ds_wr8(gen_at(raiders, FS_LOADOUT), static_cast<uint8_t>(ord_pick(MT_INTERCEPT, static_cast<int8_t>(aircraft), 0, 2)));
      }
      my_fclose(h);
    }
  }

  // A land-based player meets a bomber raid as well; a carrier is the
  // raiders' target itself.
  if (ds_rd8(gen_at(player, FS_BASE_SHIP)) == 0) {
    intercept_bombers(service);
  } else {
    target_player_home(raiders);
  }
  add_escort_flights(intr_enemy(), 1, 0);
  pick_base(2, -1, -1, LM_INTR_BOMBER_BASE);

  StackMark mark;
  const uint16_t k = stk_alloc(MWP_BYTES);
  gen_copy_pos(k, LM_INTR_TARGET);
  project(gen_ds_far(LM_INTR_TARGET), heading(gen_ds_far(LM_INTR_TARGET), gen_ds_far(LM_INTR_BOMBER_BASE)), KAMI_APPROACH_DIST, k);

  // The kamikaze layout replaces every list the raid set-up gave.
  const int32_t alt = gen_class_altitude(static_cast<int8_t>(ds_rd8(gen_at(raiders, FS_CLASS))));
  const GenWaypoint player_wps[] = {{LM_INTR_PLAYER_BASE, true, 0},
                                    {k, false, add32(alt, INTR_ABOVE)},
                                    {LM_INTR_PLAYER_BASE, false, GEN_HOME_ALT}};
  gen_set_waypoints(player, player_wps, 3);
  escorts_layout(k, LM_INTR_TARGET, 0, true);
  const GenWaypoint raider_wps[] = {gen_at_alt(k, alt), gen_at_alt(LM_INTR_TARGET, alt),
                                    gen_at_alt(LM_INTR_BOMBER_BASE, GEN_HOME_ALT)};
  gen_set_waypoints(raiders, raider_wps, 3);
  ds_wr8(gen_at(raiders, FS_ORDERS), KAMI_ORDERS);
  ds_wr8(mm_header(MH_TYPE), MT_KAMIKAZE);
  build_lists(service, KAMI_ACL_RAIDERS);
}

void mission_intr(int16_t service, int16_t mode) {
  const auto svc = static_cast<int8_t>(service);
  gen_frame_open(MT_INTERCEPT, svc, mode);
  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
  ds_wr8(gen_at(player, FS_SERVICE), static_cast<uint8_t>(svc));
  const int8_t enemy = enemy_service(svc);
  ds_wr8(gen_at(mm_flight(1, 0), FS_SERVICE), static_cast<uint8_t>(enemy));
  ds_wr8(gen_at(raiders, FS_SERVICE), static_cast<uint8_t>(enemy));
  ds_wr8(LM_INTR_ENEMY, static_cast<uint8_t>(enemy));

  add_flight(svc, 0, 0);
  pick_base(0, -1, -1, LM_INTR_PLAYER_BASE);
  const auto day = static_cast<int16_t>(ds_rd16(mm_header(MH_DAY)));
  if (svc == KAMI_SERVICE && day > KAMI_FIRST_DAY && rng_below(KAMI_DRAW_BOUND) < KAMI_DRAW_BELOW)
    mission_kamikaze(service);
  else
    intercept_bombers(service);

  // The player defends the raiders' target.
  ds_wr8(gen_at(player, FS_ORDERS), INTR_ORDERS_PLAYER);
  ds_wr8(gen_at(player, FS_GEN_BYTE), 0);
  ds_wr8(gen_at(raiders, FS_GEN_BYTE), 1);
  gen_set_target(player, ds_rd8(gen_at(raiders, FS_TARGET_KIND)), gen_i16(gen_at(raiders, FS_TARGET)));
  flight_close();
  missinf_close();
  wldfgen_close();
}
