// Record lookups: table_rec alternating two modules of a one-module table
// (each call swaps the other module in, reopening its file) beside the same
// lookups in a merged table (no file access). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/record_table.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"

namespace bench_record_table {

namespace {

// Modules 0 and 2 of 50 records each, id block 100: module 2 from id 150.
void bench_lookups(benchmark::State& state, uint16_t loader) {
  kit::LmGame g;
  for (int m : {0, 2}) kit::write_lm_module(g.dir(), "BEN", "DAT", m, kit::lm_tagged_module(m, 50).bytes());
  const uint16_t h =
      table_load(g.str("BEN"), g.str("DAT"), kit::LM_TAGGED_REC_BYTES, 100, loader, TC_RAW | TC_TEXTS, 0, 0, 0);
  if (h == 0) {
    state.SkipWithError("table not loaded");
    return;
  }
  int16_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table_rec(h, i));
    benchmark::DoNotOptimize(table_rec(h, static_cast<int16_t>(150 + i)));
    i = static_cast<int16_t>((i + 1) % 50);
  }
  table_free(h);
}

void BM_TableRecOneModuleSwaps(benchmark::State& state) { bench_lookups(state, TL_ONE | TL_FAR); }
VRNH_BENCHMARK(BM_TableRecOneModuleSwaps);

void BM_TableRecMerged(benchmark::State& state) { bench_lookups(state, TL_ALL | TL_FAR); }
VRNH_BENCHMARK(BM_TableRecMerged);

}  // namespace

}  // namespace bench_record_table
#endif
