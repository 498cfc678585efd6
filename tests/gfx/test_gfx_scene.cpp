// End to end: a synthetic flight-program-shaped program, run by the real
// runner, starts the driver, loads a palette and a font built by the kit,
// draws a checkered rectangle, a clipped polygon, lines, a flipped and a
// cached sprite and text on both paths, and flips. The composed host frame
// must equal the golden picture, which was made once from the kit's model
// (VRNH_WRITE_GOLDEN=1 writes it again from the model) and checked by eye;
// with the enhanced view on, the tags handed to its composition are class 1
// exactly where the scene drew with class 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "dos/chunk.h"
#include "dos/dos_file.h"
#include "dos/res_font.h"
#include "dos/rtl_stdio.h"
#include "dos/vga.h"
#include "dos/vga_test.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_enh.h"
#include "kit/kit_gfx.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"

namespace test_gfx_gfx_scene {

namespace {

using namespace kit;

constexpr uint16_t CHUNK_AT = 0xC000;
constexpr uint16_t GFX_AT = 0xC800;
constexpr uint16_t TEXT_AT = 0xD600;  // the scene's strings and arrays
constexpr uint16_t BACK = 0xA400;

// ---- What the scene is made of -------------------------------------------------

Bytes scene_palette() {
  Bytes p(768);
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<uint8_t>(i * 5 % 64);
    p[3 * i + 1] = static_cast<uint8_t>(i * 11 % 64);
    p[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
  }
  p[0] = p[1] = p[2] = 2;
  return p;
}

FontSpec scene_font() {
  FontSpec f;
  f.kind = 1;
  f.method = 2;
  f.w = 8;
  f.h = 5;
  f.first = 'A';
  f.count = 3;
  f.widths = {6, 5, 7};
  f.glyphs = {{0x70, 0x88, 0xF8, 0x88, 0x88}, {0xF0, 0x88, 0xF0, 0x88, 0xF0}, {0x7C, 0x80, 0x80, 0x80, 0x7C}};
  return f;
}

FrameSpec scene_sprite(int w, int h, int salt) {
  FrameSpec f{w, h, Bytes(static_cast<size_t>(w * h)), 0};
  for (int i = 0; i < w * h; ++i) f.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 6 == 0 ? 0 : 20 + (i * salt) % 200);
  return f;
}

uint16_t put_str(uint16_t& at, const std::string& s) {
  const uint16_t p = at;
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  at = static_cast<uint16_t>((at + s.size() + 2) & ~size_t{1});
  return p;
}
uint16_t put_words(uint16_t& at, std::initializer_list<int16_t> w) {
  const uint16_t p = at;
  for (int16_t v : w) {
    ds_wr16(at, static_cast<uint16_t>(v));
    at = static_cast<uint16_t>(at + 2);
  }
  return p;
}

// The program: the library's start-up state, then the scene.
int scene_main(int, uint16_t) {
  library_start();

  uint16_t at = TEXT_AT;
  set_blk8(DRV_HW_PRESENT, 1);
  if (gfx_init(8) != 8) return 10;
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 16), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 16), put_str(at, "PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), put_str(at, "PAL:AMG:"));
  const far_ptr pal = pal_load(put_str(at, "SCENE.PAL"));
  if (!pal) return 11;
  drv_call(20, pal);
  const int16_t font = font_load(put_str(at, "SCENE.FNT"));
  if (font != 2 || gfx_font_select(font) != font) return 12;

  enh_vclass = 0;
  // A checkered rectangle with its outline.
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 5);
  set_blk8(DRV_FILL_COL2, 6);
  set_blk8(DRV_DRAW_COL, 7);
  gfx_rect(10, 10, 60, 40);
  set_blk8(DRV_FILL_COL2, 0);
  // A triangle cut by the clip rectangle's left edge, in class 1.
  enh_vclass = 1;
  set_clip(160, 0, 319, 199);
  set_blk8(DRV_FILL_COL, 8);
  set_blk8(DRV_DRAW_COL, 8);
  gfx_polygon(3, put_words(at, {150, 190, 150}), put_words(at, {100, 100, 140}));
  enh_vclass = 0;
  clip_off();
  // Lines.
  set_blk8(DRV_DRAW_COL, 9);
  gfx_line(0, 199, 319, 199);
  gfx_line(300, 10, 300, 90);
  gfx_line(100, 150, 140, 190);
  // A flipped sprite and a cached one.
  const uint16_t set = make_set({scene_sprite(16, 8, 3)});
  gfx_sprite_flip(frame_of(set, 0), 220, 20, 2);
  const uint16_t tiles = make_set({scene_sprite(16, 16, 7)});
  drv_call(32, tiles);
  gfx_cache_upload(tiles);
  gfx_cache_blit(frame_of(tiles, 0), 240, 60);
  // Text: the glyph slot (background boxes), then the slow path (bold).
  set_blk8(DRV_TEXT_FG, 15);
  set_blk8(DRV_TEXT_BG, 1);
  set_blk8(DRV_TEXT_FLAGS, 0);
  gfx_text(put_str(at, "ABCA"), 20, 120);
  set_clip(0, 0, 319, 199);
  set_blk8(DRV_TEXT_FLAGS, TEXT_NO_BG | TEXT_BOLD);
  gfx_text(put_str(at, "CAB"), 20, 140);
  gfx_flip(0);
  return 3;
}

// ---- The model of the same scene, from the rules ------------------------------------

VgaModel scene_model() {
  VgaModel m;
  m.mode13 = true;
  m.start = 0x4000;
  const Bytes pal = scene_palette();
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) m.dac[static_cast<size_t>(i)][static_cast<size_t>(k)] = pal[static_cast<size_t>(3 * i + k)];
  auto put = [&](int x, int y, uint8_t c, uint8_t tag = 0) { model_put(m, BACK, x, y, c, tag); };
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 70; ++x) put(x, y, (x + 10 + y) % 2 == 0 ? 5 : 6);
  for (int x = 10; x < 70; ++x) {
    put(x, 10, 7);
    put(x, 49, 7);
  }
  for (int y = 10; y < 50; ++y) {
    put(10, y, 7);
    put(69, y, 7);
  }
  for (int y = 100; y <= 130; ++y)
    for (int x = 160; x <= 190 - (y - 100); ++x) put(x, y, 8, 1);
  for (int x = 0; x < 320; ++x) put(x, 199, 9);
  for (int y = 10; y <= 90; ++y) put(300, y, 9);
  for (int i = 0; i <= 40; ++i) put(100 + i, 150 + i, 9);
  const FrameSpec s = scene_sprite(16, 8, 3);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) {
      const uint8_t v = s.pixels[static_cast<size_t>(r * 16 + 15 - c)];
      if (v) put(220 + c, 20 + r, v);
    }
  const FrameSpec t = scene_sprite(16, 16, 7);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) put(240 + c, 60 + r, t.pixels[static_cast<size_t>(r * 16 + c)]);
  const FontSpec f = scene_font();
  int x = 20;
  for (char ch : std::string("ABCA")) {
    const size_t g = static_cast<size_t>(ch - 'A');
    for (int r = 0; r < 5; ++r)
      for (int i = 0; i < 8; ++i) put(x + i, 120 + r, (f.glyphs[g][static_cast<size_t>(r)] & (0x80 >> i)) ? 15 : 1);
    x += f.widths[g];
  }
  x = 20;
  for (char ch : std::string("CAB")) {
    const size_t g = static_cast<size_t>(ch - 'A');
    for (int r = 0; r < 5; ++r)
      for (int i = 0; i < f.widths[g]; ++i)
        if (f.glyphs[g][static_cast<size_t>(r)] & (0x80 >> i)) {
          put(x + i, 140 + r, 15);
          put(x + i + 1, 140 + r, 15);
        }
    x += f.widths[g] + 1;
  }
  // The cache holds the tile too (not shown).
  for (int k = 0; k < 256; ++k)
    m.pixel(k % 4, static_cast<uint32_t>(0xC000 + k / 4)) = t.pixels[static_cast<size_t>(k)];
  return m;
}

LayoutSpec scene_layout() {
  LayoutSpec l;
  l.var_at = {{G_Uopenfd, STDIO_OPENFD_AT}, {G_UdosErrorToSV, STDIO_DOSERR_AT}, {G_Ustreams, STDIO_STREAMS_AT}};
  for (const auto& p : chunk_var_places(CHUNK_AT)) l.var_at.push_back(p);
  for (const auto& p : gfx_var_places(GFX_AT)) l.var_at.push_back(p);
  return l;
}

std::string golden_path() { return std::string(VRNH_TESTS_DIR) + "/gfx/golden/gfx_scene.png"; }

struct SceneRun {
  HeadlessHost host;
  explicit SceneRun(bool enhanced) {
    mem_init_machine();  // the BIOS area, as the game's start-up builds it
    enh_start(enhanced, false, 1);
    vga_init();
    gfx_driver_reset();
    host.game_dir().write("SCENE.PAL", std::string(reinterpret_cast<const char*>(pal_file(scene_palette(), {}).data()),
                                                   pal_file(scene_palette(), {}).size()));
    const Bytes fnt = fnt_file(scene_font());
    host.game_dir().write("SCENE.FNT", std::string(fnt.begin(), fnt.end()));
  }
  int run() {
    DevProgramFile file(host.game_dir(), PROG_KV, scene_main, scene_layout());
    const int code = file.run();
    gfx_driver_reset();
    return code;
  }
};

TEST(GfxScene, TheComposedFrameEqualsTheGoldenPicture) {
  FakeClock clock;
  SceneRun scene(false);
  ASSERT_EQ(scene.run(), 3);
  const VgaModel m = scene_model();
  const std::vector<uint32_t> want = vga_expected_frame(m);
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    ASSERT_TRUE(golden_write(golden_path(), want));
  }
  ASSERT_TRUE(vga_pump_frame());
  int w = 0, h = 0;
  const std::vector<uint32_t> got = host_frame(&w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  EXPECT_EQ(golden_diff(golden_path(), got, "gfx_scene"), "");
  EXPECT_EQ(frame_diff(golden_read(golden_path()), want), "");
  EXPECT_EQ(vram_diff(m), "");
}

std::vector<uint8_t> g_tags;
int record_tags(const uint32_t*, const uint8_t* tags, const uint32_t*, uint16_t, int, uint32_t*) {
  g_tags.assign(tags, tags + 64000);
  return 0;
}

TEST(GfxScene, ClassOneTagsAreWhereTheSceneDrewInClassOne) {
  FakeClock clock;
  SceneRun scene(true);
  ASSERT_EQ(scene.run(), 3);
  {
    const OnLeave no_compose([] { vga_test_set_enh_compose(nullptr); });
    vga_test_set_enh_compose(record_tags);
    g_tags.clear();
    vga_pump_frame();
  }
  ASSERT_EQ(g_tags.size(), 64000u);
  EXPECT_EQ(g_tags, vga_expected_tags(scene_model()));
  int ones = 0;
  for (uint8_t t : g_tags) ones += t == 1;
  EXPECT_EQ(ones, 31 * 32 / 2);  // the triangle: rows of 31 pixels down to 1
}

}  // namespace

}  // namespace test_gfx_gfx_scene
