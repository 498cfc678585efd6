// The flood fill on the synthetic program of the test kit: a full-screen
// fill of an empty page (one span per row), and of a page of scattered
// blocks that split the rows into runs. Reported, not enforced: a
// full-screen fill should stay well under 5 ms.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "gfx/gfx_driver.h"
#include "gfx/gfx_flood.h"
#include "gfx/gfx_prim.h"
#include "kit/kit_gfx.h"

namespace bench_gfx_flood {

namespace {

using namespace kit;

void BM_FullScreenFlood(benchmark::State& state) {
  GfxGame g;
  set_clip(0, 0, 319, 199);
  if (state.range(0) == 1) {
    // Blocks of colour 15 every 16 x 10 pixels.
    set_blk8(DRV_FILL_ON, 1);
    set_blk8(DRV_FILL_COL, 15);
    set_blk8(DRV_DRAW_COL, 15);
    for (int16_t y = 3; y < 200; y = static_cast<int16_t>(y + 10))
      for (int16_t x = 5; x < 320; x = static_cast<int16_t>(x + 16)) gfx_rect(x, y, 6, 4);
  }
  uint8_t c = 1;
  for (auto _ : state) {
    gfx_flood(0, 0, c);
    c = c == 1 ? 2 : 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
VRNH_BENCHMARK(BM_FullScreenFlood)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_gfx_flood
#endif
