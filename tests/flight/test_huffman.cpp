// The tape's Huffman tables: loading, the tree rule, codes and decoding.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "kit/kit_huff.h"

namespace test_flight_huffman {

// The kit's own tree rule gives codes as short as an optimal code, and
// every tape table covers its range with prefix-free codes.
TEST(KitHuff, RuleTreeIsOptimalAndTapeTablesCoverTheirRanges) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const int n = 2 + static_cast<int>(rng() % 300);
    std::vector<kit::HuffEntry> e;
    std::vector<int32_t> w;
    for (int i = 0; i < n; ++i) {
      const auto wi = static_cast<int32_t>(1 + rng() % (round % 2 ? 4 : 100000));
      e.push_back({static_cast<int16_t>(i * 3 - 400), wi});
      w.push_back(wi);
    }
    EXPECT_EQ(kit::HuffBook(e).weighted_length(), kit::huff_optimal_length(w)) << "round " << round;
  }
  for (const kit::TapeTableSpec& s : kit::TAPE_TABLES) {
    const kit::HuffBook& b = kit::tape_book(s.which);
    std::set<std::vector<uint8_t>> codes;
    for (int v = s.lo; v <= s.hi; ++v) {
      const auto& c = b.code(static_cast<int16_t>(v)).bits;
      for (const auto& other : codes) {
        const size_t m = std::min(other.size(), c.size());
        EXPECT_FALSE(std::equal(c.begin(), c.begin() + static_cast<long>(m), other.begin())) << s.name << " " << v;
      }
      codes.insert(c);
      kit::BitWriter wr;
      b.put(wr, static_cast<int16_t>(v));
      wr.put(0x5A, 7);
      kit::BitReader rd(wr.bytes());
      EXPECT_EQ(b.get(rd), v);
      EXPECT_EQ(rd.get(7), 0x5Au);
    }
    EXPECT_EQ(static_cast<int>(codes.size()), s.hi - s.lo + 1);
  }
}

}  // namespace test_flight_huffman
