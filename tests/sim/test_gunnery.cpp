// Gunnery: the aim solution and its cache, the shot rating, firing in
// bursts and pauses, the warnings and radio calls, the player's threat
// update, the tail test, the hit counter and the nearest enemy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_gunnery.h"
#include "kit/kit_shell_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/alert.h"
#include "sim/brain_exec.h"
#include "sim/bullet_fly.h"
#include "sim/guns.h"
#include "sim/guns_load.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "sim/plane_fly.h"
#include "sim/waypoints.h"
#include "world/elem_pool.h"
#include "world/fixed_math.h"
#include "world/orient.h"

namespace test_sim_gunnery {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
int32_t i32(uint16_t off) { return static_cast<int32_t>(ds_rd32(off)); }
int8_t i8(uint16_t off) { return static_cast<int8_t>(ds_rd8(off)); }
bool bit(uint16_t off, uint8_t b) { return (ds_rd8(off) & b) != 0; }

// A forward gun group of one record: a cone of +-2000 about the nose.
kit::GunRec forward_gun(uint16_t rounds = 100) { return {.rounds = rounds, .arc_pitch = 2000, .arc_heading = 2000}; }
// A station looking backward (centre 8000h, +-2000) with a muzzle offset.
kit::GunRec rear_station(uint16_t rounds = 100) {
  return {.rounds = rounds, .muzzle = {0, -20, 0}, .bore_heading = -0x8000, .arc_pitch = 2000, .arc_heading = 2000};
}
std::string fixed_guns(uint16_t rounds = 100) { return kit::gun_list_file(GUNS_A_PAIR, {forward_gun(rounds)}); }

struct Gunnery : ::testing::Test {
  kit::SynthFlight f{{.heap_at = 0xD000}};
  kit::GunneryWorld w{f};
  kit::ShellRecorder shell;
  kit::FlightRecorder radio;

  // A fighter of side 0 at the origin, nose along +y, with the fixed guns;
  // its pilot (slot 1) aims with accuracy 1000 and needs a rating of 0.
  uint16_t shooter(const std::string& guns = fixed_guns(), uint8_t ai_class = 0) {
    w.pilot(1, 1000, 0);
    return w.plane({.ai_class = ai_class, .guns = guns});
  }
  // A side-1 plane at (x, y) and altitude 1000, moving by vel a frame.
  uint16_t enemy(int32_t x, int32_t y, std::array<int16_t, 3> vel = {}) {
    return w.plane({.side = 1, .pos = {x, y, 1000}, .vel = vel});
  }
  static void aim_at(uint16_t p, uint16_t t) { ds_wr16(at(p, PLANE_TARGET), t); }
  static int16_t gun(uint16_t s) { return i16(at(s, AIM_GUN)); }
  far_ptr newest() const { return pool_next(ds_rd16(KV_ORD_POOL), 0); }
};

// ---- Aim solution ----------------------------------------------------------------

TEST_F(Gunnery, AimSolutionLeadsAMovingTargetWithTheBearingGun) {
  // 2000 ahead moving +100 in x a frame; muzzle speed 1000: the lead point
  // lies 2000 x 100 / 1000 = 200 to the side.
  const uint16_t p = shooter();
  const uint16_t t = enemy(0, 2000, {100, 0, 0});
  ds_wr16(at(p, PLANE_FM + FM_WORLD_DISP + 2), 30);  // the shooter moves 30 along y
  const uint16_t s = aim_solution(p, t);
  EXPECT_EQ(s, KV_AIM);
  EXPECT_EQ(gun(s), 0);
  const int16_t lead = static_cast<int16_t>(bearing32(200, 2000));
  EXPECT_LT(lead, 0);  // +x lies to the right: a negative heading
  EXPECT_EQ(i16(at(s, AIM_HEADING)), lead);
  EXPECT_EQ(i16(at(s, AIM_PITCH)), 0);
  EXPECT_EQ(i32(at(s, AIM_DIST)), static_cast<int32_t>(ldist2v(200, 2000)));
  EXPECT_EQ(i8(at(s, AIM_HEADING_ERR)), static_cast<int16_t>(0 - lead) >> 4);
  EXPECT_EQ(i8(at(s, AIM_PITCH_ERR)), 0);
  // One frame ahead: from (0, 30) to (300, 2000).
  EXPECT_EQ(i16(at(p, PLANE_LEAD_HEADING)), static_cast<int16_t>(bearing32(300, 1970)));
  EXPECT_EQ(i16(at(p, PLANE_LEAD_PITCH)), 0);
}

TEST_F(Gunnery, AimSolutionWithoutABearingGun) {
  const uint16_t p = shooter();
  // Behind and in range: no gun bears, the computed values stay.
  const uint16_t s = aim_solution(p, enemy(0, -2000));
  EXPECT_EQ(gun(s), AIM_NONE);
  EXPECT_EQ(i32(at(s, AIM_DIST)), 2000);
  EXPECT_EQ(ds_rd16(at(s, AIM_HEADING)), 0x8000);
  EXPECT_EQ(ds_rd8(at(s, AIM_HEADING_ERR)), 0);
  // 14999 ahead (ldist3) bears; 15000 is out of range: the direct angles
  // and 80h in both bytes.
  EXPECT_EQ(gun(aim_solution(p, enemy(0, 14999))), 0);
  aim_solution(p, enemy(0, 15000));
  EXPECT_EQ(gun(s), AIM_NONE);
  EXPECT_EQ(ds_rd8(at(s, AIM_PITCH_ERR)), AIM_NO_ERR);
  EXPECT_EQ(ds_rd8(at(s, AIM_HEADING_ERR)), AIM_NO_ERR);
  EXPECT_EQ(i32(at(s, AIM_DIST)), 15000);
  EXPECT_EQ(i16(at(s, AIM_HEADING)), 0);
}

TEST_F(Gunnery, AimSolutionOutOfRangeGivesTheDirectAnglesRelativeToThePlane) {
  const uint16_t p = w.plane({.angles = {0x0100, 0, 0x1000}, .guns = fixed_guns()});
  const uint16_t t = w.plane({.side = 1, .pos = {-20000, 20000, 5000}});
  const uint16_t s = aim_solution(p, t);
  const int32_t d = static_cast<int32_t>(ldist2v(20000, 20000));
  const int16_t pitch = static_cast<int16_t>(bearing32(1000 - 5000, d) - 0x0100);
  const int16_t heading = static_cast<int16_t>(bearing32(-20000, 20000) - 0x1000);
  EXPECT_GT(static_cast<int16_t>(bearing32(1000 - 5000, d)), 0);  // above: a positive pitch
  EXPECT_EQ(gun(s), AIM_NONE);
  EXPECT_EQ(i32(at(s, AIM_DIST)), d);
  EXPECT_EQ(i16(at(s, AIM_PITCH)), pitch);
  EXPECT_EQ(i16(at(s, AIM_HEADING)), heading);
  EXPECT_EQ(i16(at(p, PLANE_LEAD_PITCH)), pitch);
  EXPECT_EQ(i16(at(p, PLANE_LEAD_HEADING)), heading);
}

TEST_F(Gunnery, AimSolutionChoosesAmongGunsAndStations) {
  struct Case {
    const char* name;
    bool player, fixed_empty;
    uint16_t station_rounds;
    int32_t y;  // the target at (0, y)
    int16_t gun;
    bool in_range;
  };
  const Case cases[] = {
      {"ahead: the fixed guns", false, false, 100, 2000, 0, true},
      {"behind: the station", false, false, 100, -2000, 1, true},
      {"empty station skipped", false, false, 0, -2000, AIM_NONE, true},
      {"player: never the fixed guns", true, false, 100, 2000, AIM_NONE, true},
      {"fixed guns out (+27 bit 7)", false, true, 100, 2000, AIM_NONE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t p = shooter(kit::gun_list_file(GUNS_A_PAIR | 1, {forward_gun(), rear_station(c.station_rounds)}));
    if (c.player) w.make_player(p);
    if (c.fixed_empty) ds_wr8(at(p, OBJ_FLAGS27), OBJ27_FIXED_EMPTY);
    const uint16_t s = aim_solution(p, enemy(0, c.y));
    EXPECT_EQ(gun(s), c.gun);
    EXPECT_EQ(ds_rd8(at(s, AIM_PITCH_ERR)) == AIM_NO_ERR, !c.in_range);
    ds_wr16(KV_PLAYER_PLANE, 0);
  }
}

TEST_F(Gunnery, GunSolutionIsCachedForTheFrameAndAChangedGunHoldsFire) {
  const uint16_t p = shooter(kit::gun_list_file(GUNS_A_PAIR | 1, {forward_gun(), rear_station()}));
  const uint16_t ahead = enemy(0, 2000), behind = enemy(0, -2000);
  aim_at(p, ahead);
  ds_wr16(at(p, PLANE_BURST), 777);
  const uint16_t s = gun_solution(p);
  EXPECT_EQ(s, at(p, PLANE_AIM));
  EXPECT_EQ(gun(s), 0);
  EXPECT_TRUE(bit(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED));
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 777);  // gun 0 as cached before: no change
  aim_at(p, behind);
  EXPECT_EQ(gun(gun_solution(p)), 0);  // still this frame's
  ds_wr8(at(p, OBJ_FLAGS26), 0);
  EXPECT_EQ(gun(gun_solution(p)), 1);
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 0);
  EXPECT_TRUE(bit(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE));
}

// ---- Shot rating -------------------------------------------------------------------

TEST_F(Gunnery, ShotQuality) {
  struct Case {
    uint8_t pe, he;
    int32_t dist;
    int16_t accuracy, least;
    uint16_t draw;  // planted; -1 where no draw may happen
    int16_t want;
  };
  // e = accuracy - ((dist >> 4) + 4 x ldist2v(|pe|, |he|)); 80h counts 128.
  const Case cases[] = {
      {0, 0, 6000, 30000, -30000, 0xFFFF, 0},          // never rated at 6000
      {0, 0, 5999, 1000, 0, 0x1FF, 1},                 // e = 626
      {0, 0, 1600, 300, 200, 0x0063, 1},               // e = 200 = least: rated, 99 < 200
      {0, 0, 1600, 300, 201, 0x0000, 0},               // e < least
      {0, 0, 0, 100, 0, 0x0163, 1},                    // 63h < 100
      {0, 0, 0, 100, 0, 0x0064, 2},                    // 64h = 100: scattered
      {0x80, 0, 0, 612, 100, 0x00FF, 2},               // 612 - 512 = 100 = least, FFh >= 100
      {0x80, 0, 0, 611, 100, 0x0000, 0},               // 99 < least
      {static_cast<uint8_t>(-8), 0, 0, 132, 100, 0x00, 1},  // 132 - 32 = 100
  };
  const uint16_t s = f.plant(std::vector<uint8_t>(AIM_SIZE, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dist << " " << c.accuracy << " " << int(c.pe));
    ds_wr8(at(s, AIM_PITCH_ERR), c.pe);
    ds_wr8(at(s, AIM_HEADING_ERR), c.he);
    ds_wr32(at(s, AIM_DIST), static_cast<uint32_t>(c.dist));
    kit::plant_rng_draws({c.draw, 0x5555});
    EXPECT_EQ(shot_quality(s, c.accuracy, c.least), c.want);
  }
}

// ---- The gunnery pass ----------------------------------------------------------------

TEST_F(Gunnery, AFighterFiresAtItsTargetAndTheTargetKnows) {
  const uint16_t p = shooter();
  const uint16_t t = enemy(0, 2000);
  aim_at(p, t);
  w.make_player(t);
  ds_wr8(KV_REALISM_WARN, 0);
  ds_wr16(KV_FIRE_WARNING, 256);  // runs out with this shot
  all_gunnery();
  EXPECT_EQ(w.bullets(), 1);
  EXPECT_TRUE(bit(at(p, OBJ_BITS_LAST), BITS_FIRED));
  EXPECT_TRUE(bit(at(p, OBJ_BITS_NOW), BITS_FIRED));
  EXPECT_TRUE(bit(at(t, OBJ_BITS_LAST + 1), BITS_SHOT_AT));
  EXPECT_TRUE(bit(at(t, OBJ_BITS_NOW + 1), BITS_SHOT_AT));
  EXPECT_EQ(i16(KV_FIRE_WARNING), FIRE_WARNING_PERIOD);
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<int64_t>{kit::ShellRecorder::str_text(1, 70), 1, 0}));
  // The next frame: the cache is cleared and the gun fires again.
  w.later(256);
  all_gunnery();
  EXPECT_EQ(w.bullets(), 2);
  EXPECT_EQ(shell.of(kit::ShellCallKind::MsgShow).size(), 1u);  // the warning waits 6000
}

TEST_F(Gunnery, NoShotWithoutTargetWhenDownOrInAMissionWithoutGunnery) {
  const uint16_t p = shooter();
  const uint16_t t = enemy(0, 2000);
  ds_wr8(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED);
  all_gunnery();  // no target
  EXPECT_FALSE(bit(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED));
  aim_at(p, t);
  ds_wr8(at(p, OBJ_FLAGS26), 0x40);  // down
  all_gunnery();
  ds_wr8(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED);
  ds_wr8(KV_MISSION_KIND, MISSION_NO_GUNNERY);
  all_gunnery();
  EXPECT_TRUE(bit(at(p, OBJ_FLAGS26), OBJ26_AIM_CACHED));  // untouched
  EXPECT_EQ(w.bullets(), 0);
  EXPECT_FALSE(bit(at(t, OBJ_BITS_NOW + 1), BITS_SHOT_AT));
}

TEST_F(Gunnery, FixedGunRatingInputs) {
  // 16 ahead: e = accuracy - (16 >> 4).
  struct Case {
    int16_t accuracy, least;
    bool crossed, shot;
  };
  const Case cases[] = {
      {257, 256, false, true},   // e = 256
      {257, 257, false, false},
      {343, 199, true, true},    // crossing: 343 x 75 >> 7 = 200, e = 199
      {343, 200, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.accuracy << " " << c.least << " " << c.crossed);
    w.pilot(2, c.accuracy, c.least);
    const uint16_t p = w.plane({.pilot = 2, .guns = fixed_guns()});
    const uint16_t t = enemy(0, 16);
    aim_at(p, t);
    if (c.crossed) ds_wr8(at(p, OBJ_NEAR_BITS), BITS_CROSSED);
    kit::plant_rng_draws({0, 0, 0, 0});
    all_gunnery();
    EXPECT_EQ(bit(at(t, OBJ_BITS_NOW + 1), BITS_SHOT_AT), c.shot);
    ds_wr16(at(p, PLANE_TARGET), 0);
  }
}

TEST_F(Gunnery, StationGunnersUseTheFlightProgramsWordsByAiClass) {
  ds_wr16(KV_GUNNER_ACCURACY, 50);
  ds_wr16(KV_GUNNER_LEAST, 100);  // never enough
  ds_wr16(KV_GUNNER_ACCURACY_C3, 400);
  ds_wr16(KV_GUNNER_LEAST_C3, 100);
  for (const uint8_t cls : {uint8_t{1}, uint8_t{3}}) {
    SCOPED_TRACE(int(cls));
    const uint16_t p = shooter(kit::gun_list_file(1, {rear_station()}), cls);
    const uint16_t t = enemy(0, -2000);
    aim_at(p, t);
    all_gunnery();
    EXPECT_EQ(bit(at(t, OBJ_BITS_NOW + 1), BITS_SHOT_AT), cls == 3);
  }
}

TEST_F(Gunnery, StationsFireInBurstsAndPause) {
  ds_wr16(KV_GUNNER_ACCURACY_C3, 1000);
  const uint16_t p = shooter(kit::gun_list_file(1, {rear_station()}), 3);
  const uint16_t t = enemy(0, -2000);
  aim_at(p, t);
  // Frame 1: station 1 replaces the cached gun 0 (hold, +257 = 0); the
  // rating draws 0 (clean), the burst 1500 + (FFFFh AND 3FFh).
  kit::plant_rng_draws({0x0000, 0xFFFF});
  all_gunnery();
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 2523);
  EXPECT_FALSE(bit(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE));
  EXPECT_EQ(w.bullets(), 1);
  // The burst's last frame: the countdown ends, a pause of 5000 + (FFFFh
  // AND FFFh) begins and the gunner holds.
  ds_wr16(at(p, PLANE_BURST), 256);
  kit::plant_rng_draws({0xFFFF, 0x0000});
  w.later(256);
  all_gunnery();
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 9095);
  EXPECT_TRUE(bit(at(p, OBJ_FLAGS31), OBJ31_HOLD_FIRE));
  EXPECT_EQ(w.bullets(), 1);
  // The shortest burst and pause.
  ds_wr16(at(p, PLANE_BURST), 256);
  kit::plant_rng_draws({0x0000, 0xFC00});
  w.later(256);
  all_gunnery();  // the pause ends; burst 1500
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 1500);
  EXPECT_EQ(w.bullets(), 2);
  ds_wr16(at(p, PLANE_BURST), 1);
  kit::plant_rng_draws({0xF000});
  w.later(256);
  all_gunnery();
  EXPECT_EQ(i16(at(p, PLANE_BURST)), 5000);
}

TEST_F(Gunnery, AScatteredShotFallsShortAndTestsNoObjects) {
  // Groups A and B, one gun each; pilot accuracy 50, target 300 left of
  // 2000 ahead, standing still (the lead point is the target).
  w.pilot(3, 50, 0);
  const uint16_t p = w.plane(
      {.pilot = 3, .guns = kit::gun_list_file(GUNS_A_SINGLE | GUNS_B_SINGLE, {forward_gun(), forward_gun()})});
  const uint16_t t = enemy(-300, 2000);
  aim_at(p, t);
  const int16_t h = static_cast<int16_t>(bearing32(-300, 2000));
  ASSERT_GT(h, 0);
  // e = 50 - 125 < 0: a least of -1000 lets it through. Draws: the pause
  // (its countdown ran out), rating C8h (>= e: scattered), r1 = 7Fh,
  // r2 = 11h, fire r = 3FFh > 50 (both groups).
  w.pilot(3, 50, -1000);
  kit::plant_rng_draws({0x0000, 0x00C8, 0xFF7F, 0x0011, 0x03FF});
  all_gunnery();
  EXPECT_EQ(w.bullets(), 2);
  const far_ptr b = newest();
  EXPECT_EQ(static_cast<int16_t>(far_rd16(b + ORD_HEADING)), static_cast<int16_t>(h - 0x11));
  EXPECT_EQ(static_cast<int16_t>(far_rd16(b + ORD_PITCH)), -0x7F);  // 0 counts as not negative
  EXPECT_EQ(far_rd16(b + BUL_TEST), 0);
  // A clean shot: test 50; r = 3FFh above 1000 while not scattered:
  // group A alone (the pause still runs: no pause draw).
  kit::plant_rng_draws({0x0000, 0x03FF});
  w.later(256);
  w.pilot(3, 1000, 0);
  all_gunnery();
  EXPECT_EQ(w.bullets(), 3);
  EXPECT_EQ(far_rd16(newest() + BUL_TEST), 50);
  EXPECT_EQ(static_cast<int16_t>(far_rd16(newest() + ORD_HEADING)), h);
}

TEST_F(Gunnery, ThePlayersStationsFireAndTheEmptyFirstStationIsToldOnce) {
  ds_wr16(KV_GUNNER_ACCURACY, 1000);
  ds_wr8(KV_REALISM_AMMO, 1);  // the player's rounds are counted
  const uint16_t me = shooter(kit::gun_list_file(GUNS_A_PAIR | 1, {forward_gun(), rear_station(1)}));
  w.make_player(me);
  const uint16_t ahead = enemy(0, 2000), behind = enemy(0, -2000);
  aim_at(me, ahead);
  all_gunnery();  // the fixed guns are not the player's to fire here
  EXPECT_EQ(w.bullets(), 0);
  aim_at(me, behind);
  all_gunnery();
  EXPECT_EQ(w.bullets(), 1);
  EXPECT_TRUE(bit(at(me, OBJ_FLAGS30), OBJ30_TOLD_STATION));
  const auto shown = shell.of(kit::ShellCallKind::MsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].args, (std::vector<int64_t>{kit::ShellRecorder::str_text(1, 57), 3,
                                                 kit::ShellRecorder::str_text(7, 39)}));
  // Without stations the player's plane is skipped altogether.
  const uint16_t other = shooter();
  w.make_player(other);
  aim_at(other, ahead);
  ds_wr8(at(other, OBJ_FLAGS26), OBJ26_AIM_CACHED);
  all_gunnery();
  EXPECT_EQ(w.bullets(), 1);
  EXPECT_FALSE(bit(at(other, OBJ_FLAGS26), OBJ26_AIM_CACHED));
  EXPECT_EQ(i16(at(at(other, PLANE_AIM), AIM_GUN)), 0);  // never computed (it would be -1)
}

TEST_F(Gunnery, AWingmanOutOfAmmunitionCallsTheLeadingPlayerOnce) {
  const uint16_t me = w.plane({.pos = {0, -5000, 1000}});
  w.make_player(me);
  const uint16_t p = shooter(fixed_guns(1));
  w.flight({me, p});
  const uint16_t t = enemy(0, 2000);
  aim_at(p, t);
  kit::plant_rng_draws({0, 0, 0, 0});
  all_gunnery();
  EXPECT_EQ(w.bullets(), 1);
  EXPECT_TRUE(bit(at(p, OBJ_FLAGS27), OBJ27_FIXED_EMPTY));
  auto calls = radio.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], RADIO_GUNS_EMPTY);
  EXPECT_EQ(calls[0].args[2], 0);
  std::vector<uint8_t> rec(24, 0);
  rec[22] = static_cast<uint8_t>(p);
  rec[23] = static_cast<uint8_t>(p >> 8);
  EXPECT_EQ(calls[0].record, rec);
  w.later(256);
  all_gunnery();
  EXPECT_EQ(radio.of(kit::FlightCallKind::RadioQueue7).size(), 1u);
  EXPECT_EQ(w.bullets(), 1);
}

// ---- The player's threat update and the tail test -------------------------------------

TEST_F(Gunnery, OnTail) {
  struct Case {
    int32_t d;
    int16_t a_pitch, a_heading, b_heading;
    int16_t want;
  };
  const Case cases[] = {
      {299, 0, 0, 0, 0},        {300, 0, 0, 0, 1},          {6999, 0, 0, 0, 1},  {7000, 0, 0, 0, 0},
      {2000, -2799, 0, 0, 1},   {2000, -2800, 0, 0, 0},     {2000, 2800, 0, 0, 1},  {2000, 2801, 0, 0, 0},
      {2000, 0, 4000, 0, 1},    {2000, 0, 4001, 0, 0},      {2000, 0, -3999, 0, 1}, {2000, 0, -4000, 0, 0},
      {2000, 0, 0, 4001, 0},    {2000, 0, 0, -3999, 1},
  };
  const uint16_t dir = f.plant(std::vector<uint8_t>(6, 0));  // straight along +y, level
  const uint16_t a = w.plane({}), b = enemy(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << " " << c.a_pitch << " " << c.a_heading << " " << c.b_heading);
    ds_wr16(at(a, OBJ_PITCH), static_cast<uint16_t>(c.a_pitch));
    ds_wr16(at(a, OBJ_HEADING), static_cast<uint16_t>(c.a_heading));
    ds_wr16(at(b, OBJ_HEADING), static_cast<uint16_t>(c.b_heading));
    ds_wr32(at(b, OBJ_Y), static_cast<uint32_t>(c.d));
    EXPECT_EQ(on_tail(a, b, dir), c.want);
  }
}

TEST_F(Gunnery, PlayerThreatUpdate) {
  // The player flies a pure fighter without stations.
  const uint16_t me = w.plane({.guns = fixed_guns()});
  w.make_player(me);
  // Nearest enemy beyond 19999: nothing.
  const uint16_t o = enemy(0, 20000);
  player_threat_update(me);
  EXPECT_EQ(ds_rd16(at(me, PLANE_TARGET)), 0);
  // 3000 ahead, flying away: on its tail, alert_victim raises 6 (the
  // player's +211 within 6999, +249 run out) and the player's fire tells it.
  ds_wr32(at(o, OBJ_Y), 3000);
  ds_wr32(at(me, PLANE_TGT_DIST), 3000);
  ds_wr8(at(me, OBJ_BITS_LAST + 2), BITS_PLAYER_FIRED);
  player_threat_update(me);
  EXPECT_EQ(ds_rd16(at(me, PLANE_TARGET)), o);
  EXPECT_EQ(alert_get(o), (int32_t{6} << 16) | me);
  EXPECT_TRUE(bit(at(o, OBJ_BITS_LAST + 1), BITS_SHOT_AT));
  EXPECT_TRUE(bit(at(o, OBJ_BITS_NOW + 1), BITS_SHOT_AT));
  // Turned toward the player: not on its tail, alert 1.
  alert_clear(o);
  ds_wr16(at(o, OBJ_HEADING), 0x8000);
  player_threat_update(me);
  EXPECT_EQ(alert_get(o), (int32_t{1} << 16) | me);
  // With a station the player only acts on a tail: nothing here.
  alert_clear(o);
  const uint16_t gunship = w.plane({.pos = {0, 0, 1000}, .guns = kit::gun_list_file(1, {rear_station()})});
  w.make_player(gunship);
  player_threat_update(gunship);
  EXPECT_EQ(alert_get(o), 0);
  EXPECT_EQ(ds_rd16(at(gunship, PLANE_TARGET)), 0);
}

// ---- Hits and the nearest enemy -------------------------------------------------------

TEST_F(Gunnery, AiWasHitCountsHitsAgainstTheTolerance) {
  w.pilot(4, 0, 0, 2);
  const uint16_t p = w.plane({.pilot = 4});
  ai_was_hit(p);
  EXPECT_EQ(i16(at(p, PLANE_HIT_MEMORY)), HIT_MEMORY);
  ds_wr16(at(p, PLANE_HIT_MEMORY), 500);
  ai_was_hit(p);
  EXPECT_EQ(i16(at(p, PLANE_HIT_MEMORY)), 500);  // a running memory is not renewed
  EXPECT_EQ(ds_rd8(at(p, PLANE_HITS)), 2);
  EXPECT_FALSE(bit(at(p, OBJ_BITS_LAST + 2), BITS_HIT_OFTEN));
  ai_was_hit(p);  // the count had reached 2
  EXPECT_EQ(ds_rd8(at(p, PLANE_HITS)), 3);
  EXPECT_TRUE(bit(at(p, OBJ_BITS_LAST + 2), BITS_HIT_OFTEN));
  EXPECT_TRUE(bit(at(p, OBJ_BITS_NOW + 2), BITS_HIT_OFTEN));
  // Ships are not counted.
  const uint16_t ship = f.plant(std::vector<uint8_t>(SHIP_SIZE, 0));
  ds_wr8(at(ship, OBJ_KIND), KIND_SHIP);
  ai_was_hit(ship);
  EXPECT_EQ(ds_rd8(at(ship, PLANE_HITS)), 0);
  EXPECT_EQ(i16(at(ship, PLANE_HIT_MEMORY)), 0);
}

TEST_F(Gunnery, NearestInListLooksAtTheOtherSideSkippingDownPlanes) {
  const uint16_t me = w.plane({});
  const uint16_t friend_plane = w.plane({.pos = {0, 100, 1000}});
  const uint16_t out = f.plant(std::vector<uint8_t>(4, 0));
  EXPECT_EQ(nearest_enemy(me, out), 0);
  EXPECT_EQ(i32(out), NO_ENEMY_DIST);
  const uint16_t a = enemy(0, 3000), b = enemy(3000, 0), c = enemy(0, 1000);
  ds_wr8(at(c, OBJ_FLAGS26), 0x01);  // out of the fight
  EXPECT_EQ(nearest_enemy(me, out), a);  // a tie keeps the first
  EXPECT_EQ(i32(out), 3000);
  EXPECT_EQ(nearest_in_list(at(b, OBJ_POS), 1, 0), me);
  EXPECT_EQ(kv_nearest_enemy_1284(b, out), me);
  EXPECT_EQ(i32(out), 3000);
  (void)friend_plane;
  EXPECT_EQ(turret_count(me), 0);
  EXPECT_EQ(turret_count(w.plane({.guns = kit::gun_list_file(GUNS_A_PAIR | 2, {forward_gun(), rear_station(), rear_station()})})), 2);
}

}  // namespace

}  // namespace test_sim_gunnery
