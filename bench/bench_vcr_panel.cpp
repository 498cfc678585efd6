// The tape player's panel poll and its fast forward, on the player's rig
// (the seam recorder fakes the step and the drawing, so the figures are
// the player's own work plus the recorder's logging): one poll that
// dispatches a typed view command, queues its event and redraws a dirty
// item; and fast forward over a 2000-frame tape, reported as frames per
// second. Reported, not enforced: the poll runs inside the simulation
// step, so aim well under 50 us.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "flight/vcr_play.h"
#include "flight/vcr_ui.h"
#include "kit/kit_vcr_panel.h"

namespace bench_vcr_panel {

namespace {

constexpr int FF_FRAMES = 2000;

void BM_VcrPollPanelDispatch(benchmark::State& state) {
  kit::PanelRig r(100, 8);
  r.texts({});
  vcr_panel_show();
  vcr_panel_poll_on();
  uint16_t typed = 0;
  r.rec().on("view_input", [&] {
    const auto view = static_cast<uint16_t>(r.rec().last_args().at(0));
    ds_wr16(view, typed);
  });
  r.rec().on("input_poll", [&] {
    const auto raw = static_cast<uint16_t>(r.rec().last_args().at(0));
    ds_wr8(static_cast<uint16_t>(raw + 27), static_cast<uint8_t>(typed));
  });
  for (auto _ : state) {
    typed = static_cast<uint16_t>(typed % 40 + 1);
    panel_item_dirty(13);
    vcr_poll_panel();
    vcr_queue_reset();
    state.PauseTiming();
    r.rec().clear();
    state.ResumeTiming();
  }
}
VRNH_BENCHMARK(BM_VcrPollPanelDispatch)->Unit(benchmark::kMicrosecond);

void BM_VcrFastForwardFrames(benchmark::State& state) {
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      kit::PanelRig r(FF_FRAMES);
      vcr_prime();
      state.ResumeTiming();
      benchmark::DoNotOptimize(vcr_mode_ff());
      frames += r.played();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
VRNH_BENCHMARK(BM_VcrFastForwardFrames)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_vcr_panel
#endif
