// The memory accessors against a plain array read, and an idle host pump.
#include "bench_scope.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/mem.h"

namespace bench_core {

namespace {

constexpr uint32_t SPAN = 0x10000;

void BM_PlainArrayRead16(benchmark::State& state) {
  std::vector<uint8_t> plain(SPAN + 2, 1);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t off = 0; off < SPAN; off += 2) {
      uint16_t v;
      // Copying through memcpy is the well-defined way to read 16 bits from a byte array, and
      // compilers turn it into a plain load.
      std::memcpy(&v, plain.data() + off, 2);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  // One pass makes 0x10000 / 2 = 32768 reads; counting items this way lets the accessors be
  // compared per access.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (SPAN / 2));
}
VRNH_BENCHMARK(BM_PlainArrayRead16);

void BM_DataSegmentRead16(benchmark::State& state) {
  // ds_rd16 reads relative to the current data segment, so one is chosen before the loop.
  cur_dgroup = 0x4000;
  uint32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t off = 0; off < SPAN; off += 2) sum += ds_rd16(static_cast<uint16_t>(off));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (SPAN / 2));
}
VRNH_BENCHMARK(BM_DataSegmentRead16);

void BM_LinearRead16(benchmark::State& state) {
  uint32_t sum = 0;
  for (auto _ : state) {
    // The same number of reads as above, but from linear addresses 0x20000 to 0x2FFFE, with no
    // segment involved.
    for (uint32_t a = 0x20000; a < 0x20000 + SPAN; a += 2) sum += lin_rd16(a);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (SPAN / 2));
}
VRNH_BENCHMARK(BM_LinearRead16);

void BM_FarWrite16(benchmark::State& state) {
  for (auto _ : state) {
    for (uint32_t off = 0; off < SPAN; off += 2) fp_wr16(0x3000, static_cast<uint16_t>(off), static_cast<uint16_t>(off));
    // The writes yield no value to keep, so the memory itself is marked as observed; otherwise the
    // stores could be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (SPAN / 2));
}
VRNH_BENCHMARK(BM_FarWrite16);

// host_pump with nothing due: no tick, no frame source, and the sleep cut
// to nothing by a clock that stands still between ticks.
void BM_HostPumpIdle(benchmark::State& state) {
  // Set before host_init so that SDL finds the dummy drivers when it starts, and no display or
  // sound device is needed.
  setenv("SDL_VIDEO_DRIVER", "dummy", 1);
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  host_test_set_clock([] { return uint64_t{1'000'000'000}; }, [](uint64_t) {});
  if (!host_init(".", 1, false, true)) {
    state.SkipWithError("host_init failed");
    return;
  }
  for (auto _ : state) host_pump();
  host_shutdown();
  host_test_set_clock(nullptr, nullptr);
}
// With a fixed count the library makes no trial runs to find one, so the host is not started again
// for each trial.
VRNH_BENCHMARK(BM_HostPumpIdle)->Iterations(20000);

}  // namespace

}  // namespace bench_core
