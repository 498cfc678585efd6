// The TTM interpreter and its update lists on the synthetic program of the
// test kit: one busy frame (50 drawing instructions) run into the back page
// with its upd_flush, and upd_add merging rectangles into 20 lists that
// are full already. Reported, not enforced; a displayed frame has about
// 14 ms, so aim well under 1 ms for either.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ttm.h"

namespace bench_ttm_run {

namespace {

using namespace kit;

uint16_t u(int v) { return static_cast<uint16_t>(v); }

void BM_TtmBusyFrame(benchmark::State& state) {
  TtmGame g;
  clip_off();
  plant_flush_pairs({{DRV_PAGE_BACK, DRV_PAGE_FRONT}});
  TtmScript s;
  s.op(0x2002, {9, 12});
  for (int i = 0; i < 10; ++i) {
    s.op(0xA104, {u(10 + 25 * i), u(10 + 3 * i), 20, 15});   // filled rectangle
    s.op(0xA114, {u(12 + 25 * i), u(40 + 3 * i), 18, 12});   // outline
    s.op(0xA0A4, {u(5 * i), 80, u(300 - 7 * i), u(120 + i)});  // line
    s.op(0xA404, {u(20 + 28 * i), 140, 20, 20});             // filled circle
    s.op(0xA002, {u(3 + 30 * i), 190});                      // pixel
  }
  s.end_frame();
  if (ttm_load(g.file("BUSY.TTM", ttm_file(s))) != 1 || ttm_index(0) != 1) {
    state.SkipWithError("the script did not load");
    return;
  }
  for (auto _ : state) {
    ttm_run(0);
    upd_flush(0);
  }
  upd_free_lists();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50);
}
VRNH_BENCHMARK(BM_TtmBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdAddMergeFullLists(benchmark::State& state) {
  TtmGame g;
  clip_off();
  constexpr int LISTS = UPD_LISTS, KEPT = 30;
  const auto front = static_cast<int16_t>(blk16(DRV_PAGE_FRONT)), back = static_cast<int16_t>(blk16(DRV_PAGE_BACK));
  for (auto _ : state) {
    // Twenty keys, each list full of rectangles too far apart to merge...
    for (int16_t d = 0; d < LISTS; ++d)
      for (int i = 0; i < KEPT; ++i)
        upd_add(static_cast<int16_t>(40 * (i % 8)), static_cast<int16_t>(30 * (i / 8) + d), 8, 4, UPD_COPY, back, front, d, 0);
    // ...then neighbours that merge with them.
    for (int16_t d = 0; d < LISTS; ++d)
      for (int i = 0; i < KEPT; ++i)
        upd_add(static_cast<int16_t>(40 * (i % 8) + 8), static_cast<int16_t>(30 * (i / 8) + d), 8, 4, UPD_COPY, back, front, d, 0);
    upd_free_lists();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * LISTS * KEPT);
}
VRNH_BENCHMARK(BM_UpdAddMergeFullLists)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_ttm_run
#endif
