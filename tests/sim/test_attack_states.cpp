// Attack states: the set-up approach, the phases of dive bombing, torpedo
// runs, glide and low attacks, level bombing, rocket and strafing runs,
// their exits, and the registration of the seven routines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_attack.h"
#include "kit/kit_attack_states.h"
#include "kit/kit_flight_calls.h"
#include "sim/attack_plan.h"
#include "sim/attack_states.h"
#include "sim/dogfight_states.h"
#include "sim/manoeuvres.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/flight_services.h"
#include "world/orient.h"

namespace test_sim_attack_states {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int16_t CRUISE = kit::FM_PILOT_CRUISE;
constexpr uint16_t MISSION_KIND = 0x477C;  // 5: no target choice

int16_t rd(uint16_t base, uint16_t off) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(base + off))); }
void wr(uint16_t base, uint16_t off, int v) { ds_wr16(static_cast<uint16_t>(base + off), static_cast<uint16_t>(v)); }
void wr32(uint16_t base, uint16_t off, int32_t v) { ds_wr32(static_cast<uint16_t>(base + off), static_cast<uint32_t>(v)); }
uint8_t rd8(uint16_t base, uint16_t off) { return ds_rd8(static_cast<uint16_t>(base + off)); }
void wr8(uint16_t base, uint16_t off, int v) { ds_wr8(static_cast<uint16_t>(base + off), static_cast<uint8_t>(v)); }

// The three inputs and the throttle.
struct Inputs {
  int16_t roll, pitch, yaw, throttle;
  bool operator==(const Inputs&) const = default;
};
void PrintTo(const Inputs& i, std::ostream* os) {
  *os << "roll " << i.roll << " pitch " << i.pitch << " yaw " << i.yaw << " throttle " << i.throttle;
}

struct Attack : ::testing::Test {
  kit::AttackFlight a;
  uint16_t p = a.plane();
  kit::FlightRecorder calls;  // add-on module off unless a test sets it

  Attack() { ds_wr16(KV_DT, 256); }
  Inputs inputs() const {
    return {rd(p, PLANE_ROLL_IN), rd(p, PLANE_PITCH_IN), rd(p, PLANE_YAW_IN), rd(p, PLANE_THROTTLE)};
  }
  void neutral() const {
    for (uint16_t off : {PLANE_ROLL_IN, PLANE_PITCH_IN, PLANE_YAW_IN, PLANE_THROTTLE}) wr(p, off, 0);
  }
  // The inputs that the routine left, against those of the control laws
  // called as the rules say (on the same plane, from neutral inputs).
  Inputs run(int16_t (*steer)(uint16_t)) {
    neutral();
    steer(p);
    return inputs();
  }
  Inputs laws(const std::function<void()>& calls_made) {
    const Inputs kept = inputs();
    neutral();
    calls_made();
    const Inputs r = inputs();
    wr(p, PLANE_ROLL_IN, kept.roll);
    wr(p, PLANE_PITCH_IN, kept.pitch);
    wr(p, PLANE_YAW_IN, kept.yaw);
    wr(p, PLANE_THROTTLE, kept.throttle);
    return r;
  }
  int32_t alt() const { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT))); }
  bool approach_bits() const { return (rd8(p, 69) & 0x20) != 0 && (rd8(p, 73) & 0x20) != 0; }
  bool run_bits() const { return (rd8(p, 69) & 0x40) != 0 && (rd8(p, 73) & 0x40) != 0; }
  bool holds_level() const { return (rd(p, PLANE_FM_REQ) & 0x08) != 0; }
  bool fired() const { return (rd8(p, 66) & 0x20) != 0 && (rd8(p, 70) & 0x20) != 0; }
  void clear_bits() const {
    for (int off : {66, 69, 70, 73}) wr8(p, static_cast<uint16_t>(off), 0);
    wr(p, PLANE_FM_REQ, 0);
  }
  // A chosen target inside the place: a record whose position (+4) is (x, y).
  far_ptr subtarget(int32_t x, int32_t y) {
    const uint16_t t = a.f().plant(std::vector<uint8_t>(16, 0));
    kit::AttackFlight::put(t, x, y, 0);
    return (uint32_t{cur_dgroup} << 16) | t;
  }
  void choose(far_ptr t) const { ds_wr32(static_cast<uint16_t>(a.scratch() + ATK_SUBTARGET), t); }
  far_ptr chosen() const { return ds_rd32(static_cast<uint16_t>(a.scratch() + ATK_SUBTARGET)); }
  int16_t timer() const { return rd(a.scratch(), ATK_TIMER); }
};

// ---- Registration ------------------------------------------------------------------------

TEST(AttackStates, SevenRoutinesAreRegisteredAtTheirAddresses) {
  kit::AttackFlight a;
  struct Row {
    uint16_t off;
    codeptr_fn fn;
  } rows[] = {
      {0x0548, codeptr_thunk<st_bomber_steer>},   {0x060D, codeptr_thunk<st_divebomb_steer>},
      {0x0C1E, codeptr_thunk<st_low_attack>},     {0x0C2F, codeptr_thunk<st_glide_attack>},
      {0x0C40, codeptr_thunk<st_torpedo_steer>},  {0x13AC, codeptr_thunk<st_rocket_steer>},
      {0x13F3, codeptr_thunk<st_strafe_steer>},
  };
  for (const Row& r : rows) EXPECT_EQ(codeptr_lookup(codeptr_far(uint32_t{0x0DEB} << 16 | r.off)), r.fn) << r.off;
  EXPECT_FALSE(codeptr_known(codeptr_far(uint32_t{0x0DEB} << 16 | 0x0549)));
}

// ---- The set-up approach ---------------------------------------------------------------------

TEST_F(Attack, ApproachTurnsAwayInsideFarAndAcrossBeyondUntilAtHeight) {
  // The point at the origin, 400 up; the plane south of it (reverse
  // bearing 8000h), 40000 the far distance, tolerance 1000, height 3000.
  const uint16_t point = a.f().plant(std::vector<uint8_t>(12, 0));
  wr32(point, 8, 400);
  struct Case {
    const char* what;
    int32_t y, alt;
    uint16_t heading;
    int16_t result;
    int16_t err;  // the heading error fed to the heading law
  } cases[] = {
      {"inside far: away from the point", -39999, 3400, 0x1000, 0, 0x7000},
      {"inside far, the other side", -39999, 3400, 0xF000, 0, -0x7000},
      {"at far, at height", -40000, 3400, 0x1000, 1, 0},
      {"at far, 1000 above", -40000, 4400, 0x1000, 1, 0},
      {"at far, 1000 below", -40000, 2400, 0x1000, 1, 0},
      {"at far, 1001 above: across, the nearer side", -40000, 4401, 0x1000, 0, 0x3000},
      {"beyond far, 1001 below: across", -60000, 2399, 0xF000, 0, -0x3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(0, c.y, c.alt, c.heading);
    clear_bits();
    neutral();
    EXPECT_EQ(kv_approach_0deb(p, point, 40000, 1000, 3000), c.result);
    EXPECT_TRUE(approach_bits());
    if (c.result == 1) {
      EXPECT_EQ(inputs(), (Inputs{0, 0, 0, 0}));  // in position: no steering
      continue;
    }
    EXPECT_EQ(inputs(), laws([&] {
                steer_heading_nolead(p, 0, c.err);
                steer_altitude(p, c.alt - 3400, 0);
                wr(p, PLANE_THROTTLE, CRUISE);
              }));
  }
}

// ---- Targets gone --------------------------------------------------------------------------------

TEST_F(Attack, EveryStateAsksForAThinkWhenItsTargetIsGone) {
  struct Row {
    const char* what;
    uint16_t state;
    int16_t (*steer)(uint16_t);
  } rows[] = {
      {"divebomb", KV_ATK_DIVEBOMB, st_divebomb_steer}, {"torpedo", KV_ATK_TORPEDO, st_torpedo_steer},
      {"glide", KV_ATK_GLIDE, st_glide_attack},         {"low", KV_ATK_LOW, st_low_attack},
      {"bomber", KV_ATK_BOMBER, st_bomber_steer},       {"rocket", KV_ATK_ROCKET, st_rocket_steer},
      {"strafe", KV_ATK_STRAFE, st_strafe_steer},
  };
  calls.set_addon1(1);
  ds_wr8(MISSION_KIND, 5);
  a.put_plane(0, -50000, 5000, 0);
  for (const Row& r : rows) {
    for (bool ship : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (ship ? " a ship" : " a place"));
      wr8(a.ship(), OBJ_FLAGS27, 0);
      wr8(a.place(), PLACE_FLAGS30, 0);
      a.attack(r.state, ship, 1);
      EXPECT_EQ(r.steer(p), 0);
      a.attack(r.state, ship, 1);
      if (ship)
        wr8(a.ship(), OBJ_FLAGS27, OBJ27_SUNK);
      else
        wr8(a.place(), PLACE_FLAGS30, PLACE_FINISHED);
      EXPECT_EQ(r.steer(p), 1);
      EXPECT_EQ(a.state(), r.state);
      EXPECT_EQ(a.phase(), 1);
    }
  }
}

TEST_F(Attack, RocketWithoutTheAddOnReplansAGoneTarget) {
  // Without the add-on module the run answers first, and the re-planning
  // finds nothing for a plane without ordnance, rockets or guns.
  a.attack(KV_ATK_ROCKET, true, 1);
  wr8(a.ship(), OBJ_FLAGS27, OBJ27_SUNK);
  EXPECT_EQ(st_rocket_steer(p), 0);
  EXPECT_EQ(a.state(), KV_DF_CLIMB);
}

TEST_F(Attack, BomberSentByTheSplitReadsItsPlaceAtOffsetZero) {
  // The split leaves the scratch's place 0: the finished test reads the
  // place record at offset 0 of the data segment (its byte +30).
  const uint8_t kept = ds_rd8(30);
  a.put_plane(0, -50000, 5000, 0);
  const uint16_t s = a.attack(KV_ATK_BOMBER, false);
  wr(s, ATK_TARGET, 0);
  choose(subtarget(0, 0));
  ds_wr8(30, 0);
  EXPECT_EQ(st_bomber_steer(p), 0);
  ds_wr8(30, PLACE_FINISHED);
  EXPECT_EQ(st_bomber_steer(p), 1);
  ds_wr8(30, kept);
}

// ---- Dive bombing -----------------------------------------------------------------------------------

TEST_F(Attack, DiveBomberSkipsTheAsternRunInAgainstAPlace) {
  // In position at 40000 and the approach altitude (12000 ships, 10000 places).
  for (bool ship : {true, false}) {
    SCOPED_TRACE(ship ? "ship" : "place");
    a.put_plane(0, -40000, ship ? 12000 : 10000, 0);
    a.attack(KV_ATK_DIVEBOMB, ship);
    EXPECT_EQ(st_divebomb_steer(p), 0);
    EXPECT_EQ(a.phase(), ship ? 1 : 2);
    // 1001 off the approach altitude the set-up goes on.
    a.put_plane(0, -40000, ship ? 13001 : 11001, 0);
    a.attack(KV_ATK_DIVEBOMB, ship);
    st_divebomb_steer(p);
    EXPECT_EQ(a.phase(), 0);
  }
}

TEST_F(Attack, DiveBomberRunsInFromAsternOfTheShip) {
  // The ship heads east (C000h: +x); the run-in point lies 40000 west of
  // it at the approach altitude.
  wr(a.ship(), OBJ_HEADING, 0xC000);
  struct Case {
    int32_t x;
    int16_t phase;
  } cases[] = {{-40000 + 3999, 2}, {-40000 - 3999, 2}, {-40000 + 4000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    a.put_plane(c.x, 0, 12000, 0x4000);
    a.attack(KV_ATK_DIVEBOMB, true, 1);
    neutral();
    EXPECT_EQ(st_divebomb_steer(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
  }
  // Far out, it flies to the point.
  const uint16_t aim = a.f().plant(std::vector<uint8_t>(12, 0));
  wr32(aim, 0, -40000);
  wr32(aim, 8, 12000);
  a.put_plane(-20000, 30000, 9000, 0x2000);
  a.attack(KV_ATK_DIVEBOMB, true, 1);
  EXPECT_EQ(run(st_divebomb_steer), laws([&] { steer_to_point(p, aim); }));
}

TEST_F(Attack, DiveReleasesInsideTheReleaseDistance) {
  struct Case {
    const char* what;
    bool ship;
    int32_t y;
    int16_t phase;
  } cases[] = {
      {"place: 2499", false, -2499, 3},
      {"place: 2500", false, -2500, 2},
      {"ship: 2999", true, -2999, 3},
      {"ship: 3000", true, -3000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wr8(a.ship(), 66, 0);
    wr8(a.ship(), 70, 0);
    a.put_plane(0, c.y, 3000, 0);
    a.attack(KV_ATK_DIVEBOMB, c.ship, 2);
    EXPECT_EQ(st_divebomb_steer(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
    EXPECT_EQ(timer(), c.phase == 3 ? 7000 : 0);
    // A ship under a dive is marked as attacked.
    EXPECT_EQ(rd8(a.ship(), 66) & 0x08, c.ship ? 0x08 : 0);
    EXPECT_EQ(rd8(a.ship(), 70) & 0x08, c.ship ? 0x08 : 0);
  }
}

TEST_F(Attack, DiveSteersToThePointAndPitchesDownOnlyWhenLinedUp) {
  // Against a place the dive aims at the place itself.
  const uint16_t place_pos = static_cast<uint16_t>(a.place() + 4);
  struct Case {
    uint16_t heading;
    int16_t pitch;
  } cases[] = {{0, -3640}, {0xFC19, -3640}, {0xFC18, 0}, {0x03E8, -3640}, {0x03E9, 0}};  // errors 0, 999, 1000, -1000, -1001
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    a.put_plane(0, -8000, 5000, c.heading);
    a.attack(KV_ATK_DIVEBOMB, false, 2);
    EXPECT_EQ(run(st_divebomb_steer), laws([&] {
                steer_to_point(p, place_pos);
                steer_pitch_to(p, c.pitch, 0);
                wr(p, PLANE_THROTTLE, CRUISE - 60);
              }));
  }
}

TEST_F(Attack, AfterTheDiveTheAddOnReplansElseATargetIsChosen) {
  ds_wr8(MISSION_KIND, 5);
  for (int addon : {0, 1}) {
    SCOPED_TRACE(addon);
    calls.set_addon1(static_cast<int16_t>(addon));
    a.put_plane(0, -3000, 2000, 0);
    const uint16_t s = a.attack(KV_ATK_DIVEBOMB, true, 3);
    wr(s, ATK_TIMER, 512);
    wr8(p, OBJ_FLAGS28, 0x01);
    st_divebomb_steer(p);
    EXPECT_EQ(timer(), 256);
    EXPECT_EQ(a.state(), KV_ATK_DIVEBOMB);
    EXPECT_EQ(rd8(p, OBJ_FLAGS28) & 0x01, 0x01);
    st_divebomb_steer(p);
    if (addon != 0) {
      // Re-planned: nothing to attack with, so `climb`.
      EXPECT_EQ(a.state(), KV_DF_CLIMB);
    } else {
      // The target choice ran (it clears +28 bit 0 where there is none).
      EXPECT_EQ(a.state(), KV_ATK_DIVEBOMB);
      EXPECT_EQ(rd8(p, OBJ_FLAGS28) & 0x01, 0);
    }
  }
}

// ---- Torpedo runs ----------------------------------------------------------------------------------

// The ship at the origin heading north; side 1 of a stopped ship comes in
// from the west (run-in heading N = 4000h from the ship, the plane flying
// C000h toward it); torpedo-run altitude 150 (plane side 0).
TEST_F(Attack, TorpedoReleasesOnlyInsideTheRangeAndOnTheRunInLine) {
  struct Case {
    const char* what;
    int32_t j;
    uint16_t heading;
    int16_t phase;
  } cases[] = {
      {"14999, lined up", 14999, 0xC000, 2},
      {"15000, lined up", 15000, 0xC000, 1},
      {"14999, 3999 off the line", 14999, 0xC000 + 3999, 2},
      {"14999, 4000 off the line", 14999, 0xC000 + 4000, 1},
      {"14999, -4000 off the line", 14999, 0xC000 - 4000, 2},
      {"14999, -4001 off the line", 14999, 0xC000 - 4001, 1},
      {"14999, flying away along the line", 14999, 0x4000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(-c.j, 0, 150, c.heading);
    a.attack(KV_ATK_TORPEDO, true, 1, 1);
    EXPECT_EQ(st_torpedo_steer(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
    EXPECT_TRUE(holds_level());
    EXPECT_EQ(rd8(a.ship(), 66) & 0x08, 0x08);
  }
  // A moving ship's run-in line is 5400 off its heading.
  wr32(a.ship(), 116, 0x10000);
  const double n = 5400.0 / 65536.0 * 2 * PI;
  a.put_plane(static_cast<int32_t>(-14000 * std::sin(n)), static_cast<int32_t>(14000 * std::cos(n)), 150,
              static_cast<uint16_t>(5400 + 0x8000));
  a.attack(KV_ATK_TORPEDO, true, 1, 1);
  st_torpedo_steer(p);
  EXPECT_EQ(a.phase(), 2);
}

TEST_F(Attack, TorpedoRunInHoldsItsSpeed) {
  // Run speed 350 (plane side 0): throttle less (forward velocity - 4200) x 75 >> 6.
  struct Case {
    int16_t velocity, throttle;
  } cases[] = {{4200 + 64, CRUISE - 75}, {4200 - 32, CRUISE + 38}, {4200 + 1000, 0}, {4200 - 1000, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.velocity);
    a.put_plane(-30000, 0, 150, 0xC000);
    a.attack(KV_ATK_TORPEDO, true, 1, 1);
    wr(p, PLANE_BODY_FWD_VEL, c.velocity);
    neutral();
    st_torpedo_steer(p);
    EXPECT_EQ(rd(p, PLANE_THROTTLE), c.throttle);
  }
}

TEST_F(Attack, TorpedoApproachEndsAtItsSidesPointOrCrossingAStoppedShip) {
  // The approach point lies 45000 from the ship along its heading turned by
  // +16000 (side 1) or -16000 (side 0) while the ship is stopped; the
  // approach altitude is 150 + 300.
  auto point = [](int turn) {
    const double h = turn / 65536.0 * 2 * PI;
    return std::pair<int32_t, int32_t>{static_cast<int32_t>(-45000 * std::sin(h)), static_cast<int32_t>(45000 * std::cos(h))};
  };
  struct Case {
    const char* what;
    int16_t side;
    bool moving;
    int32_t x, y, alt;
    uint16_t heading;
    int16_t phase;
  } cases[] = {
      {"side 1 at its point", 1, false, point(16000).first, point(16000).second + 3000, 450, 0, 1},
      {"side 1 at its point, 501 high", 1, false, point(16000).first, point(16000).second + 3000, 951, 0, 0},
      {"side 1 at side 0's point", 1, false, point(-16000).first, point(-16000).second + 3000, 450, 0, 0},
      {"side 0 at its point", 0, false, point(-16000).first, point(-16000).second + 3000, 450, 0, 1},
      {"moving: the point ahead of the ship", 0, true, point(0).first, point(0).second - 4000, 450, 0, 1},
      {"moving: not the turned point", 1, true, point(16000).first, point(16000).second, 450, 0, 0},
      // Crossing: farther than 30000, at most 2999 above, at right angles.
      {"crossing, side 1", 1, false, 0, -30001, 450 + 2999, static_cast<uint16_t>(-16000), 1},
      {"crossing, side 1, edge 12768", 1, false, 0, -30001, 450, static_cast<uint16_t>(-12768), 1},
      {"crossing, side 1, 12767", 1, false, 0, -30001, 450, static_cast<uint16_t>(-12767), 0},
      {"crossing, side 1, edge 20767", 1, false, 0, -30001, 450, static_cast<uint16_t>(-20767), 1},
      {"crossing, side 1, 20768", 1, false, 0, -30001, 450, static_cast<uint16_t>(-20768), 0},
      {"crossing, side 1, 3000 above", 1, false, 0, -30001, 450 + 3000, static_cast<uint16_t>(-16000), 0},
      {"crossing, side 1, well below", 1, false, 0, -30001, 0, static_cast<uint16_t>(-16000), 1},
      {"crossing, side 1, only 30000 out", 1, false, 0, -30000, 450, static_cast<uint16_t>(-16000), 0},
      {"crossing, side 0", 0, false, 0, -30001, 450, static_cast<uint16_t>(-48768), 1},
      {"crossing, side 0 the wrong way", 0, false, 0, -30001, 450, static_cast<uint16_t>(-16000), 0},
      {"crossing a moving ship", 1, true, 0, -30001, 450, static_cast<uint16_t>(-16000), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wr32(a.ship(), 116, c.moving ? 0x10000 : 0xFFFF);
    a.put_plane(c.x, c.y, c.alt, c.heading);
    clear_bits();
    a.attack(KV_ATK_TORPEDO, true, 0, c.side);
    EXPECT_EQ(st_torpedo_steer(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
    EXPECT_TRUE(approach_bits());
    EXPECT_TRUE(run_bits());
    // Level flight is held below 2000.
    EXPECT_EQ(holds_level(), c.alt < 2000);
  }
}

TEST_F(Attack, TorpedoPullsOffAndReplans) {
  // Phase 2: level, climbing to 150 + 400; less than 100 below it ends it.
  for (int32_t h : {450, 451}) {
    a.put_plane(-9000, 0, h, 0xC000);
    a.attack(KV_ATK_TORPEDO, true, 2, 1);
    st_torpedo_steer(p);
    EXPECT_EQ(a.phase(), h == 451 ? 3 : 2) << h;
  }
  // Phase 3: away from the ship; beyond 15000 the set-up is repeated (a
  // plane with nothing left climbs).
  a.put_plane(-15000, 0, 550, 0xC000);
  a.attack(KV_ATK_TORPEDO, true, 3, 1);
  EXPECT_EQ(run(st_torpedo_steer), laws([&] {
              steer_heading_nolead(p, 0, static_cast<int16_t>(0x4000 - 0xC000));
              steer_altitude(p, 0, 0);
              wr(p, PLANE_THROTTLE, CRUISE);
            }));
  EXPECT_EQ(a.state(), KV_ATK_TORPEDO);
  a.put_plane(-15001, 0, 550, 0xC000);
  st_torpedo_steer(p);
  EXPECT_EQ(a.state(), KV_DF_CLIMB);
}

// ---- Glide and low attacks ----------------------------------------------------------------------------

TEST_F(Attack, GlideReleasesAndPullsUpButLowNeverReleases) {
  struct Case {
    const char* what;
    uint16_t state;
    int32_t alt;
    int16_t phase;
  } cases[] = {
      {"glide at 7000", KV_ATK_GLIDE, 7000, 2},
      {"glide at 6999: release", KV_ATK_GLIDE, 6999, 2},
      {"glide at 3000", KV_ATK_GLIDE, 3000, 2},
      {"glide at 2999: pull up", KV_ATK_GLIDE, 2999, 3},
      {"low at 2999", KV_ATK_LOW, 2999, 2},
      {"low at 50", KV_ATK_LOW, 50, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(0, -4000, c.alt, 0);
    wr8(p, PLANE_CONFIG, c.state == KV_ATK_LOW ? 0x04 : 0);
    clear_bits();
    wr8(p, OBJ_FLAGS27, OBJ27_ORDNANCE);
    a.attack(c.state, false, 2);
    EXPECT_EQ(c.state == KV_ATK_LOW ? st_low_attack(p) : st_glide_attack(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
    EXPECT_TRUE(run_bits());
    EXPECT_TRUE(holds_level());
    // The extra drag device is out for a glide only.
    EXPECT_EQ(rd8(p, PLANE_CONFIG) & 0x04, c.state == KV_ATK_GLIDE ? 0x04 : 0);
    // The low attack leaves its ordnance aboard.
    if (c.state == KV_ATK_LOW) {
      EXPECT_EQ(has_ordnance(p), 1);
    }
  }
}

TEST_F(Attack, GlidePitchesTowardItsAimLessTheOffset) {
  // A place below and ahead: the pitch toward it less 1000 (glide) or 500
  // (low); the heading onto it; throttle cruise - 23.
  const uint16_t angles = a.f().plant(std::vector<uint8_t>(6, 0));
  const uint16_t place_pos = static_cast<uint16_t>(a.place() + 4);
  for (bool low : {false, true}) {
    SCOPED_TRACE(low ? "low" : "glide");
    a.put_plane(3000, -9000, 6000, 0x0800);
    a.attack(low ? KV_ATK_LOW : KV_ATK_GLIDE, false, 2);
    angles_to(angles, place_pos, static_cast<uint16_t>(p + OBJ_POS));
    const int16_t toward = rd(angles, 0);
    ASSERT_LT(toward, -4000);
    EXPECT_EQ(run(low ? st_low_attack : st_glide_attack), laws([&] {
                steer_pitch_to(p, static_cast<int16_t>(toward - (low ? 500 : 1000)), 0);
                wr(p, PLANE_THROTTLE, CRUISE - 23);
                steer_heading_nolead(p, 0, static_cast<int16_t>(bearing_between(place_pos, static_cast<uint16_t>(p + OBJ_POS)) - 0x0800));
              }));
  }
}

TEST_F(Attack, GlideLeadsAMovingShipAndAimsPastIt) {
  // Speed word 1024: the release point 300 ahead of the ship (heading 0);
  // the aim 6000 beyond it along the plane's heading (2000h).
  wr(a.ship(), SHIP_SPEED_WORD, 1024);
  a.put_plane(-3000, -5000, 6000, 0x2000);
  a.attack(KV_ATK_GLIDE, true, 2);
  const uint16_t release = a.f().plant(std::vector<uint8_t>(12, 0));
  wr32(release, 4, 300);
  const uint16_t aim = a.f().plant(std::vector<uint8_t>(12, 0));
  const double h = 0x2000 / 65536.0 * 2 * PI;
  wr32(aim, 0, static_cast<int32_t>(std::lround(-6000 * std::sin(h))));
  wr32(aim, 4, 300 + static_cast<int32_t>(std::lround(6000 * std::cos(h))));
  const uint16_t angles = a.f().plant(std::vector<uint8_t>(6, 0));
  angles_to(angles, aim, static_cast<uint16_t>(p + OBJ_POS));
  const int16_t toward = rd(angles, 0);
  EXPECT_EQ(run(st_glide_attack), laws([&] {
              steer_pitch_to(p, static_cast<int16_t>(toward - 1000), 0);
              wr(p, PLANE_THROTTLE, CRUISE - 23);
              steer_heading_nolead(p, 0, static_cast<int16_t>(bearing_between(release, static_cast<uint16_t>(p + OBJ_POS)) - 0x2000));
            }));
  // A low attack aims at the ship itself.
  a.attack(KV_ATK_LOW, true, 2);
  const uint16_t ship_pos = static_cast<uint16_t>(a.ship() + OBJ_POS);
  angles_to(angles, ship_pos, static_cast<uint16_t>(p + OBJ_POS));
  const int16_t at_ship = rd(angles, 0);
  EXPECT_EQ(run(st_low_attack), laws([&] {
              steer_pitch_to(p, static_cast<int16_t>(at_ship - 500), 0);
              wr(p, PLANE_THROTTLE, CRUISE - 23);
              steer_heading_nolead(p, 0, static_cast<int16_t>(bearing_between(ship_pos, static_cast<uint16_t>(p + OBJ_POS)) - 0x2000));
            }));
}

TEST_F(Attack, GlideAndLowStartTheirDiveWhenThePointIsSteeplyBelow) {
  struct Case {
    const char* what;
    int32_t y, alt;
    uint16_t heading;
    int16_t roll, phase;
  } cases[] = {
      {"steep below, lined up", -5000, 10000, 0, 0, 2},
      {"shallow", -30000, 10000, 0, 0, 1},
      {"steep, heading 500 off", -5000, 10000, static_cast<uint16_t>(-500), 0, 1},
      {"steep, heading 499 off", -5000, 10000, static_cast<uint16_t>(-499), 0, 2},
      {"steep, rolled 500", -5000, 10000, 0, 500, 1},
      {"steep, rolled -500", -5000, 10000, 0, -500, 2},
  };
  for (uint16_t state : {KV_ATK_GLIDE, KV_ATK_LOW}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (state == KV_ATK_LOW ? " (low)" : " (glide)"));
      a.put_plane(0, c.y, c.alt, c.heading);
      wr(p, OBJ_ROLL, c.roll);
      a.attack(state, true, 1);
      EXPECT_EQ(state == KV_ATK_LOW ? st_low_attack(p) : st_glide_attack(p), 0);
      EXPECT_EQ(a.phase(), c.phase);
    }
  }
}

TEST_F(Attack, LowAttackBegunHighKeepsItsAltitudeInTheSetUp) {
  // At 40000 out, in position at the point's altitude + 40000 +- 2000; a
  // low attack above 15000 takes its own altitude as the height.
  struct Case {
    const char* what;
    uint16_t state;
    int32_t alt;
    int16_t phase;
  } cases[] = {
      {"glide at 42000", KV_ATK_GLIDE, 42000, 1},
      {"glide at 20000", KV_ATK_GLIDE, 20000, 0},
      {"low at 20000", KV_ATK_LOW, 20000, 1},
      {"low at 15001", KV_ATK_LOW, 15001, 1},
      {"low at 15000", KV_ATK_LOW, 15000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(0, -40000, c.alt, 0);
    a.attack(c.state, true, 0);
    EXPECT_EQ(c.state == KV_ATK_LOW ? st_low_attack(p) : st_glide_attack(p), 0);
    EXPECT_EQ(a.phase(), c.phase);
  }
  // A place without a chosen target waits for one (the choice finds none
  // in a place without targets, and marks it finished).
  a.put_plane(0, -40000, 42000, 0);
  a.attack(KV_ATK_GLIDE, false, 0);
  st_glide_attack(p);
  EXPECT_EQ(a.phase(), 0);
  wr8(a.place(), PLACE_FLAGS30, 0);
  a.attack(KV_ATK_GLIDE, false, 0);
  choose(subtarget(0, 0));
  st_glide_attack(p);
  EXPECT_EQ(a.phase(), 1);
}

TEST_F(Attack, GlidePullOutLevelsAndClimbsAway) {
  a.put_plane(0, -2000, 2000, 0);
  a.attack(KV_ATK_GLIDE, true, 3);
  wr(p, PLANE_FM + 16, 0);
  EXPECT_EQ(run(st_glide_attack), laws([&] {
              steer_level(p);
              wr(p, PLANE_PITCH_IN, 256);
            }));
  EXPECT_EQ(a.phase(), 3);
  wr(p, PLANE_FM + 16, 1);  // climbing
  st_glide_attack(p);
  EXPECT_EQ(a.phase(), 4);
  // Away at 500, and beyond 15000 the set-up is repeated.
  a.put_plane(0, -15000, 2000, 0);
  EXPECT_EQ(run(st_glide_attack), laws([&] {
              steer_heading_nolead(p, 0, static_cast<int16_t>(0x8000));
              steer_altitude(p, 1500, 0);
              wr(p, PLANE_THROTTLE, CRUISE);
            }));
  EXPECT_EQ(a.state(), KV_ATK_GLIDE);
  a.put_plane(0, -15001, 2000, 0);
  st_glide_attack(p);
  EXPECT_EQ(a.state(), KV_DF_CLIMB);
}

// ---- Level bombing ----------------------------------------------------------------------------------

TEST_F(Attack, BomberReleasesOnceWithinRangeThenChoosesATarget) {
  ds_wr8(MISSION_KIND, 5);
  const uint16_t s = a.attack(KV_ATK_BOMBER, false);
  choose(subtarget(2000, 1000));
  // Level at its own altitude toward the chosen target.
  a.put_plane(2000, 1000 - 10000, 8000, 0x0100);
  const uint16_t aim = a.f().plant(std::vector<uint8_t>(12, 0));
  wr32(aim, 0, 2000);
  wr32(aim, 4, 1000);
  wr32(aim, 8, 8000);
  EXPECT_EQ(run(st_bomber_steer), laws([&] { steer_to_point(p, aim); }));
  EXPECT_EQ(rd(s, ATK_PHASE), 0);
  a.put_plane(2000, 1000 - 9999, 8000, 0);
  st_bomber_steer(p);
  EXPECT_EQ(rd(s, ATK_PHASE), 1);
  EXPECT_EQ(timer(), 7000);
  // Afterwards level flight until the timer runs out.
  wr8(p, OBJ_FLAGS28, 0x01);
  a.put_plane(2000, 1000 - 5000, 8000, 0);
  wr(s, ATK_TIMER, 257);
  EXPECT_EQ(run(st_bomber_steer), laws([&] { steer_level(p); }));
  EXPECT_EQ(rd(s, ATK_PHASE), 1);
  EXPECT_EQ(rd8(p, OBJ_FLAGS28) & 0x01, 0x01);
  st_bomber_steer(p);
  EXPECT_EQ(rd8(p, OBJ_FLAGS28) & 0x01, 0);
  EXPECT_EQ(rd(s, ATK_PHASE), 1);
}

// ---- Rocket and strafing runs -----------------------------------------------------------------------

// Against the ship the aim point is raised by 100 + the deck height 60.
TEST_F(Attack, StrafeFiresOnlyInRangeLinedUpAndInThePitchWindow) {
  struct Case {
    const char* what;
    int32_t y, alt;
    uint16_t heading;
    int16_t pitch;
    bool fires;
    int16_t phase;
  } cases[] = {
      {"3999 out, level with the aim", -3999, 160, 0, 0, true, 2},
      {"4000 out", -4000, 160, 0, 0, false, 2},
      {"heading 999 off", -3000, 160, static_cast<uint16_t>(-999), 0, true, 2},
      {"heading error +1000", -3000, 160, static_cast<uint16_t>(-1000), 0, false, 2},
      {"heading error -1000", -3000, 160, 1000, 0, true, 2},
      {"nose 1500 high", -3000, 160, 0, 1500, false, 2},
      {"nose 1500 low", -3000, 160, 0, -1500, false, 2},
      {"1499 out: the run ends", -1499, 160, 0, 0, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(0, c.y, c.alt, c.heading);
    wr(p, OBJ_PITCH, c.pitch);
    clear_bits();
    a.attack(KV_ATK_STRAFE, true, 2);
    EXPECT_EQ(st_strafe_steer(p), 0);
    EXPECT_EQ(fired(), c.fires);
    EXPECT_EQ(a.phase(), c.phase);
    EXPECT_TRUE(run_bits());
    EXPECT_TRUE(holds_level());
  }
}

TEST_F(Attack, RocketRunEndsWhenNoRocketsAreLeft) {
  // Rocket range 6000 against ships, window 600: with rockets aboard one is
  // released (the guns stay silent); with none the run ends.
  kit::AttackRecorder rec;
  for (int rockets : {2, 0}) {
    SCOPED_TRACE(rockets);
    rec.clear();
    a.put_plane(0, -5999, 160, 0);
    wr8(p, PLANE_ROCKETS, rockets);
    clear_bits();
    a.attack(KV_ATK_ROCKET, true, 2);
    st_rocket_steer(p);
    EXPECT_EQ(a.phase(), rockets != 0 ? 2 : 3);
    EXPECT_EQ(rec.of(kit::AttackCallKind::RocketFire).size(), rockets != 0 ? 1u : 0u);
    EXPECT_FALSE(fired());
  }
}

TEST_F(Attack, StrafeRunInAndPullOff) {
  // Run-in: onto the raised point, 2000 above it, cruise - 20; the firing
  // run begins inside 12000 (ships).
  const uint16_t aim = a.f().plant(std::vector<uint8_t>(12, 0));
  wr32(aim, 8, 160);
  a.put_plane(500, -12000, 3000, 0);
  a.attack(KV_ATK_STRAFE, true, 1);
  EXPECT_EQ(run(st_strafe_steer), laws([&] {
              steer_heading_nolead(p, 0, static_cast<int16_t>(bearing_between(aim, static_cast<uint16_t>(p + OBJ_POS))));
              steer_altitude(p, 3000 - 2160, 0);
              wr(p, PLANE_THROTTLE, CRUISE - 20);
            }));
  EXPECT_EQ(a.phase(), 1);
  a.put_plane(0, -11999, 3000, 0);
  st_strafe_steer(p);
  EXPECT_EQ(a.phase(), 2);
  // Pull-off: away, 1000 above the point; over beyond 16000.
  a.put_plane(0, -16000, 900, 0x8000);
  a.attack(KV_ATK_STRAFE, true, 3);
  EXPECT_EQ(run(st_strafe_steer), laws([&] {
              steer_heading_nolead(p, 0, 0);
              steer_altitude(p, 900 - 1160, 0);
              wr(p, PLANE_THROTTLE, CRUISE);
            }));
  EXPECT_EQ(a.phase(), 3);
}

TEST_F(Attack, StrafeGivesUpAPlaceAfterTwoRunsEvenWithTargetsLeft) {
  const uint16_t s = a.attack(KV_ATK_STRAFE, false, 3);
  choose(subtarget(0, 0));
  a.put_plane(0, 16001, 1000, 0);
  EXPECT_EQ(st_strafe_steer(p), 0);
  // First run over: a new target next time, back to the set-up.
  EXPECT_EQ(a.state(), KV_ATK_STRAFE);
  EXPECT_EQ(rd(s, ATK_TIMER), 1);
  EXPECT_EQ(a.phase(), 0);
  EXPECT_EQ(chosen(), 0u);
  EXPECT_EQ(rd8(p, OBJ_FLAGS27) & OBJ27_NO_STRAFE, 0);
  // Second run over: no more strafing, and `climb`.
  choose(subtarget(0, 0));
  wr(s, ATK_PHASE, 3);
  EXPECT_EQ(st_strafe_steer(p), 0);
  EXPECT_EQ(rd8(p, OBJ_FLAGS27) & OBJ27_NO_STRAFE, OBJ27_NO_STRAFE);
  EXPECT_EQ(a.state(), KV_DF_CLIMB);
}

TEST_F(Attack, RocketReplansAfterEveryRun) {
  a.attack(KV_ATK_ROCKET, true, 3);
  a.put_plane(0, 16000, 1000, 0);
  st_rocket_steer(p);
  EXPECT_EQ(a.state(), KV_ATK_ROCKET);
  a.put_plane(0, 16001, 1000, 0);
  st_rocket_steer(p);
  EXPECT_EQ(a.state(), KV_DF_CLIMB);
}

TEST_F(Attack, StrafeSetUpNeedsAChosenTargetInAPlace) {
  // 20000 out, 2000 +- 500 above the raised point (place: 50).
  struct Case {
    const char* what;
    bool ship, chosen;
    int32_t alt;
    int16_t phase;
  } cases[] = {
      {"ship", true, false, 2160, 1},
      {"ship 501 high", true, false, 2661, 0},
      {"place with a target", false, true, 2050, 1},
      {"place without", false, false, 2050, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.put_plane(0, -20000, c.alt, 0);
    a.attack(KV_ATK_STRAFE, c.ship, 0);
    if (c.chosen) choose(subtarget(0, 0));
    st_strafe_steer(p);
    EXPECT_EQ(a.phase(), c.phase);
  }
}

// ---- Flown ----------------------------------------------------------------------------------------

TEST_F(Attack, FlownStrafingRunsAgainstAShipEndInAClimb) {
  // From the run-in, flown by the flight model: it fires, pulls off, sets up
  // again, makes its second run and gives up.
  a.put_plane(0, -14000, 2500, 0);
  a.attack(KV_ATK_STRAFE, true, 1);
  int shots = 0, frames = 0;
  for (; frames < 6000 && a.state() == KV_ATK_STRAFE; ++frames) {
    clear_bits();
    a.frame(st_strafe_steer);
    if (fired()) ++shots;
  }
  EXPECT_EQ(a.state(), KV_DF_CLIMB) << frames;
  EXPECT_GT(shots, 0);
  EXPECT_EQ(rd8(p, OBJ_FLAGS27) & OBJ27_NO_STRAFE, OBJ27_NO_STRAFE);
}

TEST_F(Attack, FlownTorpedoAttackOnAStoppedShipReleasesOnTheLineAndPullsOff) {
  // Side 1 of a stopped ship heading north: set up west of it at 450, run in
  // from the west, release inside 15000, pull off and re-plan (nothing
  // left: `climb`).
  a.put_plane(-20000, -40000, 1500, 0);
  a.attack(KV_ATK_TORPEDO, true, 0, 1);
  int frames = 0, released_at = -1;
  int32_t release_x = 0;
  for (; frames < 20000 && a.state() == KV_ATK_TORPEDO; ++frames) {
    const int16_t before = a.phase();
    a.frame(st_torpedo_steer);
    if (before == 1 && a.phase() == 2) {
      released_at = frames;
      release_x = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_X)));
      const auto heading = static_cast<uint16_t>(rd(p, OBJ_HEADING));
      EXPECT_LE(static_cast<uint16_t>(heading - 0xC000 + 4000), 7999) << heading;
    }
  }
  EXPECT_EQ(a.state(), KV_DF_CLIMB) << frames;
  ASSERT_GE(released_at, 0);
  EXPECT_LT(release_x, 0);  // from the west
  EXPECT_GT(release_x, -15000);
}

}  // namespace

}  // namespace test_sim_attack_states
