// The brain executive over ship groups: 10 groups of 4 ships (each with its
// lead), first with trivial handlers (the executive's own overhead with the
// leads' extra act and think), then with the ship states themselves (the
// leads on a route, the ships keeping station). The routines outside the
// brain module do nothing. Goal: at most 20 us per frame of the 1 ms
// simulation step.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_ships.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/brain_exec_test.h"
#include "sim/ship_brains.h"
#include "sim/ship_brains_test.h"

namespace bench_ship_brains {

namespace {

constexpr int GROUPS = 10, SHIPS = 4;
constexpr uint16_t TYPE = 25, FORM_X = 104, BRAIN = 74;

uint32_t trivial(const uint16_t*, unsigned) { return 0; }

std::vector<kit::FlightPlan> groups() {
  std::vector<kit::FlightPlan> plans;
  for (int i = 0; i < GROUPS; ++i) plans.push_back({.kind = 1, .members = SHIPS, .side = static_cast<uint8_t>(i & 1)});
  return plans;
}

void BM_world_ai_update_ship_groups_trivial(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  const ai_outside saved = ai_outside_set(kit::quiet_outside());
  kit::BrainWorld w(f, groups());
  const far_ptr h = f.register_routine(0x0EA0'0000, trivial);
  const uint16_t s = f.plant(std::vector<uint8_t>(20, 0));
  kit::plant_state(s, {.period = 2000, .steer = h, .act = h, .think = h});
  class_reset();
  for (int g = 0; g < GROUPS; ++g) {
    brain_set_state(static_cast<uint16_t>(w.lead(g) + BRAIN), s);
    for (int m = 0; m < SHIPS; ++m) brain_set_state(static_cast<uint16_t>(w.member(g, m) + BRAIN), s);
  }
  for (auto _ : st) world_ai_update();
  ai_outside_set(saved);
}
VRNH_BENCHMARK(BM_world_ai_update_ship_groups_trivial);

uint16_t g_route = 0;

void BM_world_ai_update_ship_groups_steaming(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  const ai_outside saved = ai_outside_set(kit::quiet_outside());
  kit::ShipTypes types(f);
  types.set(0, {.turn_rate = 300, .cruise = 12, .accel = 64});
  types.set(7, {.turn_rate = 200, .cruise = 12, .accel = 64});
  kit::plant_ship_states(kit::ShipSlot::act);
  ship_classes_register();
  kit::BrainWorld w(f, groups());
  // A route point far ahead of every group: the leads never reach it.
  g_route = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(static_cast<uint16_t>(g_route + 4), 0x3FFF'FFFF);
  const ship_wp_pos_fn saved_route = ship_wp_pos_set([](uint16_t) { return g_route; });
  class_reset();
  for (int g = 0; g < GROUPS; ++g) {
    const auto x0 = static_cast<int32_t>(g * 40000);
    kit::ship_put(w.lead(g), x0, 0, 0, 0);
    ship_brain_init(w.lead(g));
    for (int m = 0; m < SHIPS; ++m) {
      const uint16_t s = w.member(g, m);
      ds_wr8(static_cast<uint16_t>(s + TYPE), 7);
      ds_wr32(static_cast<uint16_t>(s + FORM_X), static_cast<uint32_t>(m * 3000 - 4500));
      kit::ship_put(s, x0 + m * 3000 - 4500, 0, 0, 0);
      ship_brain_init(s);
    }
  }
  for (auto _ : st) world_ai_update();
  ship_wp_pos_set(saved_route);
  ai_outside_set(saved);
}
VRNH_BENCHMARK(BM_world_ai_update_ship_groups_steaming);

}  // namespace

}  // namespace bench_ship_brains
#endif
