// Damage application of a step: 42 weapon and collision events spread over
// 40 computer planes with four-zone twin models (the busy layout, one
// flight-model record for all). The hits are too light to change a zone
// (the state stays the same from one run to the next), so every event runs
// the draws, the frame change and the zone test. Then the combined step of
// ordnance, proximity, surface impacts and damage for a combat mission of
// 40 planes and a player.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_combat.h"
#include "kit/kit_damage_events.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_synth.h"
#include "sim/fmd_rec.h"
#include "sim/damage_apply.h"
#include "sim/damage_zones.h"
#include "sim/game_rng.h"
#include "sim/impact_effects.h"

namespace bench_damage {

namespace {

constexpr int PLANES = 40;
constexpr int EVENTS = 42;

void nothing() {}

void BM_damage_apply_42_events_40_planes(benchmark::State& st) {
  kit::DamageGame d{4, {.arena_bytes = kit::SYNTH_BUSY_ARENA, .heap_at = kit::SYNTH_BUSY_HEAP_AT}};
  d.model(0, kit::plane_damage_file(0x0204, 1, 1, 0, 0, {{-200, 0, 0}, {200, 0, 0}, {0, 300, 0}, {0, -300, 0}}));
  const uint16_t fmd = d.f().plant(std::vector<uint8_t>(FMD_SIZE, 0));
  std::vector<uint16_t> planes;
  for (int i = 0; i < PLANES; ++i) planes.push_back(d.plane({.slot = 0, .fmd = fmd}));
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
VRNH_BENCHMARK(BM_damage_apply_42_events_40_planes);

// The combined step for 40 planes (19 pairs of fighters, a bomber, a
// torpedo plane) and the player's: each iteration the fighters fire (every
// second step, as the bullets' refire allows) and the four routines run.
// The bullets' damage is 1, so planes seldom go down and the load stays
// that of a running fight.
void BM_combined_step_40_planes(benchmark::State& st) {
  kit::CombatGame g{{.pairs = 19, .ships = 2, .bullet_damage = 1, .heavy_every = 100}};
  int step = 0;
  for (auto _ : st) {
    g.fire(step++);
    kit::CombatGame::step();
  }
}
VRNH_BENCHMARK(BM_combined_step_40_planes);

}  // namespace

}  // namespace bench_damage
#endif
