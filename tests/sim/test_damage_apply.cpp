// Damage application: the step's events against planes and ships, the
// critical bands, sinking, the player's realism switch, the random draws
// and the reports of a change.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/wrap.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_shell_calls.h"
#include "sim/brain_class.h"
#include "sim/damage_apply.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/engines.h"
#include "sim/game_rng.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"
#include "world/fx_pool.h"

namespace test_sim_damage_apply {

namespace {

constexpr uint16_t BULLET = 1, BOMB = 2, TORPEDO = 3;
constexpr std::array<int16_t, 3> CENTRE = {0, 0, 0}, TAIL = {0, -300, 0}, NOSE = {0, 300, 0};

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
uint16_t class_word(uint16_t cls, uint16_t power) { return static_cast<uint16_t>(cls | (power << ORD_CLASS_TYPE_SHIFT)); }

// What the outer calls saw, in order.
struct Seen {
  std::string what;
  std::vector<int32_t> args;
};
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}
void note(const char* what, std::vector<int32_t> args = {}) { seen().push_back({what, std::move(args)}); }
std::vector<Seen> seen_of(const std::string& what) {
  std::vector<Seen> r;
  for (const Seen& s : seen())
    if (s.what == what) r.push_back(s);
  return r;
}

// The next value of the simulation's generator after n draws of 1024 from
// its seed.
uint16_t next_after(int n) {
  kv_rng_seed(KV_RNG_SIM);
  for (int i = 0; i < n; ++i) rng_mod(KV_RNG_SIM, 1024);
  return kv_rng_next(KV_RNG_SIM);
}

// The first two draws of 1024 from the seed: K and g.
std::array<int16_t, 2> first_draws() {
  kv_rng_seed(KV_RNG_SIM);
  const int16_t k = rng_mod(KV_RNG_SIM, 1024);
  const int16_t g = rng_mod(KV_RNG_SIM, 1024);
  kv_rng_seed(KV_RNG_SIM);
  return {k, g};
}

struct DamageApply : ::testing::Test {
  kit::DamageGame d;
  kit::ShellRecorder shell;
  kit::FlightRecorder radio;
  uint16_t enemy = 0;  // the owner of enemy items: side 1, its own flight
  DamageApply() {
    seen().clear();
    damage_calls = {
        [] { note("fuel_use"); },
        [] { note("player_engine_update"); },
        [](uint16_t p, uint16_t crew) { note("shoot_down", {p, crew}); },
        [](uint16_t p, uint16_t s, int16_t c) { note("fire", {p, s, c}); },
        [](uint16_t guns, uint16_t point) { note("station_drop", {guns, point}); },
        [](uint16_t p, int16_t z) { note("debris", {p, z}); },
        [](far_ptr item, uint16_t obj) { note("hit_sound", {static_cast<int32_t>(item), obj}); },
        [](uint16_t obj, uint16_t point, int16_t shape) { note("hit_spark", {obj, point, shape}); },
        [](int16_t type, uint16_t pos, uint16_t vel, int16_t own) -> int16_t {
          note("play", {type, pos, vel, own});
          return 0;
        },
    };
    kit::plant_damage_queue(d.f(), 16);
    kit::plant_rng_seeds();
    kv_rng_seed(KV_RNG_SIM);
    ds_wr16(KV_CLASS_BULLET, BULLET);
    ds_wr16(KV_CLASS_BOMB, BOMB);
    ds_wr16(KV_CLASS_TORPEDO, TORPEDO);
    ds_wr16(KV_CLASS_ROCKET, 4);
    ds_wr16(KV_CLASS_FLAK, 5);
    ds_wr16(KV_FX_SHAPE_BASE, 0);
    for (uint16_t b = 0x0F8E; b < 0x0FE8; ++b) ds_wr8(b, 0);  // every critical table empty
    damage_reset();
    ds_wr8(KV_REALISM_DAMAGE, 1);
    kit::plant_state(KV_STATE_SHIP_SINKING, {});
    enemy = d.f().plant(std::vector<uint8_t>(PLANE_SIZE, 0));
    ds_wr8(at(enemy, OBJ_SIDE), 1);
    ds_wr16(at(enemy, OBJ_FLIGHT), 0x7777);
    // Slot 0: a single-engine plane, engine at the centre and the tail
    // zone, multipliers 1. Slot 1: the same at multiplier 1024.
    d.model(0, kit::plane_damage_file(0x0102, 1, 1, 0, 0, {CENTRE, TAIL}));
    d.model(1, kit::plane_damage_file(0x0102, 1024, 1024, 0, 0, {CENTRE, TAIL}));
  }
  far_ptr item(uint16_t cw, uint16_t owner, std::array<int32_t, 3> pos = {}) {
    return kit::plant_damage_item(d.f(), cw, owner, pos);
  }
  int calls(const char* what) { return static_cast<int>(seen_of(what).size()); }
  // The plane as new: no damage, full power, flags clear.
  static void fresh(uint16_t p) {
    const uint16_t state = kit::damage_state(p);
    const uint16_t words = ds_rd16(at(state, DS_ZONE_WORDS));
    for (uint16_t j = 0; j < 2; ++j) ds_wr16(at(words, 2u * j), 0);
    ds_wr16(at(state, DS_LEVEL), 0);
    ds_wr16(at(state, DS_CRITICAL), 0);
    ds_wr16(at(p, PLANE_FM + FM_POWER1), 1024);
    ds_wr16(at(p, PLANE_FM + FM_POWER2), 1024);
    ds_wr8(at(p, OBJ_FLAGS26), 0);
  }
};

// ---- Planes ---------------------------------------------------------------------------

TEST_F(DamageApply, ACollisionAppliesHalfAMillionToTheZoneNearestTheCentre) {
  // Three zones, none an engine, multiplier 1: a = 500000 >> 10 = 488 on
  // the zone at the centre (a 16-bit amount would give -24).
  d.model(2, kit::plane_damage_file(0x0003, 1, 1, 0, 0, {NOSE, CENTRE, TAIL}));
  const uint16_t p = d.plane({.slot = 2});
  kit::queue_damage_event(0, p, DMG_COLLISION);
  damage_apply();
  EXPECT_EQ(kit::zone_word(p, 0), 0);
  EXPECT_EQ(kit::zone_word(p, 1), 488);
  EXPECT_EQ(kit::zone_word(p, 2), 0);
  EXPECT_EQ(kit::damage_level(p), 488);
  // The critical counter 0 lay within 0..488: the check ran (no chance) and stepped it.
  EXPECT_EQ(i16(at(kit::damage_state(p), DS_CRITICAL)), CRIT_STEP);
  EXPECT_TRUE(shell.calls().empty());  // no item: no report
  ASSERT_EQ(seen().size(), 2u);        // fuel first, the player's engines last
  EXPECT_EQ(seen().front().what, "fuel_use");
  EXPECT_EQ(seen().back().what, "player_engine_update");
}

TEST_F(DamageApply, EveryPlaneEventDrawsTwoNumbersEvenWithoutZones) {
  const uint16_t zoneless = d.model(3, kit::plane_damage_file(0x0001, 1, 1, 0, 0, {CENTRE}));
  const uint16_t p0 = d.plane({.slot = 3});
  ds_wr16(zoneless, 0);  // the loader refuses such a model: planted after loading
  const uint16_t p1 = d.plane({.slot = 0});
  for (const auto& [obj, bullet] : std::vector<std::pair<uint16_t, bool>>{{p0, true}, {p0, false}, {p1, true}, {p1, false}}) {
    SCOPED_TRACE(testing::Message() << obj << (bullet ? " bullet" : " collision"));
    ds_wr16(KV_DMG_USED, 0);
    kit::queue_damage_event(bullet ? item(class_word(BULLET, 1), enemy) : 0, obj, 50);
    const uint16_t want = next_after(2);
    kv_rng_seed(KV_RNG_SIM);
    damage_apply();
    EXPECT_EQ(kv_rng_next(KV_RNG_SIM), want);
  }
  EXPECT_EQ(kit::damage_level(p0), 0);
}

TEST_F(DamageApply, WithTheDamageSwitchOffEnemyWeaponsOnlySoundOnThePlayer) {
  const uint16_t p = d.plane({.slot = 1, .player = true});
  ds_wr8(KV_REALISM_DAMAGE, 0);
  const far_ptr bullet = item(class_word(BULLET, 1), enemy);
  kit::queue_damage_event(bullet, p, 100);
  const uint16_t want = next_after(0);
  kv_rng_seed(KV_RNG_SIM);
  damage_apply();
  EXPECT_EQ(kit::damage_level(p), 0);
  EXPECT_EQ(kv_rng_next(KV_RNG_SIM), want);  // nothing drawn
  ASSERT_EQ(calls("hit_sound"), 1);
  EXPECT_EQ(seen_of("hit_sound")[0].args, (std::vector<int32_t>{static_cast<int32_t>(bullet), p}));
  EXPECT_TRUE(shell.calls().empty());
  // A collision still damages; with the switch on so does the bullet.
  ds_wr16(KV_DMG_USED, 0);
  kit::queue_damage_event(0, p, 100);
  damage_apply();
  EXPECT_EQ(kit::damage_level(p), 100);
  ds_wr8(KV_REALISM_DAMAGE, 1);
  ds_wr16(KV_DMG_USED, 0);
  kit::queue_damage_event(bullet, p, 100);
  damage_apply();
  EXPECT_EQ(kit::damage_level(p), 200);
}

TEST_F(DamageApply, HeavyWeaponsCountSixteenfoldAndDownedPlanesTakeNothing) {
  const uint16_t p = d.plane({.slot = 1});
  const uint16_t q = d.plane({.slot = 1});
  ds_wr8(at(q, OBJ_FLAGS26), OBJ26_DOWN);
  kit::queue_damage_event(item(class_word(BOMB, 1), enemy), p, 10);
  kit::queue_damage_event(item(class_word(BULLET, 1), enemy), p, 10);
  kit::queue_damage_event(0, q, 10);
  damage_apply();
  EXPECT_EQ(kit::damage_level(p), 170);
  EXPECT_EQ(kit::damage_level(q), 0);
}

TEST_F(DamageApply, AComputerPlaneDestroyedByAWeaponGoesDownByItsDraw) {
  const auto [k, g] = first_draws();
  (void)k;
  const uint16_t p = d.plane({.slot = 1});
  kit::queue_damage_event(item(class_word(BULLET, 2), enemy), p, 2000);
  damage_apply();
  EXPECT_EQ(kit::damage_level(p), ZONE_DESTROYED);
  if (g <= DESTROYED_FIRE_MAX) {
    ASSERT_EQ(calls("fire"), 1);
    EXPECT_EQ(seen_of("fire")[0].args[2], g);
  } else {
    ASSERT_EQ(calls("shoot_down"), 1);
    EXPECT_EQ(seen_of("shoot_down")[0].args[1], g > DESTROYED_CREW_MAX ? 1 : int32_t{CREW_LEVEL_FIRST});
  }
  // Reported: the kill is credited to the enemy.
  const auto credit = shell.of(kit::ShellCallKind::KillCredit);
  ASSERT_EQ(credit.size(), 1u);
  EXPECT_EQ(credit[0].args, (std::vector<int64_t>{enemy, p, BULLET, 2, 0, 1}));
}

TEST_F(DamageApply, ThePlayerDestroyedByAWeaponIsShotDownNextStep) {
  const uint16_t p = d.plane({.slot = 1, .player = true});
  kit::queue_damage_event(item(class_word(BULLET, 1), enemy), p, 2000);
  damage_apply();
  EXPECT_EQ(ds_rd8(KV_SHOOT_DOWN_REQ), 1);
  EXPECT_EQ(ds_rd8(KV_PLAYER_DESTROYED), 1);
  EXPECT_EQ(kit::zone_word(p, 0), ZONE_DESTROYED);
  EXPECT_EQ(kit::zone_word(p, 1), ZONE_DESTROYED);
  EXPECT_EQ(calls("shoot_down"), 0);
}

// Each band of the computer's critical table, for each AI class's table:
// the widths before the band sum to g - 1 and the band is 1 wide; the other
// classes' tables are empty (every g lies beyond them).
TEST_F(DamageApply, EveryComputerBandIsReachedByAChosenG) {
  const auto [k, g] = first_draws();
  (void)k;
  ASSERT_GE(g, 1);
  struct Table {
    uint8_t ai_class;
    uint16_t table;
  } tables[] = {{0, KV_CRIT_BANDS_AI0}, {2, KV_CRIT_BANDS_AI1}, {3, KV_CRIT_BANDS_AI3}};
  const uint16_t p = d.plane({.slot = 1});
  const far_ptr tail_hit = item(class_word(BULLET, 1), enemy, {0, -300, 0});
  for (const Table& t : tables) {
    for (int b = 0; b <= CRIT_BANDS_AI; ++b) {
      SCOPED_TRACE(testing::Message() << "class " << int{t.ai_class} << " band " << b);
      seen().clear();
      for (uint16_t w = 0x0F8E; w < 0x0FAC; ++w) ds_wr8(w, 0);
      for (int i = 0; i < 4; ++i) ds_wr16(at(KV_CRIT_CHANCE_AI, 2u * i), 1024);
      if (b < CRIT_BANDS_AI) {
        ds_wr16(t.table, static_cast<uint16_t>(b == 0 ? g : g - 1));
        if (b > 0) ds_wr16(at(t.table, 2u * b), 1);
      } else {
        ds_wr16(t.table, static_cast<uint16_t>(g - 1));  // g lies beyond every band
      }
      fresh(p);
      d.set_ai_class(p, t.ai_class);
      ds_wr16(KV_DMG_USED, 0);
      kit::queue_damage_event(tail_hit, p, 100);  // the tail: a = 100
      kv_rng_seed(KV_RNG_SIM);
      damage_apply();
      const int16_t power = i16(at(p, PLANE_FM + FM_POWER1));
      EXPECT_EQ(i16(at(kit::damage_state(p), DS_CRITICAL)), CRIT_STEP);
      EXPECT_EQ(power, b == 0 ? 1024 - 100 - 256 : (b == 4 ? 0 : 1024 - 100));
      EXPECT_EQ((ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_ENGINE_OUT) != 0, b == 0);
      EXPECT_EQ(calls("fire"), b == 1 ? 1 : 0);
      if (b == 1) {
        EXPECT_EQ(seen_of("fire")[0].args[2], 1);  // g less the widths before
      }
      EXPECT_EQ(calls("station_drop"), b == 2 ? 1 : 0);
      if (b == 2) {
        EXPECT_EQ(seen_of("station_drop")[0].args[0], at(p, OBJ_GUN_LIST));
      }
      const auto down = seen_of("shoot_down");
      EXPECT_EQ(down.size(), b == 3 || b == 4 ? 1u : 0u);
      if (b == 3) {
        EXPECT_EQ(down.at(0).args[1], int32_t{CREW_LEVEL_FIRST});
      }
      if (b == 4) {
        EXPECT_EQ(down.at(0).args[1], 1);
      }
      EXPECT_EQ(kit::damage_level(p), b == 3 || b == 4 ? ZONE_DESTROYED : 100);
    }
  }
}

TEST_F(DamageApply, TheFireAndEngineLimitsGateModelsWithTheirBits) {
  const auto [k, g] = first_draws();
  (void)k;
  // Bits 15 and 14 set: the limits of AI class 0 decide (g less the widths before = 1).
  d.model(2, kit::plane_damage_file(0xC102, 1024, 1024, 0, 0, {CENTRE, TAIL}));
  for (int i = 0; i < 4; ++i) ds_wr16(at(KV_CRIT_CHANCE_AI, 2u * i), 1024);
  for (const int b : {1, 4}) {
    for (const int16_t limit : {int16_t{0}, int16_t{1}}) {
      SCOPED_TRACE(testing::Message() << "band " << b << " limit " << limit);
      seen().clear();
      for (uint16_t w = 0x0F8E; w < 0x0FB8; ++w) ds_wr8(w, 0);
      ds_wr16(KV_CRIT_BANDS_AI0, static_cast<uint16_t>(g - 1));
      ds_wr16(at(KV_CRIT_BANDS_AI0, 2u * b), 1);
      ds_wr16(KV_CRIT_FIRE_LIMIT, static_cast<uint16_t>(limit));
      ds_wr16(KV_CRIT_ENGINE_LIMIT, static_cast<uint16_t>(limit));
      const uint16_t p = d.plane({.slot = 2});
      d.set_ai_class(p, 0);
      ds_wr16(KV_DMG_USED, 0);
      kit::queue_damage_event(item(class_word(BULLET, 1), enemy, {0, -300, 0}), p, 100);
      kv_rng_seed(KV_RNG_SIM);
      damage_apply();
      EXPECT_EQ(calls(b == 1 ? "fire" : "shoot_down"), limit);
    }
  }
}

// Each band of the player's table, as for the computer's; the hit raises
// the level to 500 (above the fatal wound's 450).
TEST_F(DamageApply, EveryPlayerBandIsReachedByAChosenG) {
  const auto [k, g] = first_draws();
  (void)k;
  ASSERT_GE(g, 1);
  for (int b = 0; b <= CRIT_BANDS_PLAYER; ++b) {
    SCOPED_TRACE(testing::Message() << "band " << b);
    seen().clear();
    shell.clear();
    damage_reset();
    for (uint16_t w = 0x0FB8; w < 0x0FC6; ++w) ds_wr8(w, 0);
    for (int i = 0; i < 4; ++i) ds_wr16(at(KV_CRIT_CHANCE_PLAYER, 2u * i), 1024);
    if (b < CRIT_BANDS_PLAYER) {
      ds_wr16(KV_CRIT_BANDS_PLAYER, static_cast<uint16_t>(b == 0 ? g : g - 1));
      if (b > 0) ds_wr16(at(KV_CRIT_BANDS_PLAYER, 2u * b), 1);
    } else {
      ds_wr16(KV_CRIT_BANDS_PLAYER, static_cast<uint16_t>(g - 1));
    }
    for (uint16_t w = 0; w < 6; ++w) ds_wr8(at(KV_DROP_TANK_POINT, w), 0);
    ds_wr16(at(KV_DROP_TANK_POINT, 2), static_cast<uint16_t>(-300));  // the tail
    const uint16_t p = d.plane({.slot = 1, .player = true});
    ds_wr8(at(p, OBJ_FLAGS26), OBJ26_DROP_TANK);
    ds_wr32(at(kit::damage_state(p), DS_TANK2), 12345);
    ds_wr32(at(p, OBJ_Y), 1000);
    ds_wr16(KV_DMG_USED, 0);
    kit::queue_damage_event(item(class_word(BULLET, 1), enemy, {0, 700, 0}), p, 500);  // the tail in p's frame
    kv_rng_seed(KV_RNG_SIM);
    damage_apply();
    std::vector<std::pair<int64_t, int64_t>> msgs;
    for (const auto& c : shell.of(kit::ShellCallKind::Str)) msgs.emplace_back(c.args[0], c.args[1]);
    const auto want_msg = [&](int16_t index) {
      EXPECT_EQ(msgs, (std::vector<std::pair<int64_t, int64_t>>{{3, index}}));
    };
    EXPECT_EQ(ds_rd8(KV_INJURY), b == 0 || b == 6 ? 1 : 0);
    EXPECT_EQ(ds_rd8(KV_SHOOT_DOWN_REQ), b == 1 ? 1 : 0);
    EXPECT_EQ(ds_rd8(KV_LEAK_OIL1), b == 3 ? 1 : 0);
    EXPECT_EQ((ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_DROP_TANK) == 0, b == 2);
    // (the zone hits take the player's power of the zone's engine number: engine 2 for the tail)
    EXPECT_EQ(i16(at(p, PLANE_FM + FM_POWER1)), 1024 - (b == 5 ? HIT_ENGINE_LOSS : 0));
    EXPECT_EQ(i16(KV_INJURY_STAGE), b == 6 ? INJURY_FATAL_STAGE : 0);
    switch (b) {
      case 0: want_msg(0); break;
      case 1: want_msg(4); break;
      case 2:
        want_msg(3);
        EXPECT_EQ(ds_rd32(at(kit::damage_state(p), DS_TANK2)), 0u);
        EXPECT_EQ(calls("hit_spark"), 1);
        EXPECT_EQ(seen_of("play").at(0).args[0], SND_DROP_TANK_HIT);
        EXPECT_EQ(kit::zone_word(p, 1), 500 + DROP_TANK_HIT);  // the tank's point is hit too
        EXPECT_EQ(s32(ds_rd32(at(p, OBJ_Y))), 1300);           // the position less the tank's point
        EXPECT_EQ(i16(at(kit::damage_state(p), DS_CRITICAL)), 2 * CRIT_STEP);
        break;
      case 3: want_msg(2); break;
      default: EXPECT_TRUE(msgs.empty());
    }
  }
}

TEST_F(DamageApply, OilLeaksOfATwinFollowTheOddness) {
  const auto [k, g] = first_draws();
  (void)k;
  ASSERT_GE(g, 2);
  d.model(2, kit::plane_damage_file(0x0203, 1024, 1024, 0, 0, {{-200, 0, 0}, {200, 0, 0}, TAIL}));
  for (int i = 0; i < 4; ++i) ds_wr16(at(KV_CRIT_CHANCE_PLAYER, 2u * i), 1024);
  for (const int16_t r : {int16_t{1}, int16_t{2}}) {
    SCOPED_TRACE(r);
    damage_reset();
    ds_wr8(KV_LEAK_OIL1, 1);  // engine 1 leaks already: an odd r takes engine 2
    for (uint16_t w = 0x0FB8; w < 0x0FC6; ++w) ds_wr8(w, 0);
    ds_wr16(KV_CRIT_BANDS_PLAYER, static_cast<uint16_t>(g - r));
    ds_wr16(at(KV_CRIT_BANDS_PLAYER, 6), 2);
    const uint16_t p = d.plane({.slot = 2, .player = true});
    ds_wr16(KV_DMG_USED, 0);
    kit::queue_damage_event(item(class_word(BULLET, 1), enemy, {0, -300, 0}), p, 100);
    kv_rng_seed(KV_RNG_SIM);
    damage_apply();
    EXPECT_EQ(ds_rd8(KV_LEAK_OIL2), r == 1 ? 1 : 0);
  }
}

// ---- Ships ----------------------------------------------------------------------------

struct ShipDamage : DamageApply {
  ShipDamage() {
    // Armour 5, size class 1, parts at the bow, the centre and the stern,
    // multiplier 512 (d = A / 2); sinking lives by size class.
    d.model(3, kit::ship_damage_file(0x0153, 512, {NOSE, CENTRE, TAIL}), true);
    ds_wr16(at(KV_SINK_LIFE, 8), 77);
  }
};

TEST_F(ShipDamage, ABulletBelowTheArmourLeavesTheShipUntouchedAndUnreported) {
  const uint16_t s = d.ship(3, 1, 1);
  kit::queue_damage_event(item(class_word(BULLET, 4), 0), s, 600);
  const uint16_t want = next_after(0);
  kv_rng_seed(KV_RNG_SIM);
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), 0);
  EXPECT_EQ(kv_rng_next(KV_RNG_SIM), want);
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_EQ(calls("hit_sound"), 0);
  // A bullet at the armour's power damages the part nearest its point.
  ds_wr16(KV_DMG_USED, 0);
  kit::queue_damage_event(item(class_word(BULLET, 5), enemy, {0, 280, 0}), s, 100);
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), 50);
  EXPECT_EQ(kit::zone_word(s, 0), 50);
  EXPECT_EQ(shell.of(kit::ShellCallKind::KillCredit).size(), 1u);
}

TEST_F(ShipDamage, ASunkShipHitAgainSinksAgainWithoutANewReport) {
  const uint16_t s = d.ship(3, 1, 1);
  kit::queue_damage_event(item(class_word(BOMB, 1), enemy), s, 200);  // A = 3200, d = 1600 -> 1024
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), ZONE_DESTROYED);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(kit::zone_word(s, j), ZONE_DESTROYED);
  EXPECT_NE(ds_rd8(at(s, OBJ_FLAGS27)) & 0x02, 0);
  EXPECT_EQ(ds_rd16(at(s, OBJ_BRAIN + BRAIN_STATE)), KV_STATE_SHIP_SINKING);
  const auto credit = shell.of(kit::ShellCallKind::KillCredit);
  ASSERT_EQ(credit.size(), 1u);
  EXPECT_EQ(credit[0].args.back(), 1);
  // Hit again: the state is entered anew, nothing reported.
  ds_wr16(at(s, OBJ_BRAIN + BRAIN_STATE), 0);
  ds_wr8(at(s, OBJ_FLAGS27), 0);
  shell.clear();
  seen().clear();
  ds_wr16(KV_DMG_USED, 0);
  kit::queue_damage_event(item(class_word(BULLET, 9), enemy), s, 1);
  damage_apply();
  EXPECT_EQ(ds_rd16(at(s, OBJ_BRAIN + BRAIN_STATE)), KV_STATE_SHIP_SINKING);
  EXPECT_NE(ds_rd8(at(s, OBJ_FLAGS27)) & 0x02, 0);
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_EQ(calls("hit_sound"), 0);
}

// The sinking explosion and the torpedo's hit effect land in the effect
// pool: a bomb that sinks makes the sinking explosion at the model's part
// ((M >> 1) AND 7 = 1, the centre) living as long as the size class's row
// says; a torpedo below sinking makes its hit effect where the torpedo is;
// a torpedo that sinks makes both.
TEST_F(ShipDamage, SinkingAndTorpedoEffectsAppearInTheEffectPool) {
  struct Effect {
    int16_t shape;
    uint16_t cls;
    std::array<int32_t, 3> pos;
  };
  const std::array<int32_t, 3> torp_at = {30, 280, -5};
  const Effect sinking = {FX_SHAPE_SINKING, FX_CLASS_SINKING, {0, 0, 0}};
  const Effect torp_hit = {FX_SHAPE_TORPEDO_HIT, FXI_CLASS_DUST, torp_at};
  struct Case {
    const char* what;
    uint16_t cls;
    int16_t amount;
    std::vector<Effect> want;  // newest first
  } cases[] = {
      {"bomb sinks", BOMB, 200, {sinking}},
      {"torpedo hits", TORPEDO, 10, {torp_hit}},  // A = 160, d = 80: no big-hit draw
      {"torpedo sinks", TORPEDO, 200, {sinking, torp_hit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fx_pool_create();
    for (uint16_t k = 0; k < 3; ++k) ds_wr32(at(KV_FX_REF, 4u * k), 0);  // the viewer at the origin
    const uint16_t s = d.ship(3, 1, 1);
    ds_wr16(KV_DMG_USED, 0);
    kit::queue_damage_event(item(class_word(c.cls, 1), enemy, torp_at), s, c.amount);
    damage_apply();
    std::vector<far_ptr> live;
    const uint16_t pool = ds_rd16(KV_FX_POOL);
    for (far_ptr e = pool_next(pool, 0); e != 0 && live.size() < 8; e = pool_next(pool, e)) live.push_back(e);
    ASSERT_EQ(live.size(), c.want.size());
    for (size_t i = 0; i < live.size(); ++i) {
      const far_ptr e = live[i];
      const Effect& w = c.want[i];
      EXPECT_EQ(static_cast<int16_t>(far_rd16(e + FX_SHAPE)), w.shape) << i;
      EXPECT_EQ(far_rd16(e + FX_CLASS), w.cls) << i;
      for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(static_cast<int32_t>(far_rd32(e + FX_POS + 4 * k)), w.pos[k]) << i << " " << k;
      EXPECT_EQ(far_rd32(e + FX_HANDLER), codeptr_far(FXI_STUB_ATTACHED)) << i;
      if (w.cls == FX_CLASS_SINKING) {
        EXPECT_EQ(far_rd16(e + FXI_LIFE), 77u) << i;
      }
    }
    fx_pool_free();
  }
}

TEST_F(ShipDamage, AShipWithoutPartsRaisesItsLevelOnly) {
  const uint16_t none = d.model(0, kit::ship_damage_file(0x0000, 1024, {}), true);
  (void)none;
  const uint16_t s = d.ship(0, 1, 1);
  const uint16_t words = ds_rd16(at(kit::damage_state(s), DS_ZONE_WORDS));
  const uint16_t next = ds_rd16(words);
  kit::queue_damage_event(item(class_word(BULLET, 1), enemy), s, 100);
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), 100);
  EXPECT_EQ(ds_rd16(words), next);  // the next block is left alone
}

TEST_F(ShipDamage, SideFlagsMultiplyTorpedoesAndBombsByADraw) {
  kv_rng_seed(KV_RNG_SIM);
  const int16_t x = static_cast<int16_t>(rng_mod(KV_RNG_SIM, 7) + 1);
  kv_rng_seed(KV_RNG_SIM);
  const uint16_t s = d.ship(3, 1, 1, OBJ30_SCRIPT7);  // bombs
  // a = 1: A = 16 x draw, d = A / 2 (small: no big-hit draw).
  kit::queue_damage_event(item(class_word(BOMB, 1), enemy), s, 1);
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), 8 * x);
  // A torpedo on the same ship is not multiplied.
  ds_wr16(KV_DMG_USED, 0);
  kit::queue_damage_event(item(class_word(TORPEDO, 1), enemy), s, 1);
  damage_apply();
  EXPECT_EQ(kit::damage_level(s), 8 * x + 8);
}

// A rise of more than 204 in one event draws one number of 1024 (and only
// then: the draws steer the rest of a replayed flight); a draw of 309 or
// less sinks the ship at once, a torpedo's after its hit effect.
TEST_F(ShipDamage, ABigHitDrawsOnceAndSinksOnADrawUpTo309) {
  // Where the generator gives 309 and 310 next after the seed.
  int before309 = -1, before310 = -1;
  kv_rng_seed(KV_RNG_SIM);
  for (int n = 0; n < 100000 && (before309 < 0 || before310 < 0); ++n) {
    const int16_t v = rng_mod(KV_RNG_SIM, 1024);
    if (v == 309 && before309 < 0) before309 = n;
    if (v == 310 && before310 < 0) before310 = n;
  }
  ASSERT_GE(before309, 0);
  ASSERT_GE(before310, 0);
  struct Case {
    const char* what;
    uint16_t cls;
    int16_t amount;   // d = 8 x amount for torpedoes, amount / 2 for bullets
    int16_t level;    // f, before the event
    int before;       // numbers drawn before the event
    bool draws, sinks;
    int16_t after;    // the level after it
  };
  const Case cases[] = {
      {"a rise of 204: no draw", BULLET, 408, 0, before309, false, false, 204},
      {"a rise of 205, a draw of 310", BULLET, 410, 0, before310, true, false, 205},
      {"a rise of 205, a draw of 309", BULLET, 410, 0, before309, true, true, 1024},
      {"a level of 700 that rose by 100: no draw", BULLET, 200, 600, before309, false, false, 700},
      {"a rise of 205 from 600, a draw of 309", BULLET, 410, 600, before309, true, true, 1024},
      {"a torpedo's rise of 208, a draw of 310", TORPEDO, 26, 0, before310, true, false, 208},
      {"a torpedo's rise of 208, a draw of 309", TORPEDO, 26, 0, before309, true, true, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t s = d.ship(3, 1, 1);
    ds_wr16(at(kit::damage_state(s), DS_LEVEL), static_cast<uint16_t>(c.level));
    ds_wr16(KV_DMG_USED, 0);
    kit::queue_damage_event(item(class_word(c.cls, 9), enemy), s, c.amount);
    const uint16_t want = next_after(c.before + (c.draws ? 1 : 0));
    kv_rng_seed(KV_RNG_SIM);
    for (int i = 0; i < c.before; ++i) rng_mod(KV_RNG_SIM, 1024);
    damage_apply();
    EXPECT_EQ(kv_rng_next(KV_RNG_SIM), want);
    EXPECT_EQ(kit::damage_level(s), c.after);
    EXPECT_EQ(ds_rd16(at(s, OBJ_BRAIN + BRAIN_STATE)) == KV_STATE_SHIP_SINKING, c.sinks);
  }
}

// ---- Reports -----------------------------------------------------------------------

TEST_F(DamageApply, AMateKillsAnEnemyOnTheRadio) {
  const uint16_t player = d.plane({.slot = 1, .player = true});
  const uint16_t mate = d.plane({.slot = 1});
  ds_wr16(at(player, OBJ_FLIGHT), 0x1234);
  ds_wr16(at(mate, OBJ_FLIGHT), 0x1234);
  for (const uint8_t c : {uint8_t{0}, uint8_t{2}}) {
    const uint16_t victim = d.plane({.slot = 1});
    d.set_ai_class(victim, c);
    ds_wr8(at(victim, OBJ_SIDE), 1);
    plane_damage_all(victim, 1024);
    radio.clear();
    object_destroyed_notify(victim, item(class_word(BULLET, 1), mate));
    const auto calls = radio.of(kit::FlightCallKind::RadioQueue7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], c == 0 ? RADIO_KILL_AI0 : RADIO_KILL_OTHER);
    EXPECT_EQ(calls[0].args[2], 1);
  }
}

TEST_F(DamageApply, ThePlayersKillsAndHitsAreAnnounced) {
  const uint16_t player = d.plane({.slot = 1, .player = true});
  const far_ptr shot = item(class_word(BULLET, 1), player);
  const uint16_t foe = d.plane({.slot = 1});
  ds_wr8(at(foe, OBJ_SIDE), 1);
  d.set_ai_class(foe, 3);
  plane_damage_all(foe, 1024);
  object_destroyed_notify(foe, shot);
  auto str = shell.of(kit::ShellCallKind::Str);
  ASSERT_EQ(str.size(), 1u);
  EXPECT_EQ(str[0].args, (std::vector<int64_t>{2, 6 + 4 + 1}));
  EXPECT_EQ(shell.of(kit::ShellCallKind::MsgShow).at(0).args[1], 2);
  // A named ace: the two texts around the pilot's name in the far buffer.
  const uint16_t profile = d.f().plant(std::vector<uint8_t>(112, 0));
  const char name[] = "Kit Ace";
  for (uint16_t i = 0; i < sizeof name; ++i) ds_wr8(at(profile, PP_NAME + i), static_cast<uint8_t>(name[i]));
  const uint16_t index = d.f().plant(std::vector<uint8_t>(2 * 60, 0));
  ds_wr16(at(index, 2 * 50), profile);
  ds_wr16(0x55CE, index);
  ds_wr8(at(foe, PLANE_PILOT), 50);
  const char before[] = "A<", after[] = ">Z";
  for (uint16_t i = 0; i < sizeof before; ++i) ds_wr8(at(KV_ACE_TEXT_BEFORE, i), static_cast<uint8_t>(before[i]));
  for (uint16_t i = 0; i < sizeof after; ++i) ds_wr8(at(KV_ACE_TEXT_AFTER, i), static_cast<uint8_t>(after[i]));
  shell.clear();
  object_destroyed_notify(foe, shot);
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args[0], static_cast<int64_t>(make_far(ACE_BUFFER_SEG, 0)));
  std::string text;
  for (uint16_t i = 0; far_rd8(make_far(ACE_BUFFER_SEG, i)) != 0; ++i) text += static_cast<char>(far_rd8(make_far(ACE_BUFFER_SEG, i)));
  EXPECT_EQ(text, "A<Kit Ace>Z");
  for (uint16_t i = 0; i < 16; ++i) far_wr8(make_far(ACE_BUFFER_SEG, i), 0);  // leave the buffer clear
  // Not destroyed: a bomb hit on line 1, with the sound and the credit.
  shell.clear();
  seen().clear();
  const uint16_t live = d.plane({.slot = 1});
  ds_wr8(at(live, OBJ_SIDE), 1);
  object_destroyed_notify(live, item(class_word(BOMB, 2), player));
  str = shell.of(kit::ShellCallKind::Str);
  ASSERT_EQ(str.size(), 1u);
  EXPECT_EQ(str[0].args, (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(calls("hit_sound"), 1);
  EXPECT_EQ(shell.of(kit::ShellCallKind::KillCredit).at(0).args, (std::vector<int64_t>{player, live, BOMB, 2, 0, 0}));
  // No item: nothing at all.
  shell.clear();
  object_destroyed_notify(live, 0);
  EXPECT_TRUE(shell.calls().empty());
}

TEST_F(DamageApply, TheSinkingDescriptorsHandlersDoNothing) {
  kit::plant_state(KV_STATE_SHIP_SINKING, {});
  const far_ptr h = make_far(0x1111, 0x2222);
  ds_wr32(at(KV_STATE_SHIP_SINKING, SC_THINK), h);
  ship_sinking_bind();
  ASSERT_TRUE(codeptr_known(h));
  EXPECT_EQ(codeptr_call(h, uint16_t{0x1234}), 0u);
}

}  // namespace

}  // namespace test_sim_damage_apply
