// Update lists: queueing with clipping and merging, flushing by page pairs,
// ageing, freeing; the TTM engine's queueing of changed rectangles.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_update.h"
#include "kit/kit_heap.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_update {

namespace {

using namespace kit;

struct Node {
  int16_t x, y, w, h, type, src, dst, delay, area;
  bool operator==(const Node&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Node& n) {
  return o << "(" << n.x << "," << n.y << "," << n.w << "," << n.h << " t" << n.type << " " << n.src << "->" << n.dst
           << " d" << n.delay << " a" << n.area << ")";
}
int16_t f(uint16_t node, uint16_t field) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(node + field))); }

// Every queued node, list by list in head order.
std::vector<Node> queued() {
  std::vector<Node> out;
  for (int i = 0; i < UPD_LISTS; ++i)
    for (uint16_t n = ds_rd16(static_cast<uint16_t>(layout_var(G_upd_heads) + 2 * i)); n != 0;
         n = ds_rd16(static_cast<uint16_t>(n + UPD_NEXT)))
      out.push_back({f(n, UPD_X), f(n, UPD_Y), f(n, UPD_W), f(n, UPD_H), f(n, UPD_TYPE), f(n, UPD_SRC),
                     f(n, UPD_DST), f(n, UPD_DELAY), f(n, UPD_AREA)});
  return out;
}

int used_near_blocks() {
  int n = 0;
  for (const HeapBlock& b : heap_blocks()) n += b.used;
  return n;
}

constexpr int16_t SRC = 0x1111, DST = 0x2222;

struct UpdList : ::testing::Test {
  TtmGame g;
  void SetUp() override { clip_off(); }
  void copy(int16_t x, int16_t y, int16_t w, int16_t h, int16_t delay = 0) {
    upd_add(x, y, w, h, UPD_COPY, SRC, DST, delay, 0);
  }
};

TEST_F(UpdList, NeighboursMergeUpToTwentyWastedCells) {
  // (0,0,16,10) and (16,0,16,10): 2 + 2 columns by 10 rows, union 40 = 20 + 20.
  copy(0, 0, 16, 10);
  copy(16, 0, 16, 10);
  EXPECT_EQ(queued(), (std::vector<Node>{{0, 0, 4, 10, UPD_COPY, SRC, DST, 0, 40}}));
  upd_free_lists();
  // One column by one row each, c columns apart: the union wastes c - 1 cells.
  for (const int16_t gap : std::initializer_list<int16_t>{20, 21}) {
    copy(0, 0, 8, 1);
    copy(static_cast<int16_t>(8 * (gap + 1)), 0, 8, 1);
    EXPECT_EQ(queued().size(), gap <= 20 ? 1u : 2u) << gap;
    upd_free_lists();
  }
}

TEST_F(UpdList, AMergeGoesRoundTheListAgain) {
  // Q then P (too far apart to merge); R merges with Q, and only the grown
  // node reaches P, which the first round had passed.
  copy(0, 0, 16, 10);   // Q: columns 0-1
  copy(40, 0, 16, 10);  // P: columns 5-6
  ASSERT_EQ(queued().size(), 2u);
  copy(16, 0, 16, 1);   // R: columns 2-3, one row
  EXPECT_EQ(queued(), (std::vector<Node>{{0, 0, 7, 10, UPD_COPY, SRC, DST, 0, 70}}));
}

TEST_F(UpdList, CopiesAreClippedAndTurnedIntoColumns) {
  struct Case {
    bool clip;
    int16_t x, y, w, h;
    std::vector<Node> want;
  };
  auto n = [](int16_t x, int16_t y, int16_t w, int16_t h) {
    return std::vector<Node>{{x, y, w, h, UPD_COPY, SRC, DST, 0, static_cast<int16_t>(w * h)}};
  };
  const Case cases[] = {
      {true, 0, 20, 7, 5, {}},                 // ends left of clip x1 = 8
      {true, 101, 20, 5, 5, {}},               // starts right of clip x2 = 100
      {true, 20, 51, 5, 5, {}},                // below clip y2 = 50
      {true, 4, 20, 20, 5, n(1, 20, 2, 5)},    // left edge 8, width 16
      {true, 90, 45, 20, 20, n(11, 45, 2, 6)}, // width 11 from x 90 (r = 2), height 6
      {false, -5, -3, 10, 10, n(0, 0, 1, 7)},  // against the screen
      {false, 316, 196, 10, 10, n(39, 196, 1, 4)},
      {false, 16, 0, 0, 5, {}},                // width 0
      {false, 0, 0, 320, 200, n(0, 0, 40, 200)},
  };
  for (const Case& c : cases) {
    if (c.clip)
      set_clip(8, 10, 100, 50);
    else
      clip_off();
    copy(c.x, c.y, c.w, c.h);
    EXPECT_EQ(queued(), c.want) << c.x << "," << c.y << "," << c.w << "," << c.h;
    upd_free_lists();
  }
}

TEST_F(UpdList, PutsKeepPixelsAndTheirOwnKey) {
  set_clip(8, 10, 100, 50);
  upd_add(300, 190, 30, 20, UPD_PUT, SRC, DST, 1, make_far(0x3000, 4));
  upd_add(0, 0, 0, 3, UPD_PUT, SRC, DST, 1, 0);  // empty: dropped
  EXPECT_EQ(queued(), (std::vector<Node>{{300, 190, 30, 20, UPD_PUT, -1, DST, 1, 600}}));
  EXPECT_EQ(upd_find(-1, DST, 1), static_cast<uint16_t>(g.var(G_upd_heads)));
}

TEST_F(UpdList, TwentyKeysAtMost) {
  for (int16_t d = 0; d < UPD_LISTS; ++d) copy(0, 0, 8, 8, d);
  EXPECT_EQ(upd_find(SRC, DST, 20), 0);
  copy(0, 0, 8, 8, 20);  // no head left: dropped
  EXPECT_EQ(queued().size(), 20u);
  EXPECT_EQ(upd_find(SRC, DST, 7), static_cast<uint16_t>(g.var(G_upd_heads) + 2 * 7));
  upd_discard(SRC, DST, 7);
  EXPECT_EQ(queued().size(), 19u);
  EXPECT_EQ(upd_find(SRC, DST, 20), static_cast<uint16_t>(g.var(G_upd_heads) + 2 * 7));
}

TEST_F(UpdList, FlushDrawsThePairsThenAgesTheRest) {
  const uint16_t front = blk16(DRV_PAGE_FRONT), back = blk16(DRV_PAGE_BACK), bg = blk16(DRV_PAGE_BG);
  plant_flush_pairs({{DRV_PAGE_BACK, DRV_PAGE_FRONT}, {DRV_PAGE_BG, DRV_PAGE_BACK}});
  const auto b = static_cast<int16_t>(back), fr = static_cast<int16_t>(front), bgi = static_cast<int16_t>(bg);
  upd_add(8, 2, 8, 3, UPD_COPY, b, fr, 0, 0);
  upd_add(16, 4, 16, 5, UPD_COPY, b, fr, 1, 0);
  upd_add(0, 0, 8, 1, UPD_COPY, bgi, b, 0, 0);
  upd_add(5, 6, 7, 8, UPD_PUT, 0, fr, 0, make_far(0x3000, 0));  // a key outside the pairs
  set_blk16(DRV_PAGE_READ, 0x1234);
  set_blk16(DRV_PAGE_WRITE, 0x5678);
  SlotRecorder rec({4, 7});
  using Call = std::tuple<int, std::vector<uint16_t>, uint16_t, uint16_t>;
  auto calls = [&] {
    std::vector<Call> out;
    for (const SlotCall& c : rec.calls()) out.emplace_back(c.slot, c.args, c.read_page, c.write_page);
    rec.clear();
    return out;
  };
  // One: the second pair only, nothing aged.
  upd_flush(1);
  EXPECT_EQ(calls(), (std::vector<Call>{{4, {0, 0, 8, 1}, bg, back}}));
  // All pairs in order, then every delay drops by one.
  upd_flush(0);
  EXPECT_EQ(calls(), (std::vector<Call>{{4, {8, 2, 8, 3}, back, front}}));
  EXPECT_EQ(blk16(DRV_PAGE_READ), 0x1234);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0x5678);
  const std::vector<Node> left = queued();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].delay, 0);   // the copy of delay 1
  EXPECT_EQ(left[1].delay, -1);  // the put outside the pairs keeps ageing
  upd_flush(0);
  EXPECT_EQ(calls(), (std::vector<Call>{{4, {16, 4, 16, 5}, back, front}}));
  // The put list drawn by its key: read page -1.
  upd_flush_list(-1, fr, -2);
  EXPECT_EQ(calls(), (std::vector<Call>{{7, {0, 0x3000, 5, 6, 7, 8}, 0xFFFF, front}}));
  EXPECT_TRUE(queued().empty());
}

TEST_F(UpdList, NodesComeInBlocksAndAreAllFreed) {
  const int before = used_near_blocks();
  EXPECT_EQ(upd_alloc_nodes(7), 1);
  EXPECT_EQ(upd_count(), 10);
  for (int16_t i = 0; i < 12; ++i) copy(static_cast<int16_t>(i * 200 % 320), static_cast<int16_t>(i * 16), 8, 1, i);
  EXPECT_EQ(queued().size(), 12u);
  EXPECT_EQ(upd_count(), 15);  // one more block of five
  EXPECT_EQ(used_near_blocks(), before + 2);
  upd_free_all();
  EXPECT_EQ(used_near_blocks(), before);
  EXPECT_EQ(ds_rd16(g.var(G_upd_free)), 0);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(heap_check(), "");
}

TEST_F(UpdList, QueryAndMove) {
  copy(16, 8, 16, 4);  // columns 2-3, rows 8-11
  EXPECT_EQ(upd_query(30, 11, 1, 1, DST, 0), 1);
  EXPECT_EQ(upd_query(32, 8, 8, 4, DST, 0), 0);  // column 4
  EXPECT_EQ(upd_query(16, 12, 8, 4, DST, 0), 0); // row 12
  EXPECT_EQ(upd_query(30, 11, 1, 1, DST, 1), 0);
  upd_move_list(SRC, DST, 0, SRC, 0x3333, 2);
  EXPECT_EQ(queued(), (std::vector<Node>{{2, 8, 2, 4, UPD_COPY, SRC, 0x3333, 2, 8}}));
}

TEST_F(UpdList, TheEnginesRectangleGoesToItsSchemesLists) {
  const auto back = static_cast<int16_t>(blk16(DRV_PAGE_BACK)), front = static_cast<int16_t>(blk16(DRV_PAGE_FRONT)),
             bg = static_cast<int16_t>(blk16(DRV_PAGE_BG));
  using Key = std::tuple<int16_t, int16_t, int16_t>;
  struct Case {
    uint16_t dblbuf, no_restore, level;
    std::set<Key> want;
  };
  const Case cases[] = {
      {0, 0, 3, {{back, front, 0}, {back, front, 1}, {bg, back, 0}}},
      {0, 1, 3, {{back, front, 0}, {back, front, 1}}},
      {0, 0, 2, {{back, front, 0}, {back, front, 1}}},
      {1, 0, 3, {{bg, back, 1}}},
      {1, 1, 3, {}},
      {1, 0, 2, {}},
  };
  for (const Case& c : cases) {
    ds_wr16(g.var(G_ttm_dblbuf), c.dblbuf);
    ds_wr16(g.var(G_ttm_no_restore), c.no_restore);
    ds_wr16(g.var(G_ttm_level), c.level);
    ttm_update_rect(10, 20, 30, 40);
    std::set<Key> got;
    for (const Node& n : queued()) {
      got.insert({n.src, n.dst, n.delay});
      EXPECT_EQ(n.x, 1);
      EXPECT_EQ(n.w, 4);  // (2 + 30 + 7) / 8
    }
    EXPECT_EQ(got, c.want) << c.dblbuf << c.no_restore << c.level;
    upd_free_lists();
  }
}

}  // namespace

}  // namespace test_gfx_ttm_update
