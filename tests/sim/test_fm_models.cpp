// The full and the simple flight model: the edge cases of their stages on
// a test plane of the kit's first type, expectations from the stages'
// formulas on the planted values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/object_rec.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace test_sim_fm_models {

namespace {

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }

struct Model : ::testing::Test {
  kit::SynthFlight f;
  kit::FlyWorld world;
  uint16_t fmd = 0, p = 0, fm = 0, in = 0;
  kit::FmPlane pl;
  void SetUp() override {
    kit::plant_alt_limits();
    kit::plant_fly_tables();
    fm_reset_globals();
    world = kit::plant_fly_world(f);
  }
  void make(const kit::FmdType& t, int32_t alt = 20000) {
    fmd = f.plant(kit::fmd_bytes(t));
    pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER, 0, alt);
    p = pl.plane;
    fm = p + PLANE_FM;
    in = p + PLANE_ROLL_IN;
  }
  // Sets the body velocity (lateral, forward, up) and the world velocity
  // to match a level plane heading 0.
  void velocity(int lat, int fwd, int up) {
    wr(fm + FM_BODY_VEL, lat);
    wr(fm + FM_BODY_VEL + 2, fwd);
    wr(fm + FM_BODY_VEL + 4, up);
    wr(fm + FM_WORLD_VEL, lat);
    wr(fm + FM_WORLD_VEL + 2, fwd);
    wr(fm + FM_WORLD_VEL + 4, up);
  }
  void full() {
    obj_matrix(pl.orient);
    fm_full(fm, in);
  }
  std::vector<uint8_t> bytes() const { return {mem_range(near_lin(p), 264), mem_range(near_lin(p), 264) + 264}; }
};

kit::FmdType first() { return kit::fmd_types()[0]; }

// ---- Full model ------------------------------------------------------------

TEST_F(Model, ARestingPlaneAtThrottle40AndSpeed12Stops) {
  make(first(), 8);  // on its wheels: ground 0 + gear height 8
  for (int throttle : {40, 41}) {
    wr(p + OBJ_ALT, 8);
    ds_wr32(p + OBJ_ALT, 8);
    velocity(0, 12, 0);
    wr(p + PLANE_THROTTLE, throttle);
    full();
    const bool all_zero = rd(fm + FM_BODY_VEL) == 0 && rd(fm + FM_BODY_VEL + 2) == 0 && rd(fm + FM_BODY_VEL + 4) == 0 &&
                          rd(fm + FM_WORLD_VEL) == 0 && rd(fm + FM_WORLD_VEL + 2) == 0 && rd(fm + FM_WORLD_VEL + 4) == 0;
    EXPECT_EQ(all_zero, throttle == 40) << throttle;
  }
}

TEST_F(Model, OnTheGroundThePitchSettlesToTheStandingPitchAndNoHigher) {
  make(first(), 8);
  velocity(0, 0, 0);
  wr(p + PLANE_THROTTLE, 0);
  wr(p + PLANE_PITCH_IN, 256);
  for (int i = 0; i < 300; ++i) {
    full();
    ASSERT_LE(rd(p + OBJ_PITCH), 1500) << i;
  }
  EXPECT_GE(rd(p + OBJ_PITCH), 1400);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(p + OBJ_ALT)), 8);
}

TEST_F(Model, WithoutRotationASmallRollSnapsLevel) {
  kit::FmdType t = first();
  t.wings_level = 0;
  make(t);
  wr(p + PLANE_THROTTLE, 0);
  for (int roll : {200, 299, 300, -299}) {
    velocity(0, 2760, 0);
    wr(fm + FM_ROLL_RATE, 0);
    wr(fm + FM_PITCH_RATE, 0);
    wr(p + OBJ_PITCH, 0);
    wr(p + OBJ_ROLL, roll);
    wr(p + OBJ_HEADING, 0);
    nop_3662(pl.orient);
    full();
    EXPECT_EQ(rd(p + OBJ_ROLL) == 0, roll > -300 && roll < 300) << roll;
  }
}

TEST_F(Model, AboveTheFastSpeedAFullRollInputActsAsAQuarter) {
  kit::FmdType fast = first();
  fast.fast_all = 1000;  // below the cruise speed 2760
  make(fast);
  wr(p + PLANE_ROLL_IN, 256);
  full();
  const std::vector<uint8_t> quartered = bytes();
  make(first());
  wr(p + PLANE_ROLL_IN, 64);
  full();
  std::vector<uint8_t> plain = bytes();
  // The records differ in their own pointers only.
  for (uint16_t off : {OBJ_BLOCK, OBJ_ORIENT, PLANE_ROLL_IN, static_cast<uint16_t>(PLANE_FM + FM_SHAPE), static_cast<uint16_t>(PLANE_FM + FM_FMD),
                       static_cast<uint16_t>(PLANE_FM + FM_MATRIX)}) {
    plain[off] = quartered[off];
    plain[off + 1] = quartered[off + 1];
  }
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i], quartered[i]) << "plane +" << i;
  EXPECT_NE(rd(fm + FM_ROLL_RATE), 0);
}

TEST_F(Model, AnAngleOfAttackOf8000hPushesWith200AndDoesNotFly) {
  make(first());
  velocity(0, -100, 0);  // flying backwards: atan2 gives 8000h
  wr(p + PLANE_THROTTLE, 0);
  full();
  EXPECT_EQ(ds_rd16(fm + FM_AOA), 0x8000);
  EXPECT_EQ(ds_rd16(fm + FM_LIFT), 0x8000);
  // e = -200 x feedback >> 10; target = pitch scale x -(e >> 2) >> 8;
  // one step of rate_approach from 0 at the build rate.
  const kit::FmdType t = first();
  const int e = (-200 * t.aoa_feedback) >> 10;
  const int target = (t.pitch_scale * -(e >> 2)) >> 8;
  int m = (target * 256) / t.pitch_scale;
  m = m < 32 ? 32 : m > 256 ? 256 : m;
  const int step = (m * t.pitch_build) >> 8;
  EXPECT_EQ(rd(fm + FM_PITCH_RATE), step < target ? step : target);
}

TEST_F(Model, NegativeVelocitiesCoverMoreGround) {
  make(first());
  for (int v : {-1000, 1000}) {
    ds_wr32(p + OBJ_X, 0);
    wr(fm + FM_POS_FRAC, 0);
    for (int i = 0; i < 5; ++i) pos_step(p + OBJ_X, fm + FM_POS_FRAC, static_cast<int16_t>(v));
    // 70000 = 68 x 1024 + 368: +68 a step, or -69 with the fraction
    // counted by magnitude (-368 a step, carrying on the third).
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(p + OBJ_X)), v > 0 ? 5 * 68 + 1 : -5 * 69 - 1) << v;
  }
}

// ---- Simple model -----------------------------------------------------------

TEST_F(Model, TheHoldRequestKeepsTheAltitude) {
  make(first());
  velocity(0, 2760, 0);
  fm_simple(fm, in, 1, 1024, 0);
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(p + OBJ_ALT)), 20000);
  EXPECT_EQ(ds_rd16(fm + FM_LIFT), 0x8000);
  EXPECT_EQ(ds_rd16(fm + FM_SIDE_FORCE), 0x8000);
  EXPECT_EQ(rd(fm + FM_BODY_VEL + 4), 0);
  // Without it gravity pulls beyond the first step's lift.
  make(first());
  velocity(0, 2760, 0);
  fm_simple(fm, in, 0, 1024, 0);
  EXPECT_NE(rd(fm + FM_BODY_VEL + 4), 0);
}

TEST_F(Model, EnteringTheStallZeroesThePitchRateOnce) {
  make(first());
  velocity(0, 100, -100);  // angle of attack 2000h, beyond the stall angle 2400
  wr(p + PLANE_THROTTLE, 0);
  wr(fm + FM_PITCH_RATE, 500);
  wr(p + PLANE_PITCH_IN, 256);
  fm_simple(fm, in, 0, 1024, 0);
  EXPECT_EQ(ds_rd8(fm + FM_FLAGS), 1);
  EXPECT_EQ(rd(fm + FM_PITCH_RATE), 0);
  fm_simple(fm, in, 0, 1024, 0);
  EXPECT_EQ(ds_rd8(fm + FM_FLAGS) & 1, 1);
  // Still stalled: the recovery push builds from 0 at the build rate.
  EXPECT_EQ(rd(fm + FM_PITCH_RATE), -first().pitch_build);
}

TEST_F(Model, NoPowerNoTurnCoupling) {
  for (int power : {0, 1024}) {
    make(first());
    wr(p + OBJ_ROLL, 6000);
    nop_3662(pl.orient);
    obj_matrix(pl.orient);
    fm_simple(fm, in, 0, static_cast<int16_t>(power), 0);
    // k = (2000h - 0) x sin(6000) >> 14, k' = 1.5 k; w = -yaw bank right.
    EXPECT_EQ(rd(fm + FM_TURN_COUPLING) == 0, power == 0) << power;
  }
}

TEST_F(Model, ASideslipOf8000hYaws19) {
  make(first());
  velocity(0, -100, 0);
  fm_simple(fm, in, 0, 0, 0);
  // Level: the yaw term goes into the heading rate, which power 0 leaves
  // otherwise empty.
  EXPECT_EQ(rd(fm + FM_HEADING_RATE), 19);
}

}  // namespace

}  // namespace test_sim_fm_models
