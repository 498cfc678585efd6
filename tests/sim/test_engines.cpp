// Fuel use of every plane and the player's engine model: leaks, gauges,
// fuel and damage states, twin throttles, full-model warnings, heat,
// engine failure and the pilot's injury.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/mem.h"
#include "flight/messages.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_shell_calls.h"
#include "sim/damage_load.h"
#include "sim/damage_zones.h"
#include "sim/death.h"
#include "sim/engines.h"
#include "sim/fmd_rec.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "sim/waypoints.h"
#include "world/flight_services.h"

namespace test_sim_engines {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
// Reads the word as signed, so a value that slipped below zero shows up as negative and not as a
// large number.
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }

// What the engine model called outside, in order.
struct Outside {
  char what;  // 's' sound, 'p' palette effect, 'c' messages cleared
  std::vector<int64_t> args;
};
// A global, because the recorders are plain functions placed in a call table and have no fixture
// to write to. The fixture's constructor empties it for each test.
std::vector<Outside> g_outside;
int16_t rec_play(int16_t type, uint16_t position, uint16_t velocity, int16_t own) {
  g_outside.push_back({'s', {type, position, velocity, own}});
  return 0;
}
// The enable value is stored as the second argument, which is the one count() can filter on.
void rec_pal_fx(uint16_t i, uint8_t enable, int16_t target) { g_outside.push_back({'p', {i, enable, target}}); }
void rec_clear() { g_outside.push_back({'c', {}}); }

// Fuel rates of the two planted models. At throttle 1024 a whole step burns twice the rate, 200
// from tank 1 or 400 from tank 2.
constexpr int16_t FUEL1 = 100, FUEL2 = 200;

struct Engines : ::testing::Test {
  kit::DamageGame d;
  kit::FlightRecorder flight;
  kit::ShellRecorder shell;
  Engines() {
    g_outside.clear();
    // The recorders replace the game's routines, so sounds, palette effects and message clearing
    // end up in g_outside. The order of the three entries must match the table's fields.
    engine_calls = {rec_play, rec_pal_fx, rec_clear};
    d.model(0, kit::plane_damage_file(0x0102, 1024, 1024, FUEL1, FUEL2, {{0, 0, 0}, {0, 300, 0}}));
    // Model 1 is the one used by the tests that need a second engine; they ask for it with slot 1.
    d.model(1, kit::plane_damage_file(0x0203, 1024, 1024, FUEL1, FUEL2, {{-200, 0, 0}, {200, 0, 0}, {0, 300, 0}}));
    damage_reset();
    // Drops whatever the set-up above recorded, so the tests count their own calls only.
    flight.clear();
  }
  // Tank 1 is the main tank and tank 2 the drop tank. Here and in power() a k other than 1 selects
  // the second.
  static uint16_t tank(uint16_t p, int k) { return at(kit::damage_state(p), k == 1 ? DS_TANK1 : DS_TANK2); }
  static uint16_t power(uint16_t p, int k) { return at(p, PLANE_FM + (k == 1 ? FM_POWER1 : FM_POWER2)); }
  // A negative arg1 matches every call of that kind. Otherwise the second argument must be equal,
  // so count('p', 1) gives the fades out and count('p', 0) the fades in.
  static size_t count(char what, int64_t arg1 = -1) {
    size_t n = 0;
    for (const Outside& o : g_outside)
      if (o.what == what && (arg1 < 0 || (o.args.size() > 1 && o.args[1] == arg1))) ++n;
    return n;
  }
};

// tank 2 then tank 1 lose 2 x dt_scale((T x rate) >> 10) each step.
TEST_F(Engines, TheDropTankBurnsFirst) {
  // Throttle 1024 cancels the shift by 10, (1024 x 200) >> 10 = 200, so the expected losses are
  // plain multiples of the rates.
  const uint16_t p = d.plane({.tank_flag = 1, .fuel = 100, .throttle = 1024});
  ASSERT_EQ(ds_rd32(tank(p, 1)), 0x8000000u);
  ASSERT_EQ(ds_rd32(tank(p, 2)), 0x4800000u);
  fuel_use();
  EXPECT_EQ(ds_rd32(tank(p, 1)), 0x8000000u);
  EXPECT_EQ(i32(tank(p, 2)), 0x4800000 - 2 * FUEL2);
  // A step wants 400 but only 300 is left. The missing 100 is not taken from tank 1, which starts
  // to burn on the next step.
  ds_wr32(tank(p, 2), 300);
  fuel_use();  // the rest of the drop tank, not below 0
  EXPECT_EQ(i32(tank(p, 2)), 0);
  EXPECT_EQ(ds_rd32(tank(p, 1)), 0x8000000u);
  // Half of the usual 256, so tank 1 loses 2 x 50 = 100 instead of 200.
  ds_wr16(KV_DT, 128);  // half a frame burns half
  fuel_use();
  EXPECT_EQ(i32(tank(p, 1)), 0x8000000 - FUEL1);
  EXPECT_EQ(i16(at(p, PLANE_THROTTLE)), 1024);
}

// At throttle 512 a step burns 2 x ((512 x 100) >> 10) = 100, which is why a tank of 50 runs dry.
// An empty tank cuts the player's throttle to 0, while a computer plane keeps its 512. The low
// fuel limit lies just under a twentieth of the full 8000000h: 134217728 / 20 = 6710886.4, so
// 6710885 is low and 6710886 is not.
TEST_F(Engines, FuelOfThePlayerDeadPlanesAndLowFuel) {
  struct Case {
    const char* what;
    bool player, fuel_switch, dead;
    int32_t tank1, tank2;
    int32_t want1;
    int16_t want_throttle;
    bool low;
  } cases[] = {
      {"player, switch off", true, false, false, 0x8000000, 0, 0x8000000, 512, false},
      {"player, switch on", true, true, false, 0x8000000, 0, 0x8000000 - 100, 512, false},
      {"player runs dry", true, true, false, 50, 0, 0, 0, true},
      {"player already dry", true, true, false, 0, 0, 0, 0, true},
      {"computer runs dry", false, false, false, 50, 0, 0, 512, true},
      {"dead plane", false, false, true, 50, 0, 50, 512, false},
      {"low fuel at 6710885", false, false, false, 6710885 + 100, 0, 6710885, 512, true},
      {"not low above", false, false, false, 6710886 + 100, 0, 6710886, 512, false},
  };
  for (const Case& c : cases) {
    // Forgets the player's plane of the case before, so the computer cases do not run as the
    // player.
    ds_wr16(KV_PLAYER_PLANE, 0);
    const uint16_t p = d.plane({.player = c.player, .throttle = 512});
    ds_wr32(tank(p, 1), static_cast<uint32_t>(c.tank1));
    ds_wr32(tank(p, 2), static_cast<uint32_t>(c.tank2));
    ds_wr8(KV_REALISM_FUEL, c.fuel_switch ? 1 : 0);
    // A plane that is out is skipped altogether: its 50 units stay and the low fuel flag is not
    // set.
    if (c.dead) ds_wr8(at(p, OBJ_FLAGS26), OBJ26_OUT);
    fuel_use();
    EXPECT_EQ(i32(tank(p, 1)), c.want1) << c.what;
    EXPECT_EQ(i16(at(p, PLANE_THROTTLE)), c.want_throttle) << c.what;
    EXPECT_EQ((ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_LOW_FUEL) != 0, c.low) << c.what;
  }
}

TEST_F(Engines, GaugesRunWithTheFuelSwitchOff) {
  const uint16_t p = d.plane({.player = true, .tank_flag = 1, .fuel = 100, .throttle = 255});
  ds_wr8(KV_REALISM_FUEL, 0);
  // fuel_use() burns nothing here, and the gauges are still filled by the engine update, which
  // must not depend on the switch. The shift by 17 scales 8000000h to 1024 and 4800000h to 576.
  fuel_use();
  player_engine_update();
  EXPECT_EQ(ds_rd32(tank(p, 1)), 0x8000000u);
  EXPECT_EQ(ds_rd32(tank(p, 2)), 0x4800000u);
  EXPECT_EQ(i16(KV_GAUGE_TANK1), 0x8000000 >> 17);
  EXPECT_EQ(i16(KV_GAUGE_TANK2), 0x4800000 >> 17);
}

// Advice for low fuel is given once: lamp bit 80h records it and holds it back the next time. The
// dry tank advice needs both the drop tank flag and an empty tank 2. Damage above 256 marks the
// display as changed, but the shown level moves only from 500 on, in steps of 175: 500 gives 1,
// 675 gives 2 and 850 gives 3.
TEST_F(Engines, FuelAdviceAndTheDamageDisplay) {
  struct Case {
    const char* what;
    int32_t tank1, tank2;
    uint8_t lamps, flags26;
    int16_t accumulated;
    uint8_t out, no_fuel, low, dry, lamps_after;
    int16_t shown;
    uint8_t changed;
  } cases[] = {
      {"both empty", 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 9, 0},
      {"low, first time", 6710885, 0, 0, 0, 257, 0, 0, 1, 0, 0x80, 9, 1},
      {"low, advice given", 6710885, 0, 0x80, 0, 499, 0, 0, 0, 0, 0x80, 9, 1},
      {"drop tank dry", 0x8000000, 0, 0, OBJ26_DROP_TANK, 500, 0, 0, 0, 1, 0, 1, 1},
      {"no drop tank", 0x8000000, 0, 0, 0, 675, 0, 0, 0, 0, 0, 2, 1},
      {"drop tank left", 0x8000000, 1, 0, OBJ26_DROP_TANK, 850, 0, 0, 0, 0, 0, 3, 1},
      {"little damage", 0x8000000, 0, 0, 0, 256, 0, 0, 0, 0, 0, 9, 0},
  };
  for (const Case& c : cases) {
    const uint16_t p = d.plane({.player = true});
    ds_wr32(tank(p, 1), static_cast<uint32_t>(c.tank1));
    ds_wr32(tank(p, 2), static_cast<uint32_t>(c.tank2));
    ds_wr8(at(p, OBJ_FLAGS26), c.flags26);
    ds_wr16(at(kit::damage_state(p), DS_ACCUMULATED), static_cast<uint16_t>(c.accumulated));
    // Clears the results of the previous case, since a byte left at 1 would look like fresh
    // advice.
    for (uint16_t b : {KV_OUT_OF_FUEL, KV_ADVICE_NO_FUEL, KV_ADVICE_LOW_FUEL, KV_ADVICE_TANK_DRY, KV_DAMAGE_CHANGED})
      ds_wr8(b, 0);
    ds_wr8(KV_ENGINE_LAMPS, c.lamps);
    // No case produces a level of 9, so a 9 afterwards means the level was not written.
    ds_wr16(KV_DAMAGE_SHOWN1, 9);
    ds_wr16(KV_DAMAGE_SHOWN2, 9);
    // Full oil keeps the oil lamp dark, so the exact comparison of the lamps sees the fuel lamp
    // alone.
    ds_wr16(KV_ENGINE1_OIL_TEMP, 0x7FFF);
    player_engine_update();
    EXPECT_EQ(ds_rd8(KV_OUT_OF_FUEL), c.out) << c.what;
    EXPECT_EQ(ds_rd8(KV_ADVICE_NO_FUEL), c.no_fuel) << c.what;
    EXPECT_EQ(ds_rd8(KV_ADVICE_LOW_FUEL), c.low) << c.what;
    EXPECT_EQ(ds_rd8(KV_ADVICE_TANK_DRY), c.dry) << c.what;
    EXPECT_EQ(ds_rd8(KV_ENGINE_LAMPS), c.lamps_after) << c.what;
    EXPECT_EQ(i16(KV_DAMAGE_SHOWN1), c.shown) << c.what;
    EXPECT_EQ(i16(KV_DAMAGE_SHOWN2), c.shown) << c.what;
    EXPECT_EQ(ds_rd8(KV_DAMAGE_CHANGED), c.changed) << c.what;
  }
}

TEST_F(Engines, LeaksDrainUntilEmpty) {
  const uint16_t p = d.plane({.player = true, .fuel = 100});
  ds_wr8(KV_LEAK_OIL1, 1);
  ds_wr8(KV_LEAK_OIL2, 1);
  ds_wr8(KV_LEAK_FUEL, 1);
  ds_wr16(KV_ENGINE1_OIL_TEMP, 10);
  // One step leaks 182 x 1024 units of fuel, which leaves 5. The next step wants far more than
  // that and must stop at 0.
  ds_wr32(tank(p, 1), 182 * 1024 + 5);
  player_engine_update();
  // Oil leaks 6 a step: 10, 4, then 0 and not -2. A leak ends itself when its store reaches 0, so
  // the flag of oil 1 clears while oil 2, still nearly full, goes on leaking.
  EXPECT_EQ(i16(KV_ENGINE1_OIL_TEMP), 4);
  EXPECT_EQ(i16(KV_ENGINE2_OIL_TEMP), 0x7FFF - 6);
  EXPECT_EQ(i32(tank(p, 1)), 5);
  EXPECT_EQ(ds_rd8(KV_ENGINE_LAMPS) & LAMP_OIL1, LAMP_OIL1);  // oil 1 at most 7CFFh
  player_engine_update();
  EXPECT_EQ(i16(KV_ENGINE1_OIL_TEMP), 0);
  EXPECT_EQ(ds_rd8(KV_LEAK_OIL1), 0);
  EXPECT_EQ(ds_rd8(KV_LEAK_OIL2), 1);
  EXPECT_EQ(i32(tank(p, 1)), 0);
  EXPECT_EQ(ds_rd8(KV_LEAK_FUEL), 0);
}

// The second throttle follows the oil of engine 2 compared with engine 1. With half the oil it
// gets half of 200, which is 100; with more oil it gets the whole 200; with equal oil the planted
// 77 stays. The first throttle is left alone in all three cases.
TEST_F(Engines, TwinThrottlesFollowTheOil) {
  struct Case {
    int16_t oil1, oil2, want;
  } cases[] = {{0x7FFF, 0x4000, 100}, {0x4000, 0x7FFF, 200}, {0x5000, 0x5000, 77}};
  for (const Case& c : cases) {
    const uint16_t p = d.plane({.slot = 1, .player = true, .fuel = 100, .throttle = 200});
    ds_wr16(at(p, PLANE_THROTTLE2), 77);
    ds_wr16(KV_ENGINE1_OIL_TEMP, static_cast<uint16_t>(c.oil1));
    ds_wr16(KV_ENGINE2_OIL_TEMP, static_cast<uint16_t>(c.oil2));
    player_engine_update();
    EXPECT_EQ(i16(at(p, PLANE_THROTTLE2)), c.want) << c.oil1 << " " << c.oil2;
    EXPECT_EQ(i16(at(p, PLANE_THROTTLE)), 200);
  }
}

TEST_F(Engines, FullModelWarningsAndSpeedAdvice) {
  const uint16_t p = d.plane({.player = true, .fuel = 100});
  const uint16_t fmd = ds_rd16(at(p, PLANE_FM + FM_FMD));
  ds_wr8(KV_REALISM_FM_MODE, REALISM_FM_FULL);
  ds_wr8(KV_REALISM_DAMAGE, 1);
  // Near the limit gives a warning and no break-up; the flag for being over the limit is tested
  // with ShootDown below.
  ds_wr8(at(p, PLANE_FM + FM_FLAGS), FMF_NEAR_LIMIT);
  ds_wr16(at(fmd, FMD_FAST_ROLL), 300);
  ds_wr16(at(fmd, FMD_FAST_ALL), 400);
  // One above the roll limit of 300 and still under the second limit of 400, so just the first
  // advice may appear.
  ds_wr16(at(p, PLANE_FORWARD_SPEED), 301);
  player_engine_update();
  EXPECT_EQ(flight.of(kit::FlightCallKind::WarnTick).size(), 1u);
  EXPECT_EQ(flight.of(kit::FlightCallKind::WarnTick)[0].args[0], KV_WARN_STRESS);
  EXPECT_EQ(ds_rd8(KV_ADVICE_SPEED1), 1);
  EXPECT_EQ(ds_rd8(KV_ADVICE_SPEED2), 0);
  ds_wr16(at(p, PLANE_FORWARD_SPEED), 401);
  ds_wr8(KV_REALISM_FM_MODE, 1);  // not the full model: no warning, no advice
  // Cleared by hand, so that a 1 afterwards could come only from the next update.
  ds_wr8(KV_ADVICE_SPEED1, 0);
  flight.clear();
  player_engine_update();
  EXPECT_TRUE(flight.calls().empty());
  EXPECT_EQ(ds_rd8(KV_ADVICE_SPEED1), 0);
  ds_wr8(KV_REALISM_FM_MODE, REALISM_FM_FULL);
  // Speed 401 would exceed a limit of 300, but a limit of 0 switches that advice off. The second
  // limit of 400 still applies and gives its own advice.
  ds_wr16(at(fmd, FMD_FAST_ROLL), 0);  // 0: no limit
  player_engine_update();
  EXPECT_EQ(ds_rd8(KV_ADVICE_SPEED1), 0);
  EXPECT_EQ(ds_rd8(KV_ADVICE_SPEED2), 1);
}

// Full throttle with full oil: u = 255 + 255 - 255 > 244.
TEST_F(Engines, FullThrottleHeatsTheEngine) {
  const uint16_t p = d.plane({.player = true, .fuel = 100, .throttle = 255});
  ds_wr8(KV_REALISM_ENGINES, 1);
  std::vector<int> losses;
  // The power the planted model starts with. It is followed step by step, so each loss is recorded
  // with the step at which it happened.
  int16_t before = 1024;
  for (int step = 1; step <= 560; ++step) {
    player_engine_update();
    const int16_t temp = i16(at(KV_ENGINE1_OIL_TEMP, 2));
    // The temperature starts at 512 and gains 10 a step until it is held at 5000, which step 449
    // reaches: 512 + 4490 = 5002. The lamp and the advice come on at step 116 with 1672, since
    // step 115 gives 1662 and the limit is 1666.
    ASSERT_EQ(temp, std::min(5000, 512 + 10 * step)) << step;
    ASSERT_EQ((ds_rd8(KV_ENGINE_LAMPS) & LAMP_HOT1) != 0, temp > 1666) << step;
    ASSERT_EQ(ds_rd8(KV_ADVICE_HOT), temp > 1666 ? 1 : 0) << step;
    if (i16(power(p, 1)) != before) losses.push_back(step);
    // Each loss is a fixed 102 and not a share of what is left. Eight losses leave 1024 - 816 =
    // 208, above the 124 at which an engine starts to fail.
    ASSERT_EQ(before - i16(power(p, 1)), i16(power(p, 1)) != before ? 102 : 0) << step;
    before = i16(power(p, 1));
  }
  // Above 2500 from step 199 on; then every 12800 time units (50 steps).
  EXPECT_EQ(losses, (std::vector<int>{199, 249, 299, 349, 399, 449, 499, 549}));
  // Cooling: throttle 0 and oil 7FFFh give u = 0 < 232.
  ds_wr16(at(p, PLANE_THROTTLE), 0);
  // So little heat is left that one step of cooling must stop at 0 instead of going negative.
  ds_wr16(at(KV_ENGINE1_OIL_TEMP, 2), 5);
  player_engine_update();
  EXPECT_EQ(i16(at(KV_ENGINE1_OIL_TEMP, 2)), 0);
  EXPECT_EQ(ds_rd8(KV_ENGINE_LAMPS) & LAMP_HOT1, 0);
}

TEST_F(Engines, WithoutTheEngineModelTheLampsGoOut) {
  d.plane({.player = true, .fuel = 100, .throttle = 255});
  // The hot lamps belong to the engine model and are put out when it is off. The low fuel lamp is
  // not part of it and has to survive.
  ds_wr8(KV_ENGINE_LAMPS, LAMP_HOT1 | LAMP_HOT2 | LAMP_LOW_FUEL);
  player_engine_update();
  EXPECT_EQ(ds_rd8(KV_ENGINE_LAMPS), LAMP_LOW_FUEL);
  // Full throttle leaves the starting temperature of 512 unchanged while the model is off.
  EXPECT_EQ(i16(at(KV_ENGINE1_OIL_TEMP, 2)), 0x200);
}

// Power from 1 to 124 counts as failing; 125 is still healthy and 0 has already quit. Both ends of
// the range are tried, one on each engine.
TEST_F(Engines, AnEngineAtLowPowerQuitsLater) {
  struct Case {
    int engine;
    int16_t power;
    bool failing;
  } cases[] = {{1, 124, true}, {2, 1, true}, {1, 125, false}, {2, 0, false}};
  for (const Case& c : cases) {
    const uint16_t p = d.plane({.slot = 1, .player = true, .fuel = 100});
    // Sets the deadlines back to FFFFFFFFh, which means none, so one case cannot shorten the next.
    damage_reset();
    flight.clear();
    const uint16_t pw = power(p, c.engine), deadline = c.engine == 1 ? KV_QUIT_DEADLINE1 : KV_QUIT_DEADLINE2;
    ds_wr16(pw, static_cast<uint16_t>(c.power));
    ds_wr32(KV_ENGINE_SIM_TIME, 1000);
    player_engine_update();
    // The deadline is the current time plus 76800, which is 300 steps of 256. It is set together
    // with one warning.
    EXPECT_EQ(ds_rd32(deadline), c.failing ? 1000u + 76800u : 0xFFFFFFFFu) << c.engine << " " << c.power;
    EXPECT_EQ(flight.of(kit::FlightCallKind::WarnTick).size(), c.failing ? 1u : 0u);
    // Exactly at the deadline the engine still runs; it quits one unit later.
    ds_wr32(KV_ENGINE_SIM_TIME, 1000 + 76800);
    player_engine_update();
    EXPECT_EQ(i16(pw), c.power);
    ds_wr32(KV_ENGINE_SIM_TIME, 1000 + 76801);
    player_engine_update();
    EXPECT_EQ(i16(pw), c.failing ? 0 : c.power) << c.engine << " " << c.power;
    // 3 - engine picks the other engine, 2 for 1 and 1 for 2, whose power must not change.
    EXPECT_EQ(i16(power(p, 3 - c.engine)), 1024);
    if (!c.failing) continue;
    flight.clear();
    player_engine_update();  // quit: no longer in the range, no warning
    for (const kit::FlightCall& w : flight.of(kit::FlightCallKind::WarnTick)) EXPECT_NE(w.args[0], KV_WARN_ENGINE);
  }
}

// The pilot fades out and in; the fade after stage 7 is the last.
TEST_F(Engines, InjuryFadesUntilTheMissionEnds) {
  struct Case {
    int16_t stage;
    size_t fades;
  } cases[] = {{0, 8}, {7, 1}};
  for (const Case& c : cases) {
    d.plane({.player = true, .fuel = 100});
    g_outside.clear();
    flight.clear();
    // Injury 1 starts the sequence. Phase and timer are zeroed so that a case does not continue
    // the fade of the one before.
    ds_wr8(KV_INJURY, 1);
    ds_wr16(KV_INJURY_STAGE, static_cast<uint16_t>(c.stage));
    ds_wr8(KV_INJURY_PHASE, 0);
    ds_wr32(KV_INJURY_TIMER, 0);
    int steps = 0;
    // The bound ends the loop if the end request never comes; the checks below then fail instead
    // of the test hanging.
    while (flight.of(kit::FlightCallKind::EndRequest).empty() && steps < 10000) {
      player_engine_update();
      ++steps;
    }
    // From stage 0 there are eight fades out, one for each of the stages 0 to 7. The last one is
    // not followed by a fade in, so those number seven. From stage 7 it is one and none.
    EXPECT_EQ(count('p', 1), c.fades) << c.stage;
    EXPECT_EQ(count('p', 0), c.fades - 1) << c.stage;
    ASSERT_FALSE(g_outside.empty());
    // The last fade-out is the deep one.
    const Outside& last = g_outside.back();
    EXPECT_EQ(last.args, (std::vector<int64_t>{12, 1, 0x4000}));
    EXPECT_EQ(flight.of(kit::FlightCallKind::EndRequest).size(), 1u);
    EXPECT_EQ(flight.of(kit::FlightCallKind::EndRequest)[0].args[0], 1);
    // Injury 2 marks the sequence as finished, which is why the hundred further updates below add
    // no calls.
    EXPECT_EQ(ds_rd8(KV_INJURY), 2);
    EXPECT_EQ(i16(KV_INJURY_STAGE), 8);
    if (c.stage == 7) {
      // The first step starts the fade. 4400 / 256 is a little over 17, so the timer needs 18 more
      // steps to run out.
      EXPECT_EQ(steps, 1 + 18);  // 4400 counted down by 256 a step
    }
    const size_t calls = g_outside.size();
    for (int i = 0; i < 100; ++i) player_engine_update();  // ended: nothing more
    EXPECT_EQ(g_outside.size(), calls);
    EXPECT_EQ(flight.of(kit::FlightCallKind::EndRequest).size(), 1u);
  }
}

TEST_F(Engines, AShotDownPlayerKeepsOnlyTheInjury) {
  const uint16_t p = d.plane({.player = true, .fuel = 100});
  ds_wr8(KV_PLAYER_DOWN, 1);
  ds_wr8(KV_INJURY, 1);
  // A marker value: it would be overwritten if the gauges were still updated.
  ds_wr16(KV_GAUGE_TANK1, 77);
  // Power 50 lies in the failing range and would normally set a quit deadline. The deadline stays
  // at none because the update ends before the engine part.
  ds_wr16(power(p, 1), 50);
  player_engine_update();
  EXPECT_EQ(count('p'), 1u);
  EXPECT_EQ(i16(KV_GAUGE_TANK1), 77);
  EXPECT_EQ(ds_rd32(KV_QUIT_DEADLINE1), 0xFFFFFFFFu);
}

// The player goes down through plane_shoot_down (crew 4001h): a
// going-down state to enter, high enough not to crash at once, and a
// mission kind in which nobody bails out.
struct ShootDown : Engines {
  uint16_t p = 0;
  // The base constructor has already planted the models and recorders, so the plane can be made
  // here. The state is planted before a test can send the plane down.
  ShootDown() {
    kit::plant_state(KV_STATE_GOING_DOWN, {.scratch = 12});
    ds_wr8(KV_MISSION_KIND, 5);
    p = d.plane({.player = true, .fuel = 100});
    ds_wr32(at(p, OBJ_ALT), 100000);
  }
  bool down() const { return (ds_rd8(at(p, OBJ_FLAGS26)) & OBJ26_DOWN) != 0; }
};

TEST_F(ShootDown, TheRequestSendsThePlayerDownOnce) {
  ds_wr8(KV_SHOOT_DOWN_REQ, 1);
  player_engine_update();
  EXPECT_TRUE(down());
  EXPECT_EQ(ds_rd8(KV_PLAYER_DOWN), 1);
  // Shot down: the engine model stops after the injury step.
  ds_wr16(KV_GAUGE_TANK1, 77);
  player_engine_update();
  EXPECT_EQ(i16(KV_GAUGE_TANK1), 77);
}

TEST_F(ShootDown, TheFullModelBreaksTheAirframeOverTheLimit) {
  ds_wr8(KV_REALISM_FM_MODE, REALISM_FM_FULL);
  ds_wr8(KV_REALISM_DAMAGE, 1);
  ds_wr8(at(p, PLANE_FM + FM_FLAGS), FMF_OVER_LIMIT);
  player_engine_update();
  EXPECT_TRUE(down());
  // The messages are cleared before the sound is played, and nothing else is called. The sound is
  // of type 1, at the plane's own position, without a velocity and marked as the player's own.
  ASSERT_EQ(g_outside.size(), 2u);
  EXPECT_EQ(g_outside[0].what, 'c');
  EXPECT_EQ(g_outside[1].what, 's');
  EXPECT_EQ(g_outside[1].args, (std::vector<int64_t>{1, at(p, OBJ_POS), 0, 1}));
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<int64_t>{kit::ShellRecorder::str_text(1, 55), 3, 0}));
  // Breaking up replaces the stress warning; the two do not occur in the same step.
  EXPECT_TRUE(flight.of(kit::FlightCallKind::WarnTick).empty());
}

// Through the game's own table the break-up clears both message lines
// before its message, whatever they showed; without the flight shell's
// routine it stops.
TEST_F(ShootDown, TheBreakUpClearsBothMessageLinesThroughTheGameTable) {
  const uint16_t top = KV_MSG_TOP + MSG_PRIO, bottom = KV_MSG_BOTTOM + MSG_PRIO;
  // Two different priorities, so the erase value found in both afterwards cannot have been there
  // before.
  ds_wr16(top, 2);
  ds_wr16(bottom, 5);
  ds_wr8(KV_REALISM_FM_MODE, REALISM_FM_FULL);
  ds_wr8(at(p, PLANE_FM + FM_FLAGS), FMF_OVER_LIMIT);
  // With this entry empty the update must stop with a fatal message. run() catches it, and the
  // plane is not down yet because the clearing comes before the shoot-down.
  engine_calls.msg_clear_all = nullptr;
  EXPECT_EQ(d.f().run([] { player_engine_update(); }).fatal, "msg_clear_all is not ported");
  EXPECT_FALSE(down());

  // The reset puts the game's own table back, which also undoes the null entry. The next line
  // keeps its clearing routine and swaps the sound and palette entries for the recorders again;
  // the right side is read before the table is overwritten.
  engine_calls_reset();
  engine_calls = {rec_play, rec_pal_fx, engine_calls.msg_clear_all};
  player_engine_update();
  EXPECT_TRUE(down());
  EXPECT_EQ(i16(top), MSG_PRIO_ERASE);
  EXPECT_EQ(i16(bottom), MSG_PRIO_ERASE);
}

}  // namespace

}  // namespace test_sim_engines
