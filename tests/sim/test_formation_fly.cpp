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

}  // namespace

}  // namespace test_sim_formation_fly
