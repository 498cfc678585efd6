// The flight program's whole simulation step on a 40-plane mission: ten
// flights of four meeting head-on and fighting, the first plane the
// player's, every built update of the step for real (the routines not
// built yet answer quietly), the stick and throttle moving. The world is
// built again (untimed) every 200 steps: the kit's world has none of the
// effect shapes that the hit effects animate, and the first of those
// effects to reach its shape change (after some 250 steps) stops the game.
// Goal: the step within 1 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <memory>
#include <vector>

#include "core/mem.h"
#include "flight/sim_step.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_player_plane.h"
#include "sim/object_rec.h"

namespace bench_sim_step_flight {

namespace {

constexpr int64_t WORLD_STEPS = 200;

void BM_sim_step_player_40_planes(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  std::unique_ptr<kit::PilotsWorld> w;
  uint16_t controls = 0;
  auto build = [&] {
    w.reset();
    w = std::make_unique<kit::PilotsWorld>(kit::PilotsSpec{.flights = 10, .members = 4, .gap = 6000, .spacing = 20000});
    kit::arm_dogfight(*w);
    kit::plant_effect_stubs();
    ds_wr16(KV_PLAYER_PLANE, w->planes().at(0));
    controls = w->f().plant(std::vector<uint8_t>(CONTROLS_BYTES));
  };
  build();
  kit::StepStandIns quiet;
  int64_t n = 0, worlds = 1;
  for (auto _ : st) {
    ds_wr16(static_cast<uint16_t>(controls + CTL_STICK_X), static_cast<uint16_t>(n % 63 - 31));
    ds_wr16(static_cast<uint16_t>(controls + CTL_STICK_Y), static_cast<uint16_t>(10 - n % 21));
    ds_wr8(static_cast<uint16_t>(controls + CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
    ds_wr16(static_cast<uint16_t>(controls + CTL_BUTTONS), n % 4 == 0 ? 1 : 0);
    benchmark::DoNotOptimize(sim_step(controls));
    ++n;
    if (n % WORLD_STEPS == 0) {
      st.PauseTiming();
      build();
      ++worlds;
      st.ResumeTiming();
    }
  }
  st.counters["worlds"] = static_cast<double>(worlds);
}
VRNH_BENCHMARK(BM_sim_step_player_40_planes)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_sim_step_flight
#endif
