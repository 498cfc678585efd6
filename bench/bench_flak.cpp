// Anti-aircraft fire: flak_fire_all over 30 ground sites (three slots each,
// the four heavy kinds and light guns) spread 3000 apart under two enemy
// planes, one at 4000 for the heavy guns and one at 1500 for the light
// ones, and 4 ships of three guns (two heavy, one light) of three slots.
// The ordnance pool is emptied every 4 calls (untimed), so bursts and
// shots keep finding room; the items it held give the counter of bursts
// and shots fired per call. Goal: well under 50 us per call.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_flak.h"
#include "sim/flak.h"
#include "sim/ordnance.h"
#include "world/elem_pool.h"

namespace bench_flak {

namespace {

kit::FlakTables bf_tables() {
  kit::FlakTables t;
  t.ceiling = {10000, 10000, 10000, 10000};
  t.reach = {20000, 20000, 20000, 20000};
  t.lead = {10, 20, 30};
  t.spread = {200, 400, 800};
  t.damage = 40;
  t.light_base = {300, 300, 300};
  return t;
}

// Empties the ordnance pool; the items it held.
int bf_clear_pool() {
  const uint16_t pool = ds_rd16(KV_ORD_POOL);
  int n = 0;
  for (far_ptr e = pool_next(pool, 0); e != 0; e = pool_next(pool, 0), ++n) kv_pool_free_3546(pool, e);
  return n;
}

void BM_flak_fire_all_30_sites_4_ships(benchmark::State& st) {
  kit::FlakWorld w{bf_tables()};
  // Two planes fill the kit's planting room with the four ships.
  for (int i = 0; i < 2; ++i)
    w.plane({.pos = {3000 * i, 3000, i == 0 ? 4000 : 1500},
             .side = 1,
             .heading = static_cast<int16_t>(0x4000 * i),
             .forward = 60,
             .velocity = {0, 60, 0}});
  for (int s = 0; s < 4; ++s) {
    std::vector<kit::FlakWorld::ShipGun> guns;
    for (int k = 0; k < 3; ++k)
      guns.push_back({.kind = static_cast<uint8_t>(k == 2 ? FLAK_KIND_LIGHT : k + s % 2), .type = 3,
                      .at = {static_cast<int16_t>(20 * k), static_cast<int16_t>(100 * k - 200), 20}});
    w.ship({4000 * s, -6000, 0}, 0, guns);
  }
  w.ships();
  w.publish();
  std::vector<kit::FlakWorld::Site> sites;
  for (int i = 0; i < 30; ++i)
    sites.push_back({.pos = {3000 * (i % 6) - 3000, 3000 * (i / 6) - 3000, 0},
                     .slots = 3,
                     .kind = static_cast<uint8_t>(i % 5 == 4 ? FLAK_KIND_LIGHT : i % 5)});
  w.sites(sites);
  flak_set_range(256);
  int64_t n = 0, items = 0;
  for (auto _ : st) {
    flak_fire_all();
    if (++n % 4 == 0) {
      st.PauseTiming();
      items += bf_clear_pool();
      st.ResumeTiming();
    }
  }
  // Bursts and shots fired per call.
  st.counters["fired_per_call"] = n == 0 ? 0.0 : static_cast<double>(items) / static_cast<double>(n);
}
VRNH_BENCHMARK(BM_flak_fire_all_30_sites_4_ships)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flak
#endif
