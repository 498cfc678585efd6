// The interception generator: the interception point on planted positions
// (halving toward the target, the loop that ends where the point stops
// moving, the 800,000 rule) and the kamikaze raid on the generator world
// (the kamikaze file, its draws, the carrier-based layout, a missing or
// short file, the released lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/escorts.h"
#include "campaign/flight_types.h"
#include "campaign/mission_info.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/placement.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/world_gen.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_kamikaze.h"
#include "kit/kit_lm_model_counts.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_self_targets.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_interceptions {

namespace {

using namespace kit::lmp;

const int8_t A = kit::LMC_SERVICE_A;
int32_t class_alt(uint16_t flight) { return kit::LMK_CLASS_ALT + 1000 * ds_rd8(at(flight, FS_CLASS)); }

// The kit's aircraft fly 300 miles, 750 with the extension: the reach of
// the interception is 750 x 21,128 = 15,846,000.
constexpr int64_t REACH = 15846000;

class InterceptPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
    kit::lmk_install_world(g, mc, MT_INTERCEPT);
    mission_reset();
    ds_wr16(at(mm_flight(0, 0), FS_TYPE), static_cast<uint16_t>(kit::LMQM_FIGHTER));
    ASSERT_EQ(static_cast<int64_t>(ac_range(kit::LMQM_FIGHTER) + ac_range_ext(kit::LMQM_FIGHTER)) * 21128, REACH);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// Positions on the x axis, where the plane distance is exact: the player's
// base at 0, the bombers' base and the target.
TEST_F(InterceptPoint, HalvesTowardTheTargetUntilTheRoundTripFits) {
  struct Case {
    const char* what;
    int32_t b2, t;
    int32_t want_x;
    int64_t want_trip;
  };
  const Case cases[] = {
      // 6,000,000 out and back is within reach; the target is 2,000,000 on.
      {"the midpoint fits", 4000000, 2000000, 3000000, 6000000},
      // 13,500,000 -> 10,250,000 -> 8,625,000 -> 7,812,500 (15,625,000 round
      // trip); 812,500 from the target, so it stays.
      {"three halvings", 20000000, 7000000, 7812500, 15625000},
      // Nearer than 800,000 to the target: moved to 800,000 beyond it, away
      // from the player's base; the round trip is the midpoint's.
      {"the 800,000 rule", 3000000, 2000000, 2800000, 5000000},
      // The target beyond half the reach: the point closes in from above
      // and stops on the target, then the 800,000 rule moves it out.
      {"ends on the target", 12000000, 10000000, 10800000, 20000000},
      // From below the point stops one unit short (the midpoint rounds
      // down); the same point results.
      {"ends one unit short", 8000000, 10000000, 10800000, 19999998},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_pos(LM_INTR_PLAYER_BASE, {0, 0, 500});
    set_pos(LM_INTR_BOMBER_BASE, {c.b2, 0, 0});
    set_pos(LM_INTR_TARGET, {c.t, 0, 0});
    StackMark mark;
    const uint16_t p = stk_alloc(MWP_BYTES);
    EXPECT_EQ(intercept_point(p), c.want_trip);
    EXPECT_EQ(pos(p)[0], c.want_x);
    EXPECT_EQ(pos(p)[1], 0);
  }
}

// Off the axis: the 800,000 rule projects along the bearing from the
// player's base through the target.
TEST_F(InterceptPoint, TheMinimumDistanceFollowsTheBearingFromTheBase) {
  set_pos(LM_INTR_PLAYER_BASE, {0, 0, 0});
  set_pos(LM_INTR_BOMBER_BASE, {0, 3000000, 0});
  set_pos(LM_INTR_TARGET, {0, 2000000, 0});
  StackMark mark;
  const uint16_t p = stk_alloc(MWP_BYTES);
  intercept_point(p);
  EXPECT_EQ(pos(p)[0], 0);
  EXPECT_EQ(pos(p)[1], 2800000);
  EXPECT_GE(static_cast<int64_t>(dist(ds_far(p), ds_far(LM_INTR_TARGET))), 800000 - 2);
}

// The kamikaze raid set up the way mission_intr calls it, on the generator
// world of a quick interception of service A.
class KamikazeRaid : public ::testing::Test {
 protected:
  void SetUp() override {
    sd_rng_trace = nullptr;
    draws.clear();
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    if (installed) {
      lm_mission_free_3164();
      wd_close();
    }
  }
  void install(const std::vector<int16_t>& types) {
    kit::lmk_add_world(mc, types);
    kit::lmk_install_world(g, mc, MT_INTERCEPT);
    installed = true;
  }
  // mission_intr's steps before its choice, the draws traced from there.
  void frame(int8_t enemy_override = -1, uint16_t seed_word = 3) {
    ds_wr16(LM_ACE_TAKEN, memzero(xmalloc(8), 8));
    ds_wr16(LM_SEED_WORD, seed_word);
    mission_reset();
    ds_wr8(mm_header(MH_MODE), MODE_QUICK);
    ds_wr8(mm_header(MH_TYPE), MT_INTERCEPT);
    mission_setup(A);
    const int8_t enemy = enemy_override >= 0 ? enemy_override : enemy_service(A);
    ds_wr8(mm_flight(0, 0), static_cast<uint8_t>(A));
    ds_wr8(mm_flight(1, 0), static_cast<uint8_t>(enemy));
    ds_wr8(mm_flight(2, 0), static_cast<uint8_t>(enemy));
    ds_wr8(LM_INTR_ENEMY, static_cast<uint8_t>(enemy));
    add_flight(A, 0, 0);
    pick_base(0, -1, -1, LM_INTR_PLAYER_BASE);
    draws.clear();
    sd_rng_trace = record_draw;
  }
  // The player flies from a carrier: the raiders' target is the carrier.
  static void on_carrier() {
    ds_wr8(at(mm_flight(0, 0), FS_BASE_SHIP), 1);
    ds_wr16(at(mm_flight(0, 0), FS_BASE), 0);
  }
  void expect_no_file_draw() {
    frame();
    on_carrier();
    constexpr uint16_t STATE_BYTES = LM_RNG_WORDS * 2 + 4;  // lags, counter, k, j
    const uint16_t state = g.str(std::string(STATE_BYTES, 'x'));
    for (uint16_t i = 0; i < STATE_BYTES; ++i) ds_wr8(at(state, i), ds_rd8(at(LM_RNG_LAG, i)));
    mission_kamikaze(A);
    const Draws got = draws;
    const int16_t raid_type = i16(at(mm_flight(2, 0), FS_TYPE));
    const std::vector<int32_t> b = bounds(got);
    EXPECT_EQ(std::count(b.begin(), b.end(), 5), 0);
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_KAMIKAZE);
    lm_mission_free_3164();
    for (uint16_t i = 0; i < STATE_BYTES; ++i) ds_wr8(at(LM_RNG_LAG, i), ds_rd8(at(state, i)));
    ds_wr16(LM_FLIGHT_COUNTS + 4, 0);
    draws.clear();
    ds_wr16(at(mm_flight(2, 0), FS_SQUADRON), 0xFFFF);
    add_flight(static_cast<int8_t>(ds_rd8(LM_INTR_ENEMY)), 2, 1);
    EXPECT_EQ(i16(at(mm_flight(2, 0), FS_TYPE)), raid_type);
    ASSERT_LT(draws.size(), got.size());
    EXPECT_EQ(Draws(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(draws.size())), draws);
    // Next come the escorts' weighted draw.
    EXPECT_EQ(got[draws.size()].first, 100);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  bool installed = false;
};

// A carrier-based player: the raiders from the file, the draw below 5 and
// the loadout's draw right after the flight adder's, then the escorts' and
// the base's; the layout around the approach point 75,000 short of the
// carrier on the raiders' side; type 10.
TEST_F(KamikazeRaid, CarrierBasedRaidFromTheFile) {
  install(kit::lmk_kamikaze_types());
  frame();
  on_carrier();
  mission_kamikaze(A);
  const std::vector<int32_t> b = bounds(draws);
  const auto five = std::find(b.begin(), b.end(), 5);
  ASSERT_NE(five, b.end());
  EXPECT_EQ(std::count(b.begin(), b.end(), 5), 1);
  const size_t j_at = static_cast<size_t>(five - b.begin());
  const int32_t j = draws[j_at].second;
  // After j: ord_pick's weighted draw, the escorts' weighted draw.
  ASSERT_GE(b.size(), j_at + 3);
  EXPECT_EQ(b[j_at + 1], 100);
  EXPECT_EQ(b[j_at + 2], 100);

  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
  const int8_t enemy = static_cast<int8_t>(ds_rd8(LM_INTR_ENEMY));
  const auto types = kit::lmk_kamikaze_types();
  const int16_t want_type = types[static_cast<size_t>(enemy == 3 ? j : 2 * j)];
  EXPECT_EQ(i16(at(raiders, FS_TYPE)), want_type);
  EXPECT_EQ(ds_rd8(at(raiders, FS_CLASS)), ac_class(want_type));
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), 1) << "no second raid for a carrier";
  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_KAMIKAZE);

  const P3 b0 = pos(LM_INTR_PLAYER_BASE), t = pos(LM_INTR_TARGET), b2 = pos(LM_INTR_BOMBER_BASE);
  EXPECT_EQ(t, b0);
  EXPECT_EQ(ds_rd8(at(raiders, FS_TARGET_KIND)), TK_SHIP_GROUP);
  EXPECT_EQ(i16(at(raiders, FS_TARGET)), i16(at(player, FS_BASE)));
  StackMark mark;
  const uint16_t k = stk_alloc(MWP_BYTES);
  project(ds_far(LM_INTR_TARGET), heading(ds_far(LM_INTR_TARGET), ds_far(LM_INTR_BOMBER_BASE)), 75000, k);
  const P3 kp = pos(k);
  const int32_t alt = class_alt(raiders);
  ASSERT_EQ(i16(at(player, FS_WAYPOINTS)), 3);
  EXPECT_EQ(waypoint(player, 0), b0);
  EXPECT_EQ(waypoint(player, 1), with_alt(kp, alt + 10000));
  EXPECT_EQ(waypoint(player, 2), with_alt(b0, 10000));
  ASSERT_EQ(i16(at(raiders, FS_WAYPOINTS)), 3);
  EXPECT_EQ(waypoint(raiders, 0), with_alt(kp, alt));
  EXPECT_EQ(waypoint(raiders, 1), with_alt(t, alt));
  EXPECT_EQ(waypoint(raiders, 2), with_alt(b2, 10000));
  EXPECT_EQ(ds_rd8(at(raiders, FS_ORDERS)), 2);
}

// Another enemy service takes the even entries.
TEST_F(KamikazeRaid, AnotherEnemyTakesTheEvenEntries) {
  std::vector<int16_t> types(10, kit::LMQM_FIGHTER2);
  for (size_t i = 0; i < 10; i += 2) types[i] = kit::LMQM_BOMBER;
  install(types);
  frame(static_cast<int8_t>(A));
  on_carrier();
  mission_kamikaze(A);
  EXPECT_EQ(i16(at(mm_flight(2, 0), FS_TYPE)), kit::LMQM_BOMBER);
}

// A file that does not open, or holds fewer than ten words: no draw below
// 5, and the raid's draws begin with those of the flight adder alone from
// the same state, whose aircraft the raiders keep.
TEST_F(KamikazeRaid, MissingFileMakesNoDraw) {
  install({});
  expect_no_file_draw();
}
TEST_F(KamikazeRaid, ShortFileCountsAsMissing) {
  install(std::vector<int16_t>(9, kit::LMQM_FIGHTER2));
  expect_no_file_draw();
}

// A land-based player: the raid set-up runs in full beneath the kamikaze
// raid (a second side-2 flight: the bomber raid's route goes to it), the
// kamikaze layout replaces the lists it gave, every escort (two from each
// set-up here) flies the kamikaze layout, and the type reads 10. Draws: the raiders' flight
// adder (kind, land role, wing aircraft, one skill, loadout: five weighted
// draws), j below 5 and the raiders' loadout, the bomber flight's adder
// (five again), then the rest of the raid set-up; last the escorts' count
// and the raiders' base among the two fields serving the enemy.
TEST_F(KamikazeRaid, LandBasedRaidRunsTheBomberRaidBeneath) {
  install(kit::lmk_kamikaze_types());
  kit::lmk_plant_raid_escorts(kit::LMK_RAID_ESCORTS_TWO);
  frame(-1, 1);
  ASSERT_EQ(ds_rd8(at(mm_flight(0, 0), FS_BASE_SHIP)), 0);
  mission_kamikaze(A);
  const std::vector<int32_t> b = bounds(draws);
  const std::vector<int32_t> head = {100, 100, 100, 100, 100, 5, 100, 100, 100, 100, 100, 100};
  ASSERT_GE(b.size(), head.size() + 2);
  EXPECT_EQ(std::vector<int32_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  EXPECT_EQ(std::vector<int32_t>(b.end() - 2, b.end()), (std::vector<int32_t>{100, 2}));

  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_KAMIKAZE);
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), 2);
  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0), bombers = mm_flight(2, 1);
  const P3 b0 = pos(LM_INTR_PLAYER_BASE), t = pos(LM_INTR_TARGET), b2 = pos(LM_INTR_BOMBER_BASE);
  // The bombers fly the raid's route: the interception point, the target,
  // home (on this seed both placements of side 2's base take the same
  // field, so the point is found again from the slots).
  {
    StackMark m;
    const uint16_t p = stk_alloc(MWP_BYTES);
    intercept_point(p);
    const int32_t balt = class_alt(bombers);
    ASSERT_EQ(i16(at(bombers, FS_WAYPOINTS)), 3);
    EXPECT_EQ(waypoint(bombers, 0), with_alt(pos(p), balt));
    EXPECT_EQ(waypoint(bombers, 1), with_alt(t, balt));
    EXPECT_EQ(waypoint(bombers, 2), with_alt(b2, 10000));
    EXPECT_EQ(ds_rd8(at(bombers, FS_ORDERS)), 3);
  }
  StackMark mark;
  const uint16_t k = stk_alloc(MWP_BYTES);
  project(ds_far(LM_INTR_TARGET), heading(ds_far(LM_INTR_TARGET), ds_far(LM_INTR_BOMBER_BASE)), 75000, k);
  const P3 kp = pos(k);
  const int32_t alt = class_alt(raiders);
  EXPECT_EQ(waypoint(player, 1), with_alt(kp, alt + 10000));
  EXPECT_EQ(waypoint(raiders, 0), with_alt(kp, alt));
  EXPECT_EQ(waypoint(raiders, 1), with_alt(t, alt));
  EXPECT_EQ(waypoint(raiders, 2), with_alt(b2, 10000));
  EXPECT_EQ(waypoint(player, 0), b0);
  ASSERT_EQ(i16(LM_FLIGHT_COUNTS + 2), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint16_t f = mm_flight(1, i);
    ASSERT_EQ(i16(at(f, FS_WAYPOINTS)), 3);
    EXPECT_EQ(waypoint(f, 0), with_alt(kp, 60000));
    EXPECT_EQ(waypoint(f, 1), with_alt(t, 60000));
    EXPECT_EQ(waypoint(f, 2), with_alt(b2, 10000));
    EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 6);
    EXPECT_EQ(ds_rd8(at(f, FS_GEN_BYTE)), 0);
    EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), 1);
    EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_FLIGHT);
    EXPECT_EQ(i16(at(f, FS_TARGET)), i16(LM_FLIGHT_COUNTS) + i16(LM_FLIGHT_COUNTS + 2));
  }
}

// The lists the kamikaze layout replaces are given back: raid after raid,
// each freed with the model, the near heap's break stays where the first
// left it.
TEST_F(KamikazeRaid, ReplacedListsAreReleased) {
  install(kit::lmk_kamikaze_types());
  uint16_t brk_after_first = 0;
  for (int i = 0; i < 40; ++i) {
    frame();
    mission_kamikaze(A);
    lm_mission_free_3164();
    xfree(ds_rd16(LM_ACE_TAKEN));
    if (i == 0) brk_after_first = ds_rd16(HEAP_BRK_OFF);
  }
  EXPECT_EQ(ds_rd16(HEAP_BRK_OFF), brk_after_first);
}

// Quick interceptions on the generator world (service A: land-based; B:
// on a carrier), within reach or with every target beyond it.
class InterceptMission : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types(), GetParam());
    kit::lmk_install_world(g, mc, MT_INTERCEPT);
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    lm_mission_free_3164();
    wd_close();
  }
  static void generate(int8_t service, uint16_t seed_word) { build_traced(MT_INTERCEPT, service, seed_word); }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// Service A: the set-up (record, time of day, weather), the enemy service,
// the player's squadron flight (the ace draw, three or four skills, the
// loadout), no kamikaze draw (service A), the raiders' adder (kind, land
// role, wing aircraft, a skill, loadout), the ground target's class draw
// (and one among its candidates when there are two or more), the escorts'
// count, the raiders' base among two fields, and a long-range loadout's
// draw when the round trip passes the plain range from loadout 6 or less.
TEST_P(InterceptMission, DrawsInOrderAndLaysOutTheInterception) {
  for (uint16_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    generate(A, seed);
    ASSERT_GE(draws.size(), 6u);
    std::vector<int32_t> want = {4, 100, 100, 100, 100};
    want.insert(want.end(), draws[4].second <= 66 ? 3 : 4, 100);
    want.push_back(100);
    const int8_t loadout_before = static_cast<int8_t>(1);  // the kit's loadout words give loadout 1
    want.insert(want.end(), {100, 100, 100, 100, 100});
    const std::vector<int32_t> b = bounds(draws);
    ASSERT_GE(b.size(), want.size());
    EXPECT_EQ(std::vector<int32_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(want.size())), want);

    const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
    StackMark mark;
    const uint16_t p = stk_alloc(MWP_BYTES);
    const int64_t trip = intercept_point(p);
    // The target search draws its class when it has candidates, one among
    // two or more, and a long-range loadout for a target beyond the target
    // radius (300 x 45 / 100 x 21,128); a reloaded player skips the
    // interception's own long-range draw.
    const bool found = !GetParam();
    const bool reloaded = found && dist(ds_far(LM_INTR_PLAYER_BASE), ds_far(LM_INTR_TARGET)) > 300u * 45 / 100 * 21128;
    const bool long_range = !reloaded && trip > int64_t{300} * 21128 && loadout_before <= 6;
    std::vector<int32_t> tail = {100, 2};
    if (long_range) tail.push_back(100);
    ASSERT_GE(b.size(), want.size() + tail.size());
    EXPECT_EQ(std::vector<int32_t>(b.end() - static_cast<std::ptrdiff_t>(tail.size()), b.end()), tail);
    const std::vector<int32_t> middle(b.begin() + static_cast<std::ptrdiff_t>(want.size()),
                                      b.end() - static_cast<std::ptrdiff_t>(tail.size()));
    if (!found) {
      EXPECT_TRUE(middle.empty());
    } else {
      const size_t n = middle.size() - (reloaded ? 1 : 0);
      ASSERT_TRUE(n == 1 || n == 2) << "the ground target's draws";
      EXPECT_EQ(middle[0], 100);
      if (n == 2) {
        EXPECT_TRUE(middle[1] >= 2 && middle[1] < 100);
      }
      if (reloaded) {
        EXPECT_EQ(middle.back(), 100);
      }
    }

    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_INTERCEPT);
    EXPECT_EQ(ds_rd8(LM_INTR_ENEMY), static_cast<uint8_t>(kit::LMC_SERVICE_B));
    const P3 b0 = pos(LM_INTR_PLAYER_BASE), t = pos(LM_INTR_TARGET), b2 = pos(LM_INTR_BOMBER_BASE);
    const int32_t alt = class_alt(raiders);
    ASSERT_EQ(i16(at(player, FS_WAYPOINTS)), 3);
    EXPECT_EQ(waypoint(player, 0), b0);
    EXPECT_EQ(waypoint(player, 1), with_alt(pos(p), alt + 10000));
    EXPECT_EQ(waypoint(player, 2), with_alt(b0, 10000));
    ASSERT_EQ(i16(at(raiders, FS_WAYPOINTS)), 3);
    EXPECT_EQ(waypoint(raiders, 0), with_alt(pos(p), alt));
    EXPECT_EQ(waypoint(raiders, 1), with_alt(t, alt));
    EXPECT_EQ(waypoint(raiders, 2), with_alt(b2, 10000));
    EXPECT_EQ(ds_rd8(at(raiders, FS_ORDERS)), 3);
    EXPECT_EQ(ds_rd8(at(raiders, FS_GEN_BYTE)), 1);
    EXPECT_EQ(ds_rd8(at(player, FS_ORDERS)), 5);
    EXPECT_EQ(ds_rd8(at(player, FS_GEN_BYTE)), 0);
    EXPECT_EQ(ds_rd8(at(player, FS_TARGET_KIND)), ds_rd8(at(raiders, FS_TARGET_KIND)));
    EXPECT_EQ(i16(at(player, FS_TARGET)), i16(at(raiders, FS_TARGET)));
    EXPECT_GE(static_cast<int64_t>(dist(ds_far(p), ds_far(LM_INTR_TARGET))), 800000 - 2);
    if (GetParam()) {
      // Nothing within reach: the raiders attack the player's home field.
      EXPECT_EQ(t, b0);
      EXPECT_EQ(ds_rd8(at(raiders, FS_TARGET_KIND)), TK_PLACE);
      EXPECT_EQ(i16(at(raiders, FS_TARGET)), i16(at(player, FS_BASE)));
    } else {
      // The target's place (the last one then; the raiders' base came
      // after it).
      EXPECT_EQ(ds_rd8(at(raiders, FS_TARGET_KIND)), TK_PLACE);
      const uint16_t place = mm_place(i16(at(raiders, FS_TARGET)));
      EXPECT_EQ(pos(at(place, PL_POS))[0], t[0]);
      EXPECT_EQ(pos(at(place, PL_POS))[1], t[1]);
    }
  }
}

// Service B flies from a carrier: with nothing in reach the raiders go for
// its ship group.
TEST_P(InterceptMission, NoTargetMeansThePlayersHome) {
  generate(kit::LMC_SERVICE_B, 3);
  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
  ASSERT_EQ(ds_rd8(at(player, FS_BASE_SHIP)), 1);
  if (!GetParam()) return;
  EXPECT_EQ(pos(LM_INTR_TARGET), pos(LM_INTR_PLAYER_BASE));
  EXPECT_EQ(ds_rd8(at(raiders, FS_TARGET_KIND)), TK_SHIP_GROUP);
  EXPECT_EQ(i16(at(raiders, FS_TARGET)), i16(at(player, FS_BASE)));
}

INSTANTIATE_TEST_SUITE_P(Reach, InterceptMission, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "BeyondReach" : "WithinReach"; });

// The interception of service 0 (the kit's service A) turns into a kamikaze
// raid after day 16,364 on a draw below 66 out of 100, made right after the
// player's loadout; on day 16,364 itself, and for another service, nothing
// is drawn there and the interception stays one.
TEST(InterceptKamikazeChoice, ServiceZeroAfterItsDayDrawsTheRaid) {
  ASSERT_EQ(A, KAMI_SERVICE);
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
  kit::lmk_install_world(g, mc, MT_INTERCEPT);
  // The bounds up to the player's loadout: the quick record, time of day,
  // weather, enemy service, the ace, three or four skills, the loadout.
  const auto player_draws = [] { return static_cast<size_t>(5 + (draws[4].second <= 66 ? 3 : 4) + 1); };
  const struct {
    uint16_t day;
    int8_t service;
    bool choice;
  } cases[] = {
      {16365, A, true},
      {16364, A, false},
      {16365, kit::LMC_SERVICE_B, false},
  };
  for (const auto& c : cases) {
    kit::lmk_install_quick_records(g, MT_INTERCEPT, c.day);
    int raids = 0, interceptions = 0;
    for (uint16_t seed = 1; seed <= 24; ++seed) {
      SCOPED_TRACE(testing::Message() << "day " << c.day << " service " << int{c.service} << " seed " << seed);
      build_traced(MT_INTERCEPT, c.service, seed);
      ASSERT_EQ(ds_rd16(mm_header(MH_DAY)), c.day);
      const size_t k = player_draws();
      ASSERT_GT(draws.size(), k);
      const uint8_t type = ds_rd8(mm_header(MH_TYPE));
      if (!c.choice) {
        EXPECT_EQ(type, MT_INTERCEPT);
        ++interceptions;
        continue;
      }
      ASSERT_EQ(draws[k].first, 100);
      const bool raid = draws[k].second < 66;
      EXPECT_EQ(type, raid ? MT_KAMIKAZE : MT_INTERCEPT);
      // The raid's first draw of its own: one of the kamikaze file's five
      // entries, after the raiders' adder.
      if (raid) {
        EXPECT_NE(std::find_if(draws.begin() + static_cast<std::ptrdiff_t>(k) + 1, draws.end(),
                               [](const auto& d) { return d.first == KAMI_DRAW; }),
                  draws.end());
      }
      ++(raid ? raids : interceptions);
    }
    if (c.choice) {
      EXPECT_GT(raids, 0);
      EXPECT_GT(interceptions, 0);
    }
  }
  lm_mission_free_3164();
  wd_close();
}

// A kamikaze raid of any service, set up the way mission_intr calls it
// (without its draw or the day rule) and finished as it finishes one (the
// player defends the raiders' target), the tables left open.
void kamikaze_raid(int8_t service) {
  mission_reset();
  ds_wr8(mm_header(MH_TYPE), MT_INTERCEPT);
  mission_setup(service);
  wldfgen_open();
  missinf_open();
  flight_open();
  const int8_t enemy = enemy_service(service);
  ds_wr8(mm_flight(0, 0), static_cast<uint8_t>(service));
  ds_wr8(mm_flight(1, 0), static_cast<uint8_t>(enemy));
  ds_wr8(mm_flight(2, 0), static_cast<uint8_t>(enemy));
  ds_wr8(LM_INTR_ENEMY, static_cast<uint8_t>(enemy));
  add_flight(service, 0, 0);
  pick_base(0, -1, -1, LM_INTR_PLAYER_BASE);
  mission_kamikaze(service);
  const uint16_t player = mm_flight(0, 0), raiders = mm_flight(2, 0);
  ds_wr8(at(player, FS_ORDERS), 5);
  ds_wr8(at(player, FS_GEN_BYTE), 0);
  ds_wr8(at(raiders, FS_GEN_BYTE), 1);
  ds_wr8(at(player, FS_TARGET_KIND), ds_rd8(at(raiders, FS_TARGET_KIND)));
  ds_wr16(at(player, FS_TARGET), ds_rd16(at(raiders, FS_TARGET)));
}

// Escorts and interceptions of both services, and a kamikaze raid, built
// and written by the shell, pass the flight program's whole mission scan
// with the counts their models imply and the player's pilot.
struct Written {
  std::string what;
  kit::Bytes script;
  kit::ModelCounts want;
};
// The player's seat of a quick mission in a flight of four (place 3), as
// the mission build gives it.
void seat_quick_player() {
  const uint16_t f = mm_flight(0, 0);
  ASSERT_EQ(i16(at(f, FS_PLANES)), 4);
  ds_wr16(at(f, FS_ACES + 6), 0xFFFF);
  ds_wr8(at(f, FS_SKILLS + 3), SKILL_PLAYER);
  ds_wr16(mm_header(MH_WORD_8), 50);
}
TEST(EscortScripts, EveryTypePassesTheFlightProgramsScan) {
  std::vector<Written> out;
  for (const int16_t type : {MT_ESCORT, MT_INTERCEPT}) {
    kit::LmGame g;
    kit::MiniCampaign mc;
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
    kit::lmk_install_world(g, mc, type);
    kit::lmk_plant_writer(g);
    for (const int8_t s : {kit::LMC_SERVICE_A, kit::LMC_SERVICE_B}) {
      ds_wr16(LM_SEED_WORD, 4);
      mission_build(type, s, MODE_QUICK);
      out.push_back({"type " + std::to_string(type) + " service " + std::to_string(s), kit::run_script_writer(g), kit::lm_model_counts()});
      lm_mission_free_3164();
    }
    if (type == MT_INTERCEPT) {
      // The kamikaze raid of a land-based player, the player seated.
      ds_wr16(LM_ACE_TAKEN, memzero(xmalloc(8), 8));
      ds_wr16(LM_SEED_WORD, 4);
      kamikaze_raid(A);
      seat_quick_player();
      flight_close();
      missinf_close();
      wldfgen_close();
      ASSERT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_KAMIKAZE);
      out.push_back({"kamikaze", kit::run_script_writer(g), kit::lm_model_counts()});
      lm_mission_free_3164();
    }
    wd_close();
  }
  ASSERT_EQ(out.size(), 5u);
  for (const Written& m : out) {
    SCOPED_TRACE(m.what);
    const kit::ScanRun r = kit::scan_run(m.script);
    ASSERT_EQ(r.fatal, "");
    EXPECT_EQ(r.counts(), m.want);
    EXPECT_GE(r.player_rank, 0) << "the player's aircraft record";
    EXPECT_NE(std::find(r.pilot_codes.begin(), r.pilot_codes.end(), 44), r.pilot_codes.end());
  }
}

// Every index of the model inside its count, and no flight aiming at
// itself or at (-1, -1).
void expect_indices_inside(const std::string& what) {
  SCOPED_TRACE(what);
  const int16_t places = i16(LM_PLACE_COUNT), groups = i16(LM_SHIP_GROUP_COUNT);
  ASSERT_TRUE(places >= 0 && places <= MM_PLACES);
  ASSERT_TRUE(groups >= 0 && groups <= MM_SHIP_GROUPS);
  int flights = 0;
  for (int side = 0; side < MM_SIDES; ++side) {
    const int16_t n = i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side));
    ASSERT_TRUE(n >= 0 && n <= MM_SLOTS);
    flights += n;
  }
  for (int side = 0; side < MM_SIDES; ++side)
    for (int j = 0; j < i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)); ++j) {
      const uint16_t f = mm_flight(side, j);
      const int16_t base = i16(at(f, FS_BASE)), target = i16(at(f, FS_TARGET));
      const int16_t bases = ds_rd8(at(f, FS_BASE_SHIP)) != 0 ? groups : places;
      EXPECT_TRUE(base >= 0 && base < bases) << "side " << side << " flight " << j << " base " << base;
      const uint8_t kind = ds_rd8(at(f, FS_TARGET_KIND));
      const int16_t limit = kind == TK_FLIGHT ? static_cast<int16_t>(flights + groups) : kind == TK_PLACE ? places : groups;
      EXPECT_TRUE(target >= 0 && target < limit) << "side " << side << " flight " << j << " kind " << int{kind} << " target " << target;
      EXPECT_GT(i16(at(f, FS_WAYPOINTS)), 0) << "side " << side << " flight " << j;
    }
  EXPECT_EQ(kit::lm_self_target(), "");
}

// Seeds 1-1024 (every seed modulo 1024) of escorts, interceptions and
// kamikaze raids (with their escort flights) of both services end with
// every index inside its count and no flight aiming at itself or at
// (-1, -1), within reach and with every target beyond it.
class GeneratorTermination : public ::testing::TestWithParam<std::tuple<bool, int16_t>> {};
TEST_P(GeneratorTermination, EverySeedEndsInsideTheCounts) {
  const auto [beyond, type] = GetParam();
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmk_add_world(mc, kit::lmk_kamikaze_types(), beyond);
  kit::lmk_install_world(g, mc, type == MT_KAMIKAZE ? MT_INTERCEPT : type);
  kit::lmk_plant_raid_escorts(kit::LMK_RAID_ESCORTS_ANY);
  int escorts = 0;
  {
    for (const int8_t s : {kit::LMC_SERVICE_A, kit::LMC_SERVICE_B})
      for (uint16_t seed = 1; seed <= 1024; ++seed) {
        ds_wr16(LM_SEED_WORD, seed);
        if (type == MT_KAMIKAZE) {
          ds_wr16(LM_ACE_TAKEN, memzero(xmalloc(8), 8));
          kamikaze_raid(s);
          flight_close();
          missinf_close();
          wldfgen_close();
          xfree(ds_rd16(LM_ACE_TAKEN));
        } else {
          mission_build(type, s, MODE_QUICK);
        }
        expect_indices_inside("type " + std::to_string(type) + " service " + std::to_string(s) + " seed " + std::to_string(seed));
        if (type != MT_ESCORT) escorts += i16(LM_FLIGHT_COUNTS + 2);
        lm_mission_free_3164();
        if (HasFailure()) return;
      }
  }
  if (type != MT_ESCORT) {
    EXPECT_GT(escorts, 0) << "the raids' escort flights";
  }
  wd_close();
}
INSTANTIATE_TEST_SUITE_P(
    ReachAndType, GeneratorTermination,
    ::testing::Combine(::testing::Values(false, true), ::testing::Values(int16_t{MT_ESCORT}, int16_t{MT_INTERCEPT}, int16_t{MT_KAMIKAZE})),
    [](const ::testing::TestParamInfo<std::tuple<bool, int16_t>>& i) {
      return std::string(std::get<0>(i.param) ? "BeyondReach" : "WithinReach") + "Type" + std::to_string(std::get<1>(i.param));
    });

}  // namespace

}  // namespace test_campaign_interceptions
