// The player's g-load: warm-up, magnitude and sign from the change of
// velocity, blackout and recovery, and the g-effects switch.
#include <gtest/gtest.h>

#include <array>

#include "core/mem.h"
#include "kit/kit_damage_models.h"
#include "sim/g_load.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"

namespace test_sim_g_load {

namespace {

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t i16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

struct GLoad : ::testing::Test {
  kit::DamageGame d;
  uint16_t p = 0;
  GLoad() {
    d.model(0, kit::plane_damage_file(0x0001, 1024, 1024, 0, 0, {{0, 0, 0}}));
    p = d.plane({.player = true});  // level, heading 0
    // The body's up along +z: a pull (velocity rising) gives positive g.
    ds_wr16(KV_GLOAD_BODY, 0);
    ds_wr16(at(KV_GLOAD_BODY, 2), 0);
    ds_wr16(at(KV_GLOAD_BODY, 4), 100);
    ds_wr8(KV_REALISM_G, 1);
  }
  void vel_z(int16_t z) { ds_wr16(at(p, PLANE_FM + FM_WORLD_DISP + 4), static_cast<uint16_t>(z)); }
  int16_t vz() { return i16(at(p, PLANE_FM + FM_WORLD_DISP + 4)); }
  void warm() {
    g_load_reset();
    g_load_update();
    g_load_update();
  }
};

TEST_F(GLoad, NoMeasureInTheFirstTwoSteps) {
  for (uint16_t b = 0x578C; b <= 0x579C; ++b) ds_wr8(b, 0x5A);
  g_load_reset();
  for (uint16_t b = 0x578C; b <= 0x579C; ++b)
    EXPECT_EQ(ds_rd8(b), b == KV_GLOAD_WARMUP ? 2 : 0) << std::hex << b;
  ds_wr16(at(p, PLANE_FM + FM_WORLD_DISP), 7);
  vel_z(300);
  g_load_update();
  EXPECT_EQ(i16(KV_GLOAD_WARMUP), 1);
  EXPECT_EQ(i16(at(KV_GLOAD_LAST_VEL, 4)), 0);
  vel_z(600);
  g_load_update();
  EXPECT_EQ(i16(KV_GLOAD_WARMUP), 0);
  EXPECT_EQ(i16(KV_GLOAD_LAST_VEL), 7);  // taken at the second step
  EXPECT_EQ(i16(at(KV_GLOAD_LAST_VEL, 4)), 600);
  EXPECT_EQ(i16(KV_GLOAD_G), 0);
  EXPECT_EQ(i16(KV_GLOAD_EFFECT), 0);
  g_load_update();  // the third measures: steady flight, 1 g
  EXPECT_EQ(i16(KV_GLOAD_G), 256);
}

// e.z = (-dz << 8) + dt_scale(-1024); G = steps_to_frames(|e| >> 2),
// negative when e points along the body's up.
TEST_F(GLoad, MagnitudeAndSign) {
  struct Case {
    int16_t dt, dz, g;
  } cases[] = {
      {256, 0, 256}, {256, 10, 896}, {256, -10, -384}, {256, -4, 0}, {128, 10, 2 * ((2560 + 512) >> 2)},
  };
  for (const Case& c : cases) {
    ds_wr16(KV_DT, static_cast<uint16_t>(c.dt));
    vel_z(100);
    warm();
    vel_z(static_cast<int16_t>(100 + c.dz));
    g_load_update();
    EXPECT_EQ(i16(KV_GLOAD_G), c.g) << c.dt << " " << c.dz;
    EXPECT_EQ(i16(at(KV_GLOAD_LAST_VEL, 4)), 100 + c.dz);
  }
}

TEST_F(GLoad, BlackoutHoldAndRecovery) {
  warm();
  // dz = 28 each step: |e| = 7168 + 1024, G = 2048; r = 748 - 187 = 561.
  int steps = 0;
  while (ds_rd8(KV_GLOAD_OUT) == 0 && steps < 100) {
    vel_z(static_cast<int16_t>(vz() + 28));
    g_load_update();
    ++steps;
    ASSERT_EQ(i16(KV_GLOAD_G), 2048);
    ASSERT_EQ(i16(KV_GLOAD_RATE), 561);
  }
  EXPECT_EQ(steps, (0x3FFF + 560) / 561);
  EXPECT_EQ(i16(KV_GLOAD_EFFECT), 0x3FFF);
  EXPECT_EQ(i16(KV_GLOAD_HOLD), 2500);
  // Still pulling: the hold does not run and the level stays.
  vel_z(static_cast<int16_t>(vz() + 28));
  g_load_update();
  EXPECT_EQ(i16(KV_GLOAD_HOLD), 2500);
  // Steady flight: the hold runs out after ceil(2500 / 256) steps.
  for (int i = 1; i <= 10; ++i) {
    g_load_update();
    EXPECT_EQ(ds_rd8(KV_GLOAD_OUT), i == 10 ? 0 : 1) << i;
  }
  EXPECT_EQ(i16(KV_GLOAD_EFFECT), 0x3FFF);
  g_load_update();  // then it fades by 800 a step
  EXPECT_EQ(i16(KV_GLOAD_EFFECT), 0x3FFF - 800);
}

TEST_F(GLoad, BandsAndTheSwitch) {
  struct Case {
    int16_t dz;  // G = 64 dz + 256 upward, -(64 |dz| - 256) downward
    int16_t g, effect;
  } cases[] = {
      {16, 1280, 1000 - 800},          // inside: fades toward 0
      {17, 1344, 1000 + (44 - 11)},    // r = 44 - (44 >> 2)
      {-20, -1024, 1000 + (49 - 12)},  // r = -975 + 1024
      // The sign test ORs the dot product's two words: e.f = 3840 x 100 =
      // 5DC00h reads as DC05h, negative, so this push keeps G positive.
      {-19, 960, 1000 - 800},
  };
  for (const Case& c : cases) {
    vel_z(0);
    warm();
    ds_wr16(KV_GLOAD_EFFECT, 1000);
    vel_z(c.dz);
    g_load_update();
    EXPECT_EQ(i16(KV_GLOAD_G), c.g) << c.dz;
    EXPECT_EQ(i16(KV_GLOAD_EFFECT), c.effect) << c.dz;
  }
  // Switched off: the level drops to 0 at once, the g value is still kept.
  ds_wr8(KV_REALISM_G, 0);
  vel_z(0);
  warm();
  ds_wr16(KV_GLOAD_EFFECT, 5000);
  vel_z(40);
  g_load_update();
  EXPECT_EQ(i16(KV_GLOAD_G), 64 * 40 + 256);
  EXPECT_EQ(i16(KV_GLOAD_EFFECT), 0);
}

}  // namespace

}  // namespace test_sim_g_load
