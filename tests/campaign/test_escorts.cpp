// The escort generator: the offset points beside the midpoint of the
// player's base and the target on planted positions (short reach, the
// extended reach of a loadout above 7), the draws and layout of a quick
// escort, and the bombers' target when the search finds nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/escorts.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/shell_rng.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_kamikaze.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"

namespace test_campaign_escorts {

namespace {

using namespace kit::lmp;
const int8_t A = kit::LMC_SERVICE_A;

class EscortPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
    kit::lmk_install_world(g, mc, MT_ESCORT);
    mission_reset();
    ds_wr16(at(mm_flight(0, 0), FS_TYPE), static_cast<uint16_t>(kit::LMQM_FIGHTER));
    ASSERT_EQ(ac_range(kit::LMQM_FIGHTER), 300);
    ASSERT_EQ(ac_range_ext(kit::LMQM_FIGHTER), 450);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// The base at 0 and the target on the x axis (exact plane distances). A
// quarter of the reach: 300 x 21,128 / 4 = 1,584,600; with a loadout above
// 7, 750 x 21,128 / 4 = 3,961,500.
TEST_F(EscortPoints, OffsetByHalfWhatAQuarterOfTheReachLeavesBeyondTheMidpoint) {
  struct Case {
    const char* what;
    int8_t loadout;
    int32_t t;
    int32_t a_x, c_x;
  };
  const Case cases[] = {
      {"short reach: both on the midpoint", 1, 4000000, 2000000, 2000000},
      {"a quarter just reaching the midpoint", 1, 3169200, 1584600, 1584600},
      {"(1,584,600 - 1,000,000) / 2 aside", 1, 2000000, 1292300, 707700},
      {"loadout 7 has the plain reach", 7, 4000000, 2000000, 2000000},
      {"loadout 8: (3,961,500 - 2,000,000) / 2 aside", 8, 4000000, 2980750, 1019250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(at(mm_flight(0, 0), FS_LOADOUT), static_cast<uint8_t>(c.loadout));
    set_pos(LM_ESCT_PLAYER_BASE, {0, 0, 500});
    set_pos(LM_ESCT_TARGET, {c.t, 0, 0});
    StackMark mark;
    const uint16_t a = stk_alloc(MWP_BYTES), cc = stk_alloc(MWP_BYTES);
    escort_points(a, cc);
    EXPECT_EQ(pos(a), (P3{c.a_x, 0, 250}));
    EXPECT_EQ(pos(cc), (P3{c.c_x, 0, 250}));
  }
}

int32_t half_sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}
P3 mid(const P3& a, const P3& b) { return {half_sum(a[0], b[0]), half_sum(a[1], b[1]), half_sum(a[2], b[2])}; }

// Quick escorts of service A on the generator world. Service A's bombers
// attack ships on the kit's day, so the target is a convoy.
class EscortMission : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
    kit::lmk_install_world(g, mc, MT_ESCORT);
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    lm_mission_free_3164();
    wd_close();
  }
  static void generate(uint16_t seed_word) { build_traced(MT_ESCORT, A, seed_word); }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// The draws up to the convoy search, by the kit's world: the set-up (the
// record among four places, the time of day, the weather), the enemy
// service, the player's squadron flight (the ace draw; an ace when it is
// 66 or less, then a skill for each other plane; the loadout), the start
// geometry, the enemy flights' number (weights 50/50), per enemy flight
// its wing aircraft, one skill and its loadout, the enemy base among two
// fields, the bombers (kind, ship role, wing aircraft, two skills,
// loadout), their base among two fields.
TEST_F(EscortMission, DrawsInOrderAndLaysOutTheEscort) {
  for (uint16_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    generate(seed);
    ASSERT_GE(draws.size(), 8u);
    std::vector<int32_t> want = {4, 100, 100, 100, 100};
    const bool ace = draws[4].second <= 66;
    want.insert(want.end(), ace ? 3 : 4, 100);
    want.push_back(100);
    const size_t variant_at = want.size();
    want.push_back(3);
    want.push_back(100);
    ASSERT_GT(draws.size(), want.size());
    const int32_t r = draws[want.size() - 1].second;
    const int n = (r <= 50 ? 0 : 1) + 1;
    for (int i = 0; i < n; ++i) want.insert(want.end(), {100, 100, 100});
    want.push_back(2);
    want.insert(want.end(), {100, 100, 100, 100, 100, 100});
    want.push_back(2);
    ASSERT_GE(draws.size(), want.size());
    std::vector<int32_t> got;
    for (size_t i = 0; i < want.size(); ++i) got.push_back(draws[i].first);
    EXPECT_EQ(got, want);

    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_ESCORT);
    EXPECT_EQ(ds_rd8(mm_header(MH_VARIANT)), draws[variant_at].second);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 2), n);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), 1);
    const uint16_t player = mm_flight(0, 0), e1 = mm_flight(1, 0), bombers = mm_flight(2, 0);
    // A convoy target: kind 0, the last ship group after all flights.
    const int16_t flights = static_cast<int16_t>(i16(LM_FLIGHT_COUNTS) + n + 1);
    EXPECT_EQ(ds_rd8(at(bombers, FS_TARGET_KIND)), TK_FLIGHT);
    EXPECT_EQ(i16(at(bombers, FS_TARGET)), flights + i16(LM_SHIP_GROUP_COUNT) - 1);

    // The geometry: A and C beside the midpoint of base and target by the
    // player's reach (300 miles; loadout 1), the bombers at the class 2
    // altitude, the enemy below: its band's ceiling (0 here) is under the
    // bombers' altitude, so it flies at its cruise altitude (2,500 x 4).
    const P3 b0 = pos(LM_ESCT_PLAYER_BASE), t = pos(LM_ESCT_TARGET), b2 = pos(LM_ESCT_BOMBER_BASE);
    const P3 m = mid(b0, t);
    StackMark mark;
    const uint16_t mm = stk_alloc(MWP_BYTES);
    set_pos(mm, m);
    const int64_t d = dist(make_far(cur_dgroup, LM_ESCT_PLAYER_BASE), make_far(cur_dgroup, mm));
    const int64_t quarter = int64_t{300} * 21128 / 4;
    const int32_t off = quarter > d ? static_cast<int32_t>((quarter - d) / 2) : 0;
    const int32_t a_alt = kit::LMK_CLASS_ALT + 2000;
    ASSERT_EQ(ds_rd8(at(bombers, FS_CLASS)), 2);
    const P3 a_pt = {m[0] + off, m[1], a_alt}, c_pt = {m[0] - off, m[1], a_alt};
    ASSERT_EQ(i16(at(player, FS_WAYPOINTS)), 5);
    EXPECT_EQ(waypoint(player, 0), b0);
    EXPECT_EQ(waypoint(player, 1), a_pt);
    EXPECT_EQ(waypoint(player, 2), with_alt(t, a_alt));
    EXPECT_EQ(waypoint(player, 3), c_pt);
    EXPECT_EQ(waypoint(player, 4), with_alt(b0, 10000));
    ASSERT_EQ(i16(at(bombers, FS_WAYPOINTS)), 4);
    EXPECT_EQ(waypoint(bombers, 0), a_pt);
    EXPECT_EQ(waypoint(bombers, 1), with_alt(t, a_alt));
    EXPECT_EQ(waypoint(bombers, 2), c_pt);
    EXPECT_EQ(waypoint(bombers, 3), with_alt(b2, 10000));
    const int32_t e_alt = ac_cruise_alt(i16(at(e1, FS_TYPE)));
    EXPECT_EQ(e_alt, 10000);
    ASSERT_EQ(i16(at(e1, FS_WAYPOINTS)), 1);
    EXPECT_EQ(waypoint(e1, 0), with_alt(mid(a_pt, t), e_alt));
    if (n == 2) {
      const uint16_t e2 = mm_flight(1, 1);
      ASSERT_EQ(i16(at(e2, FS_WAYPOINTS)), 1);
      EXPECT_EQ(waypoint(e2, 0), with_alt(t, e_alt));
      EXPECT_EQ(ds_rd8(at(e2, FS_TARGET_KIND)), ds_rd8(at(bombers, FS_TARGET_KIND)));
      EXPECT_EQ(i16(at(e2, FS_TARGET)), i16(at(bombers, FS_TARGET)));
      EXPECT_EQ(ds_rd8(at(e2, FS_ORDERS)), 1) << "the flight adder's orders";
    }
    // Orders, targets, generator bytes and the pick lists 5, 4, 56.
    EXPECT_EQ(ds_rd8(at(player, FS_ORDERS)), 6);
    EXPECT_EQ(ds_rd8(at(e1, FS_ORDERS)), 5);
    EXPECT_EQ(ds_rd8(at(bombers, FS_ORDERS)), 3);
    EXPECT_EQ(ds_rd8(at(player, FS_TARGET_KIND)), TK_FLIGHT);
    EXPECT_EQ(i16(at(player, FS_TARGET)), i16(LM_FLIGHT_COUNTS) + n);
    EXPECT_EQ(ds_rd8(at(e1, FS_TARGET_KIND)), ds_rd8(at(bombers, FS_TARGET_KIND)));
    EXPECT_EQ(i16(at(e1, FS_TARGET)), i16(at(bombers, FS_TARGET)));
    EXPECT_EQ(ds_rd8(at(player, FS_GEN_BYTE)), 0);
    EXPECT_EQ(ds_rd8(at(e1, FS_GEN_BYTE)), 2);
    EXPECT_EQ(ds_rd8(at(bombers, FS_GEN_BYTE)), 1);
    for (int slot = 0; slot < 3; ++slot) {
      const auto base = static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES * slot);
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(base + ACL_MASK)), (std::array<int, 3>{5, 4, 56}[static_cast<size_t>(slot)]));
    }
  }
}

// Every target beyond reach: the search (a convoy for service A's bombers,
// a ground target for service B's) records nothing and leaves the map
// point (-1, -1). The bombers attack the enemy's base instead, the one
// placed for the enemy flights, and their route turns there; the enemy
// flights defend it.
TEST(EscortBeyondReach, TheBombersAttackTheEnemyBase) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmk_add_world(mc, kit::lmk_kamikaze_types(), true);
  kit::lmk_install_world(g, mc, MT_ESCORT);
  for (const int8_t service : {A, kit::LMC_SERVICE_B})
    for (uint16_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "service " << int{service} << " seed " << seed);
      build_traced(MT_ESCORT, service, seed);
      const uint16_t bombers = mm_flight(2, 0), home = mm_flight(1, i16(LM_FLIGHT_COUNTS + 2) - 1);
      const uint8_t kind = ds_rd8(at(home, FS_BASE_SHIP)) != 0 ? TK_SHIP_GROUP : TK_PLACE;
      const P3 t = pos(LM_ESCT_TARGET), e = pos(LM_ESCT_ENEMY_BASE);
      ASSERT_NE(e[0], -1);
      EXPECT_EQ(t, e);
      EXPECT_EQ(ds_rd8(at(bombers, FS_TARGET_KIND)), kind);
      EXPECT_EQ(i16(at(bombers, FS_TARGET)), i16(at(home, FS_BASE)));
      EXPECT_EQ(waypoint(bombers, 1)[0], e[0]);
      EXPECT_EQ(waypoint(bombers, 1)[1], e[1]);
      for (int i = 0; i < i16(LM_FLIGHT_COUNTS + 2); ++i) {
        EXPECT_EQ(ds_rd8(at(mm_flight(1, i), FS_TARGET_KIND)), kind);
        EXPECT_EQ(i16(at(mm_flight(1, i), FS_TARGET)), i16(at(home, FS_BASE)));
      }
    }
  lm_mission_free_3164();
  wd_close();
}

}  // namespace

}  // namespace test_campaign_escorts
