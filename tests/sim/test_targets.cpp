// The down test of planes.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/targets.h"

namespace test_sim_targets {

namespace {

TEST(Targets, PlaneIsDownOnBitZeroOrSixOfItsFlags) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  struct Case {
    uint8_t b26, b27;
    bool down;
  } cases[] = {{0x00, 0x00, false}, {0x01, 0x00, true}, {0x40, 0x00, true}, {0x41, 0x00, true},
               {0xBE, 0x00, false}, {0x00, 0xFF, false}, {0xFF, 0x00, true}};
  for (const Case& c : cases) {
    ds_wr8(static_cast<uint16_t>(p + 26), c.b26);
    ds_wr8(static_cast<uint16_t>(p + 27), c.b27);
    EXPECT_EQ(plane_is_down(p), c.down ? 1 : 0) << int{c.b26} << " " << int{c.b27};
  }
}

}  // namespace

}  // namespace test_sim_targets
