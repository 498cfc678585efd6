// The drop tank: its release as a falling effect that lightens the plane,
// and its fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_synth.h"
#include "kit/kit_weapon_tables.h"
#include "sim/damage_load.h"
#include "sim/drop_tanks.h"
#include "sim/impact_effects.h"
#include "sim/object_rec.h"
#include "sim/type_data.h"
#include "world/elem_pool.h"
#include "world/fx_pool.h"

namespace test_sim_drop_tanks {

namespace {

// The cast cuts the sum back to 16 bits, so an offset past FFFFh wraps inside the segment instead
// of growing into a wider integer.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int16_t fi16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }
int32_t fi32(far_ptr p) { return static_cast<int32_t>(far_rd32(p)); }

// A known base makes the expected shapes easy to trace: 600 + 37 = 637 for side 0 and 600 + 38 =
// 638 for the other side.
constexpr int16_t SHAPE_BASE = 600;
constexpr uint8_t TYPE = 9, SLOT = 2;
constexpr int32_t PX = 4000, PY = -9000, PZ = 6000;

// The template at 1170h: a synthetic class word, range and parameter, the
// drop tank's update as the handler, and filler the release must keep.
struct DropTankFixture : ::testing::Test {
  kit::SynthFlight f;
  uint16_t plane = 0;
  DropTankFixture() {
    ds_wr16(KV_FX_SHAPE_BASE, static_cast<uint16_t>(SHAPE_BASE));
    // The filler goes in first and the real fields are written over it. Each byte depends on its
    // offset, so a byte that reaches the new effect unchanged can be recognised, as the state byte
    // is below.
    for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(at(KV_DROP_TANK_TEMPLATE, i), static_cast<uint8_t>(0xA0 + i));
    ds_wr16(at(KV_DROP_TANK_TEMPLATE, FX_CLASS), 0x080C);
    ds_wr32(at(KV_DROP_TANK_TEMPLATE, FX_HANDLER), codeptr_far(DROP_TANK_UPDATE_FN));
    ds_wr16(at(KV_DROP_TANK_TEMPLATE, FX_RANGE), 64);
    fx_pool_create();
    fx_update_ref(kit::plant_armed_plane(f, {PX, PY, PZ}));  // the viewer beside the plane
    plane = kit::plant_armed_plane(f, {PX, PY, PZ}, {0, 0, 0});
    ds_wr8(at(plane, OBJ_TYPE), TYPE);
    // Type 9 is mapped to slot 2, so a lookup by the plane's type ends at the record planted here.
    // The record must exist before its address is read from the table of 2-byte entries, at 2 x 2
    // = 4.
    f.set_aircraft_type(TYPE, 1, SLOT);
    f.set_aircraft_guns_jam(SLOT, 0);  // plants the slot's aircraft record
    const uint16_t rec = ds_rd16(at(ds_rd16(KV_AIRCRAFT_RECS), 2u * SLOT));
    ds_wr16(at(rec, AC_TANK_MASS), 180);
    ds_wr16(at(plane, PLANE_MASS), 1500);
    ds_wr16(at(plane, PLANE_FM + FM_BODY_DISP + 2), 800);
    // The 81h bits stand for unrelated flags: the release has to clear the drop tank bit and leave
    // these two as they are.
    ds_wr8(at(plane, OBJ_FLAGS26), OBJ26_DROP_TANK | 0x81);
    const uint16_t ds = ds_rd16(at(plane, OBJ_DMG_STATE));
    // The two tanks hold different amounts, so the check can tell which one the release emptied.
    ds_wr32(at(ds, DS_TANK1), 0x111111);
    ds_wr32(at(ds, DS_TANK2), 0x222222);
  }
  ~DropTankFixture() override { fx_pool_free(); }
  // Returns the first entry of the effect pool, where the tests expect the effect made last, or 0
  // when the pool is empty.
  far_ptr newest() const { return pool_next(static_cast<uint16_t>(ds_rd16(KV_FX_POOL)), 0); }
};

TEST_F(DropTankFixture, ReleaseMakesTheEffectAndLightensThePlane) {
  // The plane is not rebuilt between the two sides, so the mass drops twice, 1500 - 2 x 180 =
  // 1140, and the final checks cover both releases together.
  for (const int side : {0, 1}) {
    SCOPED_TRACE(side);
    ds_wr8(at(plane, OBJ_SIDE), static_cast<uint8_t>(side));
    ds_wr16(at(plane, OBJ_HEADING), 0x4000);
    drop_tank_release(plane);
    const far_ptr e = newest();
    ASSERT_NE(e, 0u);
    EXPECT_EQ(fi16(e + FX_SHAPE), SHAPE_BASE + (side == 0 ? 37 : 38));
    EXPECT_EQ(fi32(e + FX_POS), PX);
    EXPECT_EQ(fi32(e + FX_POS + 4), PY);
    EXPECT_EQ(fi32(e + FX_POS + 8), PZ);
    EXPECT_EQ(far_rd16(e + FX_ANGLES + 4), 0x4000);
    // A quarter turn: forward is -x.
    EXPECT_EQ(fi16(e + DTANK_DIR), -16384);
    EXPECT_EQ(fi16(e + DTANK_DIR + 2), 0);
    EXPECT_EQ(fi16(e + DTANK_DIR + 4), 0);
    EXPECT_EQ(fi16(e + DTANK_SPEED), 800);
    EXPECT_EQ(fi16(e + DTANK_FALL), 0);
    EXPECT_EQ(far_rd16(e + FX_CLASS), 0x080C);
    EXPECT_EQ(far_rd32(e + FX_HANDLER), codeptr_far(DROP_TANK_UPDATE_FN));
    EXPECT_EQ(far_rd16(e + FX_RANGE), 64);
    EXPECT_EQ(far_rd8(e + FX_STATE), 0xA0 + FX_STATE);
  }
  EXPECT_EQ(ds_rd8(at(plane, OBJ_FLAGS26)), 0x81);
  const uint16_t ds = ds_rd16(at(plane, OBJ_DMG_STATE));
  EXPECT_EQ(ds_rd32(at(ds, DS_TANK1)), 0x111111u);
  EXPECT_EQ(ds_rd32(at(ds, DS_TANK2)), 0u);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(at(plane, PLANE_MASS))), 1500 - 2 * 180);
}

TEST_F(DropTankFixture, FallAccelerates64PerStepOnADecayingForwardSpeedUntilBelowZero) {
  // The altitude has to be set before the release, because the effect starts at the plane's
  // position. From 3000 the tank is below 0 after ten steps.
  ds_wr32(at(plane, OBJ_ALT), 3000);
  fx_update_ref(plane);
  drop_tank_release(plane);
  const far_ptr e = newest();
  ASSERT_NE(e, 0u);
  int32_t y = PY, z = 3000;
  int16_t speed = 800;
  for (int16_t step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    const int16_t r = drop_tank_update(e);
    // The move uses the old speed and the decay comes after it. Step 1 gives y = -9000 + 800 =
    // -8200, z = 3000 - 64 = 2936 and speed 800 - 100 = 700; step 2 gives y = -7500, z = 2808 and
    // speed 700 - 87 = 613.
    y += speed;  // forward along +y at the speed before this step's decay
    z -= 64 * step;
    speed = static_cast<int16_t>(speed - (speed >> 3));
    EXPECT_EQ(fi32(e + FX_POS + 4), y);
    EXPECT_EQ(fi32(e + FX_POS + 8), z);
    EXPECT_EQ(fi16(e + DTANK_FALL), step);
    EXPECT_EQ(fi16(e + DTANK_SPEED), speed);
    EXPECT_EQ(r, static_cast<int16_t>(z));
  }
  // The effect pool steps it while its altitude is not below 0:
  // 3000 - 64 (1 + .. + 9) = 120, -520 at the tenth step, and the run
  // after that frees it.
  int runs = 5;
  // The count starts at 5 because the loop above already made five steps directly. The bound of 50
  // ends the loop if the effect is never freed.
  while (newest() == e && runs < 50) {
    fx_run();
    ++runs;
    if (runs == 9) {
      EXPECT_EQ(fi32(e + FX_POS + 8), 120);
    }
    if (runs == 10) {
      EXPECT_EQ(fi32(e + FX_POS + 8), -520);
    }
  }
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(newest(), 0u);
}

TEST_F(DropTankFixture, SpeedNeverGoesBelowZeroAndTheCounterStopsAtItsTop) {
  drop_tank_release(plane);
  const far_ptr e = newest();
  // Decay alone would leave -9 below zero: -9 >> 3 is -2, so the result would be -7. The expected
  // 0 therefore shows the clamp.
  far_wr16(e + DTANK_SPEED, static_cast<uint16_t>(-9));
  // One more increment would wrap 7FFFh to -32768 and turn the fall into a climb, so the counter
  // has to stay where it is. The altitude starts at its largest value to leave room for a drop of
  // 32767 x 64 = 2097088.
  far_wr16(e + DTANK_FALL, 0x7FFF);
  far_wr32(e + FX_POS + 8, 0x7FFFFFFF);
  drop_tank_update(e);
  EXPECT_EQ(fi16(e + DTANK_SPEED), 0);
  EXPECT_EQ(fi16(e + DTANK_FALL), 0x7FFF);
  EXPECT_EQ(fi32(e + FX_POS + 8), 0x7FFFFFFF - 0x7FFF * 64);
}

}  // namespace

}  // namespace test_sim_drop_tanks
