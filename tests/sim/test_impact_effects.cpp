// Impact effects: the splash ring and the water's sound, a falling item put
// on the surface, explosions and crash fireballs, sparks that follow their
// object, the handlers reached through the flight program's stubs, the
// damage and credit of ground objects, the hit sounds by class, and the
// loading of the damage shapes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/ems_pool.h"
#include "dos/res_name.h"
#include "sim/damage_load.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/bm_shape.h"
#include "world/bmd_file.h"
#include "world/fx_pool.h"
#include "world/orient.h"
#include "world/shape_access.h"
#include "world/shape_table.h"
#include "world/sprite_set.h"
#include "kit/kit_bmd.h"
#include "kit/kit_damage_tables.h"
#include "kit/kit_frame.h"
#include "kit/kit_layout.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_shell_calls.h"

namespace test_sim_impact_effects {

namespace {

using kit::V3;

uint16_t u16(int v) { return static_cast<uint16_t>(v); }
far_ptr fat(far_ptr p, int f) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + f)); }
int32_t far_i32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }
V3 far_lvec(far_ptr p) { return {far_i32(p), far_i32(fat(p, 4)), far_i32(fat(p, 8))}; }
void put_far_lvec(far_ptr p, V3 v) {
  for (int k = 0; k < 3; ++k) far_wr32(fat(p, 4 * k), static_cast<uint32_t>(v[k]));
}

// The sound requests and the land under points, planted by x.
struct Played {
  int16_t type;
  uint16_t slot;
  V3 at;
  int16_t own;
};
std::vector<Played> g_played;
std::map<int32_t, uint8_t> g_land;  // x -> land byte; 0 (water) elsewhere
int16_t rec_play(int16_t type, uint16_t position, uint16_t, int16_t own) {
  g_played.push_back({type, position, kit::get_lvec(position), own});
  return 0;
}
uint8_t planted_land(far_ptr point) {
  const auto it = g_land.find(far_i32(point));
  return it == g_land.end() ? 0 : it->second;
}

// Effect shapes 0..40 with four variants each; misc types 0..3 of classes
// 0..3.
kit::SceneWorld impacts_world() {
  kit::SceneWorld w;
  for (int i = 0; i <= 40; ++i) {
    kit::ShapeDef s = kit::scene_shape(static_cast<int16_t>(50 + i));
    s.variant_counts = {4};
    w.shapes.push_back(s);
  }
  for (uint16_t t = 0; t < 4; ++t) w.misc_types.push_back({t, 1});
  return w;
}

struct Impacts : ::testing::Test {
  kit::FrameGame g{impacts_world()};
  kit::ShellRecorder shell;
  uint16_t player = 0, scratch = 0, viewer = 0;
  void SetUp() override {
    g_played.clear();
    g_land.clear();
    impact_calls = {rec_play, planted_land};
    player = ds_rd16(KV_FX_PLAYER);
    scratch = g.f().plant(std::vector<uint8_t>(48, 0));
    // The handlers' stubs lead to their registered addresses.
    kit::plant_far_jump(u16(far_seg(FXI_STUB_ANIM) + SEG_LOAD), far_off(FXI_STUB_ANIM), codeptr_far(FXI_ANIM_STEP));
    kit::plant_far_jump(u16(far_seg(FXI_STUB_ATTACHED) + SEG_LOAD), far_off(FXI_STUB_ATTACHED),
                        codeptr_far(FXI_ATTACHED_STEP));
    kit::plant_far_jump(u16(far_seg(FXI_STUB_DRIFT) + SEG_LOAD), far_off(FXI_STUB_DRIFT), codeptr_far(FXI_DRIFT_STEP));
    viewer = g.f().plant(std::vector<uint8_t>(12, 0));
    fx_update_ref(viewer);  // the viewer at the origin
  }
  // An empty effect pool, the viewer at the origin again.
  void fresh_pool() {
    fx_pool_free();
    fx_pool_create();
    fx_update_ref(viewer);
  }
  void TearDown() override { impact_calls_reset(); }
  // An ordnance item in far memory: class word, owner, position.
  far_ptr item(uint16_t class_word, uint16_t owner, V3 pos) {
    const far_ptr it = g.far_block(ORD_SIZE);
    far_wr16(fat(it, ORD_CLASS), class_word);
    far_wr16(fat(it, ORD_OWNER), owner);
    put_far_lvec(fat(it, ORD_POS), pos);
    return it;
  }
  // A plane with an orientation block of the given heading.
  uint16_t plane(V3 pos, int16_t heading = 0) {
    const uint16_t p = g.add_plane(pos, 1);
    const uint16_t orient = g.f().plant(std::vector<uint8_t>(ORIENT_SIZE, 0));
    ds_wr16(u16(orient + ORIENT_ANGLES), u16(p + OBJ_ANGLES));
    ds_wr16(u16(p + OBJ_HEADING), static_cast<uint16_t>(heading));
    ds_wr16(u16(p + OBJ_ORIENT), orient);
    return p;
  }
};

far_ptr handler(uint32_t stub) { return codeptr_far(stub); }

TEST_F(Impacts, SplashesOverWaterSoundAtRingSlotsAndTheSeventhReusesTheFirst) {
  g_land[500] = 1;
  const far_ptr pos = g.far_block(12);
  // Dust over land: no sound, the land shape.
  put_far_lvec(pos, {500, 7, 0});
  EXPECT_EQ(splash_or_dust(pos, 18, 19), 1);
  EXPECT_TRUE(g_played.empty());
  std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(far_rd16(fx[0]), FXI_CLASS_DUST);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 18);
  EXPECT_EQ(far_lvec(fat(fx[0], FX_POS)), (V3{500, 7, 0}));
  EXPECT_EQ(far_rd32(fat(fx[0], FX_HANDLER)), handler(FXI_STUB_ANIM));
  EXPECT_EQ(far_rd16(fat(fx[0], FX_RANGE)), FXI_RANGE);
  EXPECT_EQ(far_rd8(fat(fx[0], FX_STATE)), 0);

  // Seven water splashes: sound 23 each at a copy of its position; the
  // land call took slot 1, so the ring goes on from slot 2 and the seventh
  // splash is back at the first splash's slot.
  std::vector<uint16_t> slots;
  for (int i = 0; i < 7; ++i) {
    put_far_lvec(pos, {i, 100 + i, 0});
    EXPECT_EQ(splash_or_dust(pos, 18, 0), 0);
    ASSERT_EQ(g_played.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(g_played[i].type, SND_SPLASH);
    EXPECT_EQ(g_played[i].own, 0);
    EXPECT_EQ(g_played[i].at, (V3{i, 100 + i, 0}));
    slots.push_back(g_played[i].slot);
  }
  EXPECT_EQ(g.effects().size(), 1u);  // water shape 0: nothing spawned
  const int want[] = {2, 3, 4, 5, 0, 1, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(slots[i], KV_SPLASH_RING + 12 * want[i]) << i;
}

// The item's previous position above the water: moved along its path to
// altitude 0; at or below 0, or without a vertical step, back to it unchanged.
TEST_F(Impacts, AnItemIsPutOnTheWaterAlongItsPathOrBackWithoutInterpolation) {
  struct Case {
    V3 prev, now, want;
  } cases[] = {
      // d = (1000, 2000, -400); t = 100 x 16384 / 400 = 4096: a quarter of d.
      {{0, 0, 100}, {1000, 2000, -300}, {250, 500, 0}},
      {{10, -20, 300}, {-590, 880, -300}, {-290, 430, 0}},
      {{5, 6, 0}, {900, 900, -50}, {5, 6, 0}},
      {{5, 6, -10}, {900, 900, -50}, {5, 6, -10}},
      {{5, 6, 20}, {900, 900, 20}, {5, 6, 20}},
  };
  const far_ptr it = g.far_block(12);
  for (const Case& c : cases) {
    kit::put_lvec(scratch, c.prev);
    put_far_lvec(it, c.now);
    splash_point(scratch, it);
    EXPECT_EQ(far_lvec(it), c.want) << c.prev[2];
  }
}

TEST_F(Impacts, ExplosionsAndCrashFireballs) {
  kit::put_lvec(scratch, {100, 200, 900});
  explosion_spawn(scratch, 0, 28);
  explosion_spawn(scratch, 55, 16);
  std::vector<far_ptr> fx = g.effects();  // newest first
  ASSERT_EQ(fx.size(), 2u);
  EXPECT_EQ(far_rd16(fx[1]), 0x080C);
  EXPECT_EQ(far_rd16(fx[0]), 0x080E);
  EXPECT_EQ(far_rd16(fat(fx[0], FXI_LIFE)), 55);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 16);
  EXPECT_EQ(far_lvec(fat(fx[0], FX_POS)), (V3{100, 200, 1}));
  EXPECT_EQ(far_rd32(fat(fx[0], FX_HANDLER)), handler(FXI_STUB_ANIM));

  // Crash lives by k = (model word >> 4) & 3; water k = 3 reads the first
  // land life, the tables lying end to end.
  const int16_t water[] = {11, 12, 13}, land[] = {21, 22, 23, 24};
  for (int k = 0; k < 3; ++k) ds_wr16(u16(KV_CRASH_LIFE_WATER + 2 * k), u16(water[k]));
  for (int k = 0; k < 4; ++k) ds_wr16(u16(KV_CRASH_LIFE_LAND + 2 * k), u16(land[k]));
  const uint16_t p = plane({7, 8, 3000});
  const uint16_t model = g.f().plant(std::vector<uint8_t>(4, 0));
  ds_wr16(u16(p + OBJ_DMG_MODEL), model);
  struct Case {
    uint16_t model_word;
    int16_t surface, shape, life;
  } cases[] = {
      {0x0000, -1, 20, 11}, {0xFF1F, -5, 20, 12}, {0x0020, -1, 20, 13}, {0x0030, -1, 20, 21},
      {0x0000, 0, 28, 21},  {0x0010, 40, 28, 22}, {0x0020, 0, 28, 23},  {0x0030, 9, 28, 24},
  };
  for (const Case& c : cases) {
    fresh_pool();
    ds_wr16(model, c.model_word);
    crash_effect(p, c.surface);
    fx = g.effects();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(far_rd16(fx[0]), FXI_CLASS_FIRE);
    EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), c.shape) << c.model_word;
    EXPECT_EQ(far_rd16(fat(fx[0], FXI_LIFE)), c.life) << c.model_word;
    EXPECT_EQ(far_lvec(fat(fx[0], FX_POS)), (V3{7, 8, 1}));
  }
}

TEST_F(Impacts, SparksFollowTheirObjectThroughTheAttachedHandler) {
  const uint16_t p = plane({1000, 2000, 3000}, 0x4000);
  kit::put_lvec(scratch, {1010, 2000, 3005});
  hit_spark(p, scratch, 40);
  std::vector<far_ptr> fx = g.effects();
  ASSERT_EQ(fx.size(), 1u);
  const far_ptr e = fx[0];
  EXPECT_EQ(far_rd16(e), FXI_CLASS_DUST);
  EXPECT_EQ(far_rd16(fat(e, FX_SHAPE)), 40);
  EXPECT_EQ(far_rd16(fat(e, FXI_OBJECT)), p);
  EXPECT_EQ(far_rd32(fat(e, FX_HANDLER)), handler(FXI_STUB_ATTACHED));
  // Turned into the object's frame: a 90-degree heading moves the x and
  // y offsets, and the handler turns them back onto the object.
  EXPECT_EQ(far_rd16(fat(e, FXI_OFFSET)), 0);
  EXPECT_EQ(far_rd16(fat(e, FXI_OFFSET + 4)), 5);
  ds_wr32(u16(p + OBJ_X), 1100);
  fx_run();
  EXPECT_EQ(far_lvec(fat(e, FX_POS)), (V3{1110, 2000, 3005}));
  EXPECT_EQ(far_rd8(fat(e, FX_STATE)), 1);

  // Shape 39 takes the low bit of the point's x: the odd point shows 40.
  fresh_pool();
  kit::put_lvec(scratch, {0x10003, 5, 5});
  hit_spark(p, scratch, 39);
  fx = g.effects();
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 40);
  EXPECT_EQ(far_rd16(fat(fx[0], FXI_SEED)), 3);
  // On the player's plane only shapes up to 38 show.
  hit_spark(player, scratch, 39);
  hit_spark(player, scratch, 38);
  EXPECT_EQ(g.effects().size(), 2u);
}

// The pool calls the handlers through the stubs the templates store.
TEST_F(Impacts, TheAnimatedAndDriftingHandlers) {
  kit::put_lvec(scratch, {0, 0, 50});
  explosion_spawn(scratch, 0, 5);  // four variants: frames 1 and 2 live, 3 ends
  const far_ptr e = g.effects()[0];
  fx_run();
  EXPECT_EQ(far_rd8(fat(e, FX_STATE)), 1);
  fx_run();
  EXPECT_EQ(far_rd8(fat(e, FX_STATE)), 2);
  EXPECT_EQ(g.effects().size(), 1u);
  fx_run();
  EXPECT_TRUE(g.effects().empty());

  // Drifting smoke: v - (v >> 4) each step, moved by the scaled velocity,
  // frames 0..3 in turn; it ends once its timer runs out.
  const far_ptr d = g.far_block(FX_REC_SIZE);
  far_wr16(fat(d, FXI_TIMER), 30000);
  const int16_t v0[] = {320, -320, 17};
  for (int k = 0; k < 3; ++k) far_wr16(fat(d, FXI_OFFSET + 2 * k), static_cast<uint16_t>(v0[k]));
  far_wr8(fat(d, FX_STATE), 3);
  put_far_lvec(fat(d, FX_POS), {1000, 1000, 1000});
  EXPECT_EQ(codeptr_call(handler(FXI_STUB_DRIFT), d) & 0xFFFF, 1u);
  const int16_t v1[] = {300, -300, 16};  // -320 >> 4 = -20; 17 >> 4 = 1
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(static_cast<int16_t>(far_rd16(fat(d, FXI_OFFSET + 2 * k))), v1[k]);
    ds_wr16(u16(scratch + 2 * k), static_cast<uint16_t>(v1[k]));
  }
  vec_dt(scratch);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(far_i32(fat(d, FX_POS + 4 * k)), 1000 + static_cast<int16_t>(ds_rd16(u16(scratch + 2 * k))));
  EXPECT_EQ(far_rd8(fat(d, FX_STATE)), 0);
  far_wr16(fat(d, FXI_TIMER), 0);
  EXPECT_EQ(codeptr_call(handler(FXI_STUB_DRIFT), d) & 0xFFFF, 0u);
}

// Hit sounds by the item's class, at the hit ring's slots.
TEST_F(Impacts, HitSoundsByClassAndBulletsOnlyInTheViewMode) {
  ds_wr16(KV_CLASS_BULLET, 0);
  ds_wr16(KV_CLASS_BOMB, 1);
  ds_wr16(KV_CLASS_TORPEDO, 2);
  ds_wr16(KV_CLASS_ROCKET, 3);
  // The flak class is the byte at its place; the byte after it is not its.
  ds_wr16(KV_CLASS_FLAK, 0xFF04);
  const uint16_t other = plane({0, 0, 0});
  struct Case {
    uint16_t class_word, owner, obj;
    int16_t view_mode, sound, own;
  } cases[] = {
      {0x0001, 0, 0, 0, 4, 0},         // bomb type 0
      {0x0031, 0, 0, 0, 4, 0},         // bomb type 3: (c >> 4) & 3Ch = 0
      {0x0041, 0, 0, 0, 5, 0},         // bomb type 4
      {0x0051, 0, 0, 0, 6, 0},         // bomb type 5
      {0x0002, 0, 0, 0, 6, 0},         // torpedo
      {0x0003, 0, 0, 0, 4, 0},         // rocket
      {0x0004, 0, 1, 0, 8, 1},         // flak on the player: own
      {0x0005, 0, 0, 0, 0, 0},         // no such class
      {0x0000, 1, 1, 0, 0, 0},         // bullets silent in view mode 0
      {0x0000, 1, 2, 0, 0, 0},
      {0x0000, 2, 1, 3, 20, 1},        // the player hit
      {0x0000, 1, 2, 3, 24, 0},        // the player's bullet hits
      {0x0000, 2, 2, 3, 0, 0},         // others' bullets on others
  };
  for (const Case& c : cases) {
    auto who = [&](uint16_t w) { return w == 1 ? player : w == 2 ? other : uint16_t{0}; };
    ds_wr16(KV_HIT_VIEW_MODE, static_cast<uint16_t>(c.view_mode));
    ds_wr16(KV_HIT_RING_INDEX, 2);
    g_played.clear();
    hit_sound(item(c.class_word, who(c.owner), {9, 8, 7}), who(c.obj));
    EXPECT_EQ(ds_rd16(KV_HIT_RING_INDEX), 3) << c.class_word;
    EXPECT_EQ(kit::get_lvec(KV_HIT_RING + 36), (V3{9, 8, 7}));
    if (c.sound == 0) {
      EXPECT_TRUE(g_played.empty()) << c.class_word;
      continue;
    }
    ASSERT_EQ(g_played.size(), 1u) << c.class_word;
    EXPECT_EQ(g_played[0].type, c.sound) << c.class_word;
    EXPECT_EQ(g_played[0].slot, KV_HIT_RING + 36);
    EXPECT_EQ(g_played[0].own, c.own);
  }
}

// Ground objects: rows of class 2 (least power 3, multiplier 2048: twice
// the damage) and class 3 (no explosion), a block with state bytes.
struct GroundDamage : Impacts {
  far_ptr block = 0, obj = 0;
  uint16_t ref = 0;
  void SetUp() override {
    Impacts::SetUp();
    ds_wr16(KV_CLASS_BULLET, 0);
    ds_wr16(KV_HIT_VIEW_MODE, 0);
    std::vector<kit::DamageRow> rows(GROUND_DAMAGE_ROWS, kit::DamageRow{0, 0, 0, 0});
    rows[2] = {0, 40, 0x0300, 2048};
    rows[3] = {0, 0, 0x0000, 1024};
    for (int r = 0; r < GROUND_DAMAGE_ROWS; ++r)
      for (int w = 0; w < 4; ++w) ds_wr16(u16(KV_GROUND_DAMAGE + 8 * r + 2 * w), rows[r][w]);
    block = g.far_block(64);
    obj = g.far_block(32);
    far_wr16(fat(obj, GOBJ_TYPE), 0x8002);
    put_far_lvec(fat(obj, GOBJ_POS), {40, 50, 60});
    far_wr32(fat(obj, GOBJ_BLOCK), block);
    far_wr16(fat(obj, GOBJ_INDEX), 3);
    ref = g.f().plant(std::vector<uint8_t>(4, 0));
    ds_wr32(ref, obj);
  }
  far_ptr state() const { return fat(block, GBLOCK_STATES + 3); }
};

TEST_F(GroundDamage, StateByteByTheRowsScaleAndTheLeastPower) {
  struct Case {
    uint16_t type;
    uint8_t before;
    int16_t damage, power;
    uint8_t after;
    bool credited, exploded;
  } cases[] = {
      {0x8002, 200, 27, 3, 254, true, false},   // 200 + 54: kept
      {0x8002, 200, 28, 3, 255, true, true},    // 256 > 254: destroyed, explosion of life 40
      {0x8002, 0, 200, 3, 255, true, true},
      {0x8002, 10, 27, 2, 10, false, false},    // below the least power
      {0x8002, 255, 27, 3, 255, false, false},  // destroyed already
      {0x0002, 10, 27, 3, 10, false, false},    // not damageable
      {0x8003, 254, 1, 0, 255, true, false},    // class 3: destroyed without explosion
      {0x8002, 5, -1, 3, 3, true, false},       // (-1 x 2048) >> 10 = -2
  };
  for (const Case& c : cases) {
    fresh_pool();
    shell.clear();
    far_wr16(fat(obj, GOBJ_TYPE), c.type);
    far_wr8(state(), c.before);
    const far_ptr it = item(0x0010, 0, {0, 0, 0});
    ground_object_damage(ref, c.damage, c.power, it);
    EXPECT_EQ(far_rd8(state()), c.after) << c.damage << " " << c.power;
    const auto credits = shell.of(kit::ShellCallKind::TargetCredit);
    EXPECT_EQ(credits.size(), c.credited ? 1u : 0u) << c.damage << " " << c.power;
    const auto fx = g.effects();
    EXPECT_EQ(fx.size(), c.exploded ? 1u : 0u) << c.damage;
    if (c.exploded) {
      EXPECT_EQ(far_rd16(fx[0]), 0x080E);
      EXPECT_EQ(far_rd16(fat(fx[0], FX_SHAPE)), 28);
      EXPECT_EQ(far_rd16(fat(fx[0], FXI_LIFE)), 40);
      EXPECT_EQ(far_lvec(fat(fx[0], FX_POS)), (V3{40, 50, 1}));
    }
    if (c.credited) {
      // owner, object, {block, index}, class, type, the new level, destroyed.
      const auto& a = credits[0].args;
      EXPECT_EQ(a[0], 0);
      EXPECT_EQ(a[1], obj);
      EXPECT_EQ(a[3], 0);
      EXPECT_EQ(a[4], 1);
      EXPECT_EQ(a[5], c.before + c.damage * (c.type == 0x8002 ? 2 : 1));
      EXPECT_EQ(a[6], c.after == 255 ? 1 : 0);
      const far_ptr pair = static_cast<far_ptr>(a[2]);
      (void)pair;  // on the stack: gone once the call returned
    }
  }
}

// The player's own side's ground objects bring the warning; a destroyed
// enemy's would bring its name, and the target tables have none yet.
TEST_F(GroundDamage, CreditMessagesForThePlayer) {
  struct Case {
    uint16_t kind;
    uint8_t side, state;
    uint16_t owner;
    bool warned;
  } cases[] = {
      {0x02, 0, 10, 1, true}, {0x22, 0, 255, 1, true}, {0x10, 1, 10, 1, true}, {0x10, 0, 10, 1, false},
      {0x02, 1, 10, 1, false}, {0x02, 0, 10, 2, false}, {0x05, 0, 255, 1, false},
  };
  const uint16_t other = plane({0, 0, 0});
  for (const Case& c : cases) {
    shell.clear();
    far_wr16(block, c.kind);
    ds_wr8(u16(player + OBJ_SIDE), c.side);
    far_wr8(state(), c.state);
    const far_ptr it = item(0x0123, c.owner == 1 ? player : other, {0, 0, 0});
    ground_credit(block, obj, 3, it, 77);
    const auto shown = shell.of(kit::ShellCallKind::MsgShow);
    ASSERT_EQ(shown.size(), c.warned ? 1u : 0u) << c.kind << " " << int{c.side};
    if (c.warned) {
      EXPECT_EQ(shown[0].args, (std::vector<int64_t>{kit::ShellRecorder::str_text(2, 3), 3, 0}));
    }
    const auto credits = shell.of(kit::ShellCallKind::TargetCredit);
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0].args[0], c.owner == 1 ? player : other);
    EXPECT_EQ(credits[0].args[3], 3);     // class 0123h & 0Fh
    EXPECT_EQ(credits[0].args[4], 0x12);  // (0123h >> 4) & 3Fh
    EXPECT_EQ(credits[0].args[5], 77);
    EXPECT_EQ(credits[0].args[6], c.state == 255 ? 1 : 0);
  }
}

// ---- The damage shapes ------------------------------------------------------------

struct DamageShapes : ::testing::Test {
  kit::ShapeGame g{};
  void SetUp() override {
    std::vector<kit::ShapeDef> shapes;
    for (int i = 0; i < 33; ++i) shapes.push_back(kit::simple_shape(10, 0, 5));
    // A lookup maps only the pool of the table that holds the id, so a
    // bitmap shape is reached through a table held in its own pool 1.
    ts_init(1, 3);
    g.put_table("BASE.TBL", kit::shape_table(shapes), kit::SHAPE_EMS_TAG);
    ASSERT_EQ(ts_load_table_h(0, g.str("BASE.TBL"), BMD_POOL), 1);
    kit::plant_bmd_tags();
    ds_wr16(KV_DATA_FLAT, 1);
    put(KV_EXT_SEPARATOR, ".");
    put(KV_SHAPE_EXT, "BMD");
    put(0x05B4, "BMP");
    put(KV_DAMAGE_SET_NAME, "DSET");
    // The names, one after another.
    uint16_t at = KV_DAMAGE_SHAPE_NAMES;
    for (int i = 0; i < DAMAGE_SHAPES; ++i) {
      const std::string n = "DM" + std::to_string(i);
      put(at, n);
      at = u16(at + static_cast<int>(n.size()) + 1);
    }
  }
  void put(uint16_t off, const std::string& t) { g.flight().prog().put_str(off, t); }
  void put_shapes(int n) {
    for (int i = 0; i < n; ++i) {
      kit::BmdDef d = kit::bmd_simple({kit::BmdItem{}}, 1);
      d.radius = 9;
      g.put_file("DM" + std::to_string(i) + ".BMD", kit::bmd_file(d));
    }
  }
};

TEST_F(DamageShapes, TheSpriteBaseAndEveryShapeLoaded) {
  put_shapes(DAMAGE_SHAPES);
  const int16_t frames = sprite_count();
  ds_wr16(KV_FX_SHAPE_BASE, 3);
  const kit::Stop s = g.run([] { damage_init(); });
  ASSERT_EQ(s.fatal, "");
  EXPECT_EQ(ds_rd16(KV_DAMAGE_SPRITE_BASE), static_cast<uint16_t>(frames));
  EXPECT_EQ(ds_rd16(KV_DAMAGE_SPRITE_SET), 0);  // no set file: not checked
  EXPECT_EQ(ds_rd16(KV_FX_SHAPE_BASE), 0);
  // Every shape is a bitmap shape now.
  for (int i = 0; i < DAMAGE_SHAPES; ++i) EXPECT_EQ(bm_is_bitmap(static_cast<int16_t>(12 + i)), 0x10) << i;
}

// Each damage shape's record carries the radius of its row, in the pool
// that holds it: read through the shape lookup and straight from pool 1.
TEST_F(DamageShapes, EveryShapeTakesTheRadiusOfItsRow) {
  // The rows of the radius table, expanded: 0-3, 4, 5-6, 7-8, 9-11, 12,
  // 13, 14, 15, 16, 17-20.
  const int16_t want[DAMAGE_SHAPES] = {200, 200, 200,  200, 1800, 500, 500, 200, 200, 3024, 3024,
                                       3024, 1800, 280, 240, 67, 120, 1100, 1100, 1100, 1100};
  put_shapes(DAMAGE_SHAPES);
  const kit::Stop s = g.run([] { damage_init(); });
  ASSERT_EQ(s.fatal, "");
  for (int i = 0; i < DAMAGE_SHAPES; ++i) {
    SCOPED_TRACE(i);
    const auto id = static_cast<int16_t>(12 + i);
    EXPECT_EQ(shape_radius(id), want[i]);
    const far_ptr rec = shape_ptr(id);
    int16_t kept = 0;
    ASSERT_EQ(pool_peek(pool_entry_id(BMD_POOL, 1), rec + BMR_RADIUS, &kept, 2), 1);
    EXPECT_EQ(kept, want[i]);
  }
}

TEST_F(DamageShapes, AMissingShapeFileStopsTheGame) {
  put_shapes(7);
  const kit::Stop s = g.run([] { damage_init(); });
  EXPECT_EQ(s.fatal, "damage_init: assertion at line 467 for DM7.BMD (the module name is not ported)");
  EXPECT_EQ(bm_is_bitmap(18), 0x10);
  EXPECT_EQ(bm_is_bitmap(19), 0);
}

}  // namespace

}  // namespace test_sim_impact_effects
