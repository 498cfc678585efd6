// The viewer's 3D scenes on the shell rig with the kit's files: scene
// files of every length (a partial record is no object, none allocates
// nothing), the instances filled from the records, the priority order and
// its count, the distance order of the rest, the viewing distance in
// 16-bit shifts, and the loader's stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_shell.h"
#include "kit/kit_viewer.h"
#include "shell/draw.h"
#include "shell/threed.h"
#include "world/render_view.h"
#include "world/shape_access.h"
#include "world/shape_table.h"

namespace test_shell_threed {

namespace {

using kit::SceneObject;
using kit::ViewerFiles;
using kit::ViewerScene;

struct Threed : ::testing::Test {
  kit::ShellRig rig;
  ViewerScene scene{rig};

  // The model (one shape of the radius) loaded as type 0 of mode aircraft.
  void open(uint8_t aircraft = 1, int16_t radius = 50) {
    scene.model_names({"BOX"});
    scene.put_table(ViewerFiles::model("BOX"), {kit::simple_shape(radius)});
    ts_init(2, 1);
    view3d_init(0, aircraft);
    ASSERT_EQ(view3d_load_model(0, 10), 1);
  }
  // The field scene from the shapes and the file's bytes.
  void field(const std::vector<kit::ShapeDef>& shapes, const kit::Bytes& objects) {
    scene.put_table(ViewerFiles::FIELD_SHAPES, shapes);
    scene.put_file(ViewerFiles::FIELD_OBJECTS, objects);
    view3d_load_scene(V3_SCENE_FIELD);
  }
  static int16_t count() { return static_cast<int16_t>(ds_rd16(LM_V3_COUNT)); }
  static uint16_t ordered(int i) { return ds_rd16(static_cast<uint16_t>(ds_rd16(LM_V3_ORDER) + 2 * i)); }
  static int16_t id_of(uint16_t inst) { return static_cast<int16_t>(ds_rd16(inst)); }
  static int32_t y_of(uint16_t inst) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(inst + 6))); }
};

TEST_F(Threed, AFileShorterThanARecordHasNoObjectsAndAllocatesNothing) {
  open();
  const std::vector<SceneObject> three = {{.shape = 0, .pos = {1, 2, 3}}, {.shape = 1}, {.shape = 0}};
  const struct {
    size_t records, tail;
    int16_t n;
  } cases[] = {{0, 0, 0}, {0, 19, 0}, {1, 0, 1}, {1, 19, 1}, {3, 0, 3}};
  for (const auto& c : cases) {
    const std::vector<SceneObject> objs(three.begin(), three.begin() + static_cast<long>(c.records));
    field({kit::simple_shape(5), kit::simple_shape(6)}, kit::scene_file(objs, c.tail));
    EXPECT_EQ(count(), c.n) << c.records << "+" << c.tail;
    if (c.n == 0) {
      EXPECT_EQ(ds_rd16(LM_V3_ORDER), 0);
      EXPECT_EQ(ds_rd16(LM_V3_INSTANCES), 0);
      EXPECT_EQ(ds_rd32(LM_V3_DISTANCES), 0u);
      view3d_sort_scene();  // nothing to order
    }
    view3d_unload_scene();
  }
}

TEST_F(Threed, TheInstancesTakeTheRecordsWithTheSceneStateBytes) {
  open();
  const SceneObject o{.shape = 1, .angles = {0x100, -2, 0x7FFF}, .pos = {-70000, 80000, 123}};
  field({kit::simple_shape(5), kit::simple_shape(6)}, kit::scene_file({o}));
  ASSERT_EQ(count(), 1);
  const uint16_t inst = ordered(0);
  EXPECT_EQ(inst, ds_rd16(LM_V3_INSTANCES));
  EXPECT_EQ(id_of(inst), 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(inst + 14 + 2 * k))), o.angles[static_cast<size_t>(k)]);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(inst + 2 + 4 * k))), o.pos[static_cast<size_t>(k)]);
  }
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(inst + 20)), LM_V3_STATE_SCENE);
  view3d_unload_scene();
}

TEST_F(Threed, HigherPrioritiesComeFirstAndTheirCountIsKept) {
  open();
  // Scene shapes 0..5 with these priorities; objects use each once.
  const uint8_t pri[] = {0, 5, 0, 9, 5, 0};
  std::vector<kit::ShapeDef> shapes;
  std::vector<SceneObject> objs;
  for (uint16_t k = 0; k < 6; ++k) {
    shapes.push_back(ViewerScene::shape_with_priority(pri[k]));
    objs.push_back({.shape = k});
  }
  field(shapes, kit::scene_file(objs));
  ASSERT_EQ(count(), 6);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(shape_subclass(id_of(ordered(i))));
  EXPECT_EQ(got, (std::vector<int>{9, 5, 5, 0, 0, 0}));
  EXPECT_EQ(ds_rd16(LM_V3_PRIORITIZED), 3);
  view3d_unload_scene();
}

TEST_F(Threed, TheUnprioritizedAreOrderedFarthestFirstTheFirstOfEqualsFirst) {
  open();
  // One prioritized object, then four of priority 0 along y from the eye
  // at the origin: 100, 400, 400 (the later record), 200.
  std::vector<kit::ShapeDef> shapes = {ViewerScene::shape_with_priority(7), ViewerScene::shape_with_priority(0)};
  std::vector<SceneObject> objs = {{.shape = 0, .pos = {0, 50, 0}}};
  for (int32_t y : {100, 400, 400, 200}) objs.push_back({.shape = 1, .pos = {0, y, 0}});
  field(shapes, kit::scene_file(objs));
  ASSERT_EQ(ds_rd16(LM_V3_PRIORITIZED), 1);
  // The priority sort may have put equal priorities in any order: the
  // first of the two at 400 is the one earlier in the pointer array.
  uint16_t first400 = 0;
  for (int i = 1; i < 5 && first400 == 0; ++i)
    if (y_of(ordered(i)) == 400) first400 = ordered(i);
  view3d_sort_scene();
  std::vector<int32_t> ys;
  for (int i = 0; i < 5; ++i) ys.push_back(y_of(ordered(i)));
  EXPECT_EQ(ys, (std::vector<int32_t>{50, 400, 400, 200, 100}));
  EXPECT_EQ(ordered(1), first400);
  view3d_unload_scene();

  // A single object of priority 0 is left where it is.
  field(shapes, kit::scene_file({{.shape = 1, .pos = {0, 10, 0}}, {.shape = 0, .pos = {0, 900, 0}}}));
  const uint16_t before = ordered(1);
  view3d_sort_scene();
  EXPECT_EQ(ordered(1), before);
  view3d_unload_scene();
}

TEST_F(Threed, TheViewingDistanceShiftsSixteenBits) {
  const struct {
    int16_t radius, width, want;
  } cases[] = {
      {50, 320, 16},       // c = 20: 1 + 5 + 10
      {1000, 100, 1040},   // c = 1280: 80 + 320 + 640
      {32000, 1, -26624},  // c = 4096000, low word 8000h: -2048 - 8192 - 16384
      {50, 0, 0},          // no window width: no distance
  };
  for (const auto& c : cases) {
    open(1, c.radius);
    lm_set_cur_rect({0, 0, c.width, 100});
    EXPECT_EQ(view3d_distance(), c.want) << c.radius << "/" << c.width;
    view3d_unload_model();
    view3d_done();
    ts_done();
  }
}

TEST_F(Threed, ShipModeLoadsNoScene) {
  open(0);
  view3d_load_scene(V3_SCENE_NONE);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(ds_rd32(LM_V3_SCENE_TABLE), 0u);
  view3d_sort_scene();
}

TEST_F(Threed, MissingFilesAndAnOversizedSceneStop) {
  open();
  const std::string mod = kit::lm_module_text(0x4E87);
  kit::LmStop s = kit::lm_stop([] { view3d_load_scene(V3_SCENE_FIELD); });
  EXPECT_TRUE(s.asserted);
  EXPECT_EQ(s.module + ":" + std::to_string(s.line), mod + ":231");
  scene.put_table(ViewerFiles::FIELD_SHAPES, {kit::simple_shape(5)});
  s = kit::lm_stop([] { view3d_load_scene(V3_SCENE_FIELD); });
  EXPECT_EQ(s.module + ":" + std::to_string(s.line), mod + ":237");
  // 3,300 records: 22 bytes each would wrap a 16-bit size; the allocator
  // refuses instead.
  scene.put_file(ViewerFiles::FIELD_OBJECTS, kit::scene_file(std::vector<SceneObject>(3300)));
  s = kit::lm_stop([] { view3d_load_scene(V3_SCENE_FIELD); });
  EXPECT_EQ(s.module + ":" + std::to_string(s.line), kit::lm_module_text(0x4E8B) + ":208");
}

}  // namespace

}  // namespace test_shell_threed
