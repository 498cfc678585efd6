// The run-time library's string length and block copy over a data segment:
// the routines behind every text the system reads or builds in the DOS
// programs' memory.
#include "bench_scope.h"

#include "core/mem.h"
#include "dos/rtl_string.h"

namespace bench_rtl_string {

namespace {

void enter_segment() {
  mem_init_machine();
  cur_dgroup = 0x1000;
  dg_sp = 0;
}

// Strings of 8 to 71 bytes one after another across the segment.
void BM_RtlStrlen(benchmark::State& state) {
  enter_segment();
  uint32_t off = 0, strings = 0;
  while (off + 80 < 0x10000) {
    const uint32_t len = 8 + (strings * 13) % 64;
    rtl_memset(static_cast<uint16_t>(off), 'a', static_cast<uint16_t>(len));
    ds_wr8(static_cast<uint16_t>(off + len), 0);
    off += len + 1;
    ++strings;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    uint32_t at = 0;
    for (uint32_t i = 0; i < strings; ++i) {
      const uint16_t n = rtl_strlen(static_cast<uint16_t>(at));
      at += n + 1u;
      bytes += n + 1;
    }
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(bytes);
}
VRNH_BENCHMARK(BM_RtlStrlen);

// Copies of the given size from the lower to the upper half of the segment.
void BM_RtlMemcpy(benchmark::State& state) {
  enter_segment();
  const auto n = static_cast<uint16_t>(state.range(0));
  int64_t bytes = 0;
  for (auto _ : state) {
    for (uint32_t off = 0; off + n <= 0x8000; off += n) {
      rtl_memcpy(static_cast<uint16_t>(0x8000 + off), static_cast<uint16_t>(off), n);
      bytes += n;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes);
}
VRNH_BENCHMARK(BM_RtlMemcpy)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

}  // namespace bench_rtl_string
