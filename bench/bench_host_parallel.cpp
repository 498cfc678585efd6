// The worker pool's cost per batch: host_parallel with items that do
// almost nothing, by batch size.

#include <benchmark/benchmark.h>

#include <atomic>

#include "core/host/host.h"

namespace {

void BM_ParallelBatch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::atomic<int64_t> sum{0};
  for (auto _ : state) {
    host_parallel(
        count,
        [](int i, void* p) { static_cast<std::atomic<int64_t>*>(p)->fetch_add(i, std::memory_order_relaxed); },
        &sum);
  }
  benchmark::DoNotOptimize(sum.load());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["batches"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParallelBatch)->Arg(1)->Arg(16)->Arg(200)->Arg(4096)->UseRealTime();

}  // namespace
