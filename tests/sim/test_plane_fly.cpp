// Plane flight: the step's mode, power and input handling, the engine
// sounds as recorded requests, the control laws' edge cases and the
// collision-avoidance step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/flight_services.h"
#include "world/orient.h"
#include "world/vec_math.h"

namespace test_sim_plane_fly {

namespace {

// Reads a word back as signed, so negative inputs and angles compare directly with the expected
// figures.
int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int v) { ds_wr16(off, static_cast<uint16_t>(v)); }

// Pilot value the tests give to computer-flown planes, in contrast to PILOT_PLAYER.
constexpr uint8_t AI_SLOT = 3;

// Fixture with a planted flying setup. The flight data offset in fmd is kept as a member so that a
// test can swap it for another type before building its next plane.
struct Fly : ::testing::Test {
  kit::SynthFlight f;
  kit::FlyWorld world;
  uint16_t fmd = 0;
  void SetUp() override {
    const kit::FlownSetup setup = kit::plant_flown_setup(f);  // view mode 1: no nearby-engine search unless a test wants it
    world = setup.world;
    fmd = setup.fmd;
  }
  // Uses fmd as it stands at the call, so planes built before a change of fmd keep the old flight
  // data.
  kit::FmPlane plane(uint8_t pilot, uint8_t type = 0) { return kit::fm_plane(f, world, fmd, pilot, type); }
  // The data segment, to compare two ways of flying one step.
  std::vector<uint8_t> ds() const { return {mem_range(near_lin(0), 0x10000), mem_range(near_lin(0), 0x10000) + 0x10000}; }
  // Puts the whole 64K segment back, undoing everything written there since the snapshot and not
  // just the plane's record. The vector must come from ds().
  void set_ds(const std::vector<uint8_t>& b) { std::memcpy(mem_range(near_lin(0), 0x10000), b.data(), b.size()); }
};

// The order shows at a step of 512: 400 x 256 / 512 gives 200, while clamping to 256 first would
// give 128. At 256 the scale is one, so 400 meets the clamp and 100 passes unchanged.
TEST_F(Fly, AComputerPilotsInputsAreScaledByTheStepBeforeTheClamps) {
  kit::SxRecorder rec;
  const uint16_t p = plane(AI_SLOT).plane;
  for (int dt : {256, 512}) {
    wr(KV_DT, dt);
    wr(p + PLANE_ROLL_IN, 400);
    wr(p + PLANE_PITCH_IN, -300);
    wr(p + PLANE_YAW_IN, 100);
    plane_fly(p);
    EXPECT_EQ(rd(p + PLANE_ROLL_IN), dt == 512 ? 200 : 256) << dt;
    EXPECT_EQ(rd(p + PLANE_PITCH_IN), dt == 512 ? -150 : -256) << dt;
    EXPECT_EQ(rd(p + PLANE_YAW_IN), dt == 512 ? 50 : 100) << dt;
  }
  // The player's inputs are only clamped.
  wr(KV_DT, 512);
  // With the step still at 512, a scaled input would read 200; 256 shows that the clamp alone
  // acted.
  const uint16_t me = plane(PILOT_PLAYER).plane;
  wr(me + PLANE_ROLL_IN, 400);
  plane_fly(me);
  EXPECT_EQ(rd(me + PLANE_ROLL_IN), 256);
}

TEST_F(Fly, RequestBitsChoosePowerAndMode) {
  kit::SxRecorder rec;
  struct Case {
    uint16_t req;
    bool simple;     // the simple model ran (it writes the turn coupling)
    bool coupling;   // with power
  };
  const Case cases[] = {{0x00, true, true}, {0x10, true, false}, {0x11, true, false}, {0x01, true, true}, {0x02, false, false}};
  for (const Case& c : cases) {
    // A new plane for each case, so the toggled byte checked below reflects a single step.
    const uint16_t p = plane(AI_SLOT).plane;
    wr(p + OBJ_ROLL, 6000);
    // A marker value: it survives when the step runs a model that leaves the coupling alone, as
    // request 0x02 does.
    wr(p + PLANE_FM + FM_TURN_COUPLING, 1234);
    wr(p + PLANE_FM_REQ, c.req);
    plane_fly(p);
    const int16_t tc = rd(p + PLANE_FM + FM_TURN_COUPLING);
    if (c.simple) EXPECT_EQ(tc != 0, c.coupling) << c.req;
    else EXPECT_EQ(tc, 1234) << c.req;
    EXPECT_EQ(rd(p + PLANE_FM_REQ), 0) << c.req;
    EXPECT_EQ(ds_rd8(ds_rd16(p + OBJ_BLOCK)), 1) << c.req;  // toggled
  }
}

// A computer pilot's power: ((pilot +14 - 950) x scale >> 10) + 950 with
// the scale by the realism AI byte: 1000 at 1024, 975 at 512, 950 at 0.
// The simple model's turn coupling in a bank shows the power it flew with.
TEST_F(Fly, AComputerPilotsPowerFollowsTheRealismScale) {
  kit::SxRecorder rec;
  const uint16_t p = plane(AI_SLOT).plane;
  wr(p + OBJ_ROLL, 6000);
  obj_matrix(static_cast<uint16_t>(rd(p + OBJ_ORIENT)));
  const std::vector<uint8_t> start = ds();
  // Runs one way of flying from the same saved segment and returns the coupling it left, so the
  // results differ only by what the callback did.
  auto coupling = [&](auto fly) {
    set_ds(start);
    fly();
    return rd(p + PLANE_FM + FM_TURN_COUPLING);
  };
  // The reference figure: the flight step called directly in mode 4 with a known power, past
  // plane_fly's own choice of mode and power.
  auto flown_with = [&](int16_t power) {
    return coupling([&] { fm_step(static_cast<uint16_t>(p + PLANE_FM), static_cast<uint16_t>(p + PLANE_ROLL_IN), 4, power, 0, 0); });
  };
  const struct {
    uint8_t realism_ai;
    int16_t power;
  } rows[] = {{0, 1000}, {1, 975}, {2, 950}};
  // For the middle row, (1000 - 950) x 512 >> 10 is 25, and 25 + 950 gives 975.
  for (const auto& r : rows) {
    const int16_t flown = coupling([&] {
      // Has to run inside the callback, after the restore; whatever it writes to the data segment
      // earlier would be overwritten by set_ds.
      kit::plant_fly_tables(r.realism_ai, 0);
      plane_fly(p);
    });
    EXPECT_EQ(flown, flown_with(r.power)) << int{r.realism_ai};
  }
  // The three powers give three couplings.
  EXPECT_NE(flown_with(1000), flown_with(975));
  // Without distinct couplings the matches above could not tell one power from another.
  EXPECT_NE(flown_with(975), flown_with(950));
}

TEST_F(Fly, ThePlayersModeComesFromTheRealismTable) {
  kit::SxRecorder rec;
  for (uint8_t realism : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
    kit::plant_fly_tables(0, realism);
    const uint16_t p = plane(PILOT_PLAYER).plane;
    wr(p + PLANE_FM + FM_TURN_COUPLING, 1234);
    plane_fly(p);
    // The marker 1234 is overwritten in mode 4 and kept in the other modes, so its survival tells
    // which mode the table chose.
    EXPECT_EQ(rd(p + PLANE_FM + FM_TURN_COUPLING) == 1234, kit::FM_MODE_BY_REALISM[realism] != 4) << int{realism};
  }
}

TEST_F(Fly, EngineSoundsForEachClass) {
  kit::SxRecorder rec;
  // Other planes: the class's effect at the plane with its displacement.
  for (uint8_t cls = 0; cls < 4; ++cls) {
    rec.clear();
    const uint16_t p = plane(AI_SLOT, cls).plane;
    plane_engine_sound(p);
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0], (kit::SxCall{static_cast<int16_t>(kit::FM_FX_BASE + cls), static_cast<uint16_t>(p + 4),
                                           static_cast<uint16_t>(p + 112), 8192, false, 0}));
  }
  // The player's: pitch by class from engine power 1 (one engine).
  wr(KV_ENGINE_POWER1, 800);
  wr(KV_ENGINE_POWER2, 0);
  // With power 800 the classes give 14337, 13195 and 15693, the shifts dropping the fractions;
  // class 3 stays at 8192 whatever the power.
  const int16_t pitches[] = {static_cast<int16_t>((800 * 315 >> 6) + 10400), static_cast<int16_t>((800 * 3578 >> 10) + 10400),
                             static_cast<int16_t>((800 * 175 >> 7) + 14600), 8192};
  for (uint8_t cls = 0; cls < 4; ++cls) {
    rec.clear();
    const uint16_t p = plane(PILOT_PLAYER, cls).plane;
    plane_engine_sound(p);
    ASSERT_GE(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0], (kit::SxCall{static_cast<int16_t>(kit::FM_OWN_FX_BASE + cls), static_cast<uint16_t>(p + 4),
                                           static_cast<uint16_t>(p + 112), pitches[cls], true, 1}))
        << int{cls};
  }
  // Two or more engines: the mean of both figures.
  kit::FmdType twin = kit::fmd_types()[2];
  // Planes built from here on have the flight data of the type with more than one engine. The mean
  // of 800 and 400 is 600, which gives a pitch of 2953 + 10400 = 13353.
  fmd = f.plant(kit::fmd_bytes(twin));
  wr(KV_ENGINE_POWER2, 400);
  rec.clear();
  plane_engine_sound(plane(PILOT_PLAYER, 0).plane);
  EXPECT_EQ(rec.calls()[0].pitch, static_cast<int16_t>((600 * 315 >> 6) + 10400));
}

TEST_F(Fly, TouchdownSoundAfterTheCountdownWithTheGearDown) {
  kit::SxRecorder rec;
  const uint16_t p = plane(PILOT_PLAYER).plane;
  auto touchdowns = [&] {
    int n = 0;
    for (const kit::SxCall& c : rec.calls()) n += c.type == FX_TOUCHDOWN ? 1 : 0;
    return n;
  };
  ds_wr32(p + OBJ_ALT, 8);  // on the ground: 0 + gear height 8
  ds_wr8(p + PLANE_CONFIG, 0x10);
  for (int i = 0; i < 4; ++i) plane_engine_sound(p);  // the countdown: 4 steps
  EXPECT_EQ(touchdowns(), 0);
  plane_engine_sound(p);  // the latch is still set from the start
  EXPECT_EQ(touchdowns(), 0);
  ds_wr32(p + OBJ_ALT, 500);
  plane_engine_sound(p);  // airborne: latch cleared
  ds_wr32(p + OBJ_ALT, 8);
  plane_engine_sound(p);
  EXPECT_EQ(touchdowns(), 1);
  // Staying on the ground does not repeat the sound; the latch holds until the plane has been
  // airborne again.
  plane_engine_sound(p);
  EXPECT_EQ(touchdowns(), 1);
  // Gear up: the latch is set without the sound.
  ds_wr32(p + OBJ_ALT, 500);
  plane_engine_sound(p);
  ds_wr8(p + PLANE_CONFIG, 0);
  ds_wr32(p + OBJ_ALT, 8);
  plane_engine_sound(p);
  EXPECT_EQ(touchdowns(), 1);
}

TEST_F(Fly, TheNearestLoudEngineWithin5000IsHeard) {
  kit::SxRecorder rec;
  const uint16_t me = plane(PILOT_PLAYER, 3).plane;  // class 3: not counted
  const uint16_t near = plane(AI_SLOT, 1).plane, far = plane(AI_SLOT, 2).plane, quiet = plane(AI_SLOT, 0).plane;
  // The choice is by distance among those that count: the plane at 100 has its throttle at zero
  // and is passed over, so 3000 wins over 4000.
  ds_wr32(near + OBJ_X, 3000);
  ds_wr32(far + OBJ_X, 4000);
  ds_wr32(quiet + OBJ_X, 100);
  wr(quiet + PLANE_THROTTLE, 0);
  const uint16_t list = f.plant({0, 0, 0, 0, 0, 0, 0, 0});
  const uint16_t planes[] = {me, near, far, quiet};
  for (uint16_t i = 0; i < 4; ++i) wr(static_cast<uint16_t>(list + 2 * i), planes[i]);
  wr(KV_PLANE_LIST, list);
  wr(KV_PLANE_COUNT, 4);
  kit::point_camera(f, static_cast<uint16_t>(me + 4));
  auto heard = [&]() -> uint16_t {
    for (const kit::SxCall& c : rec.calls())
      if (c.type == FX_NEAR_ENGINE) return static_cast<uint16_t>(c.position - 4);
    return 0;
  };
  wr(KV_VIEW_MODE, 0);
  plane_engine_sound(me);
  EXPECT_EQ(heard(), near);
  rec.clear();
  ds_wr32(near + OBJ_X, 6000);
  ds_wr32(far + OBJ_X, 5000);  // not nearer than 5000
  plane_engine_sound(me);
  EXPECT_EQ(heard(), 0);
  rec.clear();
  ds_wr32(far + OBJ_X, 100);
  // The far plane is now well within range, so the silence comes from the view mode alone.
  wr(KV_VIEW_MODE, 1);
  plane_engine_sound(me);
  EXPECT_EQ(heard(), 0);
}

TEST_F(Fly, SteerRollAndPitchEdges) {
  const uint16_t p = plane(AI_SLOT).plane;
  // A steep dive: 1, nothing written.
  wr(p + OBJ_PITCH, -14001);
  wr(p + PLANE_ROLL_IN, 77);
  EXPECT_EQ(steer_roll_to(p, 4000, 1), 1);
  EXPECT_EQ(rd(p + PLANE_ROLL_IN), 77);
  wr(p + OBJ_PITCH, 0);
  wr(p + OBJ_ROLL, 1000);
  // The result says whether the shifted difference is below the limit: 31 is under 32, while the
  // 520 of the next call shifts to 32 and gives 0.
  EXPECT_EQ(steer_roll_to(p, 1500, 32), 1);  // (500 >> 4) = 31
  EXPECT_EQ(rd(p + PLANE_ROLL_IN), 31);
  EXPECT_EQ(steer_roll_to(p, 1520, 32), 0);
  // Pitch: a bank of 8000 or more moves the yaw input instead.
  struct Case {
    int16_t roll;
    int16_t yaw, pitch_in;
  };
  // The value 5 marks the input that must stay untouched. The bank limit is lopsided: 8000 already
  // goes to yaw, but -8000 still goes to pitch. The yaw correction takes its sign from the side of
  // the bank, -100 or 100 here.
  const Case cases[] = {{7999, 5, (3200 - 0) >> 5}, {8000, (0 - 3200) >> 5, 5}, {-8001, 3200 >> 5, 5}, {-8000, 5, 3200 >> 5}};
  for (const Case& c : cases) {
    wr(p + OBJ_ROLL, c.roll);
    wr(p + PLANE_YAW_IN, 5);
    wr(p + PLANE_PITCH_IN, 5);
    steer_pitch_to(p, 3200, 10);
    EXPECT_EQ(rd(p + PLANE_YAW_IN), c.yaw) << c.roll;
    EXPECT_EQ(rd(p + PLANE_PITCH_IN), c.pitch_in) << c.roll;
  }
}

TEST_F(Fly, SpeedMatchKeepsTheThrottleBetween140AndCruise) {
  const uint16_t p = plane(AI_SLOT).plane, other = plane(AI_SLOT).plane;
  struct Case {
    int16_t throttle, dist, gap, expect;
  };
  // Same headings and speeds: throttle + (dist - gap) >> 3.
  const Case cases[] = {{180, 100, 100, 180}, {180, 100, 500, 140}, {180, 2000, 0, kit::FM_PILOT_CRUISE}, {150, 184, 100, 160}};
  for (const Case& c : cases) {
    wr(p + PLANE_THROTTLE, c.throttle);
    EXPECT_EQ(steer_speed_match(p, other, c.dist, 0, c.gap), c.expect) << c.throttle << " " << c.dist << " " << c.gap;
    EXPECT_EQ(rd(p + PLANE_THROTTLE), c.expect);
  }
  // Full power: the cruise value is 256.
  ds_wr8(p + 66, 0x10);
  wr(p + PLANE_THROTTLE, 250);
  EXPECT_EQ(steer_speed_match(p, other, 2000, 0, 0), 256);
}

TEST_F(Fly, AvoidanceSteersByTheFirstBitOfEachPair) {
  kit::SxRecorder rec;
  const uint16_t p = plane(AI_SLOT).plane;
  wr(p + OBJ_ROLL, 3000);
  const std::vector<uint8_t> start = ds();
  auto by_avoid = [&](uint8_t bits) {
    set_ds(start);
    ds_wr8(p + 67, bits);
    plane_avoid_collision(p);
    return ds();
  };
  // The expected result, built from the steering calls themselves: a zero climb or turn means no
  // such call, and plane_fly follows in each case. The bits are written here too because the whole
  // segments are compared, including that byte.
  auto by_hand = [&](uint8_t bits, int climb, int turn) {
    set_ds(start);
    ds_wr8(p + 67, bits);
    if (climb) steer_climb(p, 0, static_cast<int16_t>(climb), 0);
    if (turn) steer_heading_nolead(p, 0, static_cast<int16_t>(turn));
    plane_fly(p);
    return ds();
  };
  // In the upper pair 0xC0 climbs and 0x40 alone descends; in the lower pair 0x30 turns by -8000
  // and 0x20 alone by 8000. With no bits set the plane is simply flown.
  EXPECT_EQ(by_avoid(0xC0), by_hand(0xC0, 8000, 0));
  EXPECT_EQ(by_avoid(0x40), by_hand(0x40, -8000, 0));
  EXPECT_EQ(by_avoid(0x30), by_hand(0x30, 0, -8000));
  EXPECT_EQ(by_avoid(0x20), by_hand(0x20, 0, 8000));
  EXPECT_EQ(by_avoid(0x00), by_hand(0x00, 0, 0));
  // Steering the opposite way must leave a different segment, which shows that the comparisons
  // above do notice the direction.
  EXPECT_NE(by_avoid(0xC0), by_hand(0xC0, -8000, 0));
}

}  // namespace

}  // namespace test_sim_plane_fly
