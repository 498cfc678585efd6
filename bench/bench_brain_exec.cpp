// The brain executive's own overhead: world_ai_update over 40 planes in 10
// flights whose states have trivial handlers (act, steer, think), with the
// routines outside the brain module doing nothing. Goal: at most 20 us per
// frame of the 1 ms simulation step.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/brain_exec_test.h"

namespace bench_brain_exec {

namespace {

uint32_t trivial(const uint16_t*, unsigned) { return 0; }

void BM_world_ai_update_40_planes(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  const ai_outside saved = ai_outside_set(kit::quiet_outside());
  std::vector<kit::FlightPlan> plans;
  for (int i = 0; i < 10; ++i) plans.push_back({.kind = 0, .members = 4, .side = static_cast<uint8_t>(i & 1)});
  kit::BrainWorld w(f, plans);
  const far_ptr h = f.register_routine(0x0EA0'0000, trivial);
  const uint16_t s = f.plant(std::vector<uint8_t>(20, 0));
  kit::plant_state(s, {.period = 2000, .steer = h, .act = h, .think = h});
  class_reset();
  for (int i = 0; i < 10; ++i)
    for (int m = 0; m < 4; ++m) brain_set_state(static_cast<uint16_t>(w.member(i, m) + 74), s);
  for (auto _ : st) world_ai_update();
  ai_outside_set(saved);
}
VRNH_BENCHMARK(BM_world_ai_update_40_planes);

}  // namespace

}  // namespace bench_brain_exec
#endif
