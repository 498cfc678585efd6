// Bombs: the table's loading, the stick's release (mount geometry, the
// player's velocity and gravity, a computer pilot's aim), the player's
// ballistic fall with its drag quirk, the steered fall, the direct hit,
// the blast on planes, the explosion on water and on land with the damage
// to ground-object parts, and a full pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_bombs.h"
#include "kit/kit_near.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/bombs.h"
#include "sim/damage_load.h"
#include "sim/game_rng.h"
#include "sim/hit_detect.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/macros.h"

namespace test_sim_bombs {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }
std::array<int32_t, 3> pos_of(far_ptr b) { return {fi32(b + ORD_X), fi32(b + ORD_Y), fi32(b + ORD_ALT)}; }
std::array<int16_t, 3> vel_of(far_ptr b) { return {fi16(b + BPL_VEL), fi16(b + BPL_VEL + 2), fi16(b + BPL_VEL + 4)}; }

constexpr int16_t SHAPE_BASE = 300;
// Bomb type 0: shape offset 2, weight 30h, direct hit 40, blast 20, radius
// 500; type 1: shape 3, weight 1, hit 90, blast 70, radius 2000.
const std::vector<kit::BombRec> TYPES = {{.shape = 2, .weight = 0x30, .damage = 40, .blast = 20, .radius = 500},
                                         {.shape = 3, .weight = 1, .damage = 90, .blast = 70, .radius = 2000}};

struct Bombs : ::testing::Test {
  kit::SynthFlight f;
  kit::ShellRecorder shell;
  kit::BombWorld world;
  kit::OrdnanceMission m{f, {}};
  uint16_t cls = 0;
  Bombs() {
    kit::plant_bomb_table(f, TYPES);
    cls = weapon_class_register(codeptr_far(BOMB_UPDATE_FN), 0);
    ds_wr16(KV_BOMB_CLASS_NUM, cls);
    ds_wr16(KV_FX_SHAPE_BASE, static_cast<uint16_t>(SHAPE_BASE));
    ds_wr16(KV_DT, 256);
    ds_wr16(KV_PLAYER_PLANE, 0);
    kv_rng_seed(KV_RNG_SIM);
  }
  // The stick's bombs in release order (the pool lists the newest first).
  std::vector<far_ptr> stick() const {
    std::vector<far_ptr> v = m.live();
    std::reverse(v.begin(), v.end());
    return v;
  }
  std::vector<far_ptr> release(uint16_t plane, const std::vector<uint8_t>& types, uint16_t rel) {
    const uint16_t sp = dg_sp;
    EXPECT_EQ(bomb_release(kit::plant_bomb_list(f, types), at(plane, OBJ_POS), ds_rd16(at(plane, OBJ_ORIENT)), rel), 1);
    EXPECT_EQ(dg_sp, sp);
    return stick();
  }
  // A player's bomb of type 0 released from a level plane at (x, y, alt)
  // with the velocity; its first (skipped) update done.
  far_ptr players_bomb(std::array<int32_t, 3> pos, std::array<int16_t, 3> v) {
    const uint16_t plane = kit::plant_bomber(f, pos, {0, 0, 0}, v);
    ds_wr16(KV_PLAYER_PLANE, plane);
    const auto s = release(plane, {0}, kit::plant_release(f, plane));
    EXPECT_EQ(s.size(), 1u);
    ordnance_update();
    return s.at(0);
  }
};

TEST_F(Bombs, TheFirstUpdateLeavesTheBombAndClearsBit13) {
  const uint16_t plane = kit::plant_bomber(f, {1000, 2000, 3000}, {0, 0, 0}, {10, 20, -5});
  ds_wr16(KV_PLAYER_PLANE, plane);
  const far_ptr b = release(plane, {1}, kit::plant_release(f, plane)).at(0);
  EXPECT_EQ(far_rd16(b + ORD_FLAGS), BOMB_FLAGS);
  EXPECT_EQ(fi16(b + ORD_SHAPE), SHAPE_BASE + 7 + 3);
  EXPECT_EQ(far_rd16(b + ORD_CLASS), cls | 1u << 4 | 0x2000u | 0x4000u);
  EXPECT_EQ(far_rd16(b + ORD_EVICT), 0x000Fu);
  EXPECT_EQ(far_rd16(b + ORD_OWNER), plane);
  ASSERT_EQ(shell.of(kit::ShellCallKind::WcamNoteWeapon).size(), 1u);
  EXPECT_EQ(shell.of(kit::ShellCallKind::WcamNoteWeapon)[0].args[0], static_cast<int64_t>(b));

  ordnance_update();
  EXPECT_EQ(pos_of(b), (std::array<int32_t, 3>{1000, 2000, 3000}));
  EXPECT_EQ(far_rd16(b + ORD_CLASS), cls | 1u << 4 | 0x4000u);
  EXPECT_TRUE(world.calls().empty());
  ordnance_update();
  EXPECT_NE(pos_of(b), (std::array<int32_t, 3>{1000, 2000, 3000}));
  // The lead bomb whistles while it falls, from its new place.
  ASSERT_EQ(world.of("sx_play").size(), 1u);
  const auto sound = world.of("sx_play")[0].args;
  EXPECT_EQ(sound[0], SND_BOMB_FALL);
  EXPECT_EQ(sound[1], fi32(b + ORD_X));
  EXPECT_EQ(sound[3], fi32(b + ORD_ALT));
  EXPECT_EQ(sound[5], 1);
}

// The player's velocity with z = -|z|; g from the simulation generator's
// next value, replayed from the state before the release.
TEST_F(Bombs, ReleaseTakesThePlanesVelocityWithZDownAndDrawsG) {
  for (const int16_t vz : {int16_t{25}, int16_t{-30}, int16_t{0}}) {
    SCOPED_TRACE(vz);
    std::vector<uint8_t> before(RNG_SIZE);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) before[i] = ds_rd8(at(KV_RNG_SIM, i));
    const uint16_t plane = kit::plant_bomber(f, {0, 0, 5000}, {0, 0, 0x4000}, {-120, 200, vz});
    ds_wr16(KV_PLAYER_PLANE, plane);
    const far_ptr b = release(plane, {0}, kit::plant_release(f, plane)).at(0);
    std::vector<uint8_t> after(RNG_SIZE);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) {
      after[i] = ds_rd8(at(KV_RNG_SIM, i));
      ds_wr8(at(KV_RNG_SIM, i), before[i]);
    }
    const int16_t g = static_cast<int16_t>((kv_rng_next(KV_RNG_SIM) & 7) + 13);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) ds_wr8(at(KV_RNG_SIM, i), after[i]);
    EXPECT_EQ(vel_of(b), (std::array<int16_t, 3>{-120, 200, static_cast<int16_t>(vz > 0 ? -vz : vz)}));
    EXPECT_EQ(fi16(b + BPL_G), g);
    EXPECT_EQ(fi16(b + ORD_HEADING), 0x4000);
    kv_pool_free_3546(ds_rd16(KV_ORD_POOL), b);
  }
}

// g runs 13, 26, 39, 52, 65 and stays; vz loses g each step; the pitch
// follows the g before the step.
TEST_F(Bombs, GravityGrowsBy13UpToItsCap) {
  const far_ptr b = players_bomb({0, 0, 900000}, {0, 0, 0});
  far_wr16(b + BPL_G, 13);
  const int16_t want_g[] = {26, 39, 52, 65, 65, 65};
  int16_t g = 13, vz = 0;
  int32_t alt = 900000;
  for (const int16_t next : want_g) {
    ordnance_update();
    vz = static_cast<int16_t>(vz - g);
    alt += vz;
    EXPECT_EQ(fi16(b + ORD_PITCH), std::max(-32768, -g * 8192 / 60)) << g;
    EXPECT_EQ(fi16(b + BPL_G), next);
    EXPECT_EQ(vel_of(b)[2], vz);
    EXPECT_EQ(fi32(b + ORD_ALT), alt);
    g = next;
  }
}

// With g > 0 a westward vx loses an eighth a step until it is -2 or more,
// an eastward one stays; with g <= 0 the rule turns over.
TEST_F(Bombs, HorizontalDragDependsOnTheSignOfG) {
  struct Case {
    int16_t vx, vy, g;
    std::vector<int16_t> want_vx;  // after each step
    int16_t want_vy;                // after the first step
  } cases[] = {
      {-120, 200, 13, {-105, -91, -79, -69, -60, -52, -45, -39, -34, -29, -25, -21, -18, -15, -13, -11, -9, -7, -6,
                       -5, -4, -3, -2, -2, -2}, 200},
      {-3, 50, 13, {-2, -2, -2}, 50},
      {300, -2, 13, {300, 300}, -2},
      {300, -120, -5, {263}, -120},
      {2, 3, 0, {2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vx);
    const far_ptr b = players_bomb({0, 0, 900000}, {c.vx, c.vy, 0});
    far_wr16(b + BPL_G, static_cast<uint16_t>(c.g));
    for (size_t k = 0; k < c.want_vx.size(); ++k) {
      ordnance_update();
      if (k == 0) {
        EXPECT_EQ(vel_of(b)[1], c.want_vy);
      }
      EXPECT_EQ(vel_of(b)[0], c.want_vx[k]) << k;
    }
    kv_pool_free_3546(ds_rd16(KV_ORD_POOL), b);
  }
}

// Mount (600, 30, -25) on a level plane heading north: the right mount at
// x 600, the left at -600.
TEST_F(Bombs, SticksLeaveFromTheCentreTheThirdsAndTheSixths) {
  struct Case {
    std::vector<uint8_t> types;
    std::vector<int32_t> xs;
  } cases[] = {
      {{0}, {0}},
      {{0, 1}, {200, -200}},
      {{1, 1, 0}, {400, 0, -400}},
      {{0, 0, 0, 0}, {600, 300, 0, -300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types.size());
    const uint16_t plane = kit::plant_bomber(f, {10000, 20000, 3000}, {0, 0, 0}, {0, 40, 0});
    ds_wr16(KV_PLAYER_PLANE, plane);
    const auto s = release(plane, c.types, kit::plant_release(f, plane, {0, 0}, 0, {600, 30, -25}));
    ASSERT_EQ(s.size(), c.xs.size());
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(pos_of(s[i]), (std::array<int32_t, 3>{10000 + c.xs[i], 20030, 2975})) << i;
      EXPECT_EQ((far_rd16(s[i] + ORD_CLASS) & 0x4000) != 0, i == 0) << i;
      EXPECT_EQ((far_rd16(s[i] + ORD_CLASS) >> 4) & 0x3F, c.types[i]) << i;
    }
    for (const far_ptr b : s) kv_pool_free_3546(ds_rd16(KV_ORD_POOL), b);
  }
  // An empty list releases nothing.
  const uint16_t plane = kit::plant_bomber(f, {0, 0, 3000}, {0, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(release(plane, {}, kit::plant_release(f, plane)).empty());
}

// The pool of 42 full of items of one priority: making room for n frees
// 20 for 22 bombs and all 42 for 45; the stick ends at the first bomb the
// pool cannot hold, and nothing is written at 0000:0000.
TEST_F(Bombs, AStickIntoAFullPoolEndsAtTheFirstMissingElement) {
  for (const auto& [n, want] : {std::pair<size_t, size_t>{22, 20}, {45, 42}}) {
    SCOPED_TRACE(n);
    while (m.spawn(9, 3) != 0) {
    }
    std::vector<uint8_t> vectors(64);
    for (uint32_t i = 0; i < 64; ++i) vectors[i] = lin_rd8(i);
    const uint16_t plane = kit::plant_bomber(f, {0, 0, 3000}, {0, 0, 0}, {0, 0, 0});
    ds_wr16(KV_PLAYER_PLANE, plane);
    release(plane, std::vector<uint8_t>(n, 0), kit::plant_release(f, plane));
    size_t bombs = 0;
    for (const far_ptr b : m.live()) bombs += (far_rd16(b + ORD_CLASS) & ORD_CLASS_NUM_MASK) == cls ? 1 : 0;
    EXPECT_EQ(bombs, want);
    EXPECT_EQ(pool_field0(ds_rd16(KV_ORD_POOL)), 0);
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(lin_rd8(i), vectors[i]) << i;
    for (const far_ptr b : m.live()) kv_pool_free_3546(ds_rd16(KV_ORD_POOL), b);
  }
}

// A computer pilot's stick: speed from the horizontal velocity, fall
// speed 5 (n - i) - vz, the lead's aim at the release's aim point plus the
// turned mount; the others' spread along the heading with the x draw
// before the y draw.
TEST_F(Bombs, ComputerPilotsAimAndSpread) {
  const uint16_t plane = kit::plant_bomber(f, {0, 0, 3000}, {0, 0, 0}, {30, 400, -7});
  std::vector<uint8_t> before(RNG_SIZE);
  for (uint16_t i = 0; i < RNG_SIZE; ++i) before[i] = ds_rd8(at(KV_RNG_SIM, i));
  const auto s = release(plane, {0, 0}, kit::plant_release(f, plane, {5000, 90000}, 0, {300, 0, 0}));
  ASSERT_EQ(s.size(), 2u);
  // The replayed draws: the lead index, then x and y of the other bomb.
  for (uint16_t i = 0; i < RNG_SIZE; ++i) ds_wr8(at(KV_RNG_SIM, i), before[i]);
  const int16_t t = rng_mod(KV_RNG_SIM, 2);
  const auto speed = static_cast<int32_t>(ldist2v(30, 400));
  const int16_t dx = rng_mod(KV_RNG_SIM, static_cast<int16_t>(speed / 2));
  const int16_t dy = rng_mod(KV_RNG_SIM, static_cast<int16_t>(speed / 2));
  // Heading 0: sin 0, cos 1; the mounts at x 100 and -100 (thirds).
  const int32_t mount_x[2] = {100, -100};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const far_ptr b = s[static_cast<size_t>(i)];
    EXPECT_EQ(fi32(b + BAI_SPEED), speed * 256);
    EXPECT_EQ(fi16(b + BAI_FALL), 5 * (2 - i) + 7);
    EXPECT_EQ(fi32(b + BAI_DECEL), 0);
    const int32_t ax = 5000 + (i == t ? 0 : dx) + mul_cos(static_cast<int16_t>(mount_x[i]), 0);
    const int32_t ay = 90000 + (i == t ? 0 : (t - i) * mul_cos(static_cast<int16_t>(speed), 0) + dy);
    EXPECT_EQ(fi32(b + BAI_AIM_X), ax);
    EXPECT_EQ(fi32(b + BAI_AIM_Y), ay);
  }
  EXPECT_TRUE(shell.of(kit::ShellCallKind::WcamNoteWeapon).empty());
}

// The steered fall toward an aim point due north: y moves by the speed,
// x not; the fall speed grows by 13 and the altitude drops by the mean.
TEST_F(Bombs, ComputerPilotsBombFallsTowardItsAim) {
  const uint16_t plane = kit::plant_bomber(f, {0, 0, 1000}, {0, 0, 0}, {0, 100, 0});
  const far_ptr b = release(plane, {0}, kit::plant_release(f, plane, {0, 250})).at(0);
  ASSERT_EQ(fi32(b + BAI_AIM_Y), 250);
  ordnance_update();  // skipped
  const int16_t f0 = fi16(b + BAI_FALL);
  ordnance_update();
  EXPECT_EQ(fi32(b + ORD_X), 0);
  EXPECT_EQ(fi32(b + ORD_Y), 100);
  EXPECT_EQ(fi16(b + BAI_FALL), f0 + 13);
  EXPECT_EQ(fi32(b + ORD_ALT), 1000 - (2 * f0 + 13) / 2);
  EXPECT_EQ(fi16(b + ORD_PITCH), static_cast<int16_t>(-atan2_16(100, static_cast<int16_t>((2 * f0 + 13) / 2))));
  ordnance_update();
  ordnance_update();
  // Within one step of the aim it stops there.
  EXPECT_EQ(fi32(b + ORD_Y), 250);
}

TEST_F(Bombs, ClampToward) {
  struct Case {
    int32_t v, step, target, want;
  } cases[] = {{0, 10, 100, 10}, {95, 10, 100, 100}, {100, 10, 100, 100}, {-50, 7, -100, -57}, {-95, 7, -100, -100},
               {0, 0, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(clamp_toward(c.v, c.step, c.target), c.want) << c.v << " " << c.target;
}

// A direct hit blasts and leaves the pool at once.
TEST_F(Bombs, DirectHitBlastsAndRetires) {
  kit::NearWorld near{f, 0, 0, 0};
  const uint16_t victim = near.add_plane(0, 0, 500);
  const uint16_t far_one = near.add_plane(0, 3000, 500);
  near.list_planes();
  world.object = victim;
  const uint16_t bomber = kit::plant_bomber(f, {0, 0, 800}, {0, 0, 0}, {0, 0, 0});
  const far_ptr b = release(bomber, {0}, kit::plant_release(f, bomber)).at(0);
  ordnance_update();
  ordnance_update();
  const auto hit = world.of("hits_object");
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0].args[2], HIT_SHIPS);
  EXPECT_EQ(hit[0].args[3], static_cast<int64_t>(b));
  EXPECT_EQ(hit[0].args[4], 40);
  EXPECT_TRUE(m.live().empty());
  // The blast: the plane within 500, not the one 2500 away.
  ASSERT_EQ(ds_rd16(KV_DMG_USED), 1);
  const uint16_t ev = ds_rd16(KV_DMG_EVENTS);
  EXPECT_EQ(ds_rd32(at(ev, DMG_ITEM)), b);
  EXPECT_EQ(ds_rd16(at(ev, DMG_OBJECT)), victim);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(ev, DMG_AMOUNT))), 20);
  EXPECT_NE(far_one, victim);
  EXPECT_TRUE(world.of("splash_or_dust").empty());
}

// The blast: the player's own bomb sets 57E7h under realism option 7; a
// full queue drops the event.
TEST_F(Bombs, BlastOnThePlayerAndAFullQueue) {
  kit::NearWorld near{f, 0, 0, 0};
  const uint16_t player = near.add_plane(0, 0, 100);
  near.list_planes();
  for (const auto& [own, realism, want] : {std::tuple{true, 1, 1}, {true, 0, 0}, {false, 1, 0}}) {
    SCOPED_TRACE(own);
    ds_wr8(KV_BLAST_SELF, 0);
    ds_wr8(KV_REALISM_SELF_BLAST, static_cast<uint8_t>(realism));
    const far_ptr b = m.spawn(cls, 15);
    far_wr16(b + ORD_OWNER, own ? player : 1);
    ds_wr16(KV_DMG_USED, 0);
    bomb_blast(b);
    EXPECT_EQ(ds_rd8(KV_BLAST_SELF), want);
    EXPECT_EQ(ds_rd16(KV_DMG_USED), 1);
  }
  ds_wr16(KV_DMG_USED, ds_rd16(KV_DMG_CAPACITY));
  const far_ptr b = m.spawn(cls, 15);
  bomb_blast(b);
  EXPECT_EQ(ds_rd16(KV_DMG_USED), ds_rd16(KV_DMG_CAPACITY));
}

// Over water only the splash: no blast, no damage, no hit sound.
TEST_F(Bombs, WaterOnlySplashes) {
  kit::NearWorld near{f, 0, 0, 0};
  near.add_plane(0, 0, 0);
  near.list_planes();
  world.land = 0;
  const far_ptr b = players_bomb({0, 0, 10}, {0, 0, -50});
  ordnance_update();
  const auto splash = world.of("splash_or_dust");
  ASSERT_EQ(splash.size(), 1u);
  EXPECT_EQ(splash[0].args[0], static_cast<int64_t>(b + ORD_POS));
  EXPECT_EQ(splash[0].args[1], SHAPE_BASE + 24);
  EXPECT_EQ(splash[0].args[2], SHAPE_BASE + 16);
  EXPECT_EQ(fi32(b + ORD_ALT), 0);
  EXPECT_EQ(ds_rd16(KV_DMG_USED), 0);
  EXPECT_TRUE(world.of("hit_sound").empty());
  EXPECT_TRUE(m.live().empty());
}

// Ground-object damage: the 5A84h row of the part's class gives the
// explosion size and the factor (256 = 1).
struct GroundBombs : Bombs {
  kit::NearWorld near{f, 0, 0, 0};
  GroundBombs() {
    ds_wr16(KV_FIRST_GROUP, 0);
    // Class 0 (plain items): no explosion, factor 2.0; class 1: size 9,
    // factor 0.5.
    ds_wr16(KV_BOMB_GROUND_ROWS + BGR_EXPLOSION, 0);
    ds_wr16(KV_BOMB_GROUND_ROWS + BGR_FACTOR, 512);
    ds_wr16(KV_BOMB_GROUND_ROWS + BGR_ROW + BGR_EXPLOSION, 9);
    ds_wr16(KV_BOMB_GROUND_ROWS + BGR_ROW + BGR_FACTOR, 128);
  }
  std::vector<uint8_t> states(far_ptr g, size_t n) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(far_rd8(g + GE_STATE + static_cast<uint16_t>(i)));
    return v;
  }
};

TEST_F(GroundBombs, HitObjectAddsTheScaledDamageUpTo255) {
  struct Case {
    uint8_t state;
    int16_t shape, damage;
    uint8_t want;
    int64_t level;
    bool explosion;
  } cases[] = {
      {10, kit::NEAR_SHAPE_ITEM, 20, 50, 0, false},    // 10 + 20 x 2
      {200, kit::NEAR_SHAPE_ITEM, 27, 254, 0, false},  // 254 still stands
      {200, kit::NEAR_SHAPE_ITEM, 28, 255, 1, false},  // 256: destroyed, 1 past the byte
      {250, kit::NEAR_SHAPE_AA, 10, 255, 0, true},     // 250 + 10 x 0.5 with class 1's size
      {250, kit::NEAR_SHAPE_AA, 40, 255, 15, true},    // 270: 15 past the byte
      {0, static_cast<int16_t>(kit::NEAR_SHAPE_AA | 0x6000), 8, 4, 0, false},  // the type in the low 13 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    world.clear();
    near.set_objects({{.x = 0, .y = 0, .items = {{}}, .states = {c.state}}});
    const far_ptr g = near.object(0);
    const far_ptr b = m.spawn(cls, 15);
    const uint16_t point = f.plant(std::vector<uint8_t>(12, 0));
    ds_wr32(point, 77);
    bomb_hit_object(g + GE_STATE, c.shape, point, c.damage, g, 0x12340000, 0, b);
    EXPECT_EQ(far_rd8(g + GE_STATE), c.want);
    const auto credit = world.of("ground_credit");
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_EQ(credit[0].args[0], static_cast<int64_t>(g));
    EXPECT_EQ(credit[0].args[1], 0x12340000);
    EXPECT_EQ(credit[0].args[4], c.level);
    const auto boom = world.of("explosion_spawn");
    ASSERT_EQ(boom.size(), c.explosion ? 1u : 0u);
    if (c.explosion) {
      EXPECT_EQ(boom[0].args[0], 77);
      EXPECT_EQ(boom[0].args[3], 9);
      EXPECT_EQ(boom[0].args[4], SHAPE_BASE + 28);
    }
  }
}

// The player's bomb on land: the parts within radius + shape radius of
// the groups near it, up to the first part on a shape layer; a part at 255
// is skipped.
TEST_F(GroundBombs, PlayersBombDamagesThePartsNearIt) {
  // Group 0 at (0, 0): parts at 100 (hit), 600 (radius 500 + 20 reaches
  // 520: missed), a layer part that ends the walk, then one at 0 (not
  // reached). Group 1 at (300, 0): a part at 255 and one hit. Group 2 far.
  near.set_objects({{.x = 0,
                     .y = 0,
                     .items = {{.dx = 100}, {.dx = 600}, {.shape = kit::NEAR_SHAPE_LAYER}, {.dx = 0}},
                     .states = {0, 0, 0, 0}},
                    {.x = 300, .y = 0, .items = {{}, {.dy = 50}}, .states = {255, 7}},
                    {.x = 400000, .y = 0, .items = {{}}, .states = {0}}});
  const far_ptr b = players_bomb({0, 0, 10}, {0, 0, -50});
  ordnance_update();
  EXPECT_EQ(world.of("splash_or_dust").size(), 1u);
  EXPECT_EQ(states(near.object(0), 4), (std::vector<uint8_t>{40, 0, 0, 0}));
  EXPECT_EQ(states(near.object(1), 2), (std::vector<uint8_t>{255, 47}));
  EXPECT_EQ(states(near.object(2), 1), (std::vector<uint8_t>{0}));
  const auto credit = world.of("ground_credit");
  ASSERT_EQ(credit.size(), 2u);
  EXPECT_EQ(credit[0].args[2], 0);
  EXPECT_EQ(credit[0].args[3], static_cast<int64_t>(b));
  EXPECT_EQ(credit[1].args[0], static_cast<int64_t>(near.object(1)));
  EXPECT_EQ(credit[1].args[2], 1);
  EXPECT_TRUE(world.of("hit_sound").empty());
}

// Another plane's bomb: every entry of the attack target list, without
// the distance pre-test; nothing damaged gives the hit sound.
TEST_F(GroundBombs, ComputerPilotsBombDamagesTheAttackTargets) {
  near.set_objects({{.x = 0, .y = 0, .items = {{}, {}}, .states = {255, 3}}});
  const far_ptr g = near.object(0);
  // Two references {object, part} and their 22-byte copies (the parts'
  // positions).
  const uint16_t refs = f.plant(std::vector<uint8_t>(2 * GTREF_SIZE, 0));
  const uint16_t copies = f.plant(std::vector<uint8_t>(2 * GT_COPY_SIZE, 0));
  for (uint16_t i = 0; i < 2; ++i) {
    ds_wr32(at(refs, GTREF_SIZE * i + GTREF_GROUP), g);
    ds_wr16(at(refs, GTREF_SIZE * i + GTREF_ITEM), i);
    ds_wr16(at(copies, GT_COPY_SIZE * i + MITEM_SHAPE), static_cast<uint16_t>(kit::NEAR_SHAPE_ITEM));
    ds_wr32(at(copies, GT_COPY_SIZE * i + MITEM_X), 100);
  }
  ds_wr32(KV_GT_REFS, make_far(cur_dgroup, refs));
  ds_wr32(KV_GT_COPIES, make_far(cur_dgroup, copies));
  ds_wr16(KV_GT_COUNT, 2);
  const far_ptr b = m.spawn(cls, 15);
  far_wr16(b + ORD_OWNER, 1);
  bomb_explode(b);
  EXPECT_EQ(states(g, 2), (std::vector<uint8_t>{255, 43}));
  ASSERT_EQ(world.of("ground_credit").size(), 1u);
  EXPECT_EQ(world.of("ground_credit")[0].args[1], static_cast<int64_t>(make_far(cur_dgroup, at(copies, GT_COPY_SIZE))));
  EXPECT_TRUE(world.of("hit_sound").empty());

  // Out of reach (radius 500 + 20): nothing, and the hit sound.
  world.clear();
  ds_wr32(at(copies, MITEM_X), 521);
  ds_wr32(at(copies, GT_COPY_SIZE + MITEM_X), 521);
  bomb_explode(b);
  EXPECT_TRUE(world.of("ground_credit").empty());
  ASSERT_EQ(world.of("hit_sound").size(), 1u);
  EXPECT_EQ(world.of("hit_sound")[0].args[0], static_cast<int64_t>(b));
  EXPECT_EQ(world.of("hit_sound")[0].args[1], 0);
}

// A bomber over a ground group, run twice from the same start: the same
// memory.
TEST_F(GroundBombs, TheSameStickTwiceGivesTheSameMemory) {
  auto run = [&] {
    kv_rng_seed(KV_RNG_SIM);
    near.set_objects({{.x = 1000, .y = 2600, .items = {{}, {.dx = 200}, {.dy = -150}}, .states = {0, 0, 0}}});
    const uint16_t plane = kit::plant_bomber(f, {1000, 0, 2000}, {0, 0, 0}, {0, 260, 0});
    ds_wr16(KV_PLAYER_PLANE, plane);
    release(plane, {0, 1, 0, 1, 0, 1}, kit::plant_release(f, plane, {0, 0}, 0, {400, 0, -20}));
    for (int step = 0; step < 200 && !m.live().empty(); ++step) ordnance_update();
    EXPECT_TRUE(m.live().empty());
    std::vector<uint8_t> mem = states(near.object(0), 3);
    for (uint16_t i = 0; i < RNG_SIZE; ++i) mem.push_back(ds_rd8(at(KV_RNG_SIM, i)));
    return mem;
  };
  const auto first = run();
  const auto second = run();
  EXPECT_EQ(first, second);
  EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 3), (std::vector<uint8_t>{0, 0, 0}));
}

// The table file: records behind the count in one arena block, the bomb
// class with no draw routine; a missing file ends with the module's
// report, a short one with the loader's.
TEST(BombsLoad, TableBehindItsCountAndTheBombClass) {
  kit::TypesGame g;
  kit::OrdnanceMission m{g.f(), {}};
  g.write("B.BUL", kit::bomb_table_file(TYPES));
  bombs_load(g.f().str("B"));
  const uint16_t t = ds_rd16(KV_BOMB_TABLE);
  EXPECT_EQ(bomb_count(), 2);
  EXPECT_EQ(ds_rd16(at(t, BOMB_WEIGHT)), 0x30);
  EXPECT_EQ(ds_rd16(at(t, BOMB_REC_SIZE + BOMB_RADIUS)), 2000);
  EXPECT_EQ(ds_rd16(KV_BOMB_CLASS_NUM), 0);
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_UPDATE), codeptr_far(BOMB_UPDATE_FN));
  EXPECT_EQ(ds_rd32(KV_ORD_CLASS_DRAW), 0u);

  g.write("C.BUL", kit::bomb_table_file(TYPES).substr(0, 21));
  const uint16_t mark = arena_alloc(0);
  const kit::Stop s = g.f().run([&] { bombs_load(g.f().str("C")); });
  EXPECT_EQ(s.fatal, "bombs_load: C.BUL: fewer records than its count");
  EXPECT_EQ(arena_alloc(0), mark);

  const std::string module = "BOMBS";
  const uint32_t lin = (far_seg(BOMBS_MODULE) + SEG_LOAD) * 16u;
  for (size_t i = 0; i <= module.size(); ++i)
    lin_wr8(static_cast<uint32_t>(lin + i), i < module.size() ? static_cast<uint8_t>(module[i]) : 0);
  const kit::Stop missing = g.f().run([&] { bombs_load(g.f().str("NONE")); });
  EXPECT_EQ(missing.console, "BOMBS:89 NONE.BUL\n");
}

TEST(BombsLoad, Faults) {
  EXPECT_STREQ(bombs_fault({1}, 100), "no record count");
  EXPECT_STREQ(bombs_fault({2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 100), "fewer records than its count");
  EXPECT_STREQ(bombs_fault({1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11), "more records than the mission arena holds");
  EXPECT_EQ(bombs_fault({1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 12), nullptr);
}

}  // namespace

}  // namespace test_sim_bombs
