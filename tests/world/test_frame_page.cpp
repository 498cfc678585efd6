// One busy frame drawn end to end in the flight program's order (effects'
// reference, shadows, gun flashes, the 3D view, palette effects) into the
// 320 x 200 page: statics, two dated groups, a field group, planes, ships,
// a far plane as a dot and effects. The page's checksum guards against
// regressions (its value comes from this implementation; the picture was
// looked at once: VRNH_DUMP_PNG=<folder> writes it there); what makes it
// meaningful is checked from the fixture: which kinds went into the depth
// list, the sky above and the ground below the centre line, each object's
// colours at its projected place, and the far dot's single pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/mem.h"
#include "sim/object_rec.h"
#include "world/fx_pool.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "kit/kit_frame.h"
#include "kit/kit_pages.h"
#include "kit/kit_r3d_shapes.h"
#include "kit/kit_scene.h"

namespace test_world_frame_page {

namespace {

using kit::V3;

constexpr int16_t STATIC_SHAPE = 0, PLANE_SHAPE = 1, SHIP_SHAPE = 2, ITEM_SHAPE = 3, TILE_SHAPE = 4, EFFECT_SHAPE = 5;
constexpr int32_t EYE_Z = 300;
constexpr int ZOOM_SHIFT = 7, CENTRE_X = 160, CENTRE_Y = 100;
constexpr uint8_t FAR_DOT_COLOUR = 77;  // the kit's aircraft type

// A cube of half-size h whose faces are drawn in colours a and b.
kit::ShapeDef cube(int16_t h, uint8_t a, uint8_t b) {
  kit::CubeFaces f;
  f.colours = {a, b, a, b};
  return kit::cube_shape(h, 0, f);
}

kit::TargetGroup dated(uint16_t id, int32_t x, int32_t y, uint16_t state) {
  kit::TargetGroup g{.id = id, .targets = {{1, {{x, y, 0}}}}};
  g.lists234[1] = {{100, state}};  // from day 100 on
  return g;
}

// Macro 0: a row of three ITEM_SHAPE items; macro 1: a field tile of steps
// 500 with one TILE_SHAPE item 100 in. The items' misc types (indexed by
// their shapes): ITEM_SHAPE a dated item (class 12), TILE_SHAPE a plain
// one. The row's origin lies far away so that its groups pass the size
// test from anywhere near.
kit::SceneWorld busy_world() {
  kit::SceneWorld w;
  w.shapes = {cube(100, 20, 30), cube(40, 40, 50), cube(150, 60, 70),
              cube(30, 80, 90),  cube(60, 100, 110), cube(20, 120, 130)};
  w.macros = {{"ROW",
               {1000000, 0, 0},
               {{.shape = ITEM_SHAPE, .offset = {0, 0, 0}},
                {.shape = ITEM_SHAPE, .offset = {150, 0, 0}},
                {.shape = ITEM_SHAPE, .offset = {300, 0, 0}}}},
              {"TILE", {500, 500, 0}, {{.shape = TILE_SHAPE, .offset = {100, 100, 0}}}}};
  w.misc_types = {{0, 0}, {0, 0}, {0, 0}, {12, ITEM_SHAPE}, {0, TILE_SHAPE}};
  w.statics = {{.id = STATIC_SHAPE, .pos = {-1500, 4000, 0}},
               {.id = STATIC_SHAPE, .pos = {1800, 5000, 0}},
               {.id = STATIC_SHAPE, .pos = {-300, 9000, 0}}};
  w.groups = {{.id = 0x8000, .pos = {-900, 2500, 0}},
              {.id = 0x8000, .pos = {700, 3000, 0}},
              {.id = 0xC001, .pos = {-1000, 3500, 0}, .extent = {2000, 1000, 0}}};
  w.targets = {dated(1, -900, 2500, 0), dated(2, 700, 3000, 2)};
  return w;
}

// Where the renderer puts a point relative to the eye (identity matrix,
// looking along +y, zoom shift 7, centre (160, 100)).
std::pair<int, int> project(V3 p) {
  const int32_t z = p[2] - EYE_Z;
  return {CENTRE_X + static_cast<int>((int64_t{p[0]} << ZOOM_SHIFT) / p[1]),
          CENTRE_Y - static_cast<int>((int64_t{z} << ZOOM_SHIFT) / p[1])};
}

struct FramePage : ::testing::Test {
  kit::FrameGame g{busy_world()};
  std::vector<uint8_t> page;
  uint8_t at(int x, int y) const { return page[static_cast<size_t>(y * 320 + x)]; }
  // The colours within r pixels of (x, y).
  std::set<int> near(std::pair<int, int> c, int r) const {
    std::set<int> out;
    for (int y = std::max(0, c.second - r); y <= std::min(199, c.second + r); ++y)
      for (int x = std::max(0, c.first - r); x <= std::min(319, c.first + r); ++x) out.insert(at(x, y));
    return out;
  }
  static bool any_of(const std::set<int>& got, std::initializer_list<int> want) {
    return std::any_of(want.begin(), want.end(), [&got](int c) { return got.count(c) != 0; });
  }
};

TEST_F(FramePage, BusyFrameDrawsItsGoldenPage) {
  const V3 planes[] = {{-400, 1500, 350}, {500, 1800, 600}, {250, 2600, 200}};
  const V3 far_plane = {1200, 12000, 900};  // 128 x to 256 x the plane's raw radius
  const V3 ships[] = {{2600, 7000, 0}, {-2600, 8000, 0}};
  const V3 effects[] = {{-150, 2000, 500}, {150, 2000, 500}};
  g.set_eye({0, 0, EYE_Z});
  for (const V3& p : planes) g.add_plane(p, PLANE_SHAPE);
  g.add_plane(far_plane, PLANE_SHAPE);
  for (const V3& p : ships) g.add_ship(p, SHIP_SHAPE);
  g.publish_lists();
  shadows_default();
  const uint16_t t = g.f().plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
  ds_wr16(t, DT_EFFECT);
  ds_wr16(static_cast<uint16_t>(t + FX_SHAPE), EFFECT_SHAPE);
  ds_wr16(static_cast<uint16_t>(t + FX_RANGE), 100);
  ds_wr16(static_cast<uint16_t>(t + FX_RADIUS), 35);
  const auto eye_pos = static_cast<uint16_t>(g.eye() + 2);
  fx_update_ref(eye_pos);
  fx_run();  // the simulation step: what it spawns lives into the next frame
  for (const V3& p : effects) {
    kit::put_lvec(static_cast<uint16_t>(t + FX_POS), p);
    ASSERT_NE(fx_spawn(t), 0u);
  }

  scene_force_rebuild();  // as at the mission's start
  kit::draw_frame(eye_pos, true);
  page = g.page();
  kit::dump_page_png("frame_busy", page);

  // Everything went into the depth list, by class word: the statics, the
  // field's eight items (tiles at x -1000, -500, 0, 500 and y 3500, 4000,
  // each item 100 in: class word 1801h), the rows of the damaged group
  // (kind 02h) and of the intact one (kind 10h), three planes, the far
  // plane's dot (8012h), two ships and the two effects.
  std::map<uint16_t, int> kinds;
  int statics = 0;
  for (const auto& [obj, key] : kit::depth_list()) {
    if (obj == g.scene().entry(0) || obj == g.scene().entry(1) || obj == g.scene().entry(2))
      ++statics;
    else
      ++kinds[far_rd16(obj)];
  }
  EXPECT_EQ(statics, 3);
  const std::map<uint16_t, int> want_kinds = {{0x1801, 8},
                                              {0x1802, 3},
                                              {0x1810, 3},
                                              {OBJ_CLASS_CREATED | DT_PLANE, 3},
                                              {FARDOT_CLASS_WORD, 1},
                                              {OBJ_CLASS_CREATED | DT_SHIP, 2},
                                              {DT_EFFECT, 2}};
  EXPECT_EQ(kinds, want_kinds);

  // Sky above the centre line, ground below it, at the left edge where no
  // object lies.
  const uint8_t sky = at(0, 0), ground = at(0, 199);
  EXPECT_NE(sky, ground);
  int split = -1;
  for (int y = 1; y < 200 && split < 0; ++y)
    if (at(0, y) != at(0, y - 1) && at(0, y) == ground) split = y;
  EXPECT_NEAR(split, CENTRE_Y, 1);

  // Each object's colours at its projected place.
  EXPECT_TRUE(any_of(near(project({-1500, 4000, 0}), 1), {20, 30}));
  for (const V3& p : planes) EXPECT_TRUE(any_of(near(project(p), 1), {40, 50})) << p[0];
  for (const V3& p : ships) EXPECT_TRUE(any_of(near(project(p), 1), {60, 70})) << p[0];
  for (const V3& p : effects) EXPECT_TRUE(any_of(near(project(p), 1), {120, 130})) << p[0];
  EXPECT_TRUE(any_of(near(project({-900, 2500, 0}), 1), {80, 90}));   // the intact row's first item
  EXPECT_TRUE(any_of(near(project({-900, 3600, 0}), 1), {100, 110}));  // the field's nearest left item

  // The far plane is one pixel of its aircraft's dot colour.
  EXPECT_EQ(std::count(page.begin(), page.end(), FAR_DOT_COLOUR), 1);
  EXPECT_TRUE(any_of(near(project(far_plane), 1), {FAR_DOT_COLOUR}));

  EXPECT_EQ(kit::page_checksum(page), 0x770F3A98u) << std::hex << kit::page_checksum(page);
}

}  // namespace

}  // namespace test_world_frame_page
