// Manoeuvres: the limits file and the strict limits test, starting,
// entering and stepping a manoeuvre, the weighted choice, the barrel
// roll's heading kicks, each routine's first inputs and phases, and every
// manoeuvre flown to its end by the flight model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_manoeuvres.h"
#include "sim/brain_class.h"
#include "sim/dogfight_states.h"
#include "sim/game_rng.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/flight_services.h"

namespace test_sim_manoeuvres {

namespace {

int16_t rd(uint16_t base, uint16_t off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(base + off))); }
void wr(uint16_t base, uint16_t off, int v) { ds_wr16(static_cast<uint16_t>(base + off), static_cast<uint16_t>(v)); }
void wr32(uint16_t base, uint16_t off, int32_t v) { ds_wr32(static_cast<uint16_t>(base + off), static_cast<uint32_t>(v)); }
int8_t index_of(uint16_t s) { return static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(s + MNV_INDEX))); }
uint8_t phase_of(uint16_t s) { return ds_rd8(static_cast<uint16_t>(s + MNV_PHASE)); }
std::vector<uint8_t> rng_state() {
  std::vector<uint8_t> b;
  for (uint16_t i = 0; i < RNG_SIZE; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(KV_RNG_SIM + i)));
  return b;
}

constexpr int16_t CRUISE = kit::FM_PILOT_CRUISE;
constexpr int16_t BANK = kit::FM_PILOT_BANK;

struct Mnv : ::testing::Test {
  kit::MnvFlight m;
  uint16_t p = m.plane();
  // A plane in a chosen state, not flown.
  void pose(int speed, int pitch, int roll, int32_t alt, int heading = 0) {
    wr(p, PLANE_FWD_SPEED, speed);
    wr(p, OBJ_PITCH, pitch);
    wr(p, OBJ_ROLL, roll);
    wr(p, OBJ_HEADING, heading);
    wr32(p, OBJ_ALT, alt);
  }
};

// ---- The limits ----------------------------------------------------------------------

TEST(ManoeuvreLimits, InitReadsTheFileAndStopsWhenItIsShort) {
  kit::MnvFlight m;
  kit::plant_mnv_texts(m.f());
  kit::MnvTable t = kit::mnv_wide_table();
  t[0] = {1, 2, 3, 4, 5, 6, 7};
  t[19] = {-100, 100, -200, 200, -300, 300, 5000};
  m.f().dir().write(kit::MNV_FILE, kit::manoeuvre_limits_file(t));
  EXPECT_EQ(m.f().run([] { manoeuvres_init(); }).fatal, "");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rd(KV_MNV_LIMITS, static_cast<uint16_t>(2 * i)), i + 1);
  const uint16_t last = KV_MNV_LIMITS + 19 * MNV_LIM_SIZE;
  EXPECT_EQ(rd(last, MNV_LIM_SPEED_LO), -100);
  EXPECT_EQ(rd(last, MNV_LIM_ROLL_HI), 300);
  EXPECT_EQ(rd(last, MNV_LIM_ALT_LO), 5000);

  m.f().dir().write(kit::MNV_FILE, kit::manoeuvre_limits_file(t).substr(0, 279));
  const std::string fatal = m.f().run([] { manoeuvres_init(); }).fatal;
  EXPECT_NE(fatal.find("line 43"), std::string::npos) << fatal;
  EXPECT_NE(fatal.find(kit::MNV_FILE), std::string::npos) << fatal;
}

TEST_F(Mnv, AllowedOnlyStrictlyInsideTheBoundsAndAboveTheAltitude) {
  kit::plant_mnv_limits(4, {100, 200, -1000, 1000, -2000, 2000, 5000});
  struct Case {
    const char* what;
    int speed, pitch, roll;
    int32_t alt;
    int16_t allowed;
  } cases[] = {
      {"inside", 150, 0, 0, 9000, 1},        {"just inside", 101, 999, -1999, 5001, 1},
      {"speed at low", 100, 0, 0, 9000, 0},  {"speed at high", 200, 0, 0, 9000, 0},
      {"pitch at low", 150, -1000, 0, 9000, 0}, {"pitch at high", 150, 1000, 0, 9000, 0},
      {"roll at low", 150, 0, -2000, 9000, 0},  {"roll at high", 150, 0, 2000, 9000, 0},
      {"altitude at low", 150, 0, 0, 5000, 0}, {"altitude far above 16 bits", 150, 0, 0, 70000, 1},
  };
  for (const Case& c : cases) {
    pose(c.speed, c.pitch, c.roll, c.alt);
    EXPECT_EQ(manoeuvre_allowed(4, p), c.allowed) << c.what;
    // The far routine that the dogfight choice calls for choice 20 is the same test.
    EXPECT_EQ(static_cast<int16_t>(codeptr_call(codeptr_far(uint32_t{MNV_CODE_SEG} << 16 | MNV_ALLOWED_OFF), int16_t{4}, p)),
              c.allowed)
        << c.what;
  }
  // Row 20 lies past the table and is read all the same.
  kit::plant_mnv_limits(20, {100, 200, -1000, 1000, -2000, 2000, 5000});
  EXPECT_EQ(ds_rd16(KV_MNV_LIMITS + MNV_LIMITS_BYTES), 100);
  pose(150, 0, 0, 9000);
  EXPECT_EQ(manoeuvre_allowed(20, p), 1);
  pose(250, 0, 0, 9000);
  EXPECT_EQ(manoeuvre_allowed(20, p), 0);
}

// ---- Start, enter, step ---------------------------------------------------------------

TEST_F(Mnv, StartRefusesWhatCannotFlyAndSetsTheScratch) {
  pose(150, 0, 0, 9000, 0x1234);
  const uint16_t s = m.scratch();
  kit::plant_mnv_limits(2, {0, 0, 0, 0, 0, 0, 0});  // zero width
  kit::plant_mnv_row(5, 0, 0);                       // no routine
  kit::plant_mnv_limits(20, kit::MNV_WIDE);
  for (int16_t k : {int16_t{2}, int16_t{5}, int16_t{20}, int16_t{-1}}) {
    ds_wr8(s, 0x77);
    EXPECT_EQ(manoeuvre_start(k, p), 0) << k;
    EXPECT_EQ(ds_rd8(s), 0x77) << k;
  }
  ds_wr32(s, 0xFFFFFFFF);
  EXPECT_EQ(manoeuvre_start(7, p), 1);
  EXPECT_EQ(index_of(s), 7);
  EXPECT_EQ(phase_of(s), 0);
  EXPECT_EQ(rd(s, MNV_COUNTER), 0);
  EXPECT_EQ(rd(s, MNV_HEADING), 0x1234);
}

TEST_F(Mnv, EnterChoosesTheStateOrLeavesItWhenTheLimitsFail) {
  pose(150, 0, 0, 9000, 0x2000);
  const uint16_t idle = m.state(), s = m.scratch();
  // A zero-width row never starts: the state and scratch stay.
  kit::plant_mnv_limits(3, {150, 150, 0, 0, 0, 0, 9000});
  ds_wr8(s, 0x55);
  EXPECT_EQ(manoeuvre_enter(3, 1, p), 0);
  EXPECT_EQ(m.state(), idle);
  EXPECT_EQ(ds_rd8(s), 0x55);

  EXPECT_EQ(manoeuvre_enter(9, 0, p), 1);
  EXPECT_EQ(m.state(), KV_DF_MANOEUVRE);
  EXPECT_EQ(index_of(s), 9);
  EXPECT_EQ(rd(s, MNV_HEADING), 0x2000);
  EXPECT_EQ(manoeuvre_enter(12, 1, p), 1);
  EXPECT_EQ(m.state(), KV_DF_MNV_EXTEND);
  EXPECT_EQ(index_of(s), 12);

  // Row 20 (past the table) allows: the state is entered, and the zeroed
  // scratch names manoeuvre 0.
  kit::plant_mnv_limits(20, kit::MNV_WIDE);
  EXPECT_EQ(manoeuvre_enter(20, 0, p), 1);
  EXPECT_EQ(m.state(), KV_DF_MANOEUVRE);
  EXPECT_EQ(index_of(s), 0);
  EXPECT_EQ(rd(s, MNV_HEADING), 0);
}

TEST_F(Mnv, StepRunsTheRowsRoutineAndEndsOnItsAnswer) {
  using Log = std::vector<std::string>;
  int16_t answer = 0;
  kit::plant_mnv_row(6, 1, kit::brain_handler(0, [&](uint16_t) { return static_cast<uint32_t>(answer); }));
  kit::plant_mnv_row(8, 0, kit::brain_handler(1));
  kit::plant_mnv_row(0, 0, 0);
  pose(150, 0, 0, 9000);
  const uint16_t s = m.scratch();
  kit::brain_log().clear();

  ASSERT_EQ(manoeuvre_enter(6, 0, p), 1);
  ds_wr8(static_cast<uint16_t>(s + MNV_PHASE), 4);
  EXPECT_EQ(manoeuvre_step(p), 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p + PLANE_FM_REQ)) & FMREQ_FULL_POWER, FMREQ_FULL_POWER);
  EXPECT_EQ(index_of(s), 6);
  EXPECT_EQ(phase_of(s), 4);
  answer = 3;
  EXPECT_EQ(manoeuvre_step(p), 3);
  EXPECT_EQ(index_of(s), -1);
  EXPECT_EQ(phase_of(s), 0);
  // None running: 1 without a call.
  EXPECT_EQ(manoeuvre_step(p), 1);
  EXPECT_EQ(kit::brain_log(), (Log{kit::ev("h0", p), kit::ev("h0", p)}));

  // A row without the flag leaves the request bits alone.
  wr(p, PLANE_FM_REQ, 0);
  ASSERT_EQ(manoeuvre_enter(8, 0, p), 1);
  manoeuvre_step(p);
  EXPECT_EQ(rd(p, PLANE_FM_REQ), 0);

  // Entered past the table, the scratch names row 0, which has no
  // routine: the manoeuvre ends instead of calling a null address.
  kit::plant_mnv_limits(20, kit::MNV_WIDE);
  ASSERT_EQ(manoeuvre_enter(20, 0, p), 1);
  EXPECT_EQ(manoeuvre_step(p), 1);
  EXPECT_EQ(index_of(s), -1);
}

// ---- The weighted choice -------------------------------------------------------------

TEST_F(Mnv, PickWalksTheWeightsAndDrawsNothingWithoutAPositiveSum) {
  const uint16_t values = m.f().plant({10, 11, 12, 13, 14});
  // Weights 0, 3, -2, 5, 4 (sum 10): draws 0-2 give 11, 3-5 give 13
  // (the negative weight moves the count back by 2), 6-9 give 14.
  const uint16_t weights = m.f().plant({0, 3, 0xFE, 5, 4});
  kit::RngModel model(kit::rng_seeds());
  for (int i = 0; i < 40; ++i) {
    const int r = (model.next() & 0x7FFF) % 10;
    const int16_t want = r < 3 ? 11 : r < 6 ? 13 : 14;
    EXPECT_EQ(manoeuvre_pick(5, values, weights), want) << i << " r " << r;
  }
  for (const std::vector<uint8_t>& w : {std::vector<uint8_t>{0, 0, 0, 0, 0}, {0xFF, 1, 0, 0, 0}, {0x80, 0x7F, 0, 0, 0}}) {
    const std::vector<uint8_t> before = rng_state();
    EXPECT_EQ(manoeuvre_pick(5, values, m.f().plant(w)), -1);
    EXPECT_EQ(rng_state(), before);
  }
  EXPECT_EQ(manoeuvre_pick(0, values, weights), -1);
}

// ---- Steering helpers -----------------------------------------------------------------

TEST_F(Mnv, SteerLevelNeedsBothRollAndPitchWithinEight) {
  struct Case {
    int roll, pitch;
    int16_t level;
  } cases[] = {{0, 0, 1}, {112, -255, 1}, {113, 0, 0}, {0, 256, 0}, {-127, -224, 1}, {-128, 0, 0}};
  for (const Case& c : cases) {
    pose(150, c.pitch, c.roll, 9000);
    EXPECT_EQ(steer_level(p), c.level) << c.roll << " " << c.pitch;
    EXPECT_EQ(rd(p, PLANE_ROLL_IN), (0 - c.roll) >> 4);
    EXPECT_EQ(rd(p, PLANE_PITCH_IN), (0 - c.pitch) >> 5);
  }
}

TEST_F(Mnv, HeadingKickTurnsUntilTheCounterRunsOutThenReloadsAtRandom) {
  // The inputs that steering the heading with an error of e gives from
  // this pose: dir 1 steers with -16000, dir 0 with +16000.
  auto steered = [&](int16_t e) {
    pose(150, 0, 0, 9000);
    wr(p, PLANE_ROLL_IN, 0);
    wr(p, PLANE_YAW_IN, 0);
    steer_heading_nolead(p, 0, e);
    return std::pair{rd(p, PLANE_ROLL_IN), rd(p, PLANE_YAW_IN)};
  };
  const auto left = steered(-16000), right = steered(16000);
  ASSERT_NE(left, right);
  pose(150, 0, 0, 9000);
  const uint16_t s = m.scratch();
  ASSERT_EQ(manoeuvre_start(8, p), 1);
  wr(s, MNV_COUNTER, 600);
  EXPECT_EQ(heading_kick(p, 1, 4), 0);
  EXPECT_EQ(rd(s, MNV_COUNTER), 344);
  EXPECT_EQ((std::pair{rd(p, PLANE_ROLL_IN), rd(p, PLANE_YAW_IN)}), left);
  EXPECT_EQ(heading_kick(p, 1, 4), 0);
  EXPECT_EQ(rd(s, MNV_COUNTER), 88);
  const kit::RngModel model(kit::rng_seeds());
  const int reload = ((kit::RngModel(model).next() & 15) + 20) * 256;
  EXPECT_EQ(heading_kick(p, 1, 4), 1);
  EXPECT_EQ(phase_of(s), 4);
  EXPECT_EQ(rd(s, MNV_COUNTER), reload);
  // Done: 1 with nothing steered or counted.
  wr(p, PLANE_ROLL_IN, 99);
  EXPECT_EQ(heading_kick(p, 0, 4), 1);
  EXPECT_EQ(rd(p, PLANE_ROLL_IN), 99);
  EXPECT_EQ(rd(s, MNV_COUNTER), reload);
  // Direction 0 for the next bit.
  EXPECT_EQ(heading_kick(p, 0, 8), 0);
  EXPECT_EQ((std::pair{rd(p, PLANE_ROLL_IN), rd(p, PLANE_YAW_IN)}), right);
}

// ---- The routines -------------------------------------------------------------------------

// Level flight at heading 0, heading rate 100: the inputs of the first
// pass of each routine (throttle 77 until a routine sets it).
TEST_F(Mnv, FirstPassInputsOfEachRoutine) {
  constexpr int KEEP = 77;
  struct Case {
    int k;
    int roll_in, pitch_in, yaw_in, throttle;
  } cases[] = {
      {0, 0, 256, 0, CRUISE},                 // split-S: full pull, wings level
      {1, -256, 256, 0, CRUISE},              // roll left
      {2, 256, 256, 0, CRUISE},               // roll right
      {3, -2048, -128, 0, KEEP},              // Immelmann: rolling to 8000h, nose pushed while near level
      {4, -22000 >> 4, 0, 0, KEEP},           // wingover left
      {5, 22000 >> 4, 0, 0, KEEP},            // wingover right
      {6, 0, 256, 0, CRUISE},                 // loop
      {7, 0, 9000 >> 5, 0, CRUISE},           // zoom climb
      {9, 50, 0, -256, CRUISE},               // skid left: half the heading rate into the roll
      {10, 50, 0, 256, CRUISE},               // skid right
      {11, -5000 >> 4, 4500 >> 5, 0, CRUISE},  // climbing turn left
      {12, 5000 >> 4, 4500 >> 5, 0, CRUISE},  // climbing turn right
      {13, 50, -8000 >> 5, -256, CRUISE},     // slipping dive left
      {14, 50, -8000 >> 5, 256, CRUISE},      // slipping dive right
      {15, -6000 >> 4, -8000 >> 5, 0, KEEP},  // diving turn left
      {16, 6000 >> 4, -8000 >> 5, 0, KEEP},   // diving turn right
      {17, 0, kit::FM_PITCH_DOWN >> 5, 0, KEEP},  // dive: to the type's dive pitch
      {18, -BANK >> 4, 0, 0, KEEP},           // maximum bank left
      {19, BANK >> 4, 0, 0, KEEP},            // maximum bank right
  };
  for (const Case& c : cases) {
    pose(150, 0, 0, 20000);
    wr(p, PLANE_FM + 42, 100);  // the heading rate
    wr(p, PLANE_ROLL_IN, 0);
    wr(p, PLANE_PITCH_IN, 0);
    wr(p, PLANE_YAW_IN, 0);
    wr(p, PLANE_THROTTLE, KEEP);
    ASSERT_EQ(manoeuvre_start(static_cast<int16_t>(c.k), p), 1);
    EXPECT_EQ(manoeuvre_step(p), 0) << c.k;
    EXPECT_EQ(rd(p, PLANE_ROLL_IN), c.roll_in) << c.k;
    EXPECT_EQ(rd(p, PLANE_PITCH_IN), c.pitch_in) << c.k;
    EXPECT_EQ(rd(p, PLANE_YAW_IN), c.yaw_in) << c.k;
    EXPECT_EQ(rd(p, PLANE_THROTTLE), c.throttle) << c.k;
  }
}

TEST_F(Mnv, LoopOverTheTopCutsTheEngineAndRollsUpright) {
  pose(150, 0, 0, 20000);
  const uint16_t s = m.scratch();
  ASSERT_EQ(manoeuvre_start(6, p), 1);
  // Climbing on the back: phase 2 begins. (|roll| is taken in 16 bits:
  // exactly 8000h would not count as on the back.)
  pose(150, 12000, -30000, 20000);
  EXPECT_EQ(mnv_loop(p), 0);
  EXPECT_EQ(phase_of(s), 2);
  // Over the top: the pull eases with the pitch; below 3000 phase 3.
  EXPECT_EQ(mnv_loop(p), 0);
  EXPECT_EQ(rd(p, PLANE_PITCH_IN), (12000 - 2000) >> 5);
  pose(150, 2999, 0x8000, 20000);
  EXPECT_EQ(mnv_loop(p), 0);
  EXPECT_EQ(phase_of(s), 2 | 4);
  // Inverted and nose down: engine off, nose pushed toward the horizon.
  wr(p, PLANE_FM_REQ, 0);
  pose(150, -8000, 0x8000, 20000);
  EXPECT_EQ(mnv_loop(p), 0);
  EXPECT_EQ(rd(p, PLANE_PITCH_IN), (-8000 - 1000) >> 3);
  EXPECT_EQ(rd(p, PLANE_FM_REQ) & FMREQ_NO_POWER, FMREQ_NO_POWER);
  // Upright again: pitch toward 3000, complete with the wings level.
  pose(150, 0, 100, 20000);
  EXPECT_EQ(mnv_loop(p), 1);
  EXPECT_EQ(rd(p, PLANE_PITCH_IN), 3000 >> 5);
}

TEST_F(Mnv, TimedManoeuvresEndOnTheirCounters) {
  // dt 256: max bank 5000 -> 20 passes; skid 6000 -> 24; zoom climb ends
  // its climb early when the flight model's flag bit 1 is set.
  pose(150, 0, 0, 20000);
  for (auto [k, passes] : {std::pair{18, 20}, std::pair{10, 24}}) {
    ASSERT_EQ(manoeuvre_start(static_cast<int16_t>(k), p), 1);
    ds_wr8(static_cast<uint16_t>(p + OBJ_BITS_LAST + 1), 0);
    ds_wr8(static_cast<uint16_t>(p + OBJ_BITS_NOW + 1), 0);
    int n = 1;
    while (manoeuvre_step(p) == 0 && n < 100) ++n;
    EXPECT_EQ(n, passes) << k;
    const uint8_t bank_done = k == 18 ? 1 : 0;
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + OBJ_BITS_LAST + 1)), bank_done) << k;
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + OBJ_BITS_NOW + 1)), bank_done) << k;
  }
  ds_wr8(static_cast<uint16_t>(p + PLANE_FM_FLAGS), 0);
  ASSERT_EQ(manoeuvre_start(7, p), 1);
  EXPECT_EQ(manoeuvre_step(p), 0);
  EXPECT_EQ(phase_of(m.scratch()), 1);
  ds_wr8(static_cast<uint16_t>(p + PLANE_FM_FLAGS), FM_FLAG_ZOOM_END);
  EXPECT_EQ(manoeuvre_step(p), 0);
  EXPECT_EQ(phase_of(m.scratch()), 1 | 2);
  EXPECT_EQ(manoeuvre_step(p), 1);  // level already: the pitch is back to 0
}

TEST_F(Mnv, DivesBelowTheFloorLevelOutAtOnce) {
  // Ground 0: the floor of too_low (plane, 4000) is altitude 4000.
  kit::plant_mnv_limits(kit::MnvTable{});
  for (int k : {13, 14, 15, 16, 17}) kit::plant_mnv_limits(k, {-32768, 32767, -32768, 32767, -32768, 32767, 3000});
  for (int k : {13, 14, 15, 16, 17}) {
    for (int32_t alt : {3999, 4000}) {
      pose(150, 0, 0, alt);
      wr(p, PLANE_PITCH_IN, 0);
      ASSERT_EQ(manoeuvre_enter(static_cast<int16_t>(k), 1, p), 1) << k;
      EXPECT_EQ(manoeuvre_step(p), 0) << k;
      if (alt == 3999) {
        EXPECT_EQ(m.state(), KV_DF_LEVEL) << k;
        EXPECT_EQ(rd(p, PLANE_PITCH_IN), 0) << k;  // no dive begun
      } else {
        EXPECT_EQ(m.state(), KV_DF_MNV_EXTEND) << k;
        EXPECT_LT(rd(p, PLANE_PITCH_IN), 0) << k;
      }
    }
  }
}

// Every manoeuvre, entered in level flight inside wide limits high
// enough that no dive meets the floor, is flown by the flight model to
// its end.
TEST(ManoeuvresFlown, EachCompletesInsideAWideRow) {
  for (int16_t k = 0; k < MNV_COUNT; ++k) {
    kit::MnvFlight m(45000);
    const uint16_t p = m.plane();
    ASSERT_EQ(manoeuvre_enter(k, 0, p), 1) << k;
    const int frames = m.fly_until_done(4000);
    EXPECT_LE(frames, 4000) << "manoeuvre " << k << " never completed; phases " << int{phase_of(m.scratch())};
    EXPECT_EQ(index_of(m.scratch()), -1) << k;
    EXPECT_EQ(m.state(), KV_DF_MANOEUVRE) << k;
  }
}

}  // namespace

}  // namespace test_sim_manoeuvres
