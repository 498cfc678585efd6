// Spotting: spotting_update over 40 planes in ten elements of four, five
// on each side, spread so that every element has candidates, in steady
// flight (the countdowns running, looks due now and then, forgetting
// steps every 128 units). Goal: well under 100 us per frame, inside the
// 200 us of executive, spotting and gunnery together.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_spotting.h"
#include "kit/kit_synth.h"
#include "sim/elements.h"

namespace bench_spotting {

namespace {

void BM_spotting_update_40_planes(benchmark::State& st) {
  // The 40 planes' records (338 bytes each with their orientation, block
  // and scratch) fill the mission arena; their pilots' and aircraft
  // records are planted below the heap.
  kit::SynthFlight f{{.arena_bytes = 0x3600, .heap_at = 0xC400}};
  std::vector<kit::FlightPlan> plans;
  for (int i = 0; i < 10; ++i) plans.push_back({.kind = 0, .members = 4, .side = static_cast<uint8_t>(i & 1)});
  kit::SpotWorld w(f, plans);
  for (int i = 0; i < 10; ++i)
    for (int m = 0; m < 4; ++m)
      kit::SpotWorld::place(w.member(i, m), 15000 * (i % 4) + 400 * m, 15000 * (i / 4), 3000,
                            static_cast<uint16_t>(0x1800 * i));
  elements_init();
  uint32_t t = 0;
  for (int k = 0; k < 64; ++k) {
    w.set_sim_time(t += 256);
    spotting_update();
  }
  for (auto _ : st) {
    w.set_sim_time(t += 256);
    benchmark::DoNotOptimize(spotting_update());
  }
  elements_free();
}
VRNH_BENCHMARK(BM_spotting_update_40_planes);

}  // namespace

}  // namespace bench_spotting
#endif
