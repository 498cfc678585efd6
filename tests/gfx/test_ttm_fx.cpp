// The TTM screen effects: both dissolves (coverage, order, presenting,
// bounded walks), the scroller's end, the text box's parts and the
// full-screen background step.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ttm_fx.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_rand.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"
#include "kit/kit.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_fx {

namespace {

using namespace kit;

constexpr int OLD = 2, NEW = 1;  // pictures on the front and back pages
constexpr int SLOT_COPY = 4, SLOT_PUT_PIXEL = 22;

struct Fx : ::testing::Test {
  TtmGame g;
  uint16_t front = 0, back = 0;
  Fx() {
    clip_off();
    plant_lfsr_taps();
    front = blk16(DRV_PAGE_FRONT);
    back = blk16(DRV_PAGE_BACK);
    paint_page(g.gfx().model, back, [](int x, int y) { return row_marker(x, y, NEW); });
    paint_page(g.gfx().model, front, [](int x, int y) { return row_marker(x, y, OLD); });
  }
  // The put-pixel calls as (x, y) -> count; every colour must be the back
  // page's pixel, and each call goes to the front page.
  static std::map<std::pair<int, int>, int> puts(const SlotRecorder& rec, uint16_t front_seg) {
    std::map<std::pair<int, int>, int> out;
    for (const SlotCall& c : rec.calls()) {
      if (c.slot != SLOT_PUT_PIXEL) continue;
      const int x = static_cast<int16_t>(c.args.at(0)), y = static_cast<int16_t>(c.args.at(1));
      EXPECT_EQ(c.args.at(2), row_marker(x, y, NEW)) << x << "," << y;
      EXPECT_EQ(c.write_page, front_seg);
      ++out[{x, y}];
    }
    return out;
  }
  static std::pair<int, int> last_put(const SlotRecorder& rec) {
    const SlotCall& c = rec.calls().back();
    EXPECT_EQ(c.slot, SLOT_PUT_PIXEL);
    return {static_cast<int16_t>(c.args.at(0)), static_cast<int16_t>(c.args.at(1))};
  }
  static void expect_each_once(const std::map<std::pair<int, int>, int>& seen, int x, int y, int w, int h) {
    EXPECT_EQ(seen.size(), static_cast<size_t>(w * h));
    for (const auto& [p, n] : seen) {
      EXPECT_EQ(n, 1) << p.first << "," << p.second;
      EXPECT_TRUE(p.first >= x && p.first < x + w && p.second >= y && p.second < y + h) << p.first << "," << p.second;
    }
  }
};

TEST_F(Fx, DissolveCopiesEachPixelOnceAndTheCornerLast) {
  struct Case {
    int16_t x, y, w, h;
  };
  for (const Case c : {Case{10, 20, 1, 1}, Case{3, 4, 7, 5}, Case{0, 0, 320, 200}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    SlotRecorder rec({SLOT_PUT_PIXEL});
    const uint64_t t0 = FakeClock::now();
    EXPECT_EQ(ttm_dissolve(c.x, c.y, c.w, c.h), 1);
    expect_each_once(puts(rec, front), c.x, c.y, c.w, c.h);
    EXPECT_EQ(last_put(rec), std::make_pair(int{c.x}, int{c.y}));
    // A pause of 2 ms after every 1024 pixels.
    EXPECT_GE(FakeClock::now() - t0, (c.w * c.h / 1024) * DISSOLVE_BATCH_NS);
    EXPECT_EQ(blk16(DRV_PAGE_READ), back);
    EXPECT_EQ(blk16(DRV_PAGE_WRITE), front);
  }
}

TEST_F(Fx, DissolveLandsOnTheFrontPage) {
  ttm_dissolve(5, 6, 9, 4);
  const std::vector<uint8_t> shown = page_pixels(front);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool in = x >= 5 && x < 14 && y >= 6 && y < 10;
      ASSERT_EQ(shown[static_cast<size_t>(y * 320 + x)], row_marker(x, y, in ? NEW : OLD)) << x << "," << y;
    }
}

// Both dissolves copy through the driver's own pixel slots: a clip
// rectangle inside theirs keeps none of their pixels out.
TEST_F(Fx, DissolvesIgnoreTheClipRectangle) {
  set_blk8(DRV_DAC_FLAG, 1);
  for (const bool timed : {false, true}) {
    SCOPED_TRACE(timed ? "timed" : "plain");
    paint_page(g.gfx().model, front, [](int x, int y) { return row_marker(x, y, OLD); });
    set_clip(8, 7, 9, 8);
    if (timed)
      ttm_dissolve_timed(5, 6, 9, 4, 32);
    else
      ttm_dissolve(5, 6, 9, 4);
    const std::vector<uint8_t> shown = page_pixels(front);
    for (int y = 6; y < 10; ++y)
      for (int x = 5; x < 14; ++x) ASSERT_EQ(shown[static_cast<size_t>(y * 320 + x)], row_marker(x, y, NEW)) << x << "," << y;
  }
  clip_off();
}

TEST_F(Fx, WalksEndWithTapMasksThatNeverComeBack) {
  // Zero masks: the register falls to 0 and never returns to 1.
  for (int i = 0; i < LFSR_TAP_ENTRIES; ++i) {
    ds_wr32(static_cast<uint16_t>(g.var(G_lfsr_taps32) + 4 * i), 0);
    ds_wr32(static_cast<uint16_t>(g.var(G_lfsr_taps16) + 4 * i), 0);
  }
  set_blk8(DRV_DAC_FLAG, 1);
  SlotRecorder rec({SLOT_PUT_PIXEL});
  EXPECT_EQ(ttm_dissolve(1, 2, 40, 30), 1);
  EXPECT_EQ(last_put(rec), std::make_pair(1, 2));
  rec.clear();
  ttm_dissolve_timed(1, 2, 40, 30, 0);
  EXPECT_EQ(last_put(rec), std::make_pair(1, 2));
}

TEST_F(Fx, TimedDissolveCoversTheRectangleInBatches) {
  set_blk8(DRV_DAC_FLAG, 1);
  struct Case {
    int16_t x, y, w, h;
  };
  for (const Case c : {Case{10, 20, 1, 1}, Case{3, 4, 7, 5}, Case{0, 0, 320, 200}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    SlotRecorder rec({SLOT_PUT_PIXEL, SLOT_COPY});
    ttm_dissolve_timed(c.x, c.y, c.w, c.h, 100);
    expect_each_once(puts(rec, front), c.x, c.y, c.w, c.h);
    EXPECT_EQ(last_put(rec), std::make_pair(int{c.x}, int{c.y}));
  }
}

TEST_F(Fx, TimedDissolveCopiesAtOnceWithoutTheDacOrWhenTheAreaWraps) {
  struct Case {
    uint8_t dac;
    int16_t w, h;
  };
  // Without the DAC flag any rectangle; with it, 256 x 256 = 65536 wraps to 0.
  for (const Case c : {Case{0, 30, 20}, Case{1, 256, 256}}) {
    set_blk8(DRV_DAC_FLAG, c.dac);
    SlotRecorder rec({SLOT_PUT_PIXEL, SLOT_COPY});
    ttm_dissolve_timed(4, 8, c.w, c.h, 64);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].slot, SLOT_COPY);
    EXPECT_EQ(rec.calls()[0].args, (std::vector<uint16_t>{4, 8, static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h)}));
    EXPECT_EQ(rec.calls()[0].read_page, back);
    EXPECT_EQ(rec.calls()[0].write_page, front);
  }
}

// A script record and a context to hang bitmap sets and fonts on.
struct FxRec : Fx {
  far_ptr rec = 0;
  uint16_t ctx = 0;
  FxRec() {
    TtmScript s;
    s.context(1).end_frame();
    EXPECT_EQ(ttm_load(g.file("A.TTM", ttm_file(s))), 1);
    rec = ds_rd32(g.var(G_ttm_rec));
    ttm_new_ctx(0, 0, 1);
    ctx = ds_rd16(g.var(G_ttm_ctx));
  }
  void ctx16(uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(ctx + field), v); }
  void ctx8(uint16_t field, uint8_t v) { ds_wr8(static_cast<uint16_t>(ctx + field), v); }
  void rec16(uint16_t field, uint16_t v) {
    far_wr16(make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + field)), v);
  }
};

TEST_F(FxRec, ScrollerEndsWhenEveryFrameIsAboveTheWidestFrame) {
  const uint16_t set = make_set({{10, 5, Bytes(50, 3)}, {30, 6, Bytes(180, 4)}, {20, 7, Bytes(140, 5)}});
  rec16(TTM_REC_BMP + 2 * 2, set);
  ctx16(TTM_CTX_BMP, 2);
  EXPECT_EQ(scroller_init(), 3);
  EXPECT_EQ(ds_rd16(g.var(G_scroller_maxw)), 30);
  // With gap 4 the last frame's top is 200 - pos + (5 + 4) + (6 + 4): it is
  // at -30 or above from pos 249 on, the 26th step of 10.
  int steps = 0;
  while (ds_rd16(g.var(G_ttm_purge)) == 0 && steps < 100) {
    scroller_step(4, 10, 50);
    ++steps;
  }
  EXPECT_EQ(steps, 26);
  EXPECT_EQ(ds_rd16(g.var(G_scroller_pos)), 260);

  // An empty slot: nothing happens.
  ds_wr16(g.var(G_ttm_purge), 0);
  ctx16(TTM_CTX_BMP, 4);
  EXPECT_EQ(scroller_init(), 0);
  scroller_step(4, 10, 50);
  EXPECT_EQ(ds_rd16(g.var(G_scroller_pos)), 0);
  EXPECT_EQ(ds_rd16(g.var(G_ttm_purge)), 0);
}

TEST_F(FxRec, TextBoxDrawsBarBodyShadowTitleAndLinesThatFit) {
  FontSpec f;
  f.w = 8;
  f.h = 8;
  f.first = ' ';
  f.count = 'B' - ' ' + 1;
  f.glyphs.assign(f.count, Bytes(8, 0xFF));  // solid cells
  const int16_t font = font_load(g.file("F.FNT", fnt_file(f)));
  ASSERT_GE(font, 1);
  rec16(TTM_REC_FONT + 2 * 3, static_cast<uint16_t>(font));
  ctx16(TTM_CTX_FONT, 3);
  ctx8(TTM_CTX_FILL_COL, 5);
  ctx8(TTM_CTX_DRAW_COL, 9);
  ds_wr16(g.var(G_ttm_space_str), g.gfx().str(" "));  // margin 8
  const uint16_t slots = g.var(G_ttm_str_slot);
  ds_wr16(slots, g.gfx().str("AB"));
  for (int i = 1; i <= 8; ++i) ds_wr16(static_cast<uint16_t>(slots + 2 * i), g.gfx().str("A"));
  const uint16_t page = blk16(DRV_PAGE_WRITE);
  paint_page(g.gfx().model, page, [](int, int) { return uint8_t{200}; });

  // Box (20, 30, 100, 60), font height 8: bar rows 30..40, body rows 41..86.
  ttm_textbox(20, 30, 100, 60);
  const std::vector<uint8_t> px = page_pixels(page);
  auto at = [&](int x, int y) { return int{px[static_cast<size_t>(y * 320 + x)]}; };
  EXPECT_EQ(at(21, 31), 5);    // bar inside its colour-0 outline
  EXPECT_EQ(at(20, 30), 0);
  EXPECT_EQ(at(22, 45), 9);    // body
  EXPECT_EQ(at(118, 50), 0);   // right shadow (x 117..119)
  EXPECT_EQ(at(50, 88), 0);    // bottom shadow (y 87..89)
  EXPECT_EQ(at(120, 50), 200); // outside
  // Title "AB" (16 wide) at x = 20 + 8 + (84 >> 1) - 1 = 69, y = 32.
  EXPECT_EQ(at(68, 34), 5);
  EXPECT_EQ(at(69, 34), 0);
  EXPECT_EQ(at(84, 34), 0);
  EXPECT_EQ(at(85, 34), 5);
  // Line i at y = 35 + 8 i when 16 + 8 i < 60: lines 1 .. 5.
  EXPECT_EQ(at(30, 43), 0);
  EXPECT_EQ(at(30, 75), 0);
  EXPECT_EQ(at(30, 83), 9);
  EXPECT_EQ(at(27, 43), 9);  // the margin
  EXPECT_EQ(blk8(DRV_TEXT_FLAGS), 0);

  // No margin: nothing is drawn.
  paint_page(g.gfx().model, page, [](int, int) { return uint8_t{200}; });
  ds_wr16(g.var(G_ttm_space_str), g.gfx().str(""));
  ttm_textbox(20, 30, 100, 60);
  EXPECT_EQ(page_pixels(page), std::vector<uint8_t>(320 * 200, 200));
}

TEST_F(Fx, SaveBackgroundKeepsTheBackPageOrQueuesAFullCopy) {
  const uint16_t bg = blk16(DRV_PAGE_BG);
  const auto b = static_cast<int16_t>(back), fr = static_cast<int16_t>(front), bgi = static_cast<int16_t>(bg);
  auto heads = [&] {
    std::vector<std::vector<int16_t>> out;
    for (int i = 0; i < UPD_LISTS; ++i)
      if (const uint16_t n = ds_rd16(static_cast<uint16_t>(g.var(G_upd_heads) + 2 * i)))
        out.push_back({static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_SRC))),
                       static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_DST))),
                       static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_DELAY))),
                       static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_X))),
                       static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_W))),
                       static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(n + UPD_H)))});
    return out;
  };
  ASSERT_NE(bg, back);
  // A separate background: the back page is kept there and the pending
  // restores of the (background, back) pair with delay ttm_dblbuf dropped.
  ds_wr16(g.var(G_ttm_level), 3);
  ds_wr16(g.var(G_ttm_dblbuf), 1);
  upd_add(0, 0, 8, 8, UPD_COPY, bgi, b, 1, 0);
  upd_add(0, 0, 8, 8, UPD_COPY, bgi, b, 0, 0);
  set_blk16(DRV_PAGE_READ, 0x1234);
  set_blk16(DRV_PAGE_WRITE, 0x5678);
  ttm_save_bg();
  EXPECT_EQ(ds_rd16(g.var(G_ttm_full_dirty)), 1);
  EXPECT_EQ(page_pixels(bg), page_pixels(back));
  EXPECT_EQ(heads(), (std::vector<std::vector<int16_t>>{{bgi, b, 0, 0, 1, 8}}));
  EXPECT_EQ(blk16(DRV_PAGE_READ), 0x1234);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), 0x5678);

  // Without one: a full-screen copy back -> front (40 columns).
  upd_free_lists();
  ds_wr16(g.var(G_ttm_level), 2);
  ttm_save_bg();
  EXPECT_EQ(heads(), (std::vector<std::vector<int16_t>>{{b, fr, 0, 0, 40, 200}}));
}

}  // namespace

}  // namespace test_gfx_ttm_fx
