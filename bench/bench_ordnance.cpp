// The ordnance step: ordnance_update over a full pool of 42 items, with a
// class whose update does nothing (the pool's own walk, event drain and
// removal list). Goal: the whole step, bullets against 40 planes, under
// 50 us of the 1 ms simulation step.
#ifdef VRNH_BENCH_HAS_KIT
#include <benchmark/benchmark.h>

#include "core/mem.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_synth.h"
#include "sim/ordnance.h"

namespace bench_ordnance {

namespace {

uint32_t idle_update(const uint16_t*, unsigned) { return 0; }

void BM_ordnance_update_42_idle_items(benchmark::State& st) {
  kit::SynthFlight f;
  kit::OrdnanceMission m{f, {}};
  const far_ptr idle = f.register_routine(0x7F20'0000, idle_update);
  const uint16_t cls = weapon_class_register(idle, 0);
  for (int i = 0; i < 42; ++i) m.spawn(cls, 1);
  for (auto _ : st) ordnance_update();
  st.counters["items"] = static_cast<double>(m.live().size());
}
BENCHMARK(BM_ordnance_update_42_idle_items);

}  // namespace

}  // namespace bench_ordnance
#endif
