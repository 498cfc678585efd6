// Entering the `path` state: the point, the angles and the state after it
// in the state's scratch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/flight_tasks.h"

namespace test_sim_flight_tasks {

namespace {

constexpr uint16_t BRAIN = 74, SCRATCH = 84, PATH = 0x03B8;

TEST(FlightTasks, PathEnterFillsTheScratchOfPath) {
  kit::SynthFlight f{{.arena_bytes = 0x4000, .scratch_bytes = 24}};
  kit::BrainFakes fakes;
  kit::BrainWorld w{f, {{.kind = 0, .members = 2}}};
  kit::plant_state(PATH, {.period = 1000, .scratch = 20});
  std::vector<uint8_t> pos(12), angles(6);
  for (size_t i = 0; i < pos.size(); ++i) pos[i] = static_cast<uint8_t>(0x10 + i);
  for (size_t i = 0; i < angles.size(); ++i) angles[i] = static_cast<uint8_t>(0x80 + i);
  const uint16_t pos_at = f.plant(pos), angles_at = f.plant(angles);
  for (uint16_t next : {uint16_t{0}, uint16_t{0x0444}}) {
    const uint16_t p = w.member(0, next == 0 ? 0 : 1);
    const uint16_t scratch = ds_rd16(static_cast<uint16_t>(p + SCRATCH));
    for (uint16_t i = 0; i < 24; ++i) ds_wr8(static_cast<uint16_t>(scratch + i), 0xEE);
    path_enter(p, pos_at, angles_at, next);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(p + BRAIN)), PATH);
    for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + i)), pos[i]) << i;
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + 12 + i)), angles[i]) << i;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(scratch + 18)), next);
    // The rest of the block up to the largest scratch size is cleared.
    for (uint16_t i = 20; i < 24; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(scratch + i)), 0) << i;
  }
  // The point and angles are copied, not referred to.
  EXPECT_EQ(ds_rd8(pos_at), 0x10);
}

}  // namespace

}  // namespace test_sim_flight_tasks
