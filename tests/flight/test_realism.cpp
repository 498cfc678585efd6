// The realism settings through a mission: mission start (kind-0 fuel lock,
// option 7's word), the grace timer running out once, the credited
// settings going only down after it, the edge cases of the percent over a
// mission's life, and the module's uncalled helpers.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "flight/realism.h"
#include "kit/kit_realism.h"
#include "kit/kit_synth.h"

namespace test_flight_realism {

namespace {

using kit::RlOpts;

constexpr RlOpts ALL_ON = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};
// t = 13 x 5 + 10 + 2 x 8 = 91.
constexpr RlOpts WEIGHTS = {5, 5, 5, 5, 5, 5, 5, 10, 5, 5, 8, 8, 5, 5, 5, 5};
constexpr RlOpts ONES = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

RlOpts with(RlOpts o, int i, int8_t v) {
  o[static_cast<size_t>(i)] = v;
  return o;
}
int16_t rd16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void set_option(int i, int8_t v) { ds_wr8(static_cast<uint16_t>(kit::RL_BLOCK_AT + i), static_cast<uint8_t>(v)); }
// Steps until the grace timer is 0 (dt 256 a step); the steps taken.
int run_out() {
  int n = 0;
  while (ds_rd32(kit::RL_GRACE_AT) != 0 && n < 1000) {
    realism_timer();
    ++n;
  }
  return n;
}

class RealismTest : public ::testing::Test {
 protected:
  kit::SynthFlight f_;
};

}  // namespace

TEST_F(RealismTest, InitStartsTheGracePeriodAndLocksFuelInKindZero) {
  struct Row {
    uint8_t kind;
    int8_t option7;
    int16_t word7;
  } rows[] = {{1, 1, 1}, {1, 0, 0}, {1, -1, -1}, {0, 5, 5}};
  for (const Row& r : rows) {
    kit::plant_realism({.block = with(ALL_ON, 7, r.option7), .credited = {}, .fixed = ONES, .locked = ONES,
                        .weights = WEIGHTS, .grace = 0, .kind = r.kind});
    realism_init();
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(kit::RL_GRACE_AT)), 39000);
    EXPECT_EQ(rd16(kit::RL_OPTION7_AT), r.word7);
    const RlOpts fuel_only = r.kind == 0 ? with({}, 6, 1) : RlOpts{};
    EXPECT_EQ(kit::rl_read(kit::RL_FIXED_AT), fuel_only) << int{r.kind};
    EXPECT_EQ(kit::rl_read(kit::RL_LOCKED_AT), fuel_only) << int{r.kind};
    EXPECT_EQ(kit::rl_read(kit::RL_BLOCK_AT)[6], r.kind == 0 ? 0 : 1);
  }
}

TEST_F(RealismTest, TimerRunsOutOnceThenTheCreditOnlyGoesDown) {
  kit::plant_realism({.block = ALL_ON, .credited = {}, .fixed = {}, .locked = {}, .weights = WEIGHTS, .grace = 600});
  // 600 - 256 - 256 = 88 is at most dt: the third step ends it.
  realism_timer();
  realism_timer();
  EXPECT_EQ(ds_rd32(kit::RL_GRACE_AT), 88u);
  EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), RlOpts{});
  EXPECT_EQ(kit::rl_read(kit::RL_FIXED_AT), RlOpts{});
  realism_timer();
  EXPECT_EQ(ds_rd32(kit::RL_GRACE_AT), 0u);
  EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), ALL_ON);
  EXPECT_EQ(kit::rl_read(kit::RL_FIXED_AT), ONES);
  // A later step copies nothing: an option switched off stays credited on
  // until a change is reported.
  set_option(3, 0);
  realism_timer();
  EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), ALL_ON);
  kv_realism_changed_522c();
  EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), with(ALL_ON, 3, 0));
}

TEST_F(RealismTest, ChangedKeepsTheSignedMinimumAfterTheGracePeriodUnderBothNames) {
  for (auto changed : {&kv_realism_changed_522c, &kv_realism_changed_606e}) {
    // During the grace period the credit is untouched; option 7's word follows.
    kit::plant_realism({.block = with(ALL_ON, 7, -2), .credited = with(ALL_ON, 4, 0), .fixed = {}, .locked = {},
                        .weights = WEIGHTS, .grace = 5});
    changed();
    EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), with(ALL_ON, 4, 0));
    EXPECT_EQ(rd16(kit::RL_OPTION7_AT), -2);
    // After it: element-wise signed minimum (-1 is below 1, 1 below 2).
    RlOpts block = with(with(ALL_ON, 2, -1), 10, 1);
    kit::plant_realism({.block = block, .credited = with(ALL_ON, 4, 0), .fixed = {}, .locked = {}, .weights = WEIGHTS,
                        .grace = 0});
    changed();
    EXPECT_EQ(kit::rl_read(kit::RL_CREDITED_AT), with(with(with(ALL_ON, 2, -1), 10, 1), 4, 0));
    EXPECT_EQ(rd16(kit::RL_OPTION7_AT), 1);
  }
}

// The percent over a mission: an option off and on again after the grace
// period keeps the lower value; off and on within it costs nothing; a
// kind-0 mission counts the locked fuel option as on.
TEST_F(RealismTest, PercentOverTheMissionsLife) {
  const int16_t without3 = 20 + 80 * 86 / 91;
  struct Row {
    const char* what;
    uint8_t kind;
    bool toggle_before, toggle_after;
    int16_t pct;
  } rows[] = {
      {"untouched", 1, false, false, 100},
      {"off and on again after the grace period", 1, false, true, without3},
      {"off and on again within it", 1, true, false, 100},
      {"kind 0: fuel off and locked counts as on", 0, false, false, 100},
  };
  for (const Row& r : rows) {
    kit::plant_realism(
        {.block = ALL_ON, .credited = {}, .fixed = {}, .locked = {}, .weights = WEIGHTS, .kind = r.kind});
    realism_init();
    auto off_and_on = [] {
      set_option(3, 0);
      kv_realism_changed_522c();
      set_option(3, 1);
      kv_realism_changed_522c();
    };
    if (r.toggle_before) off_and_on();
    EXPECT_EQ(run_out(), 153) << r.what;  // 39000 / 256 = 152.3
    if (r.toggle_after) off_and_on();
    EXPECT_EQ(kv_realism_percent(), r.pct) << r.what;
  }
}

TEST_F(RealismTest, UncalledHelpers) {
  kit::plant_realism({.block = {}, .credited = with(ONES, 5, 0), .fixed = {}, .locked = {},
                      .weights = with(WEIGHTS, 0, -20), .grace = 0});
  EXPECT_EQ(realism_uncredited(5), 1);
  EXPECT_EQ(realism_uncredited(4), 0);
  ds_wr32(kit::RL_GRACE_AT, 7);
  EXPECT_EQ(realism_uncredited(5), 0);
  EXPECT_EQ(realism_weight_sum(), 91 - 25);
  const uint16_t a = f_.plant({1, 0xFF, 2, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9});
  const uint16_t b = f_.plant({0, 1, 2, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7});
  const uint16_t out = f_.plant(std::vector<uint8_t>(17, 0xEE));
  min16(out, a, b);
  EXPECT_EQ(kit::rl_read(out), (RlOpts{0, -1, 2, -128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -9}));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(out + 16)), 0xEE);
  struct Cycle {
    int16_t a, n, r;
  } cycles[] = {{0, 3, 1}, {2, 3, 0}, {-2, 3, -1}, {4, 0, 0}};
  for (const Cycle& c : cycles) {
    EXPECT_EQ(realism_cb(c.a, c.n), c.r) << c.a << " " << c.n;
    EXPECT_EQ(realism_cb_body(c.a, c.n), c.r);
  }
}

}  // namespace test_flight_realism
