// Ground clearance and the on-tail test of the dogfight states, with the
// aspect and ship-priority queries they and target choice share.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/dogfight_geom.h"
#include "sim/wingman_orders.h"

namespace test_sim_dogfight_geom {

namespace {

// Byte offsets into a plane record. ALT and DIST are written as 32-bit values, HEADING, GROUND,
// BEARING and TARGET as 16-bit words and BITS69 as one byte, so the kit call must match the width
// of the field.
constexpr uint16_t ALT = 12, HEADING = 20, GROUND = 184, BITS69 = 69;
constexpr uint16_t BEARING = 209, DIST = 211, TARGET = 215;
constexpr uint16_t PULLUP = 0x186D, FLYING = 0x1600;

// The thresholds are all offsets from one base: high enough from base + 7000, a pull-up below base
// + 4200, too low below base + 3000. With ground 2001 they lie at 9001, 6201 and 5001, and the
// rows sit on both sides of each. An extra of 4000 moves the too-low limit up to base + 7000, so
// low_4000 is the opposite of high in each row.
TEST(DogfightGeom, GroundClearanceMeasuresFromTheGroundOr3000BelowLowGround) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  kit::plant_state(FLYING, {});
  kit::plant_state(PULLUP, {});
  struct Case {
    int16_t ground;
    int32_t alt;
    int16_t high, low, low_4000, pull;
  } cases[] = {
      // Ground 2000: base -1000; high enough from 6000, pull-up below 3200.
      {2000, 6000, 1, 0, 0, 0},
      {2000, 5999, 0, 0, 1, 0},
      {2000, 3200, 0, 0, 1, 0},
      {2000, 3199, 0, 0, 1, 1},
      {2000, 2000, 0, 0, 1, 1},
      {2000, 1999, 0, 1, 1, 1},
      // Ground 2001: base 2001.
      {2001, 9001, 1, 0, 0, 0},
      {2001, 9000, 0, 0, 1, 0},
      {2001, 6201, 0, 0, 1, 0},
      {2001, 6200, 0, 0, 1, 1},
      {2001, 5001, 0, 0, 1, 1},
      {2001, 5000, 0, 1, 1, 1},
      // Ground below zero: base -3500.
      {-500, 3500, 1, 0, 0, 0},
      {-500, 699, 0, 0, 1, 1},
      {-500, -501, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ground << " " << c.alt);
    // Reset for each row, because ground_avoid_check moves the plane to PULLUP when it fires and
    // the next row would start in that state.
    kit::put_state(p, FLYING);
    kit::put16(p, GROUND, c.ground);
    kit::put32(p, ALT, c.alt);
    // 0xBEEF is no plane of this world: the expected result follows from the fields of p alone.
    EXPECT_EQ(high_enough_4000(0xBEEF, p), c.high);
    EXPECT_EQ(too_low(p, 0), c.low);
    EXPECT_EQ(too_low(p, 4000), c.low_4000);
    EXPECT_EQ(ground_avoid_check(p), c.pull);
    EXPECT_EQ(kit::state_of(p), c.pull ? PULLUP : FLYING);
  }
  // too_low's extra may be negative.
  kit::put16(p, GROUND, 5000);
  // The limit is 5000 + 3000 + extra: 6000 with -2000, so 5999 is too low, and 5999 with -2001,
  // which the plane just meets.
  kit::put32(p, ALT, 5999);
  EXPECT_EQ(too_low(p, -2000), 1);
  EXPECT_EQ(too_low(p, -2001), 0);
}

// Altitude 0 over ground 3000 is far below the pull-up limit of 7200, so a result of 0 can come
// only from an exemption: bit 0x0100 in the flags of the state or bit 0x40 in byte 69 of the
// plane. The row with FEFFh and BFh sets all the other bits and still pulls up.
TEST(DogfightGeom, GroundAvoidanceSparesExemptStatesAndPlanes) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  kit::plant_state(PULLUP, {});
  struct Case {
    uint16_t flags;
    uint8_t b69;
    int16_t pull;
  } cases[] = {{0x0000, 0x00, 1}, {0x0100, 0x00, 0}, {0xFEFF, 0xBF, 1}, {0x0000, 0x40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << int{c.b69});
    kit::plant_state(FLYING, {.flags = c.flags});
    kit::put_state(p, FLYING);
    kit::put8(p, BITS69, c.b69);
    kit::put16(p, GROUND, 3000);
    kit::put32(p, ALT, 0);
    EXPECT_EQ(ground_avoid_check(p), c.pull);
    EXPECT_EQ(kit::state_of(p), c.pull ? PULLUP : FLYING);
  }
}

TEST(DogfightGeom, OtherPlaneOnTheTailTargetsItCloseAheadAndFliesAway) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}, {.kind = 0, .members = 1, .side = 1}}};
  const uint16_t p = w.member(0, 0), mate = w.member(0, 1), e = w.member(1, 0);
  // The enemy flies heading 1000h with the plane 200h right of its nose;
  // the plane's heading 1200h is straight away from it (aspect 8000h).
  auto setup = [&] {
    kit::put16(e, TARGET, p);
    kit::put32(e, DIST, 5000);
    kit::put16(e, HEADING, 0x1000);
    kit::put16(e, BEARING, 0x0200);
    kit::put16(p, HEADING, 0x1200);
  };
  setup();
  // The cast matters: a signed 16-bit 8000h would be compared as -32768 and differ from the int
  // 0x8000.
  EXPECT_EQ(static_cast<uint16_t>(aspect_to(e, p)), 0x8000);
  EXPECT_EQ(can_dogfight(p, e), 1);
  struct Case {
    const char* what;
    uint16_t field;
    int32_t value;
    int16_t want;
  } cases[] = {
      {"targets another plane", TARGET, 0, 0},
      {"at 8999", DIST, 8999, 1},
      {"at 9000", DIST, 9000, 0},
      {"bearing -8192", BEARING, -8192, 1},
      {"bearing 8191", BEARING, 8191, 1},
      {"bearing 8192", BEARING, 8192, 0},
      {"bearing -8193", BEARING, -8193, 0},
      // Plane heading h: aspect = h - 1200h - 8000h (bearing 200h).
      {"aspect 6000h", HEADING, 0xF200, 1},
      {"aspect 9FFFh", HEADING, 0x31FF, 1},
      {"aspect 5FFFh", HEADING, 0xF1FF, 0},
      {"aspect A000h", HEADING, 0x3200, 0},
      {"head-on", HEADING, 0x9200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the full on-tail geometry, so that each row departs from it in one condition.
    setup();
    if (c.field == TARGET) {
      kit::put16(e, TARGET, mate);
    } else if (c.field == DIST) {
      kit::put32(e, DIST, c.value);
    } else if (c.field == HEADING) {
      kit::put16(p, HEADING, c.value);
    } else {
      // The plane turns with the bearing so that it still flies straight away.
      kit::put16(e, BEARING, c.value);
      // With bearing -8192 the plane heads 1000h - 2000h = F000h and the aspect stays 8000h, so
      // the row tests the bearing limit alone.
      kit::put16(p, HEADING, 0x1000 + c.value);
    }
    EXPECT_EQ(can_dogfight(p, e), c.want);
  }
}

TEST(WingmanOrders, ShipPriorityByTheTypeClassAndTheOrdersWord) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 1, .members = 2}}};
  kit::PilotDesk d{f};
  constexpr uint16_t TABLE = 0x18EC, CLASS_AT = 108;
  for (uint16_t c = 0; c < 5; ++c) ds_wr16(static_cast<uint16_t>(TABLE + 2 * c), static_cast<uint16_t>(10 * c + 3));
  // Overwrites the word of class 4. Type 3 has that class, so its priority reads back as the
  // signed value -1, while type 2 of class 1 gets 10 * 1 + 3 = 13.
  ds_wr16(static_cast<uint16_t>(TABLE + 8), 0xFFFF);
  d.ship_u8(2, CLASS_AT, 1);
  d.ship_u8(3, CLASS_AT, 4);
  kit::PilotDesk::set_type(w.member(0, 0), 2);
  kit::PilotDesk::set_type(w.member(0, 1), 3);
  EXPECT_EQ(ship_priority(w.member(0, 0)), 13);
  EXPECT_EQ(ship_priority(w.member(0, 1)), -1);
  ds_wr16(0x5BD4, 0);
  EXPECT_EQ(player_orders_active(), 0);
  ds_wr16(0x5BD4, 1);
  EXPECT_EQ(player_orders_active(), 1);
}

}  // namespace

}  // namespace test_sim_dogfight_geom
