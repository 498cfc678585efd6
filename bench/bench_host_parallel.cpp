// The worker pool's cost per batch: host_parallel with items that do
// almost nothing, by batch size, back to back and after an idle spell.

#include "bench_scope.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/host/host.h"

namespace bench_host_parallel {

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
VRNH_BENCHMARK(BM_ParallelBatch)->Arg(1)->Arg(16)->Arg(200)->Arg(4096)->UseRealTime();

// One batch after the pool has been idle for a while (its workers asleep),
// as when a frame's batches are far apart: only the batch is timed. 250
// batches: the library's own rule (half a second of timed batches) would
// take tens of thousands, each after its 2 ms of sleep, minutes in all.
void BM_ParallelBatchAfterIdle(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::atomic<int64_t> sum{0};
  auto add = [](int i, void* p) { static_cast<std::atomic<int64_t>*>(p)->fetch_add(i, std::memory_order_relaxed); };
  host_parallel(count, add, &sum);  // the pool is started outside the timing
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto t0 = std::chrono::steady_clock::now();
    host_parallel(count, add, &sum);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  benchmark::DoNotOptimize(sum.load());
  state.SetItemsProcessed(state.iterations() * count);
}
VRNH_BENCHMARK(BM_ParallelBatchAfterIdle)->Arg(16)->Arg(200)->Iterations(250)->UseManualTime();

}  // namespace

}  // namespace bench_host_parallel
