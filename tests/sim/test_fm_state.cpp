// Flight-model state: the fraction carry, drag, the position step with its
// negative-velocity quirk, the rate laws, the start state, the touchdown
// check, the realism modes' changes to the work copy and the half-step
// split, on the kit's types and planted values.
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

namespace test_sim_fm_state {

namespace {

// Reads the word as signed, so 8000h comes back as -32768; compare with ds_rd16 where the marker
// 8000h is meant.
int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
// Takes an int and keeps its low 16 bits, so negative values can be passed without a cast.
void wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }

// Every test gets a fresh flight program with limits and tables planted and the globals reset, so
// no test depends on what another left behind. w is a near offset into eight zeroed bytes, not a
// pointer.
struct Fm : ::testing::Test {
  kit::SynthFlight f;
  uint16_t w = 0;  // a word for the routines that take one
  void SetUp() override {
    kit::plant_alt_limits();
    kit::plant_fly_tables();
    fm_reset_globals();
    w = f.plant(std::vector<uint8_t>(8, 0));
  }
};

// The carry is the sum divided by 1024, cut toward zero, and the rest keeps its sign. For example
// -500 - 600 = -1100 carries -1 and leaves -76, while -1023 carries nothing.
TEST_F(Fm, FracCarryKeepsTheFractionWithinOneUnit) {
  struct Case {
    int16_t frac, add, carry, left;
  };
  const Case cases[] = {{1000, 24, 1, 0}, {1023, 0, 0, 1023}, {0, -1023, 0, -1023}, {0, -1024, -1, 0}, {-500, -600, -1, -76}, {500, 100, 0, 600}};
  for (const Case& c : cases) {
    wr(w, c.frac);
    EXPECT_EQ(frac_carry(w, c.add), c.carry) << c.frac << " + " << c.add;
    EXPECT_EQ(rd(w), c.left) << c.frac << " + " << c.add;
  }
}

TEST_F(Fm, DragIsSignSymmetricWithACappedCoefficient) {
  // 1000 x min(900, 800) = 800000 = 781 x 1024 + 256.
  wr(w, 0);
  EXPECT_EQ(fm_drag(1000, 900, w), -781);
  EXPECT_EQ(rd(w), 256);
  wr(w, 0);
  // The force opposes the velocity but the stored fraction has the velocity's own sign, so the
  // same magnitudes give +781 and -256 here.
  EXPECT_EQ(fm_drag(-1000, 900, w), 781);
  EXPECT_EQ(rd(w), -256);
  // A fraction that carries adds a unit of drag.
  wr(w, 900);
  // 1000 x 800 is again 781 x 1024 + 256; 900 + 256 = 1156 passes 1024, which makes the drag 782
  // and leaves 132.
  EXPECT_EQ(fm_drag(1000, 800, w), -782);
  EXPECT_EQ(rd(w), 900 + 256 - 1024);
}

TEST_F(Fm, PositionStepOfMinusOneLosesAUnitUntilTheFractionCarries) {
  const uint16_t pos = f.plant(std::vector<uint8_t>(4, 0));
  wr(w, 0);
  // 70 x -1 = -70: integer part -1 by the arithmetic shift, fraction -70;
  // the fraction carries on the 15th call (-1050).
  for (int i = 1; i <= 14; ++i) {
    pos_step(pos, w, -1);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(pos)), -i);
  }
  pos_step(pos, w, -1);
  // The fifteenth call moves two units, -1 from the shift and -1 from the carry, so the position
  // goes from -14 to -16.
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(pos)), -16);
  EXPECT_EQ(rd(w), -1050 + 1024);
  // +1 moves nothing until its fraction carries: not the mirror image.
  ds_wr32(pos, 0);
  wr(w, 0);
  for (int i = 0; i < 14; ++i) pos_step(pos, w, 1);
  EXPECT_EQ(ds_rd32(pos), 0u);
  pos_step(pos, w, 1);
  EXPECT_EQ(ds_rd32(pos), 1u);
}

// The step is a rate times the remaining difference over the scale, in 256ths held between 32 and
// 256. From 100 to 0 at scale 100 the proportion is 256, so the whole recovery rate of 64 is
// taken. A step that would pass the target ends on it.
TEST_F(Fm, RateApproachMovesAtLeastAnEighthOfTheRateAndStopsOnTheTarget) {
  struct Case {
    int16_t var, target, build, recover, scale, expect;
  };
  const Case cases[] = {
      {0, 1, 256, 512, 1024, 1},          // 32/256 of 256 = 32, stopped on the target
      {0, 1000, 256, 512, 32767, 32},      // tiny proportion: at least 32/256
      {0, 1000, 256, 512, 1000, 256},      // proportion 256: the full build rate
      {100, 0, 256, 64, 100, 100 - 64},    // toward 0: the recovery rate
      {0, -30000, 80, 64, 1, -80},         // saturated quotient 8000h counts as 256
      {-50, -50, 80, 64, 1, -50},          // on the target: nothing
  };
  for (const Case& c : cases) {
    wr(w, c.var);
    rate_approach(w, c.target, c.build, c.recover, c.scale);
    EXPECT_EQ(rd(w), c.expect) << c.var << " -> " << c.target;
  }
  // The simple law: build away from 0, twice the recovery toward it.
  wr(w, 10);
  rate_approach_simple(w, 500, 40, 30);
  EXPECT_EQ(rd(w), 50);
  wr(w, 200);
  rate_approach_simple(w, 0, 40, 30);
  // Twice the recovery rate of 30 is 60, so 200 falls to 140; below, 20 is nearer than 60 and
  // stops at 0.
  EXPECT_EQ(rd(w), 140);
  wr(w, 20);
  rate_approach_simple(w, 0, 40, 30);
  EXPECT_EQ(rd(w), 0);
}

// fm_plane must leave the plane already in cruise, since no step is flown here. The start speed
// uses 920 where the cruise speed uses 1024, so it is about nine tenths of the latter. The
// displacements are the velocities x 70 >> 10.
TEST_F(Fm, InitGivesTheCruiseStateOfTheType) {
  const kit::FlyWorld world = kit::plant_fly_world(f);
  const kit::FmdType t = kit::fmd_types()[0];
  const uint16_t fmd = f.plant(kit::fmd_bytes(t));
  const kit::FmPlane pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER);
  const uint16_t fm = pl.plane + PLANE_FM;
  EXPECT_EQ(ds_rd16(fm + FM_LIFT), 0x8000);
  EXPECT_EQ(ds_rd16(fm + FM_SIDE_FORCE), 0x8000);
  EXPECT_EQ(rd(fm + FM_POWER1), 1024);
  EXPECT_EQ(rd(fm + FM_POWER2), 1024);
  // thrust x (230 x 4) / forward drag; level: all forward.
  const auto v = static_cast<int16_t>(t.thrust * 230 * 4 / t.drag_forward);
  EXPECT_EQ(rd(fm + FM_BODY_VEL + 2), v);
  EXPECT_EQ(rd(fm + FM_BODY_DISP + 2), v * 70 >> 10);
  EXPECT_EQ(rd(fm + FM_WORLD_DISP + 2), rd(fm + FM_WORLD_VEL + 2) * 70 >> 10);
  EXPECT_EQ(fm_cruise_speed_here(fm), t.thrust * 1024 / t.drag_forward);
}

// Sink is graded against the safe 30: up to 60 gives 1, up to 120 gives 2, beyond that 3. A bad
// pitch or roll is graded by speed instead, with 500, 900 and 1300 giving 1, 2 and 3. The stored
// severity only rises, and the flag marks a touchdown with the gear up.
TEST_F(Fm, GroundContactGradesTheTouchdown) {
  const kit::FlyWorld world = kit::plant_fly_world(f);
  const uint16_t fmd = f.plant(kit::fmd_bytes(kit::fmd_types()[0]));  // speed 1200, sink 30, roll 2000, pitch -500..2500
  const kit::FmPlane pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER);
  const uint16_t p = pl.plane, fm = p + PLANE_FM;
  struct Case {
    int16_t pitch, roll, speed, sink;
    bool gear;
    uint8_t before, sev, flag;
  };
  const Case cases[] = {
      {0, 0, 500, 20, true, 0, 0, 0},      // a good landing
      {0, 0, 500, 20, false, 0, 1, 1},     // belly: at least 1
      {0, 0, 500, 90, true, 0, 2, 0},      // 60 < 90 <= 120
      {0, 0, 500, 200, true, 0, 3, 0},     // beyond 4 x safe
      {0, 0, 500, 60, true, 0, 1, 0},      // within twice safe
      {3000, 0, 500, 0, true, 0, 1, 0},    // nose high, slow
      {-600, 0, 900, 0, true, 0, 2, 0},    // nose low, middling
      {0, 2500, 1300, 0, true, 0, 3, 0},   // wing down, fast
      {0, 0, 500, 90, false, 3, 3, 1},     // already worse: only the flag
      {0, 0, 500, 90, true, 3, 3, 0},
  };
  for (const Case& c : cases) {
    wr(p + OBJ_PITCH, c.pitch);
    wr(p + OBJ_ROLL, c.roll);
    wr(fm + FM_BODY_VEL + 2, c.speed);
    // The vertical world velocity is positive upward, so a sink rate is stored negated.
    wr(fm + FM_WORLD_VEL + 4, -c.sink);
    ds_wr8(p + PLANE_CONFIG, c.gear ? 0x10 : 0);
    ds_wr8(fm + FM_TOUCHDOWN, c.before);
    // Cleared for each case, or the flag set by the belly landing would still be there for the
    // next one.
    ds_wr8(KV_TOUCHDOWN, 0);
    fm_ground_contact(fmd, fm, p + PLANE_ROLL_IN, p + OBJ_SHAPE);
    EXPECT_EQ(ds_rd8(fm + FM_TOUCHDOWN), c.sev) << c.pitch << " " << c.roll << " " << c.speed << " " << c.sink;
    EXPECT_EQ(ds_rd8(KV_TOUCHDOWN), c.flag) << c.pitch << " " << c.roll << " " << c.speed << " " << c.sink;
  }
}

// Ten bytes are filled and nine must be cleared; the tenth proves that the reset stops where it
// should.
TEST_F(Fm, ResetClearsTheFlagAndTheEightBytesAfterIt) {
  for (uint16_t i = 0; i < 10; ++i) ds_wr8(static_cast<uint16_t>(0x5764 + i), 0x5A);
  fm_reset_globals();
  for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(0x5764 + i)), 0) << i;
  EXPECT_EQ(ds_rd8(0x5764 + 9), 0x5A);
}

// A step works on a copy of the type record at 568Eh, changed according to the mode, and
// afterwards the plane must point at its own record again with its mass unchanged. The same plane
// flies all four cases in turn, so the zeroes of modes 1 and 2 must not survive into mode 3.
TEST_F(Fm, ModesSoftenTheWorkCopyAndRestoreThePlane) {
  const kit::FlyWorld world = kit::plant_fly_world(f);
  kit::FmdType t = kit::fmd_types()[0];
  t.word140 = 7;
  t.dword146 = 99;
  t.fast_all = 4000;
  t.fast_roll = 4000;
  const uint16_t fmd = f.plant(kit::fmd_bytes(t));
  const kit::FmPlane pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER);
  const uint16_t p = pl.plane;
  wr(p + PLANE_MASS, 1300);
  auto work = [](uint16_t off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(0x568E + off))); };
  struct Case {
    int16_t mode;
    int16_t touch_speed, safe_sink, touch_roll, side, authority, roll_recover, asym, vane, gyro, vne, fast_all;
  };
  // Mode 1 doubles the touchdown limits and side force and takes 3/2 of the roll recovery, 96 to
  // 144. Mode 2 takes 5/4 of speed and sink, where 30 gives 37 with the half dropped, and 3/2 of
  // the roll limit. Mode 3 changes only the vane term among these fields.
  const Case cases[] = {
      {0, 1200, 30, 2000, 60, 1024, 96, 40, 8000, 20, 11000, 4000},
      {1, 2400, 60, 4000, 120, 1024, 144, 0, 8000, 0, 0, 0},
      {2, 1500, 37, 3000, 60, 1024, 96, 40, 0, 0, 0, 0},
      {3, 1200, 30, 2000, 60, 1024, 96, 40, 0, 20, 11000, 4000},
  };
  for (const Case& c : cases) {
    // The previous case moved the plane, so its matrix is rebuilt from the current angles before
    // the next step.
    obj_matrix(pl.orient);
    fm_step(p + PLANE_FM, p + PLANE_ROLL_IN, c.mode, 1024, 0, 0);
    EXPECT_EQ(work(FMD_TOUCH_SPEED), c.touch_speed) << c.mode;
    EXPECT_EQ(work(FMD_SAFE_SINK), c.safe_sink) << c.mode;
    EXPECT_EQ(work(FMD_TOUCH_ROLL), c.touch_roll) << c.mode;
    EXPECT_EQ(work(FMD_SIDE_FORCE + 8), c.side) << c.mode;
    EXPECT_EQ(work(FMD_AUTHORITY + 16), c.authority) << c.mode;
    EXPECT_EQ(work(FMD_ROLL_RECOVER), c.roll_recover) << c.mode;
    EXPECT_EQ(work(FMD_ROLL_ASYM), c.asym) << c.mode;
    EXPECT_EQ(work(FMD_VANE_BANK), c.vane) << c.mode;
    EXPECT_EQ(work(FMD_GYRO), c.gyro) << c.mode;
    EXPECT_EQ(work(FMD_VNE), c.vne) << c.mode;
    EXPECT_EQ(work(FMD_FAST_ALL), c.fast_all) << c.mode;
    EXPECT_EQ(work(FMD_STALL_MODEL), 1) << c.mode;
    EXPECT_EQ(ds_rd16(p + PLANE_FM + FM_FMD), fmd) << c.mode;
    EXPECT_EQ(rd(p + PLANE_MASS), 1300) << c.mode;
  }
  EXPECT_EQ(ds_rd32(0x568E + FMD_146), 99u);  // mode 3 copied afresh
}

// One step with KV_DT at 256 must leave the same 264 plane bytes as two steps at 128 from the same
// start, and must put KV_DT back to 256 after splitting it.
TEST_F(Fm, AStepOf256RunsTheFullModelTwiceAt128) {
  const kit::FlyWorld world = kit::plant_fly_world(f);
  const uint16_t fmd = f.plant(kit::fmd_bytes(kit::fmd_types()[0]));
  const kit::FmPlane pl = kit::fm_plane(f, world, fmd, PILOT_PLAYER);
  const uint16_t p = pl.plane;
  wr(p + PLANE_ROLL_IN, 100);
  wr(p + PLANE_PITCH_IN, 60);
  auto snapshot = [&] { return std::vector<uint8_t>(mem_range(near_lin(p), 264), mem_range(near_lin(p), 264) + 264); };
  // The orientation block lies outside the plane record and is changed by a step as well, so both
  // must be put back for the second run to start equal.
  auto restore = [&](const std::vector<uint8_t>& b, const std::vector<uint8_t>& o) {
    std::memcpy(mem_range(near_lin(p), 264), b.data(), 264);
    std::memcpy(mem_range(near_lin(pl.orient), 44), o.data(), 44);
  };
  for (int16_t mode : {int16_t{0}, int16_t{3}}) {
    const std::vector<uint8_t> start = snapshot();
    const std::vector<uint8_t> orient(mem_range(near_lin(pl.orient), 44), mem_range(near_lin(pl.orient), 44) + 44);
    wr(KV_DT, 256);
    fm_step(p + PLANE_FM, p + PLANE_ROLL_IN, mode, 1024, 0, 0);
    EXPECT_EQ(rd(KV_DT), 256);
    const std::vector<uint8_t> one = snapshot();
    restore(start, orient);
    wr(KV_DT, 128);
    fm_step(p + PLANE_FM, p + PLANE_ROLL_IN, mode, 1024, 0, 0);
    fm_step(p + PLANE_FM, p + PLANE_ROLL_IN, mode, 1024, 0, 0);
    EXPECT_EQ(snapshot(), one) << mode;
    // Guards against an empty pass: two runs that changed nothing would also compare equal.
    EXPECT_NE(one, start) << mode;
    wr(KV_DT, 256);
  }
}

}  // namespace

}  // namespace test_sim_fm_state
