// The zone test (nearest zone, multipliers, zone words, level and engine
// power) and the per-mission reset of the player's engine state.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/mem.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/object_rec.h"

namespace test_sim_damage_zones {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

constexpr std::array<int16_t, 3> LEFT = {-200, 0, 0}, RIGHT = {200, 0, 0}, BODY = {0, 300, 0};

struct Zones : ::testing::Test {
  kit::DamageGame d;
  Zones() {
    // Slot 0: a twin (engines left and right, then the body), multipliers
    // 512 for the body and 1024 for an engine. Slot 1: a single-engine
    // type (engine, body), multiplier 1024; its engine multiplier 300 is
    // never used.
    d.model(0, kit::plane_damage_file(0x0203, 512, 1024, 0, 0, {LEFT, RIGHT, BODY}));
    d.model(1, kit::plane_damage_file(0x0102, 1024, 300, 0, 0, {{0, 0, 0}, BODY}));
  }
  uint16_t power(uint16_t p, int k) { return at(p, PLANE_FM + (k == 1 ? FM_POWER1 : FM_POWER2)); }
};

TEST_F(Zones, NearestZoneTheFirstOfEquals) {
  d.model(2, kit::plane_damage_file(0x0003, 1024, 1024, 0, 0, {{-50, 0, 0}, {50, 0, 0}, {50, 0, 0}}));
  const uint16_t p = d.plane({.slot = 2});
  EXPECT_EQ(plane_hit_zone(p, d.svec({0, 0, 0}), 10), 0);  // halfway between 0 and 1
  EXPECT_EQ(plane_hit_zone(p, d.svec({40, 5, 0}), 20), 1);  // 1 and 2 share a centre
  EXPECT_EQ(kit::zone_word(p, 0), 10);
  EXPECT_EQ(kit::zone_word(p, 1), 20);
  EXPECT_EQ(kit::zone_word(p, 2), 0);
  EXPECT_EQ(kit::damage_level(p), 20);  // no engines: the level follows the zone hit
}

// Power and level by type, zone and pilot; a = amount x multiplier >> 10.
TEST_F(Zones, EnginePowerAndLevel) {
  struct Case {
    const char* what;
    int16_t slot;
    bool player;
    std::array<int16_t, 3> point;
    int32_t amount;
    int16_t p1, p2;  // power before
    int16_t zone, word, level, want1, want2, thrust;
  } cases[] = {
      // a twin's engine zone: the level stays; a computer loses a / 2 from engine 1
      {"computer twin, right engine", 0, false, RIGHT, 400, 1024, 1024, 1, 400, 0, 824, 1024, 0},
      {"computer twin, left engine", 0, false, LEFT, 401, 1024, 1024, 0, 401, 0, 824, 1024, 0},
      // the player loses a from the engine hit; thrust = (-p1 + p2) >> 2
      {"player twin, right engine", 0, true, RIGHT, 400, 1024, 1024, 1, 400, 0, 1024, 624, -100},
      {"player twin, left engine", 0, true, LEFT, 400, 1024, 800, 0, 400, 0, 624, 800, 44},
      {"player twin, power floors at 0", 0, true, RIGHT, 400, 1024, 100, 1, 400, 0, 1024, 0, -256},
      // the body of a twin: multiplier 512, the level, no power
      {"twin body", 0, true, BODY, 400, 1024, 1024, 2, 200, 200, 1024, 1024, 0},
      // a single-engine type: every zone sets the level and takes power
      {"single engine, computer", 1, false, {0, 0, 0}, 400, 1024, 1024, 0, 400, 400, 624, 1024, 0},
      {"single engine, computer body", 1, false, BODY, 400, 1024, 1024, 1, 400, 400, 624, 1024, 0},
      {"single engine, player", 1, true, {0, 0, 0}, 400, 1024, 1024, 0, 400, 400, 624, 1024, 0},
      {"single engine, player body (engine 2's word)", 1, true, BODY, 400, 1024, 1024, 1, 400, 400, 1024, 624, 0},
      // a is at most 1024
      {"a capped", 1, false, BODY, 5000, 1024, 1024, 1, 1024, 1024, 0, 1024, 0},
  };
  for (const Case& c : cases) {
    const uint16_t p = d.plane({.slot = c.slot, .player = c.player, .power1 = c.p1, .power2 = c.p2});
    ds_wr16(at(p, PLANE_FM + FM_TORQUE), 0);
    EXPECT_EQ(plane_hit_zone(p, d.svec(c.point), c.amount), c.zone) << c.what;
    EXPECT_EQ(kit::zone_word(p, c.zone), c.word) << c.what;
    EXPECT_EQ(kit::damage_level(p), c.level) << c.what;
    EXPECT_EQ(i16(power(p, 1)), c.want1) << c.what;
    EXPECT_EQ(i16(power(p, 2)), c.want2) << c.what;
    EXPECT_EQ(i16(at(p, PLANE_FM + FM_TORQUE)), c.thrust) << c.what;
  }
}

TEST_F(Zones, ADestroyedZoneStaysAndStillSetsTheLevel) {
  const uint16_t p = d.plane({.slot = 0});
  const uint16_t words = ds_rd16(at(kit::damage_state(p), DS_ZONE_WORDS));
  ds_wr16(at(words, 4), 1024);
  EXPECT_EQ(plane_hit_zone(p, d.svec(BODY), 100), 2);
  EXPECT_EQ(kit::zone_word(p, 2), 1024);
  EXPECT_EQ(kit::damage_level(p), 1024);
  // Near the top a zone stops at 1024.
  const uint16_t q = d.plane({.slot = 0});
  ds_wr16(at(ds_rd16(at(kit::damage_state(q), DS_ZONE_WORDS)), 4), 1000);
  plane_hit_zone(q, d.svec(BODY), 200);  // a = 100
  EXPECT_EQ(kit::zone_word(q, 2), 1024);
  EXPECT_EQ(kit::damage_level(q), 1024);
}

// A mid-air collision's amount is 500000: in 16 bits it would be -24288
// and a small multiplier would make the damage negative.
TEST_F(Zones, TheAmountIsCarriedInThirtyTwoBits) {
  d.model(2, kit::plane_damage_file(0x0001, 2, 2, 0, 0, {{0, 0, 0}}));
  const uint16_t p = d.plane({.slot = 2});
  plane_hit_zone(p, d.svec({0, 0, 0}), 500000);
  EXPECT_EQ(kit::zone_word(p, 0), 976);  // 1000000 >> 10
  EXPECT_EQ(kit::damage_level(p), 976);
  // The product with the multiplier is a 32-bit one: 500000 x 1024 >> 10.
  const uint16_t q = d.plane({.slot = 0});
  plane_hit_zone(q, d.svec(BODY), 500000);
  EXPECT_EQ(kit::damage_level(q), 1024);
}

TEST_F(Zones, AModelWithoutZonesChangesNothing) {
  const uint16_t p = d.plane({.slot = 0, .player = true, .power1 = 700, .power2 = 600});
  ds_wr16(at(p, OBJ_DMG_MODEL), d.f().plant(std::vector<uint8_t>(DM_PLANE_ZONES, 0)));
  ds_wr16(at(kit::damage_state(p), DS_LEVEL), 5);
  ds_wr16(at(p, PLANE_FM + FM_TORQUE), 33);
  EXPECT_EQ(plane_hit_zone(p, d.svec({0, 0, 0}), 400), -1);
  EXPECT_EQ(kit::damage_level(p), 5);
  EXPECT_EQ(i16(power(p, 1)), 700);
  EXPECT_EQ(i16(power(p, 2)), 600);
  EXPECT_EQ(i16(at(p, PLANE_FM + FM_TORQUE)), 33);
  for (int z = 0; z < 3; ++z) EXPECT_EQ(kit::zone_word(p, z), 0);
}

TEST_F(Zones, ResetOfThePlayersEngineState) {
  for (uint16_t b = 0x0FE6; b <= 0x0FF6; ++b) ds_wr8(b, 0x5A);
  for (uint16_t b = 0x515A; b <= 0x519D; ++b) ds_wr8(b, 0x5A);
  kit::FlightRecorder rec;
  damage_reset();
  EXPECT_EQ(ds_rd8(0x0FE7), 0x5A);
  for (uint16_t b = 0x0FE8; b <= 0x0FF4; ++b) EXPECT_EQ(ds_rd8(b), 0) << std::hex << b;
  EXPECT_EQ(ds_rd8(0x0FF5), 0x5A);
  EXPECT_EQ(ds_rd32(0x515C), 0xFFFFFFFFu);
  EXPECT_EQ(ds_rd32(0x5160), 0xFFFFFFFFu);
  EXPECT_EQ(ds_rd16(0x5190), 0x7FFF);  // oil 2
  EXPECT_EQ(ds_rd16(0x5192), 0x0200);  // temperature 2
  EXPECT_EQ(ds_rd16(0x5194), 0);
  EXPECT_EQ(ds_rd16(0x5196), 0x7FFF);
  EXPECT_EQ(ds_rd16(0x5198), 0x0200);
  EXPECT_EQ(ds_rd16(0x519A), 0);
  EXPECT_EQ(ds_rd8(0x519C), 0x5A);
  const auto inits = rec.of(kit::FlightCallKind::WarnInit);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0].args, (std::vector<int64_t>{0x516E, 3, 4, 3}));
  EXPECT_EQ(inits[1].args, (std::vector<int64_t>{0x5164, 1, 54, 3}));
  EXPECT_EQ(rec.calls().size(), 2u);
}

}  // namespace

}  // namespace test_sim_damage_zones
