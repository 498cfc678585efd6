// One whole simulation step of a 40-plane mission: ten flights of four,
// five pairs of flights meeting head-on and fighting, through the brain
// executive (target choice, dogfight, tactic and manoeuvre states, the
// flight models flown by the act routines, gunnery), spotting, ordnance
// (bullets and their hits) and damage. The world is built again (untimed)
// when fewer than 30 planes are left or fewer than half of them fight.
// Counters as in the dogfight frame's benchmark. Goal: the whole step
// within 1 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <memory>

#include "kit/kit_dogfight.h"
#include "kit/kit_pilots_world.h"

namespace bench_sim_step {

namespace {

constexpr int WARM_FRAMES = 10;  // the flights see each other and take targets
constexpr int LEAST_ALIVE = 30;

void BM_sim_step_40_planes_fighting(benchmark::State& st) {
  std::unique_ptr<kit::PilotsWorld> w;
  int stand_ins = 0;
  auto build = [&] {
    w.reset();
    w = std::make_unique<kit::PilotsWorld>(kit::PilotsSpec{.flights = 10, .members = 4, .gap = 6000, .spacing = 20000});
    stand_ins = kit::arm_dogfight(*w);
    for (int k = 0; k < WARM_FRAMES; ++k) kit::PilotsWorld::frame();
  };
  build();
  int64_t worlds = 1, fighting = 0, frames = 0;
  for (auto _ : st) {
    kit::PilotsWorld::frame();
    st.PauseTiming();
    fighting += kit::planes_fighting(w->planes());
    ++frames;
    if (kit::planes_alive(w->planes()) < LEAST_ALIVE || 2 * kit::planes_fighting(w->planes()) < 40) {
      build();
      ++worlds;
    }
    st.ResumeTiming();
  }
  st.counters["fighting_share"] = frames == 0 ? 0.0 : static_cast<double>(fighting) / (40.0 * static_cast<double>(frames));
  st.counters["worlds"] = static_cast<double>(worlds);
  st.counters["stand_ins"] = stand_ins;
}
VRNH_BENCHMARK(BM_sim_step_40_planes_fighting)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_sim_step
#endif
