// The tile matrix: drawing the map from the off-screen cache, scrolling and
// closing.
#include <gtest/gtest.h>

#include <tuple>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/mtx.h"
#include "gfx/vga_drv.h"
#include "kit/kit_heap.h"
#include "kit/kit_ttm.h"

namespace test_gfx_mtx {

namespace {

using namespace kit;

void set(int index, int v) { ds_wr16(layout_var(index), static_cast<uint16_t>(v)); }
int16_t get(int index) { return static_cast<int16_t>(ds_rd16(layout_var(index))); }

// A map of 3 columns by 2 rows whose cell (c, r) holds tile 10 r + c, and
// tile t at cache offset 100 + t.
struct Mtx : ::testing::Test {
  TtmGame g;
  uint16_t offsets = 0;
  void SetUp() override {
    set(G_mtx_tw, 8);
    set(G_mtx_th, 8);
    set(G_mtx_lim_x, 320 - 8);
    set(G_mtx_lim_y, 200 - 8);
    set(G_mtx_ncols, 3);
    set(G_mtx_nrows, 2);
    offsets = rtl_malloc(2 * 13);
    for (uint16_t t = 0; t < 13; ++t) ds_wr16(static_cast<uint16_t>(offsets + 2 * t), static_cast<uint16_t>(100 + t));
    ds_wr16(g.var(G_mtx_offsets), offsets);
    for (uint16_t r = 0; r < 2; ++r) {
      const uint16_t row = rtl_malloc(2 * 3);
      for (uint16_t c = 0; c < 3; ++c) ds_wr16(static_cast<uint16_t>(row + 2 * c), static_cast<uint16_t>(10 * r + c));
      ds_wr16(static_cast<uint16_t>(g.var(G_mtx_rows) + 2 * r), row);
    }
  }
};

using Blit = std::tuple<int16_t, int16_t, uint16_t>;  // x, y, the frame's pixel offset

std::vector<Blit> draw(int16_t x, int16_t y, int16_t w, int16_t h) {
  std::vector<Blit> out;
  SlotRecorder rec({30});
  mtx_draw(x, y, w, h);
  for (const SlotCall& c : rec.calls()) {
    EXPECT_EQ(c.args.at(0), layout_var(G_mtx_frame));
    out.emplace_back(static_cast<int16_t>(c.args.at(1)), static_cast<int16_t>(c.args.at(2)), c.frame_off);
  }
  return out;
}

TEST_F(Mtx, DrawsTheScrolledMapColumnBy8Pixels) {
  set(G_mtx_scroll_x, 1);
  set(G_mtx_scroll_y, 1);
  // Row 0 shows map row 1, row 1 map row 0; columns 1, 2, 0.
  EXPECT_EQ(draw(8, 8, 24, 16), (std::vector<Blit>{{8, 8, 111}, {16, 8, 112}, {24, 8, 110},
                                                    {8, 16, 101}, {16, 16, 102}, {24, 16, 100}}));
  // Negative scroll wraps to the other end of the map.
  set(G_mtx_scroll_x, -1);
  set(G_mtx_scroll_y, -3);
  EXPECT_EQ(draw(8, 8, 16, 8), (std::vector<Blit>{{8, 8, 112}, {16, 8, 110}}));
  // With tiles 16 wide, w / 16 columns, still 8 pixels apart.
  set(G_mtx_tw, 16);
  set(G_mtx_scroll_x, 0);
  set(G_mtx_scroll_y, 0);
  EXPECT_EQ(draw(8, 8, 48, 8), (std::vector<Blit>{{8, 8, 100}, {16, 8, 101}, {24, 8, 102}}));
}

TEST_F(Mtx, SkipsTilesAtOrPastTheEdges) {
  // x 0 and y 0 draw nothing; x 312 (limit) and y 192 (limit) neither.
  EXPECT_EQ(draw(0, 0, 16, 16), (std::vector<Blit>{{8, 8, 111}}));
  EXPECT_EQ(draw(304, 184, 16, 16), (std::vector<Blit>{{304, 184, 100}}));
  EXPECT_TRUE(draw(8, 8, 24, 7).empty());  // less than one row
  set(G_mtx_th, 0);
  EXPECT_TRUE(draw(8, 8, 24, 16).empty());
}

TEST_F(Mtx, ScrollMovesByDirection) {
  const std::tuple<int16_t, int16_t, int, int> cases[] = {
      {MTX_UP, 2, 0, -2}, {MTX_DOWN, 5, 0, 3}, {MTX_LEFT, 4, -4, 3}, {MTX_RIGHT, 1, -3, 3}, {4, 9, -3, 3}, {-1, 9, -3, 3}};
  for (const auto& [dir, n, x, y] : cases) {
    mtx_scroll(dir, n);
    EXPECT_EQ(get(G_mtx_scroll_x), x) << dir;
    EXPECT_EQ(get(G_mtx_scroll_y), y) << dir;
  }
}

TEST_F(Mtx, CloseFreesTheRowsAndTheTiles) {
  int used = 0;
  for (const HeapBlock& b : heap_blocks()) used += b.used;
  // The cache adapter resets the cache.
  {
    SlotRecorder rec({32});
    mtx_close();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].args.at(0), 0);
  }
  int after = 0;
  for (const HeapBlock& b : heap_blocks()) after += b.used;
  EXPECT_EQ(after, used - 3);
  for (int r = 0; r < 2; ++r) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(g.var(G_mtx_rows) + 2 * r)), 0);
  EXPECT_EQ(heap_check(), "");
  // Adapters 1 and 3 hold the tiles in a DOS block named by mtx_frame.
  const uint32_t before = dos_alloc(DOS_ALLOC_QUERY, 0, 0);
  const far_ptr tiles = dos_alloc(4000, 0, 0);
  ds_wr16(static_cast<uint16_t>(g.var(G_mtx_frame) + BMF_SEG), far_seg(tiles));
  ds_wr16(g.var(G_mtx_offsets), rtl_malloc(8));
  set(G_mtx_nrows, 0);
  ds_wr8(g.var(G_drv_adapter), 3);
  SlotRecorder rec({32});
  mtx_close();
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(dos_alloc(DOS_ALLOC_QUERY, 0, 0), before);
  EXPECT_EQ(heap_check(), "");
}

}  // namespace

}  // namespace test_gfx_mtx
