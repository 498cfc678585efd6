// Shape tables: shape_ptr by the slot walk over 40 tables, by the flat
// directory and for EMS-held tables (the pool mapped on every lookup); the
// header accessors; loading and relocating 1 MiB of tables from chunk
// files. Reported, not enforced: aim for a directory lookup within 5 ns and
// a mapped one within 50 ns.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <random>
#include <string>
#include <vector>

#include "kit/kit_shape_table.h"
#include "world/shape_access.h"
#include "world/shape_table.h"

namespace bench_shape_table {

namespace {

constexpr int TABLES = 40;
constexpr int PER_TABLE = 10;

std::vector<int16_t> random_ids(int n) {
  std::mt19937 rng(5);
  std::vector<int16_t> ids(1024);
  for (auto& id : ids) id = static_cast<int16_t>(rng() % static_cast<unsigned>(n));
  return ids;
}

void lookups(benchmark::State& state, const std::vector<int16_t>& ids) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(shape_ptr(ids[i++ & 1023]));
  }
}

void BM_ShapePtrSlotWalk(benchmark::State& state) {
  kit::ShapeGame g;
  kit::install_tables(std::vector<kit::Bytes>(TABLES, kit::shape_table(kit::simple_shapes(PER_TABLE))));
  lookups(state, random_ids(TABLES * PER_TABLE));
}
VRNH_BENCHMARK(BM_ShapePtrSlotWalk);

void BM_ShapePtrDirectory(benchmark::State& state) {
  kit::ShapeGame g;
  kit::install_tables(std::vector<kit::Bytes>(TABLES, kit::shape_table(kit::simple_shapes(PER_TABLE))));
  shape_cache_build();
  lookups(state, random_ids(TABLES * PER_TABLE));
}
VRNH_BENCHMARK(BM_ShapePtrDirectory);

void BM_ShapePtrEms(benchmark::State& state) {
  kit::ShapeGame g;
  g.put_table("E.TBL", kit::shape_table(kit::simple_shapes(PER_TABLE)), kit::SHAPE_EMS_TAG);
  ts_init(4, 1);
  for (int16_t i = 0; i < 4; ++i) ts_load_table_h(i, g.str("E.TBL"), i);
  shape_cache_build();
  lookups(state, random_ids(4 * PER_TABLE));
}
VRNH_BENCHMARK(BM_ShapePtrEms);

void BM_HeaderAccessors(benchmark::State& state) {
  kit::ShapeGame g;
  kit::install_tables({kit::shape_table(kit::simple_shapes(PER_TABLE))});
  shape_cache_build();
  const std::vector<int16_t> ids = random_ids(PER_TABLE);
  size_t i = 0;
  for (auto _ : state) {
    const int16_t id = ids[i++ & 1023];
    benchmark::DoNotOptimize(shape_radius_world(id) + shape_flags(id) + shape_class(id));
  }
}
VRNH_BENCHMARK(BM_HeaderAccessors);

// Eight tables of about 128 KiB loaded, relocated and freed per iteration.
void BM_LoadAndRelocate1MiB(benchmark::State& state) {
  kit::ShapeGame g;
  const kit::Bytes t = kit::shape_table(kit::simple_shapes(1100));
  g.put_table("BIG.TBL", t);
  ts_init(1, 1);
  const uint16_t name = g.str("BIG.TBL");
  for (auto _ : state) {
    for (int k = 0; k < 8; ++k) {
      benchmark::DoNotOptimize(ts_load_table_far(0, name));
      ts_free_table(0);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 8 * static_cast<int64_t>(t.size()));
}
VRNH_BENCHMARK(BM_LoadAndRelocate1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_shape_table
#endif
