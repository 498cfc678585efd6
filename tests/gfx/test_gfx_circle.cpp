// Circles (filled through the span buffer, outlined pixel by pixel) and the
// last rotated frame's bounding box.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_shapes.h"

namespace test_gfx_gfx_circle {

namespace {

using namespace kit;

// Segment of the page that circles are drawn to in these tests. Expected pixels must go to the
// same page, because vram_diff compares video memory with the model.
constexpr uint16_t BACK = 0xA400;

// Each test draws with the real routine, makes the same marks in g.model through put or expect,
// and takes an empty vram_diff as a match. The model keeps earlier marks, so a later check in the
// same test also shows that the earlier pixels are still in place.
struct Circle : ::testing::Test {
  GfxGame g;
  void put(int x, int y, uint8_t c) { model_put(g.model, BACK, x, y, c, 0); }
  // The rectangle is stored even when clipping is to be off, since its rows still limit a circle
  // then. A case with clipping on relies on set_clip alone to switch it on.
  void box(const ClipBox& b) {
    set_clip(b.x1, b.y1, b.x2, b.y2);
    if (!b.on) clip_off();
  }
  // The expected picture of gfx_circle by the rules: the spans in the fill
  // colour, then the outline in the draw colour unless the colours agree.
  void expect(int r, int cx, int cy, const ClipBox& b, bool fill, uint8_t fc, uint8_t dc) {
    if (fill)
      for (const auto& [y, s] : circle_spans(r, cx, cy, b))
        for (int x = s.first; x <= s.second; ++x) put(x, y, fc);
    if (fill && fc == dc) return;
    // The outline is applied after the spans, so where both cover a pixel the draw colour wins.
    for (const auto& [x, y] : circle_outline(r, cx, cy, b)) put(x, y, dc);
  }
  void colours(bool fill, uint8_t fc, uint8_t dc) {
    set_blk8(DRV_FILL_ON, fill ? 1 : 0);
    set_blk8(DRV_FILL_COL, fc);
    set_blk8(DRV_DRAW_COL, dc);
  }
  // Data segment offset of jump table slot n. Slots are four-byte far pointers, so slot 27 lies
  // 108 bytes into the table.
  uint16_t slot(int n) { return static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * n); }
};

TEST_F(Circle, RadiusZeroIsOnePixel) {
  box({true, 0, 0, 319, 199});
  colours(false, 0, 7);
  gfx_circle(0, 50, 60);
  put(50, 60, 7);
  EXPECT_EQ(vram_diff(g.model), "");
  colours(true, 9, 9);
  gfx_circle(0, 80, 20);
  put(80, 20, 9);
  EXPECT_EQ(vram_diff(g.model), "");
}

// Radius 8 gives rows 100 - 8 = 92 to 108, which is 17 rows, and a half-width of 8 + 8 / 8 = 9 on
// the centre row, so columns 91 to 109.
TEST_F(Circle, FilledRadiusEightIsStretchedByAnEighth) {
  box({true, 0, 0, 319, 199});
  colours(true, 4, 4);
  gfx_circle(8, 100, 100);
  // The list stays in the span buffer after the call: the first row, the row count, then a left
  // and a right column for each row, four bytes a row.
  const uint16_t seg = blk16(DRV_SPAN_SEG);
  EXPECT_EQ(fp_rd16(seg, 0), 92);  // first row
  EXPECT_EQ(fp_rd16(seg, 2), 17);  // rows 92 to 108
  // Index 8 counts from the first row, 92, so this pair belongs to the centre row 100 and starts
  // at byte 36.
  EXPECT_EQ(fp_rd16(seg, 4 + 4 * 8), 91);
  EXPECT_EQ(fp_rd16(seg, 6 + 4 * 8), 109);
  expect(8, 100, 100, {true, 0, 0, 319, 199}, true, 4, 4);
  EXPECT_EQ(vram_diff(g.model), "");
  // The worked case, read from the model the rules built.
  for (int x = 80; x < 120; ++x) {
    EXPECT_EQ(model_at(g.model, BACK, x, 100), x >= 91 && x <= 109 ? 4 : 0) << x;
    // Rows 91 and 109 lie just outside the circle, so an extra row at either end would show here.
    EXPECT_EQ(model_at(g.model, BACK, x, 91), 0);
    EXPECT_EQ(model_at(g.model, BACK, x, 109), 0);
  }
  EXPECT_EQ(model_at(g.model, BACK, 100, 92), 4);
  EXPECT_EQ(model_at(g.model, BACK, 100, 108), 4);
}

TEST_F(Circle, PicturesFollowTheRules) {
  const struct {
    int r, cx, cy;
    ClipBox box;
    bool fill;
    uint8_t fc, dc;
  } cases[] = {
      {1, 10, 10, {true, 0, 0, 319, 199}, false, 0, 5},
      {5, 30, 30, {true, 0, 0, 319, 199}, true, 2, 6},
      {25, 160, 100, {true, 0, 0, 319, 199}, true, 3, 3},
      {40, 150, 90, {false, 0, 0, 319, 199}, false, 0, 8},
      {30, 20, 20, {true, 10, 5, 60, 40}, true, 11, 12},   // cut on every side
      {30, 20, 20, {true, 10, 5, 60, 40}, false, 0, 13},   // outline cut too
      {60, 160, 100, {false, 100, 70, 200, 130}, true, 14, 14},  // rows cut, columns not
      {97, 160, 100, {true, 0, 0, 319, 199}, true, 1, 2},  // the whole screen's height
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r " << c.r << " at " << c.cx << "," << c.cy << " fill " << c.fill);
    VgaModel fresh;
    // A new model does not know the mode the driver has set, so it is marked by hand.
    fresh.mode13 = true;
    g.model = fresh;
    // Clears the four planes of 64 KB, because the blank model would otherwise differ by what the
    // previous case drew.
    for (uint32_t i = 0; i < 4 * 0x10000u; ++i) vga_vram()[i] = 0;
    box(c.box);
    colours(c.fill, c.fc, c.dc);
    gfx_circle(static_cast<int16_t>(c.r), static_cast<int16_t>(c.cx), static_cast<int16_t>(c.cy));
    expect(c.r, c.cx, c.cy, c.box, c.fill, c.fc, c.dc);
    EXPECT_EQ(vram_diff(g.model), "");
  }
}

// A probe stands in for slot 27, the routine that receives the span list, so a call with an empty
// list is noticed even though it would draw nothing. Fill and draw colours differ, so the picture
// check at the end covers the outline as well.
TEST_F(Circle, RowsOutsideTheClipRowsDrawNothingEvenWithClippingOff) {
  probes_reset();
  const far_ptr fill = ds_rd32(slot(27));
  ds_wr32(slot(27), probe_far(1));
  for (bool on : {false, true}) {
    box({on, 0, 0, 319, 150});
    colours(true, 3, 4);
    gfx_circle(10, 100, 170);  // rows 160 to 180, all below row 150
    gfx_circle(10, 100, -20);  // rows -30 to -10, all above row 0
    // Rows -21 to -1.
    gfx_circle(10, 100, -11);  // ends on the row just above the clip rows
    // A walk that finds no visible row returns a null far pointer instead of the list's address.
    EXPECT_EQ(circle_walk(10, 100, 170), 0u);
  }
  EXPECT_EQ(probe_count(1), 0);
  ds_wr32(slot(27), fill);
  probes_reset();
  EXPECT_EQ(vram_diff(g.model), "");
}

// The circle covers rows 0 to 600, all inside the clip rows, so only the buffer's size can shorten
// the list. The header takes 4 bytes and 203 rows take 812, which makes byte 816 the first one
// past the list.
TEST_F(Circle, ListsStayInsideTheSpanBuffer) {
  // Clip rows far taller than the buffer: the list keeps to its 203 rows,
  // and the arena's next block is untouched.
  probes_reset();
  const far_ptr fill = ds_rd32(slot(27));
  ds_wr32(slot(27), probe_far(1));
  const uint16_t seg = blk16(DRV_SPAN_SEG);
  std::vector<uint8_t> after(16);
  for (uint16_t i = 0; i < 16; ++i) after[i] = fp_rd8(seg, static_cast<uint16_t>(816 + i));
  box({false, 0, 0, 319, 999});
  colours(true, 3, 3);
  gfx_circle(300, 160, 300);
  ASSERT_EQ(probe_count(1), 1);
  // The far pointer to the list arrives as two words, offset first.
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{0, seg}));
  EXPECT_EQ(fp_rd16(seg, 0), 0);
  EXPECT_EQ(fp_rd16(seg, 2), CIRCLE_LIST_ROWS);
  for (uint16_t i = 0; i < 16; ++i) EXPECT_EQ(fp_rd8(seg, static_cast<uint16_t>(816 + i)), after[i]) << i;
  // The rows it holds are the rule's.
  const auto want = circle_spans(300, 160, 300, {false, 0, 0, 319, 999}, CIRCLE_LIST_ROWS);
  ASSERT_EQ(want.size(), static_cast<size_t>(CIRCLE_LIST_ROWS));
  for (const auto& [y, s] : want) {
    // The first row is 0, so the screen row y is also the index into the list. The ends are read
    // as signed words because, with clipping off, wide rows begin left of column 0.
    EXPECT_EQ(static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(4 + 4 * y))), s.first) << y;
    EXPECT_EQ(static_cast<int16_t>(fp_rd16(seg, static_cast<uint16_t>(6 + 4 * y))), s.second) << y;
  }
  ds_wr32(slot(27), fill);
  probes_reset();
}

TEST_F(Circle, NoSpanBufferStillOutlines) {
  const uint16_t seg = blk16(DRV_SPAN_SEG);
  // Segment 0 means that there is no span buffer: the fill is skipped, while the outline, which
  // does not need the list, is still drawn.
  set_blk16(DRV_SPAN_SEG, 0);
  box({true, 0, 0, 319, 199});
  colours(true, 3, 5);
  EXPECT_EQ(circle_walk(6, 40, 40), 0u);
  gfx_circle(6, 40, 40);
  for (const auto& [x, y] : circle_outline(6, 40, 40, {true, 0, 0, 319, 199})) put(x, y, 5);
  EXPECT_EQ(vram_diff(g.model), "");
  set_blk16(DRV_SPAN_SEG, seg);
}

TEST_F(Circle, ThePlotWordSelectsThePlot) {
  box({true, 0, 0, 319, 199});
  const uint16_t st = g.var(G_circle_state);
  set_blk8(DRV_DRAW_COL, 6);
  const uint16_t seg = blk16(DRV_SPAN_SEG);
  // Any word but the span plot's draws the outline.
  for (uint16_t word : {KV_CIRCLE_OUTLINE_PLOT, uint16_t{0x1234}, INTRO_CIRCLE_SPAN_PLOT}) {
    ds_wr16(static_cast<uint16_t>(st + CS_PLOT), word);
    // An outline walk returns the list's address too, so the result does not tell which plot ran.
    EXPECT_EQ(circle_walk(3, 200, 50), make_far(seg, 0));
  }
  // The three walks plot the same pixels in the same colour, so one outline in the model stands
  // for all of them.
  for (const auto& [x, y] : circle_outline(3, 200, 50, {true, 0, 0, 319, 199})) put(x, y, 6);
  EXPECT_EQ(vram_diff(g.model), "");
  // The span plot's word fills the list and draws nothing.
  fp_wr16(seg, 4, 0xEEEE);
  ds_wr16(static_cast<uint16_t>(st + CS_PLOT), KV_CIRCLE_SPAN_PLOT);
  circle_walk(3, 200, 50);
  EXPECT_EQ(vram_diff(g.model), "");
  const auto rows = circle_spans(3, 200, 50, {true, 0, 0, 319, 199});
  // The circle's first row is 50 - 3 = 47, so the first pair in the list belongs to it and must
  // have replaced the EEEEh marker.
  EXPECT_EQ(fp_rd16(seg, 4), rows.at(47).first);
  EXPECT_EQ(fp_rd16(seg, 6), rows.at(47).second);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_CX)), 200);
  // Rows in the state count from the circle's top row, 47: the centre is 50 - 47 = 3, the clip top
  // 0 - 47 = -47 and the clip bottom 199 - 47 = 152.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_CROW)), 3);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_CLIP_TOP)), static_cast<uint16_t>(-47));
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_CLIP_BOT)), 152);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_SEG)), seg);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(st + CS_LIST)), 4);
}

// Each program's plot word: the offsets of its own routines.
class CirclePlotWord : public ::testing::TestWithParam<int> {};

// Runs once for each program. The table is searched for the row with the current id, and the other
// rows are skipped.
TEST_P(CirclePlotWord, IsTheProgramsOwn) {
  GfxSpec setup;
  setup.id = GetParam();
  GfxGame g(setup);
  const struct {
    int id;
    uint16_t span, outline;
  } table[] = {{PROG_INTRO, 0x05A1, 0x0638}, {PROG_LM, 0x04F3, 0x058A}, {PROG_KV, 0x6D55, 0x6DFC}};
  for (const auto& t : table) {
    if (t.id != GetParam()) continue;
    EXPECT_EQ(circle_plot_word(true), t.span);
    EXPECT_EQ(circle_plot_word(false), t.outline);
    set_clip(0, 0, 319, 199);
    set_blk8(DRV_FILL_ON, 1);
    set_blk8(DRV_FILL_COL, 2);
    set_blk8(DRV_DRAW_COL, 3);
    gfx_circle(4, 20, 20);
    // Fill and draw colours differ, so both plots ran. The outline ran last and its word is the
    // one left in the state.
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(g.var(G_circle_state) + CS_PLOT)), t.outline);
    for (const auto& [y, s] : circle_spans(4, 20, 20, {true, 0, 0, 319, 199}))
      for (int x = s.first; x <= s.second; ++x) model_put(g.model, BACK, x, y, 2, 0);
    for (const auto& [x, y] : circle_outline(4, 20, 20, {true, 0, 0, 319, 199})) model_put(g.model, BACK, x, y, 3, 0);
    EXPECT_EQ(vram_diff(g.model), "");
  }
}

INSTANTIATE_TEST_SUITE_P(EachProgram, CirclePlotWord, ::testing::Values(PROG_INTRO, PROG_LM, PROG_KV));

// The index variables hold byte offsets into the corner arrays, so corner 3 is stored as 6.
// G_rot_iL selects x 50 and G_rot_iR x -5, and the results come back as smallest x, smallest y,
// largest x, largest y.
TEST_F(Circle, LastRotatedFrameBoundingBox) {
  const uint16_t xs = g.var(G_rot_cx), ys = g.var(G_rot_cy);
  const int16_t cx[4] = {10, 50, 40, -5}, cy[4] = {3, 8, 60, 55};
  for (uint16_t i = 0; i < 4; ++i) {
    ds_wr16(static_cast<uint16_t>(xs + 2 * i), static_cast<uint16_t>(cx[i]));
    ds_wr16(static_cast<uint16_t>(ys + 2 * i), static_cast<uint16_t>(cy[i]));
  }
  // Top corner 0: left 1, bottom 2, right 3 (corner numbers times 2).
  ds_wr16(g.var(G_rot_iT), 0);
  ds_wr16(g.var(G_rot_iL), 2);
  ds_wr16(g.var(G_rot_iB), 4);
  ds_wr16(g.var(G_rot_iR), 6);
  // gfx_last_bbox writes its results through data segment offsets, so the four output words are
  // planted there.
  const uint16_t out = g.prog().plant_words({0, 0, 0, 0});
  auto at = [out](int i) { return static_cast<uint16_t>(out + 2 * i); };
  gfx_last_bbox(at(0), at(1), at(2), at(3));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(0))), -5);  // x of corner 3
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(1))), 3);   // y of corner 0
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(2))), 50);  // x of corner 1
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(3))), 60);  // y of corner 2
}

}  // namespace

}  // namespace test_gfx_gfx_circle
