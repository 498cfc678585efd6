// The frame's 3D view: which planes and ships enter the depth list (far
// dots from 128 x the raw radius, nothing from 256 x, ships up to
// 249999), the player's ordnance hidden in views 2 and 3, the overcast
// frame without statics and the rebuild after it, and the enhanced view's
// second pass leaving the machine as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "sim/object_rec.h"
#include "world/elem_pool.h"
#include "world/palfx.h"
#include "world/render_scene.h"
#include "world/render_scene_test.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"

namespace test_world_render_scene {

namespace {

using kit::V3;

constexpr int16_t PLANE_SHAPE = 0, SHIP_SHAPE = 1;
constexpr int16_t PLANE_RADIUS = 10;  // raw

kit::SceneWorld frame_world() {
  kit::SceneWorld w;
  w.shapes = {kit::scene_shape(PLANE_RADIUS), kit::scene_shape(300), kit::scene_shape(20)};
  w.misc_types = {{0, 2}};
  return w;
}

struct RenderScene : ::testing::Test {
  kit::FrameGame g{frame_world()};
  kit::DrawRecorder rec;
  void SetUp() override { g.set_eye({0, 0, 1000}); }
  // The dynamic part of the depth list after a frame.
  std::vector<far_ptr> dynamic() const {
    std::vector<far_ptr> out;
    for (const auto& [obj, key] : kit::depth_list(ds_rd16(KV_SCENE_LAYERED) + ds_rd16(KV_SCENE_DISTANT))) out.push_back(obj);
    return out;
  }
  static bool has(const std::vector<far_ptr>& v, far_ptr p) { return std::find(v.begin(), v.end(), p) != v.end(); }
  static far_ptr nf(uint16_t off) { return make_far(cur_dgroup, off); }
};

TEST_F(RenderScene, FarDotAndShipThresholds) {
  const int32_t r = PLANE_RADIUS;
  const uint16_t near_plane = g.add_plane({0, 128 * r - 1, 1000}, PLANE_SHAPE);
  const uint16_t dot_plane = g.add_plane({0, 128 * r, 1000}, PLANE_SHAPE);
  const uint16_t last_dot = g.add_plane({0, 256 * r - 1, 1000}, PLANE_SHAPE);
  const uint16_t gone = g.add_plane({0, 256 * r, 1000}, PLANE_SHAPE);
  const uint16_t ship_in = g.add_ship({0, 249999, 1000}, SHIP_SHAPE);
  const uint16_t ship_out = g.add_ship({0, -250000, 1000}, SHIP_SHAPE);
  g.publish_lists();
  render_scene();
  const std::vector<far_ptr> d = dynamic();
  EXPECT_TRUE(has(d, nf(near_plane)));
  EXPECT_FALSE(has(d, nf(dot_plane)));
  EXPECT_FALSE(has(d, nf(last_dot)));
  EXPECT_FALSE(has(d, nf(gone)));
  EXPECT_TRUE(has(d, nf(ship_in)));
  EXPECT_FALSE(has(d, nf(ship_out)));
  // Two far-dot records, in list order, each inserted in its plane's place.
  const uint16_t dots = ds_rd16(FXS_FAR_DOTS);
  for (int k = 0; k < 2; ++k) {
    const auto rec_off = static_cast<uint16_t>(dots + FARDOT_SIZE * k);
    EXPECT_TRUE(has(d, nf(rec_off))) << k;
    EXPECT_EQ(ds_rd16(rec_off), FARDOT_CLASS_WORD);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec_off + FARDOT_COLOUR)), 77);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(rec_off + FARDOT_POS + 4))), k == 0 ? 128 * r : 256 * r - 1);
  }
  EXPECT_EQ(d.size(), 4u);
  EXPECT_EQ(kit::FrameGame::limit_window_calls(), 1);
}

TEST_F(RenderScene, PlayersOrdnanceHiddenInViews2And3) {
  const uint16_t pool = kv_pool_create(42, 50);
  ASSERT_NE(pool, 0);
  ds_wr16(FXS_ORDNANCE_POOL, pool);
  ds_wr16(RS_FLAK_CLASS, 0xFF04);  // the class is the byte; the byte after it is not its
  const far_ptr own = pool_alloc_zero(pool);
  const far_ptr other = pool_alloc_zero(pool);
  const far_ptr flak = pool_alloc_zero(pool);
  for (far_ptr e : {own, other, flak}) {
    far_wr16(e, DT_ORDNANCE);
    far_wr32(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + 8)), 500);
    far_wr32(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + 12)), 1000);
  }
  far_wr16(make_far(far_seg(own), static_cast<uint16_t>(far_off(own) + 22)), ds_rd16(FXS_PLAYER_PLANE));
  far_wr16(make_far(far_seg(flak), static_cast<uint16_t>(far_off(flak) + 24)), 0x0014);  // class 4, type 1
  for (int16_t view = 0; view <= 4; ++view) {
    kit::FrameGame::set_view_number(view);
    render_scene();
    const std::vector<far_ptr> d = dynamic();
    EXPECT_EQ(has(d, own), view != 2 && view != 3) << view;
    EXPECT_TRUE(has(d, other)) << view;
    EXPECT_FALSE(has(d, flak)) << view;  // the flak visibility range is 0
  }
  ds_wr16(FXS_ORDNANCE_POOL, 0);
  pool_destroy(pool);
}

TEST_F(RenderScene, OvercastFrameHasNoStaticsAndTheNextClearFrameRebuilds) {
  ds_wr8(KV_OVERCAST, 1);
  ds_wr8(KV_REALISM_WEATHER, 1);
  g.set_eye({0, 0, 20000});
  render_scene();
  EXPECT_EQ(ds_rd16(RS_GROUND_HIDDEN), 1);
  EXPECT_EQ(ds_rd16(KV_SCENE_LAYERED), 0);
  EXPECT_EQ(ds_rd16(KV_SCENE_DISTANT), 0);
  ds_wr16(KV_SCENE_REBUILD, 0);
  g.set_eye({0, 0, 1000});
  render_scene();
  EXPECT_EQ(ds_rd16(RS_GROUND_HIDDEN), 0);
  EXPECT_EQ(ds_rd16(KV_SCENE_REBUILD), 0);  // the forced rebuild was taken
  // The freeze countdown runs down once per frame.
  ds_wr16(RS_FREEZE, 2);
  render_scene();
  EXPECT_EQ(ds_rd16(RS_FREEZE), 1);
}

TEST_F(RenderScene, SecondPassLeavesMemoryAndTheNextPageAsWithout) {
  g.add_plane({0, 2000, 1000}, PLANE_SHAPE);
  g.add_plane({0, 128 * PLANE_RADIUS + 5, 1000}, PLANE_SHAPE);
  g.add_ship({3000, 9000, 0}, SHIP_SHAPE);
  g.publish_lists();
  const std::vector<uint8_t> start(mem, mem + MEM_SIZE);
  render_scene();
  const std::vector<uint8_t> mem_a1(mem, mem + MEM_SIZE);
  render_scene();
  const std::vector<uint8_t> mem_a2(mem, mem + MEM_SIZE);
  const std::vector<uint8_t> page_a2 = g.page();

  std::memcpy(mem, start.data(), MEM_SIZE);
  {
    kit::FakeSecondPass pass;
    render_scene();
    EXPECT_EQ(kit::FakeSecondPass::begins(), 1);
    EXPECT_EQ(kit::FakeSecondPass::ends(), 1);
  }
  EXPECT_TRUE(std::equal(mem_a1.begin(), mem_a1.end(), mem)) << "memory after the pass";
  // The pass drew on the card (the far plane as a shape); the next frame
  // paints over it as it would have.
  render_scene();
  EXPECT_TRUE(std::equal(mem_a2.begin(), mem_a2.end(), mem)) << "memory of the next frame";
  EXPECT_EQ(g.page(), page_a2);
}

// The sun-glare test's calls: (position, eye, distance, player) each; it
// dazzles the plane at `dazzled`.
struct GlareCall {
  uint16_t pos, eye;
  uint32_t dist;
  uint16_t player;
};
std::vector<GlareCall> g_glare;
uint16_t g_dazzled = 0;
int16_t fake_glare(uint16_t pos, uint16_t eye, uint32_t dist, int16_t, uint16_t player) {
  g_glare.push_back({pos, eye, dist, player});
  return pos == g_dazzled + OBJ_POS ? 1 : 0;
}

TEST_F(RenderScene, GlareHidesDazzledPlanesOnlyWithItsRealismOption) {
  const int32_t r = PLANE_RADIUS;
  const uint16_t near_plane = g.add_plane({0, 500, 1000}, PLANE_SHAPE);
  const uint16_t dot_plane = g.add_plane({0, 128 * r + 5, 1000}, PLANE_SHAPE);
  const uint16_t ship = g.add_ship({0, 3000, 1000}, SHIP_SHAPE);
  g.publish_lists();
  render_scene_fn.sun_glare = fake_glare;
  const uint16_t dots = ds_rd16(FXS_FAR_DOTS);
  struct Case {
    uint8_t realism;
    uint16_t dazzled;
    bool near_in, dot_in;
  } cases[] = {{0, near_plane, true, true}, {1, near_plane, false, true}, {1, dot_plane, true, false}, {1, 0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.realism} << " " << c.dazzled);
    ds_wr8(RS_REALISM_GLARE, c.realism);
    g_dazzled = c.dazzled;
    g_glare.clear();
    ds_wr16(dots, 0);
    render_scene();
    const std::vector<far_ptr> d = dynamic();
    EXPECT_EQ(has(d, nf(near_plane)), c.near_in);
    EXPECT_EQ(has(d, nf(dots)), c.dot_in);  // the far plane goes in as its dot
    EXPECT_EQ(ds_rd16(dots), c.dot_in ? FARDOT_CLASS_WORD : 0);
    EXPECT_TRUE(has(d, nf(ship)));
    if (c.realism == 0) {
      EXPECT_TRUE(g_glare.empty());
      continue;
    }
    // Asked of both planes in list order, never of the ship.
    ASSERT_EQ(g_glare.size(), 2u);
    EXPECT_EQ(g_glare[0].pos, near_plane + OBJ_POS);
    EXPECT_EQ(g_glare[1].pos, dot_plane + OBJ_POS);
    EXPECT_EQ(g_glare[0].dist, 500u);
    for (const GlareCall& call : g_glare) {
      EXPECT_EQ(call.eye, g.eye() + 2);
      EXPECT_EQ(call.player, ds_rd16(FXS_PLAYER_PLANE));
    }
  }
}

}  // namespace

}  // namespace test_world_render_scene
