// Drawing one object: the capture key, the draw count, the dispatch by
// type and flags, the state byte rules, the near plane, the instance's
// orientation forms, and the spotting code's distance limit.
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit_scene.h"
#include "world/draw_object.h"
#include "world/macros.h"
#include "world/r3d_camera.h"
#include "world/scene.h"

namespace test_world_draw_object {

namespace {

using kit::SceneGame;

kit::SceneWorld world() { return {.shapes = {kit::scene_shape(10), kit::scene_shape(20)}}; }

TEST(DrawObject, DispatchesByTypeAndFlagsWithTheStateRules) {
  SceneGame s(world());
  scene_begin(s.view());
  ds_wr16(KV_SHADOW_LOD, 3);
  // An expanded record of the arena with misc class c and draw type t.
  auto expanded = [&](uint16_t t, uint8_t c) {
    const far_ptr r = arena_alloc30();
    far_wr16(r, static_cast<uint16_t>(0x1800 | t));
    far_wr16(r + 2, 1);
    far_wr8(r + XREC_MISC_CLASS, c);
    return r;
  };
  struct Case {
    const char* what;
    far_ptr obj;
    bool drawn;
    bool shadow;
    int state;        // the state byte drawn with, -1 none
    uint16_t state_ptr;  // when not a temporary byte
    int16_t near_steps = 3;  // how much closer the near plane is while drawn
  };
  const Case cases[] = {
      {"plane, state 63 in a byte", s.mover(DT_PLANE, 1, {1, 2, 3}, 63), true, false, 63, 0},
      {"ship, state pointer 64", s.mover(DT_SHIP, 1, {1, 2, 3}, 64), true, false, -1, 64},
      {"shadow", s.mover(DT_SHADOW, 1, {1, 2, 3}, 0), true, true, 0, 0},
      // No class row draws it: the item is drawn as a plain shape.
      {"ordnance", s.mover(DT_ORDNANCE, 1, {1, 2, 3}), true, false, -1, 0, 0},
      {"bit 13", s.mover(OBJ_NOT_DRAWN | 1, 1, {1, 2, 3}), false, false, -1, 0},
      {"parachute with bit 13", s.mover(OBJ_NOT_DRAWN | DT_PARACHUTE, 1, {1, 2, 3}), false, false, -1, 0},
      {"parachute", s.mover(DT_PARACHUTE, 1, {1, 2, 3}, 7), true, false, 7, 0},
      {"dated item, type 16", expanded(DT_ITEM_A, 12), true, false, 0, 0},
      {"dated item, type 17", expanded(DT_ITEM_B, 12), false, false, -1, 0},
      {"dated item, other type", expanded(1, 12), true, false, 1, 0},
      {"other misc class", expanded(DT_ITEM_A, 3), true, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_near();
    const int16_t near_n = get_near_n();
    const uint16_t count = ds_rd16(KV_DRAWN_COUNT);
    const uint16_t sp = dg_sp;
    kit::DrawRecorder rec;
    draw_object(c.obj);
    EXPECT_EQ(ds_rd16(KV_DRAWN_COUNT), count + 1);
    EXPECT_EQ(get_near_n(), near_n);
    EXPECT_EQ(dg_sp, sp);
    // A parachute's parachutist is drawn first, by the simulation's routine.
    const bool chute = (far_rd16(c.obj) & 0x1F) == DT_PARACHUTE;
    ASSERT_EQ(rec.calls().size(), (c.drawn ? 1u : 0u) + (chute ? 1u : 0u));
    if (!c.drawn) continue;
    const kit::DrawCall& d = rec.calls()[chute ? 1 : 0];
    EXPECT_EQ(d.shadow, c.shadow);
    if (c.shadow) {
      EXPECT_EQ(d.lod, 3);
    }
    EXPECT_EQ(d.shape, 1);
    EXPECT_EQ(d.near_n, near_n - c.near_steps);
    if (c.state >= 0) {
      EXPECT_EQ(d.state, c.state);
    } else {
      EXPECT_EQ(d.state_ptr, c.state_ptr);
    }
  }
}

uint32_t fnv14(far_ptr p) {
  uint32_t h = 0x811C9DC5;
  for (uint32_t i = 2; i < 16; ++i) h = (h ^ far_rd8(p + i)) * 0x01000193;
  return (h & 0x3FFFFFFF) | 0x40000000;
}

TEST(DrawObject, CaptureKeyIsTheAddressOrTheArenaRecordsHash) {
  SceneGame s(world());
  scene_begin(s.view());
  const far_ptr plane = s.mover(DT_PLANE, 1, {1, 2, 3});
  EXPECT_EQ(scene_capture_key(plane), far_lin(plane));
  const far_ptr a = arena_alloc30(), b = arena_alloc40();
  for (uint32_t i = 0; i < 30; ++i) far_wr8(a + i, static_cast<uint8_t>(i * 7));
  for (uint32_t i = 0; i < 40; ++i) far_wr8(b + i, static_cast<uint8_t>(i * 7));
  EXPECT_EQ(scene_capture_key(a), fnv14(a));
  EXPECT_EQ(scene_capture_key(b), scene_capture_key(a));  // same bytes +2..+15, same key
  far_wr8(b, 0x55);                                        // outside the hashed bytes
  far_wr8(b + 16, 0x55);
  EXPECT_EQ(scene_capture_key(b), fnv14(a));
  far_wr8(b + 15, 0x55);
  EXPECT_NE(scene_capture_key(b), fnv14(a));
}

TEST(FillRecord, TakesTheOrientationFormOfTheClassWord) {
  SceneGame s(world());
  const far_ptr o = s.mover(0, 0x2001, {10, 20, 30});  // the shape keeps 13 bits
  for (uint16_t i = 0; i < 6; ++i) far_wr16(o + 16u + 2u * i, static_cast<uint16_t>(0x100 + i));
  struct Case {
    uint16_t form;
    int32_t z;
    std::array<uint16_t, 3> angles;
  };
  const Case cases[] = {
      {0x0000, 30, {0, 0, 0}},
      {0x0200, 30, {0, 0, 0x100}},
      {0x0400, 0, {0, 0, 0}},
      {0x0600, 0, {0, 0, 30}},
      {0x0800, 30, {0x100, 0x101, 0x102}},
      {0x0A00, 30, {0, 0, 0}},
      {0x0C00, 0, {30, 0, 0x100}},
      {0x0E00, 30, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    far_wr16(o, c.form | 1);
    kit::DrawRecorder rec;
    draw_entry_default(o);
    ASSERT_EQ(rec.calls().size(), 1u);
    const kit::DrawCall& d = rec.calls()[0];
    EXPECT_EQ(d.shape, 1);
    EXPECT_EQ(d.pos, (kit::Lvec{10, 20, c.z}));
    EXPECT_EQ(d.angles, c.angles);
    EXPECT_EQ(d.state_ptr, 0);
  }
  EXPECT_EQ(draw_record(o), KV_SCENE_INSTANCE);
  // Bit 8: cleared instead of drawn.
  far_wr16(o, 0x0101);
  kit::DrawRecorder rec;
  draw_entry_default(o);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(far_rd16(o), 1);
}

TEST(DistLimit, ScalesTheMiddleRangeOnly) {
  const std::pair<int16_t, int32_t> cases[] = {
      {350, 100000}, {351, 391 * 256}, {32727, 32767 * 256}, {32728, 100000}, {-5, 100000}, {0, 100000}};
  for (const auto& [v, want] : cases) EXPECT_EQ(dist_limit(v), want) << v;
}

}  // namespace

}  // namespace test_world_draw_object
