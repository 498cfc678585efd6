// End to end: a synthetic mission built by world building from a kit
// script, the random generators seeded as at mission start, then 2000
// executive frames whose test handlers draw random numbers and steer
// through the control laws. Two runs from the same seed leave the same
// memory; another seed leaves different memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_fmd.h"
#include "kit/kit_script.h"
#include "kit/kit_world_build.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "sim/scenario_build.h"

namespace test_sim_scenario_e2e {

namespace {

kit::ScriptSection section(uint16_t type, const std::vector<kit::ScriptBytes>& recs) { return {type, recs}; }

// Two airborne flights of three of sides 0 and 1 (the second held), the
// player leading the first.
kit::Script mission() {
  std::vector<kit::ScriptBytes> planes;
  for (int i = 0; i < 6; ++i)
    planes.push_back(kit::aircraft_record({.type = static_cast<uint8_t>(i % 3), .country = static_cast<uint8_t>(i / 3),
                                           .pilot = static_cast<uint8_t>(i == 0 ? ',' : 9)}));
  return kit::build_script({
      section(1, planes),
      section(7, {kit::waypoint_record({.kind = 0, .point = {0, 0, 8000}}),
                  kit::waypoint_record({.kind = 0, .point = {30000, 5000, 0}})}),
      section(5, {kit::group_record({.kind = 0, .alt_class = 2, .members = 3, .first = 0, .home_wp = 0}),
                  kit::group_record({.kind = 0, .alt_class = 3, .heading = 0x40, .members = 3, .first = 3,
                                     .home_wp = 1, .launch = 1})}),
  });
}

// The data segment after the run.
std::vector<uint8_t> run(const std::array<uint16_t, 56>& seeds) {
  kit::BuildGame g;
  kit::plant_alt_limits();
  kit::plant_fly_tables();
  fly_module_init();
  ds_wr16(KV_VIEW_MODE, 1);  // no nearby-engine search
  kit::SxRecorder sounds;
  for (uint32_t i = 0; i < seeds.size(); ++i) lin_wr16(LIN_RNG_SEEDS + 2 * i, seeds[i]);
  kv_rng_seed(KV_RNG_GENERAL);
  kv_rng_seed(KV_RNG_SIM);
  class_reset();
  kit::BrainFakes exec;  // the executive's outside calls; handlers cleared
  // Act: random stick and throttle, then the flight step. Think: a random
  // turn of the timer's state between the waypoint and join states.
  const far_ptr act = kit::brain_handler(0, [](uint16_t obj) {
    ds_wr16(static_cast<uint16_t>(obj + PLANE_ROLL_IN), static_cast<uint16_t>(swb_rng_range(241) - 120));
    ds_wr16(static_cast<uint16_t>(obj + PLANE_PITCH_IN), static_cast<uint16_t>(swb_rng_range(161) - 60));
    ds_wr16(static_cast<uint16_t>(obj + PLANE_THROTTLE), static_cast<uint16_t>(150 + swb_rng_range(100)));
    plane_fly(obj);
    return 0u;
  });
  const far_ptr think = kit::brain_handler(1, [](uint16_t obj) {
    if (swb_rng_range(4) == 0)
      brain_set_state(static_cast<uint16_t>(obj + OBJ_BRAIN),
                      swb_rng_range(2) ? KV_FIRST_STATE_WAYPOINTS : KV_FIRST_STATE_JOIN);
    return 0u;
  });
  for (uint16_t s : {KV_FIRST_STATE_WAYPOINTS, KV_FIRST_STATE_JOIN, KV_FIRST_STATE_CLIMB_OUT})
    kit::plant_state(s, {.period = 2048, .act = act, .think = think});
  {
    kit::BuildFakes fakes;
    const kit::Stop stop = g.build(mission());
    EXPECT_EQ(stop.fatal, "");
  }
  const kit::Stop stop = g.f().run([] {
    for (int frame = 0; frame < 2000; ++frame) world_ai_update();
  });
  EXPECT_EQ(stop.fatal, "");
  EXPECT_GT(kit::brain_log().size(), 2000u);
  const uint8_t* ds = mem_range(seg_lin(cur_dgroup, 0), 0x10000);
  return {ds, ds + 0x10000};
}

TEST(ScenarioEndToEnd, TwoThousandFramesAreReproducibleFromTheSeed) {
  const std::array<uint16_t, 56> seeds = kit::rng_seeds();
  const std::vector<uint8_t> a = run(seeds);
  const std::vector<uint8_t> b = run(seeds);
  EXPECT_TRUE(a == b);
  std::array<uint16_t, 56> other = seeds;
  other[3] = static_cast<uint16_t>(other[3] + 1);
  const std::vector<uint8_t> c = run(other);
  EXPECT_FALSE(a == c);
}

}  // namespace

}  // namespace test_sim_scenario_e2e
