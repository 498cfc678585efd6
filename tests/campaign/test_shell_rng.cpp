// The shell's random generator on the kit's planted seed words: seeding
// replays draws from the table, the counter wraps at 1024, the bounded
// draws' no-draw cases, the weighted pick and the watching hook.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "campaign/shell_rng.h"
#include "core/mem.h"
#include "dos/rtl_time.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"

namespace test_campaign_shell_rng {

namespace {

std::vector<std::pair<int32_t, int32_t>> traced;
void record(int32_t bound, int32_t result) { traced.emplace_back(bound, result); }

struct ShellRng : ::testing::Test {
  kit::LmGame g;
  std::array<uint16_t, 56> seed = kit::lm_cal_seed_words();
  ShellRng() {
    kit::plant_lm_seed_table(seed);
    traced.clear();
  }
  ~ShellRng() override { sd_rng_trace = nullptr; }
  // The first n draws after seeding with 0, from the rule: entry k gets
  // lag[k] + lag[j], k from 55 and j from 24, both stepping round 56.
  std::vector<uint16_t> reference(int n) const {
    std::array<uint16_t, 56> lag = seed;
    std::vector<uint16_t> out;
    for (int i = 0, k = 55, j = 24; i < n; ++i, k = (k + 1) % 56, j = (j + 1) % 56) {
      lag[size_t(k)] = static_cast<uint16_t>(lag[size_t(k)] + lag[size_t(j)]);
      out.push_back(lag[size_t(k)]);
    }
    return out;
  }
  // Makes the next draws give x1 (and x2): k = 55, j = 24, then k = 0, j = 25.
  static void next_draws(uint16_t x1, uint16_t x2 = 0) {
    ds_wr8(LM_RNG_K, 55);
    ds_wr8(LM_RNG_J, 24);
    ds_wr16(LM_RNG_LAG + 2 * 55, x1);
    ds_wr16(LM_RNG_LAG + 2 * 24, 0);
    ds_wr16(LM_RNG_LAG + 2 * 0, x2);
    ds_wr16(LM_RNG_LAG + 2 * 25, 0);
  }
};

TEST_F(ShellRng, SeedingReplaysDrawsFromTheTableAndSetsTheCounter) {
  const std::vector<uint16_t> ref = reference(1100);
  for (const int s : {0, 1, 5, 1023, 1024, 1029}) {
    lm_rng_seed(static_cast<uint16_t>(s));
    const auto skipped = static_cast<uint16_t>(s & 0x3FF);
    EXPECT_EQ(rng_count(), skipped) << s;
    EXPECT_EQ(lm_rng_next(), ref[skipped]) << s;
    EXPECT_EQ(lm_rng_next(), ref[skipped + 1u]) << s;
  }
  // 1024 behaves as 0: the lag table is the seed table, indices 55 and 24.
  lm_rng_seed(1024);
  for (uint16_t i = 0; i < 56; ++i) ASSERT_EQ(ds_rd16(static_cast<uint16_t>(LM_RNG_LAG + 2 * i)), seed[i]);
  EXPECT_EQ(ds_rd16(LM_RNG_K), 0x1837);
  EXPECT_EQ(rng_count(), 0);
  // The counter comes back to the seed's value after 1024 draws, whatever
  // made them.
  lm_rng_seed(300);
  for (int i = 0; i < 1000; ++i) lm_rng_next();
  for (int i = 0; i < 24; ++i) rng_below(10);
  EXPECT_EQ(rng_count(), 300);
  EXPECT_EQ(ds_rd8(LM_RNG_K), (55 + 300 + 1024) % 56);
  EXPECT_EQ((ds_rd8(LM_RNG_K) + 56 - ds_rd8(LM_RNG_J)) % 56, 31);
}

TEST_F(ShellRng, TheClockSeedsWithItsLowTenBits) {
  const auto before = static_cast<uint16_t>(rtl_time(0) & 0x3FF);
  rng_seed_time();
  const auto after = static_cast<uint16_t>(rtl_time(0) & 0x3FF);
  EXPECT_TRUE(rng_count() == before || rng_count() == after) << rng_count();
}

TEST_F(ShellRng, DegenerateBoundsAnswerWithoutADraw) {
  sd_rng_trace = record;
  lm_rng_seed(7);
  EXPECT_EQ(rng_below(1), 0);
  EXPECT_EQ(rng_below(0), 0);
  EXPECT_EQ(rng_below(-4), 0);
  EXPECT_EQ(rng_range(5, 5), 5);
  EXPECT_EQ(rng_range(5, 4), 5);  // 0 values
  EXPECT_EQ(rng_below_long(0), 0);
  EXPECT_EQ(rng_range_long(-9, -10), -9);
  EXPECT_EQ(rng_count(), 7);
  EXPECT_TRUE(traced.empty());
  // The weighted pick draws even when there is nothing to choose.
  EXPECT_EQ(rng_pick_weighted(0, 1), 0);
  EXPECT_EQ(rng_pick_weighted(0, 0), 0);
  EXPECT_EQ(rng_count(), 9);
}

TEST_F(ShellRng, WeightedPickTakesTheFirstIndexWhoseSumReachesThePercent) {
  const uint16_t w = g.str("123456");
  for (int i = 0; i < 3; ++i) ds_wr16(static_cast<uint16_t>(w + 2 * i), std::array<uint16_t, 3>{30, 30, 40}[size_t(i)]);
  const struct {
    uint16_t x;
    int16_t want;
  } cases[] = {{30, 0}, {31, 1}, {60, 1}, {61, 2}, {99, 2}, {0, 0}, {100, 0}, {0xF000 + 31, 1}, {4095, 2}};
  for (const auto& c : cases) {
    next_draws(c.x);
    EXPECT_EQ(rng_pick_weighted(w, 3), c.want) << c.x;
  }
}

TEST_F(ShellRng, BoundedDrawsTakeTheLowTwelveBitsAndTellTheHook) {
  sd_rng_trace = record;
  next_draws(0xF000 + 20);
  EXPECT_EQ(rng_below(7), 20 % 7);
  next_draws(0x0FFF);
  EXPECT_EQ(rng_range(-5, 5), -5 + 4095 % 11);
  next_draws(0xA00B);
  EXPECT_EQ(rng_range(-5, 5), -5);
  next_draws(0xFABC, 0x1234);
  const int32_t w = 0x0ABC1234;
  EXPECT_EQ(rng_below_long(1000000), w % 1000000);
  next_draws(0xFABC, 0x1234);
  EXPECT_EQ(rng_range_long(-10, 10), -10 + w % 21);
  next_draws(97);
  rng_pick_weighted(0, 1);
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {7, 20 % 7}, {11, 4095 % 11}, {11, 0}, {-1, w % 1000000}, {-1, w % 21}, {100, 97}};
  EXPECT_EQ(traced, want);
}

}  // namespace

}  // namespace test_campaign_shell_rng
