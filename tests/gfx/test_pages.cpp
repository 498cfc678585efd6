// Screen pages and pictures: page selection and whole-screen copies, the
// flight program's clip, counters, waits (with fake input polls) and
// wipes paced by the timer, its font loading, and bitmaps drawn by type.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/res_name.h"
#include "dos/timer.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/vga_drv.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"

namespace test_gfx_pages {

namespace {

using namespace kit;

// Segments count 16-byte paragraphs, so neighbouring pages start 0x400 * 16 = 16384 bytes apart.
constexpr uint16_t FRONT = 0xA000, BACK = 0xA400, BG = 0xA800;

// Painting and expected pictures both take their pixels from here, so the two cannot drift apart.
// Picture 0 belongs to BG, 1 to BACK and 2 to FRONT.
uint8_t pic(int p, int x, int y) { return row_marker(x, y, p); }

// Shared by the tests of pages, waits and wipes. The timer is unhooked both before and after a
// test, so one that installs it leaves nothing ticking for the next. The destructor also runs when
// a failed ASSERT ends a test body early.
struct Pages : ::testing::Test {
  GfxGame g;
  FakeFlightInput input;
  Pages() {
    timer_unhook();
    // Host ticks go to the timer's own tick routine; the wait and wipe tests need this for the
    // countdown to move.
    host_set_tick_handler(timer_host_tick);
    probes_reset();
  }
  ~Pages() override { timer_unhook(); }
  void paint_all() {
    paint_page(g.model, BG, [](int x, int y) { return pic(0, x, y); });
    paint_page(g.model, BACK, [](int x, int y) { return pic(1, x, y); });
    paint_page(g.model, FRONT, [](int x, int y) { return pic(2, x, y); });
  }
  // Row by row, pixel (x, y) at y * 320 + x, which is the layout page_pixels is compared in.
  static std::vector<uint8_t> picture(int p) {
    std::vector<uint8_t> out(320 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) out[static_cast<size_t>(y * 320 + x)] = pic(p, x, y);
    return out;
  }
  // Reads the word itself. countdown_get cannot stand in for it, because it answers 0 while the
  // timer is not installed.
  static uint16_t countdown() { return ds_rd16(layout_var(G_timer_countdown)); }
  static void set_countdown(uint16_t v) { ds_wr16(layout_var(G_timer_countdown), v); }
};

TEST_F(Pages, SelectionSetsOneFieldFromAnother) {
  struct row {
    void (*fn)();
    uint16_t read, write;  // 0: unchanged
  };
  const row rows[] = {
      {write_back, 0, BACK},          {read_back, BACK, 0},          {write_bg, 0, BG},
      {read_bg, BG, 0},               {write_front, 0, FRONT},       {read_front, FRONT, 0},
      {pages_bg_to_back, BG, BACK},   {pages_front_to_back, FRONT, BACK},
      {pages_back_to_front, BACK, FRONT}, {pages_back_to_bg, BACK, BG},
  };
  for (const row& r : rows) {
    // Marker values that are no page's segment: a selector that touches a field it should leave
    // alone shows up as a lost marker.
    set_blk16(DRV_PAGE_READ, 0x1111);
    set_blk16(DRV_PAGE_WRITE, 0x2222);
    r.fn();
    EXPECT_EQ(blk16(DRV_PAGE_READ), r.read ? r.read : 0x1111);
    EXPECT_EQ(blk16(DRV_PAGE_WRITE), r.write ? r.write : 0x2222);
  }
}

TEST_F(Pages, WholeScreenCopies) {
  struct row {
    void (*fn)();
    uint16_t from, to;
    // The source's picture number and the target's index in segs, which follows the same
    // numbering.
    int from_pic, to_index;
  };
  const row rows[] = {
      {copy_bg_to_back, BG, BACK, 0, 1},    {copy_back_to_bg, BACK, BG, 1, 0},
      {copy_bg_to_front, BG, FRONT, 0, 2},  {copy_back_to_front, BACK, FRONT, 1, 2},
      {copy_front_to_back, FRONT, BACK, 2, 1},
  };
  const uint16_t segs[3] = {BG, BACK, FRONT};
  for (const row& r : rows) {
    // Repainted for each row, since the copy before it has overwritten one page.
    paint_all();
    r.fn();
    EXPECT_EQ(blk16(DRV_PAGE_READ), r.from);
    EXPECT_EQ(blk16(DRV_PAGE_WRITE), r.to);
    // All three pages are compared, not just the target. For copy_bg_to_back page 1 must show
    // picture 0, while pages 0 and 2 keep their own.
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(page_pixels(segs[p]), picture(p == r.to_index ? r.from_pic : p)) << "page " << p;
  }
}

TEST_F(Pages, CopyScreenTakesTheScreenSizeAndPageCopyFull320x200) {
  paint_all();
  // Smaller than the page, so that a copy that obeys the screen size differs from one that ignores
  // it.
  set_blk16(DRV_SCR_W, 100);
  set_blk16(DRV_SCR_H, 50);
  pages_bg_to_back();
  copy_screen();
  std::vector<uint8_t> want = picture(1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) want[static_cast<size_t>(y * 320 + x)] = pic(0, x, y);
  EXPECT_EQ(page_pixels(BACK), want);
  // The pages chosen by pages_bg_to_back still hold. The full copy ignores the 100 x 50 size and
  // replaces the rest of the back page too.
  page_copy_full();
  EXPECT_EQ(page_pixels(BACK), picture(0));
}

TEST_F(Pages, ClipFullIsTheWholeScreen) {
  clip_off();
  // Off beforehand, so the 1 expected below can only come from kv_clip_full.
  set_blk8(DRV_FILL_ON, 0);
  set_blk16(DRV_SCR_W, 320);
  set_blk16(DRV_SCR_H, 200);
  kv_clip_full();
  EXPECT_EQ(blk8(DRV_CLIP_ON), 1);
  EXPECT_EQ(blk8(DRV_FILL_ON), 1);
  EXPECT_EQ(blk16(DRV_CLIP_X1), 0);
  EXPECT_EQ(blk16(DRV_CLIP_Y1), 0);
  // The right and bottom clip edges are inclusive: 320 - 1 and 200 - 1.
  EXPECT_EQ(blk16(DRV_CLIP_X2), 319);
  EXPECT_EQ(blk16(DRV_CLIP_Y2), 199);
}

// The sign is judged after the decrement, as a signed word. 0xFFFF becomes 0xFFFE, which is
// negative and is stored as 0, but 0x8000 wraps to 0x7FFF, which is positive and stays. The result
// is 1 only while something above zero is left, so 1 gives 0 and 2 gives 1.
TEST_F(Pages, DecFloorCases) {
  const uint16_t at = g.prog().plant_words({0});
  const struct {
    uint16_t in, stored;
    int16_t result;
  } rows[] = {{1, 0, 0}, {5, 4, 1}, {0, 0, 0}, {0xFFFF, 0, 0}, {0x8000, 0x7FFF, 1}, {2, 1, 1}};
  for (const auto& r : rows) {
    ds_wr16(at, r.in);
    EXPECT_EQ(dec_floor(at), r.result) << r.in;
    EXPECT_EQ(ds_rd16(at), r.stored) << r.in;
  }
}

TEST_F(Pages, WithoutTheTimerTheCountdownIsZeroAndWaitsReturnAtOnce) {
  // A nonzero count that must be ignored: were it waited for without a timer, it would never run
  // down.
  set_countdown(77);
  ds_wr8(layout_var(G_timer_installed), 0);
  EXPECT_EQ(countdown_get(), 0);
  const uint64_t ticks = host_test_ticks_run();
  EXPECT_EQ(delay18(5), 0);
  EXPECT_EQ(countdown_wait(), 0);
  EXPECT_EQ(host_test_ticks_run(), ticks);
  EXPECT_EQ(input.key_calls, 0);
}

TEST_F(Pages, Delay18WaitsItsTicksOrEndsWithInput) {
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  set_countdown(3);
  EXPECT_EQ(countdown_get(), 3);
  const uint64_t before = host_test_ticks_run();
  EXPECT_EQ(delay18(2), 0);
  // One unit of delay18 is 13 timer ticks, so 2 units take 26. The 3 set earlier is overwritten,
  // not added.
  EXPECT_EQ(host_test_ticks_run() - before, 26u);
  EXPECT_EQ(countdown(), 0);
  EXPECT_EQ(input.release_calls, 1);

  input.input = 0x2C;
  input.polls = 0;  // a key at once
  const uint64_t at = host_test_ticks_run();
  EXPECT_EQ(delay18(2), 0x2C);
  // The countdown was loaded with 2 * 13 but the key ended the wait before a single tick ran, so
  // all of it is left.
  EXPECT_EQ(countdown(), 26);
  EXPECT_EQ(host_test_ticks_run(), at);
  EXPECT_EQ(input.release_calls, 2);
}

// The exact remainder depends on how many ticks pass between polls, so the test only bounds it:
// some of the 100 was used, and some is left.
TEST_F(Pages, CountdownWaitReturnsWhatIsLeft) {
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  set_countdown(100);
  input.polls = 30;  // input on the 31st poll
  const uint16_t left = countdown_wait();
  EXPECT_EQ(input.key_calls, 31);
  EXPECT_EQ(left, countdown());
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 100);
  // With no input coming, the wait runs until the countdown is 0.
  input.polls = -1;
  EXPECT_EQ(countdown_wait(), 0);
}

// The rows of the front page that equal the back page's, sampled at every
// timer tick of a wipe: each sample must be the rows r with r mod 10 <= i
// for one i, growing pass by pass.
TEST_F(Pages, WipeInCopiesEveryTenthRowPassByPass) {
  paint_all();
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  std::vector<int> passes;  // the i of each sample, -1 for none copied
  bool odd = false;
  probe_action(0, [&] {
    const std::vector<uint8_t> front = page_pixels(FRONT), back = picture(1);
    int done = -1;
    // Finds the last pass that is complete along with all those before it; the first incomplete
    // one ends the search.
    for (int i = 0; i < 10; ++i) {
      bool all = true;
      for (int y = i; y < 200; y += 10)
        all = all && std::equal(back.begin() + y * 320, back.begin() + y * 320 + 320, front.begin() + y * 320);
      if (!all) break;
      done = i;
    }
    for (int y = 0; y < 200; ++y) {
      const bool same = std::equal(back.begin() + y * 320, back.begin() + y * 320 + 320, front.begin() + y * 320);
      // Catches rows copied out of turn. With done = 2, rows 0-2, 10-12 and so on must match, and
      // every other row must still differ. This needs pictures 1 and 2 to differ in each row.
      if (same != (y % 10 <= done)) odd = true;
    }
    passes.push_back(done);
  });
  ASSERT_EQ(timer_add(probe_far(0), 1), 1);
  wipe_in(3);
  EXPECT_FALSE(odd);
  EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end()));
  const std::set<int> seen(passes.begin(), passes.end());
  // Pass 9 is not required: no wait follows it, so there may be no tick to sample it.
  for (int i = 0; i <= 8; ++i) EXPECT_TRUE(seen.count(i)) << "no tick after pass " << i;
  EXPECT_EQ(page_pixels(FRONT), picture(1));
  // Still the full 3: the countdown was set for the last pass but not waited for.
  EXPECT_EQ(countdown(), 3);
  EXPECT_EQ(blk16(DRV_PAGE_READ), BACK);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), FRONT);
}

TEST_F(Pages, WipeBlackFillsTheScreenRowsAndKeepsTenPassesOnALowScreen) {
  paint_all();
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  set_blk16(DRV_SCR_W, 320);
  // Only passes 0-4 find a row on a screen 5 high. Passes 5-9 draw nothing but must still wait, or
  // the wipe would end early.
  set_blk16(DRV_SCR_H, 5);
  const uint64_t before = host_test_ticks_run();
  wipe_black();
  // Nine waits of 4 ticks between the ten passes.
  EXPECT_GE(host_test_ticks_run() - before, 36u);
  // A tenth wait would bring the total to 40.
  EXPECT_LT(host_test_ticks_run() - before, 40u);
  std::vector<uint8_t> want = picture(2);
  for (int i = 0; i < 5 * 320; ++i) want[static_cast<size_t>(i)] = 0;
  EXPECT_EQ(page_pixels(FRONT), want);
  EXPECT_EQ(page_pixels(BACK), picture(1));

  paint_all();
  // With no width nothing may be drawn, even though all 200 rows are visited.
  set_blk16(DRV_SCR_W, 0);
  set_blk16(DRV_SCR_H, 200);
  wipe_black();
  EXPECT_EQ(page_pixels(FRONT), picture(2));
}

TEST_F(Pages, WipeCopiesOrFillsItsRectangle) {
  paint_all();
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  pages_back_to_front();
  // Position, size, ticks, then 1 to copy from the read page. The rectangle covers x 8-47 and y
  // 20-44.
  wipe(8, 20, 40, 25, 1, 1);
  std::vector<uint8_t> want = picture(2);
  for (int y = 20; y < 45; ++y)
    for (int x = 8; x < 48; ++x) want[static_cast<size_t>(y * 320 + x)] = pic(1, x, y);
  EXPECT_EQ(page_pixels(FRONT), want);
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 9);
  set_blk8(DRV_DRAW_COL, 9);
  clip_off();
  // A last argument of 0 fills instead of copying. The expected picture is carried on from the
  // first wipe, so that rectangle must survive.
  wipe(0, 100, 16, 3, 1, 0);
  for (int y = 100; y < 103; ++y)
    for (int x = 0; x < 16; ++x) want[static_cast<size_t>(y * 320 + x)] = 9;
  EXPECT_EQ(page_pixels(FRONT), want);
  EXPECT_EQ(countdown(), 1);
}

TEST_F(Pages, BmpDrawChoosesTheRoutineByType) {
  // A 4 x 2 frame with a transparent pixel, drawn as type 0 (transparent)
  // and -3 (opaque) onto colour 7.
  const Bytes px = {1, 0, 2, 3, 4, 5, 0, 6};
  const uint16_t set = make_set({{4, 2, px, 0}, {4, 2, px, BMP_TYPE_OPAQUE}});
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 7);
  set_blk8(DRV_DRAW_COL, 7);
  clip_off();
  write_back();
  paint_page(g.model, BACK, [](int, int) { return uint8_t{7}; });
  bmp_draw(frame_of(set, 0), 10, 10, 0);
  bmp_draw(frame_of(set, 1), 20, 10, 0);
  bmp_draw(frame_of(set, 0), 30, 10, SPRITE_HFLIP);
  const std::vector<uint8_t> back = page_pixels(BACK);
  auto at = [&](int x, int y) { return back[static_cast<size_t>(y * 320 + x)]; };
  // Row 0 holds 1, 0, 2, 3. Type 0 shows it as 1, 7, 2, 3, the opaque type as 1, 0, 2, 3, and the
  // flipped draw as 3, 2, 7, 1.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t c = px[static_cast<size_t>(y * 4 + x)];
      EXPECT_EQ(at(10 + x, 10 + y), c ? c : 7);
      EXPECT_EQ(at(20 + x, 10 + y), c);
      const uint8_t m = px[static_cast<size_t>(y * 4 + 3 - x)];
      EXPECT_EQ(at(30 + x, 10 + y), m ? m : 7);
    }
  bmp_free_w(set);
}

// Both halves are nonzero, so an answer cut down to AX alone would be noticed.
uint32_t scn_answer(const uint16_t*, unsigned) { return 0x00560078; }

// bmp_draw hands back what the drawing routine answered, DX:AX whole.
TEST_F(Pages, BmpDrawReturnsTheRoutinesResult) {
  const Bytes px(8, 1);
  const uint16_t set = make_set({{4, 2, px, 0}, {4, 2, px, BMP_TYPE_OPAQUE}, {4, 2, px, BMP_TYPE_SCN}});
  const uint16_t scn_fn = layout_var(G_scn_draw_fn);
  const uint32_t saved = ds_rd32(scn_fn);
  const far_ptr fake = make_far(0x7E20, 0x0010);
  // The drawing routine is called through a far pointer in the data segment, so the fake needs a
  // registered address of its own. The old pointer is put back at the end.
  codeptr_register_abs(fake, scn_answer);
  ds_wr32(scn_fn, fake);
  {
    // Type 0 must go through driver slot 29 and the opaque type through slot 33.
    SlotRecorder rec({29, 33});
    rec.answer(0x00120034);
    EXPECT_EQ(bmp_draw(frame_of(set, 0), 0, 0, 0), 0x00120034u);
    EXPECT_EQ(bmp_draw(frame_of(set, 1), 0, 0, 0), 0x00120034u);
    ASSERT_EQ(rec.calls().size(), 2u);
    EXPECT_EQ(rec.calls()[0].slot, 29);
    EXPECT_EQ(rec.calls()[1].slot, 33);
  }
  EXPECT_EQ(bmp_draw(frame_of(set, 2), 0, 0, 0), 0x00560078u);
  ds_wr32(scn_fn, saved);
  bmp_free_w(set);
}

TEST_F(Pages, FontsLoadIntoTheFiveSlotWords) {
  g.prog().put_str(KV_DATA_FLAT, "\x01");
  g.prog().put_str(KV_EXT_SEPARATOR, ".");
  g.prog().put_str(KV_FONT_KIND, "FNT");
  const char* names[KV_FONTS] = {"F0", "F1", "F2", "F3", "F4"};
  FontSpec f;
  f.count = 1;
  f.glyphs = {Bytes(8, 0x81)};
  for (int i = 0; i < KV_FONTS; ++i) {
    g.prog().put_str(static_cast<uint16_t>(KV_FONT_NAMES + KV_FONT_NAME_STEP * i), names[i]);
    if (i != 3) g.game().put_file(std::string(names[i]) + ".FNT", fnt_file(f));
  }
  EXPECT_EQ(kv_fonts_load(), 0);  // F3 is missing
  // A missing file leaves 0 in its slot word and uses up no number, so F4 still loads and gets 5,
  // right after F2's 4. The slot words run downwards in memory while the names run upwards.
  const uint16_t want[KV_FONTS] = {2, 3, 4, 0, 5};
  for (int i = 0; i < KV_FONTS; ++i) EXPECT_EQ(ds_rd16(static_cast<uint16_t>(KV_FONT_SLOTS - 2 * i)), want[i]) << i;
  g.game().put_file("F3.FNT", fnt_file(f));
  EXPECT_EQ(kv_fonts_load(), 1);
}

}  // namespace

}  // namespace test_gfx_pages
