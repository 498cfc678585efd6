// Flight task states: entering `path` and acting it, the next-task choice,
// the cover-list search, flying to and orbiting points, the return home
// and the registration of the flight-state routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_tasks.h"
#include "kit/kit_waypoints.h"
#include "sim/brain_exec.h"
#include "sim/flight_tasks.h"
#include "sim/elements.h"

namespace test_sim_flight_tasks {

namespace {

constexpr uint16_t BRAIN = 74, SCRATCH = 84, PATH = 0x03B8;
constexpr uint16_t X = 4, Y = 8, ALT = 12, PITCH = 16, HEADING = 20, F26 = 26, F27 = 27, SIDE = 38, THROTTLE = 178, FMREQ = 193;
constexpr uint16_t F_TASK = 2, F_COVER_N = 14, F_COVER = 16, F_WP = 22, F58 = 58, F59 = 59, F_ESCORTED = 62, F_COVER_KIND = 67;
constexpr uint16_t TASK_TARGET = 0x402E;
constexpr double PI = 3.14159265358979323846;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int32_t rd32(uint16_t b, uint16_t o) { return static_cast<int32_t>(ds_rd32(at(b, o))); }

TEST(FlightTasks, PathEnterFillsTheScratchOfPath) {
  kit::SynthFlight f{{.arena_bytes = 0x4000, .scratch_bytes = 24}};
  kit::BrainFakes fakes;
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}}};
  kit::plant_state(PATH, {.period = 1000, .scratch = 20});
  std::vector<uint8_t> pos(12), angles(6);
  for (size_t i = 0; i < pos.size(); ++i) pos[i] = static_cast<uint8_t>(0x10 + i);
  for (size_t i = 0; i < angles.size(); ++i) angles[i] = static_cast<uint8_t>(0x80 + i);
  const uint16_t pos_at = f.plant(pos), angles_at = f.plant(angles);
  for (uint16_t next : {uint16_t{0}, uint16_t{0x0444}}) {
    const uint16_t p = w.member(0, next == 0 ? 0 : 1);
    const uint16_t scratch = ds_rd16(static_cast<uint16_t>(p + SCRATCH));
    for (uint16_t i = 0; i < 24; ++i) ds_wr8(static_cast<uint16_t>(scratch + i), 0xEE);
    path_enter(p, pos_at, angles_at, next);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p + BRAIN)), PATH);
    for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + i)), pos[i]) << i;
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + 12 + i)), angles[i]) << i;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(scratch + 18)), next);
    // The rest of the block up to the largest scratch size is cleared.
    for (uint16_t i = 20; i < 24; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + i)), 0) << i;
  }
  // The point and angles are copied, not referred to.
  EXPECT_EQ(ds_rd8(pos_at), 0x10);
}

// Two flights of two planes (side 0 and side 1) and a ship group, the
// flight states planted, every home at the origin.
struct Tasks : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}, {.kind = 0, .members = 2, .side = 1}, {.kind = 1, .members = 2, .side = 1}}};
  Tasks() {
    kit::plant_flight_states();
    for (int i = 0; i < 2; ++i) kit::set_home(f, w.flight(i), 0, 0, 0);
    kit::wp_buffers_ready();
  }
  uint16_t plane(int i) const { return w.member(0, i); }
  uint16_t enemy(int i) const { return w.member(1, i); }
  void task(uint8_t kind) { ds_wr8(at(w.flight(0), F_TASK), kind); }
  void route(uint16_t flight, const std::vector<uint16_t>& wps, int16_t index) { kit::set_route(f, at(flight, F_WP), wps, index); }
  void cover(uint8_t kind, const std::vector<uint16_t>& entries) {
    ds_wr8(at(w.flight(0), F_COVER_KIND), kind);
    ds_wr8(at(w.flight(0), F_COVER_N), static_cast<uint8_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) ds_wr16(at(w.flight(0), F_COVER + 2 * static_cast<uint32_t>(i)), entries[i]);
  }
  static void down(uint16_t p) { ds_wr8(at(p, F26), 0x01); }
};

TEST_F(Tasks, NextTaskWithoutAWaypointFallsBackToOrbitsAndHome) {
  const uint16_t p = plane(0);
  struct Case {
    const char* what;
    uint8_t kind;
    int32_t y;               // the plane's distance from home
    bool escort_down;        // kind 6: the covered flight all down
    bool escort_held;        // kind 6: the covered flight held
    bool earlier_wp;         // a waypoint before the current (finished) one
    int16_t expected;
  } cases[] = {
      {"kind 6, covered flight down, near home", 6, 9999, true, false, false, 2},
      {"kind 6, covered flight down, far from home", 6, 10000, true, false, false, 1},
      {"kind 6, covered flight flying", 6, 50000, false, false, false, 0},
      {"kind 6, covered flight held: orbit the last waypoint", 6, 50000, false, true, true, 4},
      {"kind 2 near home", 2, 9999, false, false, false, 2},
      {"kind 3 far from home", 3, 10000, false, false, false, 1},
      {"kind 0 with an earlier waypoint", 0, 50000, false, false, true, 4},
      {"kind 4 without one", 4, 500, false, false, false, 2},
      {"kind 7: none", 7, 500, false, false, true, -1},
      {"kind -1 as a signed byte: none", 0xFF, 500, false, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    task(c.kind);
    kit::BrainWorld::place(p, 0, c.y, 3000);
    ds_wr16(at(w.flight(0), F_COVER), w.flight(1));
    ds_wr8(at(w.flight(1), F58), 0);
    ds_wr8(at(w.flight(1), F59), c.escort_held ? 0x02 : 0);
    for (int i = 0; i < 2; ++i) ds_wr8(at(enemy(i), F26), c.escort_down ? 0x40 : 0);
    // The route is finished: the index is past its end.
    route(w.flight(0), {kit::plant_wp_fixed(f, 1000, 1000, 1000)}, c.earlier_wp ? 1 : 0);
    if (!c.earlier_wp) route(w.flight(0), {}, 0);
    ds_wr16(TASK_TARGET, 0xBEEF);
    EXPECT_EQ(flight_next_task(p, 0), c.expected);
    EXPECT_EQ(ds_rd16(TASK_TARGET), 0);
  }
  // An escorted flight of its own (+62) gives escort_fly until it is down.
  task(0);
  kit::BrainWorld::place(p, 0, 50000, 3000);
  ds_wr16(at(w.flight(0), F_ESCORTED), w.flight(1));
  ds_wr8(at(w.flight(1), F58), 0);
  for (int i = 0; i < 2; ++i) ds_wr8(at(enemy(i), F26), 0);
  EXPECT_EQ(flight_next_task(p, 0), 5);
  down(enemy(0));
  down(enemy(1));
  EXPECT_EQ(flight_next_task(p, 0), 1);
  // Parked on a carrier: no change.
  brain_set_state(at(p, BRAIN), 0x03F4);
  EXPECT_EQ(flight_next_task(p, 0), 6);
}

TEST_F(Tasks, StrikeFlightGoesForItsTargetWhenAnEnemyIsNearIt) {
  const uint16_t p = plane(0), target = w.member(2, 0), wingman_target = w.member(2, 1);
  task(5);
  kit::BrainWorld::place(p, 0, 0, 3000);
  kit::BrainWorld::place(target, 0, 20000, 0);
  kit::BrainWorld::place(wingman_target, 0, 90000, 0);
  cover(0, {w.flight(2)});
  route(w.flight(0), {kit::plant_wp_fixed(f, 0, -40000, 3000)}, 0);
  kit::plant_side_lists(f, {plane(0), plane(1), enemy(0), enemy(1)});
  down(enemy(1));
  struct Case {
    int32_t enemy_gap;  // the live enemy's distance from the target
    int16_t expected;
  } cases[] = {{29998, 7}, {29999, 7}, {30000, 3}, {60000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enemy_gap);
    kit::BrainWorld::place(enemy(0), 0, 20000 + c.enemy_gap, 3000);
    EXPECT_EQ(flight_next_task(p, 0), c.expected);
    EXPECT_EQ(ds_rd16(TASK_TARGET), target);  // the nearest cover entry
  }
  // With the flag, the player's flight keeps to its waypoints.
  ds_wr16(0x3B09, plane(1));
  kit::BrainWorld::place(enemy(0), 0, 21000, 3000);
  EXPECT_EQ(flight_next_task(p, 1), 3);
  EXPECT_EQ(flight_next_task(p, 0), 7);
  // Without a waypoint: a target within 45000, else the fallback.
  route(w.flight(0), {}, 0);
  EXPECT_EQ(flight_next_task(p, 0), 7);
  EXPECT_EQ(ds_rd16(TASK_TARGET), target);
  kit::BrainWorld::place(target, 0, 45000, 0);
  EXPECT_EQ(flight_next_task(p, 0), 2);  // the plane is at home
  EXPECT_EQ(ds_rd16(TASK_TARGET), 0);
}

TEST_F(Tasks, NextTaskStatesAndLeavingCombat) {
  const uint16_t lead = plane(0), wing = plane(1), target = w.member(2, 0);
  kit::BrainWorld::place(lead, 0, 50000, 3000);
  kit::BrainWorld::place(wing, 0, 50000, 3000);
  kit::BrainWorld::place(target, 0, 60000, 0);
  kit::plant_side_lists(f, {lead, wing, enemy(0), enemy(1)});
  cover(0, {w.flight(2)});
  task(5);
  ai_leave_combat(lead);
  EXPECT_EQ(kit::state_of(lead), 0x04D0);  // goto_target
  EXPECT_EQ(ds_rd16(ds_rd16(at(lead, SCRATCH))), target);
  ai_leave_combat(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);  // join
  task(3);
  st_next_task(lead);
  EXPECT_EQ(kit::state_of(lead), 0x0494);  // return
  // No task: the state stays.
  task(9);
  st_next_task(lead);
  EXPECT_EQ(kit::state_of(lead), 0x0494);
  // Path: the position and angles are copied every pass, then the state.
  std::vector<uint8_t> pos = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, angles = {4, 0, 5, 0, 6, 0};
  path_enter(wing, f.plant(pos), f.plant(angles), 0x046C);
  st_path_act(wing);
  EXPECT_EQ(rd32(wing, X), 1);
  EXPECT_EQ(rd32(wing, ALT), 3);
  EXPECT_EQ(ds_rd16(at(wing, HEADING)), 6);
  EXPECT_EQ(kit::state_of(wing), 0x046C);
  path_enter(wing, f.plant(pos), f.plant(angles), 0);
  st_path_act(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);
  // The player's combat think changes nothing.
  ds_wr16(0x3B09, wing);
  st_think_combat(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);
}

TEST_F(Tasks, CoverSearchKeepsTheNearestOrStopsInsideTheLimit) {
  const uint16_t p = plane(0), out = f.plant(std::vector<uint8_t>(4, 0xEE));
  kit::BrainWorld::place(p, 0, 0, 0);
  const uint16_t a = enemy(0), b = enemy(1), s0 = w.member(2, 0), s1 = w.member(2, 1);
  kit::BrainWorld::place(a, 0, 30000, 0);
  kit::BrainWorld::place(b, 0, 10000, 0);
  kit::BrainWorld::place(s0, 0, 20000, 0);
  kit::BrainWorld::place(s1, 0, 5000, 0);
  ds_wr8(at(s1, F27), 0x02);  // a gone ship
  struct Case {
    uint8_t kind;
    std::vector<uint16_t> entries;
    int32_t limit;
    uint16_t found;
    int32_t d;
  } cases[] = {
      {3, {a, b}, 0, b, 10000},             // planes: the nearest
      {3, {a, b}, 40000, a, 30000},         // the first inside the limit ends the walk
      {2, {s1, s0}, 0, s0, 20000},          // a gone ship is skipped
      {1, {s1, s0}, 0, s1, 5000},           // objects are taken as they are
      {0, {w.flight(2), w.flight(1)}, 0, b, 10000},  // flights: every live member
      {0, {w.flight(1)}, 31000, a, 30000},
      {7, {a}, 0, 0, 0x7FFFFFFF},           // kinds above 3: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    cover(c.kind, c.entries);
    EXPECT_EQ(find_ground_target(p, c.limit, out), c.found);
    EXPECT_EQ(rd32(out, 0), c.d);
  }
  // A down plane is no candidate.
  down(b);
  cover(3, {a, b});
  EXPECT_EQ(find_ground_target(p, 0, out), a);
}

TEST_F(Tasks, AllDownIsCachedAndShipsCountWhenGone) {
  const uint16_t ships = w.flight(2);
  EXPECT_EQ(flight_all_down(ships), 0);
  ds_wr8(at(w.member(2, 0), F26), 0x41);  // the plane rule does not apply to ships
  ds_wr8(at(w.member(2, 1), F27), 0x02);
  EXPECT_EQ(flight_all_down(ships), 0);
  ds_wr8(at(w.member(2, 0), F27), 0x02);
  EXPECT_EQ(flight_all_down(ships), 1);
  EXPECT_EQ(ds_rd8(at(ships, F58)) & 0x02, 0x02);
  // Once cached, members no longer count.
  ds_wr8(at(w.member(2, 0), F27), 0);
  EXPECT_EQ(flight_all_down(ships), 1);
  EXPECT_EQ(first_alive_of(w.flight(0)), plane(0));
  down(plane(0));
  EXPECT_EQ(first_alive_of(w.flight(0)), plane(1));
  EXPECT_EQ(plane_gone(plane(0)), 1);
  ds_wr8(at(plane(1), F27), 0x02);
  EXPECT_EQ(plane_gone(plane(1)), 1);
  EXPECT_EQ(plane_gone(enemy(0)), 0);
}

struct Flying : Tasks {
  Flying() { kit::make_flyable(f, {plane(0), plane(1)}); }
};

TEST_F(Flying, FlyToPointBitsAndThrottle) {
  const uint16_t p = plane(0);
  kit::BrainWorld::place(p, 0, 0, 5000);
  const uint16_t point = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(at(point, 4), 4000);  // straight ahead, level
  ds_wr32(at(point, 8), 5000);
  struct Case {
    int16_t pitch, htol, ptol;
    int32_t dist;
    int16_t bits, throttle;
  } cases[] = {
      {0, 0, 0, 4000, 0, 200 - 70},     // tolerances 0 never set their bits
      {0, 0, 0, 4001, 4, 200 - 70},
      {0, 1, 1, 0, 3, 200 - 70},
      {599, 1, 600, 0, 3, 200 - 70},
      {600, 1, 600, 0, 1, 200 - 10},
      {-600, 1, 601, 5000, 7, 200 - 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitch);
    ds_wr16(at(p, PITCH), static_cast<uint16_t>(c.pitch));
    ds_wr16(at(p, FMREQ), 0x0100);
    EXPECT_EQ(fly_to_point(p, point, c.htol, c.ptol, c.dist), c.bits);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(p, THROTTLE))), c.throttle);
    EXPECT_EQ(ds_rd16(at(p, FMREQ)), 0x0101);
  }
}

TEST_F(Flying, OrbitAimsThreeThousandAheadInTheSenseOfTheTurn) {
  const uint16_t p = plane(0);
  const uint16_t centre = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(at(centre, 0), 10000);
  ds_wr32(at(centre, 4), 20000);
  ds_wr32(at(centre, 8), 777);
  // The plane due "north" of the centre (+y): bearing from the centre 0.
  kit::BrainWorld::place(p, 10000, 30000, 4000);
  struct Case {
    uint16_t heading, aim;
  } cases[] = {{0, 3000}, {100, 3000}, {0xFF00, 0x10000 - 3000}, {0x8000, 3000}, {0x8001, 0x10000 - 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    ds_wr16(at(p, HEADING), c.heading);
    EXPECT_EQ(orbit_point(p, centre, 8000), 0x4014);
    const double a = c.aim * 2 * PI / 65536;
    // Within the direction's 14-bit scale (about 1/1000 of the radius).
    EXPECT_NEAR(rd32(0x4014, 0), 10000 - 8000 * std::sin(a), 8);
    EXPECT_NEAR(rd32(0x4014, 4), 20000 + 8000 * std::cos(a), 8);
    EXPECT_EQ(rd32(0x4014, 8), 777);
  }
}

TEST_F(Flying, ReturnOrbitsHomeWithinFiveHundredAtSixteenThousand) {
  const uint16_t p = plane(0);
  const uint16_t home = kit::set_home(f, w.flight(0), 1000, 2000, 30);
  brain_set_state(at(p, BRAIN), 0x0494);
  kit::BrainWorld::place(p, 1000, 2000 - 500, 16000);
  st_return_steer(p);
  EXPECT_EQ(kit::state_of(p), 0x0494);
  kit::BrainWorld::place(p, 1000, 2000 - 499, 16000);
  st_return_steer(p);
  EXPECT_EQ(kit::state_of(p), 0x046C);
  EXPECT_EQ(rd32(home, ALT), 30);  // the home itself keeps its altitude
  // Orbiting home aims at 10000 up.
  st_orbit_home_steer(p);
  EXPECT_EQ(rd32(0x4014, 8), 10000);
}

TEST(FlightTasksRegistry, EveryRoutineSitsAtItsAddress) {
  const uint16_t offs[] = {0x0000, 0x0252, 0x0370, 0x06FC, 0x0870, 0x11F8, 0x120A, 0x12FA,
                           0x135A, 0x13BD, 0x1413, 0x1463, 0x14A6, 0x153E, 0x15DA, 0x16EA};
  kit::SynthFlight f{{.arena_bytes = 0x1000}};
  for (uint16_t off : offs) EXPECT_TRUE(codeptr_known(codeptr_far(uint32_t{0x4EDF} << 16 | off))) << off;
  EXPECT_FALSE(codeptr_known(codeptr_far(uint32_t{0x4EDF} << 16 | 0x0001)));
  const int16_t before = static_cast<int16_t>(ds_rd16(0x47F2));
  kit::plant_flight_states();
  flight_states_register();
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(0x47F2)), before + 15);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(0x47F6 + 2 * (before + 14))), 0x04D0);
}

}  // namespace

}  // namespace test_sim_flight_tasks
