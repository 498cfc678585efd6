// Font slots, text width and the two text paths.
#include <gtest/gtest.h>

#include "core/mem.h"
#include "dos/res_font.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"

namespace test_gfx_gfx_text {

namespace {

using namespace kit;

// Page segment that put() paints in the model; the glyphs are expected on this page.
constexpr uint16_t BACK = 0xA400;

// Each test plants a font, draws through the real text code, paints the pixels it expects into
// g.model with put(), and wants an empty vram_diff. A pixel drawn without a matching put()
// therefore fails the test.
struct Text : ::testing::Test {
  GfxGame g;
  void put(int x, int y, uint8_t c) { model_put(g.model, BACK, x, y, c, 0); }
  // A fixed font in slot s: kind, w, h, first, count, glyph bytes planted.
  void font(int s, uint8_t kind, uint8_t w, uint8_t h, uint8_t first, uint8_t count, const Bytes& glyphs,
            uint8_t uline = 0) {
    const uint16_t at = g.prog().plant(glyphs.data(), glyphs.size());
    ds_wr8(static_cast<uint16_t>(g.var(G_font_kind) + s), kind);
    ds_wr8(static_cast<uint16_t>(g.var(G_font_uline) + s), uline);
    set_blk8(static_cast<uint16_t>(DRV_FONT_W + s), w);
    set_blk8(static_cast<uint16_t>(DRV_FONT_H + s), h);
    set_blk8(static_cast<uint16_t>(DRV_FONT_FIRST + s), first);
    set_blk8(static_cast<uint16_t>(DRV_FONT_COUNT + s), count);
    // Far pointers take 4 bytes a slot, while kind, size and range above are one byte a slot.
    ds_wr32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * s), make_far(cur_dgroup, at));
    // With no offset or width table the font is fixed: the advance is w for each character.
    ds_wr32(static_cast<uint16_t>(g.var(G_font_ofs) + 4 * s), 0);
    ds_wr32(static_cast<uint16_t>(g.var(G_font_wid) + 4 * s), 0);
  }
};

TEST_F(Text, SelectingAndMeasuring) {
  const Bytes glyphs(2 * 8, 0xFF);
  font(4, 0, 6, 8, 'A', 2, glyphs);
  EXPECT_EQ(gfx_font_select(5), 0);  // empty
  EXPECT_EQ(gfx_font_select(0), 1);  // slots 0 and 1 hold the BIOS set
  EXPECT_EQ(gfx_font_select(4), 4);
  // A failed selection returns 0 and leaves the current font alone, so the next line still finds
  // slot 4.
  EXPECT_EQ(gfx_font_select(20), 0);
  EXPECT_EQ(gfx_font_select(0), 4);
  EXPECT_EQ(gfx_text_width(g.str("AB")), 12);
  // x lies outside the font's range A to B and adds nothing: 6 + 0 + 6 = 12.
  EXPECT_EQ(gfx_text_width(g.str("AxB")), 12);
  EXPECT_EQ(gfx_text_width(g.str("")), 0);
  EXPECT_EQ(gfx_text_width_far(0), 0);
  EXPECT_EQ(gfx_font_width(4), 6);
  EXPECT_EQ(gfx_font_height(0), 8);
  EXPECT_EQ(gfx_font_width(9), 0);
  EXPECT_EQ(gfx_font_width(25), 0);
  const uint16_t wh = g.prog().plant_words({0, 0});
  EXPECT_EQ(gfx_char_metrics('B', wh, static_cast<uint16_t>(wh + 2)), 1);
  EXPECT_EQ(ds_rd16(wh), 6);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(wh + 2)), 8);
  // The range is first to first + count - 1, so C is the first code past it.
  EXPECT_EQ(gfx_char_metrics('C', wh, 0), 0);
  // The same font in a lower slot is what select (0) names.
  ds_wr32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * 2), ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 16)));
  EXPECT_EQ(gfx_font_select(0), 2);
  ds_wr32(static_cast<uint16_t>(g.var(G_font_glyphs) + 4 * 2), 0);
}

// The advance of the character before decides the path. A starts on the nominal 8 and B follows
// A's 4, so both go to slot 1; B's 10 then sends C to the slow path, and the last A stays there
// although C advances by only 4.
TEST_F(Text, FastPathUsesSlot1UntilAnAdvanceExceeds8) {
  FontSpec f;
  f.kind = 1;
  f.method = 2;
  f.w = 8;  // the nominal width: the first advance
  f.h = 2;
  f.first = 'A';
  f.count = 3;
  f.widths = {4, 10, 4};
  f.glyphs = {{0xF0, 0x90}, {0xFF, 0xC0, 0x80, 0x40}, {0x60, 0x60}};
  g.game().put_file("P.FNT", fnt_file(f));
  const int16_t s = font_load(g.str("P.FNT"));
  ASSERT_EQ(s, 2);
  ASSERT_EQ(gfx_font_select(s), s);
  probes_reset();
  const uint16_t slot1 = static_cast<uint16_t>(g.var(G_drv_jump_table) + 4);
  const far_ptr glyph1 = ds_rd32(slot1);
  // The probe records its arguments but draws nothing, so the model gets no pixels for the first A
  // and B. The real pointer is kept in glyph1 and put back at the end.
  ds_wr32(slot1, probe_far(3));
  set_blk8(DRV_TEXT_FLAGS, 1);
  set_blk8(DRV_TEXT_FG, 7);
  set_clip(0, 0, 319, 199);
  clip_off();
  gfx_text(g.str("ABCA"), 10, 20);
  const far_ptr glyphs = ds_rd32(static_cast<uint16_t>(g.var(G_font_glyphs) + 8));
  ASSERT_EQ(probe_calls().size(), 2u);
  // Arguments are y, x, height, then glyph offset and segment. B's glyph is 2 bytes on, after A's
  // two one-byte rows.
  EXPECT_EQ(probe_calls()[0].args, (std::vector<uint16_t>{20, 10, 2, far_off(glyphs), far_seg(glyphs)}));
  EXPECT_EQ(probe_calls()[1].args, (std::vector<uint16_t>{20, 14, 2, static_cast<uint16_t>(far_off(glyphs) + 2),
                                                           far_seg(glyphs)}));
  // C and A go through the slow path from x 24, each by its width.
  for (const auto& [x0, gl] : {std::pair{24, Bytes{0x60, 0x60}}, {28, Bytes{0xF0, 0x90}}})
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 4; ++j)
        if (gl[static_cast<size_t>(r)] & (0x80 >> j)) put(x0 + j, 20 + r, 7);
  EXPECT_EQ(vram_diff(g.model), "");
  ds_wr32(slot1, glyph1);
  probes_reset();
}

TEST_F(Text, SlowPathBoldBackgroundAndUnderline) {
  font(3, 0, 4, 3, 'a', 1, {0xA0, 0x40, 0x00}, 2);
  gfx_font_select(3);
  set_clip(0, 0, 319, 199);
  set_blk8(DRV_TEXT_FG, 9);
  set_blk8(DRV_TEXT_BG, 2);
  set_blk8(DRV_TEXT_FLAGS, TEXT_BOLD | TEXT_ULINE);  // with a background
  gfx_text(g.str("aa"), 10, 10);
  for (int c = 0; c < 2; ++c) {
    const int x = 10 + 5 * c;  // W + 1 per character
    for (int r = 0; r < 3; ++r) {
      // Background goes in first because later puts overwrite it; it spans 5 columns, including
      // the extra one for bold.
      for (int j = 0; j <= 4; ++j) put(x + j, 10 + r, 2);
      const uint8_t bits = Bytes{0xA0, 0x40, 0x00}[static_cast<size_t>(r)];
      for (int j = 0; j < 4; ++j) {
        // Bold repeats each set pixel one to the right: A0h sets columns 0 and 2, giving 0 to 3.
        // The underline on row 2 covers only the 4 glyph columns, so column 4 keeps the
        // background.
        if (bits & (0x80 >> j)) {
          put(x + j, 10 + r, 9);
          put(x + j + 1, 10 + r, 9);
        } else if (r == 2) {
          put(x + j, 10 + r, 9);
        }
      }
    }
  }
  EXPECT_EQ(vram_diff(g.model), "");
  EXPECT_EQ(blk8(DRV_DRAW_COL), 2);
  // A character outside the font draws nothing and advances by 0.
  EXPECT_EQ(gfx_char_slow('z', 0, 0), 0);
}

TEST_F(Text, BytePixelsItalicAndChecker) {
  const uint8_t aa[4] = {21, 22, 23, 24};
  g.plant_aa_map(aa);
  // Kind 2 has one byte per pixel: 0 leaves the screen as it is, 3 takes the third map entry (23),
  // and 9 is drawn as colour 9 itself.
  font(5, 2, 3, 1, 'a', 1, {0, 3, 9});
  gfx_font_select(5);
  set_blk8(DRV_TEXT_FG, 40);
  set_blk8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  set_clip(0, 0, 319, 199);
  EXPECT_EQ(gfx_char_slow('a', 30, 5), 3);
  put(31, 5, 23);
  put(32, 5, 9);
  EXPECT_EQ(blk8(DRV_TEXT_FG), 40);
  // Italic, height 8: rows 0-1 from x + 4, rows 2-3 from x + 3, ...
  font(6, 0, 1, 8, 'a', 1, Bytes(8, 0x80));
  gfx_font_select(6);
  set_blk8(DRV_TEXT_FLAGS, TEXT_NO_BG | TEXT_ITALIC);
  gfx_char_slow('a', 50, 0);
  for (int r = 0; r < 8; ++r) put(50 + 4 - r / 2, r, 40);
  // Checkered bold: a set pixel at p when p + row is odd, else at p + 1.
  font(7, 0, 2, 2, 'a', 1, {0xC0, 0xC0});
  gfx_font_select(7);
  set_blk8(DRV_TEXT_FLAGS, TEXT_NO_BG | TEXT_CHECKER | TEXT_BOLD);
  gfx_char_slow('a', 60, 0);
  // Row 0 sends both pixels to 61; row 1 gives 60 and 62.
  for (int r = 0; r < 2; ++r)
    for (int p = 60; p < 62; ++p) put((p + r) % 2 ? p : p + 1, r, 40);
  EXPECT_EQ(vram_diff(g.model), "");
}

}  // namespace

}  // namespace test_gfx_gfx_text
