// The TTM frame run: instruction stepping, aliases, the skip flag, gosub
// and go-to, the update step, delays, wipes and bad scripts.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_run {

namespace {

using namespace kit;

struct Node {
  int16_t x, y, w, h, src, dst, delay;
  bool operator==(const Node&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Node& n) {
  return o << "(" << n.x << "," << n.y << "," << n.w << "," << n.h << " " << n.src << "->" << n.dst << " d"
           << n.delay << ")";
}
int16_t f(uint16_t node, uint16_t field) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(node + field))); }
std::vector<Node> queued() {
  std::vector<Node> out;
  for (int i = 0; i < UPD_LISTS; ++i)
    for (uint16_t n = ds_rd16(static_cast<uint16_t>(layout_var(G_upd_heads) + 2 * i)); n != 0;
         n = ds_rd16(static_cast<uint16_t>(n + UPD_NEXT)))
      out.push_back({f(n, UPD_X), f(n, UPD_Y), f(n, UPD_W), f(n, UPD_H), f(n, UPD_SRC), f(n, UPD_DST), f(n, UPD_DELAY)});
  return out;
}

// Sound operations reached through the running program's routine.
std::vector<std::vector<uint16_t>> g_sound_calls;
uint32_t record_sound(const uint16_t* a, unsigned n) {
  g_sound_calls.emplace_back(a, a + n);
  return 0;
}

std::string ds_str(uint16_t off) {
  std::string out;
  while (const uint8_t c = ds_rd8(static_cast<uint16_t>(off + out.size()))) out.push_back(static_cast<char>(c));
  return out;
}

int16_t vi(int index) { return static_cast<int16_t>(ds_rd16(layout_var(index))); }
uint16_t page(uint16_t field) { return drv_rd16(field); }

struct TtmRun : ::testing::Test {
  TtmGame g;
  void SetUp() override {
    clip_off();
    g_sound_calls.clear();
    codeptr_register_abs(codeptr_far_shared(F_ttm_sound_op), record_sound);
  }
  // Loads and indexes the script as the record of id 0.
  void load(const TtmScript& s) {
    ASSERT_EQ(ttm_load(g.file("A.TTM", ttm_file(s))), 1);
    ASSERT_EQ(ttm_index(0), 1);
  }
  // What the update step queues for a run, against what ttm_update_rect
  // queues for the rectangle the rules give.
  void expect_update(int16_t frame, int16_t x, int16_t y, int16_t w, int16_t h) {
    upd_free_lists();
    ASSERT_EQ(ttm_run(frame), 1);
    const std::vector<Node> got = queued();
    upd_free_lists();
    ttm_update_rect(x, y, w, h);
    EXPECT_EQ(got, queued());
    EXPECT_FALSE(got.empty());
    upd_free_lists();
  }
  // The rectangle copies (slot 4) that one wipe makes, each checked to go
  // from the back page to the shown page; the write page is put back.
  std::vector<std::tuple<int, int, int, int>> wipe_copies(uint16_t op, int16_t x, int16_t y, int16_t w, int16_t h) {
    TtmScript s;
    s.op(op, {static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h)})
        .end_frame();
    ttm_free_all();
    load(s);
    const uint16_t back = page(DRV_PAGE_BACK);
    SlotRecorder rec({4});
    EXPECT_EQ(ttm_run(0), 1);
    std::vector<std::tuple<int, int, int, int>> got;
    for (const SlotCall& call : rec.calls()) {
      got.emplace_back(static_cast<int16_t>(call.args[0]), static_cast<int16_t>(call.args[1]),
                       static_cast<int16_t>(call.args[2]), static_cast<int16_t>(call.args[3]));
      EXPECT_EQ(call.write_page, page(DRV_PAGE_FRONT));
      EXPECT_EQ(call.read_page, back);
    }
    EXPECT_EQ(drv_rd16(DRV_PAGE_WRITE), back);
    return got;
  }
};

TEST_F(TtmRun, AnAliasedSoundStepsAsOneOperand) {
  TtmScript s;
  s.op(0x1301, {5}).op(0xC051, {5}).op(0x1311, {6}).op(0x1021, {7}).end_frame();
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  ASSERT_EQ(g_sound_calls.size(), 3u);
  // The same operand and text (the later words are whatever follows in the script).
  EXPECT_EQ(g_sound_calls[1][0], 5);
  EXPECT_EQ(g_sound_calls[0][4], g_sound_calls[1][4]);
  EXPECT_EQ(g_sound_calls[0][0], 5);
  EXPECT_EQ(g_sound_calls[2][0], 6);
  EXPECT_EQ(vi(G_ttm_delay), 7);  // the instruction after the alias was found
  EXPECT_EQ(vi(G_ttm_op), 0x1021);
  // The script keeps the alias word.
  EXPECT_EQ(far_rd16(RF(TTM_REC_START)), 0x1301);
}

TEST_F(TtmRun, FramesOutsideTheTableRunNothing) {
  TtmScript s;
  s.op(0x1021, {3}).end_frame();
  load(s);
  EXPECT_EQ(ttm_run(-1), 0);
  EXPECT_EQ(ttm_run(1), 0);
  EXPECT_EQ(ttm_run_frame_checked(1), 0);
  EXPECT_EQ(ttm_run_frame(0), 1);
  EXPECT_EQ(vi(G_ttm_delay), 3);
  EXPECT_EQ(vi(G_ttm_goto), -1);
}

TEST_F(TtmRun, UnderTheSkipFlagDrawingRunsButRegionsWipesAndSoundsDoNot) {
  TtmScript s;
  // Frame 0 saves a region; frame 1 runs under the skip flag.
  s.context(1).op(0x1121, {0}).op(0x4214, {0, 0, 8, 4}).end_frame();
  s.op(0x2002, {9, 9}).op(0xA104, {20, 20, 4, 4}).op(0xA601, {0}).op(0xA024, {0, 0, 10, 10}).op(0xC051, {1})
      .op(0x2022, {1, 5}).end_frame();
  load(s);
  ASSERT_NE(ds_rd16(layout_var(G_ttm_ctx)), 0);
  ASSERT_EQ(ttm_run(0), 1);
  ASSERT_NE(far_rd32(make_far(far_seg(ttm_rec_ptr()), static_cast<uint16_t>(far_off(ttm_rec_ptr()) + TTM_REC_REGION))), 0u);
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
  ds_wr16(layout_var(G_ttm_delay), 77);
  SlotRecorder rec({4, 7});
  ASSERT_EQ(ttm_run(1), 1);
  EXPECT_EQ(vi(G_ttm_skip), 1);
  EXPECT_TRUE(rec.calls().empty());  // no put of the region, no wipe copy
  EXPECT_TRUE(g_sound_calls.empty());
  EXPECT_EQ(vi(G_ttm_delay), 77);
  const std::vector<uint8_t> back = page_pixels(page(DRV_PAGE_BACK));
  EXPECT_EQ(back[21 * 320 + 21], 9);  // the rectangle was drawn
}

TEST_F(TtmRun, TheUpdateStepQueuesTheRulesRectangles) {
  const uint16_t set = make_set({{0, 5, {}}, {4, 3, Bytes(12, 1)}});
  TtmScript s;
  s.op(0xA404, {40, 30, 10, 10}).end_frame();         // circle
  s.op(0xA504, {10, 20, 0, 0}).end_frame();           // width-0 sprite
  s.op(0xA504, {10, 20, 1, 0}).end_frame();           // a 4 x 3 sprite
  s.op(0xA0A4, {50, 40, 30, 10}).end_frame();         // line
  s.op(0xA104, {5, 6, 7, 8}).end_frame();             // rectangle
  load(s);
  far_wr16(make_far(far_seg(ttm_rec_ptr()), static_cast<uint16_t>(far_off(ttm_rec_ptr()) + TTM_REC_BMP)), set);
  expect_update(0, 20, 30, 58, 11);
  upd_free_lists();
  ASSERT_EQ(ttm_run(1), 1);
  EXPECT_TRUE(queued().empty());
  expect_update(2, 10, 20, 4, 5);
  expect_update(3, 30, 10, 28, 32);
  expect_update(4, 5, 6, 15, 10);
}

TEST_F(TtmRun, ARandomDelayOverAnEmptyRangeIsItsStart) {
  plant_rnd(std::vector<uint16_t>(56, 1234), 0, 31);
  TtmScript s;
  s.op(0x2022, {10, 10}).end_frame();
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(vi(G_ttm_delay), 10);
}

TEST_F(TtmRun, GosubsShareTheirOffsetsAndTagsChooseFrames) {
  TtmScript s;
  s.op(0x2002, {7, 7}).op(0x3003, {5, 6, 1}).op(0x1201, {2}).end_frame();
  s.tag(1).op(0x3003, {7, 8, 2}).op(0xA002, {1, 1}).end_frame();  // drawn at (8, 9)
  s.tag(2).end_frame();
  s.op(0x1201, {99}).op(0x3003, {0, 0, 99}).end_frame();
  s.tag(3).op(0x3003, {1, 1, 3}).end_frame();  // calls itself
  s.tag(4).op(0xA002, {0, 0}).op(0x3003, {0, 0, 4}).op(0x3003, {0, 0, 4}).end_frame();  // twice
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(vi(G_ttm_goto), 2);
  EXPECT_EQ(vi(G_ttm_gosub_depth), 0);
  EXPECT_EQ(vi(G_ttm_gosub_dx), 7);
  EXPECT_EQ(vi(G_ttm_gosub_dy), 8);
  const std::vector<uint8_t> back = page_pixels(page(DRV_PAGE_BACK));
  EXPECT_EQ(back[9 * 320 + 8], 7);
  EXPECT_EQ(back[7 * 320 + 6], 0);
  ASSERT_EQ(ttm_run(3), 1);
  EXPECT_EQ(vi(G_ttm_goto), -1);
  EXPECT_EQ(ttm_find_tag(99), -1);
  ASSERT_EQ(ttm_run(4), 1);  // ends: the nesting stops at its bound
  EXPECT_EQ(vi(G_ttm_gosub_depth), 0);
  // Calling itself twice would run 2^32 frames: the calls stop at their
  // bound, and the next frame has the whole budget again.
  for (int run = 0; run < 2; ++run) {
    SlotRecorder rec({22});
    ASSERT_EQ(ttm_run(5), 1);
    EXPECT_EQ(rec.calls().size(), static_cast<size_t>(TTM_GOSUB_MAX_CALLS) + 1);  // one pixel per frame run
    EXPECT_EQ(vi(G_ttm_gosub_depth), 0);
  }
}

TEST_F(TtmRun, ColumnWipesCountFromTheScreensEdge) {
  struct Case {
    uint16_t op;
    int16_t x, y, w, h;
    std::vector<std::tuple<int, int, int, int>> want;
  };
  const Case cases[] = {
      {0xA054, 100, 10, 8, 20, {{0, 10, 3, 20}, {1, 10, 3, 20}, {2, 10, 3, 20}}},
      {0xA064, 100, 10, 7, 20, {{104, 10, 3, 20}, {103, 10, 3, 20}}},
      {0xA074, 10, 100, 20, 7, {{10, 0, 20, 3}, {10, 1, 20, 3}}},
      {0xA084, 10, 100, 20, 6, {{10, 103, 20, 3}}},
      {0xA054, 100, 10, 8, 2, {}},  // too low to copy
  };
  for (const Case& c : cases) EXPECT_EQ(wipe_copies(c.op, c.x, c.y, c.w, c.h), c.want) << std::hex << c.op;
}

// The other wipes on a 12 x 8 rectangle at (10, 20) (hw 6, hh 4, cx 16,
// n 6), worked by hand: the closing frame has t = k - 1 and
// v = (666 x (k - 1)) / 1000, and copies no band of a side 2 or less (k 6
// and 5 copy nothing); the opening box has r = k + 1 and
// m = (666 x (k + 1)) / 1000, so it ends one column past each side; the
// interlace copies rows y + 1 .. y + h, never row y.
TEST_F(TtmRun, BandBoxAndInterlaceWipes) {
  using R = std::tuple<int, int, int, int>;
  struct Case {
    uint16_t op;
    int16_t x, y, w, h;
    std::vector<R> want;
  };
  const Case cases[] = {
      {0xA024, 10, 20, 12, 8, {{10, 20, 12, 8}}},
      {0xA024, 10, 20, 12, 2, {}},
      {0xA034, 10, 20, 12, 8,
       {{10, 20, 3, 8}, {19, 20, 3, 8}, {13, 20, 6, 3}, {13, 25, 6, 3},   // k 4: t 3, v 1
        {10, 20, 4, 8}, {18, 20, 4, 8}, {14, 20, 4, 3}, {14, 25, 4, 3},   // k 3: t 2, v 1
        {10, 20, 5, 8}, {17, 20, 5, 8},                                   // k 2: t 1, v 0
        {10, 20, 6, 8}, {16, 20, 6, 8}}},                                 // k 1: t 0, v 0
      {0xA094, 10, 20, 12, 8, {{12, 22, 8, 4}, {11, 21, 10, 6}, {10, 21, 12, 6}, {9, 20, 14, 8}}},
      {0xA044, 5, 50, 7, 12,
       {{5, 51, 7, 1}, {5, 61, 7, 1}, {5, 52, 7, 1}, {5, 62, 7, 1}, {5, 53, 7, 1}, {5, 54, 7, 1},
        {5, 55, 7, 1}, {5, 56, 7, 1}, {5, 57, 7, 1}, {5, 58, 7, 1}, {5, 59, 7, 1}, {5, 60, 7, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(wipe_copies(c.op, c.x, c.y, c.w, c.h), c.want) << std::hex << c.op;
}

// Text slots are filled under the skip flag.
TEST_F(TtmRun, TextSlotsFillUnderTheSkipFlag) {
  const uint16_t buf = g.game().str(std::string(20, 'a'));
  ds_wr16(static_cast<uint16_t>(layout_var(G_ttm_str_slot) + 2), buf);
  TtmScript s;
  s.context(1).end_frame();
  s.str(0xF11F, "UNDER SKIP").end_frame();
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
  ASSERT_EQ(ttm_run(1), 1);
  EXPECT_EQ(vi(G_ttm_skip), 1);
  EXPECT_EQ(ds_str(buf), "UNDER SKIP");
}

TEST_F(TtmRun, BadScriptsEndTheirFrames) {
  // A string of 120 bytes is cut to 99 and a NUL; the instruction after it
  // still runs.
  TtmScript s;
  s.str(0xF10F + 0x90, std::string(120, 'x')).op(0xA294, {0, 0, 0, 0}).op(0x1021, {4}).end_frame();
  s.op(0x1021, {5}).op(0x1021, {6}).end_frame();
  load(s);
  // The script now ends inside the second instruction's operand.
  const far_ptr start = RF(TTM_REC_START);
  RFset(TTM_REC_END, make_far(far_seg(start), static_cast<uint16_t>(far_off(start) + s.frame_starts()[1] + 6)));
  ASSERT_EQ(ttm_run(0), 1);
  const std::string arg = ds_str(layout_var(G_ttm_argbuf));
  EXPECT_EQ(arg, std::string(99, 'x'));
  EXPECT_EQ(vi(G_ttm_delay), 4);
  ASSERT_EQ(ttm_run_frame(1), 1);
  EXPECT_EQ(vi(G_ttm_delay), 5);
}

// Fade levels of the driver's fade-step slot, as the rules give them.
std::vector<uint16_t> fade_out_levels(uint32_t speed) {
  if (speed == 0) return {0};
  std::vector<uint16_t> out;
  auto level = [](uint32_t r) { return static_cast<uint16_t>(r >= 640 ? 63 : r / 10); };
  uint32_t r = 640;
  for (; r > speed; r -= speed) out.push_back(level(r));
  out.push_back(level(speed));
  return out;
}

TEST_F(TtmRun, FadesStepTheirLevelsAndEnd) {
  constexpr int SLOT_FADE_STEP = 34;
  const uint16_t speeds[] = {64, 300, 0, 160, 1000};
  for (int i = 0; i < 5; ++i) ds_wr16(static_cast<uint16_t>(layout_var(G_ttm_fade_speed_tab) + 2 * i), speeds[i]);
  drv_wr8(DRV_DAC_FLAG, 1);
  TtmScript s;
  for (uint16_t i = 0; i < 5; ++i) s.op(0x4114, {16, 32, 0, i}).end_frame();
  s.op(0x4124, {16, 32, 0, 3}).end_frame();
  s.context(1).op(0x4136, {0, 256, 0, 50, 100, 5}).end_frame();
  load(s);
  auto levels = [](const SlotRecorder& rec) {
    std::vector<uint16_t> out;
    for (const SlotCall& c : rec.calls()) out.push_back(c.args[3]);
    return out;
  };
  for (int16_t i = 0; i < 5; ++i) {
    SlotRecorder rec({SLOT_FADE_STEP});
    ASSERT_EQ(ttm_run(i), 1);
    EXPECT_EQ(levels(rec), fade_out_levels(speeds[i])) << speeds[i];
  }
  // 64 and 160 divide 640: the counter meets the speed exactly.
  EXPECT_EQ(fade_out_levels(64).size(), 10u);
  {
    SlotRecorder rec({SLOT_FADE_STEP});
    ASSERT_EQ(ttm_run(5), 1);
    EXPECT_EQ(levels(rec), (std::vector<uint16_t>{0, 0, 16, 32, 48, 63}));
  }
  {
    // The timed fade runs under the skip flag; without a timer routine its
    // timer has run out at once and only the end level (100 % -> 63) is set.
    ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
    SlotRecorder rec({SLOT_FADE_STEP});
    ASSERT_EQ(ttm_run(6), 1);
    EXPECT_EQ(levels(rec), (std::vector<uint16_t>{63}));
  }
}

TEST_F(TtmRun, TextSlotsAndPolygonsKeepToTheirRoom) {
  uint16_t bufs[TTM_TEXT_SLOTS];
  for (int i = 0; i < TTM_TEXT_SLOTS; ++i) {
    bufs[i] = g.game().str(std::string(120, static_cast<char>('a' + i)));
    ds_wr16(static_cast<uint16_t>(layout_var(G_ttm_str_slot) + 2 * i), bufs[i]);
  }
  std::vector<std::pair<int16_t, int16_t>> big(25, {1, 1});
  TtmScript s;
  s.str(0xF12F, "HELLO").str(0xF19F, "NINE").poly(0xAF2F, big).op(0x1021, {3}).end_frame();
  load(s);
  SlotRecorder rec({4, 5, 6, 7});
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(ds_str(bufs[2]), "HELLO");
  EXPECT_EQ(ds_str(bufs[1]), std::string(120, 'b'));  // earlier slots kept
  for (int i = 3; i < TTM_TEXT_SLOTS; ++i) EXPECT_EQ(ds_rd8(bufs[i]), 0) << i;
  EXPECT_EQ(vi(G_ttm_delay), 3);  // the skipped polygon was stepped over
  EXPECT_TRUE(queued().empty());  // and queued nothing
}

TEST_F(TtmRun, CopyArgTakesAtMostTheBuffersRoom) {
  const uint16_t src = g.game().str(std::string(150, 'y'));
  const far_ptr p = make_far(cur_dgroup, src);
  EXPECT_EQ(ds_str(ttm_copy_arg(0, p)), std::string(99, 'y'));
  EXPECT_EQ(ds_str(ttm_copy_arg(3, p)), "yyy");
  EXPECT_EQ(ds_str(ttm_copy_arg(150, p)), std::string(99, 'y'));
  EXPECT_EQ(ds_str(ttm_copy_arg(-1, p)), "");
  EXPECT_EQ(ds_str(ttm_copy_arg(1000, p)), "");
}

}  // namespace

}  // namespace test_gfx_ttm_run
