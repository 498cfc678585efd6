// End to end: a synthetic mission-shell-shaped program, run by the real
// runner, starts the driver, sets its palette and fades part of it, loads
// a VQT screen, loads a bitmap set converted to SCN and one kept VQT-coded
// and draws them with bmp_draw (flipped and cut by the clip rectangle),
// draws a rotated sprite, a filled rectangle, a circle and a flood fill,
// wipes the picture onto the front page and takes a screenshot.
//
// The composed host frame must equal the golden picture. The golden
// picture is the kit's model of the scene (every step computed from the
// rules), except inside the rotated sprite's box, whose rounding the
// format leaves open: there it is the drawn result, reviewed by eye when
// the picture was made (VRNH_WRITE_GOLDEN=1 writes it again). The
// screenshot's file decodes to the front page's indices and the DAC
// times 4.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "dos/dos_file.h"
#include "dos/far_heap.h"
#include "dos/res_bitmap.h"
#include "dos/res_screen.h"
#include "dos/rtl_stdio.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"
#include "gfx/gfx_circle.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_flood.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_sprite.h"
#include "gfx/pages.h"
#include "gfx/pal.h"
#include "gfx/snap_ilbm.h"
#include "kit/kit_bitmap.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dev.h"
#include "kit/kit_enh.h"
#include "kit/kit_gfx.h"
#include "kit/kit_heap.h"
#include "kit/kit_ilbm.h"
#include "kit/kit_maths.h"
#include "kit/kit_pages.h"
#include "kit/kit_shapes.h"
#include "kit/kit_stdio.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

namespace test_gfx_gfx_pictures {

namespace {

using namespace kit;

// The data segment: the library's arrays low, the screenshot's texts at
// the mission shell's own offsets, the variables at 10h apart above them,
// then the places of the larger records and arrays, the scene's strings,
// and the near heap from 8000h.
constexpr uint16_t VAR_BASE = 0x3600;  // 328 variables of 16 bytes: up to 4A80h
constexpr uint16_t CHUNK_AT = 0x4C00;  // CHUNK_VAR_PLACES_BYTES
constexpr uint16_t GFX_AT = 0x5400;    // GFX_VAR_PLACES_BYTES
constexpr uint16_t COLS_AT = 0x6200;   // scale_cols: 640 words
constexpr uint16_t ROWS_AT = 0x6700;   // scale_rows: 400 words
constexpr uint16_t SHIFT_AT = 0x6A40;  // adapter_pix_shift: a byte per adapter
constexpr uint16_t CTX_AT = 0x6A60;    // vqt_ctx0: the decoder's record
constexpr uint16_t TEXT_AT = 0x6D00;   // the scene's strings

constexpr uint16_t FRONT = 0xA000;
constexpr uint16_t BACK = 0xA400;

// ---- What the scene is made of -------------------------------------------------

Rgb6 scene_colour(int i) {
  return {static_cast<uint8_t>(i * 7 % 64), static_cast<uint8_t>(i * 13 % 64), static_cast<uint8_t>((255 - i) % 64)};
}
constexpr int FADE_FIRST = 200, FADE_COUNT = 56, FADE_COLOUR = 3;

Rgb6 faded_colour(int i) { return i >= FADE_FIRST ? scene_colour(FADE_COLOUR) : scene_colour(i); }

const VqtTree& screen_tree() {
  static const VqtTree t = vqt_random_tree(320, 200, 1313, 6);
  return t;
}

// Sprite pictures: 0 is transparent.
Picture rle_picture() {
  return picture(24, 16, [](int x, int y) { return (x + y) % 5 == 0 ? 0 : 100 + (x * 3 + y) % 13; });
}
Picture kept_picture() {
  return picture(20, 18, [](int x, int y) { return (x * y) % 7 == 0 ? 0 : 150 + (x + 2 * y) % 40; });
}
Picture rotated_picture() {
  return picture(16, 10, [](int x, int y) { return x == 0 || y == 0 ? 0 : 60 + (x ^ y) % 30; });
}

// Where things are drawn.
constexpr int RLE_X = 290, RLE_Y = 20;    // cut by the clip rectangle's right edge (x2 = 300)
constexpr int KEPT_X = 30, KEPT_Y = 2;    // cut by its top edge (y1 = 8)
constexpr int ROT_X = 250, ROT_Y = 150;   // the rotated sprite's pivot
constexpr int ROT_BOX = 24;               // its box: pivot +- this
constexpr int ROT_ANGLE = 0x1800;
constexpr int RECT_X = 40, RECT_Y = 60, RECT_W = 120, RECT_H = 80;
constexpr int CIRCLE_R = 30, CIRCLE_X = 150, CIRCLE_Y = 100;
constexpr int FLOOD_X = 50, FLOOD_Y = 70;
constexpr uint8_t RECT_COL = 40, CIRCLE_COL = 41, FLOOD_COL = 42;
const ClipBox SCENE_CLIP{true, 0, 8, 300, 199};

uint16_t put_str(uint16_t& at, const std::string& s) {
  const uint16_t p = at;
  for (size_t i = 0; i <= s.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  at = static_cast<uint16_t>((at + s.size() + 2) & ~size_t{1});
  return p;
}

void set_scene_clip() {
  set_clip(SCENE_CLIP.x1, SCENE_CLIP.y1, SCENE_CLIP.x2, SCENE_CLIP.y2);
}

// The routines the scene reaches through code pointers, at this program's
// addresses; the two indirect sprite routines' pointers, as the program's
// data image brings them.
void register_routines() {
  vqt_install();
  register_shared_for(*prog_layout, prog_current_id(), F_gfx_sprite_scn, codeptr_thunk<gfx_sprite_scn>);
  register_shared_for(*prog_layout, prog_current_id(), F_gfx_sprite_rotated, codeptr_thunk<gfx_sprite_rotated>);
  ds_wr32(layout_var(G_scn_draw_fn), codeptr_far_shared(F_gfx_sprite_scn));
  ds_wr32(layout_var(G_rot_fn), codeptr_far_shared(F_gfx_sprite_rotated));
}

// The program: the library's start-up state, then the scene.
int scene_main(int, uint16_t) {
  library_start();
  register_routines();
  uint16_t at = TEXT_AT;
  // The screenshot's texts where the mission shell keeps them.
  for (const auto& [off, s] : std::vector<std::pair<uint16_t, std::string>>{
           {LM_SNAP_FORM, "FORM"}, {LM_SNAP_ILBM, "ILBM"}, {LM_SNAP_BMHD, "BMHD"},
           {LM_SNAP_CMAP, "CMAP"}, {LM_SNAP_BODY, "BODY"}, {LM_SNAP_MODE, "wb"}}) {
    uint16_t o = off;
    put_str(o, s);
  }

  set_blk8(DRV_HW_PRESENT, 1);
  if (gfx_init(8) != 8) return 10;
  // Palette (768 bytes on the VGA), then colours 200-255 faded all the way
  // to colour 3.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  if (pal_set(pal_block(scene_colour)) == 0) return 11;
  pal_fade(FADE_FIRST, FADE_COUNT, FADE_COLOUR, 0);
  if (dac_at(FADE_FIRST) != scene_colour(FADE_COLOUR)) return 20;

  // The background: a VQT screen on the write (back) page.
  scr_load(put_str(at, "BACK.SCR"));
  const uint16_t rle = bmp_load(put_str(at, "RLE.BMP"));
  const uint16_t kept = bmp_load(put_str(at, "KEPT.BMP"));
  const uint16_t rot = bmp_load(put_str(at, "ROT.BMP"));
  if (rle == 0 || kept == 0 || rot == 0) return 12;
  if (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame_of(rle, 0) + 4))) != BMP_TYPE_SCN) return 13;
  if (static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(frame_of(kept, 0) + 4))) != BMP_TYPE_VQT) return 14;

  set_scene_clip();
  bmp_draw(frame_of(rle, 0), RLE_X, RLE_Y, 2);    // mirrored left to right
  bmp_draw(frame_of(kept, 0), KEPT_X, KEPT_Y, 1);  // upside down
  // The cosine table lives in the mission shell's maths module, which this
  // small program does not have: planted where the module would lie, just
  // before the one routine that reads it.
  plant_cos_table(PROG_LM);
  gfx_sprite_rotated_ind(frame_of(rot, 0), ROT_X, ROT_Y, ROT_ANGLE, 16, 10, 8, 5);

  // A filled rectangle, a filled circle over its right edge, and a flood
  // of what is left of the rectangle.
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, RECT_COL);
  set_blk8(DRV_DRAW_COL, RECT_COL);
  gfx_rect(RECT_X, RECT_Y, RECT_W, RECT_H);
  set_blk8(DRV_FILL_COL, CIRCLE_COL);
  set_blk8(DRV_DRAW_COL, CIRCLE_COL);
  gfx_circle(CIRCLE_R, CIRCLE_X, CIRCLE_Y);
  gfx_flood(FLOOD_X, FLOOD_Y, FLOOD_COL);

  // Onto the front page, which is shown; then the screenshot.
  wipe_in(0);
  snap_save(put_str(at, "SNAP.LBM"));
  bmp_free(rle);
  bmp_free(kept);
  bmp_free(rot);
  return 3;
}

// ---- The model of the same scene, from the rules ------------------------------------

struct Box {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
const Box ROT_AREA{ROT_X - ROT_BOX, ROT_Y - ROT_BOX, ROT_X + ROT_BOX, ROT_Y + ROT_BOX};

VgaModel scene_model() {
  VgaModel m;
  m.mode13 = true;
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = faded_colour(i);
    for (int k = 0; k < 3; ++k) m.dac[static_cast<size_t>(i)][static_cast<size_t>(k)] = c[static_cast<size_t>(k)];
  }
  const std::vector<uint8_t> screen = vqt_picture(screen_tree(), 320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) model_put(m, BACK, x, y, screen[static_cast<size_t>(y * 320 + x)], 0);
  const Clip clip{SCENE_CLIP.x1, SCENE_CLIP.y1, SCENE_CLIP.x2, SCENE_CLIP.y2};
  expect_sprite(m, BACK, rle_picture(), RLE_X, RLE_Y, clip, true, false);
  expect_sprite(m, BACK, kept_picture(), KEPT_X, KEPT_Y, clip, false, true);
  for (int y = RECT_Y; y < RECT_Y + RECT_H; ++y)
    for (int x = RECT_X; x < RECT_X + RECT_W; ++x) model_put(m, BACK, x, y, RECT_COL, 0);
  for (const auto& [y, span] : circle_spans(CIRCLE_R, CIRCLE_X, CIRCLE_Y, SCENE_CLIP))
    for (int x = span.first; x <= span.second; ++x) model_put(m, BACK, x, y, CIRCLE_COL, 0);
  const auto region = flood_region([&](int x, int y) { return int{model_at(m, BACK, x, y)}; }, FLOOD_X, FLOOD_Y, SCENE_CLIP);
  for (const auto& [x, y] : region) model_put(m, BACK, x, y, FLOOD_COL, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) model_put(m, FRONT, x, y, model_at(m, BACK, x, y), 0);
  return m;
}

LayoutSpec scene_layout() {
  LayoutSpec l;
  l.var_base = VAR_BASE;
  l.var_stride = 0x10;
  l.var_at = {{G_Uopenfd, STDIO_OPENFD_AT},   {G_UdosErrorToSV, STDIO_DOSERR_AT}, {G_Ustreams, STDIO_STREAMS_AT},
              {G_scale_cols, COLS_AT},        {G_scale_rows, ROWS_AT},            {G_adapter_pix_shift, SHIFT_AT},
              {G_vqt_ctx0, CTX_AT}};
  for (const auto& p : chunk_var_places(CHUNK_AT)) l.var_at.push_back(p);
  for (const auto& p : gfx_var_places(GFX_AT)) l.var_at.push_back(p);
  return l;
}

std::string golden_path() { return std::string(VRNH_TESTS_DIR) + "/gfx/golden/gfx_pictures.png"; }

void write_file(const TempDir& dir, const std::string& name, const Bytes& b) { dir.write(name, std::string(b.begin(), b.end())); }

TEST(GfxPictures, TheComposedFrameEqualsTheGoldenPictureAndTheScreenshot) {
  static_assert(VAR_BASE + 328 * 0x10 <= CHUNK_AT && CHUNK_AT + CHUNK_VAR_PLACES_BYTES <= GFX_AT &&
                GFX_AT + GFX_VAR_PLACES_BYTES <= COLS_AT && CTX_AT + 0x200 <= TEXT_AT && TEXT_AT + 0x400 <= RTL_HEAP_START);
  static_assert(LM_SNAP_MODE + 3 <= VAR_BASE);
  FakeClock clock;
  HeadlessHost host;
  mem_init_machine();
  enh_start(false, false, 1);
  vga_init();
  gfx_driver_reset();
  write_file(host.game_dir(), "BACK.SCR", scr_vqt_file(vqt_encode(screen_tree(), 320, 200)));
  const Picture r = rle_picture(), k = kept_picture(), t = rotated_picture();
  write_file(host.game_dir(), "RLE.BMP",
             bmp_vqt_file({{r.w, r.h}}, {vqt_encode_picture(r.px, r.w, r.h)}, false, true));
  write_file(host.game_dir(), "KEPT.BMP", bmp_vqt_file({{k.w, k.h}}, {vqt_encode_picture(k.px, k.w, k.h)}, true));
  write_file(host.game_dir(), "ROT.BMP", bmp_vqt_file({{t.w, t.h}}, {vqt_encode_picture(t.px, t.w, t.h)}, false));
  {
    DevProgramFile file(host.game_dir(), PROG_LM, scene_main, scene_layout());
    ASSERT_EQ(file.run(), 3);
  }
  gfx_driver_reset();

  VgaModel m = scene_model();
  ASSERT_TRUE(vga_pump_frame());
  int w = 0, h = 0;
  const std::vector<uint32_t> got = host_frame(&w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  const std::vector<uint32_t> model_frame = vga_expected_frame(m);
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    // The model, with the drawn rotated sprite's box: review it by eye.
    std::vector<uint32_t> gold = model_frame;
    for (int y = ROT_AREA.y1; y <= ROT_AREA.y2; ++y)
      for (int x = ROT_AREA.x1; x <= ROT_AREA.x2; ++x) gold[static_cast<size_t>(y * 320 + x)] = got[static_cast<size_t>(y * 320 + x)];
    ASSERT_TRUE(golden_write(golden_path(), gold));
  }
  EXPECT_EQ(golden_diff(golden_path(), got, "gfx_pictures"), "");
  const std::vector<uint32_t> gold = golden_read(golden_path());
  // The golden picture is the model outside the rotated sprite's box, and
  // the rotated sprite drew something inside it.
  std::vector<uint32_t> outside_gold = gold, outside_model = model_frame;
  int rotated_pixels = 0;
  for (int y = ROT_AREA.y1; y <= ROT_AREA.y2; ++y)
    for (int x = ROT_AREA.x1; x <= ROT_AREA.x2; ++x) {
      const size_t i = static_cast<size_t>(y * 320 + x);
      rotated_pixels += gold[i] != model_frame[i];
      outside_gold[i] = outside_model[i] = 0;
    }
  EXPECT_EQ(frame_diff(outside_gold, outside_model), "");
  EXPECT_GT(rotated_pixels, 50);

  // The screenshot: the front page's indices and the DAC times 4.
  std::ifstream in(host.game_dir().path() / "SNAP.LBM", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::stringstream bytes;
  bytes << in.rdbuf();
  const Ilbm ilbm = ilbm_read(bytes.str());
  ASSERT_EQ(ilbm.width, 320);
  ASSERT_EQ(ilbm.height, 200);
  EXPECT_EQ(ilbm.indices, page_pixels(FRONT));
  ASSERT_EQ(ilbm.colours.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = faded_colour(i);
    EXPECT_EQ(ilbm.colours[static_cast<size_t>(i)],
              (std::array<uint8_t, 3>{static_cast<uint8_t>(c[0] * 4), static_cast<uint8_t>(c[1] * 4),
                                      static_cast<uint8_t>(c[2] * 4)}))
        << i;
  }
  // Outside the rotated sprite's box the front page is the model's.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (!ROT_AREA.contains(x, y)) {
        ASSERT_EQ(ilbm.index(x, y), model_at(m, FRONT, x, y)) << x << "," << y;
      }
}

}  // namespace

}  // namespace test_gfx_gfx_pictures
