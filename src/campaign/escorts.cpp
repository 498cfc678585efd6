// The escort generator mission_esct (type 6): the player's fighters take
// friendly bombers to a ground target or a convoy past one or two enemy
// flights; and the helpers the escort and interception generators share.
#include "campaign/escorts.h"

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
#include "campaign/world_gen.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "world/vec_math.h"

namespace {

constexpr uint16_t ESCT_BAND_BYTES = 8, ESCT_BAND_CEILING = 4;

}  // namespace

void mission_esct_stub() {}

void escort_points(uint16_t a, uint16_t c) {
  const uint16_t mid = lmid(LM_ESCT_PLAYER_BASE, LM_ESCT_TARGET);
  gen_copy_pos(a, mid);
  gen_copy_pos(c, mid);
  // The offset points lie beside the midpoint when a quarter of the
  // player's reach goes beyond it.
  const uint16_t player = mm_flight(0, 0);
  const auto type = gen_i16(gen_at(player, FS_TYPE));
  int32_t reach = mul32(ac_range(type), AC_RANGE_UNIT);
  if (static_cast<int8_t>(ds_rd8(gen_at(player, FS_LOADOUT))) > ESCT_LOADOUT_EXTENDED)
    reach = add32(reach, mul32(ac_range_ext(type), AC_RANGE_UNIT));
  const int64_t to_mid = dist(gen_ds_far(LM_ESCT_PLAYER_BASE), gen_ds_far(a));
  const int32_t quarter = reach >> 2;
  int32_t offset = 0;
  if (quarter > to_mid) offset = static_cast<int32_t>((quarter - to_mid) >> 1);
  ds_wr32(gen_at(a, MWP_X), static_cast<uint32_t>(add32(gen_i32(gen_at(a, MWP_X)), offset)));
  ds_wr32(gen_at(c, MWP_X), static_cast<uint32_t>(add32(gen_i32(gen_at(c, MWP_X)), -offset)));
}

void mission_esct(int16_t service, int16_t mode) {
  const auto svc = static_cast<int8_t>(service);
  gen_frame_open(MT_ESCORT, svc, mode);
  const uint16_t player = mm_flight(0, 0), enemy1 = mm_flight(1, 0), enemy2 = mm_flight(1, 1);
  const uint16_t bombers = mm_flight(2, 0);
  ds_wr8(gen_at(player, FS_SERVICE), static_cast<uint8_t>(svc));
  const int8_t enemy = enemy_service(svc);

  add_flight(svc, 0, 0);
  pick_base(0, -1, -1, LM_ESCT_PLAYER_BASE);
  ds_wr8(mm_header(MH_VARIANT), static_cast<uint8_t>(rng_below(ESCT_GEOMETRIES)));
  const int16_t n = static_cast<int16_t>(rng_pick_weighted(LM_ESCT_ENEMY_WEIGHTS, 2) + 1);
  for (int16_t i = 0; i < n; ++i) {
    ds_wr16(gen_at(mm_flight(1, i), FS_SQUADRON), 0xFFFF);
    add_flight(enemy, 1, 0);
  }
  pick_base(1, -1, -1, LM_ESCT_ENEMY_BASE);
  ds_wr16(gen_at(bombers, FS_SQUADRON), 0xFFFF);
  add_flight(svc, 2, 1);
  pick_base(2, -1, -1, LM_ESCT_BOMBER_BASE);

  // The bombers' target: the kind the flight adder gave them decides
  // between a ground target and a convoy; the index names the last place
  // or the last ship group (counted after all flights). A search that
  // found nothing recorded nothing: the last record would then be the
  // bombers' own base or an earlier one (or, with none, their own flight)
  // and the target point (-1, -1). As the interception does with the
  // player's home, the bombers then attack the enemy's base instead, the
  // one placed for the enemy flights.
  const bool ground = ds_rd8(gen_at(bombers, FS_TARGET_KIND)) == TK_PLACE;
  if (ground)
    pick_ground_target(0, enemy, LM_ESCT_PLAYER_BASE, LM_ESCT_TARGET);
  else
    pick_convoy(0, svc, enemy, static_cast<int8_t>(ds_rd8(gen_at(enemy1, FS_CLASS))), LM_ESCT_PLAYER_BASE, LM_ESCT_TARGET);
  if (!gen_found(LM_ESCT_TARGET)) {
    gen_target_base(bombers, mm_flight(1, static_cast<int16_t>(gen_i16(LM_FLIGHT_COUNTS + 2) - 1)), LM_ESCT_ENEMY_BASE,
                    LM_ESCT_TARGET);
  } else if (ground) {
    gen_set_target(bombers, TK_PLACE, static_cast<int16_t>(gen_i16(LM_PLACE_COUNT) - 1));
  } else {
    const int32_t all = gen_i16(LM_FLIGHT_COUNTS) + gen_i16(LM_FLIGHT_COUNTS + 2) + gen_i16(LM_FLIGHT_COUNTS + 4) +
                        gen_i16(LM_SHIP_GROUP_COUNT) - 1;
    gen_set_target(bombers, TK_FLIGHT, static_cast<int16_t>(all));
  }

  StackMark mark;
  const uint16_t a_pt = stk_alloc(MWP_BYTES), c_pt = stk_alloc(MWP_BYTES);
  escort_points(a_pt, c_pt);

  const int32_t a_alt = gen_class_altitude(static_cast<int8_t>(ds_rd8(gen_at(bombers, FS_CLASS))));
  const auto enemy_type = gen_i16(gen_at(enemy1, FS_TYPE));
  // The band's ceiling is read as the program reads it: a band past the
  // five records reads the words that follow them in the data segment.
  const uint8_t band = ac_alt_band(enemy_type);
  const int32_t ceiling = gen_i32(static_cast<uint16_t>(LM_BAND_ALTITUDES + ESCT_BAND_BYTES * band + ESCT_BAND_CEILING));
  const int32_t e_alt = ceiling < a_alt ? ac_cruise_alt(enemy_type) : a_alt;

  const GenWaypoint player_wps[] = {{LM_ESCT_PLAYER_BASE, true, 0},
                                    {a_pt, false, a_alt},
                                    {LM_ESCT_TARGET, false, a_alt},
                                    {c_pt, false, a_alt},
                                    {LM_ESCT_PLAYER_BASE, false, GEN_HOME_ALT}};
  gen_set_waypoints(player, player_wps, 5);
  const GenWaypoint bomber_wps[] = {{a_pt, false, a_alt},
                                    {LM_ESCT_TARGET, false, a_alt},
                                    {c_pt, false, a_alt},
                                    {LM_ESCT_BOMBER_BASE, false, GEN_HOME_ALT}};
  gen_set_waypoints(bombers, bomber_wps, 4);
  {
    StackMark inner;
    const uint16_t ambush = stk_alloc(MWP_BYTES);
    gen_copy_pos(ambush, lmid(a_pt, LM_ESCT_TARGET));
    const GenWaypoint w = {ambush, false, e_alt};
    gen_set_waypoints(enemy1, &w, 1);
  }
  const uint8_t bomber_kind = ds_rd8(gen_at(bombers, FS_TARGET_KIND));
  const int16_t bomber_target = gen_i16(gen_at(bombers, FS_TARGET));
  if (n == 2) {
    const GenWaypoint w = {LM_ESCT_TARGET, false, e_alt};
    gen_set_waypoints(enemy2, &w, 1);
    gen_set_target(enemy2, bomber_kind, bomber_target);
  }

  ds_wr8(gen_at(player, FS_ORDERS), ESCT_ORDERS_PLAYER);
  ds_wr8(gen_at(enemy1, FS_ORDERS), ESCT_ORDERS_ENEMY);
  ds_wr8(gen_at(bombers, FS_ORDERS), ESCT_ORDERS_BOMBERS);
  gen_set_target(player, TK_FLIGHT, static_cast<int16_t>(gen_i16(LM_FLIGHT_COUNTS) + gen_i16(LM_FLIGHT_COUNTS + 2)));
  gen_set_target(enemy1, bomber_kind, bomber_target);
  ds_wr8(gen_at(player, FS_GEN_BYTE), 0);
  ds_wr8(gen_at(enemy1, FS_GEN_BYTE), 2);
  ds_wr8(gen_at(bombers, FS_GEN_BYTE), 1);

  if (mode == MODE_QUICK) {
    acl_build(svc, ESCT_ACL_PLAYER, 0, 0);
    acl_build(static_cast<int8_t>(ds_rd8(gen_at(enemy1, FS_SERVICE))), ESCT_ACL_ENEMY, 1, 0);
    acl_build(svc, ESCT_ACL_BOMBERS, 2, 0);
  }
  flight_close();
  missinf_close();
  wldfgen_close();
}
