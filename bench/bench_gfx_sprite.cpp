// The bitmap library on the synthetic program of the test kit: screen-sized
// rotated, scaled and quadrilateral draws of one frame, a 64 x 64 SCN
// sprite, and bmp_to_scn of a 64 KB set. Budget: the rotated sprite under
// 2 ms a screen.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <random>

#include "dos/res_bitmap.h"
#include "dos/scn_encode.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_sprite.h"
#include "kit/kit_bitmap.h"
#include "world/fixed_math.h"

namespace bench_gfx_sprite {

namespace {

using namespace kit;

Picture busy(int w, int h) {
  std::mt19937 rng(5);
  return picture(w, h, [&](int, int) { return rng() % 4 ? static_cast<uint8_t>(32 + rng() % 16) : 0; });
}

struct Bench {
  BitmapGame g;
  Bench() {
    set_blk16(DRV_PAGE_WRITE, 0xA400);
    set_clip(0, 0, 319, 199);
    for (uint32_t i = 0; i <= 1024; ++i) {
      // A plain ramp: the draws' cost does not depend on the values.
      lin_wr16(KV_MATHS_BASE + static_cast<uint16_t>(KV_COS_TABLE + 2 * i), static_cast<uint16_t>(0x4000 - 16 * i));
    }
  }
};

void BM_ScaledScreen(benchmark::State& state) {
  Bench b;
  const uint16_t f = frame_of(plant_raw_set({busy(80, 50)}), 0);
  for (auto _ : state) gfx_sprite_scaled(f, 0, 0, 0, 320, 200);
}
VRNH_BENCHMARK(BM_ScaledScreen)->Unit(benchmark::kMicrosecond);

void BM_RotatedScreen(benchmark::State& state) {
  Bench b;
  const uint16_t f = frame_of(plant_raw_set({busy(80, 50)}), 0);
  for (auto _ : state) gfx_sprite_rotated(f, 160, 100, static_cast<int16_t>(state.range(0)), 320, 200, 40, 25);
}
VRNH_BENCHMARK(BM_RotatedScreen)->Arg(0)->Arg(0x1000)->Unit(benchmark::kMicrosecond);

void BM_QuadScreen(benchmark::State& state) {
  Bench b;
  const uint16_t f = frame_of(plant_raw_set({busy(80, 50)}), 0);
  const uint16_t xs = b.g.gfx.prog().plant_words({0, 319, 319, 0});
  const uint16_t ys = b.g.gfx.prog().plant_words({0, 0, 199, 199});
  for (auto _ : state) gfx_bitmap_quad(f, xs, ys);
}
VRNH_BENCHMARK(BM_QuadScreen)->Unit(benchmark::kMicrosecond);

void BM_Scn64(benchmark::State& state) {
  Bench b;
  ds_wr16(layout_var(G_scn_run_min), 3);
  const uint16_t set = plant_raw_set({busy(64, 64)});
  bmp_to_scn(set, 16);
  const uint16_t f = frame_of(set, 0);
  for (auto _ : state) gfx_sprite_scn(f, 100, 60, 0);
}
VRNH_BENCHMARK(BM_Scn64)->Unit(benchmark::kMicrosecond);

// 16 frames of 64 x 64: 64 KB of raw pixels.
void BM_BmpToScn64K(benchmark::State& state) {
  Bench b;
  ds_wr16(layout_var(G_scn_run_min), 3);
  const std::vector<Picture> frames(16, busy(64, 64));
  for (auto _ : state) {
    state.PauseTiming();
    const uint16_t set = plant_raw_set(frames);
    state.ResumeTiming();
    bmp_to_scn(set, 16);
    state.PauseTiming();
    bmp_free(set);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16 * 64 * 64);
}
VRNH_BENCHMARK(BM_BmpToScn64K)->Unit(benchmark::kMillisecond);

}  // namespace


}  // namespace bench_gfx_sprite
#endif
