// Whole output frames of the enhanced view against the independent model
// (the rendering half's planes, resolved and composed by the composition
// half), pixel for pixel: one quad at several scales and filters, sky bands
// with many polygons at the defaults, a cockpit mask, the wide view with a
// full-width and a narrower clip, a viewer frame over its page copy, and a
// scene captured through the hooks; then the by-eye frames of haze and
// the two wire modes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "core/prog.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_sky_hooks.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh.h"
#include "kit/kit_enh_capture.h"
#include "kit/kit_enh_compose.h"
#include "kit/kit_enh_model.h"
#include "kit/kit_enh_render.h"
#include "kit/kit_vga.h"

namespace test_enhanced_enh_compose_frames {

namespace {

// 256 distinct colours (junk in the alpha byte).
std::vector<uint32_t> palette() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i) p[i] = (i * 0x9E3779B1u >> 8 & 0xFFFFFFu) | 0xA5000000u;
  return p;
}

// A game picture whose pixels all differ.
std::vector<uint32_t> picture() {
  std::vector<uint32_t> p(64000);
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = (i * 2654435761u >> 7) & 0xFFFFFFu;
  return p;
}

class EnhComposeFrames : public ::testing::Test {
 protected:
  void TearDown() override { enh_reset(); }

  // The view on at this scale, aa and width, haze off, bands in order.
  static void start(int scale, int aa, bool wide) {
    enh_init(true, scale, aa, wide);
    enh_init_stage2(3, true, false);
    enh_set_parallel(kit::enh_parallel_serial);
  }

  // Composes the newest snapshot of page A000h and compares the frame with
  // the model's for the snapshot that b describes.
  static void expect_frame(const std::string& name, const kit::SnapBuilder& b, int scale, int aa, bool wide,
                           const std::vector<uint8_t>& tags) {
    const std::vector<uint32_t> pic = picture(), pal = palette();
    int w = 0, h = 0, side = 0, w43 = 0;
    enh_frame_size(&w, &h, &side, &w43);
    std::vector<uint32_t> got(static_cast<size_t>(w) * static_cast<size_t>(h));
    ASSERT_EQ(enh_compose(pic.data(), tags.data(), pal.data(), 0xA000, 1, got.data()), 1);
    const std::vector<uint32_t> want = kit::enh_model_frame(b, scale, aa, wide, pic, tags, pal);
    std::string why;
    EXPECT_TRUE(kit::enh_frames_equal(name, got.data(), want.data(), w, h, &why)) << why;
  }

  // The snapshot of b installed and composed.
  static void expect_model(const std::string& name, const kit::SnapBuilder& b, int scale, int aa, bool wide,
                           const std::vector<uint8_t>& tags) {
    kit::enh_start(true, wide, scale);
    start(scale, aa, wide);
    b.install();
    expect_frame(name, b, scale, aa, wide, tags);
  }
};

TEST_F(EnhComposeFrames, OneQuadAtEachScaleAndAa) {
  const int cases[][2] = {{1, 1}, {2, 1}, {1, 3}, {4, 2}, {3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c[0] << " aa " << c[1]);
    kit::SnapBuilder b;
    b.sky(100, 50).screen_poly({{40.015625, 30.515625}, {250.765625, 50.234375}, {200.515625, 170.765625},
                                {60.140625, 140.234375}},
                               256, 1, 40, 40);
    expect_model("enh_frame_quad_" + std::to_string(c[0]) + "_" + std::to_string(c[1]), b, c[0], c[1], false,
                 kit::enh_tags_all());
  }
}

TEST_F(EnhComposeFrames, SkyBandsGroundAndThirtyPolygonsAtTheDefaults) {
  kit::SnapBuilder b;
  b.sky(100, 50, 6, 2, 12);
  kit::enh_scene_polys(b, 30, 1);
  expect_model("enh_frame_scene30", b, 4, 2, false, kit::enh_tags_all());
}

TEST_F(EnhComposeFrames, ACockpitMaskShowsTheGamesPixels) {
  // Kept pixels (the panel, a strut, a row of rivets) and pixels outside
  // the view (a status line).
  std::vector<uint8_t> tags = kit::enh_tags_all();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t& t = tags[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)];
      if (y >= 140 || (x >= 150 && x < 170) || (y == 40 && x % 7 == 3)) t = 2;
      if (y >= 190) t = 0;
    }
  kit::SnapBuilder b;
  b.sky(100, 50, 4, 2, 20);
  kit::enh_scene_polys(b, 12, 2);
  expect_model("enh_frame_cockpit", b, 2, 2, false, tags);
}

TEST_F(EnhComposeFrames, AFullWidthWideViewPaintsTheBarsANarrowerOneLeavesThemBlack) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full);
    kit::SnapBuilder b;
    b.sky(100, 50, 3, 4, 16);
    if (!full) b.clip(8, 311, 4, 187);
    kit::enh_scene_polys(b, 10, 3);
    // A polygon reaching into both bars.
    b.screen_poly({{-40.015625, 90.515625}, {360.515625, 80.015625}, {350.234375, 120.765625}}, 256, 1, 77, 77);
    expect_model(full ? "enh_frame_wide_full" : "enh_frame_wide_narrow", b, 2, 2, true, kit::enh_tags_all());
  }
}

TEST_F(EnhComposeFrames, AViewerFrameOverItsPageCopy) {
  std::vector<uint8_t> copy(64000);
  for (size_t i = 0; i < copy.size(); ++i) copy[i] = static_cast<uint8_t>(i % 320 / 8 + i / 320 / 10 * 3);
  kit::SnapBuilder b;
  b.viewer(copy).clip(40, 279, 20, 179);
  kit::enh_scene_polys(b, 8, 4, 150);
  std::vector<uint8_t> tags(64000, 2);
  for (int y = 20; y <= 179; ++y)
    for (int x = 40; x <= 279; ++x) tags[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)] = 1;
  expect_model("enh_frame_viewer", b, 3, 2, false, tags);
}

// The scene drawn through the capture hooks from the renderer's state block,
// as the flight program draws it: the same frame as the model's for the
// snapshot the capture should have made.
TEST_F(EnhComposeFrames, ASceneCapturedThroughTheHooks) {
  kit::enh_capture_machine(PROG_KV);
  start(2, 2, false);
  kit::EnhStateBlock st;
  st.eye_matrix(kit::MAT16_IDENTITY, 3);
  st.projection(256, 160, 100);
  st.eye(300, -200, 1000);
  // Camera space (right, forward, up) at 64 x the scale forward: a game
  // pixel is 64 units across there, so odd units land on odd 64ths.
  constexpr int16_t FWD = 16384;
  struct Poly {
    std::vector<std::array<int16_t, 2>> xz;  // right, up
    uint8_t colour;
  };
  const Poly polys[] = {
      {{{-6001, 3001}, {5003, 2203}, {4411, -3805}, {-5207, -3001}}, 61},
      {{{-2001, 4205}, {1503, -1001}, {-3997, -2403}}, 62},
      {{{1001, 5001}, {7003, 4003}, {6011, -5003}, {2005, -1007}}, 63},
  };
  kit::SnapBuilder b;
  b.eye(300, -200, 1000).sky(33, 44);
  enh_scene_begin();
  enh_sky(33, 44);
  enh_sky_end();
  uint16_t ref = 0;
  for (const Poly& p : polys) {
    kit::enh_drawing({.fill_on = 1, .fill_col = p.colour, .line_col = p.colour});
    std::vector<uint16_t> refs;
    kit::SnapPoly sp;
    sp.fill_col = sp.line_col = p.colour;
    for (const auto& v : p.xz) {
      st.vertex16(ref, v[0], FWD, v[1]);
      refs.push_back(ref);
      ref = static_cast<uint16_t>(ref + 2);
      sp.world.push_back({300.0 + v[0], -200.0 + FWD, 1000.0 + v[1]});
    }
    kit::enh_draw_poly(st, refs);
    b.poly(sp);
  }
  ASSERT_EQ(enh_scene_end(), 1);
  expect_frame("enh_frame_captured", b, 2, 2, false, kit::enh_tags_all());
}

// ---- By-eye golden frames -------------------------------------------------------------
// Haze and the wire overlays round in ways no independent model reproduces:
// these frames were reviewed by eye and stored (golden/README.md says so);
// VRNH_WRITE_GOLDEN=1 writes them anew for another review.

std::string golden_path(const std::string& name) { return std::string(VRNH_TESTS_DIR) + "/enhanced/golden/" + name; }

// Ground squares, a ridge and a boxed aircraft seen from 1500 up, looking
// down a little, across a banded sky.
kit::SnapBuilder eye_scene() {
  kit::SnapBuilder b;
  b.eye(0, 0, 1500).camera(25, -8, 4).sky(100, 50, 8, 2, 10);
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = -4; gx < 4; ++gx) {
      kit::SnapPoly p;
      const double x0 = gx * 2500.0, y0 = 2000 + gy * 2500.0;
      p.world = {{x0, y0, 0}, {x0 + 2500, y0, 0}, {x0 + 2500, y0 + 2500, 0}, {x0, y0 + 2500, 0}};
      p.fill_col = p.line_col = static_cast<uint8_t>((gx + gy) % 2 ? 70 : 74);
      b.poly(p);
    }
  kit::SnapPoly ridge;
  ridge.world = {{-6000, 15000, 0}, {-1000, 16000, 2500}, {4000, 15000, 0}};
  ridge.fill_col = 80;
  ridge.line_col = 83;
  b.poly(ridge);
  kit::SnapPoly wing;
  wing.world = {{-300, 4000, 1200}, {300, 4000, 1200}, {0, 4300, 1250}};
  wing.fill_col = wing.line_col = 20;
  b.poly(wing);
  kit::SnapBox box;
  for (int i = 0; i < 8; ++i)
    box.corner[static_cast<size_t>(i)] = {i & 1 ? 320.0 : -320.0, i & 2 ? 2850.0 : 2480.0, i & 4 ? -200.0 : -330.0};
  box.friendly = 1;
  b.box(box);
  kit::SnapBox foe = box;
  for (auto& c : foe.corner) c[0] += 900;
  foe.friendly = 0;
  b.box(foe);
  return b;
}

// Grey ramp with a blue sky ramp from 100 and greens for the ground.
std::vector<uint32_t> eye_palette() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 256; ++i) p[i] = i * 0x010101u;
  for (uint32_t i = 0; i < 16; ++i) p[100 + i] = (70 + i * 8) << 16 | (110 + i * 7) << 8 | (190 + i * 4);
  p[50] = 0x5A6A3A;
  p[70] = 0x3F7A35;
  p[74] = 0x6A8F4A;
  p[80] = 0x8A7860;
  p[83] = 0x302820;
  p[20] = 0xE8E8E8;
  return p;
}

TEST_F(EnhComposeFrames, ByEyeHazeAndWireModes) {
  struct Case {
    const char* file;
    bool haze;
    int wire;
  } cases[] = {{"enh_haze.png", true, 0}, {"enh_wire1.png", false, 1}, {"enh_wire2.png", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kit::enh_start(true, false, 1);
    start(1, 2, false);
    enh_init_stage2(1, true, c.haze);
    enh_wire = c.wire;
    eye_scene().install();
    const std::vector<uint32_t> pic = picture(), pal = eye_palette();
    std::vector<uint32_t> got(64000);
    ASSERT_EQ(enh_compose(pic.data(), kit::enh_tags_all().data(), pal.data(), 0xA000, 1, got.data()), 1);
    if (std::getenv("VRNH_WRITE_GOLDEN")) {
      ASSERT_TRUE(kit::golden_write(golden_path(c.file), got));
    }
    EXPECT_EQ(kit::golden_diff(golden_path(c.file), got, c.file), "");
  }
}

}  // namespace

}  // namespace test_enhanced_enh_compose_frames
