// Parking planes on a carrier's deck spots and along an airfield's
// runway, and restarting a parked plane's flight model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_pilots.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_tasks.h"
#include "sim/brain_exec.h"
#include "sim/fm_state.h"
#include "sim/parking.h"
#include "world/orient.h"

namespace test_sim_parking {

namespace {

// Record fields by their offsets.
constexpr uint16_t X = 4, Y = 8, ALT = 12, PITCH = 16, ROLL = 18, HEADING = 20, TYPE = 25, ORIENT = 32;
constexpr uint16_t NEAR_LAST = 67, NEAR_NOW = 71, FM = 100, FMD_PTR = 102, F_BASE_KIND = 3, F_BASE = 4;
constexpr int16_t GEAR = 90, STAND = 1500;
constexpr double PI = 3.14159265358979323846;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
int32_t rd32(uint16_t b, uint16_t o) { return static_cast<int32_t>(ds_rd32(at(b, o))); }
int16_t rd16(uint16_t b, uint16_t o) { return static_cast<int16_t>(ds_rd16(at(b, o))); }
void wr32(uint16_t b, uint16_t o, int32_t v) { ds_wr32(at(b, o), static_cast<uint32_t>(v)); }

struct Parking : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 4}, {.kind = 1, .members = 1}}};
  uint16_t fmd = 0;
  Parking() {
    kit::FmdType t = kit::fmd_types()[0];
    t.gear_height = GEAR;
    t.stand_pitch = STAND;
    fmd = f.plant(kit::fmd_bytes(t));
    for (int i = 0; i < 4; ++i) {
      ds_wr16(at(plane(i), FMD_PTR), fmd);
      ds_wr16(at(plane(i), ROLL), 77);
      ds_wr8(at(plane(i), NEAR_LAST), 0x41);
      ds_wr8(at(plane(i), NEAR_NOW), 0x80);
    }
  }
  uint16_t plane(int i) const { return w.member(0, i); }
  void based_on(uint8_t kind, uint16_t base) {
    ds_wr8(at(w.flight(0), F_BASE_KIND), kind);
    ds_wr16(at(w.flight(0), F_BASE), base);
  }
  // What every parked plane has in common: the parked pitch, the roll
  // untouched, bit 3 of +67 and +71 added to what was there.
  void expect_parked(uint16_t p, uint16_t heading) const {
    EXPECT_EQ(ds_rd16(at(p, HEADING)), heading);
    EXPECT_EQ(rd16(p, PITCH), STAND);
    EXPECT_EQ(rd16(p, ROLL), 77);
    EXPECT_EQ(ds_rd8(at(p, NEAR_LAST)), 0x49);
    EXPECT_EQ(ds_rd8(at(p, NEAR_NOW)), 0x88);
  }
};

TEST_F(Parking, DeckSpotsAreRaisedByTheGearAndTurnWithTheCarrier) {
  const uint16_t carrier = w.member(1, 0);
  ds_wr8(at(carrier, TYPE), 5);
  const std::vector<std::array<int16_t, 3>> spots = {{0, -3000, 600}, {400, -2000, 600}, {-400, -2000, 610}, {250, 1800, 590}};
  kit::plant_deck_spots(f, 5, 2, spots);
  based_on(1, carrier);
  wr32(carrier, X, 50000);
  wr32(carrier, Y, -20000);
  wr32(carrier, ALT, 12);
  const uint16_t orient = ds_rd16(at(carrier, ORIENT));
  struct Case {
    uint16_t heading;
    int tolerance;  // quarter turns are exact; others within the 14-bit sines
  } cases[] = {{0, 0}, {0x4000, 0}, {0x8000, 0}, {0xC000, 0}, {0x1234, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    ds_wr16(at(carrier, HEADING), c.heading);
    obj_set_angles(orient, at(carrier, PITCH));  // the matrix follows the new heading
    const double a = c.heading * 2 * PI / 65536;
    for (int i = 0; i < 4; ++i) {
      const auto& s = spots[static_cast<size_t>(i)];
      park_on_carrier(plane(i), static_cast<int16_t>(i));
      // Heading h turns +y toward -x.
      const double x = std::cos(a) * s[0] - std::sin(a) * s[1], y = std::sin(a) * s[0] + std::cos(a) * s[1];
      EXPECT_NEAR(rd32(plane(i), X), 50000 + x, c.tolerance + 0.5) << i;
      EXPECT_NEAR(rd32(plane(i), Y), -20000 + y, c.tolerance + 0.5) << i;
      EXPECT_EQ(rd32(plane(i), ALT), 12 + s[2] + GEAR) << i;
      expect_parked(plane(i), c.heading);
    }
  }
}

TEST_F(Parking, AirfieldSpotsLieAlongTheRunwayFromItsFirstEnd) {
  constexpr int16_t ID = 0x0123;
  // A decoy record before the airfield's own.
  kit::plant_misc_recs(f, {{.id = 0x0122, .p1 = {9, 9, 9}, .p2 = {-9, -9, -9}}, {.id = ID, .p1 = {100, 200, 7}, .p2 = {100, 5200, 7}}});
  const std::vector<int16_t> dists = {0, 700, 1400, -300};
  kit::plant_field_spots(dists);
  struct Case {
    uint16_t field_heading, heading;
    int32_t x0, y0;  // the first runway end, turned with the field
    int32_t dx, dy;  // the runway's direction
  } cases[] = {
      {0, 0, 100, 200, 0, 1},
      {0x4000, 0x4000, -200, 100, -1, 0},
      {0x8000, 0x8000, -100, -200, 0, -1},
      {0xC000, 0xC000, 200, -100, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field_heading);
    based_on(0, kit::plant_place(f, ID, 100000, 200000, 0, c.field_heading));
    for (int i = 0; i < 4; ++i) {
      const int32_t d = dists[static_cast<size_t>(i)];
      park_on_airfield(plane(i), static_cast<int16_t>(i));
      EXPECT_EQ(rd32(plane(i), X), 100000 + c.x0 + d * c.dx) << i;
      EXPECT_EQ(rd32(plane(i), Y), 200000 + c.y0 + d * c.dy) << i;
      EXPECT_EQ(rd32(plane(i), ALT), GEAR) << i;
      expect_parked(plane(i), c.heading);
    }
  }
}

TEST_F(Parking, FlightModelRestartsFromTheAnglesButKeepsTheEngines) {
  const kit::FlyWorld world = kit::plant_fly_world(f);
  const kit::FmdType t = kit::fmd_types()[0];
  const uint16_t type_fmd = f.plant(kit::fmd_bytes(t));
  const kit::FmPlane pl = kit::fm_plane(f, world, type_fmd, 3, 0, 5000);
  const kit::FmPlane twin = kit::fm_plane(f, world, type_fmd, 3, 0, 5000);
  const uint16_t p = pl.plane, fm = at(p, FM);
  // A plane that has flown: new angles, stale rates and fractions, engines
  // below full power.
  for (uint16_t q : {p, twin.plane}) {
    ds_wr16(at(q, PITCH), 900);
    ds_wr16(at(q, HEADING), 0x3000);
  }
  for (uint16_t i = 6; i < 64; ++i) ds_wr8(at(fm, i), static_cast<uint8_t>(0x30 + i));
  ds_wr16(at(fm, 64), 700);
  ds_wr16(at(fm, 66), 650);
  ds_wr16(at(fm, 68), 33);
  fm_reinit(p, 120);
  // The same restart from fm_init alone, with the engines put back.
  const uint16_t tfm = at(twin.plane, FM);
  fm_init(tfm, at(twin.plane, 2), type_fmd, twin.orient, 120);
  EXPECT_EQ(ds_rd16(at(fm, 2)), type_fmd);
  EXPECT_EQ(ds_rd16(at(fm, 4)), pl.orient);
  for (uint16_t i = 6; i < 64; ++i) EXPECT_EQ(ds_rd8(at(fm, i)), ds_rd8(at(tfm, i))) << "fm +" << i;
  EXPECT_EQ(rd16(fm, 64), 700);
  EXPECT_EQ(rd16(fm, 66), 650);
  EXPECT_EQ(rd16(fm, 68), 33);
  EXPECT_EQ(ds_rd16(at(fm, 70)), ds_rd16(at(tfm, 70)));
  // Level thrust at throttle 120 against the forward drag, along the body.
  EXPECT_EQ(rd16(fm, 48), static_cast<int16_t>(t.thrust * 120 * 4 / t.drag_forward));
  EXPECT_EQ(rd16(fm, 26), INT16_MIN);
  // The matrix is that of the new angles.
  for (uint16_t i = 0; i < 18; ++i) EXPECT_EQ(ds_rd8(at(pl.orient, i)), ds_rd8(at(twin.orient, i))) << "matrix +" << i;
}

// Take-off clearance and the parked states, on a flight of four on a
// carrier (or, for park_field, an airfield).
struct Takeoff : Parking {
  kit::FlightRecorder calls;
  uint16_t carrier = 0;
  Takeoff() {
    kit::plant_flight_states();
    carrier = w.member(1, 0);
    ds_wr8(at(carrier, TYPE), 5);
    kit::plant_deck_spots(f, 5, 2, {{0, -3000, 600}, {0, -2000, 600}, {0, -1000, 600}, {0, 0, 600}});
    based_on(1, carrier);
    obj_set_angles(ds_rd16(at(carrier, ORIENT)), at(carrier, PITCH));
    calls.set_vcr_frame(3);
    for (int i = 0; i < 4; ++i) {
      ds_wr8(at(plane(i), 188), static_cast<uint8_t>(i));
      kit::BrainWorld::place(plane(i), 0, 3000 * i, 0);
    }
  }
};

TEST_F(Takeoff, ClearanceWaitsForFrameThreeAndThePlaneAhead) {
  const uint16_t p1 = plane(1), p2 = plane(2);
  for (int32_t frame : {0, 1, 2}) {
    calls.set_vcr_frame(frame);
    EXPECT_EQ(takeoff_clear(plane(0)), 0) << frame;
  }
  calls.set_vcr_frame(3);
  ds_wr16(at(plane(0), 178), 10);
  EXPECT_EQ(takeoff_clear(plane(0)), 1);
  EXPECT_EQ(rd16(plane(0), 178), 256);  // a computer pilot goes to full throttle
  // The plane ahead (index one lower) decides: more than 1000 away.
  kit::BrainWorld::place(plane(0), 0, 1000, 0);
  kit::BrainWorld::place(p1, 0, 0, 0);
  EXPECT_EQ(takeoff_clear(p1), 0);
  kit::BrainWorld::place(plane(0), 0, 1001, 0);
  EXPECT_EQ(takeoff_clear(p1), 1);
  // A gone plane ahead is passed over: the next lower index decides.
  kit::BrainWorld::place(p2, 0, 0, 0);
  kit::BrainWorld::place(p1, 0, 500, 0);
  EXPECT_EQ(takeoff_clear(p2), 0);
  ds_wr8(at(p1, 26), 0x40);
  kit::BrainWorld::place(plane(0), 0, 900, 0);
  EXPECT_EQ(takeoff_clear(p2), 0);
  ds_wr8(at(plane(0), 27), 0x02);
  EXPECT_EQ(takeoff_clear(p2), 1);
  // The player's plane rolls only above throttle 75, and keeps it.
  ds_wr16(0x3B09, plane(0));
  ds_wr16(at(plane(0), 178), 75);
  ds_wr8(at(plane(0), 27), 0);
  EXPECT_EQ(takeoff_clear(plane(0)), 0);
  ds_wr16(at(plane(0), 178), 76);
  EXPECT_EQ(takeoff_clear(plane(0)), 1);
  EXPECT_EQ(rd16(plane(0), 178), 76);
}

TEST_F(Takeoff, SinkingCarrierMakesWrecksOneAfterAnother) {
  kit::SxRecorder sx;
  ds_wr8(at(carrier, 27), 0x02);
  for (int i = 0; i < 4; ++i) {
    brain_set_state(at(plane(i), 74), 0x03F4);
    st_parked_carrier_act(plane(i));
    EXPECT_EQ(kit::state_of(plane(i)), 0x1384) << i;
    EXPECT_EQ(rd32(ds_rd16(at(plane(i), 84)), 0), 6400 - 1280 * i) << i;
  }
  // The player's plane only with realism byte 7 set; else it may roll.
  ds_wr16(0x3B09, plane(0));
  ds_wr16(at(plane(0), 178), 200);
  ds_wr8(0x42CF, 0);
  brain_set_state(at(plane(0), 74), 0x03F4);
  st_parked_carrier_act(plane(0));
  EXPECT_EQ(kit::state_of(plane(0)), 0x03CC);
  ds_wr8(0x42CF, 1);
  brain_set_state(at(plane(0), 74), 0x03F4);
  st_parked_carrier_act(plane(0));
  EXPECT_EQ(kit::state_of(plane(0)), 0x1384);
}

TEST_F(Takeoff, ParkedPlanesRollOnlyFromFrameThree) {
  kit::SxRecorder sx;
  brain_set_state(at(plane(0), 74), 0x03F4);
  for (int32_t frame : {1, 2}) {
    calls.set_vcr_frame(frame);
    st_parked_carrier_act(plane(0));
    EXPECT_EQ(kit::state_of(plane(0)), 0x03F4);
    EXPECT_EQ(rd32(plane(0), ALT), 600 + GEAR);  // parked on its spot every pass
  }
  calls.set_vcr_frame(3);
  st_parked_carrier_act(plane(0));
  EXPECT_EQ(kit::state_of(plane(0)), 0x03CC);
  // An airfield plane parks until the state's first think pass.
  kit::plant_misc_recs(f, {{.id = 0x0123, .p1 = {0, 0, 0}, .p2 = {0, 5000, 0}}});
  kit::plant_field_spots({0, 700, 1400, 2100});
  based_on(0, kit::plant_place(f, 0x0123, 0, 0, 0, 0));
  const uint16_t p = plane(0);
  brain_set_state(at(p, 74), 0x0408);
  st_parked_airfield_act(p);
  EXPECT_EQ(kit::state_of(p), 0x0408);
  EXPECT_EQ(rd32(p, ALT), GEAR);
  ds_wr16(at(p, 74 + 12), 0x0001);
  st_parked_airfield_act(p);
  EXPECT_EQ(kit::state_of(p), 0x03E0);
}

TEST_F(Takeoff, OffTheDeckOnlyWithinReach) {
  const uint16_t point = f.plant(std::vector<uint8_t>(12, 0));
  wr32(carrier, X, 1000);
  wr32(carrier, Y, 1000);
  // Out of reach in x or in y: no deck, whatever the boxes.
  for (auto [x, y] : {std::pair{6000, 1000}, std::pair{1000, -4000}, std::pair{-4000, 1000}}) {
    wr32(point, 0, x);
    wr32(point, 4, y);
    wr32(point, 8, 50);
    EXPECT_EQ(on_carrier_deck(carrier, point), 0) << x << " " << y;
  }
}

}  // namespace

}  // namespace test_sim_parking
