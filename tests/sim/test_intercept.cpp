// The intercept launch of a held flight: the start altitude and heading
// rules with planted draws, the tries against the other planes, and the
// members sent on a path at their rotated formation offsets. The routines
// it places the planes with are the kit's recording fakes; their moved
// point lies 26000 south of the enemy, so the bearing back to it is 0.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_script.h"
#include "kit/kit_synth.h"
#include "kit/kit_waypoints.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"
#include "sim/intercept.h"

namespace test_sim_intercept {

namespace {

// Byte offsets into the records: HEADING into a plane, the F_ ones into the flight.
constexpr uint16_t HEADING = 20, F_FORMATION = 1, F_FLAGS59 = 59, F_GROUP = 82;
// Addresses in the data segment. VIEW_POS and START_ANGLES each hold the offset of a record, so
// SetUp stores pointers there, not coordinates or angles.
constexpr uint16_t PLAYER_PLANE = 0x3B09, PLANE_COUNT = 0x4776, VIEW_POS = 0x3714, START_ANGLES = 0x3716;
constexpr int32_t EX = 30000, EY = 40000;  // the enemy's x and y

// The sum is an int in C++, and the cast brings it back to a 16-bit segment offset.
uint16_t at(uint16_t b, uint16_t o) { return static_cast<uint16_t>(b + o); }
// Lays out a position as three 32-bit words at p, p + 4 and p + 8, the layout the enemy and the
// view share here.
void put_lvec(uint16_t p, int32_t x, int32_t y, int32_t z) {
  ds_wr32(p, static_cast<uint32_t>(x));
  ds_wr32(at(p, 4), static_cast<uint32_t>(y));
  ds_wr32(at(p, 8), static_cast<uint32_t>(z));
}

// Kept outside the fixture because the generator hook is a lambda without captures and can reach
// only such a variable.
std::vector<uint16_t> g_draws;

// Flight 0 is the held flight of three planes, and the single plane of flight 1 serves as the
// player. f must stay the first member, since the later ones are built on it.
struct Intercept : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 3, .held = true}, {.kind = 0, .members = 1, .side = 1}}};
  kit::InterceptFakes fakes{f};
  // The enemy is twelve bytes of position and nothing more, so a test can set only its place.
  uint16_t flight = w.flight(0), enemy = f.plant(std::vector<uint8_t>(12, 0));
  uint16_t view = f.plant(std::vector<uint8_t>(12, 0)), angles = f.plant(std::vector<uint8_t>(6, 0));
  void SetUp() override {
    const std::vector<uint8_t> group = kit::group_record({.launch = 2});
    // Ties the kit's launch field to byte 30 of the group record; if the layout moved, the tests
    // would run with another launch kind.
    ASSERT_EQ(group[30], 2);
    ds_wr32(at(flight, F_GROUP), make_far(cur_dgroup, f.plant(group)));
    ds_wr8(at(flight, F_FORMATION), 3);
    const uint16_t player = w.member(1, 0);
    ds_wr16(PLAYER_PLANE, player);
    // An uneven heading that shows up again in the logged calls: as 1234 itself and with the first
    // draw added.
    ds_wr16(at(player, HEADING), 0x1234);
    kit::BrainWorld::place(player, 0, 0, 0);
    // Marker coordinates: a lead plane that comes out at (-1, -2, -3) was given no candidate
    // point.
    put_lvec(view, -1, -2, -3);
    ds_wr16(VIEW_POS, view);
    ds_wr16(START_ANGLES, angles);
    g_draws.clear();
    // Generator draws only: a range below 2 calls the hook without drawing.
    swb_rng_hook = [](uint16_t v, int16_t kind, int16_t range) {
      if (kind == 0 || range >= 2) g_draws.push_back(v);
    };
    kit::plant_rng_seeds();
    kv_rng_seed(KV_RNG_SIM);
  }
  // The hook is global, so without this reset it would go on collecting draws in tests of other
  // fixtures.
  void TearDown() override { swb_rng_hook = nullptr; }
  void enemy_at(int32_t alt) { put_lvec(enemy, EX, EY, alt); }
  // Only the held flight's own planes in plane_list.
  void alone() { ds_wr16(PLANE_COUNT, 3); }
};

// Two ways to miss the intercept: a kind 0 flight whose group has launch 1, and a kind 1 flight
// whose group has launch 2. Both must come out with bit 0x02 clear and without a draw, a path or a
// logged call.
TEST_F(Intercept, OtherLaunchesOnlyReleaseTheFlight) {
  enemy_at(5000);
  const std::vector<uint8_t> patrol = kit::group_record({.launch = 1});
  ds_wr32(at(flight, F_GROUP), make_far(cur_dgroup, f.plant(patrol)));
  launch_intercept(flight, enemy);
  EXPECT_EQ(ds_rd8(at(flight, F_FLAGS59)) & 0x02, 0);
  kit::BrainWorld ships(f, {{.kind = 1, .members = 1, .held = true}});
  ds_wr32(at(ships.flight(0), F_GROUP), make_far(cur_dgroup, f.plant(kit::group_record({.launch = 2}))));
  launch_intercept(ships.flight(0), enemy);
  EXPECT_EQ(ds_rd8(at(ships.flight(0), F_FLAGS59)) & 0x02, 0);
  EXPECT_TRUE(g_draws.empty());
  EXPECT_TRUE(fakes.paths.empty());
  EXPECT_TRUE(fakes.log.empty());
}

TEST_F(Intercept, AloneTheFirstCandidateIsTakenWithItsAltitudeAndHeading) {
  // The draws are listed in the order they are used: first the turn added to the player's heading,
  // then the altitude if its range is 2 or more, last the start heading. For an enemy at 20000 the
  // altitude draw 4003 gives 18000 + 4003 % 4000 = 18003. At 8001 the band 6001 to 10001 is cut
  // off below 10000, which leaves a range of 1 and no draw.
  struct Case {
    const char* what;
    int32_t h;
    std::vector<uint16_t> draws;
    int32_t alt;
    uint16_t heading;
  } cases[] = {
      {"low enemy: 10000, the heading drawn", 5000, {0x1000, 0x8000}, 10000, 0x8000},
      {"enemy at 8000: still 10000", 8000, {0x1000, 0x4000}, 10000, 0x4000},
      {"enemy at 8001: base raised to 10000, a range of 1 draws nothing", 8001, {0x1000, 0x4000}, 10000, 0x4000},
      {"below the enemy: 2000 under, 4000 wide", 20000, {0x1000, 4003, 0x2000}, 18003, 0x2000},
      {"above the enemy: 1000 over, 1000 wide", 20000, {0x6000, 0x83E7, 7000}, 21999, 1000},
      {"a raised base, the bearing spread", 9000, {0xE000, 1500, 12005}, 10500, static_cast<uint16_t>(5 - 6000)},
  };
  for (const Case& c : cases) {
    // With the count at 3 the player's plane is not compared, so one try is enough and the planted
    // draws are used once.
    alone();
    enemy_at(c.h);
    kit::plant_sim_draws(c.draws);
    g_draws.clear();
    fakes.log.clear();
    fakes.paths.clear();
    launch_intercept(flight, enemy);
    // The size shows whether the altitude was drawn: two draws without it, three with it.
    EXPECT_EQ(g_draws.size(), c.draws.size()) << c.what;
    ASSERT_EQ(fakes.paths.size(), 3u) << c.what;
    const uint16_t r = c.draws[0];
    char first[32];
    // The candidate is asked for 22000 ahead along the player's heading plus the first draw, cut
    // to 16 bits like any angle.
    std::snprintf(first, sizeof first, "ahead %X 22000", static_cast<uint16_t>(0x1234 + r));
    const std::vector<std::string> want = {first, "ahead 1234 4000",
                                           "form 3 1", "form 3 2"};
    EXPECT_EQ(fakes.log, want) << c.what;
    const kit::PathCall& lead = fakes.paths[0];
    EXPECT_EQ(lead.plane, w.member(0, 0));
    EXPECT_EQ((std::array<int32_t, 3>{lead.pos[0], lead.pos[1], lead.pos[2]}), (std::array<int32_t, 3>{EX, EY - 26000, c.alt})) << c.what;
    // A first draw outside -6000 to 5999 ties the heading to the bearing 0: 0x6000 is outside, so
    // 7000 gives 7000 % 12000 - 6000 = 1000. With 0x1000, which is 4096, the last draw is the
    // heading as it stands.
    EXPECT_EQ(static_cast<uint16_t>(lead.angles[2]), c.heading) << c.what;
  }
}

TEST_F(Intercept, MembersTakeTheirOffsetsTurnedWithTheStartAngles) {
  alone();
  enemy_at(5000);
  ds_wr16(at(angles, 0), 0);
  ds_wr16(at(angles, 2), 0);
  ds_wr16(at(angles, 4), 0x5555);  // replaced by the drawn heading
  // An enemy at 5000 needs no altitude draw, so the second value is already the heading, here half
  // a turn.
  kit::plant_sim_draws({0x1000, 0x8000});
  launch_intercept(flight, enemy);
  ASSERT_EQ(fakes.paths.size(), 3u);
  // Half a turn: (x, y, z) -> (-x, -y, z), within the table's rounding.
  const std::array<std::array<int32_t, 3>, 3> want = {{{EX, EY - 26000, 10000}, {EX - 300, EY - 26000 + 200, 10000}, {EX + 300, EY - 26000 + 200, 10050}}};
  // Traced back, member 1 has the offset (300, -200, 0) and member 2 (-300, -200, 50). The lead
  // has none and sits on the point itself.
  for (size_t i = 0; i < 3; ++i) {
    const kit::PathCall& p = fakes.paths[i];
    EXPECT_EQ(p.plane, w.member(0, static_cast<int>(i)));
    EXPECT_EQ(p.next, 0);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(p.pos[c], want[i][c], 1) << i << " " << c;
    EXPECT_EQ((std::array<int16_t, 3>{p.angles[0], p.angles[1], p.angles[2]}), (std::array<int16_t, 3>{0, 0, static_cast<int16_t>(0x8000)}));
  }
  EXPECT_EQ(ds_rd16(at(angles, 4)), 0x5555) << "the start angles themselves stay";
}

// The player's plane stays in the count here. The fake returns the same x and y on each try, so
// the distance to the player does not change within a case.
TEST_F(Intercept, TriesStopAtAClearPointAndKeepTheHeadingOfTheLast) {
  const uint16_t player = w.member(1, 0);
  const struct {
    const char* what;
    int32_t above;  // the player this much above the candidate point; -1: on it
    size_t tries;
    bool view_kept;
  } cases[] = {
      {"12001 away: clear at once", 12001, 1, false},
      {"12000 away: every try, the first point kept", 12000, 21, false},
      {"5000 away: every try", 5000, 21, false},
      {"on the point: never better than 0, the view's position stays", 0, 21, true},
  };
  for (const auto& c : cases) {
    // At this altitude each try takes exactly two draws, the turn and the heading, which the count
    // check below relies on.
    enemy_at(5000);
    kit::BrainWorld::place(player, EX, EY - 26000, 10000 + c.above);
    kv_rng_seed(KV_RNG_SIM);
    g_draws.clear();
    fakes.paths.clear();
    launch_intercept(flight, enemy);
    // 21 tries make 42 draws; the one clear at once makes 2.
    ASSERT_EQ(g_draws.size(), 2 * c.tries) << c.what;
    const uint16_t r = g_draws[g_draws.size() - 2], d = g_draws.back();
    // Adding 6000 in 16 bits makes one comparison of a signed range: 0xF000 is -4096 and wraps to
    // 1904, inside, while 0x6000 gives 30576, outside.
    const auto heading = static_cast<uint16_t>(r + 6000) > 11999 ? static_cast<uint16_t>((d & 0x7FFF) % 12000 - 6000) : d;
    ASSERT_EQ(fakes.paths.size(), 3u);
    const kit::PathCall& lead = fakes.paths[0];
    EXPECT_EQ(static_cast<uint16_t>(lead.angles[2]), heading) << c.what;
    // A point is kept only if its distance beats the best so far, which starts at 0. A player
    // exactly on the point gives 0 each time, so nothing is stored and the view's marker position
    // is used.
    const std::array<int32_t, 3> want = c.view_kept ? std::array<int32_t, 3>{-1, -2, -3} : std::array<int32_t, 3>{EX, EY - 26000, 10000};
    EXPECT_EQ((std::array<int32_t, 3>{lead.pos[0], lead.pos[1], lead.pos[2]}), want) << c.what;
  }
}

}  // namespace

}  // namespace test_sim_intercept
