// The renderer's camera and polygon ends: cam_begin_frame, the near plane,
// project16, poly_colours (shading, translation), poly_fill, in both
// programs; the four-corner bitmap's sprite, in the shell (the flight
// program stops there: test_ts_draw's FourCornerBitmap).
#include <gtest/gtest.h>

#include "core/layout.h"
#include "core/mem.h"
#include "kit/kit_bmd.h"
#include "kit/kit_r3d.h"
#include "world/matrix.h"
#include "world/vec_math.h"
#include "world/r3d_camera.h"
#include "world/r3d_state.h"

namespace test_world_r3d_camera {

namespace {

int16_t rd(uint32_t a) { return static_cast<int16_t>(lin_rd16(a)); }
int16_t var16(int g) { return static_cast<int16_t>(ds_rd16(layout_var(g))); }

struct Camera : ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Programs, Camera, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

TEST_P(Camera, CamBeginFrameSetsWindowCentreZoomAndTables) {
  struct Case {
    int16_t x, y, w, h;
    int16_t x2, y2, cx, cy;
  };
  const Case cases[] = {
      {0, 0, 320, 200, 319, 199, 160, 100},
      {0, 0, 321, 200, 320, 199, 160, 100},  // the half is a shift: 321 >> 1 = 160
      {10, 20, 101, 51, 110, 70, 60, 45},
  };
  for (const Case& c : cases) {
    kit::R3dScene sc({.id = GetParam(), .x = c.x, .y = c.y, .w = c.w, .h = c.h, .eye_pos = {1000, -2000, 300}});
    lin_wr8(sc.st() + 0x9B1, 1);
    lin_wr8(sc.st() + 0x9B2, 1);
    const uint16_t shades = sc.table256([](int) { return 0; }), xlat = sc.table256([](int i) { return i; });
    ds_wr16(static_cast<uint16_t>(sc.view() + 18), shades);
    ds_wr16(static_cast<uint16_t>(sc.view() + 20), xlat);
    cam_begin_frame(sc.view());
    EXPECT_EQ(var16(G_drv_clip_x1), c.x);
    EXPECT_EQ(var16(G_drv_clip_y1), c.y);
    EXPECT_EQ(var16(G_drv_clip_x2), c.x2);
    EXPECT_EQ(var16(G_drv_clip_y2), c.y2);
    EXPECT_EQ(rd(sc.st() + 0xA4B), c.cx);
    EXPECT_EQ(rd(sc.st() + 0xA4D), c.cy);
    EXPECT_EQ(lin_rd8(sc.st() + 0x9B1), 0);
    EXPECT_EQ(lin_rd8(sc.st() + 0x9B2), 0);
    EXPECT_EQ(rd(sc.st() + 0xA49), 7);
    EXPECT_EQ(rd(sc.st() + 0xA47), 128);
    EXPECT_EQ(rd(sc.nl() + 0x0E), 128);
    EXPECT_EQ(rd(sc.nl() + 0x10), 0);
    EXPECT_EQ(lin_rd16(sc.st() + 0x21EC), shades);
    EXPECT_EQ(lin_rd16(sc.st() + 0x21EE), xlat);
    EXPECT_EQ(static_cast<int32_t>(lin_rd32(sc.st() + 0xA13)), 1000);
    EXPECT_EQ(static_cast<int32_t>(lin_rd32(sc.st() + 0xA17)), -2000);
    EXPECT_EQ(static_cast<int32_t>(lin_rd32(sc.st() + 0xA1B)), 300);
  }
}

// The eye matrix is world to eye axes: the eye's matrix (times the view's
// direction when that is not straight ahead) transposed.
TEST_P(Camera, CamBeginFrameCombinesTheViewDirectionAndTransposes) {
  kit::R3dScene sc({.id = GetParam(), .eye_angles = {0x0800, 0x0100, 0x3000}});
  const uint32_t scratch = near_lin(stk_alloc(0x80));  // the expected matrices
  auto matrix_of = [&](uint16_t p, uint16_t r, uint16_t h, uint32_t at) {
    lin_wr16(scratch + 0x100, p);
    lin_wr16(scratch + 0x102, r);
    lin_wr16(scratch + 0x104, h);
    r3d_mat_from_angles(scratch + 0x100, at);
  };
  // Straight ahead: the eye's own matrix.
  matrix_of(0x0800, 0x0100, 0x3000, scratch);
  r3d_mat_transpose(scratch);
  for (uint32_t k = 0; k < 18; k += 2) EXPECT_EQ(lin_rd16(sc.st() + 0x9B6 + k), lin_rd16(scratch + k)) << k;
  // A view turned by 2000h in heading: view then eye, and the angles of the product.
  ds_wr16(static_cast<uint16_t>(sc.view() + 8), 0x2000);
  cam_begin_frame(sc.view());
  matrix_of(0, 0, 0x2000, scratch);
  matrix_of(0x0800, 0x0100, 0x3000, scratch + 0x20);
  r3d_mat_mul(scratch, scratch + 0x20, scratch + 0x40);
  r3d_mat_to_angles(scratch + 0x40, scratch + 0x60);
  r3d_mat_transpose(scratch + 0x40);
  for (uint32_t k = 0; k < 18; k += 2) EXPECT_EQ(lin_rd16(sc.st() + 0x9B6 + k), lin_rd16(scratch + 0x40 + k)) << k;
  for (uint32_t k = 0; k < 6; k += 2) EXPECT_EQ(lin_rd16(sc.st() + 0xA1F + k), lin_rd16(scratch + 0x60 + k)) << k;
}

TEST_P(Camera, NearPlaneMovesAndComesBack) {
  kit::R3dScene sc({.id = GetParam()});
  set_near(5);
  EXPECT_EQ(rd(sc.nl() + 0x0E), 32);
  EXPECT_EQ(rd(sc.nl() + 0x10), 2);
  EXPECT_EQ(get_near_n(), 5);
  reset_near();
  EXPECT_EQ(rd(sc.nl() + 0x0E), 128);
  EXPECT_EQ(rd(sc.nl() + 0x10), 0);
  EXPECT_EQ(get_near_n(), 7);
}

TEST_P(Camera, Project16HalvesTheDividendUntilTheQuotientFits) {
  kit::R3dScene sc({.id = GetParam()});
  const uint32_t s = sc.st();
  struct Case {
    int16_t x, y, z;
    int16_t px, pz;
  };
  const Case cases[] = {
      {3000, 10, -3000, 19200, -19200},  // 384000 / 10 does not fit: 192000 / 10
      {100, 200, 50, 64, 32},
      {-1, 3, 0, -42, 0},                // truncation toward zero
      {500, 0, 500, 0, 0},               // depth 0
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int e = 7;
    lin_wr16(s + 0xD17 + 2 * e, static_cast<uint16_t>(c.x));
    lin_wr16(s + 0xF15 + 2 * e, static_cast<uint16_t>(c.y));
    lin_wr16(s + 0x1113 + 2 * e, static_cast<uint16_t>(c.z));
    project16(s, 2 * e);
    EXPECT_EQ(rd(s + 0x1311 + 2 * e), c.px) << i;
    EXPECT_EQ(rd(s + 0x150F + 2 * e), c.pz) << i;
  }
  // 32767 << 7 at depth 1 halves seven times to 32767.
  lin_wr16(s + 0xD17, 32767);
  lin_wr16(s + 0xF15, 1);
  lin_wr16(s + 0x1113, 0xFFFF);
  project16(s, 0);
  EXPECT_EQ(rd(s + 0x1311), 32767);
  EXPECT_EQ(rd(s + 0x150F), -128);
}

// ---- poly_colours ----------------------------------------------------------------

// A scene with one shape whose part has a normal table the cases fill, its
// polygon at a known place, and the object-axis light planted.
struct Colours : ::testing::TestWithParam<int> {
  kit::R3dScene sc{{.id = GetParam()}};
  uint16_t seg = 0, poly = 0, verts = 0;
  void SetUp() override {
    const far_ptr part = sc.part(0, 0, 0);
    seg = far_seg(part);
    verts = far_rd16(part + 4);
    poly = fp_rd16(seg, static_cast<uint16_t>(far_rd16(part + 8) + 4));
    kit::plant_shading([](int cls, int level) { return static_cast<uint8_t>(cls * 32 + level + 16); });
  }
  void set_poly(uint8_t flags, uint8_t dl, uint8_t df, uint8_t l, uint8_t f, uint8_t normal) {
    const uint8_t b[] = {flags, dl, df, l, f, normal};
    for (uint16_t k = 0; k < 6; ++k) fp_wr8(seg, static_cast<uint16_t>(poly + k), b[k]);
  }
  void set_normal(uint8_t e, int16_t y) {
    fp_wr16(seg, static_cast<uint16_t>(verts + 6 * e), 0);
    fp_wr16(seg, static_cast<uint16_t>(verts + 6 * e + 2), static_cast<uint16_t>(y));
    fp_wr16(seg, static_cast<uint16_t>(verts + 6 * e + 4), 0);
  }
  void light(int16_t y) {
    lin_wr16(sc.st() + 0xA3B, 0);
    lin_wr16(sc.st() + 0xA3D, static_cast<uint16_t>(y));
    lin_wr16(sc.st() + 0xA3F, 0);
  }
  uint8_t draw() { return ds_rd8(layout_var(G_drv_draw_col)); }
  uint8_t fill() { return ds_rd8(layout_var(G_drv_fill_col)); }
  uint8_t on() { return ds_rd8(layout_var(G_drv_fill_on)); }
};
INSTANTIATE_TEST_SUITE_P(Programs, Colours, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

TEST_P(Colours, PairByDacFlagAndFillBit) {
  set_poly(0x80, 11, 12, 13, 14, 0);
  poly_colours(seg, poly, verts);
  EXPECT_EQ(draw(), 11);
  EXPECT_EQ(fill(), 12);
  EXPECT_EQ(on(), 1);
  ds_wr8(layout_var(G_drv_dac_flag), 0);
  set_poly(0x00, 11, 12, 13, 14, 0);
  poly_colours(seg, poly, verts);
  EXPECT_EQ(draw(), 13);
  EXPECT_EQ(fill(), 14);
  EXPECT_EQ(on(), 0);
}

// The shading table's entries are cls * 32 + level + 16, so the offset
// names the entry read.
TEST_P(Colours, ShadingLevelIsTheDotProductsHighWord) {
  const uint16_t classes = sc.table256([](int c) { return c == 40 ? 3 : (c == 41 ? 9 : 0); });
  lin_wr16(sc.st() + 0x21EC, classes);
  light(512);
  struct Case {
    int16_t normal_y;
    uint8_t fill, back;
    int entry;  // class * 32 + level + 16, -1: not shaded
  };
  const Case cases[] = {
      {1024, 40, 0, 2 * 32 + 8 + 16},   // 80000h: level 8 of class 2
      {2048, 40, 0, 2 * 32 + 15 + 16},  // level 16 counts as 15
      {-1024, 40, 0, 2 * 32 - 8 + 16},  // FFF80000h: level -8
      {-2048, 40, 0, 2 * 32 - 16 + 16}, // level -16: the class's first byte
      {1024, 40, 1, 2 * 32 - 8 + 16},   // seen from behind: the normal reversed
      {1024, 41, 0, -1},                // class byte 9: beyond the 8 classes
      {1024, 42, 0, -1},                // class byte 0: not shaded
  };
  for (const Case& c : cases) {
    set_normal(5, c.normal_y);
    set_poly(0xA0, 77, c.fill, 0, 0, 5);
    lin_wr8(sc.st() + 0x9B5, c.back);
    poly_colours(seg, poly, verts);
    const uint8_t want = c.entry < 0 ? c.fill : static_cast<uint8_t>(c.fill + c.entry);
    EXPECT_EQ(fill(), want) << c.normal_y;
    EXPECT_EQ(draw(), 77) << c.normal_y;
  }
  // Not shaded without bit 5, without the fill bit, without the DAC flag.
  set_normal(5, 1024);
  for (uint8_t flags : {uint8_t{0x80}, uint8_t{0x20}}) {
    set_poly(flags, 77, 40, 0, 40, 5);
    poly_colours(seg, poly, verts);
    EXPECT_EQ(fill(), 40) << int{flags};
  }
  ds_wr8(layout_var(G_drv_dac_flag), 0);
  set_poly(0xA0, 77, 40, 77, 40, 5);
  poly_colours(seg, poly, verts);
  EXPECT_EQ(fill(), 40);
}

TEST_P(Colours, OutlineFollowsAShadedFillAndTranslationComesLast) {
  lin_wr16(sc.st() + 0x21EC, sc.table256([](int c) { return c == 40 ? 1 : 0; }));
  const uint16_t xlat = sc.table256([](int c) { return static_cast<uint8_t>(255 - c); });
  lin_wr16(sc.st() + 0x21EE, xlat);
  light(512);
  set_normal(5, 1024);  // level 8 of class 0: offset 24
  set_poly(0xA0, 40, 40, 0, 0, 5);
  poly_colours(seg, poly, verts);
  EXPECT_EQ(fill(), 255 - 64);
  EXPECT_EQ(draw(), 255 - 64);
}

// The table's index is a 16-bit offset: a level far below -16 reads a byte
// of the state block below the table, at (2208h + 32 class + level) mod 10000h.
TEST_P(Colours, ShadingIndexWrapsAt64K) {
  lin_wr16(sc.st() + 0x21EC, sc.table256([](int c) { return c == 40 ? 2 : 0; }));
  light(512);
  set_normal(5, -32768);  // FF000000h: level FF00h
  lin_wr8(sc.st() + ((0x2208 + 32 + 0xFF00) & 0xFFFF), 9);
  set_poly(0xA0, 1, 40, 0, 0, 5);
  poly_colours(seg, poly, verts);
  EXPECT_EQ(fill(), 49);
}

// ---- poly_fill -------------------------------------------------------------------

TEST_P(Camera, PolyFillHandsTheCountsPointsToTheDriver) {
  kit::R3dScene sc({.id = GetParam()});
  kit::GfxCapture cap;
  const uint32_t s = sc.st();
  lin_wr16(s + 0xA4F, 0);
  poly_fill();
  EXPECT_TRUE(cap.calls().empty());
  const int16_t xs[] = {5, 100, 30}, ys[] = {7, 8, 150};
  for (int i = 0; i < 3; ++i) {
    lin_wr16(s + 0xC77 + 2 * i, static_cast<uint16_t>(xs[i]));
    lin_wr16(s + 0xC9F + 2 * i, static_cast<uint16_t>(ys[i]));
  }
  lin_wr16(s + 0xA4F, 3);
  ds_wr8(layout_var(G_drv_fill_col), 33);
  poly_fill();
  ASSERT_EQ(cap.calls().size(), 1u);
  const kit::GfxCall& c = cap.calls()[0];
  EXPECT_EQ(c.args[0], 3);
  EXPECT_EQ(c.args[1], layout_var(G_poly_x));
  EXPECT_EQ(c.args[2], layout_var(G_poly_y));
  EXPECT_EQ(c.xs, (std::vector<int16_t>{5, 100, 30}));
  EXPECT_EQ(c.ys, (std::vector<int16_t>{7, 8, 150}));
  EXPECT_EQ(c.fill_col, 33);
  EXPECT_EQ(var16(G_poly_n), 3);
  // A three-vertex polygon never reaches the bitmap drawer.
  cap.clear();
  poly_fill_bitmap4(0, 0);
  EXPECT_TRUE(cap.calls().empty());
}

// A polygon of four corners drawn as a bitmap names its sprite by the
// colour pair: bytes 1 and 2 (low, high) with a DAC, else bytes 3 and 4.
// The sprites are 0-3 of slot 0; 257 (high byte 1) names no frame.
struct FourCorners : Colours {};
INSTANTIATE_TEST_SUITE_P(Programs, FourCorners, ::testing::Values(PROG_LM),
                         [](const auto&) { return "Shell"; });

TEST_P(FourCorners, SpriteOfTheColourPairByDacFlag) {
  const uint16_t set = kit::plant_frames({{20, 10}, {16, 16}, {8, 30}, {12, 12}});
  kit::set_sprite_slot(0, set, 4);
  auto frame = [set](int k) { return static_cast<int32_t>(ds_rd16(static_cast<uint16_t>(set + 2 * k))); };
  const uint32_t s = sc.st();
  const int16_t xs[] = {10, 40, 40, 10}, ys[] = {10, 12, 30, 28};
  for (int i = 0; i < 4; ++i) {
    lin_wr16(s + 0xC77 + 2 * i, static_cast<uint16_t>(xs[i]));
    lin_wr16(s + 0xC9F + 2 * i, static_cast<uint16_t>(ys[i]));
  }
  lin_wr16(s + 0xA4F, 4);
  struct Row {
    uint8_t dac, b1, b2, b3, b4;
    int sprite;  // -1: nothing drawn
  };
  const Row rows[] = {
      {1, 2, 0, 3, 0, 2},
      {0, 2, 0, 3, 0, 3},
      {1, 1, 1, 3, 0, -1},  // 0101h = 257
      {0, 2, 0, 1, 1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("dac " + std::to_string(r.dac) + " pair " + std::to_string(r.b1) + "," + std::to_string(r.b2) +
                 " / " + std::to_string(r.b3) + "," + std::to_string(r.b4));
    kit::GfxCapture cap;
    ds_wr8(layout_var(G_drv_dac_flag), r.dac);
    set_poly(0x10, r.b1, r.b2, r.b3, r.b4, 0);
    poly_fill_bitmap4(seg, poly);
    EXPECT_EQ(var16(G_poly_n), 4);
    if (r.sprite < 0) {
      EXPECT_TRUE(cap.calls().empty());
      continue;
    }
    ASSERT_EQ(cap.calls().size(), 1u);
    const kit::GfxCall& c = cap.calls()[0];
    EXPECT_EQ(c.kind, kit::GfxKind::bitmap_quad);
    EXPECT_EQ(c.args, (std::vector<int32_t>{frame(r.sprite), layout_var(G_poly_x), layout_var(G_poly_y)}));
    EXPECT_EQ(c.xs, (std::vector<int16_t>{10, 40, 40, 10}));
    EXPECT_EQ(c.ys, (std::vector<int16_t>{10, 12, 30, 28}));
  }
}

}  // namespace

}  // namespace test_world_r3d_camera
