// A 16-versus-16 dogfight frame: world_ai_update (the brain executive with
// the dogfight, tactic and manoeuvre states and the gunnery pass,
// all_gunnery) and spotting_update, for eight flights of four, four pairs
// of flights meeting head-on 6000 apart. Ordnance and damage run between
// the timed frames (untimed). The world is built again (untimed) when fewer
// than 24 planes are left or fewer than half of them fight. Counters: the
// share of planes in a dogfight or tactic state, the worlds built, the
// state routines that were the kit's stand-ins (0 once every one is
// built). Goal: well under 500 us per frame.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <memory>

#include "core/mem.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_pilots_world.h"
#include "sim/brain_exec.h"
#include "sim/damage_apply.h"
#include "sim/elements.h"
#include "sim/ordnance.h"

namespace bench_dogfight {

namespace {

constexpr int WARM_FRAMES = 10;  // the flights see each other and take targets
constexpr int LEAST_ALIVE = 24;

struct Fight {
  std::unique_ptr<kit::PilotsWorld> w;
  int stand_ins = 0;
  void build() {
    w.reset();
    w = std::make_unique<kit::PilotsWorld>(kit::PilotsSpec{.flights = 8, .members = 4, .gap = 6000, .spacing = 20000});
    stand_ins = kit::arm_dogfight(*w);
    for (int k = 0; k < WARM_FRAMES; ++k) kit::PilotsWorld::frame();
  }
};

void BM_dogfight_frame_16_vs_16(benchmark::State& st) {
  Fight f;
  f.build();
  int64_t worlds = 1, fighting = 0, frames = 0;
  for (auto _ : st) {
    world_ai_update();
    benchmark::DoNotOptimize(spotting_update());
    st.PauseTiming();
    ordnance_update();
    damage_apply();
    ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + 256);
    fighting += kit::planes_fighting(f.w->planes());
    ++frames;
    if (kit::planes_alive(f.w->planes()) < LEAST_ALIVE || 2 * kit::planes_fighting(f.w->planes()) < 32) {
      f.build();
      ++worlds;
    }
    st.ResumeTiming();
  }
  st.counters["fighting_share"] = frames == 0 ? 0.0 : static_cast<double>(fighting) / (32.0 * static_cast<double>(frames));
  st.counters["worlds"] = static_cast<double>(worlds);
  st.counters["stand_ins"] = f.stand_ins;
}
VRNH_BENCHMARK(BM_dogfight_frame_16_vs_16)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_dogfight
#endif
