// The ship brains: moving a ship (turn, speed ramp and snap, the move),
// station keeping and its speed bands, the route and the stops, and the
// three states registered and driven through the brain executive.
#include <gtest/gtest.h>

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_ships.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/ship_brains.h"
#include "sim/ship_brains_test.h"

namespace test_sim_ship_brains {

namespace {

// Fields and places by their offsets, as the records' definitions give them.
constexpr uint16_t X = 4, Y = 8, HEADING = 20, TYPE = 25, BITS66 = 66, BRAIN = 74, FORM_X = 104, FORM_Y = 108;
constexpr uint16_t SPEED = 116, WHOLE = 118, F_WP_INDEX = 22;
constexpr uint16_t LAST_SPEED = 0x4330, ON_COURSE = 0x4332, DT = 0x711E;
constexpr uint16_t STATION = 0x065A, ROUTE = 0x066E, STOP = 0x0682;
constexpr uint16_t COUNT = 0x47F2, LIST = 0x47F6;
constexpr uint8_t TYPE_SHIP = 3;
constexpr int32_t ONE = 65536;  // one whole speed unit

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int32_t rd32s(uint16_t a) { return static_cast<int32_t>(ds_rd32(a)); }
int16_t rd16s(uint16_t a) { return static_cast<int16_t>(ds_rd16(a)); }

uint16_t g_route = 0;
std::vector<uint16_t> g_route_calls;
uint16_t fake_route(uint16_t cursor) {
  g_route_calls.push_back(cursor);
  return g_route;
}

// One ship group: a type-0 lead and two ships of type 3, all at rest at
// the origin heading 0, their states registered, the route faked.
struct Ships : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainFakes fakes;
  kit::ShipTypes types{f};
  uint16_t lead_rec = types.set(0, {.turn_rate = 0x4000, .cruise = 9, .accel = 0x7FFF});
  uint16_t ship_rec = types.set(TYPE_SHIP, {.turn_rate = 200, .cruise = 5, .accel = 64});
  kit::BrainWorld w = make_world();
  uint16_t group = w.flight(0), lead = w.lead(0), s0 = w.member(0, 0), s1 = w.member(0, 1);
  ship_wp_pos_fn saved = ship_wp_pos_set(fake_route);

  kit::BrainWorld make_world() {
    kit::plant_ship_states(kit::ShipSlot::act);
    ship_classes_register();
    return kit::BrainWorld(f, {{.kind = 1, .members = 2}});
  }
  void SetUp() override {
    g_route = 0;
    g_route_calls.clear();
    for (uint16_t s : {lead, s0, s1}) kit::ship_put(s, 0, 0, 0, 0);
    ds_wr8(at(s0, TYPE), TYPE_SHIP);
    ds_wr8(at(s1, TYPE), TYPE_SHIP);
  }
  void TearDown() override { ship_wp_pos_set(saved); }
  // The ship's type gets the acceleration a (whole units per nominal frame x 256).
  void accel(uint16_t rec, int16_t a) { ds_wr16(at(rec, 76), static_cast<uint16_t>(a)); }
  void turn_rate(uint16_t rec, int16_t r) { ds_wr16(at(rec, 72), static_cast<uint16_t>(r)); }
};

// ---- Registration ---------------------------------------------------------------

TEST_F(Ships, ThreeDescriptorsAndTheirRoutines) {
  ASSERT_EQ(ds_rd16(COUNT), 3);
  const uint16_t want[] = {STATION, ROUTE, STOP};
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ds_rd16(at(LIST, 2u * i)), want[i]);
    EXPECT_EQ(ds_rd16(at(want[i], 6)) & 0x8000, 0x8000);
  }
  // The far addresses the descriptors hold resolve to the three routines.
  EXPECT_EQ(codeptr_lookup(ds_rd32(at(STATION, 12))), &codeptr_thunk<ship_keep_station>);
  EXPECT_EQ(codeptr_lookup(ds_rd32(at(ROUTE, 12))), &codeptr_thunk<ship_follow_waypoints>);
  EXPECT_EQ(codeptr_lookup(ds_rd32(at(STOP, 12))), &codeptr_thunk<ship_stop>);
  EXPECT_EQ(codeptr_lookup_near(0x5410, 0x01E7), &codeptr_thunk<ship_keep_station>);
  EXPECT_EQ(codeptr_lookup_near(0x5410, 0x018C), &codeptr_thunk<ship_follow_waypoints>);
  EXPECT_EQ(codeptr_lookup_near(0x5410, 0x016E), &codeptr_thunk<ship_stop>);
}

TEST_F(Ships, FirstStateByType) {
  ship_brain_init(lead);
  ship_brain_init(s0);
  EXPECT_EQ(ds_rd16(at(lead, BRAIN)), ROUTE);
  EXPECT_EQ(ds_rd16(at(s0, BRAIN)), STATION);
  EXPECT_EQ(ship_group_marker(s1), lead);
  EXPECT_EQ(ship_group_marker(lead), lead);
}

// ---- Moving a ship ----------------------------------------------------------------

TEST_F(Ships, SpeedRampAndSnap) {
  struct Case {
    const char* what;
    int32_t s;
    int16_t v, acc, dt;
    int32_t want;
  } cases[] = {
      {"below: one step up", 2 * ONE, 5, 256, 256, 3 * ONE},
      {"half a frame step", 2 * ONE, 5, 256, 128, 2 * ONE + ONE / 2},
      {"reaching the whole value snaps", 4 * ONE + ONE / 2, 5, 256, 256, 5 * ONE},
      {"passing it snaps", 4 * ONE, 5, 1024, 256, 5 * ONE},
      {"above: one step down, fraction kept", 8 * ONE + ONE / 4, 5, 256, 256, 7 * ONE + ONE / 4},
      {"down past the value snaps", 6 * ONE, -2, 2048, 256, -2 * ONE},
      {"down through zero", ONE, -3, 512, 256, -ONE},
      {"equal: the fraction is dropped", 5 * ONE + ONE / 2, 5, 256, 256, 5 * ONE},
      {"equal below zero: -1.5 has the whole part -2", -ONE - ONE / 2, -2, 256, 256, -2 * ONE},
      {"at rest", 0, 0, 256, 256, 0},
  };
  for (const Case& c : cases) {
    ds_wr16(DT, static_cast<uint16_t>(c.dt));
    accel(ship_rec, c.acc);
    kit::ship_put(s0, 1000, 2000, 0, c.s);
    ship_steer(s0, 0, c.v);
    EXPECT_EQ(rd32s(at(s0, SPEED)), c.want) << c.what;
    const auto whole = static_cast<int16_t>(c.want >> 16);
    EXPECT_EQ(rd16s(LAST_SPEED), whole) << c.what;
    // Heading 0 is along +y: the move is the whole speed x dt / 256.
    EXPECT_EQ(rd32s(at(s0, X)), 1000) << c.what;
    EXPECT_EQ(rd32s(at(s0, Y)), 2000 + whole * c.dt / 256) << c.what;
    EXPECT_EQ(ds_rd8(ON_COURSE), 1) << c.what;
  }
}

TEST_F(Ships, TurnTowardTheAim) {
  // Headings: 0 along +y, 4000h toward -x, C000h (-4000h) toward +x.
  const uint16_t left = f.plant(std::vector<uint8_t>(12, 0)), right = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(left, static_cast<uint32_t>(-1000));
  ds_wr32(right, 1000);
  struct Case {
    const char* what;
    int16_t heading, rate;
    bool blocked;
    uint16_t aim;
    int16_t want;
    uint8_t on_course;
  } cases[] = {
      {"a step of the turn rate", 0, 100, false, left, 100, 0},
      {"the aim reached", 0x3F00, 0x200, false, left, 0x4000, 1},
      {"turning blocked: the heading stays", 0, 0x5000, true, left, 0, 0},
      {"blocked but already on the aim", 0x4000, 0x5000, true, left, 0x4000, 1},
      // A signed approach: from 6000h down toward -4000h the long way round.
      {"no wrap-around", 0x6000, 1000, false, right, 0x6000 - 1000, 0},
      {"no aim: the heading stays", 0x1234, 100, false, 0, 0x1234, 1},
  };
  for (const Case& c : cases) {
    turn_rate(ship_rec, c.rate);
    kit::ship_put(s0, 0, 0, c.heading, 0);
    ds_wr8(at(s0, BITS66), c.blocked ? 0x08 : 0xF7);
    ds_wr8(ON_COURSE, 0x55);
    ship_steer(s0, c.aim, 0);
    EXPECT_EQ(rd16s(at(s0, HEADING)), c.want) << c.what;
    EXPECT_EQ(ds_rd8(ON_COURSE), c.on_course) << c.what;
  }
}

// ---- Keeping station ---------------------------------------------------------------

// The lead at (1000, 2000) heading 0 at whole speed 7; s0's slot at offset
// (300, -500) is (1300, 1500) and its station point 65536 further along +y.
TEST_F(Ships, StationSpeedBands) {
  struct Case {
    const char* what;
    int32_t ahead;  // of the slot along the lead's heading
    int16_t want;
  } cases[] = {
      {"in its slot: 65536 from the point, the lead's speed", 0, 7},
      {"54613: backs off", 65536 - 54613, -21},
      {"54614", 65536 - 54614, 7},
      {"76458", 65536 - 76458, 7},
      {"76459: hurries", 65536 - 76459, 35},
  };
  accel(ship_rec, 0x7FFF);
  for (const Case& c : cases) {
    kit::ship_put(lead, 1000, 2000, 0, 7 * ONE + 123);
    kit::ship_put(s0, 1300, 1500 + c.ahead, 0, 0);
    ds_wr32(at(s0, FORM_X), 300);
    ds_wr32(at(s0, FORM_Y), static_cast<uint32_t>(-500));
    EXPECT_EQ(ship_keep_station(s0), 0);
    EXPECT_EQ(rd16s(at(s0, WHOLE)), c.want) << c.what;
    EXPECT_EQ(rd16s(LAST_SPEED), c.want) << c.what;
    EXPECT_EQ(rd16s(at(s0, HEADING)), 0) << c.what;  // the point is dead ahead
    EXPECT_EQ(ds_rd8(ON_COURSE), 1) << c.what;
  }
}

TEST_F(Ships, FarAheadSlowsThroughZero) {
  kit::ship_put(lead, 0, 0, 0, 4 * ONE);
  kit::ship_put(s0, 0, 30000, 0, 2 * ONE);  // 35536 from its point: -3 x 4 wanted
  std::vector<int32_t> seen;
  for (int i = 0; i < 80; ++i) {
    ship_keep_station(s0);
    seen.push_back(rd32s(at(s0, SPEED)));
  }
  // A quarter unit less every frame (64 x 256) down to -11.25, whose whole
  // part (the high word) is already -12: there it snaps to -12 exactly.
  EXPECT_EQ(seen[0], 2 * ONE - ONE / 4);
  EXPECT_EQ(seen[7], 0);
  EXPECT_EQ(seen[8], -ONE / 4);
  for (size_t i = 1; i < 52; ++i) EXPECT_EQ(seen[i], seen[i - 1] - ONE / 4) << i;
  EXPECT_EQ(seen[51], -11 * ONE);
  EXPECT_EQ(seen[52], -12 * ONE);
  EXPECT_EQ(seen.back(), -12 * ONE);
}

TEST_F(Ships, StopsWhenTheLeadStops) {
  class_reset();
  brain_set_state(at(s0, BRAIN), STATION);
  brain_set_state(at(lead, BRAIN), ROUTE);
  ship_keep_station(s0);
  EXPECT_EQ(ds_rd16(at(s0, BRAIN)), STATION);
  brain_set_state(at(lead, BRAIN), STOP);
  kit::ship_put(s0, 0, 0, 0, 0);
  ship_keep_station(s0);
  EXPECT_EQ(ds_rd16(at(s0, BRAIN)), STOP);
  // It still steered this frame: toward the point at the lead's speed 0.
  EXPECT_EQ(rd32s(at(s0, SPEED)), 0);
  EXPECT_EQ(ds_rd8(ON_COURSE), 1);
}

// ---- The route and the stop ----------------------------------------------------------

TEST_F(Ships, FollowTheRoute) {
  const uint16_t wp = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(wp, static_cast<uint32_t>(-5000));
  class_reset();
  brain_set_state(at(lead, BRAIN), ROUTE);
  g_route = wp;
  EXPECT_EQ(ship_follow_waypoints(lead), 0);
  EXPECT_EQ(g_route_calls, std::vector<uint16_t>{at(group, F_WP_INDEX)});
  EXPECT_EQ(rd32s(at(lead, SPEED)), 9 * ONE);  // the type's cruise speed
  EXPECT_EQ(rd16s(at(lead, HEADING)), 0x4000);
  EXPECT_EQ(ds_rd16(at(lead, BRAIN)), ROUTE);

  // The route ends: a moving ship slows once at its acceleration and stops.
  accel(lead_rec, 256);
  g_route = 0;
  ship_follow_waypoints(lead);
  EXPECT_EQ(rd32s(at(lead, SPEED)), 8 * ONE);
  EXPECT_EQ(rd16s(at(lead, HEADING)), 0x4000);
  EXPECT_EQ(ds_rd16(at(lead, BRAIN)), STOP);

  // A ship at rest enters the stop state without a move.
  brain_set_state(at(lead, BRAIN), ROUTE);
  kit::ship_put(lead, 10, 20, 0x100, 0);
  ds_wr16(LAST_SPEED, 0x7777);
  ship_follow_waypoints(lead);
  EXPECT_EQ(ds_rd16(at(lead, BRAIN)), STOP);
  EXPECT_EQ(ds_rd16(LAST_SPEED), 0x7777);
}

TEST_F(Ships, StopSlowsWithoutTurning) {
  kit::ship_put(s0, 0, 0, 0x300, 3 * ONE);
  turn_rate(ship_rec, 0x4000);
  accel(ship_rec, 256);
  EXPECT_EQ(ship_stop(s0), 0);
  EXPECT_EQ(rd32s(at(s0, SPEED)), 2 * ONE);
  EXPECT_EQ(rd16s(at(s0, HEADING)), 0x300);
  EXPECT_EQ(ds_rd8(ON_COURSE), 1);
  for (int i = 0; i < 4; ++i) ship_stop(s0);
  EXPECT_EQ(rd32s(at(s0, SPEED)), 0);
  // At rest nothing moves.
  ds_wr16(LAST_SPEED, 0x7777);
  ship_stop(s0);
  EXPECT_EQ(ds_rd16(LAST_SPEED), 0x7777);
}

// ---- Through the executive ----------------------------------------------------------

TEST_F(Ships, GroupThroughTheExecutive) {
  const uint16_t wp = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(at(wp, 4), 400000);  // dead ahead
  g_route = wp;
  accel(ship_rec, 0x7FFF);
  ds_wr32(at(s0, FORM_X), 2000);
  ds_wr32(at(s1, FORM_X), static_cast<uint32_t>(-2000));
  kit::ship_put(s0, 2000, 0, 0, 0);
  kit::ship_put(s1, -2000, 0, 0, 0);
  class_reset();
  for (uint16_t s : {lead, s0, s1}) ship_brain_init(s);
  for (int frame = 0; frame < 3; ++frame) world_ai_update();
  // The lead runs at its cruise speed 9 (3 frames: y 27); the ships, in
  // their slots, take the speed the lead has after its own move.
  EXPECT_EQ(rd32s(at(lead, Y)), 27);
  EXPECT_EQ(rd32s(at(s0, Y)), 27);
  EXPECT_EQ(rd32s(at(s1, Y)), 27);
  EXPECT_EQ(rd16s(at(s0, WHOLE)), 9);

  g_route = 0;  // the route ends: the lead stops, its ships with it
  world_ai_update();
  EXPECT_EQ(ds_rd16(at(lead, BRAIN)), STOP);
  EXPECT_EQ(ds_rd16(at(s0, BRAIN)), STOP);
  EXPECT_EQ(ds_rd16(at(s1, BRAIN)), STOP);
}

}  // namespace

}  // namespace test_sim_ship_brains
