// The scan-line flood fill and its point stack.
#include <gtest/gtest.h>

#include <random>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_flood.h"
#include "gfx/gfx_prim.h"
#include "gfx/vga_drv.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_shapes.h"

namespace test_gfx_gfx_flood {

namespace {

using namespace kit;

constexpr uint16_t FRONT = 0xA000;
constexpr uint16_t BACK = 0xA400;

// The video address of pixel (x, y) of a page by the driver's rule, -1
// outside the window.
int32_t address(uint16_t seg, int x, int y) {
  const int32_t a = (int32_t{seg} - 0xA000) * 16 + 80 * y + (x >> 2);
  return a < 0 || a > 0xFFFF ? -1 : a;
}

struct Flood : ::testing::Test {
  GfxGame g;
  uint16_t page = BACK;

  void paint(int x, int y, uint8_t c) {
    vid_wr(address(page, x, y), x & 3, c);
    model_put(g.model, page, x, y, c, 0);
  }
  int colour(int x, int y) const { return address(page, x, y) < 0 ? -1 : model_at(g.model, page, x, y); }
  // Applies the expected fill of `region` to the model: colour c, checkered
  // with c2 as the span routine does (odd rows start with c, even rows with
  // c2).
  void fill_model(const std::set<std::pair<int, int>>& region, uint8_t c, uint8_t c2 = 0) {
    for (const auto& [x, y] : region) {
      const bool first = ((x & 1) == 0) == ((y & 1) == 1);
      model_put(g.model, page, x, y, c2 == 0 || first ? c : c2, 0);
    }
  }
  std::set<std::pair<int, int>> region(int x, int y, const ClipBox& b) {
    return flood_region([this](int px, int py) { return colour(px, py); }, x, y, b);
  }
  void box(const ClipBox& b) {
    set_clip(b.x1, b.y1, b.x2, b.y2);
    if (!b.on) clip_off();
  }
  uint32_t largest() { return dos_alloc(DOS_ALLOC_QUERY, 0, 0); }
};

TEST_F(Flood, SeedInTheFillColourDrawsNothingAndKeepsTheReadPage) {
  box({true, 0, 0, 319, 199});
  set_blk16(DRV_PAGE_READ, FRONT);
  paint(10, 10, 3);
  gfx_flood(10, 10, 3);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  // A fill reads the write page and puts the read page back.
  gfx_flood(100, 100, 4);
  fill_model(region(100, 100, {true, 0, 0, 319, 199}), 4);
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Flood, InsideAClosedOutlineLeavesTheOutline) {
  const ClipBox b{true, 0, 0, 319, 199};
  box(b);
  set_blk8(DRV_DRAW_COL, 5);
  gfx_rect(100, 50, 120, 90);
  // A wall across the inside, open at one end.
  gfx_line(130, 50, 130, 120);
  auto outline = [](int x, int y) {
    return ((x == 100 || x == 219) && y >= 50 && y <= 139) || ((y == 50 || y == 139) && x >= 100 && x <= 219) ||
           (x == 130 && y >= 50 && y <= 120);
  };
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (outline(x, y)) model_put(g.model, BACK, x, y, 5, 0);
  ASSERT_EQ(vram_diff(g.model), "");
  const auto inside = region(110, 60, b);
  EXPECT_EQ(inside.size(), 118u * 88 - 70);
  gfx_flood(110, 60, 9);
  fill_model(inside, 9);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Flood, RegionsFollowTheRule) {
  const struct {
    ClipBox box;
    uint8_t c2;
  } cases[] = {
      {{true, 0, 0, 319, 199}, 0},
      {{true, 10, 5, 300, 190}, 0},
      {{false, 10, 5, 300, 190}, 0},  // the clip rectangle bounds it anyway
      {{true, 0, 0, 319, 199}, 12},   // checkered
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clip " << c.box.on << " " << c.box.x1 << "," << c.box.y1 << " c2 "
                                      << int{c.c2});
    // Open ground (0) with walls (1): scattered blocks, a few of them
    // rings, and single pixels; the seed open.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) paint(x, y, rng() % 100 < 3 ? 1 : 0);
    for (int i = 0; i < 60; ++i) {
      const int x0 = static_cast<int>(rng() % 300), y0 = static_cast<int>(rng() % 185);
      const int w = 3 + static_cast<int>(rng() % 30), h = 3 + static_cast<int>(rng() % 20);
      const bool ring = i % 4 == 0;
      for (int y = y0; y < std::min(200, y0 + h); ++y)
        for (int x = x0; x < std::min(320, x0 + w); ++x)
          if (!ring || y == y0 || y == y0 + h - 1 || x == x0 || x == x0 + w - 1) paint(x, y, 1);
    }
    paint(150, 100, 0);
    box(c.box);
    set_blk8(DRV_FILL_COL2, c.c2);
    const auto want = region(150, 100, c.box);
    ASSERT_GT(want.size(), 1000u);  // a fill of some reach
    gfx_flood(150, 100, 7);
    fill_model(want, 7, c.c2);
    EXPECT_EQ(vram_diff(g.model), "");
  }
}

TEST_F(Flood, TheRightClipColumnIsFilledButNotLookedThrough) {
  for (int x2 : {50, 51}) {
    SCOPED_TRACE(x2);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) paint(x, y, 1);
    for (int x = 20; x <= x2; ++x) paint(x, 10, 0);
    for (int y = 11; y <= 15; ++y) paint(x2, y, 0);  // a leg down the right column
    const ClipBox b{true, 0, 0, x2, 50};
    box(b);
    const auto want = region(25, 10, b);
    EXPECT_EQ(want.size(), static_cast<size_t>(x2 - 19));  // the row alone
    gfx_flood(25, 10, 6);
    fill_model(want, 6);
    EXPECT_EQ(vram_diff(g.model), "");
    EXPECT_EQ(model_at(g.model, BACK, x2, 10), 6);
    EXPECT_EQ(model_at(g.model, BACK, x2, 11), 0);
  }
}

TEST_F(Flood, TheWindowEdgeBoundsTheFill) {
  // A page whose rows run past the end of video memory from row 51 on:
  // pixels there read as nothing and can never be filled.
  page = 0xAF00;
  set_blk16(DRV_PAGE_WRITE, page);
  const ClipBox b{true, 0, 0, 319, 199};
  box(b);
  const auto want = region(5, 5, b);
  EXPECT_EQ(want.size(), 51u * 320 + 64);
  gfx_flood(5, 5, 8);
  fill_model(want, 8);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Flood, TheStackHolds1500PointsAndDropsMore) {
  const far_ptr block = dos_alloc(FLOOD_STACK_BYTES + 16, 0, 0);
  ASSERT_NE(block, 0u);
  for (uint16_t i = 0; i < 16; ++i) fp_wr8(far_seg(block), static_cast<uint16_t>(FLOOD_STACK_BYTES + i), 0xCC);
  const uint16_t rec = g.var(G_flood_stack);
  ds_wr32(rec, block);
  ds_wr32(static_cast<uint16_t>(rec + 4), block);
  for (int i = 0; i <= FLOOD_STACK_POINTS; ++i) flood_push(static_cast<int16_t>(i), static_cast<int16_t>(-i));
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rec + 4)), block + FLOOD_STACK_BYTES);
  for (uint16_t i = 0; i < 16; ++i)
    EXPECT_EQ(fp_rd8(far_seg(block), static_cast<uint16_t>(FLOOD_STACK_BYTES + i)), 0xCC);
  int16_t x = 0, y = 0;
  for (int i = FLOOD_STACK_POINTS - 1; i >= 0; --i) {
    ASSERT_TRUE(flood_pop(x, y));
    ASSERT_EQ(x, i);
    ASSERT_EQ(y, -i);
  }
  EXPECT_FALSE(flood_pop(x, y));
  dos_free(block);
}

TEST_F(Flood, AFullStackFillsWhatItFound) {
  // Open rows between rows of single open pixels: every row scan pushes a
  // point for each of those pixels, far more than the stack holds.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) paint(x, y, (y % 2 == 0 || x % 2 == 0) ? 0 : 1);
  const ClipBox b{true, 0, 0, 319, 199};
  box(b);
  const auto open = region(0, 0, b);
  const uint32_t before = largest();
  gfx_flood(0, 0, 3);
  EXPECT_EQ(largest(), before);  // the stack block is back
  size_t filled = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t got = vid_rd(address(BACK, x, y), x & 3);
      const bool in = open.count({x, y}) != 0;
      if (got == 3) ++filled;
      ASSERT_TRUE(got == 3 ? in : got == model_at(g.model, BACK, x, y)) << x << "," << y;
    }
  for (int x = 0; x < 320; ++x) EXPECT_EQ(vid_rd(address(BACK, x, 0), x & 3), 3);
  EXPECT_GT(filled, 320u);
  EXPECT_LT(filled, open.size());  // the points dropped leave part of it
}

TEST_F(Flood, NoStackNoFill) {
  box({true, 0, 0, 319, 199});
  const far_ptr all = dos_alloc(largest(), 0, 0);
  ASSERT_NE(all, 0u);
  set_blk16(DRV_PAGE_READ, FRONT);
  gfx_flood(10, 10, 4);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk16(DRV_PAGE_READ), FRONT);
  dos_free(all);
}

TEST_F(Flood, ACheckerOfTheSeedColourEnds) {
  // Half the pixels keep the seed colour: the fill still ends, each open
  // pixel in the checker's colour for its place.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) paint(x, y, (x / 7 + y / 5) % 4 == 0 ? 1 : 2);
  const ClipBox b{true, 0, 0, 319, 199};
  box(b);
  set_blk8(DRV_FILL_COL2, 2);
  const auto want = region(3, 6, b);
  gfx_flood(3, 6, 5);
  fill_model(want, 5, 2);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Flood, SpansThatDrawNothingStillEnd) {
  // A span routine that leaves the pixels as they were: the region is
  // found again and again, until the fill's bound of points.
  probes_reset();
  const uint16_t slot10 = static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * 10);
  const far_ptr span = ds_rd32(slot10);
  ds_wr32(slot10, probe_far(3));
  set_clip(20, 20, 29, 29);
  gfx_flood(25, 25, 4);
  EXPECT_GT(probe_count(3), 100);
  EXPECT_LE(probe_count(3), FLOOD_POPS_PER_PIXEL * 100 + FLOOD_STACK_POINTS);
  ds_wr32(slot10, span);
  probes_reset();
  EXPECT_EQ(vram_diff(g.model), "");
}

}  // namespace

}  // namespace test_gfx_gfx_flood
