// The part drawers at the graphics capture: culling by kind and facing,
// lighting from behind, the vertex cache, near clipping, the shadow's
// flattening and colour, mode 3's projection behind the near plane, and
// the 32-bit drawer; in both programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "enhanced/enh_render_hooks.h"
#include "kit/kit_layout.h"
#include "kit/kit_r3d.h"
#include "world/part_draw.h"
#include "world/vec_math.h"

namespace test_world_part_draw {

namespace {

using Pts = std::vector<std::pair<int, int>>;
Pts points(const kit::GfxCall& c) {
  Pts r;
  for (size_t i = 0; i < c.xs.size(); ++i) r.push_back({c.xs[i], c.ys[i]});
  return r;
}

// Faces: front kind 1, back kind 1, left kind 1, right kind 3, bottom kind
// 2, top kind 0 shaded with fill colour 40.
kit::CubeFaces cube_faces() {
  kit::CubeFaces f;
  f.flags = {0x81, 0x81, 0x81, 0x83, 0x82, 0xA0};
  f.colours = {40, 40, 3, 4};
  return f;
}

// A triangle kind 0 whose first vertex lies 200 nearer than the others.
kit::ShapeDef triangle() {
  kit::ShapeDef s = kit::simple_shape(300);
  kit::PartDef& p = s.lods[0].parts[0];
  p.verts = {{0, -200, 0}, {-100, 200, 0}, {100, 200, 50}, {0, 0, 0}};
  p.draws = {kit::DrawDef{0, {kit::PolyDef{0x80, {5, 6, 7, 8}, 3, {0, 1, 2}}}, {}}};
  return s;
}

struct PartDraw : ::testing::TestWithParam<int> {
  kit::R3dScene sc{{.id = GetParam(), .shapes = {kit::cube_shape(100, 0, cube_faces()), triangle(),
                                                 kit::cube_shape(100, 4, cube_faces())}}};
  kit::GfxCapture cap;
  void SetUp() override {
    // Shade class 1 for colour 40; offsets level + 100.
    lin_wr16(sc.st() + 0x21EC, sc.table256([](int c) { return c == 40 ? 1 : 0; }));
    kit::plant_shading([](int, int level) { return static_cast<uint8_t>(level + 100); });
    // The light straight up.
    lin_wr16(sc.nl() + 8, 0);
    lin_wr16(sc.nl() + 10, 0);
    lin_wr16(sc.nl() + 12, 512);
  }
};
INSTANTIATE_TEST_SUITE_P(Programs, PartDraw, ::testing::Values(PROG_KV, PROG_LM),
                         [](const auto& p) { return p.param == PROG_KV ? "Flight" : "Shell"; });

// The cube 1000 ahead: the front faces the eye; the back, left and right
// (kind 1 and 3) face away and are culled; the bottom is kind 2; the top
// (kind 0, shaded) faces away and is drawn lit from behind: its normal
// reversed gives level -16, offset 84.
TEST_P(PartDraw, CullingAndLightingFromBehind) {
  const uint16_t inst = sc.instance(0, {0, 1000, 0});
  part_draw16(sc.place_part(inst, 0, 0, 0));
  const auto polys = cap.polygons();
  ASSERT_EQ(polys.size(), 2u);
  // 100 x 128 / 900 = 14 and 100 x 128 / 1100 = 11.
  EXPECT_EQ(points(polys[0]), (Pts{{146, 114}, {174, 114}, {174, 86}, {146, 86}}));
  EXPECT_EQ(polys[0].draw_col, 40);
  EXPECT_EQ(polys[0].fill_col, 40);  // kind 1 with no shading bit
  EXPECT_EQ(points(polys[1]), (Pts{{146, 86}, {174, 86}, {171, 89}, {149, 89}}));
  EXPECT_EQ(polys[1].fill_col, 40 + 84);
  EXPECT_EQ(polys[1].draw_col, 40 + 84);  // the outline was the fill colour
  EXPECT_EQ(polys[1].fill_on, 1);
}

// Parts sharing a vertex table transform each vertex once: a second draw
// with the cache kept reads the projected slots as they are; a cleared
// cache transforms again.
TEST_P(PartDraw, SharedVertexTableIsTransformedOnce) {
  const uint16_t inst = sc.instance(0, {0, 1000, 0});
  const far_ptr payload = sc.place_part(inst, 0, 0, 0);
  part_draw16(payload);
  lin_wr16(sc.st() + 0x1311, 0);  // vertex 0's projected x
  cap.clear();
  part_draw16(payload);
  EXPECT_EQ(points(cap.polygons().at(0)), (Pts{{160, 114}, {174, 114}, {174, 86}, {146, 86}}));
  lin_wr16(sc.st() + 0x9A2, 0);
  cap.clear();
  part_draw16(payload);
  EXPECT_EQ(points(cap.polygons().at(0)), (Pts{{146, 114}, {174, 114}, {174, 86}, {146, 86}}));
}

// The triangle at 300: its first vertex lies at depth 100, behind the
// near plane (128): the near clip makes a quadrilateral. Mode 3 projects
// that vertex as it is.
TEST_P(PartDraw, NearClipInTheDrawerAndMode3) {
  const uint16_t inst = sc.instance(1, {0, 300, 0});
  part_draw16(sc.place_part(inst, 0, 0, 0));
  ASSERT_EQ(cap.polygons().size(), 1u);
  // Crossings 28/400 of the way: (7, 3) and (-7, 0).
  EXPECT_EQ(points(cap.polygons()[0]), (Pts{{167, 97}, {153, 100}, {135, 100}, {185, 88}}));
  EXPECT_EQ(cap.polygons()[0].draw_col, 5);
  EXPECT_EQ(cap.polygons()[0].fill_col, 6);
  cap.clear();
  part_draw16s(sc.place_part(inst, 0, 0, 3));
  ASSERT_EQ(cap.polygons().size(), 1u);
  EXPECT_EQ(points(cap.polygons()[0]), (Pts{{160, 100}, {135, 100}, {185, 88}}));
  // Everything behind: nothing drawn.
  cap.clear();
  const uint16_t close = sc.instance(1, {0, -300, 0});
  part_draw16(sc.place_part(close, 0, 0, 0));
  EXPECT_TRUE(cap.polygons().empty());
}

// Mode 3 shifts the rotated vertex by the drawers' shift (+9AAh).
TEST_P(PartDraw, Mode3ShiftsVertices) {
  const uint16_t inst = sc.instance(1, {0, 300, 0});
  const far_ptr payload = sc.place_part(inst, 0, 0, 3);
  lin_wr16(sc.st() + 0x9AA, static_cast<uint16_t>(-1));
  part_draw16s(payload);
  // Vertices halved: (0, 200, 0), (-50, 400, 0), (50, 400, 25).
  EXPECT_EQ(points(cap.polygons().at(0)), (Pts{{160, 100}, {144, 100}, {176, 92}}));
}

// The shadow: flattened onto the object's height, every polygon but kind 2
// drawn without a facing test in the shadow colour.
TEST_P(PartDraw, ShadowIsFlatAndInTheShadowColour) {
  ds_wr8(layout_var(G_shadow_colour), 77);
  const uint16_t inst = sc.instance(0, {0, 1000, -200});
  part_draw_shadow(sc.place_part(inst, 0, 0, 0));
  const auto polys = cap.polygons();
  ASSERT_EQ(polys.size(), 5u);
  for (const auto& p : polys) {
    EXPECT_EQ(p.draw_col, 77);
    EXPECT_EQ(p.fill_col, 77);
    EXPECT_EQ(p.fill_on, 1);
    // -200 x 128 / 900 = -28 and / 1100 = -23.
    for (int16_t y : p.ys) EXPECT_TRUE(y == 128 || y == 123) << y;
  }
}

// The 32-bit drawer: the cube of size shift 4 (±1600) 100000 ahead. The
// vertices are v << 4 plus the position, with the carry of the rotation's
// last shift step (z's: 1 for a negative z) added into x; projected
// through the scaling routine.
TEST_P(PartDraw, Draw32TransformsInFullWords) {
  const uint16_t inst = sc.instance(2, {0, 100000, 0});
  const far_ptr payload = sc.place_part(inst, 0, 0, 2);
  part_draw32(payload);
  const uint32_t s = sc.st();
  auto eye = [&](uint32_t lo, uint32_t hi, int e) {
    return static_cast<int32_t>(uint32_t{lin_rd16(s + lo + 2u * e)} | uint32_t{lin_rd16(s + hi + 2u * e)} << 16);
  };
  // Corner 0 (-100, -100, -100): x -1600 + carry 1, depth 98400, z -1600.
  EXPECT_EQ(eye(0xD17, 0x17AD, 0), -1599);
  EXPECT_EQ(eye(0xF15, 0x19AB, 0), 98400);
  EXPECT_EQ(eye(0x1113, 0x1BA9, 0), -1600);
  EXPECT_EQ(eye(0xD17, 0x17AD, 1), 1601);
  EXPECT_EQ(eye(0xD17, 0x17AD, 5), 1600);
  EXPECT_EQ(eye(0xD17, 0x17AD, 4), -1600);
  const uint32_t t = near_lin(stk_alloc(8));
  auto screen = [&](int32_t x, int32_t z, int32_t y) {
    lin_wr32(t, static_cast<uint32_t>(x));
    lin_wr32(t + 4, static_cast<uint32_t>(z));
    r3d_proj32(t, t + 4, y, 128);
    return std::pair<int, int>{160 + static_cast<int32_t>(lin_rd32(t)), 100 - static_cast<int32_t>(lin_rd32(t + 4))};
  };
  const auto polys = cap.polygons();
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(points(polys[0]),
            (Pts{screen(-1599, -1600, 98400), screen(1601, -1600, 98400), screen(1600, 1600, 98400), screen(-1600, 1600, 98400)}));
}

// Kind 2 polygons draw nothing in any drawer.
TEST_P(PartDraw, KindTwoDrawsNothingAtAll) {
  const uint16_t inst = sc.instance(0, {0, 1000, 0});
  const far_ptr payload = sc.place_part(inst, 0, 0, 0);
  const uint16_t first = far_rd16(payload + 2);
  for (uint16_t k = 0; k < 6; ++k) fp_wr8(far_seg(payload), static_cast<uint16_t>(first + 8 * k), 0x82);
  part_draw16(payload);
  part_draw16s(payload);
  part_draw_shadow(payload);
  part_draw32(sc.place_part(inst, 0, 0, 1));
  EXPECT_TRUE(cap.calls().empty());
}

// A driver or shadow variable that the running program lacks stops the
// game through the layout's absent report.
TEST_P(PartDraw, AnAbsentVariableStops) {
  const uint16_t inst = sc.instance(0, {0, 1000, 0});
  const far_ptr payload = sc.place_part(inst, 0, 0, 0);
  for (int missing : {G_shadow_colour, G_drv_fill_col}) {
    layout_table t = *prog_layout;
    layout_set_var(t, missing, LAYOUT_ENTRY_ABSENT);
    kit::UseLayout use(&t);
    const kit::Stop stop = sc.game().run([&] {
      if (missing == G_shadow_colour)
        part_draw_shadow(payload);
      else
        part_draw16(payload);
    });
    EXPECT_NE(stop.fatal.find(std::string("shared global ") + layout_g_names[missing] + " is not part of"), std::string::npos)
        << stop.fatal;
  }
}

}  // namespace

}  // namespace test_world_part_draw
