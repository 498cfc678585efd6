// Firing the guns: groups and sides, the refire interval, ammunition, the
// player's jams and cockpit counters, stations, and the bullets' flight,
// hit tests and tracer drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_guns.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/bullet_fly.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/plane_fly.h"
#include "world/draw_object_test.h"
#include "world/elem_pool.h"
#include "world/r3d_camera.h"
#include "world/render_scene.h"
#include "world/scene_effects.h"
#include "world/shape_table.h"

namespace test_sim_guns {

namespace {

// The sum is formed in 32 bits and cut to 16, because the ds_ accessors take a 16-bit data segment
// offset. An offset past 0xFFFF would wrap to the start of the segment.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
// The signed readers matter wherever a stored word can be negative, such as the -1 of a dropped
// station or a bullet's direction. The raw ds_rd16 would return -1 as 65535.
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }

// Written to FXS_EFFECT_BASE by the fixture, so the shape numbers expected below are 300 plus a
// BUL_ constant.
constexpr int16_t SHAPE_BASE = 300;
// The clock must start well past zero. A freshly planted gun has a last-shot time of 0, so at
// 100000 both refire intervals, 256 and 512, have long run out and the first shot is never held
// back by them.
constexpr uint32_t T0 = 100000;
constexpr uint16_t CLASS = 0;

// Bullet type 0: damage 5, refire 256, speed 100, life 600; type 1:
// eviction word 2, damage 9, refire 512, speed 200, life 300.
struct GunsFixture : ::testing::Test {
  kit::SynthFlight f;
  kit::GunSoundRecorder sounds;
  kit::ShellRecorder shell;
  GunsFixture() {
    // The range of 70000 is chosen to exceed 16 bits; TypeQueries checks what is left of it in a
    // 16-bit result.
    kit::plant_bullet_table(f, {{.damage = 5, .refire = 256, .speed = 100, .life = 600, .range = 70000},
                                {.evict = 2, .damage = 9, .refire = 512, .speed = 200, .life = 300}});
    // The arguments are the bullet type, the rounds one shot uses and the sound effect number.
    // Type 0 uses 1 round and plays 7, type 1 uses 3 and plays -2. The tests tell the types apart
    // by these values.
    kit::set_bullet_use(0, 1, 7);
    kit::set_bullet_use(1, 3, -2);
    kit::plant_ordnance_pool(42);
    ds_wr16(KV_BULLET_CLASS, CLASS);
    ds_wr16(FXS_EFFECT_BASE, static_cast<uint16_t>(SHAPE_BASE));
    ds_wr32(KV_SIM_TIME, T0);
    // With 0 here no planted plane is the player's, so a test fires as a computer pilot until it
    // calls make_player.
    ds_wr16(KV_PLAYER_PLANE, 0);
  }
  uint16_t pool() const { return ds_rd16(KV_ORD_POOL); }
  // The pool links a new item at its head, so the first item is the latest one placed. Read it
  // straight after the shot under test, since a further shot moves the head.
  far_ptr newest() const { return pool_next(pool(), 0); }
  int live() const { return pool_misc(pool()); }
  // Moves only the clock; bullets do not fly until an update is called. The refire intervals are
  // counted in the same units.
  void later(uint32_t dt) { ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + dt); }
  // Fires along the plane's own angles, so a test that needs another direction must write the
  // object's angles before calling this. The result is 1 when a bullet was placed and 0 when the
  // shot was refused.
  uint8_t fire(int16_t selector, const kit::GunPlane& p, uint16_t shot) {
    return gun_fire(selector, p.obj, at(p.obj, OBJ_ANGLES), shot);
  }
  void make_player(const kit::GunPlane& p) { ds_wr16(KV_PLAYER_PLANE, p.obj); }
};

// ---- Groups, sides and the refire interval --------------------------------------

TEST_F(GunsFixture, PairAlternatesSidesAndMirrorsTheMuzzle) {
  // The muzzle sits 40 off the centre line, so the two sides give different x positions. With an x
  // of 0 the mirroring could not be seen.
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 50, .muzzle = {40, 8, 0}}}), 1);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 50);
  // The side word holds 0x8000 while side 0 is next and 0x4000 while side 1 is next. A shot that
  // is fired switches it, and the fired bits read 1 for side 0 and 2 for side 1.
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIDE)), 0x8000);
  EXPECT_EQ(fire(FIRE_A, p, shot), 1);
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIDE)), 0x4000);
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 1);
  const int32_t x0 = fi32(newest() + ORD_X);
  // 256 is exactly the refire interval of type 0, the shortest wait after which the pair fires
  // again.
  later(256);
  EXPECT_EQ(fire(FIRE_A, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 2);
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIDE)), 0x8000);
  const int32_t x1 = fi32(newest() + ORD_X);
  // The plane stands at x 0 with heading 0: side 1 mirrors side 0 in x.
  EXPECT_NE(x0, 0);
  EXPECT_EQ(x1, -x0);
  EXPECT_EQ(live(), 2);
}

TEST_F(GunsFixture, SingleGroupFiresFromSideZeroAndGroupBOrsItsBits) {
  // A single gun for A, a pair for B: both fire on selector 3.
  const auto p = kit::plant_gun_plane(
      f, kit::gun_list_file(GUNS_A_SINGLE | GUNS_B_PAIR, {{.rounds = 9}, {.bullet = 1, .rounds = 9}}), 1);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 50);
  EXPECT_EQ(fire(FIRE_BOTH, p, shot), 1);
  // Group A owns bits 1 and 2 and group B bits 4 and 8. The single gun gives 1 on both calls,
  // while the pair moves from 4 to 8, so the words are 5 and then 9.
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 1 | 4);
  // The wait has to cover the slower of the two types: type 0 is ready after 256, but group B's
  // type 1 needs 512.
  later(512);
  EXPECT_EQ(fire(FIRE_BOTH, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 1 | 8);
  EXPECT_EQ(live(), 4);
  // One gun sound per call, the last group's bullet type.
  ASSERT_EQ(sounds.calls().size(), 2u);
  // Group B fires type 1, whose effect is -2. Group A's type 0 would have given 7.
  EXPECT_EQ(sounds.calls()[0].effect, -2);
  EXPECT_FALSE(sounds.calls()[0].reserved);
  // The sound receives the addresses of the plane's position and velocity fields, so these checks
  // compare offsets and not coordinates.
  EXPECT_EQ(sounds.calls()[0].position, at(p.obj, OBJ_POS));
  EXPECT_EQ(sounds.calls()[0].velocity, at(p.obj, PLANE_FM + FM_WORLD_DISP));
}

TEST_F(GunsFixture, SecondShotAtTheSameTimeIsRefusedButSounds) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 50}}), 0);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 50);
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 1);
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 0);
  // One unit short of the interval of 256. The refusal leaves rounds, side and bullet count as the
  // first shot left them, yet it still makes a sound, which gives three sounds for one bullet.
  later(255);
  EXPECT_EQ(gun_ready(at(p.list, GUNS_RECORDS), p.state), 0);
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 0);
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(i16(at(p.state, GST_ROUNDS)), 49);
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIDE)), 0x4000);
  EXPECT_EQ(sounds.calls().size(), 3u);
  // This brings the wait to exactly 256, and the gun is ready again: the limit itself counts as
  // elapsed.
  later(1);
  EXPECT_EQ(gun_ready(at(p.list, GUNS_RECORDS), p.state), 1);
}

TEST_F(GunsFixture, TriggerFiresOnlyTheSelectedGroups) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR | GUNS_B_PAIR, {{.rounds = 9}, {.rounds = 9}}), 1);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 50);
  // Loading selects group A by itself, so the flags are overwritten to get a list with two groups
  // and no selection. Unlike a shot refused by the interval, a trigger pull with nothing selected
  // is silent.
  ds_wr16(at(p.list, GUNS_FLAGS), GUNS_A_PAIR | GUNS_B_PAIR);  // nothing selected
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 0);
  EXPECT_TRUE(sounds.calls().empty());
  ds_wr16(at(p.list, GUNS_FLAGS), GUNS_A_PAIR | GUNS_B_PAIR | GUNS_B_SELECTED);
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 4);
  // With 1 as the last argument of plant_gun_plane the 9 rounds load as 18, whereas the tests that
  // pass 0 find the planted number unchanged. Group A keeps its 18 and group B drops to 17.
  EXPECT_EQ(i16(at(p.state, GST_ROUNDS)), 18);
  EXPECT_EQ(i16(at(p.state, GST_SIZE + GST_ROUNDS)), 17);
}

TEST_F(GunsFixture, StationSelectorSkipsAbsentGroupsAndUsesTheEntryOffsets) {
  // Group B only, then two stations; selector 5 is station 1 (record 2).
  const auto p = kit::plant_gun_plane(
      f, kit::gun_list_file(GUNS_B_SINGLE | 2, {{.rounds = 9}, {.rounds = 9}, {.bullet = 1, .rounds = 9}}), 0);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 50);
  // An absent group takes no slot in the records or the state. Group B is entry 0, station 0 is
  // entry 1 and station 1 is entry 2, so indexing as if group A were present would reach the wrong
  // gun.
  const uint16_t entry = at(p.state, 2 * GST_SIZE);
  ds_wr16(at(entry, GST_AIM_PITCH), 0x0100);
  ds_wr16(at(entry, GST_AIM_HEADING), 0x0200);
  ds_wr16(at(p.obj, OBJ_HEADING), 0x1000);
  EXPECT_EQ(fire(FIRE_STATION0 + 1, p, shot), 1);
  // Station 1 holds type 1, which uses 3 rounds a shot: 9 - 3 = 6. Station 0 next to it must stay
  // at 9.
  EXPECT_EQ(i16(at(entry, GST_ROUNDS)), 6);
  EXPECT_EQ(i16(at(p.state, GST_SIZE + GST_ROUNDS)), 9);
  EXPECT_EQ(fi16(newest() + ORD_PITCH), 0x0100);
  // The station's own offset is added to the plane's heading: 0x1000 + 0x0200 = 0x1200.
  EXPECT_EQ(fi16(newest() + ORD_HEADING), 0x1200);  // side -1 adds the heading offset
  // The class word carries the bullet type above the low four bits and the weapon class in them,
  // here 1 << 4 | 0 = 0x10.
  EXPECT_EQ(far_rd16(newest() + ORD_CLASS), 1 << 4 | CLASS);
  ASSERT_EQ(sounds.calls().size(), 1u);
  EXPECT_EQ(sounds.calls()[0].effect, -2);
  // The fired bits belong to groups A and B; a station shot leaves them alone.
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 0);
}

// ---- Ammunition -------------------------------------------------------------------

TEST_F(GunsFixture, RoundsDropByTheTypesUseNeverBelowZero) {
  struct Case {
    bool player;
    uint8_t limited;
    int16_t rounds, expected;
  };
  // Type 1 uses 3 rounds a shot, so 10 becomes 7, while 2 and 1 stop at 0 and do not go negative.
  // The option byte matters only for the player: a computer pilot pays with it at 0 as well, and
  // the player keeps all 10.
  const Case cases[] = {
      {false, 0, 10, 7}, {false, 1, 2, 0}, {true, 1, 10, 7}, {true, 1, 1, 0}, {true, 0, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.player << " " << int{c.limited} << " " << c.rounds);
    const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.bullet = 1, .rounds = 1}}), 0);
    // The count is written straight into the state, so the case does not depend on how loading
    // turns the record's rounds into a total.
    ds_wr16(at(p.state, GST_ROUNDS), static_cast<uint16_t>(c.rounds));
    // A new plane is planted on each pass, so the player's address has to be set again or it would
    // still name the previous plane.
    ds_wr16(KV_PLAYER_PLANE, c.player ? p.obj : 0);
    ds_wr8(KV_REALISM_AMMO, c.limited);
    const uint16_t shot = kit::plant_shot(f, p.obj, c.player ? SHOT_EVICT_PLAYER : SHOT_EVICT_AI, 1);
    EXPECT_EQ(fire(FIRE_A, p, shot), 1);
    EXPECT_EQ(i16(at(p.state, GST_ROUNDS)), c.expected);
    EXPECT_EQ(ds_rd32(at(p.state, GST_LAST_SHOT)), ds_rd32(KV_SIM_TIME));
    // The refire interval applies with unlimited ammunition too.
    EXPECT_EQ(fire(FIRE_A, p, shot), 0);
    later(1000);
  }
}

TEST_F(GunsFixture, PlayersEmptyGroupsRaiseTheirFlags) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.bullet = 1, .rounds = 3}}), 0);
  make_player(p);
  ds_wr8(KV_REALISM_AMMO, 1);
  ds_wr8(KV_GUN_LAMPS, LAMP_A);
  // With group B's counter already at 0, the shot that empties group A leaves the player without
  // rounds in either group, which is the condition for KV_GUNS_EMPTY.
  ds_wr16(KV_ROUNDS_B, 0);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_PLAYER, 1);
  // One shot of type 1 uses exactly the 3 rounds loaded. The shot itself still fires; the counter,
  // the dry flag and the lamp change as part of the same call.
  EXPECT_EQ(fire(FIRE_TRIGGER, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_ROUNDS_A), 0);
  EXPECT_EQ(ds_rd8(KV_GROUP_DRY), 1);
  EXPECT_EQ(ds_rd8(KV_GUN_LAMPS) & LAMP_A, 0);
  EXPECT_EQ(ds_rd8(KV_GUNS_EMPTY), 1);
  ASSERT_EQ(sounds.calls().size(), 1u);
  EXPECT_TRUE(sounds.calls()[0].reserved);
  EXPECT_EQ(sounds.calls()[0].own, 1);
}

// ---- The player's jams -------------------------------------------------------------

TEST_F(GunsFixture, NegativeGJamsTheGroupAndAJammedGroupShowsTheMessage) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR | GUNS_B_PAIR, {{.rounds = 9}, {.rounds = 9}}), 0);
  make_player(p);
  ds_wr8(at(p.obj, OBJ_FLAGS27), OBJ27_GUNS_JAM);
  ds_wr8(KV_REALISM_JAMS, 1);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_PLAYER, 1);
  // At -1088 exactly nothing jams, and firing B clears A's flag.
  ds_wr16(KV_PLAYER_G, static_cast<uint16_t>(-1088));
  ds_wr16(KV_JAM_A, 1);
  EXPECT_EQ(fire(FIRE_B, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_JAM_A), 0);
  EXPECT_TRUE(shell.of(kit::ShellCallKind::GunsJammed).empty());
  later(256);
  // One below the limit. The shot that causes the jam still leaves the gun and returns 1; the jam
  // flag it sets stops the next one.
  ds_wr16(KV_PLAYER_G, static_cast<uint16_t>(-1089));
  EXPECT_EQ(fire(FIRE_A, p, shot), 1);
  EXPECT_EQ(ds_rd16(KV_JAM_A), 1);
  EXPECT_EQ(shell.of(kit::ShellCallKind::GunsJammed).size(), 1u);
  later(256);
  const int before = live();
  // Group B is not jammed and its interval has passed, but group A's jam refuses the whole call,
  // so no bullet comes from either group.
  EXPECT_EQ(fire(FIRE_BOTH, p, shot), 0);
  EXPECT_EQ(live(), before);
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  // The jam itself was reported through GunsJammed, so the single MsgShow comes from the attempt
  // to fire afterwards.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args[0], kit::ShellRecorder::str_text(JAM_MSG_GROUP, JAM_MSG_INDEX));
  EXPECT_EQ(shown[0].args[1], 1);
}

TEST_F(GunsFixture, JamsNeedTheRealismOptionAndThePlanesFlag) {
  // Each pass gives only one of the two conditions. The G value of -5000 is far beyond the limit
  // of -1088, so only the absent condition can explain why no jam occurs.
  for (const auto& [flag27, option] : {std::pair<uint8_t, uint8_t>{OBJ27_GUNS_JAM, 0}, {0, 1}}) {
    const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 9}}), 0);
    make_player(p);
    ds_wr8(at(p.obj, OBJ_FLAGS27), flag27);
    ds_wr8(KV_REALISM_JAMS, option);
    ds_wr16(KV_PLAYER_G, static_cast<uint16_t>(-5000));
    EXPECT_EQ(fire(FIRE_A, p, kit::plant_shot(f, p.obj, SHOT_EVICT_PLAYER, 1)), 1);
    EXPECT_EQ(ds_rd16(KV_JAM_A), 0);
    later(256);
  }
}

// ---- The bullet placed ---------------------------------------------------------------

TEST_F(GunsFixture, BulletItemFromTheShotTheRecordAndTheType) {
  const auto p = kit::plant_gun_plane(
      f, kit::gun_list_file(GUNS_A_PAIR, {{.bullet = 1, .damage_mul = 3, .rounds = 9, .bore_pitch = 0x40, .bore_heading = 0x80}}),
      0, {1000, -2000, 3000}, 0x2000);
  make_player(p);
  const uint16_t shot = kit::plant_shot(f, p.obj, SHOT_EVICT_PLAYER, 1);
  EXPECT_EQ(fire(FIRE_A, p, shot), 1);
  const far_ptr b = newest();
  EXPECT_EQ(far_rd16(b + ORD_FLAGS), BUL_FLAGS);
  EXPECT_EQ(fi16(b + ORD_SHAPE), SHAPE_BASE + BUL_SHAPE);
  EXPECT_EQ(fi32(b + ORD_X), 1000);  // muzzle at the plane's origin
  EXPECT_EQ(fi32(b + ORD_Y), -2000);
  EXPECT_EQ(fi32(b + ORD_ALT), 3000);
  // The player's side 0: bore pitch added, bore heading subtracted.
  EXPECT_EQ(fi16(b + ORD_PITCH), 0x40);
  // 0x2000 - 0x80 = 0x1F80 for side 0. The second shot, from side 1, gets 0x2080.
  EXPECT_EQ(fi16(b + ORD_HEADING), 0x2000 - 0x80);
  EXPECT_EQ(far_rd16(b + ORD_OWNER), p.obj);
  EXPECT_EQ(far_rd16(b + ORD_EVICT), 2 | 15);
  EXPECT_EQ(far_rd16(b + ORD_CLASS), 1 << 4 | CLASS);
  EXPECT_EQ(fi16(b + BUL_LIFE), 300);
  EXPECT_EQ(fi16(b + BUL_TEST), 1);
  EXPECT_EQ(fi16(b + BUL_DAMAGE_MUL), 3);
  // The direction of heading 2000h (45 degrees toward -x) and pitch 40h.
  EXPECT_LT(fi16(b + BUL_DIR), -11000);
  EXPECT_GT(fi16(b + BUL_DIR + 2), 11000);
  EXPECT_GT(fi16(b + BUL_DIR + 4), 0);
  later(512);
  EXPECT_EQ(fire(FIRE_A, p, shot), 1);
  EXPECT_EQ(fi16(newest() + ORD_HEADING), 0x2000 + 0x80);  // side 1 adds it
}

TEST_F(GunsFixture, FullPoolMakesRoomOnlyForThePlayer) {
  kit::OrdnanceMission m{f, {{}}, 0};  // two items
  const far_ptr old1 = m.spawn(0, 1), old2 = m.spawn(0, 1);
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 9}}), 0);
  // This refusal does not write the last-shot time, so the player's shot below can fire at the
  // same clock value without waiting for the interval.
  EXPECT_EQ(fire(FIRE_A, p, kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 1)), 0);
  make_player(p);
  EXPECT_EQ(fire(FIRE_A, p, kit::plant_shot(f, p.obj, SHOT_EVICT_PLAYER, 1)), 1);
  // The newest item went for the player's bullet (which takes its place).
  EXPECT_EQ(m.live(), (std::vector<far_ptr>{old2, old1}));
  EXPECT_EQ(far_rd16(old2 + ORD_OWNER), p.obj);
  EXPECT_EQ(far_rd16(old1 + ORD_OWNER), 0);
}

TEST_F(GunsFixture, RefusedComputerShotUsesNothing) {
  // A pool of one item replaces the fixture's, and the next line takes that item, so there is no
  // room when the gun fires.
  ds_wr16(KV_ORD_POOL, kv_pool_create(1, ORD_SIZE));
  pool_alloc_zero(pool());
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 9}}), 0);
  // A computer pilot's bullet is not fired; nothing is used.
  EXPECT_EQ(fire(FIRE_A, p, kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 1)), 0);
  EXPECT_EQ(i16(at(p.state, GST_ROUNDS)), 9);
  EXPECT_EQ(ds_rd32(at(p.state, GST_LAST_SHOT)), 0u);
  // The side stays too, so the next attempt comes from the same muzzle as the one refused.
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIDE)), 0x8000);
}

// ---- The bullet's flight --------------------------------------------------------------

struct BulletFixture : GunsFixture {
  kit::BulletWorld world;
  kit::GunPlane plane;
  uint16_t shot = 0;
  BulletFixture() {
    plane = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.damage_mul = 4, .rounds = 50}}), 1, {0, 0, 2000});
    shot = kit::plant_shot(f, plane.obj, SHOT_EVICT_AI, 50);
  }
  far_ptr spawn(int16_t pitch = 0, int16_t heading = 0) {
    // The angles must be written before the shot, because the bullet's direction is worked out
    // when it is placed and later changes to the plane do not turn it.
    ds_wr16(at(plane.obj, OBJ_PITCH), static_cast<uint16_t>(pitch));
    ds_wr16(at(plane.obj, OBJ_HEADING), static_cast<uint16_t>(heading));
    // Longer than the refire interval of 256, so a test can spawn repeatedly from the same gun.
    later(1000);
    EXPECT_EQ(fire(FIRE_A, plane, shot), 1);
    // Dropping the calls recorded so far lets a test count only those made for this bullet.
    world.clear();
    return newest();
  }
};

TEST_F(BulletFixture, LifeEndsAfterCeilOfLifeOverTheStepPlusOne) {
  // An update takes 256 off the life, down to 0, and a bullet found at 0 is retired by the update
  // after that. Lives 1, 255 and 256 therefore need 2 steps, 257 needs 3 and 600 needs 4.
  for (int life : {1, 255, 256, 257, 600}) {
    SCOPED_TRACE(life);
    const far_ptr b = spawn();
    far_wr16(b + BUL_LIFE, static_cast<uint16_t>(life));
    int steps = 0;
    // The limit of 100 keeps the loop from running forever if the bullet is never retired; the
    // step count below then fails.
    while (world.of("retire").empty() && steps < 100) {
      bullet_update(b);
      ++steps;
    }
    EXPECT_EQ(steps, (life + 255) / 256 + 1);
    ASSERT_EQ(world.of("retire").size(), 1u);
    EXPECT_EQ(world.of("retire")[0].args[0], b);
  }
}

TEST_F(GunsFixture, BulletsLeaveThePoolThroughTheOrdnanceStep) {
  kit::BulletWorld world;
  // Constructing the world points the bullet calls at its recorders, so the real retire function
  // must be put back after that. Otherwise retirement would only be noted and the item would stay
  // in the pool.
  bullet_calls.retire = ordnance_retire;
  kit::OrdnanceMission m{f, {}};
  // The class has to be registered before the shot, since the bullet's class word is filled in as
  // it is placed and ordnance_update uses it to find the bullet's functions.
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 9}}), 0);
  EXPECT_EQ(fire(FIRE_A, p, kit::plant_shot(f, p.obj, SHOT_EVICT_AI, 1)), 1);
  // Life 600: updates at 600, 344 and 88 keep it; the fourth finds 0.
  for (int step = 1; step <= 4; ++step) {
    EXPECT_EQ(m.live().size(), 1u) << step;
    ordnance_update();
  }
  EXPECT_TRUE(m.live().empty());
}

TEST_F(BulletFixture, StepIsSpeedTimesDirectionAndTheTailItsNegation) {
  const far_ptr b = spawn(0x0700, 0x1234);
  int32_t before[3];
  for (int i = 0; i < 3; ++i) before[i] = fi32(b + ORD_POS + 4u * i);
  bullet_update(b);
  for (int i = 0; i < 3; ++i) {
    const int32_t dir = fi16(b + BUL_DIR + 2u * i);
    // Speed 100 times a direction scaled by 16384, shifted back by 14 bits: a full component of
    // 16384 moves 100 units per update. The shift rounds down, so a component of -1 gives -1 and
    // not 0, and the expected value must use the same shift.
    const int32_t step = dir * 100 >> 14;
    EXPECT_EQ(fi32(b + ORD_POS + 4u * i) - before[i], step) << i;
    EXPECT_EQ(fi16(b + BUL_TAIL + 2u * i), -step) << i;
  }
  EXPECT_EQ(fi16(b + BUL_LIFE), 600 - 256);
  // Nothing hit: the ground objects, then the planes with enlargement 3.
  std::vector<std::string> names;
  for (const auto& c : world.calls()) names.push_back(c.name);
  // The order is checked along with the names: the ground objects come first, and the surface
  // height is asked for only after the object test has found nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"hits_ground_object", "set_enlarge", "hits_object", "ground_height_at"}));
  EXPECT_EQ(world.of("set_enlarge")[0].args[0], BUL_ENLARGE);
  const auto obj = world.of("hits_object")[0];
  EXPECT_EQ(obj.args[1], b + ORD_POS);
  EXPECT_EQ(obj.args[2], -1);
  EXPECT_EQ(obj.args[3], b);
  EXPECT_EQ(obj.args[4], 5 * 4);  // type damage x the record's multiplier
}

TEST_F(BulletFixture, PlayersEnlargementFollowsRealismByteTen) {
  make_player(plane);
  // The level is 2 minus the byte read as signed: 0 gives 2, 2 gives 0, and 0xFF, which is -1,
  // gives 3. An unsigned reading would break the last case.
  for (const auto& [byte10, level] : {std::pair<uint8_t, int>{0, 2}, {1, 1}, {2, 0}, {0xFF, 3}}) {
    const far_ptr b = spawn();
    // The byte is written after the shot and still takes effect, so the level is read on each
    // update and not stored in the bullet.
    ds_wr8(KV_REALISM_AI, byte10);
    bullet_update(b);
    EXPECT_EQ(world.of("set_enlarge").at(0).args[0], level);
  }
}

TEST_F(BulletFixture, HitOnAnObjectSparksAndTellsThePilot) {
  const far_ptr b = spawn();
  // This is what the object test will return, together with the hit point. The update passes both
  // to the spark and then stops before the ground height check.
  world.object = 0x1234;
  world.hit_point = {7, 8, 9};
  bullet_update(b);
  const auto spark = world.of("hit_spark");
  ASSERT_EQ(spark.size(), 1u);
  EXPECT_EQ(spark[0].args, (std::vector<int64_t>{0x1234, 7, 8, 9, SHAPE_BASE + BUL_SPARK}));
  ASSERT_EQ(world.of("ai_was_hit").size(), 1u);
  EXPECT_TRUE(world.of("ground_height_at").empty());
  EXPECT_GT(fi16(b + BUL_LIFE), 0);  // the damage event frees it
}

TEST_F(BulletFixture, ScareShotsAndOwnerlessBulletsSkipTheirTests) {
  const far_ptr b = spawn();
  // The two words switch off separate tests: a BUL_TEST of 0 skips the ground objects, an owner of
  // 0 skips the planes. Both answers are set to a hit, so a test that did run would also show in
  // the results. The enlargement is still set.
  far_wr16(b + BUL_TEST, 0);
  far_wr16(b + ORD_OWNER, 0);
  world.object = 0x1234;
  world.ground_object = 0x12340000;
  bullet_update(b);
  EXPECT_TRUE(world.of("hits_ground_object").empty());
  EXPECT_TRUE(world.of("hits_object").empty());
  EXPECT_EQ(world.of("set_enlarge").size(), 1u);
}

TEST_F(BulletFixture, GroundObjectHitDamagesByTheTypeAndEndsTheBullet) {
  // Both altitudes hit the ground object; the sign only decides whether a splash point is reported
  // as well. The bullet flies level, so the update does not carry it across zero.
  for (int32_t alt : {50, -50}) {
    const far_ptr b = spawn();
    far_wr32(b + ORD_ALT, static_cast<uint32_t>(alt + 100 * 0));
    world.ground_object = 0x56780010;
    bullet_update(b);
    const auto dmg = world.of("ground_object_damage");
    ASSERT_EQ(dmg.size(), 1u);
    // Here the type's damage of 5 is passed as it is. The record's multiplier of 4 counts only in
    // the object test, which receives 20.
    EXPECT_EQ(dmg[0].args, (std::vector<int64_t>{0x56780010, 5, 0, b}));
    // The life is set to 0 and the item is left in place; the next update retires it.
    EXPECT_EQ(fi16(b + BUL_LIFE), 0);
    EXPECT_EQ(world.of("splash_point").size(), alt < 0 ? 1u : 0u);
    EXPECT_TRUE(world.of("hits_object").empty());
    world.ground_object = 0;
  }
}

TEST_F(BulletFixture, BelowZeroSplashesAndGroundAboveTheBulletEndsIt) {
  const far_ptr b = spawn();
  // -1 is the highest whole altitude below zero, so this pins the limit.
  far_wr32(b + ORD_ALT, static_cast<uint32_t>(-1));
  bullet_update(b);
  ASSERT_EQ(world.of("splash_or_dust").size(), 1u);
  EXPECT_EQ(world.of("splash_or_dust")[0].args,
            (std::vector<int64_t>{b + ORD_POS, SHAPE_BASE + BUL_DUST, SHAPE_BASE + BUL_SPLASH}));
  EXPECT_EQ(world.of("splash_point").size(), 1u);
  EXPECT_EQ(fi16(b + BUL_LIFE), 0);

  // A surface at the bullet's altitude keeps it; one below ends it.
  for (const auto& [height, ends] : {std::pair<int32_t, bool>{2000, false}, {1999, true}}) {
    // Spawning clears the recorded calls, so the splash of the bullet above does not count against
    // the empty check in this loop.
    const far_ptr c = spawn();
    world.has_ground = true;
    world.ground_height = height;
    bullet_update(c);
    EXPECT_EQ(fi16(c + BUL_LIFE) == 0, ends) << height;
    EXPECT_TRUE(world.of("splash_or_dust").empty());
  }
}

// ---- Drawing ----------------------------------------------------------------------

struct DrawSeen {
  int16_t shape, near_n;
  int32_t pos[3];
  uint8_t depth;
  uint16_t state;
};
// The draw hook is a plain function pointer with no context argument, so its results go into a
// global. It outlives a test and has to be cleared before use.
std::vector<DrawSeen> g_drawn;
int16_t record_draw(uint16_t inst) {
  // The values are listed in the order of DrawSeen's members, with the position left zero and
  // filled by the loop below. Reordering the struct means reordering this line.
  DrawSeen s{i16(at(inst, SINST_SHAPE)), get_near_n(), {}, lin_rd8(RS_LIN_FORCE_CLIP), ds_rd16(at(inst, SINST_STATE))};
  for (int i = 0; i < 3; ++i) s.pos[i] = static_cast<int32_t>(ds_rd32(at(inst, SINST_POS + 4u * i)));
  g_drawn.push_back(s);
  return 0;
}

TEST_F(BulletFixture, TracerDrawsOneStepBackWithTheNearPlaneCloser) {
  g_drawn.clear();
  scene_draw_fn.ts_draw = record_draw;
  const far_ptr b = spawn(0, 0x0400);
  // The update must come before the draw, because it writes the tail that the draw adds to the
  // position.
  bullet_update(b);
  // Starts from the default near plane, so the value 4 closer and its return afterwards are
  // measured from a known state.
  reset_near();
  const int16_t near_n = get_near_n();
  const uint8_t depth = lin_rd8(RS_LIN_FORCE_CLIP);
  EXPECT_EQ(bullet_draw(b), 0);
  ASSERT_EQ(g_drawn.size(), 1u);
  EXPECT_EQ(g_drawn[0].shape, SHAPE_BASE + BUL_SHAPE);
  EXPECT_EQ(g_drawn[0].near_n, near_n - 4);
  // The sum is computed as int, so the cast is needed to make it wrap as the stored byte would.
  EXPECT_EQ(g_drawn[0].depth, static_cast<uint8_t>(depth + 1));
  EXPECT_EQ(g_drawn[0].state, 0);
  // The tail is the negated last step, so position plus tail is where the bullet stood before the
  // update.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(g_drawn[0].pos[i], fi32(b + ORD_POS + 4u * i) + fi16(b + BUL_TAIL + 2u * i)) << i;
  EXPECT_EQ(get_near_n(), near_n);
  EXPECT_EQ(lin_rd8(RS_LIN_FORCE_CLIP), depth);
  // Flag bit 13: drawn as a plain shape by the pool, not here.
  far_wr16(b + ORD_FLAGS, BUL_FLAGS | ORD_FLAG_PLAIN);
  EXPECT_EQ(bullet_draw(b), 0);
  EXPECT_EQ(g_drawn.size(), 1u);
  // Takes the recording hook out again, so that later tests do not draw into g_drawn.
  scene_draw_fns_reset();
}

// ---- Queries of the types -------------------------------------------------------

TEST_F(GunsFixture, TypeQueries) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR | GUNS_B_PAIR, {{.rounds = 1}, {.bullet = 1, .rounds = 1}}), 0);
  // Group A's record comes first, so group B's starts one record further on and refers to type 1.
  const uint16_t rec_b = at(p.list, GUNS_RECORDS + GUN_REC_SIZE);
  EXPECT_EQ(gun_type_speed(rec_b), 200);
  EXPECT_EQ(gun_type_refire(rec_b), 512);
  // Only the low word of the range is returned: 70000 - 65536 = 4464.
  EXPECT_EQ(gun_type_range(0), static_cast<int16_t>(70000 & 0xFFFF));
  gun_sound(p.obj, 0);
  ASSERT_EQ(sounds.calls().size(), 1u);
  EXPECT_EQ(sounds.calls()[0].effect, 7);
  // A nonzero value is planted first, so the 0 read back must come from bullets_reset.
  ds_wr16(KV_GUNS_FIRED, 5);
  bullets_reset();
  EXPECT_EQ(ds_rd16(KV_GUNS_FIRED), 0);
}

// ---- Stations and the gun-group choice ----------------------------------------------

struct StationFixture : GunsFixture {
  far_ptr text(const char* s) { return make_far(cur_dgroup, f.str(s)); }
  StationFixture() {
    ds_wr32(KV_GUN_TEXT_A, text("GUNS A"));
    ds_wr32(KV_GUN_TEXT_B, text("GUNS B"));
    ds_wr32(KV_GUN_TEXT_BOTH, text(""));
  }
  // Collects the text pointer of each message in call order, which lets a test check the sequence
  // as well as the count.
  std::vector<int64_t> shown() const {
    std::vector<int64_t> t;
    for (const auto& c : shell.of(kit::ShellCallKind::MsgShow)) t.push_back(c.args[0]);
    return t;
  }
};

TEST_F(StationFixture, CycleWithBothGroupsLoaded) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR | GUNS_B_PAIR, {{.rounds = 5}, {.rounds = 5}}), 0);
  const uint16_t guns = at(p.obj, OBJ_GUN_LIST);
  const uint16_t sel = GUNS_A_SELECTED | GUNS_B_SELECTED;
  EXPECT_EQ(ds_rd16(at(p.list, GUNS_FLAGS)) & sel, GUNS_A_SELECTED);
  struct Want {
    uint16_t selection;
    uint8_t lamps;
  };
  // Starting from A alone, three presses go to both, then B, then back to A. The lamps must follow
  // the selection at each step.
  for (const Want& w : {Want{sel, LAMP_A | LAMP_B}, Want{GUNS_B_SELECTED, LAMP_B}, Want{GUNS_A_SELECTED, LAMP_A}}) {
    station_cycle(guns);
    EXPECT_EQ(ds_rd16(at(p.list, GUNS_FLAGS)) & sel, w.selection);
    EXPECT_EQ(ds_rd8(KV_GUN_LAMPS) & (LAMP_A | LAMP_B), w.lamps);
  }
  // The empty text of both groups is not shown.
  EXPECT_EQ(shown(), (std::vector<int64_t>{ds_rd32(KV_GUN_TEXT_B), ds_rd32(KV_GUN_TEXT_A)}));
  EXPECT_EQ(ds_rd8(KV_NO_GROUP), 0);
}

TEST_F(StationFixture, CycleByTheGroupsRounds) {
  const uint16_t sel = GUNS_A_SELECTED | GUNS_B_SELECTED;
  struct Case {
    int16_t a, b;
    uint16_t from, to;
    uint8_t no_group;
    size_t texts;
  };
  // Columns: rounds in A and B, selection before and after, the no-group flag, texts shown. A
  // press moves to the group that still has rounds and shows a text only if the selection changes.
  // With both groups empty the selection is cleared, and with nothing selected it stays so even
  // with 5 rounds in each; both cases raise the flag.
  const Case cases[] = {
      {0, 5, GUNS_A_SELECTED, GUNS_B_SELECTED, 0, 1},  {0, 5, GUNS_B_SELECTED, GUNS_B_SELECTED, 0, 0},
      {5, 0, sel, GUNS_A_SELECTED, 0, 1},              {5, 0, GUNS_A_SELECTED, GUNS_A_SELECTED, 0, 0},
      {0, 0, sel, 0, 1, 0},                            {5, 5, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.from);
    // The recorder and the flag are reset on each pass, since the texts are counted per case and a
    // flag left at 1 would hide a failure.
    shell.clear();
    ds_wr8(KV_NO_GROUP, 0);
    const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR | GUNS_B_PAIR, {{}, {}}), 0);
    ds_wr16(at(p.state, GST_ROUNDS), static_cast<uint16_t>(c.a));
    ds_wr16(at(p.state, GST_SIZE + GST_ROUNDS), static_cast<uint16_t>(c.b));
    // Written after planting, because loading makes its own selection.
    ds_wr16(at(p.list, GUNS_FLAGS), static_cast<uint16_t>(GUNS_A_PAIR | GUNS_B_PAIR | c.from));
    station_cycle(at(p.obj, OBJ_GUN_LIST));
    EXPECT_EQ(ds_rd16(at(p.list, GUNS_FLAGS)) & sel, c.to);
    EXPECT_EQ(ds_rd8(KV_NO_GROUP), c.no_group);
    EXPECT_EQ(shown().size(), c.texts);
  }
}

TEST_F(StationFixture, OneGroupOnlyShowsItsText) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_B_SINGLE, {{.rounds = 5}}), 0);
  const uint16_t flags = ds_rd16(at(p.list, GUNS_FLAGS));
  station_cycle(at(p.obj, OBJ_GUN_LIST));
  EXPECT_EQ(ds_rd16(at(p.list, GUNS_FLAGS)), flags);
  EXPECT_EQ(shown(), (std::vector<int64_t>{ds_rd32(KV_GUN_TEXT_B)}));
  // A list with no groups adds no message, so the count stays at the 1 shown for the first plane.
  const auto q = kit::plant_gun_plane(f, kit::gun_list_file(0, {}), 0);
  station_cycle(at(q.obj, OBJ_GUN_LIST));
  EXPECT_EQ(shown().size(), 1u);
}

TEST_F(StationFixture, StationCountsAndDrop) {
  // Group A, then four stations; stations 1 and 2 share a muzzle.
  const auto p = kit::plant_gun_plane(f,
                                      kit::gun_list_file(GUNS_A_PAIR | 4, {{.rounds = 9},
                                                                           {.rounds = 3, .muzzle = {1, 2, 3}},
                                                                           {.rounds = 3, .muzzle = {50, 0, 0}},
                                                                           {.rounds = 3, .muzzle = {50, 0, 0}},
                                                                           {.rounds = 3, .muzzle = {-9, 9, 9}}}),
                                      0);
  const uint16_t guns = at(p.obj, OBJ_GUN_LIST);
  // The 1 skips group A's entry, which precedes the stations in the state. The word read is the
  // entry's first: 3 after loading, -1 once the station is dropped.
  auto station = [&](int i) { return i16(at(p.state, (1 + i) * GST_SIZE)); };
  EXPECT_EQ(kv_station_count(guns), 4);
  EXPECT_EQ(station_loaded_count(guns), 4);
  EXPECT_EQ(station_first(guns), 3);
  const uint16_t point = f.plant({50, 0, 0, 0, 0, 0});
  // Stations 1 and 2 both match this point, and the later one, 2, is marked with -1 while 1 keeps
  // its 3.
  station_drop(guns, point);  // the last at distance 0
  EXPECT_EQ(station(2), -1);
  EXPECT_EQ(station(1), 3);
  const uint16_t away = f.plant({0, 1, 0, 0, 0, 0});
  station_drop(guns, away);  // none at distance 0: the first
  EXPECT_EQ(station(0), -1);
  // Station 1 is emptied without being dropped. The stations now hold -1, 0, -1 and 3, and only
  // the last counts as loaded, so neither 0 nor -1 does.
  ds_wr16(at(p.state, 2 * GST_SIZE), 0);
  EXPECT_EQ(station_loaded_count(guns), 1);
  EXPECT_EQ(station_first(guns), -1);
  // With 0 in place of a point the first station is chosen. It is already at -1 and stays there,
  // and group A's rounds are not touched.
  station_drop(guns, 0);
  EXPECT_EQ(station(0), -1);
  EXPECT_EQ(i16(at(p.state, GST_ROUNDS)), 9);
}

TEST_F(StationFixture, NoStationsNothingReadOrWrittenPastTheState) {
  const auto p = kit::plant_gun_plane(f, kit::gun_list_file(GUNS_A_PAIR, {{.rounds = 9}}), 0);
  // The word lies where station 0's entry would begin. If station_first read it, the result would
  // be 0x7777 and not 0; if station_drop wrote there, the marker would change.
  ds_wr16(at(p.state, GST_SIZE), 0x7777);  // the word past the state
  const uint16_t guns = at(p.obj, OBJ_GUN_LIST);
  EXPECT_EQ(station_first(guns), 0);
  station_drop(guns, 0);
  EXPECT_EQ(ds_rd16(at(p.state, GST_SIZE)), 0x7777);
  EXPECT_EQ(station_loaded_count(guns), 0);
}

}  // namespace

}  // namespace test_sim_guns
