// The strike generators: mission_anti (the player's flight attacks an
// enemy convoy) and mission_grnd (it attacks a ground target), with the
// decisions they share: an enemy patrol over the target and a friendly
// fighter escort.
#include "campaign/strikes.h"

#include <initializer_list>
#include <optional>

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
#include "core/mem.h"
#include "world/vec_math.h"

namespace {

// A zeroed 12-byte position on the data-segment stack.
uint16_t stack_pos() { return memzero(stk_alloc(MWP_BYTES), MWP_BYTES); }
uint8_t heading_byte(uint16_t from, uint16_t to) { return static_cast<uint8_t>(heading(gen_ds_far(from), gen_ds_far(to)) >> 8); }

int8_t flight_class(uint16_t flight) { return static_cast<int8_t>(ds_rd8(gen_at(flight, FS_CLASS))); }
int16_t flight_type(uint16_t flight) { return gen_i16(gen_at(flight, FS_TYPE)); }

// The band ceiling of an aircraft type: the second word of its band's
// altitude-band record.
int32_t band_ceiling(int16_t type) {
  return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 8 * ac_alt_band(type) + 4)));
}

// The frame of both types: model cleared, header, set-up, the three
// tables open, the services of sides 0 and 1. Returns the enemy service.
int8_t strike_frame(int16_t service, int16_t mode, uint8_t type) {
  gen_frame_open(type, service, mode);
  const int8_t enemy = enemy_service(static_cast<int8_t>(service));
  ds_wr8(gen_at(mm_flight(0, 0), FS_SERVICE), static_cast<uint8_t>(service));
  ds_wr8(gen_at(mm_flight(1, 0), FS_SERVICE), static_cast<uint8_t>(enemy));
  return enemy;
}
void close_tables() {
  flight_close();
  missinf_close();
  wldfgen_close();
}

// The enemy patrol: side 1's flight of fighters and its base B1.
void add_patrol(int8_t enemy, uint16_t b1) {
  ds_wr16(gen_at(mm_flight(1, 0), FS_SQUADRON), 0xFFFF);
  add_flight(enemy, 1, 0);
  pick_base(1, -1, -1, b1);
}
// The enemy patrol's decision: it exists on a draw of 51 or more.
bool patrol_decision(int8_t enemy, uint16_t b1) {
  if (rng_below(STRIKE_DRAW) < STRIKE_PATROL_FROM) return false;
  add_patrol(enemy, b1);
  return true;
}
// The escort's decision by the player's flight class: no draw for a
// negative class.
bool escort_decision(uint16_t chances) {
  const int8_t c = flight_class(mm_flight(0, 0));
  if (c < 0) return false;
  const int16_t e = rng_below(STRIKE_DRAW);
  return e <= gen_i16(c == 0 ? chances : gen_at(chances, 2));
}

// The strike's target: the last place or ship group, the one the search
// at t has just recorded. A search that finds nothing records nothing and
// leaves t at (-1, -1): the last record would then be an earlier one (the
// player's own base among them) or none at all. The strike then goes for
// the enemy's base, as the interception's bombers go for the player's:
// the patrol's base B1, t taking its position. Without a patrol there is
// no enemy base in the mission, so the patrol is added after all (its
// flight and base drawn now), and it guards its base.
GenTarget strike_target(uint8_t kind, uint16_t count_at, uint16_t t, int8_t enemy, uint16_t b1, bool& patrol) {
  if (gen_found(t)) return {kind, static_cast<int16_t>(gen_i16(count_at) - 1)};
  if (!patrol) add_patrol(enemy, b1);
  patrol = true;
  gen_copy_pos(t, b1);
  return gen_base_of(mm_flight(1, 0));
}

// The player's flight: base, target at the strike altitude, base at
// 10,000.
void lay_player(uint16_t b0, uint16_t t, int32_t a, uint8_t heading_b, GenTarget target) {
  const uint16_t f = mm_flight(0, 0);
  gen_set_waypoints(f, {gen_own(b0), gen_at_alt(t, a), gen_at_alt(b0, STRIKE_BASE_ALT)});
  ds_wr8(gen_at(f, FS_HEADING), heading_b);
  ds_wr8(gen_at(f, FS_ORDERS), STRIKE_ORDERS);
  ds_wr8(gen_at(f, FS_GEN_BYTE), 0);
  gen_set_target(f, target.kind, target.index);
}

// The patrol over point Q: the midpoint M of B0 and T when the test
// distance (from `from` to Q3, three quarters of the way) is under 25,000,
// else Q3. Its altitude falls to the type's cruise altitude when its band
// ceiling is below the one given.
void lay_patrol(uint16_t b0, uint16_t t, uint16_t from, int32_t alt, GenTarget target) {
  StackMark mark;
  const uint16_t f = mm_flight(1, 0);
  const uint16_t m = stack_pos(), q3 = stack_pos();
  gen_copy_pos(m, lmid(b0, t));
  gen_copy_pos(q3, lmid(t, m));
  const uint16_t q = dist(gen_ds_far(from), gen_ds_far(q3)) < STRIKE_PATROL_NEAR ? m : q3;
  const int16_t type = flight_type(f);
  if (band_ceiling(type) < alt) alt = ac_cruise_alt(type);
  gen_set_waypoints(f, {gen_at_alt(q, alt)});
  ds_wr8(gen_at(f, FS_HEADING), heading_byte(t, b0));
  ds_wr8(gen_at(f, FS_ORDERS), STRIKE_PATROL_ORDERS);
  ds_wr8(gen_at(f, FS_LOADOUT), STRIKE_PATROL_LOADOUT);
  ds_wr8(gen_at(f, FS_GEN_BYTE), STRIKE_PATROL_GEN_BYTE);
  gen_set_target(f, target.kind, target.index);
}

// The fighter escort (side 2): added now, it flies the player's route and
// protects the player's flight.
void add_escort(int8_t service, uint16_t b0, uint16_t t, int32_t a, uint8_t heading_b) {
  const uint16_t f = mm_flight(2, 0);
  ds_wr16(gen_at(f, FS_SQUADRON), 0xFFFF);
  add_flight(service, 2, 0);
  gen_set_waypoints(f, {gen_at_alt(b0, STRIKE_BASE_ALT), gen_at_alt(t, a), gen_at_alt(b0, STRIKE_BASE_ALT)});
  ds_wr8(gen_at(f, FS_HEADING), heading_b);
  ds_wr8(gen_at(f, FS_ORDERS), STRIKE_ESCORT_ORDERS);
  ds_wr8(gen_at(f, FS_GEN_BYTE), 0);
  gen_set_target(f, TK_FLIGHT, 0);
}

}  // namespace

// B1 stays all zeros without a patrol, so the player's and the escort's
// heading then point at the origin of the map plane.
void mission_anti(int16_t service, int16_t mode) {
  StackMark mark;
  const uint16_t b1 = stack_pos(), b0 = stack_pos(), t = stack_pos();
  const int8_t svc = static_cast<int8_t>(service);
  const int8_t enemy = strike_frame(service, mode, MT_ANTI_SHIP);
  const uint16_t player = mm_flight(0, 0);
  add_flight(svc, 0, 1);
  pick_base(0, -1, -1, b0);
  bool patrol = patrol_decision(enemy, b1);
  const bool escort = escort_decision(LM_ANTI_ESCORT_PCT);
  ds_wr8(mm_header(MH_WEATHER), static_cast<uint8_t>(rng_below(STRIKE_WEATHERS)));
  const int8_t c = flight_class(player);
  pick_convoy(0, service, enemy, c, b0, t);
  const GenTarget target = strike_target(TK_SHIP_GROUP, LM_SHIP_GROUP_COUNT, t, enemy, b1, patrol);
  const int32_t a = gen_class_altitude(c);
  const uint8_t h = heading_byte(b0, b1);
  lay_player(b0, t, a, h, target);
  if (patrol) lay_patrol(b0, t, t, a, target);
  if (escort) add_escort(svc, b0, t, a, h);
  if (mode == MODE_QUICK) acl_build(svc, ANTI_ACL_PLAYER, 0, 0);
  close_tables();
}

void mission_grnd(int16_t service, int16_t mode) {
  StackMark mark;
  const uint16_t b1 = stack_pos(), b0 = stack_pos(), t = stack_pos();
  const int8_t svc = static_cast<int8_t>(service);
  const int8_t enemy = strike_frame(service, mode, MT_GROUND);
  const uint16_t player = mm_flight(0, 0);
  add_flight(svc, 0, 1);
  pick_base(0, -1, -1, b0);
  ds_wr8(mm_header(MH_WEATHER), static_cast<uint8_t>(rng_below(STRIKE_WEATHERS)));
  bool patrol = patrol_decision(enemy, b1);
  const bool escort = escort_decision(LM_GRND_ESCORT_PCT);
  pick_ground_target(0, enemy, b0, t);
  const GenTarget target = strike_target(TK_PLACE, LM_PLACE_COUNT, t, enemy, b1, patrol);
  int16_t j = rng_below(GRND_PATROL_STEPS);
  if (j > GRND_PATROL_STEP_MAX) j = static_cast<int16_t>(j - GRND_PATROL_STEPS);
  const int32_t a = gen_class_altitude(flight_class(player));
  const auto patrol_alt = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(GRND_PATROL_STEP * j));
  const uint8_t h = heading_byte(b0, t);
  lay_player(b0, t, a, h, target);
  if (patrol) lay_patrol(b0, t, b1, patrol_alt, target);
  if (escort) add_escort(svc, b0, t, a, h);
  if (mode == MODE_QUICK) {
    acl_build(svc, GRND_ACL_PLAYER, 0, 0);
    acl_build(enemy, GRND_ACL_ENEMY, 1, 0);
  }
  close_tables();
}
