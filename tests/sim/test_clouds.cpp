// Clouds: no clouds without a cloudy weather kind or with the realism
// weather switch off; the kind table and the records of the mission's
// set-up; the cell walk against the cell rule (same cell, same cloud; the
// random index left after each find); the point and segment tests (more
// than 14 cells never blocked); the sun behind a cloud; the drawing around
// the eye with its skip of the eye's own cloud; the box lists' loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/pal_fx.h"
#include "sim/clouds.h"
#include "sim/game_rng.h"
#include "sim/hit_boxes.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/fx_pool.h"
#include "world/orient.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/sky_clock.h"
#include "world/vec_math.h"
#include "kit/kit_clouds.h"
#include "kit/kit_frame.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_hits.h"
#include "kit/kit_pages.h"
#include "kit/kit_r3d_shapes.h"
#include "kit/kit_types.h"

namespace test_sim_clouds {

namespace {

using kit::CLOUD_CELL;
using kit::V3;

uint16_t at(uint16_t base, uint32_t off) { return static_cast<uint16_t>(base + off); }
int32_t rd32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
far_ptr fat(far_ptr p, int f) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + f)); }

uint16_t record(int kind) { return static_cast<uint16_t>(KV_CLOUD_RECORDS + CLOUD_REC_SIZE * (kind - 1)); }

// A cube of half-size h (shift 0) and its bounding radius.
kit::BoxList cube(int16_t h) {
  const auto l = static_cast<int16_t>(-h);
  return {0, static_cast<uint32_t>(2 * h), {{{l, l, l}, {h, h, h}}}};
}

struct Found {
  uint16_t rec;
  V3 pos;
  uint16_t cursor;
  bool operator==(const Found&) const = default;
};

struct Clouds : ::testing::Test {
  kit::SynthFlight f;
  kit::CloudSetup s;
  uint16_t cube1000 = kit::plant_box_list(f, cube(1000));
  Clouds() {
    s.boxes = {cube1000, cube1000, cube1000};
    // Every cell holds a cloud of kind 1 (weather 1) or 2 (weather 2).
    s.weights1 = {0, 32, 0, 0};
    s.weights2 = {0, 0, 32, 0};
  }
  ~Clouds() override { fx_pool_free(); }
  void init() {
    kit::plant_clouds(s);
    clouds_init();
  }
  uint16_t lvec(V3 v) { return kit::plant_lvec(f, v); }
  // The model's cloud of the cell holding the point (x, y).
  kit::CellCloud cloud_at(int32_t x, int32_t y) const {
    return kit::cell_cloud(s, x & ~(CLOUD_CELL - 1), y & ~(CLOUD_CELL - 1));
  }
  std::vector<Found> walk(V3 first, uint16_t nx, uint16_t ny) {
    cell_iter_begin(lvec(first), nx, ny);
    std::vector<Found> out;
    for (uint16_t r = cell_iter_next(); r != 0 && out.size() < 1000; r = cell_iter_next())
      out.push_back({r, kit::get_lvec(at(r, OBJ_POS)), ds_rd16(KV_RAND_CURSOR)});
    return out;
  }
  std::vector<Found> model_walk(V3 first, int nx, int ny) const {
    std::vector<Found> out;
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) {
        const kit::CellCloud c = kit::cell_cloud(s, first[0] + i * CLOUD_CELL, first[1] + j * CLOUD_CELL);
        if (c.kind != 0) out.push_back({record(c.kind), {c.x, c.y, CLOUD_ALTITUDE}, c.cursor});
      }
    return out;
  }
  // The effects clouds_draw(eye) spawns into a fresh pool referenced at the eye.
  std::vector<far_ptr> draw(V3 eye) {
    fx_pool_free();
    fx_pool_create();
    const uint16_t e = lvec(eye);
    fx_update_ref(e);
    clouds_draw(e);
    std::vector<far_ptr> out;
    const uint16_t h = ds_rd16(KV_FX_POOL);
    for (far_ptr p = pool_next(h, 0); p != 0 && out.size() <= FX_POOL_EFFECTS; p = pool_next(h, p)) out.push_back(p);
    return out;
  }
};

TEST_F(Clouds, OnlyCloudyWeatherWithTheSwitchOnHasClouds) {
  struct Case {
    int8_t weather;
    uint8_t realism;
    uint16_t shift;
    bool clouds;
  } cases[] = {
      {0, 1, 0, false}, {3, 1, 0, false},  {-1, 1, 0, false}, {1, 0, 18, false},
      {2, 0, 18, false}, {1, 1, 18, true}, {2, 1, 18, true},
  };
  // Where weather kind 1 has a cloud.
  const kit::CellCloud m = kit::cell_cloud(s, 3 * CLOUD_CELL, -5 * CLOUD_CELL);
  ASSERT_EQ(m.kind, 1);
  const V3 inside = {m.x + 10, m.y - 20, CLOUD_ALTITUDE + 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weather " << int{c.weather} << " realism " << int{c.realism});
    s.weather = c.weather;
    s.realism = c.realism;
    init();
    const int32_t size = int32_t{1} << c.shift;
    EXPECT_EQ(ds_rd16(KV_CLOUD_SHIFT), c.shift);
    EXPECT_EQ(rd32(KV_CLOUD_SIZE), size);
    EXPECT_EQ(rd32(KV_CLOUD_MASK), size - 1);
    EXPECT_EQ(rd32(KV_CLOUD_HALF), (size - 1) >> 1);
    EXPECT_EQ(rd32(KV_CLOUD_QUARTER), (size - 1) >> 2);
    // Both weather kinds put a cloud in every cell, at the same places.
    const uint16_t hit = record(c.weather);
    EXPECT_EQ(walk({3 * CLOUD_CELL, -5 * CLOUD_CELL, 0}, 2, 2).empty(), !c.clouds);
    EXPECT_EQ(point_in_cloud(lvec(inside)), c.clouds ? hit : 0);
    const uint16_t a = lvec({m.x - 3000, m.y, CLOUD_ALTITUDE}), b = lvec({m.x + 3000, m.y, CLOUD_ALTITUDE});
    EXPECT_EQ(cloud_blocks_segment(a, b), c.clouds ? CLOUD_BLOCKED : 0);
    EXPECT_EQ(draw(inside).empty(), !c.clouds);
    if (!c.clouds) {
      EXPECT_EQ(sun_in_cloud(84512), 0);
    }
  }
}

TEST_F(Clouds, SetUpFillsTheKindTableAndTheRecords) {
  s.weights1 = {2, 1, 1, 0};  // scaled by 8
  s.weights2 = {0, 3, 0, 1};
  s.shape_base = 40;
  s.boxes = {cube1000, 0, kit::plant_box_list(f, cube(7))};
  for (const int8_t weather : {int8_t{1}, int8_t{2}}) {
    SCOPED_TRACE(int{weather});
    s.weather = weather;
    kit::plant_clouds(s);
    for (uint16_t k = 0; k < 3 * CLOUD_REC_SIZE; ++k) ds_wr8(at(KV_CLOUD_RECORDS, k), 0xEE);
    clouds_init();
    std::vector<uint8_t> kinds, want;
    for (uint16_t i = 0; i < CLOUD_KIND_SLOTS; ++i) kinds.push_back(ds_rd8(at(KV_CLOUD_KINDS, i)));
    const std::array<int16_t, 4>& w = weather == 1 ? s.weights1 : s.weights2;
    const int sum = w[0] + w[1] + w[2] + w[3];
    for (uint8_t k = 0; k < 4; ++k) want.insert(want.end(), static_cast<size_t>(w[k] * 32 / sum), k);
    EXPECT_EQ(kinds, want);
    for (int k = 1; k <= 3; ++k) {
      const uint16_t r = record(k);
      const uint16_t orient = static_cast<uint16_t>(KV_CLOUD_ORIENTS + ORIENT_SIZE * (k - 1));
      EXPECT_EQ(ds_rd16(at(r, OBJ_CLASS)), CLOUD_CLASS);
      EXPECT_EQ(ds_rd16(at(r, OBJ_SHAPE)), 40 + k);
      EXPECT_EQ(ds_rd16(at(r, OBJ_ORIENT)), orient);
      EXPECT_EQ(ds_rd16(at(r, OBJ_HITBOX)), s.boxes[static_cast<size_t>(k - 1)]);
      for (uint16_t b = 4; b < CLOUD_REC_SIZE; ++b)
        if (b != OBJ_ORIENT && b != OBJ_ORIENT + 1 && b != OBJ_HITBOX && b != OBJ_HITBOX + 1) {
          EXPECT_EQ(ds_rd8(at(r, b)), 0) << "kind " << k << " byte " << b;
        }
      // Both matrices are made, over the record's zero angles.
      EXPECT_EQ(ds_rd16(at(orient, ORIENT_ANGLES)), at(r, OBJ_ANGLES));
      EXPECT_EQ(ds_rd8(at(orient, ORIENT_FLAGS)) & (ORIENT_MAT_VALID | ORIENT_MAT_T_VALID),
                ORIENT_MAT_VALID | ORIENT_MAT_T_VALID);
    }
  }
}

TEST_F(Clouds, TheWalkFollowsTheCellRule) {
  s.weights1 = {16, 8, 8, 0};
  init();
  ds_wr16(KV_RAND_CURSOR, 0x1234);
  // Three rows of four cells, some empty.
  const V3 first = {-2 * CLOUD_CELL, 3 * CLOUD_CELL, 0};
  const std::vector<Found> got = walk(first, 3, 2), want = model_walk(first, 3, 2);
  ASSERT_GE(want.size(), 3u);
  ASSERT_LT(want.size(), 12u);
  EXPECT_EQ(got, want);

  // The same cell again gives the same cloud, and the same random index
  // after it, whatever the index was before: each find leaves it where
  // the cell's two draws put it (the model's index after a find).
  int full = 0;
  while (full < 4 && kit::cell_cloud(s, first[0] + full * CLOUD_CELL, first[1]).kind == 0) ++full;
  ASSERT_LT(full, 4);
  const kit::CellCloud c = kit::cell_cloud(s, first[0] + full * CLOUD_CELL, first[1]);
  ds_wr16(KV_RAND_CURSOR, 0x0777);
  const std::vector<Found> again = walk({first[0] + full * CLOUD_CELL, first[1], 0}, 0, 0);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], want.front());
  EXPECT_EQ(again[0].cursor, c.cursor);
  // An empty cell leaves the index where its hash put it.
  for (int i = 0; i < 4; ++i) {
    const kit::CellCloud e = kit::cell_cloud(s, first[0] + i * CLOUD_CELL, first[1]);
    if (e.kind != 0) continue;
    EXPECT_TRUE(walk({first[0] + i * CLOUD_CELL, first[1], 0}, 0, 0).empty());
    EXPECT_EQ(ds_rd16(KV_RAND_CURSOR), e.cursor);
    break;
  }
}

TEST_F(Clouds, PointInsideACloudsBoxes) {
  s.boxes = {cube1000, 0, cube1000};
  init();
  // Points near the corners of the cell so that the cloud may lie in the
  // cell below it.
  for (const V3 cell : {V3{0, 0, 0}, V3{7 * CLOUD_CELL, -2 * CLOUD_CELL, 0}}) {
    const kit::CellCloud m = kit::cell_cloud(s, cell[0], cell[1]);
    SCOPED_TRACE(m.x);
    const V3 p = {m.x + 999, m.y - 1000, CLOUD_ALTITUDE + 500};
    EXPECT_EQ(point_in_cloud(lvec(p)), record(1));
    EXPECT_EQ(kit::get_lvec(at(record(1), OBJ_POS)), (V3{m.x, m.y, CLOUD_ALTITUDE}));
    EXPECT_EQ(point_in_cloud(lvec({m.x + 1000, m.y, CLOUD_ALTITUDE})), 0);  // the maximum is outside
    EXPECT_EQ(point_in_cloud(lvec({m.x, m.y, CLOUD_ALTITUDE + 1200})), 0);
  }
  // A kind whose box list did not load holds no point.
  s.weather = 2;
  s.boxes = {cube1000, 0, cube1000};
  init();
  const kit::CellCloud m = kit::cell_cloud(s, 0, 0);
  ASSERT_EQ(m.kind, 2);
  EXPECT_EQ(point_in_cloud(lvec({m.x, m.y, CLOUD_ALTITUDE})), 0);
}

TEST_F(Clouds, SegmentsBlockedByClouds) {
  init();
  const kit::CellCloud m = kit::cell_cloud(s, 5 * CLOUD_CELL, 9 * CLOUD_CELL);
  struct Case {
    const char* what;
    V3 a, b;
    uint16_t want;
    int32_t hit_x;
  } cases[] = {
      {"through the cloud", {m.x - 3000, m.y, CLOUD_ALTITUDE}, {m.x + 3000, m.y, CLOUD_ALTITUDE}, CLOUD_BLOCKED,
       m.x - 1000},
      {"the other way", {m.x + 3000, m.y, CLOUD_ALTITUDE}, {m.x - 3000, m.y, CLOUD_ALTITUDE}, CLOUD_BLOCKED,
       m.x + 1000},
      {"beside it", {m.x - 3000, m.y + 1500, CLOUD_ALTITUDE}, {m.x + 3000, m.y + 1500, CLOUD_ALTITUDE}, 0, 0},
      {"above it", {m.x - 3000, m.y, CLOUD_ALTITUDE + 1500}, {m.x + 3000, m.y, CLOUD_ALTITUDE + 1500}, 0, 0},
  };
  for (const Case& c : cases) {
    const uint16_t sp = dg_sp;
    EXPECT_EQ(cloud_blocks_segment(lvec(c.a), lvec(c.b)), c.want) << c.what;
    EXPECT_EQ(dg_sp, sp);
    if (c.want != 0) {
      EXPECT_EQ(kit::get_lvec(KV_HIT_POINT), (V3{c.hit_x, m.y, CLOUD_ALTITUDE})) << c.what;
    }
  }
}

TEST_F(Clouds, MoreThanFourteenCellsIsNeverBlocked) {
  // Boxes far larger than a cell: any segment at the clouds' height that
  // is tested at all is blocked.
  const uint16_t huge = kit::plant_box_list(f, {5, 100000000, {{{-30000, -30000, -30000}, {30000, 30000, 30000}}}});
  s.boxes = {huge, huge, huge};
  init();
  const int32_t x0 = -6 * CLOUD_CELL, y0 = 2 * CLOUD_CELL;
  struct Case {
    int32_t dx, dy;
    uint16_t want;
  } cases[] = {
      {14 * CLOUD_CELL - 2, 0, CLOUD_BLOCKED}, {14 * CLOUD_CELL, 0, 0}, {0, 14 * CLOUD_CELL - 2, CLOUD_BLOCKED},
      {0, 14 * CLOUD_CELL, 0}, {-14 * CLOUD_CELL, 5, 0}, {20 * CLOUD_CELL, 20 * CLOUD_CELL, 0},
      {3 * CLOUD_CELL, -3 * CLOUD_CELL, CLOUD_BLOCKED},
  };
  for (const Case& c : cases) {
    // From 1 inside a cell: dx = 14 cells - 2 rounds to 14 cells, 14 cells to 15.
    const V3 a = {x0 + 1, y0 + 1, CLOUD_ALTITUDE}, b = {x0 + 1 + c.dx, y0 + 1 + c.dy, CLOUD_ALTITUDE};
    EXPECT_EQ(cloud_blocks_segment(lvec(a), lvec(b)), c.want) << c.dx << " " << c.dy;
    EXPECT_EQ(cloud_blocks_segment(lvec(b), lvec(a)), c.want) << c.dx << " " << c.dy;
  }
}

TEST_F(Clouds, TheSunBehindACloud) {
  init();
  const kit::CellCloud m = kit::cell_cloud(s, -CLOUD_CELL, -CLOUD_CELL);
  const uint16_t camera = lvec({m.x, m.y - 5000, CLOUD_ALTITUDE});
  kit::point_camera(f, camera);
  ds_wr16(KV_SKY_SUNRISE, 0xC200);
  ds_wr16(KV_SKY_SUNSET, 0x3F00);
  struct Case {
    uint16_t hour, heading;
    int32_t distance;
    int16_t want;
  } cases[] = {
      {0x8000, 0, 10000, 1},       // north, through the cloud
      {0x8000, 0, 3000, 0},        // short of it
      {0x8000, 0x8000, 10000, 0},  // south, away from it
      {0xCA01, 0, 10000, 0},       // the sun is down
  };
  for (const Case& c : cases) {
    ds_wr16(at(KV_SKY_SUN, BODY_HOUR), c.hour);
    kit::put_angles(KV_SKY_SUN_LIGHT, 0, 0, c.heading);
    EXPECT_EQ(sun_in_cloud(c.distance), c.want) << std::hex << c.hour << " " << c.heading << " " << c.distance;
  }
  EXPECT_EQ(kit::get_lvec(camera), (V3{m.x, m.y - 5000, CLOUD_ALTITUDE}));
}

TEST_F(Clouds, DrawingAroundTheEyeSkipsTheEyesOwnCloud) {
  s.shape_base = 40;
  init();
  const V3 eye = {4 * CLOUD_CELL + 70000, -3 * CLOUD_CELL + 200000, CLOUD_ALTITUDE - 300};
  const uint16_t eye_at = lvec(eye);
  // Six by six cells from two below the eye's; the pool keeps those within
  // 500 x 1024 of the eye.
  const std::vector<Found> cells = model_walk({2 * CLOUD_CELL, -5 * CLOUD_CELL, 0}, 5, 5);
  ASSERT_EQ(cells.size(), 36u);
  std::vector<V3> want;
  for (const Found& c : cells) {
    const uint16_t p = lvec(c.pos);
    if (ldist2(p, eye_at) < 500u * 1024 && ldist3(p, eye_at) < 500u * 1024) want.push_back(c.pos);
  }
  ASSERT_GE(want.size(), 4u);
  ASSERT_LT(want.size(), 36u);
  auto drawn = [this, eye](std::vector<V3>* pos) {
    pos->clear();
    for (const far_ptr e : draw(eye)) {
      EXPECT_EQ(far_rd16(e), CLOUD_CLASS);
      EXPECT_EQ(far_rd16(fat(e, FX_SHAPE)), 41);
      EXPECT_EQ(far_rd16(fat(e, FX_RANGE)), CLOUD_DRAW_RANGE);
      for (int k = 0; k < 6; ++k) EXPECT_EQ(far_rd8(fat(e, FX_ANGLES + k)), 0);
      pos->push_back({static_cast<int32_t>(far_rd32(fat(e, FX_POS))), static_cast<int32_t>(far_rd32(fat(e, FX_POS + 4))),
                      static_cast<int32_t>(far_rd32(fat(e, FX_POS + 8)))});
    }
    std::reverse(pos->begin(), pos->end());  // the pool lists the newest first
  };
  std::vector<V3> got;
  drawn(&got);
  EXPECT_EQ(got, want);

  // The eye inside the second of them, whose palette effect is strong: it
  // is left out; at 3000h, or with its x or y not the recorded one, or
  // without the in-cloud byte, it is drawn.
  pal_fx_create(7, 0);
  const uint16_t level6 = static_cast<uint16_t>(ds_rd16(KV_PAL_FX_BLOCK) + PFX_RECORDS + PALETTE_EFFECT_BYTES * 6 + PE_LEVEL);
  const V3 own = want[1];
  struct Case {
    uint8_t in_cloud;
    int32_t dx, dy;
    int16_t level;
    bool skipped;
  } cases[] = {
      {1, 0, 0, 0x3001, true}, {1, 0, 0, 0x3000, false}, {0, 0, 0, 0x7000, false},
      {1, 1, 0, 0x7000, false}, {1, 0, -1, 0x7000, false},
  };
  for (const Case& c : cases) {
    ds_wr8(KV_EYE_IN_CLOUD, c.in_cloud);
    ds_wr32(FXS_CLOUD_X, static_cast<uint32_t>(own[0] + c.dx));
    ds_wr32(FXS_CLOUD_Y, static_cast<uint32_t>(own[1] + c.dy));
    ds_wr16(level6, static_cast<uint16_t>(c.level));
    std::vector<V3> expect = want;
    if (c.skipped) expect.erase(expect.begin() + 1);
    drawn(&got);
    EXPECT_EQ(got, expect) << int{c.in_cloud} << " " << c.dx << " " << c.dy << " " << std::hex << c.level;
  }
}

TEST(CloudBoxes, LoadedUnderTheDigitedNameAndRefusedOverTwentyTwo) {
  kit::TypesGame g;
  const std::string name = "CLOUDX";
  for (size_t i = 0; i <= name.size(); ++i)
    ds_wr8(static_cast<uint16_t>(KV_CLOUD_FILE_NAME + i), i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  auto boxes = [](size_t n) { return kit::box_list_file(2, {1, 0, 0, 0}, std::vector<std::array<uint8_t, 12>>(n)); };
  g.write("CLOUD0.BXL", boxes(1));
  g.write("CLOUD2.BXL", boxes(3));
  ds_wr16(KV_CLOUD_BOXES + 2, 0xBEEF);
  clouds_load_boxes();
  const uint16_t l0 = ds_rd16(KV_CLOUD_BOXES), l2 = ds_rd16(KV_CLOUD_BOXES + 4);
  ASSERT_NE(l0, 0);
  ASSERT_NE(l2, 0);
  EXPECT_EQ(ds_rd8(l0), 1);
  EXPECT_EQ(ds_rd8(l2), 3);
  EXPECT_EQ(ds_rd8(at(l2, BOXL_SHIFT)), 2);
  EXPECT_EQ(ds_rd16(KV_CLOUD_BOXES + 2), 0);  // CLOUD1.BXL is missing
  EXPECT_EQ(ds_rd8(KV_CLOUD_FILE_DIGIT), '2');

  g.write("CLOUD1.BXL", boxes(23));
  const kit::Stop stop = g.f().run([] { clouds_load_boxes(); });
  EXPECT_EQ(stop.fatal, "bxl_load: CLOUD1.BXL: more than 22 records");
}

// A frame drawn end to end with the clouds' weather: the cloud straight
// ahead of the eye is drawn as its kind's effect shape, in its colours
// round its projected place, and without the weather there is no cloud.
// The checksum comes from this implementation (the picture was looked at
// once: VRNH_DUMP_PNG=<folder>); the places are the fixture's.
TEST(CloudFrame, ACloudAheadIsDrawn) {
  constexpr uint8_t FACE_A = 140, FACE_B = 150;
  constexpr int16_t HALF = 400;
  constexpr int ZOOM_SHIFT = 7, CENTRE_X = 160, CENTRE_Y = 100;
  kit::SceneWorld w;
  kit::CubeFaces faces;
  faces.colours = {FACE_A, FACE_B, FACE_A, FACE_B};
  w.shapes = {kit::cube_shape(50, 0, {}), kit::cube_shape(HALF, 0, faces)};
  kit::FrameGame g{w};
  kit::CloudSetup s;
  s.weights1 = {0, 32, 0, 0};
  s.shape_base = 0;  // kind 1 draws shape 1
  s.boxes = {kit::plant_box_list(g.f(), cube(1000)), 0, 0};
  const kit::CellCloud m = kit::cell_cloud(s, 11 * CLOUD_CELL, 4 * CLOUD_CELL);
  const V3 eye = {m.x + 300, m.y - 6000, CLOUD_ALTITUDE + 200};
  const int cx = CENTRE_X + (-300 * (1 << ZOOM_SHIFT)) / 6000, cy = CENTRE_Y - (-200 * (1 << ZOOM_SHIFT)) / 6000;
  for (const int8_t weather : {int8_t{1}, int8_t{0}}) {
    s.weather = weather;
    kit::plant_clouds(s);
    clouds_init();
    g.set_eye(eye);
    g.publish_lists();
    const auto eye_pos = static_cast<uint16_t>(g.eye() + 2);
    scene_force_rebuild();
    kit::draw_frame(eye_pos);
    const std::vector<uint8_t> page = g.page();
    auto face = [](uint8_t c) { return c == FACE_A || c == FACE_B; };
    auto px = [&page, &face](int x, int y) { return face(page[static_cast<size_t>(y * 320 + x)]); };
    const auto faces_drawn = std::count_if(page.begin(), page.end(), face);
    if (weather == 0) {
      EXPECT_EQ(faces_drawn, 0);
      continue;
    }
    kit::dump_page_png("frame_cloud", page);
    // The front face (5600 ahead) spans 400 x 128 / 5600, 9 pixels, each
    // side of the centre; 15 pixels out is beyond every face.
    for (int d : {-5, 0, 5}) {
      EXPECT_TRUE(px(cx + d, cy)) << d;
      EXPECT_TRUE(px(cx, cy + d)) << d;
    }
    for (int d : {-15, 15}) {
      EXPECT_FALSE(px(cx + d, cy)) << d;
      EXPECT_FALSE(px(cx, cy + d)) << d;
    }
    EXPECT_EQ(kit::page_checksum(page), 0x173A36A5u) << std::hex << kit::page_checksum(page);
  }
}

}  // namespace

}  // namespace test_sim_clouds
