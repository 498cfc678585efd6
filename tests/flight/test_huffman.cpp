// The tape's Huffman tables: loading, the tree rule, codes and decoding.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "core/mem.h"
#include "dos/ems_pool.h"
#include "dos/lib_calls.h"
#include "flight/huffman.h"
#include "kit/kit_ems.h"
#include "kit/kit_huff.h"
#include "kit/kit_tape_bits.h"

namespace test_flight_huffman {

namespace {

using Entries = std::vector<kit::HuffEntry>;

struct Huff {
  kit::TapeBitsGame g;
  uint16_t word = g.f().plant(std::vector<uint8_t>(2, 0));
  uint16_t load(const std::string& bytes) {
    g.write("T.HUF", bytes);
    return huff_load(g.f().str("T.HUF"));
  }
  // The table's nodes as the pool holds them.
  static std::vector<kit::HuffBook::Node> nodes(uint16_t t) {
    const auto n = static_cast<int16_t>(ds_rd16(t + HT_LEAVES));
    const uint16_t pool = ds_rd16(static_cast<uint16_t>(t + HT_POOL));
    const far_ptr p = pool_map_save(pool);
    std::vector<kit::HuffBook::Node> v;
    for (int i = 0; i < 2 * n - 1; ++i) {
      const far_ptr at = make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + i * HN_SIZE));
      v.push_back({static_cast<int32_t>(far_rd32(at)), static_cast<int16_t>(far_rd16(at + HN_PARENT)),
                   static_cast<int16_t>(far_rd16(at + HN_SYMBOL)), static_cast<int16_t>(far_rd16(at + HN_LENGTH))});
    }
    pool_unmap(pool);
    return v;
  }
};

bool same(const std::vector<kit::HuffBook::Node>& a, const std::vector<kit::HuffBook::Node>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].weight != b[i].weight || a[i].parent != b[i].parent || a[i].f6 != b[i].f6 || a[i].f8 != b[i].f8)
      return false;
  return true;
}

Entries random_entries(unsigned seed, int n, int max_weight) {
  std::mt19937 rng(seed);
  Entries e;
  for (int i = 0; i < n; ++i)
    e.push_back({static_cast<int16_t>(static_cast<int>(rng() % 2000) - 1000), static_cast<int32_t>(1 + rng() % max_weight)});
  return e;
}

// Entry sets that exercise the rule: ties among leaves and inner nodes,
// negative symbols, repeated symbols (fewer symbols than leaves).
std::vector<std::pair<const char*, Entries>> rule_cases() {
  std::vector<std::pair<const char*, Entries>> c = {
      {"equal weights", {{5, 1}, {-3, 1}, {9, 1}, {0, 1}}},
      {"ties of leaves and inner nodes", {{1, 2}, {2, 1}, {3, 1}, {4, 2}, {5, 4}, {-1, 4}}},
      {"repeated symbols", {{4, 2}, {1, 1}, {4, 3}, {7, 5}, {1, 1}}},
      {"two leaves", {{-32768, 3}, {32767, 3}}},
      {"random with ties", random_entries(3, 300, 4)},
      {"random wide", random_entries(4, 500, 100000)},
  };
  for (const kit::TapeTableSpec& s : kit::TAPE_TABLES) c.emplace_back(s.name, kit::tape_table_entries(s.which));
  return c;
}

}  // namespace

// The tree follows the rule node for node, on every load, whatever the
// order of the file's entries.
TEST(HuffLoad, TreeFollowsTheRuleInAnyFileOrder) {
  Huff h;
  for (const auto& [what, e] : rule_cases()) {
    SCOPED_TRACE(what);
    const kit::HuffBook book(e);
    Entries reversed(e.rbegin(), e.rend());
    Entries ascending = e;
    std::stable_sort(ascending.begin(), ascending.end(), [](auto a, auto b) { return a.symbol < b.symbol; });
    for (const Entries& order : {e, reversed, ascending}) {
      const uint16_t t = h.load(kit::huff_table_file(order));
      ASSERT_NE(t, 0);
      EXPECT_TRUE(same(Huff::nodes(t), book.nodes()));
      int32_t sum = 0;
      for (auto x : e) sum += x.weight;
      EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(t + HT_SUM))), sum);
      huff_free(t);
    }
  }
  EXPECT_EQ(kit::pool_view(0).bits, 0u);
}

// Every symbol's code is the rule's (bit 0 the root's branch) and leads the
// decoder to a leaf at its last bit and to that symbol.
TEST(HuffCode, EverySymbolRoundTripsThroughTheDecoder) {
  Huff h;
  for (const auto& [what, e] : rule_cases()) {
    SCOPED_TRACE(what);
    const kit::HuffBook book(e);
    const uint16_t t = h.load(kit::huff_table_file(e));
    ASSERT_NE(t, 0);
    std::set<int16_t> symbols;
    for (auto x : e) symbols.insert(x.symbol);
    for (int16_t sym : symbols) {
      const uint16_t code = huff_code(t, sym, h.word);
      ASSERT_EQ(code, ds_rd16(static_cast<uint16_t>(t + HT_CODE_BUF)));
      const uint16_t len = ds_rd16(h.word);
      std::vector<uint8_t> bits;
      for (uint16_t i = 0; i < len; ++i) bits.push_back(static_cast<uint8_t>(ds_rd8(static_cast<uint16_t>(code + i / 8)) >> (i % 8) & 1));
      ASSERT_EQ(bits, book.code(sym).bits) << sym;
      huff_dec_begin(t);
      for (uint16_t i = 0; i < len; ++i) ASSERT_EQ(huff_dec_bit(bits[i]), i + 1 == len ? 1 : 0) << sym;
      EXPECT_EQ(huff_dec_end(), sym);
      // The leaf's depth is its code's length.
      ASSERT_EQ(huff_find(t, sym, h.word), 1);
      const uint16_t pool = ds_rd16(static_cast<uint16_t>(t + HT_POOL));
      EXPECT_EQ(huff_depth(t, static_cast<int16_t>(ds_rd16(h.word)), pool_map_save(pool)), len);
      pool_unmap(pool);
    }
    // A symbol not in the table has no code.
    int16_t missing = 0;
    while (symbols.count(missing)) ++missing;
    ds_wr16(h.word, 0xFFFF);
    EXPECT_EQ(huff_code(t, missing, h.word), 0);
    EXPECT_EQ(ds_rd16(h.word), 0);
    EXPECT_EQ(huff_find(t, missing, h.word), 0);
    huff_free(t);
  }
}

TEST(HuffLoad, RefusalsFreeEverything) {
  Huff h;
  const uint16_t probe = kv_lib_malloc(64);
  kv_lib_free(probe);
  const Entries two = {{1, 5}, {2, 6}};
  struct Case {
    const char* what;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"one leaf", kit::huff_table_file({{1, 5}})},
      {"2049 leaves", kit::huff_table_file(two, 2049)},
      {"negative count", kit::huff_table_file(two, 0xFFFE)},
      {"short read", kit::huff_table_file(two, 3)},
      {"entry cut", kit::huff_table_file(two).substr(0, 11)},
      {"no count", std::string("\x02", 1)},
      {"weight 0", kit::huff_table_file({{1, 5}, {2, 0}})},
      {"weight below 0", kit::huff_table_file({{1, -7}, {2, 3}})},
      {"total reaches the limit", kit::huff_table_file({{1, 0x7FFFFFF0}, {2, 0x0F}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.load(c.file), 0) << c.what;
    EXPECT_EQ(kit::pool_view(0).bits, 0u) << c.what;
    EXPECT_EQ(kv_lib_malloc(64), probe) << c.what;
    kv_lib_free(probe);
  }
  EXPECT_EQ(huff_load(h.g.f().str("NONE.HUF")), 0);
  const uint16_t big = h.load(kit::huff_table_file(random_entries(9, 2048, 50)));
  EXPECT_NE(big, 0);
  huff_free(big);
}

// huff_add: a full table refuses a new symbol but takes more weight for a
// present one; a total that would reach or pass 7FFFFFFFh is refused.
TEST(HuffAdd, FullTableAndLargestTotal) {
  Huff h;
  EXPECT_EQ(huff_alloc(1), 0);
  EXPECT_EQ(huff_alloc(2049), 0);
  const uint16_t t = huff_alloc(2);
  ASSERT_NE(t, 0);
  EXPECT_EQ(huff_add(t, 9, 0x7FFFFFF0), 1);
  EXPECT_EQ(huff_add(t, -4, 0x0F), 0);  // exactly the limit
  EXPECT_EQ(huff_add(t, -4, 0x20), 0);  // past it
  EXPECT_EQ(huff_add(t, -4, 0x0E), 1);
  EXPECT_EQ(huff_add(t, 3, 0), 0);
  huff_free(t);
  const uint16_t u = huff_alloc(2);
  EXPECT_EQ(huff_add(u, 5, 1), 1);
  EXPECT_EQ(huff_add(u, 2, 1), 1);
  EXPECT_EQ(huff_add(u, 7, 1), 0);
  EXPECT_EQ(huff_add(u, 5, 4), 1);
  EXPECT_EQ(huff_find(u, 5, h.word), 1);
  EXPECT_EQ(ds_rd16(h.word), 1);
  EXPECT_EQ(huff_find(u, 3, h.word), 0);
  EXPECT_EQ(ds_rd16(h.word), 1);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(u + HT_SUM))), 6);
  huff_free(u);
}

TEST(HuffSave, WritesTheSortedLeaves) {
  Huff h;
  const uint16_t t = h.load(kit::huff_table_file({{30, 2}, {-2, 7}, {30, 1}, {4, 1}}));
  ASSERT_NE(t, 0);
  EXPECT_EQ(huff_save(h.g.f().str("S.HUF"), t), 1);
  // Leaf 3 is the extra leaf of the repeated symbol: symbol 0, weight 0.
  EXPECT_EQ(h.g.file("S.HUF"), kit::huff_table_file({{-2, 7}, {4, 1}, {30, 3}, {0, 0}}));
  EXPECT_EQ(huff_save(h.g.f().str("NO\\S.HUF"), t), 0);
  huff_free(t);
}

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
      kit::TapeBitWriter wr;
      b.put(wr, static_cast<int16_t>(v));
      wr.put(0x5A, 7);
      kit::TapeBitReader rd(wr.bytes());
      EXPECT_EQ(b.get(rd), v);
      EXPECT_EQ(rd.get(7), 0x5Au);
    }
    EXPECT_EQ(static_cast<int>(codes.size()), s.hi - s.lo + 1);
  }
}

}  // namespace test_flight_huffman
