// The TTM random generator and the shift registers' tap tables.
#include <gtest/gtest.h>

#include <array>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_time.h"
#include "gfx/ttm_rand.h"
#include "kit/kit_dos.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_rand {

namespace {

using namespace kit;

// The generator as its rule states it.
struct Model {
  std::array<uint16_t, 56> tab{};
  uint16_t j = 0, k = 0;
  uint16_t next() {
    tab[k] = static_cast<uint16_t>(tab[k] + tab[j]);
    const uint16_t v = tab[k];
    k = k == 55 ? 0 : static_cast<uint16_t>(k + 1);
    j = j == 55 ? 0 : static_cast<uint16_t>(j + 1);
    return v;
  }
};

struct TtmRand : ::testing::Test {
  TtmGame g;
  Model m;
  void SetUp() override {
    std::vector<uint16_t> tab(56);
    for (size_t i = 0; i < tab.size(); ++i) m.tab[i] = tab[i] = static_cast<uint16_t>(i * 7919 + 13);
    m.j = 50;  // both indices wrap within the run
    m.k = 20;
    plant_rnd(tab, m.j, m.k);
  }
  bool same_state() const {
    for (uint16_t i = 0; i < 56; ++i)
      if (ds_rd16(static_cast<uint16_t>(g.var(G_rnd_tab) + 2 * i)) != m.tab[i]) return false;
    return ds_rd16(g.var(G_rnd_j)) == m.j && ds_rd16(g.var(G_rnd_k)) == m.k;
  }
};

TEST_F(TtmRand, AddsTheLaggedWordAndWrapsBothIndices) {
  for (int i = 0; i < 200; ++i) ASSERT_EQ(ttm_rand(), m.next()) << i;
  EXPECT_TRUE(same_state());
}

TEST_F(TtmRand, SkipAndRandomize) {
  ttm_rand_skip(0);
  ttm_rand_skip(-3);
  EXPECT_TRUE(same_state());
  ttm_rand_skip(61);
  for (int i = 0; i < 61; ++i) m.next();
  EXPECT_TRUE(same_state());
  // The time of day in seconds as a signed 16-bit count: 0x1234 steps, and
  // none for a count with bit 15 set.
  for (int64_t now : {int64_t{0x5A5A0000} + 0x1234, int64_t{0x5A5A0000} + 0x8001}) {
    FakeLocalTime clock(now, 0);
    const auto steps = static_cast<int16_t>(rtl_time(0));
    rnd_randomize();
    for (int i = 0; i < steps; ++i) m.next();
    EXPECT_TRUE(same_state()) << steps;
  }
}

TEST(LfsrTaps, TheKitsMasksAreMaximalAndReadByEntry) {
  // Each register walks all 2^n - 1 nonzero states before coming back.
  for (int bits = 2; bits <= 20; ++bits) {
    const uint32_t mask = lfsr_max_mask(bits);
    uint32_t s = 1, period = 0;
    do {
      s = (s >> 1) ^ ((s & 1) ? mask : 0);
      ++period;
    } while (s != 1 && period <= (1u << bits));
    EXPECT_EQ(period, (1u << bits) - 1) << bits;
  }
  TtmGame g;
  plant_lfsr_taps();
  EXPECT_EQ(lfsr_tap32(15), lfsr_max_mask(17));
  EXPECT_EQ(lfsr_tap32(30), lfsr_max_mask(32));
  EXPECT_EQ(lfsr_tap16(14), lfsr_max_mask(16));
  EXPECT_EQ(lfsr_tap16(15), lfsr_max_mask(17) & 0xFFFF);
}

}  // namespace

}  // namespace test_gfx_ttm_rand
