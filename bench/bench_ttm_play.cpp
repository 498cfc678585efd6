// The shell's frame player beside the interpreter alone, on the synthetic
// mission shell of the test kit: one busy frame (50 drawing instructions)
// run by ttm_run with its upd_flush, and the same frame played by ttm_play
// (delay 0, a skip callback that goes on), which adds the page flip and
// the skip call. Reported, not enforced: the difference is the player's
// overhead per frame.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "core/codeptr.h"
#include "core/prog.h"
#include "gfx/gfx_driver.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ttm.h"
#include "shell/simshell.h"

namespace bench_ttm_play {

namespace {

using namespace kit;

uint16_t u(int v) { return static_cast<uint16_t>(v); }

uint32_t go_on(const uint16_t*, unsigned) { return 1; }
constexpr far_ptr GO_ON = make_far(0x7F20, 0x0000);

// The shell with the busy frame loaded; false when it did not load.
bool load_busy(TtmGame& g) {
  clip_off();
  plant_flush_pairs({{DRV_PAGE_BACK, DRV_PAGE_FRONT}});
  TtmScript s;
  s.op(0x2002, {9, 12}).delay(0);
  for (int i = 0; i < 10; ++i) {
    s.op(0xA104, {u(10 + 25 * i), u(10 + 3 * i), 20, 15});
    s.op(0xA114, {u(12 + 25 * i), u(40 + 3 * i), 18, 12});
    s.op(0xA0A4, {u(5 * i), 80, u(300 - 7 * i), u(120 + i)});
    s.op(0xA404, {u(20 + 28 * i), 140, 20, 20});
    s.op(0xA002, {u(3 + 30 * i), 190});
  }
  s.end_frame();
  return ttm_load(g.file("BUSY.TTM", ttm_file(s))) == 1 && ttm_index(0) == 1;
}

void BM_ShellTtmRunFrame(benchmark::State& state) {
  TtmGame g{{.id = PROG_LM}};
  if (!load_busy(g)) {
    state.SkipWithError("the script did not load");
    return;
  }
  for (auto _ : state) {
    ttm_run(0);
    upd_flush(0);
  }
  upd_free_lists();
}
VRNH_BENCHMARK(BM_ShellTtmRunFrame)->Unit(benchmark::kMicrosecond);

void BM_ShellTtmPlayFrame(benchmark::State& state) {
  TtmGame g{{.id = PROG_LM}};
  codeptr_register_abs(GO_ON, go_on);
  if (!load_busy(g)) {
    state.SkipWithError("the script did not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ttm_play(0, 1, GO_ON));
  upd_free_lists();
}
VRNH_BENCHMARK(BM_ShellTtmPlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_ttm_play
#endif
