// World building: scenario_build of a 40-plane mission (ten airborne
// flights of four, each with its home point), the outside calls faked
// (goal 1 ms). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "kit/kit_script.h"
#include "kit/kit_world_build.h"
#include "sim/guns_load.h"
#include "sim/object_rec.h"
#include "sim/objects.h"
#include "sim/scenario_build.h"

namespace bench_scenario_build {

namespace {

kit::Script forty_planes() {
  kit::ScriptSection planes{1, {}}, points{7, {}}, groups{5, {}};
  for (int i = 0; i < 40; ++i)
    planes.records.push_back(kit::aircraft_record({.type = static_cast<uint8_t>(i % 4),
                                                   .country = static_cast<uint8_t>(i / 20),
                                                   .pilot = static_cast<uint8_t>(i == 0 ? ',' : 9)}));
  for (int16_t f = 0; f < 10; ++f) {
    points.records.push_back(kit::waypoint_record({.kind = 0, .point = {1000 * f, 2000 * f, 5000}}));
    groups.records.push_back(kit::group_record({.kind = 0, .alt_class = 2, .heading = static_cast<uint8_t>(25 * f),
                                                .members = 4, .first = static_cast<int16_t>(4 * f), .home_wp = f,
                                                .escorted = static_cast<int16_t>(f % 5 == 0 ? -1 : f - f % 5)}));
  }
  return kit::build_script({planes, points, groups});
}

// The mission arena: the plane pool (40 records of 263 bytes) shares the
// near heap with it, so it is cut to what the build takes.
constexpr uint16_t ARENA_BYTES = 0x1800;

void BM_ScenarioBuild40(benchmark::State& state) {
  kit::BuildGame g({}, {}, ARENA_BYTES);
  kit::BuildFakes fakes;
  g.prepare(forty_planes());
  const uint16_t mark = arena_alloc(0);
  const uint32_t dos_free = mem_far_new(0xFFFFFFFF, 0);
  uint16_t used = 0;
  for (auto _ : state) {
    movers_reset();
    scenario_build();
    state.PauseTiming();
    used = static_cast<uint16_t>(arena_alloc(0) - ds_rd16(KV_ARENA_BASE));
    // What the mission's end frees of the build: the pools and the
    // player's gun-selection texts (DOS memory).
    scenario_free();
    gunlist_loadout_free();
    arena_release(mark);
    fakes.log.clear();
    state.ResumeTiming();
  }
  // arena_alloc does not check the top: a build past it wrote over the heap.
  if (used > ds_rd16(KV_ARENA_SIZE)) state.SkipWithError("the build overran the mission arena");
  if (mem_far_new(0xFFFFFFFF, 0) != dos_free) state.SkipWithError("a build and its freeing left DOS memory taken");
  state.counters["arena_used"] = used;
}
VRNH_BENCHMARK(BM_ScenarioBuild40)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_scenario_build
#endif
