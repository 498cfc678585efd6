// The tape's bit stream and Huffman tables: 64 KiB of 13-bit fields written
// through the cache and its chunked appends, then read back (aim: 20 MB/s
// or more, bytes counted once per direction); huff_build of a 2048-leaf
// table with many equal weights (aim: well under 50 ms).
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "flight/bit_stream.h"
#include "flight/huffman.h"
#include "kit/kit.h"
#include "kit/kit_tape_bits.h"

namespace bench_tape_bits {

namespace {

constexpr uint16_t CACHE = 0x4000;
constexpr uint16_t BUFFER = 0x0800;
constexpr int FIELDS = 64 * 1024 * 8 / 13;

void BM_bits_write_then_read(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  kit::TapeBitsGame g({CACHE, CACHE});
  const uint16_t name = g.f().str("B.TAP");
  const uint16_t word = g.f().plant(std::vector<uint8_t>(2, 0));
  const far_ptr wbuf = g.far_buffer(BUFFER), rbuf = g.far_buffer(BUFFER);
  for (auto _ : st) {
    const uint16_t w = bs_open(name, BS_WRITING, wbuf, BUFFER);
    for (int i = 0; i < FIELDS; ++i) {
      ds_wr16(word, static_cast<uint16_t>(i * 37));
      bs_write_bits(word, 13, w);
    }
    bs_close(w);
    const uint16_t r = bs_open(name, BS_READING, rbuf, BUFFER);
    int32_t got = 0;
    for (int i = 0; i < FIELDS; ++i) got += bs_read_bits(word, 13, r);
    bs_close(r);
    benchmark::DoNotOptimize(got);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * 2 * FIELDS * 13 / 8);
}
VRNH_BENCHMARK(BM_bits_write_then_read)->Unit(benchmark::kMillisecond);

void BM_huff_build_2048(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  kit::TapeBitsGame g;
  const uint16_t t = huff_alloc(2048);
  for (int i = 0; i < 2048; ++i) huff_add(t, static_cast<int16_t>(i - 1024), 1 + (i * 7919) % 64);
  for (auto _ : st) benchmark::DoNotOptimize(huff_build(t));
  huff_free(t);
}
VRNH_BENCHMARK(BM_huff_build_2048)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_tape_bits
#endif
