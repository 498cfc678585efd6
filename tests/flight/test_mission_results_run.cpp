// A small fighter sweep flown end to end through the real goal, credit,
// fate, outcome, realism and result-file routines: the player and a
// wingman meet two enemy fighters, each shoots one down, both bomb an enemy
// ship, the player lands at home; the file the shell reads back is checked
// field by field against values worked out by hand from the scoring rules.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/mem.h"
#include "flight/fate_record.h"
#include "flight/mission_goals.h"
#include "flight/result_record.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "sim/goal_state.h"
#include "sim/shell_calls.h"

namespace test_flight_mission_results_run {

namespace {

constexpr uint8_t NATION_A = 3, NATION_B = 4;  // sides 0 and 1
constexpr uint8_t FIGHTER = 1, CRUISER = 1;
constexpr uint16_t KILL_VALUE = 60;
constexpr int16_t SHIP_VALUE = 300;
constexpr uint8_t ENEMY_PILOT = 7;  // skill bonus word 7 AND 3 = 3: 44
constexpr uint8_t DOWN = 0x01;      // +26 bit 0, set by the damage code on a kill
constexpr uint8_t REACHED = 0x80;   // +29 bit 7
constexpr uint8_t CLOSE_ARMED = 0x01;  // +31 bit 0
constexpr uint16_t HOME_LANDING_AT = 0x5C98;

void cycle() {
  for (int phase = 0; phase < 4; ++phase) goal_update();
}

}  // namespace

TEST(MissionResultsRun, SweepFlownToTheResultFile) {
  kit::ResultsWorld rw;  // tables, ordnance classes, file name, realism state
  kit::SynthFlight& f = rw.f();
  kit::GoalWorld w{f};
  kit::SeamRecorder rec;
  rec.pass_built();
  rec.fake("world_detail_apply");
  rec.fake("slider_value");
  rec.result("plane_in_trouble", 0);
  shell_calls_reset();

  ds_wr8(kit::RSK_MISSION_TYPE_AT, 3);  // fighter sweep
  ds_wr8(kit::RSK_MISSION_KIND_AT, 1);  // not kind 0: the fuel weight does not count by itself
  ds_wr16(kit::RSK_FACTOR_AT, 50);
  kit::GoalWorld::nation_side(NATION_A, 0);
  kit::GoalWorld::nation_side(NATION_B, 1);
  w.aircraft_type(FIGHTER, 0, KILL_VALUE, "Hawk");
  w.ship_type(CRUISER, 0, 1, SHIP_VALUE);

  // Realism after the grace period: option 0 on but credited off, option 7
  // (the range) on, graded option 10 at 2 but credited at 1. Counted: 0 off,
  // 7 on, 10 at 1. s = w7 + 1 x w10 / 2 = 10 + 5 = 15 of t = 30:
  // percent 20 + 80 x 15 / 30 = 60. Option 6 (fuel) off: home is in reach.
  //                                    0  1  2  3  4  5  6  7  8  9 10
  const std::array<int8_t, 16> block = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2};
  const std::array<int8_t, 16> credited = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
  const std::array<int8_t, 16> weights = {10, 0, 0, 0, 0, 0, 0, 10, 0, 0, 10};
  rw.realism(block, credited, weights, 0);

  // The player and wingman (pair partners) sweep for the bandits; their
  // home a place of their side behind them, an own ground post beside it.
  const uint16_t mine = w.flight({.side = 0, .target_kind = 0});
  const uint16_t home = w.place({.kind = 1, .nation = NATION_A, .x = -2000});
  kit::GoalWorld::home(mine, 0, home);
  const uint16_t me = w.plane(mine, {.side = 0, .alt = 5000, .type = FIGHTER});
  const uint16_t wing = w.plane(mine, {.side = 0, .x = 1000, .alt = 5000, .type = FIGHTER, .partner = me});
  ds_wr16(static_cast<uint16_t>(me + 221), wing);
  w.player(me);
  w.flight_model(me, 1, 0);
  rw.ground({{.cls = 2, .pos = {-2000, 0, 0}}});
  const uint16_t bandits = w.flight({.side = 1});
  const uint16_t e1 = w.plane(bandits, {.side = 1, .x = 6000, .alt = 5000, .type = FIGHTER, .pilot = ENEMY_PILOT});
  const uint16_t e2 = w.plane(bandits, {.side = 1, .x = 20000, .alt = 5000, .type = FIGHTER, .pilot = ENEMY_PILOT});
  kit::GoalWorld::targets(mine, 0, {bandits});
  const uint16_t group = w.flight({.kind = 1, .side = 1});
  const uint16_t cruiser = w.ship(group, {.side = 1, .x = 200000, .type = CRUISER});

  results_init();
  goal_init();
  EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), 0);

  // The merge: both fighters within 24999 and armed (guns), the first within
  // 7999 (air contact), the bandits inside 50000 (target area reached).
  cycle();
  EXPECT_EQ(kit::GoalWorld::status(me, 29) & REACHED, REACHED);
  EXPECT_EQ(kit::GoalWorld::status(me, 31) & CLOSE_ARMED, CLOSE_ARMED);
  EXPECT_EQ(ds_rd8(KV_CONTACT_AIR), 1);

  // The fight, credited as the damage code credits it.
  auto& credit = shell_calls().kill_credit;
  credit(me, e1, kit::RSK_BULLET, 0, 0, 1);
  kit::GoalWorld::set_status(e1, 26, DOWN);
  credit(wing, e2, kit::RSK_BULLET, 0, 0, 1);
  kit::GoalWorld::set_status(e2, 26, DOWN);
  credit(me, cruiser, kit::RSK_BOMB, 0, 0, 0);      // heavy hit: half the value
  credit(me, cruiser, kit::RSK_BOMB, 0, 0, 0);      // its timer runs: no credit
  credit(wing, cruiser, kit::RSK_TORPEDO, 0, 0, 0); // the wingmen's own timer
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(cruiser + 120))), 1500);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(cruiser + 122))), 1500);

  // Home: nobody armed is near any more; the air contact stays (no distance
  // measured leaves it), so the world detail was switched once.
  ds_wr8(HOME_LANDING_AT, 1);
  kit::GoalWorld::position(me, -1500, 0, 0);
  kit::GoalWorld::position(wing, -1500, 500, 0);
  cycle();
  cycle();
  EXPECT_EQ(kit::GoalWorld::status(me, 31) & CLOSE_ARMED, 0);
  EXPECT_EQ(kit::GoalWorld::status(wing, 31) & CLOSE_ARMED, 0);
  EXPECT_EQ(ds_rd8(KV_CONTACT_ANY), 1);
  EXPECT_EQ(rec.of("world_detail_apply").size(), 1u);

  // Fate: on the ground at home, not shot down, unhurt; the nearest is the
  // own post (1000 against the enemy ship's 2 x 201500): home, code 116.
  const uint16_t fate = f.plant(kit::Bytes(10, 0));
  fate_record(fate);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(fate)), 116);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(fate + 2)), w.aircraft_rec(0) + 10);  // "Hawk"
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(fate + 6)), 0u);

  results_write();
  const kit::Bytes file = rw.file(kit::RSK_FILE);
  ASSERT_EQ(file.size(), 36u);
  const kit::SimOut o = kit::read_sim_out(file);
  // Sweep: a member reached the area; the bandits are wiped out (2 of 2
  // lost: fraction 2 x 1024 / 2 = 1024) with no own loss: outcome 2.
  EXPECT_EQ(o.outcome, 2);
  EXPECT_EQ(o.fate, 0);
  EXPECT_EQ(o.zero3, 0);
  EXPECT_EQ(o.aircraft_lost, 0);
  EXPECT_EQ(o.unused, (std::array<int16_t, 4>{-1, -1, -1, -1}));
  EXPECT_EQ(o.carrier_gone, 0);
  // Own: a plane, one ship hit; flight: two planes, two ship hits.
  EXPECT_EQ(o.own_targets, 0);
  EXPECT_EQ(o.own_ship_hits, 1);
  EXPECT_EQ(o.own_ships_sunk, 0);
  EXPECT_EQ(o.own_planes, 1);
  EXPECT_EQ(o.flt_targets, 0);
  EXPECT_EQ(o.flt_ship_hits, 2);
  EXPECT_EQ(o.flt_ships_sunk, 0);
  EXPECT_EQ(o.flt_planes, 2);
  // T = 50 x 1024 / 1024 = 50. Points: the player's kill 60 + 44 and half
  // the ship, 150: 254; the partner spares the wingman rule. Total
  // 254 + 2 x 50 + 10 (home landing) = 364; 60 % of it: 218.
  EXPECT_EQ(o.target_points, 50);
  EXPECT_EQ(o.score, 218);
}

}  // namespace test_flight_mission_results_run
