// The realism percent: the percent of a block of options by the weights
// (the range option, the graded options, the kind-0 fuel rule, the 16-bit
// products and a weight table summing to 0), and which settings count
// during and after the grace period.
#include <gtest/gtest.h>

#include <array>

#include "core/mem.h"
#include "flight/realism_percent.h"
#include "kit/kit_results.h"

namespace test_flight_realism_percent {

namespace {

using Opts = std::array<int8_t, 16>;

// t = 13 x 5 + 10 + 2 x 8 = 91; option 7 weighs 10, the graded ones 8.
constexpr Opts WEIGHTS = {5, 5, 5, 5, 5, 5, 5, 10, 5, 5, 8, 8, 5, 5, 5, 5};
constexpr Opts ALL_ON = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};

Opts with(Opts o, int i, int8_t v) {
  o[static_cast<size_t>(i)] = v;
  return o;
}

}  // namespace

TEST(RealismPct, ByOptionsWeightsAndMissionKind) {
  struct Row {
    const char* what;
    Opts block, weights;
    uint8_t kind;
    int16_t pct;
  } rows[] = {
      {"all on, graded at 2", ALL_ON, WEIGHTS, 1, 100},
      {"option 7 off: 20 x (t - w7) / t", with(ALL_ON, 7, 0), WEIGHTS, 1, 20 * 81 / 91},
      {"all off", {}, WEIGHTS, 1, 0},
      {"only option 7: 20 + 80 x 10 / 91", with({}, 7, 1), WEIGHTS, 1, 20 + 800 / 91},
      {"graded at 1 count half", with(with(ALL_ON, 10, 1), 11, 1), WEIGHTS, 1, 20 + 80 * 83 / 91},
      {"any non-zero byte is on", with(ALL_ON, 3, -1), WEIGHTS, 1, 100},
      {"kind 0: w6 counts with option 6 off", with(ALL_ON, 6, 0), WEIGHTS, 0, 100},
      {"kind 0: w6 counts twice with it on", ALL_ON, WEIGHTS, 0, 20 + 80 * 96 / 91},
      {"kind 1: option 6 off", with(ALL_ON, 6, 0), WEIGHTS, 1, 20 + 80 * 86 / 91},
      // 80 x 1600 = 128000 keeps 16 bits: -3072 / 1600 truncates to -1.
      {"the product keeps 16 bits", ALL_ON, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
       1, 19},
      {"negative weights, truncation toward zero", with({}, 0, 1), with(WEIGHTS, 0, -5), 1, -20 * 5 / 81},
      // A weight table summing to 0 gives the range's floor, never a trap.
      {"weights sum to 0, option 7 on", ALL_ON, with(with({}, 0, 3), 1, -3), 1, 20},
      {"weights sum to 0, option 7 off", with(ALL_ON, 7, 0), with(with({}, 0, 3), 1, -3), 1, 0},
  };
  kit::ResultsWorld w;
  const uint16_t block = w.f().plant(kit::Bytes(16, 0));
  for (const Row& r : rows) {
    w.realism({}, {}, r.weights, 1);
    for (uint16_t i = 0; i < 16; ++i) ds_wr8(static_cast<uint16_t>(block + i), static_cast<uint8_t>(r.block[i]));
    ds_wr8(kit::RSK_MISSION_KIND_AT, r.kind);
    EXPECT_EQ(realism_pct(block), r.pct) << r.what;
  }
}

TEST(KvRealismPercent, TheBlockDuringTheGracePeriodThenTheMinimumWithTheCredited) {
  kit::ResultsWorld w;
  ds_wr8(kit::RSK_MISSION_KIND_AT, 1);
  const Opts credited_off3 = with(ALL_ON, 3, 0);
  // Grace timer running: the block itself counts.
  w.realism(ALL_ON, credited_off3, WEIGHTS, 5);
  EXPECT_EQ(kv_realism_percent(), 100);
  // Over: an option credited off counts off while the block has it on.
  w.realism(ALL_ON, credited_off3, WEIGHTS, 0);
  EXPECT_EQ(kv_realism_percent(), 20 + 80 * 86 / 91);
  // The minimum is signed: -1 (on) in the block under 1 credited counts on;
  // a graded option takes the lower grade.
  w.realism(with(with(ALL_ON, 3, -1), 10, 2), with(ALL_ON, 10, 1), WEIGHTS, 0);
  EXPECT_EQ(kv_realism_percent(), 20 + 80 * 87 / 91);
  // A negative timer is still running.
  w.realism(ALL_ON, credited_off3, WEIGHTS, -1);
  EXPECT_EQ(kv_realism_percent(), 100);
  // The block and the credited settings are read, not changed.
  for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(kit::RSK_CREDITED_AT + i))), credited_off3[i]);
}

}  // namespace test_flight_realism_percent
