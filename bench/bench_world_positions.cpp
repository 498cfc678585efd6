// wd_find_for_service over a database of 500 objects, each with three
// dated service entries: one call that walks every object (asking for a
// match past the last), as the base search does once per candidate.
// Reported, not enforced; aim well under 1 ms a call.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <vector>

#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_worldpos.h"

namespace bench_world_positions {

namespace {

constexpr int OBJECTS = 500;

void BM_WdFindForService500(benchmark::State& state) {
  kit::LmGame g;
  kit::plant_lm_worldpos_facts();
  kit::WpFile f;
  for (int i = 0; i < OBJECTS; ++i) {
    kit::WpObject o;
    o.id = static_cast<uint16_t>(i + 1);
    o.services = {{0, static_cast<int16_t>(i % 4)}, {100, static_cast<int16_t>((i + 1) % 4)}, {200, WD_ANY}};
    f.objects.push_back(o);
  }
  kit::write_lm_file(g, "BENWP.KDT", kit::worldpos_file(f));
  wd_load_database(g.str(kit::lmw_dos_name("BENWP.KDT")));
  if (wd_count() != OBJECTS) {
    state.SkipWithError("database not loaded");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(wd_find_for_service(150, 2, OBJECTS));
  wd_close();
}
VRNH_BENCHMARK(BM_WdFindForService500);

}  // namespace

}  // namespace bench_world_positions
#endif
