// Scene assembly: the frame's class limits, visibility by class, the static
// gather (rebuild, refresh, freeze, bounds, arena exhaustion, field tiles,
// layered statics), moving objects and the list's bounds, and the drawing
// of the depth list.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/codeptr.h"
#include "kit/kit_scene.h"
#include "world/area_file.h"
#include "world/fixed_math.h"
#include "world/flt_classes.h"
#include "world/macros.h"
#include "world/scene.h"

namespace test_world_scene {

namespace {

using kit::Lvec;
using kit::MacroMember;
using kit::SceneGame;
using kit::WorldGroup;
using kit::WorldObject;

// Shapes: 0 plain (class 0), 1 and 2 layers 2 and 5, 3 class 3, 4 class 4
// with a world radius above 4999999 (20000 << 8).
kit::ShapeDef big_shape() {
  kit::ShapeDef s = kit::simple_shape(20000, 8, 4);
  return s;
}
std::vector<kit::ShapeDef> shapes() {
  return {kit::scene_shape(10), kit::scene_shape(10, 0, 2), kit::scene_shape(10, 0, 5), kit::scene_shape(10, 3),
          big_shape()};
}

WorldObject at(uint16_t shape, int32_t x, int32_t y = 0, int32_t z = 0) {
  return {.id = shape, .pos = {x, y, z}};
}

// A visibility class planted in the loaded class table.
struct Cls {
  uint8_t valid = 1, mode = 0, hidden = 0;
  int16_t key = 0, dist = 0, high = 0, density = DENSITY_FULL;
};
void set_class(uint8_t c, const Cls& v) {
  const auto e = static_cast<uint16_t>(ds_rd16(KV_CLASS_TABLE) + c * VIS_SIZE);
  ds_wr8(static_cast<uint16_t>(e + VIS_VALID), v.valid);
  ds_wr8(static_cast<uint16_t>(e + VIS_MODE), v.mode);
  ds_wr8(static_cast<uint16_t>(e + VIS_HIDDEN), v.hidden);
  ds_wr16(static_cast<uint16_t>(e + VIS_KEY), static_cast<uint16_t>(v.key));
  ds_wr16(static_cast<uint16_t>(e + VIS_DIST), static_cast<uint16_t>(v.dist));
  ds_wr16(static_cast<uint16_t>(e + VIS_HIGH), static_cast<uint16_t>(v.high));
  ds_wr16(static_cast<uint16_t>(e + VIS_DENSITY), static_cast<uint16_t>(v.density));
}
int32_t class_limit(uint8_t c) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(ds_rd16(KV_CLASS_DIST) + 4 * c))); }
void set_class_limit(uint8_t c, int32_t v) {
  ds_wr32(static_cast<uint16_t>(ds_rd16(KV_CLASS_DIST) + 4 * c), static_cast<uint32_t>(v));
}

std::vector<far_ptr> objects(const std::vector<std::pair<far_ptr, int32_t>>& l) {
  std::vector<far_ptr> o;
  for (const auto& e : l) o.push_back(e.first);
  return o;
}

TEST(SceneBegin, SetsModeZeroLimitsByAltitudeAndEmptiesTheArena) {
  SceneGame s({.shapes = shapes()});
  struct Case {
    int32_t eye_z;
    int16_t near_d, far_d;
    int32_t want;
  };
  const Case cases[] = {
      {0, 10, 50, 10000},
      {40000, 10, 50, 22000},                // a = 10000: 10 + (40 x 10000 >> 15)
      {400000, 10, 50, 49000},               // a capped at 7FFFh
      {-65536, 30000, -30000, -5536 * 1000}, // 60000 truncated to 16 bits before x 1000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eye_z);
    set_class(3, {.dist = c.near_d, .high = c.far_d});
    set_class(5, {.mode = 1, .dist = c.near_d, .high = c.far_d});
    set_class(6, {.valid = 0, .dist = c.near_d, .high = c.far_d});
    set_class_limit(5, 77);
    set_class_limit(6, 88);
    s.eye_at({0, 0, c.eye_z});
    ds_wr16(KV_ARENA30_BOTTOM, 60);
    scene_begin(s.view());
    EXPECT_EQ(ds_rd16(KV_SCENE_VIEW), s.view());
    EXPECT_EQ(class_limit(3), c.want);
    EXPECT_EQ(class_limit(5), 77);
    EXPECT_EQ(class_limit(6), 88);
    EXPECT_EQ(ds_rd16(KV_ARENA30_BOTTOM), 0);
  }
}

TEST(ClassVisible, FollowsItsFiveRules) {
  SceneGame s({.shapes = shapes()});
  scene_begin(s.view());
  const far_ptr obj3 = s.mover(1, 3, {0, 0, 0});
  const far_ptr big = s.mover(1, 4, {0, 0, 0});
  const far_ptr pos = obj3 + 4;
  struct Case {
    const char* what;
    Cls cls;
    far_ptr obj;
    uint32_t d;
    int16_t is_static;
    int32_t floor;
    bool want;
  };
  // Zoom 7: log_key(10) + 700h - log_key(2) against the key.
  const auto size = static_cast<int16_t>(log_key(10) + 0x700 - log_key(2));
  const Case cases[] = {
      {"not valid", {.valid = 0, .hidden = 1}, obj3, 999999, 1, 0, true},
      {"hidden", {.hidden = 1}, obj3, 0, 1, 0, false},
      {"size key above the limit", {.mode = 1, .key = static_cast<int16_t>(size - 1)}, obj3, 2, 1, 0, true},
      {"size key at the limit", {.mode = 1, .key = size}, obj3, 2, 1, 0, false},
      {"distance less radius below the limit", {}, obj3, 1009, 1, 0, true},
      {"distance less radius at the limit", {}, obj3, 1010, 1, 0, false},
      {"big static below the floor", {}, big, 5120000 + 4999, 1, 5000, true},
      {"big mover: no floor", {}, big, 5120000 + 4999, 0, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint8_t cls = c.obj == big ? 4 : 3;
    set_class(cls, c.cls);
    set_class_limit(cls, 1000);
    ds_wr32(KV_SCENE_FLOOR, static_cast<uint32_t>(c.floor));
    EXPECT_EQ(class_visible(c.obj, c.d, pos, c.is_static), c.want);
  }
}

TEST(ClassVisible, DensityTestRepeatsItsAnswerOnAPlantedTable) {
  SceneGame s({.shapes = shapes()});
  scene_begin(s.view());
  SceneGame::plant_rng([](int i) { return static_cast<uint16_t>(0xFC00 | (i * 4)); });  // & 3FFh: 4i
  set_class(3, {.density = 500});
  set_class_limit(3, 1000000);
  const far_ptr obj = s.mover(1, 3, {0, 0, 0});
  for (int32_t x : {0, 1, 0x70, 0x7F, 0xF0, 0x1234, -5}) {
    SCOPED_TRACE(x);
    far_wr32(obj + 4, static_cast<uint32_t>(x));
    far_wr32(obj + 8, 0x11);
    uint8_t xr = 0;
    for (int b = 0; b < 12; ++b) xr ^= far_rd8(obj + 4 + static_cast<uint32_t>(b));
    const int index = xr + 13;
    const bool want = 500 >= ((index & 0xFF) * 4 & 0x3FF);
    EXPECT_EQ(class_visible(obj, 10, obj + 4, 0), want);
    EXPECT_EQ(ds_rd16(KV_RNG_INDEX), index);
    EXPECT_EQ(class_visible(obj, 10, obj + 4, 0), want);
  }
}

// ---- The static gather ---------------------------------------------------------

TEST(SceneGather, RebuildsAfter7500OrOnDemandAndElseRefreshes) {
  // A near; B just past 2,000,000 from the origin.
  SceneGame s({.shapes = shapes(), .statics = {at(0, 0), at(0, 2005000)}});
  const far_ptr a = s.entry(0), b = s.entry(1);
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  EXPECT_EQ(kit::depth_list(), (std::vector<std::pair<far_ptr, int32_t>>{{a, 0}}));
  EXPECT_EQ(ds_rd16(KV_SCENE_REBUILD), 0);

  // 7000 on: B is in range now but only the keys change.
  s.eye_at({7000, 0, 0});
  scene_gather_static(0);
  EXPECT_EQ(kit::depth_list(), (std::vector<std::pair<far_ptr, int32_t>>{{a, 7000}}));
  // The freeze countdown: any distance without a rebuild.
  s.eye_at({100000, 0, 0});
  scene_gather_static(3);
  EXPECT_EQ(kit::depth_list(), (std::vector<std::pair<far_ptr, int32_t>>{{a, 100000}}));
  // On demand.
  s.eye_at({7000, 0, 0});
  scene_force_rebuild();
  scene_gather_static(3);
  EXPECT_EQ(objects(kit::depth_list()), (std::vector<far_ptr>{b, a}));
  // Past 7500 from the last movement rebuild (3688h still the origin).
  s.eye_at({7501, 0, 0});
  EXPECT_EQ(scene_eye_moved(s.view()), 1);
  EXPECT_EQ(scene_eye_moved(s.view()), 0);  // 3688h moved along
  s.eye_at({15002, 0, 0});
  scene_gather_static(0);
  EXPECT_EQ(objects(kit::depth_list()), (std::vector<far_ptr>{b, a}));
  s.eye_at({2100000, 0, 0});
  scene_gather_static(0);
  EXPECT_EQ(objects(kit::depth_list()), (std::vector<far_ptr>{b}));
}

TEST(SceneGather, LayeredStaticsComeFirstInTreeOrderThenTheDistanceStatics) {
  SceneGame s({.shapes = shapes(), .statics = {at(0, 100), at(1, 50), at(2, 60), at(0, 300), at(1, 70)}});
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  EXPECT_EQ(ds_rd16(KV_SCENE_LAYERED), 3);
  EXPECT_EQ(ds_rd16(KV_SCENE_DISTANT), 2);
  // Layer 5, then the two of layer 2 later first; only the object
  // pointers are rewritten, the keys stay in gather order. The distance
  // statics follow from the back in reverse gather order.
  EXPECT_EQ(kit::depth_list(), (std::vector<std::pair<far_ptr, int32_t>>{
                                   {s.entry(2), 2}, {s.entry(4), 5}, {s.entry(1), 2}, {s.entry(3), 300}, {s.entry(0), 100}}));
}

TEST(SceneGather, StaticPartStopsAt150AndTheListAt250) {
  std::vector<WorldObject> many;
  for (int i = 0; i < 200; ++i) many.push_back(at(0, i));
  SceneGame s({.shapes = shapes(), .statics = many});
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  EXPECT_EQ(ds_rd16(KV_DEPTH_COUNT), 150);
  EXPECT_EQ(ds_rd16(KV_SCENE_DISTANT), 150);
  EXPECT_EQ(kit::depth_list().back().first, s.entry(0));
  const far_ptr m = s.mover(3, 0, {5, 0, 0});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(list_add(m, i), 1);
  EXPECT_EQ(list_add(m, 1), 0);
  EXPECT_EQ(scene_add_dynamic(m), 0);
  EXPECT_EQ(ds_rd16(KV_DEPTH_COUNT), 250);
}

// Groups: macro 0 has 30 plain items on a line; macro 1 is a field tile.
std::vector<kit::MacroGroup> macros(int items) {
  std::vector<MacroMember> line;
  for (int i = 0; i < items; ++i) line.push_back({.shape = 0, .offset = {i, 0, 0}});
  // The line's origin lies far from the reference point, so that its
  // groups pass the size test from anywhere near.
  return {{"LINE", {1000000, 0, 0}, line}, {"TILE", {500, 500, 0}, {{.shape = 0, .offset = {100, 100, 0}}}},
          {"OUT", {500, 500, 0}, {{.shape = 0, .offset = {5000, 0, 0}}}}};
}

TEST(SceneGather, TinyArenaWith300CandidatesKeepsWhatItGathered) {
  std::vector<WorldGroup> groups;
  for (int g = 0; g < 10; ++g) groups.push_back({.id = 0x8000, .pos = {1000 * g, 0, 0}});
  groups.push_back({.id = 0xC001, .pos = {0, 0, 0}, .extent = {1000, 1000, 0}});
  SceneGame s({.shapes = shapes(), .macros = macros(30), .statics = {at(0, 5)}, .groups = groups});
  for (uint16_t mark : {uint16_t{10 * 30 + 1}, uint16_t{0x2000}}) {
    SCOPED_TRACE(mark);
    ds_wr16(KV_ARENA30_MARK, mark);
    scene_begin(s.view());
    scene_force_rebuild();
    scene_gather_static(0);
    const auto list = kit::depth_list();
    const size_t want = mark < 0x2000 ? 1 + 10 : 150;
    ASSERT_EQ(list.size(), want);
    EXPECT_EQ(list.back().first, s.entry(0));  // the static, gathered first
    const uint32_t base = far_lin(ds_rd32(KV_RECORD_ARENA));
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      const uint32_t lin = far_lin(list[i].first);
      EXPECT_GE(lin, base);
      EXPECT_LT(lin + 30, base + mark);
      const far_ptr group = far_rd32(list[i].first + XREC_GROUP);
      EXPECT_EQ(far_rd16(list[i].first), 0x1800 | far_rd8(group));  // the group's kind, 18h
    }
    while (list_add(s.entry(0), 0) == 1) {
    }
    EXPECT_EQ(ds_rd16(KV_DEPTH_COUNT), 250);
  }
}

TEST(SceneGather, FieldGroupPlacesOnlyTheTilesInsideItsRectangle) {
  SceneGame s({.shapes = shapes(),
               .macros = macros(1),
               .groups = {{.id = 0xC001, .pos = {100000, 0, 0}, .extent = {1000, 1000, 0}},
                          {.id = 0xC002, .pos = {103000, 0, 0}, .extent = {1000, 1000, 0}}}});
  s.eye_at({101000, 0, 300});
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  // Tiles at x0 and x0 + 500 in both axes, each item 100 in: four records
  // of class 1801h; macro 2's item lies outside every tile's rectangle.
  const auto list = kit::depth_list();
  ASSERT_EQ(list.size(), 4u);
  std::vector<Lvec> where;
  for (const auto& [obj, key] : list) {
    EXPECT_EQ(far_rd16(obj), XREC_FIELD_CLASS);
    where.push_back({static_cast<int32_t>(far_rd32(obj + 4)), static_cast<int32_t>(far_rd32(obj + 8)), 0});
  }
  std::sort(where.begin(), where.end());
  EXPECT_EQ(where, (std::vector<Lvec>{{100100, 100, 0}, {100100, 600, 0}, {100600, 100, 0}, {100600, 600, 0}}));
}

TEST(SceneGather, FieldGroupThatNeverAdvancesPlacesNothing) {
  // A tile step of 0 or below would tile for ever: no tiles, and the
  // gather goes on with the rest.
  const Lvec steps[] = {{0, 500, 0}, {500, 0, 0}, {-500, 500, 0}, {500, -1, 0}};
  for (const Lvec& step : steps) {
    SCOPED_TRACE(::testing::Message() << step[0] << "," << step[1]);
    std::vector<kit::MacroGroup> m = macros(1);
    m[1].origin = step;
    SceneGame s({.shapes = shapes(),
                 .macros = m,
                 .statics = {at(0, 5)},
                 .groups = {{.id = 0xC001, .pos = {100000, 0, 0}, .extent = {1000, 1000, 0}}}});
    s.eye_at({101000, 0, 300});
    scene_begin(s.view());
    scene_force_rebuild();
    scene_gather_static(0);
    const auto list = kit::depth_list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, s.entry(0));
  }
}

TEST(SceneGather, DestroyedGroupItemsTakeTheirMiscTypeShape) {
  // Item shapes are misc types: type 0 shape 3 (class word 12), type 3 no
  // shape (FFFFh); both plain shapes (30-byte records).
  std::vector<MacroMember> items = {{.shape = 0, .offset = {0, 0, 0}}, {.shape = 3, .offset = {5, 0, 0}},
                                    {.shape = 0, .offset = {9, 0, 0}}};
  SceneGame s({.shapes = shapes(),
               .macros = {{"G", {}, items}},
               .groups = {{.id = 0x8000, .pos = {0, 0, 0}}},
               .misc_types = {{12, 3}, {0, 0}, {0, 0}, {7, 0xFFFF}}});
  const far_ptr g = s.entry(0);
  far_wr8(g + GE_STATE + 0, 0xFF);
  far_wr8(g + GE_STATE + 1, 0xFF);
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  const auto list = kit::depth_list();
  ASSERT_EQ(list.size(), 2u);  // item 1 dropped
  const far_ptr hit = list[1].first, whole = list[0].first;
  EXPECT_EQ(far_rd16(hit), 0x1800 | OBJ_DESTROYED | far_rd8(g));
  EXPECT_EQ(far_rd16(hit + 2), 3);
  EXPECT_EQ(far_rd16(hit + XREC_ITEM), 0);
  EXPECT_EQ(far_rd32(hit + XREC_GROUP), g);
  EXPECT_EQ(far_rd8(hit + XREC_MARK), 0xFF);
  EXPECT_EQ(far_rd8(hit + XREC_MISC_CLASS), 12);
  EXPECT_EQ(far_rd16(whole + 2), 0);
  EXPECT_EQ(far_rd16(whole + XREC_ITEM), 2);
  // The dropped item's record went back: the next is where it would be.
  EXPECT_EQ(ds_rd16(KV_ARENA30_BOTTOM), 2 * XREC30_SIZE);
}

// ---- Moving objects and drawing ------------------------------------------------------

TEST(SceneAddDynamic, SkipsOnceOnBit8AndKeysByLayerOrDistance) {
  SceneGame s({.shapes = shapes()});
  scene_begin(s.view());
  const far_ptr plane = s.mover(0x0103, 0, {300, 0, 0});
  const far_ptr layered = s.mover(0x0003, 2, {300, 0, 0});
  const far_ptr expanded = s.mover(0x1003, 0, {300, 0, 0});
  EXPECT_EQ(scene_add_dynamic(plane), 0);
  EXPECT_EQ(far_rd16(plane), 0x0003);
  EXPECT_EQ(scene_add_dynamic(plane), 1);
  EXPECT_EQ(scene_add_dynamic(layered), 1);
  EXPECT_EQ(scene_add_dynamic(expanded), 0);
  far_wr16(plane, 0x0103);
  EXPECT_EQ(list_add(plane, 9), 0);
  EXPECT_EQ(list_add(plane, 9), 1);
  set_class(3, {.hidden = 1});
  EXPECT_EQ(scene_add_dynamic(s.mover(3, 3, {0, 0, 0})), 0);
  EXPECT_EQ(kit::depth_list(), (std::vector<std::pair<far_ptr, int32_t>>{{plane, 300}, {layered, 5}, {plane, 9}}));
}

std::vector<int> g_after_calls;
uint32_t after_routine(const uint16_t*, unsigned) {
  g_after_calls.push_back(1);
  return 0;
}

TEST(SceneDraw, DrawsLayeredStaticsThenTheAfterRoutineThenTheTreeShipsFirstAboveOneThousand) {
  SceneGame s({.shapes = shapes(), .statics = {at(1, 0), at(2, 0)}});
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  ds_wr32(KV_SCENE_AFTER_FN, s.f().register_routine(0x7000'0010, after_routine));
  const far_ptr ship = s.mover(DT_SHIP, 3, {1000, 0, 0});
  const far_ptr plane = s.mover(DT_PLANE, 0, {1005, 0, 0});
  for (int32_t z : {2000, 500}) {
    SCOPED_TRACE(z);
    g_after_calls.clear();
    s.eye_at({0, 0, z});
    ds_wr16(KV_DEPTH_COUNT, 2);
    list_add(plane, 1005);
    list_add(ship, 1000);
    kit::DrawRecorder rec;
    scene_draw();
    // Layer 5 then layer 2; the plane is 5 farther than the ship, within
    // their radii: above 1000 the newcomer ship goes first, else the sight
    // line to the plane (no hit boxes yet) puts the ship nearer.
    const std::vector<uint16_t> want = z > 1000 ? std::vector<uint16_t>{2, 1, 3, 0} : std::vector<uint16_t>{2, 1, 0, 3};
    EXPECT_EQ(rec.shapes(), want);
    EXPECT_EQ(g_after_calls.size(), 1u);
  }
}

}  // namespace

}  // namespace test_world_scene
