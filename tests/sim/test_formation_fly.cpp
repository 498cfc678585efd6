// Formation slot offsets from the plane formation table, and the world
// points of formation slots.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_pilots.h"
#include "kit/kit_synth.h"
#include "kit/kit_tasks.h"
#include "sim/brain_exec.h"
#include "sim/formation_fly.h"

namespace test_sim_formation_fly {

namespace {

constexpr uint16_t X = 4, Y = 8, ALT = 12, HEADING = 20, FLIGHT_POS = 188, F_FORMATION = 1;
constexpr uint16_t OFFSET_BUF = 0x4020;
constexpr double PI = 3.14159265358979323846;

uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
std::array<int16_t, 3> svec(uint16_t v) {
  return {static_cast<int16_t>(ds_rd16(v)), static_cast<int16_t>(ds_rd16(at(v, 2))), static_cast<int16_t>(ds_rd16(at(v, 4)))};
}
int32_t rd32(uint16_t b, uint16_t o) { return static_cast<int32_t>(ds_rd32(at(b, o))); }

struct Formation : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 4}}};
  Formation() { kit::plant_plane_formations(f, kit::form_entry_distinct); }
};

TEST_F(Formation, LookupsCopyTheEntryToTheSharedBuffer) {
  struct Case {
    int type, slot;
  } cases[] = {{0, 0}, {0, 3}, {1, 0}, {5, 2}, {16, 1}, {16, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(formation_offset(static_cast<int16_t>(c.type), static_cast<int16_t>(c.slot)), OFFSET_BUF);
    EXPECT_EQ(svec(OFFSET_BUF), kit::form_entry_distinct(c.type, c.slot)) << c.type << " " << c.slot;
  }
  // Through the plane's flight (type) and the plane's own index (slot).
  ds_wr8(at(w.flight(0), F_FORMATION), 9);
  const uint16_t p = w.member(0, 2);
  ds_wr8(at(p, FLIGHT_POS), 2);
  EXPECT_EQ(formation_offset_of(p, 3), OFFSET_BUF);
  EXPECT_EQ(svec(OFFSET_BUF), kit::form_entry_distinct(9, 3));
  EXPECT_EQ(my_formation_offset(p), OFFSET_BUF);
  EXPECT_EQ(svec(OFFSET_BUF), kit::form_entry_distinct(9, 2));
  // Two lookups in a row: the first result is gone.
  const uint16_t a = formation_offset(4, 1), b = formation_offset(7, 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(svec(a), kit::form_entry_distinct(7, 2));
}

TEST_F(Formation, PointIsThePlaneTurnedOffsetAboutZ) {
  const uint16_t p = w.member(0, 0);
  ds_wr32(at(p, X), static_cast<uint32_t>(-70000));
  ds_wr32(at(p, Y), 123456);
  ds_wr32(at(p, ALT), 9000);
  ds_wr16(at(p, 16), 3000);  // pitch: ignored
  const uint16_t off = f.plant(std::vector<uint8_t>(6, 0)), out = f.plant(std::vector<uint8_t>(12, 0xEE));
  struct Case {
    uint16_t heading;
    int16_t x, y, z;
    int tolerance;  // quarter turns exact; others within the 14-bit sines
  } cases[] = {
      {0, 300, -1200, 50, 0},
      {0x4000, 300, -1200, 50, 0},
      {0x8000, 300, -1200, -50, 0},
      {0xC000, -300, 1200, 0, 0},
      {0x2000, 1000, 2000, 10, 2},
      // A slot far out to the side and ahead: the turned offset passes
      // 32767 without wrapping.
      {0x2000, 32000, 32000, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    ds_wr16(at(p, HEADING), c.heading);
    ds_wr16(off, static_cast<uint16_t>(c.x));
    ds_wr16(at(off, 2), static_cast<uint16_t>(c.y));
    ds_wr16(at(off, 4), static_cast<uint16_t>(c.z));
    EXPECT_EQ(formation_point(out, p, off), out);
    const double a = c.heading * 2 * PI / 65536;
    EXPECT_NEAR(rd32(out, 0), -70000 + std::cos(a) * c.x - std::sin(a) * c.y, c.tolerance + 0.5);
    EXPECT_NEAR(rd32(out, 4), 123456 + std::sin(a) * c.x + std::cos(a) * c.y, c.tolerance + 0.5);
    EXPECT_EQ(rd32(out, 8), 9000 + c.z);
    EXPECT_EQ(svec(off), (std::array<int16_t, 3>{c.x, c.y, c.z}));  // the offset is left as it was
  }
}

// A flight of two flying in formation type 0, and an escort flight of two
// (side 0) over it, the states planted.
struct Flights : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}, {.kind = 0, .members = 2}}};
  Flights() {
    kit::plant_plane_formations(f, kit::form_entry_distinct);
    kit::plant_flight_states();
    kit::make_flyable(f, {w.member(0, 0), w.member(0, 1), w.member(1, 0), w.member(1, 1)});
    for (int i = 0; i < 2; ++i) {
      ds_wr8(at(w.member(0, i), FLIGHT_POS), static_cast<uint8_t>(i));
      ds_wr8(at(w.member(1, i), FLIGHT_POS), static_cast<uint8_t>(i));
    }
  }
};

TEST_F(Flights, WingmanKeepsFormationOnlyWhileTheLeaderSaysSo) {
  const uint16_t lead = w.member(0, 0), wing = w.member(0, 1);
  const auto off = kit::form_entry_distinct(0, 1);
  kit::BrainWorld::place(lead, 50000, 60000, 5000);
  kit::BrainWorld::place(wing, 50000 + off[0], 60000 + off[1], 5000 + off[2]);
  brain_set_state(at(wing, 74), 0x0430);
  st_join_steer(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);  // in the slot, but +66 bit 0 clear
  ds_wr8(at(lead, 66), 0x01);
  st_join_steer(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0444);
  st_keep_formation_steer(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0444);
  // Out of the slot (3000 away) or the leader's bit cleared: back to join.
  kit::BrainWorld::place(wing, 50000 + off[0], 60000 + off[1] + 3000, 5000 + off[2]);
  st_keep_formation_steer(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);
  kit::BrainWorld::place(wing, 50000 + off[0], 60000 + off[1], 5000 + off[2]);
  st_join_steer(wing);
  ASSERT_EQ(kit::state_of(wing), 0x0444);
  ds_wr8(at(lead, 66), 0);
  st_keep_formation_steer(wing);
  EXPECT_EQ(kit::state_of(wing), 0x0430);
}

TEST_F(Flights, SlotFlagsCompareWithTheLeader) {
  const uint16_t lead = w.member(0, 0), wing = w.member(0, 1);
  const uint16_t off = f.plant(std::vector<uint8_t>(6, 0));
  kit::BrainWorld::place(lead, 0, 0, 5000);
  kit::BrainWorld::place(wing, 0, 0, 5000);
  struct Case {
    int16_t dh, dp, ptol, htol;
    int32_t dist;
    int16_t bits;
  } cases[] = {
      {0, 0, 0, 0, 0, 0},             // tolerances 0 never hold
      {0, 0, 1, 1, 1, 7},
      {-2047, 2047, 2048, 2048, 1, 7},
      {2048, -2048, 2048, 2048, 1, 4},
      {-32768, 0, 32767, 32767, 1, 6},  // 8000h apart: the largest gap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dh);
    ds_wr16(at(wing, HEADING), static_cast<uint16_t>(c.dh));
    ds_wr16(at(wing, 16), static_cast<uint16_t>(c.dp));
    EXPECT_EQ(fly_formation_slot(wing, off, lead, c.ptol, c.htol, c.dist), c.bits);
    EXPECT_EQ(ds_rd16(at(wing, 193)) & 1, 1);
  }
}

TEST_F(Flights, EscortCirclesALowEscortedPlane) {
  const uint16_t escort = w.member(1, 0), wing = w.member(1, 1), lead = w.member(0, 0);
  std::vector<uint8_t> group(48, 0);
  group[40] = 0x10;  // station 4112 to the side, 0x200 ahead
  group[41] = 0x10;
  group[43] = 0x02;
  const uint16_t g = f.plant(group);
  ds_wr32(at(w.flight(1), 82), static_cast<uint32_t>(cur_dgroup) << 16 | g);
  ds_wr16(at(w.flight(1), 62), w.flight(0));
  kit::BrainWorld::place(escort, 30000, 0, 9000);
  for (int32_t alt : {2000, 500}) {
    kit::BrainWorld::place(lead, 0, 0, alt);
    for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(0x4014 + i), 0);
    st_escort_fly_steer(escort);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(0x4014 + 8)), 7000);
    const double dx = rd32(0x4014, 0) - rd32(lead, X), dy = rd32(0x4014, 4) - rd32(lead, Y);
    EXPECT_NEAR(std::hypot(dx, dy), 10000, 10);
  }
  // Above 2000 it makes for its station instead.
  kit::BrainWorld::place(lead, 0, 0, 2001);
  ds_wr32(0x4014 + 8, 0);
  st_escort_fly_steer(escort);
  EXPECT_EQ(ds_rd32(0x4014 + 8), 0u);
  // The escorted flight all down: the leader takes its next task, the
  // wingman joins.
  ds_wr8(at(lead, 26), 0x01);
  ds_wr8(at(w.member(0, 1), 26), 0x01);
  brain_set_state(at(escort, 74), 0x04BC);
  brain_set_state(at(wing, 74), 0x04BC);
  st_escort_fly_steer(escort);
  st_escort_fly_steer(wing);
  EXPECT_NE(kit::state_of(escort), 0x04BC);
  EXPECT_EQ(kit::state_of(wing), 0x0430);
}

}  // namespace

}  // namespace test_sim_formation_fly
