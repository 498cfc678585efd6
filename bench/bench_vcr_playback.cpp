// Unpaced playback (VRNH_VCR_FAST) of a recorded flight over the recorder's
// fake world: the player's frame, the tape's decoding, the step and the
// drawing call per played frame, without the trace file. Goal: at least
// 20,000 frames per second.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "kit/kit_vcr_harness.h"
#include "kit/kit_vcr_world.h"

namespace bench_vcr_playback {

namespace {

void BM_vcr_play_fast(benchmark::State& st) {
  kit::VcrHarness h;
  h.record("BENCH.TAP", kit::vcr_input_script(77, 2000));
  h.trace = false;
  int64_t frames = 0;
  for (auto _ : st) {
    frames += h.replay("BENCH.TAP").frames;
    h.rig().rec().clear();
  }
  st.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
VRNH_BENCHMARK(BM_vcr_play_fast)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_vcr_playback
#endif
