// The computer pilots' frame: world_ai_update (its gunnery pass included)
// and spotting_update for a 40-plane mission in cruise, ten flights of
// four (five on each side) orbiting their homes 40000 apart, so that the
// flight task states steer and fly every plane, every element has
// candidates to look at and nobody fights. Goal: well under 200 us per
// frame for executive, spotting and gunnery together.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "core/mem.h"
#include "kit/kit_pilots_world.h"
#include "sim/brain_exec.h"
#include "sim/elements.h"
#include "sim/ordnance.h"

namespace bench_pilots {

namespace {

void BM_pilots_frame_40_planes_cruise(benchmark::State& st) {
  kit::PilotsWorld w({.flights = 10, .members = 4, .engage = false});
  for (int k = 0; k < 64; ++k) kit::PilotsWorld::frame();
  for (auto _ : st) {
    world_ai_update();
    benchmark::DoNotOptimize(spotting_update());
    ds_wr32(KV_SIM_TIME, ds_rd32(KV_SIM_TIME) + 256);
  }
}
VRNH_BENCHMARK(BM_pilots_frame_40_planes_cruise);

}  // namespace

}  // namespace bench_pilots
#endif
