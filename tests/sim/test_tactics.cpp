// Moving a point along a heading in bounded steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/tactics.h"
#include "world/fixed_math.h"

namespace test_sim_tactics {

namespace {

int32_t rd32(uint16_t b, uint16_t o) { return static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(b + o))); }

TEST(Tactics, PointAheadStepsAtMost32000AtATime) {
  kit::SynthFlight f;
  const uint16_t p = f.plant(std::vector<uint8_t>(12, 0));
  // One step of d along heading h: x -= d sin h >> 14, y += d cos h >> 14.
  auto step = [](int32_t& x, int32_t& y, uint16_t h, int32_t d) {
    x -= (d * sin16(h)) >> 14;
    y += (d * cos16(h)) >> 14;
  };
  struct Case {
    uint16_t heading;
    int32_t n;
    std::vector<int32_t> steps;
  } cases[] = {
      {0, 0, {0}},
      {0, 1000, {1000}},
      {0, 32000, {32000}},
      {0x4000, 32001, {32000, 1}},
      {0x2345, 100000, {32000, 32000, 32000, 4000}},
      {0x9000, 64000, {32000, 32000}},
      {0x2345, -70000, {-32000, -32000, -6000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ds_wr32(p, static_cast<uint32_t>(-5000));
    ds_wr32(static_cast<uint16_t>(p + 4), 7000);
    ds_wr32(static_cast<uint16_t>(p + 8), 333);
    int32_t x = -5000, y = 7000;
    for (int32_t d : c.steps) step(x, y, c.heading, d);
    point_ahead(p, static_cast<int16_t>(c.heading), c.n);
    EXPECT_EQ(rd32(p, 0), x);
    EXPECT_EQ(rd32(p, 4), y);
    EXPECT_EQ(rd32(p, 8), 333);
  }
  // Quarter turns move by the whole distance.
  ds_wr32(p, 0);
  ds_wr32(static_cast<uint16_t>(p + 4), 0);
  point_ahead(p, 0x4000, 1000000);
  EXPECT_EQ(rd32(p, 0), -1000000);
  EXPECT_EQ(rd32(p, 4), 0);
}

}  // namespace

}  // namespace test_sim_tactics
