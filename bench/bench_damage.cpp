// Damage application of a step: 42 weapon and collision events spread over
// 10 computer planes (about as many as the synthetic program's planting area
// holds) with four-zone twin models. The hits are too light to
// change a zone (the state stays the same from one run to the next), so
// every event runs the draws, the frame change and the zone test.
#ifdef VRNH_BENCH_HAS_KIT
#include <benchmark/benchmark.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_damage_models.h"
#include "sim/damage_apply.h"
#include "sim/damage_zones.h"
#include "sim/game_rng.h"
#include "sim/impact_effects.h"

namespace bench_damage {

namespace {

constexpr int PLANES = 10;
constexpr int EVENTS = 42;

void nothing() {}

void BM_damage_apply_42_events_10_planes(benchmark::State& st) {
  kit::DamageGame d;
  d.model(0, kit::plane_damage_file(0x0204, 1, 1, 0, 0, {{-200, 0, 0}, {200, 0, 0}, {0, 300, 0}, {0, -300, 0}}));
  std::vector<uint16_t> planes;
  for (int i = 0; i < PLANES; ++i) planes.push_back(d.plane({.slot = 0}));
  kit::plant_damage_queue(d.f(), EVENTS);
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  ds_wr16(KV_CLASS_BULLET, 1);
  ds_wr16(KV_CLASS_BOMB, 2);
  ds_wr16(KV_CLASS_TORPEDO, 3);
  const far_ptr bullet = kit::plant_damage_item(d.f(), 0x0011, planes[0], {30, -200, 10});
  for (int i = 0; i < EVENTS; ++i)
    kit::queue_damage_event(i % 3 == 0 ? 0 : bullet, planes[static_cast<size_t>(i % PLANES)], 100);
  // Only the events: the fuel and engine steps are measured elsewhere.
  damage_calls.fuel_use = nothing;
  damage_calls.player_engine_update = nothing;
  for (auto _ : st) damage_apply();
  damage_calls_reset();
}
BENCHMARK(BM_damage_apply_42_events_10_planes);

}  // namespace

}  // namespace bench_damage
#endif
