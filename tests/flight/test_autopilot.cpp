// The autopilot on small planted worlds: its refusal reasons, the
// geometry of the skip against a double-precision model, the stop rules
// between opposing objects, the fuel a move burns, the movers of each
// task, the settling of positions, and whole skips (arrival in place, a
// flight to the map target, a contact on the path, more planes than the
// old buffer held). The simulation's answers come from the seam recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/autopilot.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/object_rec.h"
#include "world/fixed_math.h"

namespace test_flight_autopilot {

namespace {

constexpr uint16_t STATE_FLY = 0x0458;

std::string far_text(far_ptr p) {
  std::string s;
  for (uint32_t i = 0; i < 400; ++i) {
    const uint8_t c = far_rd8(far_add(p, i));
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}

uint16_t lvec(kit::SynthFlight& f, int32_t x, int32_t y, int32_t alt) {
  std::vector<uint8_t> b(12);
  const int32_t v[3] = {x, y, alt};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) b[static_cast<size_t>(4 * i + k)] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * k));
  return f.plant(b);
}
int32_t X(uint16_t obj) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + OBJ_X))); }
int32_t Y(uint16_t obj) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + OBJ_Y))); }

// A world with the player's flight (side 0) and an enemy flight (side 1),
// the simulation's answers set to a quiet flight: no map target, unlimited
// range, nothing in trouble, a waypoint far north, follow-the-waypoints
// tasks, formation slots 500 behind.
struct Autopilot : ::testing::Test {
  kit::SynthFlight f{kit::FlightSpec{.heap_at = kit::SYNTH_BUSY_HEAP_AT}};
  kit::GoalWorld w{f, kit::GoalRoom{.flights = 12, .places = 2, .planes = 64, .ships = 8, .members = 64}};
  kit::SeamRecorder rec;
  uint16_t mine = w.flight({.side = 0});
  uint16_t theirs = w.flight({.side = 1});
  uint16_t me = 0;
  uint16_t waypoint = lvec(f, 0, 400000, 5000);
  uint16_t slot = f.plant({0, 0, 0x0C, 0xFE, 0, 0});  // svec (0, -500, 0)
  std::vector<std::string> shown;
  std::map<int, std::string> texts;

  Autopilot() {
    ds_wr8(0x477C, 2);
    ds_wr8(0x42CE, 0);
    ds_wr16(0x3F22, 70);
    for (const char* t : {"map_target", "plane_in_trouble", "plane_gone", "near_targets", "pure_fighters_of_side",
                          "waypoint_message", "flight_home"})
      rec.result(t, 0);
    rec.result("range_left", 1000000000);
    rec.result("wp_cursor_pos", waypoint);
    rec.result("flight_next_task", 3);
    rec.result("my_formation_offset", slot);
    rec.pass("formation_point");
    kit::answer_by_args(rec, "str", [this](const std::vector<int64_t>& a) -> int64_t {
      const int key = static_cast<int>(a[0] * 100 + a[1]);
      if (!texts.count(key)) texts[key] = "T" + std::to_string(a[0]) + "." + std::to_string(a[1]);
      const std::string& s = texts[key];
      std::vector<uint8_t> b(s.begin(), s.end());
      b.push_back(0);
      return make_far(cur_dgroup, f.plant(b));
    });
    rec.on("msg_show", [this] { shown.push_back(far_text(static_cast<far_ptr>(rec.last_args()[0]))); });
    const char* nowp = "NOWP";
    for (uint16_t i = 0; i < 5; ++i) ds_wr8(static_cast<uint16_t>(0x0138 + i), static_cast<uint8_t>(nowp[i]));
    ds_wr8(0x0146, ':');
    ds_wr8(0x0147, 0);
    kit::GoalWorld::speed(mine, 100);
    kit::GoalWorld::speed(theirs, 100);
  }
  uint16_t player(int32_t x = 0, int32_t y = 0, int32_t alt = 5000) {
    me = plane(mine, 0, x, y, alt);
    w.player(me);
    ds_wr16(static_cast<uint16_t>(me + OBJ_BRAIN), STATE_FLY);
    return me;
  }
  uint16_t plane(uint16_t flight, uint8_t side, int32_t x, int32_t y, int32_t alt = 5000) {
    const uint16_t p = w.plane(flight, {.side = side, .x = x, .y = y, .alt = alt});
    kit::GoalWorld::orient(f, p);
    return p;
  }
  void lists() { w.object_lists(); }
};

// ---- autopilot_check -------------------------------------------------------------

TEST_F(Autopilot, CheckReasonsFirstMatchWins) {
  struct Case {
    const char* what;
    uint8_t type;
    int32_t alt;
    int16_t pitch;
    int32_t range;
    int32_t enemy_y;  // 0: no enemy
    int trouble, map, wp;
    int16_t reason;
  };
  const int16_t nose_11_down = -2002;
  const Case cases[] = {
      {"duel type 0", 0, 5000, 0, 1000000000, 0, 0, 0, 1, 1},
      {"duel type 1, also low", 1, 500, 0, 1000000000, 0, 0, 0, 1, 1},
      {"2400 nose 11 degrees down", 2, 2400, nose_11_down, 1000000000, 0, 0, 0, 1, 3},
      {"2400 nose 9 degrees down", 2, 2400, -1640, 1000000000, 0, 0, 0, 1, 0},
      {"1100 level", 2, 1100, 0, 1000000000, 0, 0, 0, 1, 3},
      {"1101 level", 2, 1101, 0, 1000000000, 0, 0, 0, 1, 0},
      {"range 39999", 2, 5000, 0, 39999, 0, 0, 0, 1, 4},
      {"enemy at 41599", 2, 5000, 0, 1000000000, 41599, 0, 0, 1, 5},
      {"enemy at 41600", 2, 5000, 0, 1000000000, 41600, 0, 0, 1, 0},
      {"in trouble", 2, 5000, 0, 1000000000, 0, 1, 0, 1, 7},
      {"map target, no waypoint", 2, 5000, 0, 1000000000, 0, 0, 1, 0, 0},
      {"no waypoint", 2, 5000, 0, 1000000000, 0, 0, 0, 0, 8},
  };
  player();
  const uint16_t foe = plane(theirs, 1, 0, 1000000);
  lists();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(0x477C, c.type);
    ds_wr32(static_cast<uint16_t>(me + OBJ_ALT), static_cast<uint32_t>(c.alt));
    ds_wr16(static_cast<uint16_t>(me + OBJ_PITCH), static_cast<uint16_t>(c.pitch));
    ds_wr32(static_cast<uint16_t>(foe + OBJ_Y), static_cast<uint32_t>(c.enemy_y ? c.enemy_y : 1000000));
    rec.result("range_left", c.range);
    rec.result("plane_in_trouble", c.trouble);
    rec.result("map_target", c.map ? waypoint : 0);
    rec.result("wp_cursor_pos", c.wp ? waypoint : 0);
    EXPECT_EQ(autopilot_check(), c.reason);
  }
}

// An escort refuses while a charge is in danger and the player is near
// the charges; the marks never outlive the question.
TEST_F(Autopilot, FriendsInDangerWhileEscortingNearTheCharges) {
  player();
  ds_wr8(static_cast<uint16_t>(mine + FLT_TASK), 6);
  const uint16_t charges = w.flight({.side = 0});
  kit::GoalWorld::targets(mine, 0, {charges});
  const uint16_t charge = plane(charges, 0, 0, 25000);
  lists();
  kit::answer_for(rec, "near_targets", {});
  EXPECT_EQ(friends_in_danger(), 0);  // nothing threatens it
  kit::answer_for(rec, "near_targets", {charge});
  EXPECT_EQ(friends_in_danger(), 1);
  EXPECT_EQ(autopilot_check(), AP_FRIENDS);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(charge + OBJ_FLAGS31)), 0);
  ds_wr32(static_cast<uint16_t>(charge + OBJ_Y), 30001);
  EXPECT_EQ(friends_in_danger(), 0);  // the player is too far to help
  ds_wr32(static_cast<uint16_t>(charge + OBJ_Y), 25000);
  ds_wr8(static_cast<uint16_t>(charge + OBJ_FLAGS29), AP29_DONE);
  EXPECT_EQ(friends_in_danger(), 0);  // its objective is done
}

// The destination counts as a target (arrival radius 50000) in missions
// of types 6, 8 and 9 when near_targets finds one round it; the object
// asked is put back.
TEST_F(Autopilot, DestIsTargetMovesTheAskedObjectAndPutsItBack) {
  player(7, 8, 9000);
  lists();
  const uint16_t point = lvec(f, 100, 200, 300);
  std::vector<int32_t> seen;
  rec.on("near_targets", [&] { seen = {X(me), Y(me), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(me + OBJ_ALT)))}; });
  rec.result("near_targets", 1);
  ds_wr8(0x477C, 8);
  EXPECT_EQ(dest_is_target(point), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{100, 200, 0}));
  EXPECT_EQ(X(me), 7);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(me + OBJ_ALT))), 9000);
  ds_wr8(0x477C, 2);
  EXPECT_EQ(dest_is_target(point), 0);
  ds_wr8(0x477C, 6);  // an escort mission without a charge
  EXPECT_EQ(dest_is_target(point), 0);
  EXPECT_EQ(rec.of("module_flags"), (std::vector<std::string>{"module_flags 1"}));
}

TEST_F(Autopilot, SavePositionsMarksStragglersAndLiftsCarrierTakeOffs) {
  player();
  const uint16_t deck = w.flight({.side = 0});
  kit::GoalWorld::home(deck, 1, 0);
  const uint16_t lead = plane(deck, 0, 500, 500, 0);
  const uint16_t rolling = plane(deck, 0, 500, 500, 0);
  const uint16_t parked = plane(deck, 0, 600, 500, 0);
  const uint16_t wing = plane(mine, 0, 0, 0);  // exactly at the leader
  lists();
  ds_wr16(static_cast<uint16_t>(rolling + OBJ_BRAIN), 0x03CC);
  ds_wr16(static_cast<uint16_t>(parked + OBJ_BRAIN), 0x03F4);
  const uint16_t buffer = f.plant(std::vector<uint8_t>(5 * APB_SIZE, 0));
  save_positions(buffer);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(parked + OBJ_FLAGS29)) & AP29_STRAGGLER, AP29_STRAGGLER);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(rolling + OBJ_FLAGS29)) & AP29_STRAGGLER, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(wing + OBJ_FLAGS29)) & AP29_STRAGGLER, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(lead + OBJ_FLAGS29)) & AP29_STRAGGLER, 0);
  for (uint16_t p : {rolling, parked}) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT)), 10000u);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(lead + OBJ_ALT)), 0u);
  EXPECT_EQ(rec.of("ai_leave_combat"), (std::vector<std::string>{"ai_leave_combat " + std::to_string(rolling),
                                                                  "ai_leave_combat " + std::to_string(parked)}));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(me + AP_PLANE_FLAGS86)) & AP86_SKIPPING, AP86_SKIPPING);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(buffer + 3 * APB_SIZE + 4))), 500);  // parked's y
}

TEST_F(Autopilot, MessagesJoinReasonSeparatorAndSuffix) {
  autopilot_msg(1, 1);
  autopilot_msg(4, 1);
  autopilot_msg(5, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.41", "T1.44:T1.40", "T1.45:T1.39"}));
}

TEST_F(Autopilot, AnnounceShowsTheThirdFieldOrTheMapText) {
  player();
  const std::vector<uint8_t> msg = {'a', '|', 'b', '|', 'c', 'c', '|', 'd', 0};
  rec.result("waypoint_message", make_far(cur_dgroup, f.plant(msg)));
  autopilot_announce();
  waypoint_text(3);
  waypoint_text(4);  // missing: nothing
  rec.result("map_target", waypoint);
  autopilot_announce();
  rec.result("map_target", 0);
  rec.result("waypoint_message", 0);
  autopilot_announce();
  EXPECT_EQ(shown, (std::vector<std::string>{"cc", "d", "T1.51", "NOWP"}));
}

// ---- Geometry --------------------------------------------------------------------------

// The distance rule of the skip (largest axis plus 3/8 of the other), in doubles.
double ref_dist(double ax, double ay, double bx, double by) {
  const double dx = std::fabs(ax - bx), dy = std::fabs(ay - by);
  return std::max(dx, dy) + 0.375 * std::min(dx, dy);
}
// The first point from a toward b at the radius, found finely in doubles.
bool ref_crossing(double cx, double cy, double r, double ax, double ay, double bx, double by, double& ox, double& oy) {
  const int n = 200000;
  const bool a_in = ref_dist(ax, ay, cx, cy) < r;
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double x = ax + (bx - ax) * t, y = ay + (by - ay) * t;
    if ((ref_dist(x, y, cx, cy) < r) != a_in) {
      ox = x;
      oy = y;
      return true;
    }
  }
  return false;
}

TEST_F(Autopilot, SegmentCircleMatchesADoubleModel) {
  struct Case {
    int32_t ax, ay, bx, by, cx, cy, r;
  };
  const Case cases[] = {
      {0, 0, 0, 200000, 5000, 100000, 26000},     // passes near the centre
      {0, 0, 150000, 150000, 70000, 90000, 30000}, // diagonal
      {-80000, 10000, 90000, 12000, 0, 0, 26000},  // grazing
      {0, 0, 0, 100000, 0, 90000, 26000},          // b inside
      {0, 95000, 0, 300000, 0, 90000, 26000},      // a inside
      {0, 0, 0, 100000, 90000, 50000, 26000},      // misses
      {0, 0, 0, 50000, 0, 150000, 26000},          // circle beyond b
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by);
    const uint16_t a = lvec(f, c.ax, c.ay, 0), b = lvec(f, c.bx, c.by, 0), ctr = lvec(f, c.cx, c.cy, 0);
    const uint16_t out = lvec(f, 0, 0, 0);
    double rx = 0, ry = 0;
    const bool expect = ref_crossing(c.cx, c.cy, c.r, c.ax, c.ay, c.bx, c.by, rx, ry);
    const uint16_t got = segment_circle(out, ctr, c.r, a, b);
    ASSERT_EQ(got != 0, expect);
    if (!expect) continue;
    // Within the bisection's reach: 4 of the radius, or 13 halvings.
    const double d = ref_dist(static_cast<int32_t>(ds_rd32(out)), static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))),
                              c.cx, c.cy);
    const double len = ref_dist(c.ax, c.ay, c.bx, c.by);
    EXPECT_NEAR(d, c.r, std::max(8.0, len / 4096.0));
    EXPECT_NEAR(static_cast<int32_t>(ds_rd32(out)), rx, std::max(16.0, len / 2048.0));
    EXPECT_NEAR(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), ry, std::max(16.0, len / 2048.0));
  }
}

TEST_F(Autopilot, BisectRadiusStopsWithinFourOrAfterThirteenMidpoints) {
  const uint16_t ctr = lvec(f, 0, 0, 0), a = lvec(f, 0, 0, 0), b = lvec(f, 0, 100000, 0), out = lvec(f, 0, 0, 0);
  bisect_radius(out, ctr, 37500, a, b);  // exactly a midpoint's distance: the first midpoint on 50000, ...
  EXPECT_NEAR(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 37500, 4);
  bisect_radius(out, ctr, 33333, a, b);  // never exact: 13 halvings of 100000 leave 12
  EXPECT_NEAR(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 33333, 13);
  // advance_point: a point along, the rest; or the end itself.
  EXPECT_EQ(advance_point(out, a, b, 30000), 70000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 30000);
  EXPECT_EQ(advance_point(out, a, b, 100001), 0);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(out + 4))), 100000);
}

// ---- engage_scan ----------------------------------------------------------------------------

TEST_F(Autopilot, EngageScanStopsFlightsAndSparesUnstoppables) {
  struct Case {
    uint8_t first28, second28;
    bool first_stopped, second_stopped;
    int32_t result;
  };
  const Case cases[] = {
      {0, 0, true, true, AP_NO_DISTANCE},
      {AP28_UNSTOPPABLE, 0, false, true, 10000},
      {0, AP28_UNSTOPPABLE, true, false, 10000},
      {AP28_UNSTOPPABLE, AP28_UNSTOPPABLE, false, false, 10000},
  };
  player();
  const uint16_t foe = plane(theirs, 1, 0, 10000);
  lists();
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.first28} * 10 + c.second28);
    for (uint16_t o : {me, foe}) ds_wr8(static_cast<uint16_t>(o + OBJ_FLAGS28), 0);
    for (uint16_t fl : {mine, theirs}) ds_wr8(static_cast<uint16_t>(fl + FLT_FLAGS58), 0);
    ds_wr8(static_cast<uint16_t>(me + OBJ_FLAGS28), c.first28);
    ds_wr8(static_cast<uint16_t>(foe + OBJ_FLAGS28), c.second28);
    EXPECT_EQ(engage_scan(23000), c.result);
    EXPECT_EQ((ds_rd8(static_cast<uint16_t>(mine + FLT_FLAGS58)) & APF58_STOPPED) != 0, c.first_stopped);
    EXPECT_EQ((ds_rd8(static_cast<uint16_t>(theirs + FLT_FLAGS58)) & APF58_STOPPED) != 0, c.second_stopped);
  }
  // Beyond the distance nothing stops and the distance is the answer.
  for (uint16_t o : {me, foe}) ds_wr8(static_cast<uint16_t>(o + OBJ_FLAGS28), 0);
  for (uint16_t fl : {mine, theirs}) ds_wr8(static_cast<uint16_t>(fl + FLT_FLAGS58), 0);
  EXPECT_EQ(engage_scan(9000), 10000);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(mine + FLT_FLAGS58)), 0);
}

// ---- burn_fuel -------------------------------------------------------------------------------

TEST_F(Autopilot, BurnFuelTakesTheSecondTankFirstAndNeverBelowZero) {
  player();
  const uint16_t other = plane(mine, 0, 0, 0);
  const uint16_t model = f.plant(std::vector<uint8_t>(16, 0));
  ds_wr16(static_cast<uint16_t>(model + 10), 3);  // rate of the first tank
  ds_wr16(static_cast<uint16_t>(model + 12), 5);  // of the second
  for (uint16_t p : {me, other}) ds_wr16(static_cast<uint16_t>(p + OBJ_DMG_MODEL), model);
  struct Case {
    const char* what;
    bool player, realism;
    int16_t cruise, power;
    int32_t tank1, tank2, distance, left1, left2;
  };
  // m = ((cruise x power + 1023) >> 10) x 70: 700 (no division) or 7000 (divided by 6).
  const Case cases[] = {
      {"player, realism off", true, false, 10, 1024, 1000, 0, 10000, 1000, 0},
      {"player, realism on", true, true, 10, 1024, 100000, 0, 10000, 100000 - 5000 * 3, 0},
      {"m above 1023", false, false, 100, 1024, 100000, 0, 12000, 100000 - 1000 * 3, 0},
      {"second tank first", false, false, 10, 1024, 100000, 50000, 10000, 100000, 50000 - 5000 * 5},
      {"never below 0", false, false, 10, 1024, 100000, 7, 10000, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint16_t p = c.player ? me : other;
    ds_wr8(0x42CE, c.realism ? 1 : 0);
    rec.result("fm_cruise_speed", c.cruise);
    rec.result("engine_power_of", c.power);
    const uint16_t state = static_cast<uint16_t>(ds_rd16(static_cast<uint16_t>(p + OBJ_DMG_STATE)));
    ds_wr32(static_cast<uint16_t>(state + 12), static_cast<uint32_t>(c.tank1));
    ds_wr32(static_cast<uint16_t>(state + 16), static_cast<uint32_t>(c.tank2));
    burn_fuel(p, c.distance);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(state + 12))), c.left1);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(state + 16))), c.left2);
  }
}

// ---- Movers -------------------------------------------------------------------------------------

TEST_F(Autopilot, JumpAirFlightByTask) {
  player();
  const uint16_t wing = plane(mine, 0, 900, -900);
  lists();
  ds_wr8(0x3EFE, 0);
  ds_wr8(0x3EFF, 0);
  const uint16_t angles = f.plant({0x10, 0, 0x20, 0, 0, 0});
  ds_wr16(0x3716, angles);
  ds_wr16(0x3F02, 50);  // 50 frames x 100 = 5000
  // Next task 0 of the player's flight becomes 3 and is noted.
  rec.result("flight_next_task", 0);
  jump_air_flight(mine);
  EXPECT_EQ(ds_rd8(0x3EFF), 1);
  EXPECT_EQ(Y(me), 5000);
  EXPECT_EQ(X(me), 0);
  EXPECT_EQ(Y(wing), 5000 - 500);  // set down on its slot behind the leader
  EXPECT_EQ(rec.of("waypoint_advance").size(), 1u);
  // The same with the waypoint within reach: onto it, levelled toward it.
  ds_wr16(0x3F02, 100);
  ds_wr32(static_cast<uint16_t>(waypoint + 4), 12000);
  jump_air_flight(mine);
  EXPECT_EQ(Y(me), 12000);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(me + OBJ_PITCH))), 0);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(me + OBJ_HEADING))), 0);
  // Task 6 parks every member on its carrier; task 7 only advances.
  rec.clear();
  rec.result("flight_next_task", 6);
  jump_air_flight(mine);
  EXPECT_EQ(rec.of("park_on_carrier"), (std::vector<std::string>{"park_on_carrier " + std::to_string(me) + " 0",
                                                                  "park_on_carrier " + std::to_string(wing) + " 1"}));
  rec.clear();
  rec.result("flight_next_task", 7);
  jump_air_flight(mine);
  EXPECT_EQ(rec.of("waypoint_advance").size(), 1u);
  EXPECT_TRUE(rec.of("my_formation_offset").empty());
  // A stopped leader does not move.
  rec.clear();
  ds_wr8(static_cast<uint16_t>(me + OBJ_FLAGS28), AP28_STOPPED);
  jump_air_flight(mine);
  EXPECT_TRUE(rec.of("flight_next_task").empty());
}

// Other flights: task 0 follows the covered flight's leader (its slot from
// the flight's formation table), task 5 the escorted flight's, task 1
// flies home; each closes the step's distance or, within reach, goes onto
// its point.
TEST_F(Autopilot, JumpAirFlightFollowsCoversEscortsAndGoesHome) {
  player();
  const uint16_t others = w.flight({.side = 0});
  kit::GoalWorld::speed(others, 100);
  kit::GoalWorld::targets(others, 0, {mine});
  ds_wr16(static_cast<uint16_t>(others + FLT_ESCORTED), mine);
  std::vector<uint8_t> table(46, 0);
  table[40] = 0xE8;  // entry +40: svec (1000, 0, 0)
  table[41] = 0x03;
  ds_wr16(static_cast<uint16_t>(others + 82), f.plant(table));
  ds_wr16(static_cast<uint16_t>(others + 84), cur_dgroup);
  const uint16_t e = plane(others, 0, 0, 50000);
  lists();
  ds_wr16(0x3F02, 10);  // 10 frames x 100 = 1000
  for (int task : {0, 5}) {
    SCOPED_TRACE(task);
    rec.result("flight_next_task", task);
    ds_wr32(static_cast<uint16_t>(e + OBJ_X), 0);
    ds_wr32(static_cast<uint16_t>(e + OBJ_Y), 50000);
    jump_air_flight(others);
    // 1000 along (1000, -50000), whose distance is 50375.
    EXPECT_EQ(X(e), 19);
    EXPECT_EQ(Y(e), 50000 - 992);
    ds_wr32(static_cast<uint16_t>(e + OBJ_Y), 14000);  // within reach of the leader
    ds_wr16(static_cast<uint16_t>(e + OBJ_HEADING), 0x1234);
    ds_wr16(static_cast<uint16_t>(e + OBJ_PITCH), 55);
    jump_air_flight(others);
    EXPECT_EQ(X(e), 1000);
    EXPECT_EQ(Y(e), 0);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(e + OBJ_HEADING)), 0x1234);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(e + OBJ_PITCH)), 0);
  }
  rec.result("flight_next_task", 1);
  rec.result("flight_home", lvec(f, 1500, 400, 0));
  ds_wr16(static_cast<uint16_t>(e + OBJ_PITCH), 55);
  jump_air_flight(others);
  EXPECT_EQ(X(e), 1500);
  EXPECT_EQ(Y(e), 400);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(e + OBJ_PITCH)), 55);  // no angles: kept
  EXPECT_EQ(rec.of("waypoint_advance").size(), 5u);
}

// A ship group: the lead closes its step along its route and takes the
// heading; the others keep their formation offsets round it.
TEST_F(Autopilot, JumpShipGroupMovesTheLeadAndKeepsTheFormation) {
  const uint16_t group = w.flight({.kind = 1, .side = 1});
  const uint16_t lead = w.ship(group, {.side = 1, .x = 0, .y = 0});
  const uint16_t other = w.ship(group, {.side = 1, .x = 9, .y = 9});
  kit::GoalWorld::orient(f, lead);
  ds_wr16(static_cast<uint16_t>(group + FLT_LEAD), lead);
  ds_wr32(static_cast<uint16_t>(other + SHIP_FORM_X), 500);
  ds_wr32(static_cast<uint16_t>(other + SHIP_FORM_Y), static_cast<uint32_t>(-300));
  w.ship_type(0, 0, 0, 0);
  ds_wr16(static_cast<uint16_t>(w.ship_rec(0) + 74), 20);
  ds_wr16(static_cast<uint16_t>(lead + OBJ_HEADING), 0x2000);
  lists();
  ds_wr16(0x3F02, 10);
  jump_ship_group(group);
  EXPECT_EQ(X(lead), 0);
  EXPECT_EQ(Y(lead), 200);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(lead + OBJ_HEADING)), 0);
  EXPECT_EQ(X(other), 500);
  EXPECT_EQ(Y(other), 200 - 300);
  EXPECT_EQ(rec.of("ship_waypoint_advance"),
            (std::vector<std::string>{"ship_waypoint_advance " + std::to_string(lead) + " " + std::to_string(group + 22)}));
}

TEST_F(Autopilot, FinishPositionsLevelsPlanesThatMovedMoreThan500) {
  player();
  const uint16_t still = plane(mine, 0, 100, 0);
  lists();
  const uint16_t buffer = f.plant(std::vector<uint8_t>(2 * APB_SIZE, 0));
  save_positions(buffer);
  ds_wr32(static_cast<uint16_t>(me + OBJ_X), static_cast<uint32_t>(-501));
  ds_wr32(static_cast<uint16_t>(still + OBJ_X), 600);  // 500 from where it was
  for (uint16_t p : {me, still}) ds_wr16(static_cast<uint16_t>(p + OBJ_PITCH), 77);
  finish_positions(buffer);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(me + OBJ_PITCH)), 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(me + OBJ_HEADING)), 0x4000);  // toward -x
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(still + OBJ_PITCH)), 77);
  EXPECT_EQ(rec.of("fm_reinit").size(), 1u);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(me + AP_PLANE_FLAGS86)) & AP86_SKIPPING, 0);
  EXPECT_EQ(rec.of("skip_hook").size(), 1u);
}

TEST_F(Autopilot, LimitTimeKeepsTheShortestStep) {
  const uint16_t frames = f.plant({0, 0}), dist = f.plant({0, 0, 0, 0});
  auto fr = [&] { return static_cast<int16_t>(ds_rd16(frames)); };
  auto di = [&] { return static_cast<int32_t>(ds_rd32(dist)); };
  EXPECT_EQ(limit_time(frames, dist, 5000000, 100), 1);  // saturated, nothing set yet
  EXPECT_EQ(fr(), 0x7FFF);
  EXPECT_EQ(di(), 100 * 0x7FFF);
  EXPECT_EQ(limit_time(frames, dist, 25000, 100), 1);
  EXPECT_EQ(fr(), 250);
  EXPECT_EQ(di(), 25000);
  EXPECT_EQ(limit_time(frames, dist, 5000000, 100), 0);  // saturated once set: ignored
  EXPECT_EQ(limit_time(frames, dist, 30000, 100), 0);
  EXPECT_EQ(limit_time(frames, dist, 24999, 100), 1);
  EXPECT_EQ(fr(), 249);
  // Less than one frame's distance still takes one frame, or the step
  // would move nothing; once one frame is set, nothing is shorter.
  ds_wr16(frames, 0);
  EXPECT_EQ(limit_time(frames, dist, 99, 100), 1);
  EXPECT_EQ(fr(), 1);
  EXPECT_EQ(di(), 99);
  EXPECT_EQ(limit_time(frames, dist, 0, 100), 0);
  EXPECT_EQ(fr(), 1);
}

TEST_F(Autopilot, TheStepsLowerBounds) {
  player();
  lists();
  rec.result("map_target", lvec(f, 0, 20300, 5000));  // 300 past the radius: 800 of distance
  autopilot_jump();
  EXPECT_EQ(rec.of("sky_advance").front(), "sky_advance 8");
  rec.clear();
  shown.clear();
  rec.result("map_target", lvec(f, 0, 500000, 5000));
  rec.result("range_left", 45000);  // 5000 above the reserve: 10000 of distance
  autopilot_jump();
  EXPECT_EQ(rec.of("sky_advance").front(), "sky_advance 100");
}

// ---- Whole skips ------------------------------------------------------------------------------

TEST_F(Autopilot, DestinationInsideTheRadiusRunsNoStepYetRegroupsAndArrives) {
  player(0, 390000);
  const uint16_t wing = plane(mine, 0, 30000, 380000);
  const uint16_t far_wing = plane(mine, 0, 70000, 390000);  // beyond 60000: left where it is
  lists();
  const std::vector<uint8_t> msg = {'h', 'e', 'r', 'e', '|', 'x', 0};
  rec.result("waypoint_message", make_far(cur_dgroup, f.plant(msg)));
  autopilot_jump();
  EXPECT_TRUE(rec.of("sky_advance").empty());
  EXPECT_TRUE(rec.of("flight_next_task").empty());
  EXPECT_EQ(Y(wing), 390000 - 500);  // near member regrouped
  EXPECT_EQ(X(far_wing), 70000);
  EXPECT_EQ(shown, (std::vector<std::string>{"here"}));
  EXPECT_EQ(rec.of("wp_cursor_advance").size(), 1u);
  EXPECT_EQ(ds_rd16(0x3F02), 0);
  EXPECT_EQ(ds_rd8(0x3F04), 0);
}

TEST_F(Autopilot, SkipToTheMapTargetMovesFlightsAndClearsTheTarget) {
  player();
  const uint16_t wing = plane(mine, 0, 0, -500);
  const uint16_t foe = plane(theirs, 1, 500000, 0);
  lists();
  const uint16_t target = lvec(f, 0, 300000, 5000);
  rec.result("map_target", target);
  rec.result("flight_next_task", 7);  // the enemy keeps its place
  autopilot_jump();
  EXPECT_GT(Y(me), 300000 - 20000 - 1);
  EXPECT_LE(Y(me), 300000);
  EXPECT_EQ(Y(wing), Y(me) - 500);
  EXPECT_EQ(X(foe), 500000);
  EXPECT_FALSE(rec.of("sky_advance").empty());
  EXPECT_EQ(rec.of("map_set_target"), (std::vector<std::string>{"map_set_target 0"}));
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.50"}));
  // No marks are left behind.
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(mine + FLT_FLAGS58)), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(me + OBJ_FLAGS28)), 0);
}

TEST_F(Autopilot, AnEnemyOnThePathInterruptsWithReason5) {
  player();
  const uint16_t foe = plane(theirs, 1, 0, 200000);
  lists();
  kit::answer_by_args(rec, "flight_next_task", [this](const std::vector<int64_t>& a) -> int64_t {
    return a[0] == me ? 3 : 7;
  });
  autopilot_jump();
  EXPECT_LT(Y(me), 200000 - 26000 + 1);
  EXPECT_GT(Y(me), 100000);
  EXPECT_EQ(Y(foe), 200000);
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.45:T1.40"}));
  EXPECT_TRUE(rec.of("wp_cursor_advance").empty());
}

TEST_F(Autopilot, AContactWithin40000OfTheDestinationStillArrives) {
  player();
  plane(theirs, 1, 0, 145000);
  lists();
  kit::answer_by_args(rec, "flight_next_task", [this](const std::vector<int64_t>& a) -> int64_t {
    return a[0] == me ? 3 : 7;
  });
  const uint16_t target = lvec(f, 0, 150000, 5000);
  rec.result("map_target", target);
  autopilot_jump();
  EXPECT_LT(Y(me), 150000 - 20000);  // stopped short of the arrival radius
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.50"}));
  EXPECT_EQ(rec.of("map_set_target").size(), 1u);
}

TEST_F(Autopilot, ShipsOfThePlayersClusterAreNeverTheContact) {
  player();
  const uint16_t group = w.flight({.kind = 1, .side = 1});
  // Beside the path (never within the engage distance of it) but within
  // the approach radius: the first within 35000 of the player, the second
  // only within 35000 of the first.
  const uint16_t near_ship = w.ship(group, {.side = 1, .x = 23500, .y = 5000});
  const uint16_t chained = w.ship(group, {.side = 1, .x = 23500, .y = 38000});
  ds_wr16(static_cast<uint16_t>(group + FLT_LEAD), near_ship);
  lists();
  rec.result("wp_cursor_pos", 0);  // the ships stay; the player's waypoint is the map target
  const uint16_t target = lvec(f, 0, 150000, 5000);
  rec.result("map_target", target);
  const uint16_t hit = lvec(f, 0, 0, 0);
  EXPECT_EQ(approach_hit(hit, me, target, 26000, 1), near_ship);  // unmarked, it would be the contact
  mark_cluster(static_cast<uint16_t>(me + OBJ_POS), ds_rd16(0x4759), 2, 41, 35000);
  for (uint16_t s : {near_ship, chained}) {
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(s + OBJ_FLAGS31)), AP31_CLUSTER);  // the work mark is gone
    ds_wr8(static_cast<uint16_t>(s + OBJ_FLAGS31), 0);
  }
  autopilot_jump();
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.50"}));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(chained + OBJ_FLAGS31)) & AP31_CLUSTER, 0);  // cleared after
}

// A flight whose task does not move it would repeat the same pass for
// ever: the skip ends there as interrupted, with fuel to spare and nobody
// met, so without the fuel message (or any other), and the waypoint is
// not passed.
TEST_F(Autopilot, APassThatMovesNothingEndsTheSkipWithoutAMessage) {
  player();
  lists();
  rec.result("flight_next_task", 7);
  autopilot_jump();
  EXPECT_EQ(rec.of("sky_advance").size(), 1u);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(rec.of("wp_cursor_advance").empty());
  EXPECT_EQ(ds_rd16(0x3F02), 0);
  // Running short of fuel on the first pass still says so.
  rec.clear();
  rec.result("range_left", 39999);
  autopilot_jump();
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.44:T1.40"}));
}

TEST_F(Autopilot, MorePlanesThanTheOldBufferHeldAreSettledRight) {
  player();
  std::vector<uint16_t> parked;
  const uint16_t held = w.flight({.side = 0, .flags59 = 0x02});
  for (int i = 0; i < 49; ++i) parked.push_back(plane(held, 0, 100000 + 1000 * i, -100000));
  lists();
  for (uint16_t p : parked) ds_wr16(static_cast<uint16_t>(p + OBJ_PITCH), 99);
  const uint16_t target = lvec(f, 0, 100000, 5000);
  rec.result("map_target", target);
  autopilot_jump();
  EXPECT_EQ(shown, (std::vector<std::string>{"T1.50"}));
  for (uint16_t p : parked) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p + OBJ_PITCH)), 99);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(me + OBJ_PITCH)), 0);
}

TEST_F(Autopilot, EscortIsPlacedBesideThePlayersFlight) {
  player();
  const uint16_t escorts = w.flight({.task = 6, .side = 0});
  kit::GoalWorld::targets(escorts, 0, {mine});
  const uint16_t esc = plane(escorts, 0, 20000, 0);
  lists();
  const uint16_t target = lvec(f, 0, 10000, 5000);  // already inside: no step
  rec.result("map_target", target);
  autopilot_jump();
  // Heading 0: the offset (4000, -6000, 1000) lies along the world axes.
  EXPECT_EQ(X(esc), 4000);
  EXPECT_EQ(Y(esc), -6000);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(esc + OBJ_ALT))), 6000);
}

// The player escorting: the charge goes beside the player's leader only
// when the player's next task was to follow and the escort was near.
TEST_F(Autopilot, ThePlayersChargeIsPlacedBesideOnlyAfterAFollowTask) {
  player();
  ds_wr8(static_cast<uint16_t>(mine + FLT_TASK), 6);
  const uint16_t charges = w.flight({.side = 0});
  kit::GoalWorld::targets(mine, 0, {charges});
  const uint16_t charge = plane(charges, 0, 20000, 0);
  lists();
  const uint16_t target = lvec(f, 0, 10000, 5000);
  rec.result("wp_cursor_pos", target);  // already inside: no step, no follow task
  autopilot_jump();
  EXPECT_EQ(X(charge), 20000);
  rec.result("wp_cursor_pos", lvec(f, 0, 30000, 5000));
  rec.result("flight_next_task", 0);
  autopilot_jump();
  EXPECT_EQ(ds_rd8(0x3EFF), 1);
  EXPECT_EQ(X(charge), X(me) - 4000);
  EXPECT_EQ(Y(charge), Y(me) + 6000);
}

}  // namespace

}  // namespace test_flight_autopilot
