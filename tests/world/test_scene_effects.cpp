// Scene effects: the overcast deck's split at exactly 16000, shadows by
// detail and altitude, ground fires on destroyed items, the ground-speed
// dots' altitude limit and colour rule, far dots, and the flashes of a
// sinking ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "world/area_file.h"
#include "gfx/gfx_prim.h"
#include "sim/object_rec.h"
#include "world/elem_pool.h"
#include "world/fx_pool.h"
#include "world/orient.h"
#include "world/palfx.h"
#include "world/r3d_state.h"
#include "world/scene.h"
#include "world/scene_effects.h"
#include "world/set_light.h"
#include "world/shape_access.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"

namespace test_world_scene_effects {

namespace {

using kit::V3;

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
far_ptr fat(far_ptr p, uint16_t f) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + f)); }

// Effect shapes 0..39, each with three frames in slot 0; misc type 5 has
// shape 12, type 6 none.
kit::SceneWorld effects_world() {
  kit::SceneWorld w;
  for (int i = 0; i < 40; ++i) {
    kit::ShapeDef s = kit::scene_shape(static_cast<int16_t>(50 + i));
    s.variant_counts = {3};
    w.shapes.push_back(s);
  }
  for (int t = 0; t < 7; ++t) w.misc_types.push_back({0, static_cast<uint16_t>(t == 5 ? 12 : t == 6 ? 0xFFFF : 1)});
  return w;
}

struct SceneEffects : ::testing::Test {
  kit::FrameGame g{effects_world()};
  uint16_t ref = 0;
  void SetUp() override { ref = g.f().plant(std::vector<uint8_t>(12, 0)); }
  void reference(V3 p) {
    kit::put_lvec(ref, p);
    fx_update_ref(ref);
  }
};

TEST_F(SceneEffects, OvercastSplitsTheWorldAroundTheDeck) {
  const int32_t zs[] = {15999, 16000, 16001};
  std::vector<uint16_t> objs;
  for (int32_t z : zs) objs.push_back(g.add_plane({0, 0, z}, 1));
  g.publish_lists();
  struct Case {
    int32_t eye_z;
    int16_t result;
    bool marked[3];
  } cases[] = {
      {16000, 0, {true, false, true}},  // on the deck: every object not at 16000 is skipped
      {15999, 0, {false, true, true}},
      {16001, 1, {true, true, false}},
  };
  ds_wr8(KV_OVERCAST, 1);
  ds_wr8(KV_REALISM_WEATHER, 1);
  for (const Case& c : cases) {
    for (uint16_t o : objs) ds_wr16(o, OBJ_CLASS_CREATED | DRAW_PLANE);
    g.set_eye({0, 0, c.eye_z});
    EXPECT_EQ(overcast_split(), c.result) << c.eye_z;
    for (int i = 0; i < 3; ++i) EXPECT_EQ((ds_rd16(objs[i]) & OBJ_SKIP_ONCE) != 0, c.marked[i]) << c.eye_z << " " << zs[i];
  }
  // The outside view's target is never split off; effects of the pool are.
  for (uint16_t o : objs) ds_wr16(o, DRAW_PLANE);
  kit::FrameGame::set_outside_target(objs[0]);
  reference({0, 0, 20000});
  const uint16_t t = g.f().plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
  ds_wr16(u16(t + FX_RANGE), 10);
  kit::put_lvec(u16(t + FX_POS), {0, 0, 20000});
  const far_ptr e = fx_spawn(t);
  ASSERT_NE(e, 0u);
  g.set_eye({0, 0, 15000});
  EXPECT_EQ(overcast_split(), 0);
  EXPECT_EQ(ds_rd16(objs[0]) & OBJ_SKIP_ONCE, 0);
  EXPECT_NE(far_rd16(e) & OBJ_SKIP_ONCE, 0);
  // Without the weather option there is no deck: nothing marked.
  ds_wr8(KV_REALISM_WEATHER, 0);
  for (uint16_t o : objs) ds_wr16(o, DRAW_PLANE);
  g.set_eye({0, 0, 30000});
  EXPECT_EQ(overcast_split(), 0);
  for (uint16_t o : objs) EXPECT_EQ(ds_rd16(o) & OBJ_SKIP_ONCE, 0);
}

TEST_F(SceneEffects, ShadowsNeedDetail14AndPlanesBelow300TimesDetail) {
  struct Case {
    int16_t detail;
    int16_t mode;
    int32_t alt;
  } cases[] = {{1, 0, 300}, {13, 0, 3900}, {14, 3, 4200}, {20, 3, 6000}};
  for (const Case& c : cases) {
    shadows_set_detail(c.detail);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(FXS_SHADOW_MODE)), c.mode) << c.detail;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(FXS_SHADOW_ALT)), c.alt) << c.detail;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(FXS_SHADOW_DETAIL)), c.detail);
  }
  shadows_default();
  EXPECT_EQ(ds_rd32(FXS_SHADOW_ALT), 3000u);
  EXPECT_EQ(ds_rd16(FXS_SHADOW_DETAIL), 10);
  EXPECT_EQ(ds_rd16(FXS_SHADOW_MODE), 2);

  // The light straight from above: each shadow lies under its plane.
  ds_wr16(KV_LIGHT_COPY, 0);
  ds_wr16(u16(KV_LIGHT_COPY + 2), 0);
  ds_wr16(u16(KV_LIGHT_COPY + 4), 512);
  const uint16_t low = g.add_plane({100, 200, 4199}, 7);
  g.add_plane({300, 400, 4200}, 8);                      // at the limit: none
  const uint16_t dead = g.add_plane({500, 600, 100}, 9);  // not alive: none
  ds_wr8(u16(dead + OBJ_FLAGS26), OBJ26_OUT);
  g.publish_lists();
  ds_wr16(u16(low + OBJ_PITCH), 0x1234);
  reference({0, 0, 0});
  shadows_set_detail(13);
  shadows_spawn();
  EXPECT_TRUE(g.effects().empty());
  shadows_set_detail(14);
  shadows_spawn();
  const std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(far_rd16(fx[0]), SHADOW_CLASS);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 7);
  EXPECT_EQ(far_rd32(fat(fx[0], FX_POS)), 100u);
  EXPECT_EQ(far_rd32(fat(fx[0], FX_POS + 4)), 200u);
  EXPECT_EQ(far_rd32(fat(fx[0], FX_POS_Z)), 0u);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_ANGLES)), 0x1234);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_RANGE)), 14);
  EXPECT_EQ(far_rd8(fat(fx[0], FX_PARAM)), SHADOW_PARAM);
}

// A destroyed 30-byte item of misc class cls and type 5 whose group state
// byte is FFh.
far_ptr destroyed_item(kit::FrameGame& g, uint8_t cls, V3 pos) {
  const far_ptr group = g.far_block(64);
  far_wr8(fat(group, 18 + 3), 0xFF);
  const far_ptr item = g.far_block(XREC30_SIZE);
  far_wr16(item, 0x1800 | 16);
  far_wr16(fat(item, 2), 5);
  for (int k = 0; k < 3; ++k) far_wr32(fat(item, u16(4 + 4 * k)), static_cast<uint32_t>(pos[k]));
  far_wr32(fat(item, XREC_GROUP), group);
  far_wr16(fat(item, XREC_ITEM), 3);
  far_wr8(fat(item, XREC_MARK), 0xFF);
  far_wr8(fat(item, XREC_MISC_CLASS), cls);
  return item;
}

TEST_F(SceneEffects, DestroyedItemsTakeTheirShapeAndBurnByTheirClass) {
  // Class 2 does not burn; class 4 burns with the large fire.
  ds_wr16(u16(FXS_FIRE_TABLE + 8 * 4), 77);
  ds_wr8(u16(FXS_FIRE_TABLE + 8 * 4 + 4), 1);
  reference({0, 0, 0});
  const far_ptr cold = destroyed_item(g, 2, {10, 0, 0});
  const far_ptr hot = destroyed_item(g, 4, {20, 0, 0});
  const far_ptr layered = destroyed_item(g, 4, {30, 0, 0});
  g.set_depth_list(1, {cold, hot});
  far_wr32(ds_rd32(KV_DEPTH_BLOCK), layered);  // entry 0: a layered static, not looked at

  spawn_ground_fires();
  EXPECT_EQ(far_rd16(cold) & 0xC0, 0x80);
  EXPECT_EQ(far_rd16(fat(cold, 2)), 12);
  EXPECT_EQ(far_rd16(fat(layered, 2)), 5);
  std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 1u);  // only the hot one
  EXPECT_EQ(far_rd16(fx[0]), FIRE_CLASS);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 32);  // large fire + 1 while bit 7
  EXPECT_EQ(far_rd16(fat(fx[0], FX_RADIUS)), 77);
  EXPECT_EQ(far_rd32(fat(fx[0], FX_POS)), 20u);
  EXPECT_EQ(far_rd8(fat(hot, XREC_MARK)), 0);  // FFh + 1
  EXPECT_EQ(far_rd8(fat(fx[0], FX_STATE)), 0);

  // Frames 1 and 2, then the wrap past variant count - 1: bit 7 off, bit 6
  // on, the fire one shape back; after it the small flames of bit 6 alone.
  // (Each frame starts from an empty effect pool.)
  auto next_frame = [&] {
    fx_pool_free();
    fx_pool_create();
    reference({0, 0, 0});
    spawn_ground_fires();
    fx = g.effects();
  };
  const uint8_t want_frames[] = {1, 2, 0};
  for (uint8_t want : want_frames) {
    next_frame();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(far_rd8(fat(fx[0], FX_STATE)), want);
    EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), want == 0 ? 31 : 32);
  }
  EXPECT_EQ(far_rd16(hot) & 0xC0, 0x40);
  next_frame();
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 31);

  // A misc type without a shape hides the item.
  const far_ptr shapeless = destroyed_item(g, 4, {40, 0, 0});
  far_wr16(fat(shapeless, 2), 6);
  g.set_depth_list(0, {shapeless});
  fx_pool_free();
  fx_pool_create();
  reference({0, 0, 0});
  spawn_ground_fires();
  EXPECT_EQ(far_rd16(shapeless) & (OBJ_NOT_DRAWN | 0xC0), OBJ_NOT_DRAWN);
  EXPECT_TRUE(g.effects().empty());
}

// Paints the back page in one colour, clip off.
void paint(uint8_t colour) {
  ds_wr8(layout_var(G_drv_clip_on), 0);
  ds_wr16(layout_var(G_drv_clip_x1), 0);
  ds_wr16(layout_var(G_drv_clip_y1), 0);
  ds_wr16(layout_var(G_drv_clip_x2), 319);
  ds_wr16(layout_var(G_drv_clip_y2), 199);
  ds_wr16(layout_var(G_drv_page_write), ds_rd16(layout_var(G_drv_page_back)));
  for (int16_t y = 0; y < 200; ++y)
    for (int16_t x = 0; x < 320; ++x) gfx_put_pixel(x, y, colour);
}
// The back page's pixels of colour c.
int count(uint8_t c) {
  ds_wr16(layout_var(G_drv_page_read), ds_rd16(layout_var(G_drv_page_back)));
  int n = 0;
  for (int16_t y = 0; y < 200; ++y)
    for (int16_t x = 0; x < 320; ++x) n += gfx_get_pixel(x, y) == c;
  return n;
}

TEST_F(SceneEffects, GroundDotsStopAbove4000AndLeaveHighColours) {
  ds_wr16(g.view(), 3);  // zoom shift 3: the grid under an eye at 4000 reaches the window
  struct Case {
    int32_t alt;
    uint8_t colour;
    bool dots;
  } cases[] = {{4001, 10, false}, {4000, 10, true}, {4000, 135, true}, {4000, 136, false}, {500, 255, false}};
  for (const Case& c : cases) {
    paint(c.colour);
    g.set_eye({0x12345, 0x6789, c.alt});
    ground_speed_dots();
    const uint8_t to = static_cast<uint8_t>(200 + c.colour % 50);
    const int changed = c.colour <= DOTS_LAST_COLOUR ? count(to) : 64000 - count(c.colour);
    if (c.dots) {
      EXPECT_GT(changed, 0) << c.alt << " " << int{c.colour};
      EXPECT_LE(changed, DOTS_GRID * DOTS_GRID);
      EXPECT_EQ(count(c.colour) + changed, 64000);
    } else {
      EXPECT_EQ(count(c.colour), 64000) << c.alt << " " << int{c.colour};
    }
  }
}

TEST_F(SceneEffects, FarDotIsOnePixelAheadOfTheEyeOnly) {
  const uint32_t s = r3d_state();
  for (uint32_t k = 0; k < 12; ++k) lin_wr8(s + R3D_EYE_POS + k, 0);
  lin_wr16(s + R3D_DEFAULT_NEAR, 128);
  lin_wr16(s + R3D_CENTRE_X, 160);
  lin_wr16(s + R3D_CENTRE_Y, 100);
  const uint16_t rec = g.f().plant(std::vector<uint8_t>(FARDOT_SIZE, 0));
  ds_wr16(rec, FARDOT_CLASS_WORD);
  ds_wr16(u16(rec + FARDOT_COLOUR), 77);
  struct Case {
    V3 pos;
    int pixels;
  } cases[] = {{{0, 1000, 0}, 1}, {{0, 128, 0}, 1}, {{0, 127, 0}, 0}, {{0, -1000, 0}, 0}, {{100000, 1000, 0}, 0}};
  for (const Case& c : cases) {
    paint(0);
    kit::put_lvec(u16(rec + FARDOT_POS), c.pos);
    far_dot_draw(make_far(cur_dgroup, rec));
    EXPECT_EQ(count(77), c.pixels) << c.pos[0] << "," << c.pos[1];
    if (c.pixels != 0) {
      ds_wr16(layout_var(G_drv_page_read), ds_rd16(layout_var(G_drv_page_back)));
      EXPECT_EQ(gfx_get_pixel(160, 100), 77);
    }
  }
}

TEST_F(SceneEffects, EffectDrawLendsTheEffectsRadiusForTheDrawOnly) {
  const int16_t shape = 7;
  const int16_t own = shape_radius(shape);
  ASSERT_NE(own, 77);
  const uint16_t rec = g.f().plant(std::vector<uint8_t>(64, 0));
  ds_wr16(u16(rec + FX_SHAPE), static_cast<uint16_t>(shape));
  ds_wr16(u16(rec + FX_RADIUS), 77);
  ds_wr8(u16(rec + FX_STATE), 2);
  kit::put_lvec(u16(rec + FX_POS), {0, 5000, 0});
  const uint16_t sp = dg_sp;
  kit::DrawRecorder rec_draws;
  effect_draw(make_far(cur_dgroup, rec));
  ASSERT_EQ(rec_draws.calls().size(), 1u);
  const kit::DrawCall& c = rec_draws.calls()[0];
  EXPECT_EQ(c.radius, 77);
  EXPECT_EQ(c.shape, shape);
  EXPECT_EQ(c.pos, (kit::Lvec{0, 5000, 0}));
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(shape_radius(shape), own);
  EXPECT_EQ(dg_sp, sp);
}

TEST_F(SceneEffects, FarDotRecordsComeFromTheMissionArenaOnePerPlane) {
  for (const int planes : {5, 0}) {
    SCOPED_TRACE(planes);
    ds_wr16(FXS_PLANE_COUNT, u16(planes));
    const uint16_t mark = arena_alloc(0);
    const auto bytes = static_cast<uint16_t>(planes * FARDOT_SIZE);
    for (uint16_t k = 0; k < bytes; ++k) ds_wr8(u16(mark + k), 0xEE);
    far_dot_alloc();
    EXPECT_EQ(ds_rd16(FXS_FAR_DOTS), mark);
    EXPECT_EQ(arena_alloc(0), mark + bytes);  // 90 bytes: even already
    for (uint16_t k = 0; k < bytes; ++k) ASSERT_EQ(ds_rd8(u16(mark + k)), 0) << k;
  }
}

// Hangs a damage model and state on an object, with an orientation block
// from its angles and the flashes' angles (1, 2, 3).
void attach_damage(kit::FrameGame& g, uint16_t obj, uint16_t model, uint16_t state) {
  ds_wr16(u16(obj + OBJ_DMG_MODEL), model);
  ds_wr16(u16(obj + OBJ_DMG_STATE), state);
  const uint16_t block = g.f().plant(std::vector<uint8_t>(42, 0));
  obj_set_angles(block, u16(obj + OBJ_ANGLES));
  ds_wr16(u16(obj + OBJ_ORIENT), block);
  ds_wr16(FXS_FLASH_ANGLES, g.f().plant({1, 0, 2, 0, 3, 0}));
}

// A ship at (1000, 2000, 0) with a damage model of `flags` (low 4 bits:
// parts) whose part i lies 10 (i + 1) along x with flag byte part_flags[i],
// its damage state at `level` with the parts' values and frame counters 0;
// the flashes' angles (1, 2, 3).
struct DamagedShip {
  uint16_t ship = 0, model = 0, state = 0, values = 0, counters = 0;
  DamagedShip(kit::FrameGame& g, uint16_t flags, int16_t level, const std::vector<int16_t>& part_values,
              const std::vector<uint8_t>& part_flags) {
    const size_t parts = flags & 0x0F;
    ship = g.add_ship({1000, 2000, 0}, 3);
    g.publish_lists();
    std::vector<uint8_t> bytes(4 + parts * 8, 0);
    bytes[0] = static_cast<uint8_t>(flags);
    bytes[1] = static_cast<uint8_t>(flags >> 8);
    for (size_t i = 0; i < parts; ++i) {
      bytes[4 + 8 * i] = static_cast<uint8_t>(10 * (i + 1));  // offset x
      if (i < part_flags.size()) bytes[4 + 8 * i + 6] = part_flags[i];
    }
    model = g.f().plant(bytes);
    values = g.f().plant(std::vector<uint8_t>(2 * parts, 0));
    for (size_t i = 0; i < part_values.size(); ++i) ds_wr16(u16(values + 2 * static_cast<int>(i)), u16(part_values[i]));
    counters = g.f().plant(std::vector<uint8_t>(parts, 0));
    const uint16_t st = g.f().plant(std::vector<uint8_t>(10, 0));
    state = st;
    ds_wr16(st, u16(level));
    ds_wr16(u16(st + 4), values);
    ds_wr16(u16(st + 6), counters);
    attach_damage(g, ship, model, st);
  }
};

TEST_F(SceneEffects, SinkingShipFlashesItsMainPartStrongest) {
  // Damage model: 3 parts, main part (flags >> 1) & 7 = 1, size group 8;
  // level 0400h.
  const uint16_t flags = 0x0003 | 0x0100;
  const DamagedShip d(g, flags, 0x0400, {}, {});
  const uint16_t ship = d.ship, counters = d.counters;
  // Radius rows: size group n = (flags >> 5) & 18h = 8 bytes in.
  ds_wr16(u16(FXS_FLASH_RADIUS_A + 8), 111);
  ds_wr16(u16(FXS_FLASH_RADIUS_B + 8), 222);
  reference({1000, 2000, 0});
  gun_flashes();
  std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 3u);
  for (far_ptr e : fx) {
    const auto x = static_cast<int32_t>(far_rd32(fat(e, FX_POS)));
    const bool main_part = x == 1020;
    EXPECT_EQ(far_rd16(fat(e, FX_SHAPE)), main_part ? FLASH_SHAPE_MAIN : FLASH_SHAPE_OTHER) << x;
    EXPECT_EQ(far_rd16(fat(e, FX_RADIUS)), main_part ? 111 : 222) << x;
    EXPECT_EQ(far_rd16(fat(e, FX_DATA)), ship);
    EXPECT_EQ(far_rd16(fat(e, FX_ANGLES)), 1);
    EXPECT_EQ(far_rd8(fat(e, FX_STATE)), 1);  // the counters advanced from 0
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ds_rd8(u16(counters + i)), 1);
}

// A damaged ship that is not sinking (level other than 0400h, or the
// model's bit 15 set) flashes only the parts whose value is above 499:
// the hit shape, or the main shape once the part's flag bit 6 is set, in
// the hit flash's radius [5178h + n].
TEST_F(SceneEffects, DamagedShipFlashesItsHitPartsWhenNotSinking) {
  struct Case {
    uint16_t flags;
    int16_t level;
  };
  // Four parts, main part 2, size group 8.
  const DamagedShip d(g, 0x0104, 0, {500, 499, 900, -1}, {0, 0, 0x40, 0x40});
  ds_wr16(u16(FXS_FLASH_RADIUS + 8), 333);
  ds_wr16(u16(FXS_FLASH_RADIUS_A + 8), 111);
  ds_wr16(u16(FXS_FLASH_RADIUS_B + 8), 222);
  reference({1000, 2000, 0});
  for (const Case c : {Case{0x0104, 0x0300}, Case{0x8104, 0x0400}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.level);
    for (far_ptr e : g.effects()) kv_pool_free_3546(ds_rd16(KV_FX_POOL), e);
    ds_wr16(d.model, c.flags);
    ds_wr16(d.state, u16(c.level));
    for (int i = 0; i < 4; ++i) ds_wr8(u16(d.counters + i), 0);
    gun_flashes();
    std::vector<std::pair<int32_t, uint16_t>> got;  // x, shape
    for (far_ptr e : g.effects()) {
      got.emplace_back(static_cast<int32_t>(far_rd32(fat(e, FX_POS))), far_rd16(fat(e, FX_SHAPE)));
      EXPECT_EQ(far_rd16(fat(e, FX_RADIUS)), 333);
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<int32_t, uint16_t>> want = {{1010, u16(FLASH_SHAPE_HIT)}, {1030, u16(FLASH_SHAPE_MAIN)}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(ds_rd8(u16(d.counters + 1)), 0);
    EXPECT_EQ(ds_rd8(u16(d.counters + 3)), 0);
  }
}

// A plane's engine zones: a damage model of two zones (offsets (10, 20,
// 30) and (-10, 20, 30), puffs raised by 5) on a plane at (1000, 2000,
// 3000) with no turn, its damage values, frame counters and zone flags.
struct PlaneZones : SceneEffects {
  static constexpr V3 POS = {1000, 2000, 3000};
  static constexpr int16_t RAISE = 5;
  uint16_t plane = 0, model = 0, values = 0, counters = 0;
  void make(uint16_t engines) {
    plane = g.add_plane(POS, 1);
    g.publish_lists();
    std::vector<uint8_t> m(16 + 2 * 10, 0);
    m[14] = RAISE;
    for (int z = 0; z < 2; ++z) {
      const int16_t x = z == 0 ? 10 : -10;
      m[16 + 10 * z] = static_cast<uint8_t>(x);
      m[17 + 10 * z] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
      m[18 + 10 * z] = 20;
      m[20 + 10 * z] = 30;
    }
    model = g.f().plant(m);
    values = g.f().plant(std::vector<uint8_t>(4, 0));
    counters = g.f().plant(std::vector<uint8_t>(2, 0));
    const uint16_t st = g.f().plant(std::vector<uint8_t>(8, 0));
    ds_wr16(u16(st + 4), values);
    ds_wr16(u16(st + 6), counters);
    attach_damage(g, plane, model, st);
    for (int k = 0; k < 3; ++k) ds_wr16(u16(plane + 112 + 2 * k), u16(k == 0 ? 100 : k == 1 ? -50 : 7));
    ds_wr16(FXS_PUFF_WORD, 0x1234);
    reset(engines);
    reference(POS);
  }
  // Two zones and the engine bits; values, counters, zone flags 0 and the
  // countdowns far from running out.
  void reset(uint16_t engines) const {
    ds_wr16(model, u16(2 | engines));
    for (int z = 0; z < 2; ++z) {
      ds_wr16(u16(values + 2 * z), 0);
      ds_wr8(u16(counters + z), 0);
      ds_wr8(u16(zone(z) + 8), 0);
      countdown(z, 1000);
    }
  }
  uint16_t zone(int z) const { return u16(model + 16 + 10 * z); }
  void clear_effects() const {
    for (far_ptr e : g.effects()) kv_pool_free_3546(ds_rd16(KV_FX_POOL), e);
  }
  void countdown(int z, int16_t v) const { ds_wr16(u16(zone(z) + 6), u16(v)); }
  int16_t countdown(int z) const { return static_cast<int16_t>(ds_rd16(u16(zone(z) + 6))); }
};

TEST_F(PlaneZones, ValuesAndThePlayersEngineSmokeChoosePuffsAndFlames) {
  // What one frame spawns at zone z: (shape, y) of puffs and flames. Puffs
  // of the first step lie 256 below the raised offset.
  const int32_t raised = POS[1] + 20 + RAISE, lowered = raised - 256;
  struct Case {
    const char* name;
    bool player;
    uint16_t engines;  // the model's flags & 0F00h
    int z;
    int16_t value;     // the zone's damage value
    int16_t smoke;     // the player's engine word for zone z (+164 / +166)
    bool puff_due;     // the countdown runs out this frame
    int16_t view;
    std::vector<std::pair<int, int32_t>> want;  // (shape, y)
  };
  const Case cases[] = {
      {"499 sets nothing up", false, 0, 0, 499, 0, true, 0, {}},
      {"500 waits for its puff", false, 0, 0, 500, 0, false, 0, {}},
      {"500 puffs", false, 0, 0, 500, 0, true, 0, {{PUFF_SHAPE, raised}}},
      {"900 flames", false, 0, 0, 900, 0, false, 0, {{FLAME_SHAPE, raised}}},
      {"900 puffs below its flame", false, 0, 0, 900, 0, true, 0, {{PUFF_SHAPE, lowered}, {FLAME_SHAPE, raised}}},
      {"player smoke 100: weak, flames", true, 0, 0, 0, 100, false, 1, {{FLAME_SHAPE, raised}}},
      {"player smoke 124: strong, no flame", true, 0, 0, 0, 124, false, 1, {}},
      {"player smoke 200: strong, puffs", true, 0, 0, 0, 200, true, 1, {{PUFF_SHAPE, raised}}},
      {"player smoke 523 still counts", true, 0, 0, 0, 523, true, 1, {{PUFF_SHAPE, raised}}},
      {"player smoke 524: the value rules", true, 0, 0, 0, 524, true, 1, {}},
      {"player smoke 524, value 900", true, 0, 0, 900, 524, false, 1, {{FLAME_SHAPE, raised}}},
      {"player view 0: only the first-step puff", true, 0, 0, 0, 100, true, 0, {{PUFF_SHAPE, lowered}}},
      {"player view 5 hides", true, 0, 0, 0, 100, false, 5, {}},
      {"player view 6 shows", true, 0, 0, 0, 100, false, 6, {{FLAME_SHAPE, raised}}},
      {"player's second engine of two", true, 0x0200, 1, 0, 100, false, 1, {{FLAME_SHAPE, raised}}},
      {"no second engine of three", true, 0x0300, 1, 0, 100, false, 1, {}},
      {"another plane's smoke word is no value", false, 0x0200, 0, 0, 100, false, 1, {}},
  };
  make(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::FrameGame::set_view_number(c.view);
    reset(c.engines);
    ds_wr16(FXS_PLAYER_PLANE, c.player ? plane : 0);
    ds_wr16(u16(plane + 164), 600);  // above 523: no say
    ds_wr16(u16(plane + 166), 600);
    ds_wr16(u16(plane + (c.z == 0 ? 164 : 166)), u16(c.smoke));
    ds_wr16(u16(values + 2 * c.z), u16(c.value));
    countdown(c.z, c.puff_due ? 1 : 1000);
    clear_effects();
    gun_flashes();
    std::vector<std::pair<int, int32_t>> got;
    for (far_ptr e : g.effects()) {
      got.emplace_back(far_rd16(fat(e, FX_SHAPE)), static_cast<int32_t>(far_rd32(fat(e, FX_POS + 4))));
      const int32_t x = static_cast<int32_t>(far_rd32(fat(e, FX_POS)));
      EXPECT_EQ(x, POS[0] + (c.z == 0 ? 10 : -10));
      EXPECT_EQ(far_rd16(fat(e, FX_CLASS)), PUFF_CLASS);
      EXPECT_EQ(far_rd16(fat(e, FX_DATA)), plane);
    }
    std::vector<std::pair<int, int32_t>> want = c.want;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    const int16_t left = countdown(c.z);
    const bool own_engine = c.player && (c.z == 0 || c.engines == 0x0200);
    const bool active = c.value > 499 || (own_engine && c.smoke <= 523);
    if (c.puff_due && active) {
      EXPECT_GE(left, 200);  // restarts at 200 + 0..63
      EXPECT_LE(left, 263);
    } else if (!active) {
      EXPECT_EQ(left, c.puff_due ? 1 : 1000);  // an inactive zone's countdown stands
    }
  }
}

TEST_F(PlaneZones, PuffsDriftWithHalfTheVelocityAndFlamesPointDown) {
  make(0);
  ds_wr16(values, 900);
  countdown(0, 1);
  ds_wr8(counters, 2);
  gun_flashes();
  const std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 2u);
  const far_ptr puff = far_rd16(fat(fx[0], FX_SHAPE)) == PUFF_SHAPE ? fx[0] : fx[1];
  const far_ptr flame = puff == fx[0] ? fx[1] : fx[0];
  EXPECT_EQ(far_rd32(fat(puff, FX_HANDLER)), codeptr_far(PUFF_HANDLER));
  EXPECT_EQ(far_rd16(fat(puff, 34)), 50);
  EXPECT_EQ(far_rd16(fat(puff, 36)), u16(-25));
  EXPECT_EQ(far_rd16(fat(puff, 38)), 3);
  EXPECT_EQ(far_rd16(fat(puff, 40)), 0x1234);
  // The first puff of a zone starts its counter again and marks the zone
  // (flag bit 4); the puff shows frame 0, the flame then frame 1.
  EXPECT_EQ(far_rd8(fat(puff, FX_STATE)), 0);
  EXPECT_EQ(far_rd8(fat(flame, FX_STATE)), 1);
  EXPECT_EQ(ds_rd8(u16(zone(0) + 8)), 0x10);
  // The flame is set up on the same template after the puff and keeps its
  // handler; a flame of a frame without a puff has none (below).
  EXPECT_EQ(far_rd32(fat(flame, FX_HANDLER)), codeptr_far(PUFF_HANDLER));
  EXPECT_EQ(far_rd16(fat(flame, FX_ANGLES)), 0xC000);  // the plane's pitch 0 less 4000h
  EXPECT_EQ(far_rd16(fat(flame, FX_ANGLES + 2)), 0);
  // Two more frames of flame: frames 2, then the wrap past the shape's last
  // variant (3 frames) to frame 0 of the second flame shape, marked by flag
  // bit 7, which the next frame starts from.
  for (int frame = 0; frame < 3; ++frame) {
    clear_effects();
    countdown(0, 30000);  // no puff
    gun_flashes();
    const std::vector<far_ptr> now = g.effects();
    ASSERT_EQ(now.size(), 1u);
    const int want_shape = frame == 0 ? FLAME_SHAPE : FLAME_SHAPE + 1;
    EXPECT_EQ(far_rd16(fat(now[0], FX_SHAPE)), want_shape) << frame;
    EXPECT_EQ(far_rd8(fat(now[0], FX_STATE)), frame == 0 ? 2 : frame == 1 ? 0 : 1) << frame;
    EXPECT_EQ(far_rd32(fat(now[0], FX_HANDLER)), 0u) << frame;
  }
  EXPECT_EQ(ds_rd8(u16(zone(0) + 8)), 0x90);
}

}  // namespace

}  // namespace test_world_scene_effects
