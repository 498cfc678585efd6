// Aircraft pick lists: acl_build over a table of 128 aircraft types (the
// most the lists can count) for each kind of filter, the drop-tank filter
// asking the ordnance table of every type. Reported, not enforced; one
// build is a screen's or a generated mission's, so well under a
// millisecond is plenty.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/stations.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_stations.h"

namespace bench_aircraft_lists {

namespace {

// 128 types over four classes and services 0-10; every third has a drop
// tank in loadout 8.
void bench_build(benchmark::State& state, uint8_t mask, uint8_t droptank) {
  kit::LmGame g;
  kit::plant_lm_aircraft_file_names();
  kit::plant_lm_aircraft_facts();
  kit::plant_lm_station_file_names();
  std::vector<kit::AircraftEntry> as = kit::lma_plain_aircraft(128);
  std::vector<kit::OrdEntry> ord(128);
  for (size_t i = 0; i < as.size(); ++i) {
    as[i].cls = static_cast<uint8_t>(i % 4);
    as[i].services = kit::lma_service_bit(static_cast<int>(i % 11));
    if (i % 3 == 0) ord[i].loadouts[7] = {{1, ORD_CODE_DROPTANK}};
  }
  kit::write_lm_module(g.dir(), kit::LMA_AIR, kit::LMC_EXT, 0, kit::aircraft_module_file(as));
  kit::write_lm_module(g.dir(), kit::LMS_ORD, kit::LMC_EXT, 0, kit::ord_module_file(ord));
  air_open();
  ord_open();
  for (auto _ : state) {
    acl_build(1, mask, 0, droptank);
    benchmark::DoNotOptimize(acl_count());
  }
  ord_close();
  air_close();
}

void BM_AclBuildEveryId(benchmark::State& state) { bench_build(state, 0, 0); }
VRNH_BENCHMARK(BM_AclBuildEveryId);

void BM_AclBuildOwnService(benchmark::State& state) { bench_build(state, ACL_OWN_SERVICE | kit::LMA_ALL_CLASSES, 0); }
VRNH_BENCHMARK(BM_AclBuildOwnService);

void BM_AclBuildSide(benchmark::State& state) { bench_build(state, kit::LMA_ALL_CLASSES, 0); }
VRNH_BENCHMARK(BM_AclBuildSide);

void BM_AclBuildAnyService(benchmark::State& state) { bench_build(state, ACL_ANY_SERVICE | kit::LMA_ALL_CLASSES, 0); }
VRNH_BENCHMARK(BM_AclBuildAnyService);

void BM_AclBuildDropTanks(benchmark::State& state) { bench_build(state, ACL_ANY_SERVICE | kit::LMA_ALL_CLASSES, 1); }
VRNH_BENCHMARK(BM_AclBuildDropTanks);

}  // namespace

}  // namespace bench_aircraft_lists
#endif
