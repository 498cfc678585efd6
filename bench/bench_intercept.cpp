// The intercept launch of a held flight among 40 planes in 10 flights, with
// every plane near the candidate point so that all 21 tries are made (the
// worst case). The routines it places the planes with are quiet stand-ins
// (a level move, a zero offset, no state change): this measures the
// launch's own search.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_script.h"
#include "kit/kit_synth.h"
#include "sim/game_rng.h"
#include "sim/intercept.h"
#include "sim/intercept_test.h"

namespace bench_intercept {

namespace {

uint16_t g_zero = 0;

intercept_calls quiet() {
  intercept_calls t{};
  t.point_ahead = [](uint16_t point, int16_t, int32_t n) {
    const auto y = static_cast<uint16_t>(point + 4);
    ds_wr32(y, ds_rd32(y) - static_cast<uint32_t>(n));
  };
  t.formation_offset = [](int16_t, int16_t) { return g_zero; };
  t.path_enter = [](uint16_t, uint16_t, uint16_t, uint16_t) {};
  return t;
}

void BM_launch_intercept_40_planes(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  const intercept_calls saved = intercept_calls_set(quiet());
  std::vector<kit::FlightPlan> plans;
  for (int i = 0; i < 10; ++i) plans.push_back({.kind = 0, .members = 4, .side = static_cast<uint8_t>(i & 1), .held = i == 0});
  kit::BrainWorld w(f, plans);
  g_zero = f.plant(std::vector<uint8_t>(6, 0));
  const uint16_t flight = w.flight(0);
  ds_wr32(static_cast<uint16_t>(flight + 82), make_far(cur_dgroup, f.plant(kit::group_record({.launch = 2}))));
  const uint16_t enemy = f.plant(std::vector<uint8_t>(12, 0));
  ds_wr32(enemy, 30000);
  ds_wr32(static_cast<uint16_t>(enemy + 4), 40000);
  ds_wr32(static_cast<uint16_t>(enemy + 8), 5000);
  ds_wr16(0x3714, enemy);
  ds_wr16(0x3716, f.plant(std::vector<uint8_t>(6, 0)));
  ds_wr16(0x3B09, w.member(1, 0));
  for (int i = 1; i < 10; ++i)
    for (int m = 0; m < 4; ++m) kit::BrainWorld::place(w.member(i, m), 30000 + 100 * m, 40000 - 26000 + 100 * i, 10000);
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  for (auto _ : st) launch_intercept(flight, enemy);
  intercept_calls_set(saved);
}
VRNH_BENCHMARK(BM_launch_intercept_40_planes);

}  // namespace

}  // namespace bench_intercept
#endif
