// Composition of the shown VGA page into the host frame (--classic), for a
// picture that changed since the last composition and for one that did not.
// Presenting must never cost the game a frame: aim well under 1 ms.
#include "bench_scope.h"

#include <cstdint>
#include <vector>

#include "dos/vga.h"
#include "enhanced/enhanced.h"

namespace bench_vga {

namespace {

// Mode 13h unchained, every pixel of the first page and the DAC set; the
// start address and pan as given (FFF0h with a pan makes every row wrap).
void card_with_picture(uint16_t start, int pan) {
  enh_init(false, 1, 1, false);
  vga_init();
  vga_set_mode(0x13);
  vga_set_unchained();
  uint8_t* v = vga_vram();
  for (uint32_t i = 0; i < 64000; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 320);
  vga_out(0x3C8, 0);
  for (int i = 0; i < 768; ++i) vga_out(0x3C9, static_cast<uint8_t>(i * 5));
  vga_outw(0x3D4, static_cast<uint16_t>((start & 0xFF00) | 0x0C));
  vga_outw(0x3D4, static_cast<uint16_t>((start & 0x00FF) << 8 | 0x0D));
  vga_in(0x3DA);
  vga_out(0x3C0, 0x33);
  vga_out(0x3C0, static_cast<uint8_t>(pan << 1));
}

void BM_ComposeUnchanged(benchmark::State& state) {
  card_with_picture(static_cast<uint16_t>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint32_t> dest(320 * 200);
  compose(dest.data());
  for (auto _ : state) benchmark::DoNotOptimize(compose(dest.data()));
}
VRNH_BENCHMARK(BM_ComposeUnchanged)->Args({0, 0})->Args({0xFFF0, 3})->Unit(benchmark::kMicrosecond);

void BM_ComposeChanged(benchmark::State& state) {
  card_with_picture(static_cast<uint16_t>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint32_t> dest(320 * 200);
  uint8_t* v = vga_vram();
  const uint32_t shown = uint32_t{static_cast<uint16_t>(state.range(0))} * 4 + 1000;
  for (auto _ : state) {
    ++v[shown % VGA_VRAM_BYTES];  // one shown pixel differs each time
    benchmark::DoNotOptimize(compose(dest.data()));
  }
}
VRNH_BENCHMARK(BM_ComposeChanged)->Args({0, 0})->Args({0xFFF0, 3})->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_vga
