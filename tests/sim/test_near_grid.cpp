// Objects are kept inside the world's bounds unless they are very high.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_synth.h"
#include "sim/near_grid.h"

namespace {

TEST(NearGrid, ClampWorldKeepsXAndYInsideUnlessVeryHigh) {
  kit::SynthFlight f;
  const uint16_t obj = f.plant(std::vector<uint8_t>(98, 0));
  constexpr int32_t E = 12676800, H = 100000000;
  struct Case {
    int32_t x, y, alt, want_x, want_y;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {E, -E, 0, E, -E},
      {E + 1, -E - 1, 0, E, -E},
      {-E - 1, E + 1, 5000, -E, E},
      {INT32_MAX, INT32_MIN, -1, E, -E},
      {E + 1, 3, H, E, 3},           // at the limit: still clamped
      {E + 1, -E - 1, H + 1, E + 1, -E - 1},  // above it: left alone
      {INT32_MAX, 7, INT32_MAX, INT32_MAX, 7},
  };
  for (const Case& c : cases) {
    ds_wr32(static_cast<uint16_t>(obj + 4), static_cast<uint32_t>(c.x));
    ds_wr32(static_cast<uint16_t>(obj + 8), static_cast<uint32_t>(c.y));
    ds_wr32(static_cast<uint16_t>(obj + 12), static_cast<uint32_t>(c.alt));
    clamp_world(obj);
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 4))), c.want_x) << c.x << " " << c.alt;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 8))), c.want_y) << c.y << " " << c.alt;
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(obj + 12))), c.alt);
  }
}

}  // namespace
