// TTM drawing and page instructions not seen elsewhere: the sprite draw
// variants with their flip flags, the page-to-page copy 0B606h, and the
// loading instructions under the skip flag.
#include <gtest/gtest.h>

#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "gfx/vga_drv.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"
#include "kit/kit_vga.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

namespace test_gfx_ttm_ops {

namespace {

using namespace kit;

uint16_t u(int v) { return static_cast<uint16_t>(v); }

struct TtmOps : ::testing::Test {
  TtmGame g;
  BitmapVars bitmaps{g.game().prog()};
  TtmOps() {
    clip_off();
    probes_reset();
  }
  ~TtmOps() override { probes_reset(); }
  void load(const TtmScript& s) {
    ttm_free_all();
    ASSERT_EQ(ttm_load(g.file("A.TTM", ttm_file(s))), 1);
    ASSERT_EQ(ttm_index(0), 1);
  }
  void slot(int i, uint16_t set) {
    far_wr16(make_far(far_seg(ttm_rec_ptr()), static_cast<uint16_t>(far_off(ttm_rec_ptr()) + TTM_REC_BMP + 2 * i)), set);
  }
  static uint16_t flip() { return ds_rd16(layout_var(G_ttm_flip)); }
  VgaModel& model() { return g.gfx().model; }
};

Picture tell_tale(int w, int h) {
  return picture(w, h, [](int x, int y) { return x == 0 && y == 0 ? 0 : 1 + (x * 5 + y * 3) % 50; });
}

TEST_F(TtmOps, SpritesDrawByTheirFlipNibbleAndScaledOnesTakeTheFlagsBefore) {
  const Picture p = tell_tale(8, 4);
  const uint16_t set = plant_raw_set({p});
  const uint16_t back = blk16(DRV_PAGE_BACK);
  for (uint16_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    TtmScript s;
    s.op(static_cast<uint16_t>(0xA504 | f << 4), {u(20 + 30 * f), 10, 0, 2}).end_frame();
    load(s);
    slot(2, set);
    ASSERT_EQ(ttm_run(0), 1);
    EXPECT_EQ(flip(), f);
    expect_sprite(model(), back, p, 20 + 30 * f, 10, {}, (f & 2) != 0, (f & 1) != 0);
    EXPECT_EQ(vram_diff(model()), "");
    slot(2, 0);
  }
  // 0A5f6h keeps ttm_flip (3, from the last draw) and scales by it; its
  // own nibble is not a flip.
  TtmScript s;
  s.op(0xA516, {150, 50, 0, 1, 12, 10}).end_frame();
  load(s);
  slot(1, set);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(flip(), 3);
  expect_sprite(model(), back, scaled_picture(p, 12, 10, true, true), 150, 50);
  EXPECT_EQ(vram_diff(model()), "");
  slot(1, 0);
  ttm_free_all();
}

TEST_F(TtmOps, RotatedSpritesGoThroughTheVectorAboutTheFramesCentre) {
  const uint16_t set = plant_raw_set({tell_tale(9, 6)});
  ds_wr32(layout_var(G_rot_fn), probe_far(4));
  TtmScript s;
  // Slot 7 is not a slot: nothing is drawn, yet ttm_flip is set.
  s.op(0xA5A7, {100, 80, 0, 7, 18, 12, 0x2000}).end_frame();
  s.op(0xA5A7, {100, 80, 0, 0, 18, 12, 0x2000}).end_frame();
  load(s);
  slot(0, set);
  ds_wr16(layout_var(G_ttm_flip), 1);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(flip(), 0x0A);
  EXPECT_TRUE(probe_calls().empty());
  ASSERT_EQ(ttm_run(1), 1);
  ASSERT_EQ(probe_calls().size(), 1u);
  // frame, x, y, angle, w, h, pivot (width / 2, height / 2)
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{frame_of(set, 0), 100, 80, 0x2000, 18, 12, 4, 3}));
  slot(0, 0);
  ttm_free_all();
}

// The colour-offset byte an SCN draw found at its frame's pixel pointer.
std::vector<uint8_t> g_scn_offsets;
uint32_t record_scn(const uint16_t* a, unsigned n) {
  if (n >= 1) {
    const uint16_t frame = a[0];
    g_scn_offsets.push_back(far_rd8(make_far(ds_rd16(static_cast<uint16_t>(frame + BMF_SEG)),
                                             ds_rd16(static_cast<uint16_t>(frame + BMF_OFF)))));
  }
  return 0;
}

TEST_F(TtmOps, AColourSpriteLendsItsColourToScnFramesOnly) {
  g_scn_offsets.clear();
  const far_ptr scn_fn = make_far(0x7F00, 0x0020);
  codeptr_register_abs(scn_fn, record_scn);
  ds_wr32(layout_var(G_scn_draw_fn), scn_fn);
  const uint16_t scn = plant_scn_frame({0x30, 0x01, 0x02, 0x03}, 4, 4);
  const uint16_t raw = plant_raw_set({tell_tale(4, 4)});
  const uint16_t frame = frame_of(scn, 0);
  TtmScript s;
  s.op(0xA525, {10, 10, 0, 0, 0x1277}).op(0xA505, {40, 10, 0, 1, 0x55}).end_frame();
  load(s);
  slot(0, scn);
  slot(1, raw);
  const std::vector<uint8_t> before = frame_bytes(frame, 4);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(g_scn_offsets, std::vector<uint8_t>{0x77});  // the low byte, and the raw frame not drawn
  EXPECT_EQ(frame_bytes(frame, 4), before);               // put back
  EXPECT_LT(ds_rd16(static_cast<uint16_t>(frame + BMF_OFF)), 16);
  EXPECT_EQ(flip(), 0);                                    // from the second instruction's nibble
  slot(0, 0);
  slot(1, 0);
  ttm_free_all();
}

TEST_F(TtmOps, PageCopyTakesPagesByIndexAndSkipsUnderTheFlag) {
  const uint16_t front = blk16(DRV_PAGE_FRONT), back = blk16(DRV_PAGE_BACK), bg = blk16(DRV_PAGE_BG);
  paint_page(model(), bg, [](int x, int y) { return row_marker(x, y, 1); });
  paint_page(model(), back, [](int x, int y) { return row_marker(x, y, 2); });
  TtmScript s;
  // Whole 4-pixel columns: the driver's copies move columns.
  s.context(1).op(0xB606, {12, 20, 28, 40, 2, 0}).end_frame();  // background -> front
  s.op(0xB606, {0, 0, 8, 8, 5, 0}).end_frame();                  // 5 names the back page
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  for (int y = 20; y < 60; ++y)
    for (int x = 12; x < 40; ++x) model_put(model(), front, x, y, row_marker(x, y, 1), 0);
  EXPECT_EQ(vram_diff(model()), "");
  EXPECT_EQ(blk16(DRV_PAGE_READ), front);
  EXPECT_EQ(blk16(DRV_PAGE_WRITE), back);
  // Under the skip flag nothing is copied.
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
  ASSERT_EQ(ttm_run(1), 1);
  EXPECT_EQ(vram_diff(model()), "");
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 0);
  ASSERT_EQ(ttm_run(1), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) model_put(model(), front, x, y, row_marker(x, y, 2), 0);
  EXPECT_EQ(vram_diff(model()), "");
  ttm_free_all();
}

TEST_F(TtmOps, AScreenLoadsOntoTheBackPageAndQueuesTheWholeScreen) {
  vqt_install();
  g.file("S.SCR", scr_vqt_file(vqt_encode(vqt_flat(5), 320, 200)));
  TtmScript s;
  s.str(0xF01F, "S.SCR").end_frame();
  load(s);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(page_pixels(blk16(DRV_PAGE_BACK)), std::vector<uint8_t>(320 * 200, 5));
  EXPECT_EQ(page_pixels(blk16(DRV_PAGE_FRONT)), std::vector<uint8_t>(320 * 200, 0));
  // ttm_save_bg without a background page: the whole screen back -> front.
  EXPECT_EQ(upd_query(0, 0, 1, 1, static_cast<int16_t>(blk16(DRV_PAGE_FRONT)), 0), 1);
  EXPECT_EQ(upd_query(312, 192, 8, 8, static_cast<int16_t>(blk16(DRV_PAGE_FRONT)), 0), 1);
  EXPECT_EQ(ds_rd16(layout_var(G_ttm_full_dirty)), 0);  // the end of the frame cleared it
  upd_free_lists();
  ttm_free_all();
}

TEST_F(TtmOps, LoadingInstructionsDoNothingUnderTheSkipFlag) {
  // No file of these names exists: a load that ran would stop or leave
  // its result (0) in the slot over the planted values.
  TtmScript s;
  s.context(1).str(0xF01F, "NO.SCR").str(0xF02F, "NO.BMP").str(0xF04F, "NO.FNT").str(0xF05F, "NO.PAL")
      .str(0xF08F, "NO.MTX").end_frame();
  load(s);
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
  const far_ptr rec = ttm_rec_ptr();
  auto at = [&](uint16_t off) { return make_far(far_seg(rec), static_cast<uint16_t>(far_off(rec) + off)); };
  far_wr16(at(TTM_REC_BMP), 0x1234);
  far_wr16(at(TTM_REC_FONT), 0x0005);
  far_wr32(at(TTM_REC_PAL), 0x12345678);
  ds_wr16(layout_var(G_ttm_mtx_open), 0);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(far_rd16(at(TTM_REC_BMP)), 0x1234);
  EXPECT_EQ(far_rd16(at(TTM_REC_FONT)), 0x0005);
  EXPECT_EQ(far_rd32(at(TTM_REC_PAL)), 0x12345678u);
  EXPECT_EQ(ds_rd32(layout_var(G_ttm_pending_pal)), 0u);
  EXPECT_EQ(ds_rd16(layout_var(G_ttm_full_dirty)), 0);
  EXPECT_EQ(upd_count(), 0);
  far_wr16(at(TTM_REC_BMP), 0);
  far_wr16(at(TTM_REC_FONT), 0);
  far_wr32(at(TTM_REC_PAL), 0);
  ttm_free_all();
}

}  // namespace

}  // namespace test_gfx_ttm_ops
