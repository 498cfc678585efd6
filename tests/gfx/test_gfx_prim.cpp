// Clipped pixels, lines, rectangles and polygons.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/far_heap.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"

namespace test_gfx_gfx_prim {

namespace {

using namespace kit;

constexpr uint16_t BACK = 0xA400;

TEST(ClipIsect, TheRuleWithHalvingAndZeroDivisor) {
  const struct {
    int16_t c_out, c_in, e, d_out, d_in, want;
  } cases[] = {
      {0, 10, 5, 0, 10, 5},
      {10, 0, 0, -10, 10, 5},
      {-7, 3, 4, 4, 9, -7},            // on the edge already: + 0
      {3, 9, 5, 2, 2, 3},              // zero divisor adds 0
      {0, 30000, 30000, 0, 1, 27465},  // 900000000 halved 15 times
      {0, -30000, 30000, 0, 1, -27466},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clip_isect(c.c_out, c.c_in, c.e, c.d_out, c.d_in), c.want)
        << c.c_out << " " << c.c_in << " " << c.e << " " << c.d_out << " " << c.d_in;
}

struct Prim : ::testing::Test {
  GfxGame g;
  void put(int x, int y, uint8_t c) { model_put(g.model, BACK, x, y, c, 0); }
  uint16_t words(std::initializer_list<uint16_t> w) { return g.prog().plant_words(w); }
};

TEST_F(Prim, PixelsHonourTheClipRectangle) {
  set_blk16(DRV_PAGE_READ, BACK);
  gfx_put_pixel(5, 5, 9);
  put(5, 5, 9);
  set_clip(0, 0, 4, 4);
  gfx_put_pixel(5, 5, 3);
  EXPECT_EQ(gfx_get_pixel(5, 5), 0xFFFF);
  clip_off();
  EXPECT_EQ(gfx_get_pixel(5, 5), 9);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Prim, LinesAreClippedEdgeByEdge) {
  set_blk8(DRV_DRAW_COL, 4);
  set_clip(0, 0, 319, 199);
  gfx_line(-10, 5, 10, 5);
  for (int x = 0; x <= 10; ++x) put(x, 5, 4);
  gfx_line(3, -5, 9, -1);  // both above
  gfx_line(300, 10, 330, 10);
  for (int x = 300; x <= 319; ++x) put(x, 10, 4);
  gfx_line(20, 190, 20, 250);  // past the bottom
  for (int y = 190; y <= 199; ++y) put(20, y, 4);
  EXPECT_EQ(vram_diff(g.model), "");
  // The end with the smaller x reaches slot 2 first.
  probes_reset();
  ds_wr32(static_cast<uint16_t>(g.var(G_drv_jump_table) + 8), probe_far(1));
  gfx_line(10, 0, 0, 0);
  gfx_line(4, 1, 4, 0);
  ASSERT_EQ(probe_calls().size(), 2u);
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{0, 0, 10, 0}));
  EXPECT_EQ(probe_calls()[1].args, (std::vector<uint16_t>{4, 1, 4, 0}));
  probes_reset();
}

TEST_F(Prim, RectanglesFillThenOutline) {
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 4);
  set_blk8(DRV_DRAW_COL, 4);
  gfx_rect(5, 5, 3, 2);
  for (int y = 5; y < 7; ++y)
    for (int x = 5; x < 8; ++x) put(x, y, 4);
  EXPECT_EQ(vram_diff(g.model), "");
  set_blk8(DRV_DRAW_COL, 7);
  gfx_rect(5, 5, 3, 2);
  for (int y = 5; y < 7; ++y)
    for (int x = 5; x < 8; ++x) put(x, y, 7);
  gfx_rect(20, 20, 0, 3);  // no fill; the outline with x2 = x - 1
  for (int y = 20; y <= 22; ++y) {
    put(19, y, 7);
    put(20, y, 7);
  }
  EXPECT_EQ(vram_diff(g.model), "");
  set_clip(40, 40, 45, 42);
  set_blk8(DRV_DRAW_COL, 4);
  gfx_rect(38, 38, 20, 20);  // cut fill; the outline lies outside
  for (int y = 40; y <= 42; ++y)
    for (int x = 40; x <= 45; ++x) put(x, y, 4);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Prim, TallRectanglesFillInPiecesWithTheSameChecker) {
  for (uint16_t y = 200; y < 220; ++y) set_blk16(static_cast<uint16_t>(DRV_ROW_OFS + 2 * y), static_cast<uint16_t>(80 * y));
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 4);
  set_blk8(DRV_DRAW_COL, 4);
  set_blk8(DRV_FILL_COL2, 9);
  gfx_rect(1, 0, 6, 220);
  for (int y = 0; y < 220; ++y)
    for (int x = 1; x < 7; ++x) put(x, y, (x + y + 1) % 2 == 0 ? 4 : 9);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_NE(dos_alloc(16, 0, 0), 0u);  // the arena after the span buffer is intact
}

TEST_F(Prim, PolygonsFill) {
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 5);
  set_blk8(DRV_DRAW_COL, 5);
  const uint16_t seg = blk16(DRV_SPAN_SEG);
  EXPECT_EQ(gfx_polygon(3, words({0, 10, 0}), words({0, 0, 10})), seg);
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10 - y; ++x) put(x, y, 5);
  EXPECT_EQ(vram_diff(g.model), "");
  // The same with the first vertex repeated at the end.
  EXPECT_EQ(gfx_polygon(4, words({0, 10, 0, 0}), words({0, 0, 10, 0})), seg);
  EXPECT_EQ(vram_diff(g.model), "");
  // Three vertices on one row: one line between the extreme x values.
  set_blk8(DRV_DRAW_COL, 6);
  EXPECT_EQ(gfx_polygon(3, words({40, 30, 50}), words({20, 20, 20})), 0);
  for (int x = 30; x <= 50; ++x) put(x, 20, 6);
  EXPECT_EQ(vram_diff(g.model), "");
  // Wholly outside the clip rectangle: nothing.
  set_clip(100, 100, 200, 150);
  EXPECT_EQ(gfx_polygon(3, words({0, 10, 0}), words({0, 0, 10})), 0);
  EXPECT_EQ(vram_diff(g.model), "");
  // Clipped to the rectangle: a square cut at its right edge.
  set_blk8(DRV_DRAW_COL, 5);
  gfx_polygon(4, words({190, 210, 210, 190}), words({110, 110, 120, 120}));
  for (int y = 110; y <= 120; ++y)
    for (int x = 190; x <= 200; ++x) put(x, y, 5);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Prim, EqualSlopesAtTheTopFillTwice) {
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 5);
  set_blk8(DRV_DRAW_COL, 5);
  probes_reset();
  const uint16_t slot27 = static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * 27);
  const far_ptr fill = ds_rd32(slot27);
  ds_wr32(slot27, probe_far(2));
  const uint16_t xs = words({0, 4, 2}), ys = words({0, 4, 2});
  gfx_polygon(3, xs, ys);
  EXPECT_EQ(probe_count(2), 2);
  probes_reset();
  ds_wr32(slot27, fill);
  EXPECT_EQ(gfx_polygon(3, xs, ys), blk16(DRV_SPAN_SEG));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.var(G_poly_scratch) + PS_SECOND)), 0);
  for (int i = 0; i <= 4; ++i) put(i, i, 5);
  EXPECT_EQ(vram_diff(g.model), "");
}

TEST_F(Prim, OutlinesAndTheRowShift) {
  set_blk8(DRV_DRAW_COL, 3);
  gfx_polygon(3, words({0, 8, 0}), words({0, 0, 8}));  // fill off: three lines
  for (int i = 0; i <= 8; ++i) {
    put(i, 0, 3);
    put(0, i, 3);
    put(8 - i, i, 3);
  }
  EXPECT_EQ(vram_diff(g.model), "");
  set_blk8(DRV_YSHIFT, 1);
  set_clip(0, 0, 319, 199);
  poly_outline_lines(words({20, 30}), words({41, 40}), 1);  // rows halved: 20
  for (int x = 20; x <= 30; ++x) put(x, 20, 3);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk16(DRV_CLIP_Y2), 198);  // halved and doubled
  EXPECT_EQ(blk16(DRV_CLIP_Y1), 0);
}

TEST_F(Prim, PolygonsBeyondTheArraysDrawNothing) {
  std::vector<uint16_t> xs(21), ys(21);
  for (size_t i = 0; i < 21; ++i) {
    xs[i] = static_cast<uint16_t>(10 + 5 * (i % 2));
    ys[i] = static_cast<uint16_t>(10 + 3 * i);
  }
  const uint16_t px = g.prog().plant(xs.data(), 42), py = g.prog().plant(ys.data(), 42);
  set_blk8(DRV_DRAW_COL, 3);
  EXPECT_EQ(gfx_polygon(21, px, py), 0);  // too many
  EXPECT_EQ(gfx_polygon(20, px, py), 0);  // fill off: no room for the closing point
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 4);
  EXPECT_EQ(gfx_polygon(20, px, py), 0);  // an outline copy: the same
  // Fill colour = draw colour, clipped into more than 20 vertices.
  set_blk8(DRV_FILL_COL, 3);
  set_clip(11, 0, 14, 199);
  EXPECT_EQ(gfx_polygon(20, px, py), 0);
  // Rows outside 0-203 with clipping off.
  clip_off();
  EXPECT_EQ(gfx_polygon(3, words({0, 10, 0}), words({200, 200, 210})), 0);
  EXPECT_EQ(gfx_polygon(3, words({0, 10, 0}), words({0xFFFE, 0xFFFE, 5})), 0);
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk16(DRV_POLY_N) <= 20, true);
}

}  // namespace

}  // namespace test_gfx_gfx_prim
