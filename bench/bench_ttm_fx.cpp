// The TTM dissolves over the whole screen on the synthetic program of the
// test kit, under the kit's fake clock (the 2 ms pauses cost no real time):
// the shift-register walk and its 64000 pixel copies. Reported, not
// enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "gfx/gfx_driver.h"
#include "gfx/ttm_fx.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ttm.h"

namespace bench_ttm_fx {

namespace {

using namespace kit;

void BM_FullScreenDissolve(benchmark::State& state) {
  TtmGame g;
  clip_off();
  plant_lfsr_taps();
  set_blk8(DRV_DAC_FLAG, 1);
  for (auto _ : state) {
    if (state.range(0) == 0)
      ttm_dissolve(0, 0, 320, 200);
    else
      ttm_dissolve_timed(0, 0, 320, 200, 0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
VRNH_BENCHMARK(BM_FullScreenDissolve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_ttm_fx
#endif
