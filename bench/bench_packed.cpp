// Decoding packed bodies through the file layer (no volume open: a
// run-time stream over a file of the game folder) into far memory, in the
// 32000-byte pieces that a skip uses: LZW and run-length, in unpacked bytes
// per second.
#include "bench_scope.h"

#include "dos/packed.h"
#include "dos/volume.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "kit/kit_chunk.h"
#include "kit/kit_chunk_prog.h"

namespace bench_packed {

namespace {

constexpr uint32_t UNPACKED = 1 << 20;
constexpr uint16_t PIECE = 32000;

void decode(benchmark::State& state, uint8_t method) {
  kit::ChunkGame g;
  const kit::Bytes data = kit::sample_bytes(UNPACKED, 9);
  const kit::Bytes body =
      kit::packed_body(method, UNPACKED, method == PK_LZW ? kit::lzw_encode(data) : kit::rle_encode(data));
  g.put_file("BODY.DAT", body);
  const uint16_t h = my_fopen(g.str("BODY.DAT"), g.str("rb"));
  const int16_t s = h ? g.pk(h, static_cast<int32_t>(body.size())) : -1;
  if (s < 0) {
    state.SkipWithError("the body does not open");
    return;
  }
  const far_ptr buf = g.far_buf(PIECE);
  for (auto _ : state) {
    pk_seek(s, 0, 0);
    uint32_t total = 0;
    for (int16_t got; (got = pk_read(s, buf, PIECE)) > 0;) total += static_cast<uint32_t>(got);
    if (total != UNPACKED) {
      state.SkipWithError("short decode");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * UNPACKED);
  state.counters["ratio"] = static_cast<double>(body.size()) / UNPACKED;
  pk_close(s);
}

void BM_PkReadLzw(benchmark::State& state) { decode(state, PK_LZW); }
void BM_PkReadRunLength(benchmark::State& state) { decode(state, PK_RLE); }
VRNH_BENCHMARK(BM_PkReadLzw)->Unit(benchmark::kMillisecond);
VRNH_BENCHMARK(BM_PkReadRunLength)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_packed
#endif
