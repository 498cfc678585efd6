// End to end: a kit script in a kit chunk file loads a kit palette, font
// and bitmap set through its own opcodes and draws three frames, run as the
// intro's player runs them (ttm_run, gfx_flip (1), upd_flush (0)). After
// each frame the shown page equals the picture the test computes from the
// drawing rules (filled rectangles, a line, a sprite, text, one wipe), the
// host shows that picture, and the DAC holds the script's palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_pages.h"
#include "kit/kit_ttm.h"
#include "kit/kit_vga.h"

namespace test_gfx_ttm_scene {

namespace {

using namespace kit;

// ---- What the scene is made of ----------------------------------------------------

Rgb6 scene_colour(int i) {
  return {static_cast<uint8_t>((i * 5 + 1) % 64), static_cast<uint8_t>((i * 11 + 7) % 64), static_cast<uint8_t>((i * 3 + 20) % 64)};
}
Bytes scene_palette() {
  Bytes b;
  for (int i = 0; i < 256; ++i)
    for (uint8_t c : scene_colour(i)) b.push_back(c);
  return b;
}

// An 8 x 8 bit font of the letters 'H' and 'I'.
const std::vector<Bytes> GLYPHS = {{0x82, 0x82, 0x82, 0xFE, 0x82, 0x82, 0x82, 0x00},
                                   {0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x7C, 0x00}};
FontSpec scene_font() {
  FontSpec f;
  f.kind = 0;
  f.w = 8;
  f.h = 8;
  f.first = 'H';
  f.count = 2;
  f.glyphs = {GLYPHS[0], GLYPHS[1]};
  return f;
}

// The sprite: 0 is transparent.
Picture sprite_picture() {
  return picture(12, 9, [](int x, int y) { return (x + y) % 4 == 0 ? 0 : 1 + (x * 3 + y) % 15; });
}

constexpr uint8_t RECT_COL = 40, LINE_COL = 41, TEXT_COL = 42, WIPE_COL = 43;
constexpr int RECT_X = 30, RECT_Y = 20, RECT_W = 100, RECT_H = 60;
constexpr int LINE_X1 = 10, LINE_X2 = 300, LINE_Y = 150;
constexpr int SPRITE_X = 200, SPRITE_Y = 40;
constexpr int TEXT_X = 60, TEXT_Y = 100;
constexpr int WIPE_X = 150, WIPE_Y = 120, WIPE_W = 80, WIPE_H = 50;


TtmScript scene_script() {
  TtmScript s;
  // Frame 0: the resources, a filled rectangle and a line.
  s.str(0xF05F, "SCENE.PAL").str(0xF04F, "SCENE.FNT").str(0xF02F, "SCENE.BMP");
  s.op(0x2002, {RECT_COL, RECT_COL}).op(0xA104, {RECT_X, RECT_Y, RECT_W, RECT_H});
  s.op(0x2002, {LINE_COL, LINE_COL}).op(0xA0A4, {LINE_X1, LINE_Y, LINE_X2, LINE_Y});
  s.end_frame();
  // Frame 1: the sprite over the rectangle's corner and text slot 0.
  s.op(0xA504, {SPRITE_X, SPRITE_Y, 0, 0});
  s.str(0xF10F, "HI").op(0x2002, {TEXT_COL, TEXT_COL}).op(0xA204, {TEXT_X, TEXT_Y, 16, 8});
  s.end_frame();
  // Frame 2: a rectangle on the back page, wiped onto the shown page.
  s.op(0x2002, {WIPE_COL, WIPE_COL}).op(0xA104, {WIPE_X, WIPE_Y, WIPE_W, WIPE_H});
  s.op(0xA024, {WIPE_X, WIPE_Y, WIPE_W, WIPE_H});
  s.end_frame();
  return s;
}

// ---- The same scene from the rules ------------------------------------------------

struct Pic {
  std::vector<uint8_t> px = std::vector<uint8_t>(320 * 200, 0);
  void put(int x, int y, uint8_t c) { px[static_cast<size_t>(y * 320 + x)] = c; }
  void fill(int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) put(i, j, c);
  }
};

void draw_frame(Pic& p, int frame) {
  if (frame == 0) {
    p.fill(RECT_X, RECT_Y, RECT_W, RECT_H, RECT_COL);
    for (int x = LINE_X1; x <= LINE_X2; ++x) p.put(x, LINE_Y, LINE_COL);
  } else if (frame == 1) {
    const Picture s = sprite_picture();
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x)
        if (s.at(x, y) != 0) p.put(SPRITE_X + x, SPRITE_Y + y, s.at(x, y));
    for (size_t k = 0; k < 2; ++k)  // "HI": a glyph every 8 pixels, set bits in the text colour
      for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j)
          if (GLYPHS[k][static_cast<size_t>(r)] & (0x80 >> j)) p.put(TEXT_X + 8 * static_cast<int>(k) + j, TEXT_Y + r, TEXT_COL);
  } else {
    p.fill(WIPE_X, WIPE_Y, WIPE_W, WIPE_H, WIPE_COL);
  }
}

std::vector<uint32_t> rgb_of(const Pic& p) {
  std::vector<uint32_t> out(p.px.size());
  for (size_t i = 0; i < p.px.size(); ++i) {
    const Rgb6 c = scene_colour(p.px[i]);
    out[i] = vga_rgb(c[0], c[1], c[2]);
  }
  return out;
}

TEST(TtmScene, ThreeFramesShowTheRulesPicturesAndTheScriptsPalette) {
  TtmGame g;  // the intro
  clip_off();
  g.gfx().plant_palette_tables();
  set_blk8(DRV_DAC_FLAG, 1);
  // The intro's player flushes the copies from the page just shown to the
  // page drawn next.
  plant_flush_pairs({{DRV_PAGE_FRONT, DRV_PAGE_BACK}});
  // Text slot 0's buffer.
  const uint16_t slot0 = g.game().str(std::string(99, ' '));
  ds_wr16(layout_var(G_ttm_str_slot), slot0);
  ttm_init();

  g.file("SCENE.PAL", pal_file(scene_palette(), {}));
  g.file("SCENE.FNT", fnt_file(scene_font()));
  const Picture sp = sprite_picture();
  g.file("SCENE.BMP", bmp_plane_file({{sp.w, sp.h}}, Bytes(sp.px.begin(), sp.px.end()), HiPlane::None));
  const TtmScript script = scene_script();
  ASSERT_EQ(ttm_load(g.file("SCENE.TTM", ttm_file(script))), 1);
  ASSERT_EQ(ttm_index(0), 1);
  ASSERT_EQ(RW(TTM_REC_FRAMES), 3);

  Pic want;
  for (int16_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const std::vector<uint8_t> shown_before = page_pixels(blk16(DRV_PAGE_FRONT));
    ASSERT_EQ(ttm_run(f), 1);
    if (f == 2) {
      // The wipe put the rectangle on the shown page at once, nothing else.
      Pic wiped;
      wiped.px = shown_before;
      wiped.fill(WIPE_X, WIPE_Y, WIPE_W, WIPE_H, WIPE_COL);
      EXPECT_EQ(page_diff(page_pixels(blk16(DRV_PAGE_FRONT)), wiped.px), "");
    }
    gfx_flip(1);
    upd_flush(0);
    draw_frame(want, f);
    EXPECT_EQ(page_diff(page_pixels(blk16(DRV_PAGE_FRONT)), want.px), "");
    // The page drawn next holds the same picture.
    EXPECT_EQ(page_diff(page_pixels(blk16(DRV_PAGE_BACK)), want.px), "");
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dac_at(i), scene_colour(i)) << i;
    // The card shows the front page, and the host shows the picture.
    EXPECT_EQ(vga_start(), static_cast<uint16_t>(blk16(DRV_PAGE_FRONT) * 16u));
    vga_pump_frame();  // false when the flip's retrace wait presented it already
    EXPECT_EQ(frame_diff(host_frame(), rgb_of(want)), "");
  }
  upd_free_all();
  ttm_free_all();
}

}  // namespace

}  // namespace test_gfx_ttm_scene
