// The flight program from its main routine on a generated mission of four
// planes (two of each side): start-up, the scan and build of SCRIPT.DAT,
// 1000 unpaced frames of the real flight loop and simulation step with the
// computer pilots flying and the recorder writing the tape, the results,
// the saved tape and the shut-down (the drawing and the start-up's devices
// faked). Reported: flight seconds per wall second (an unpaced frame is 24
// ticks of the 1193182/5041 Hz timer). Goal: at least 20 times real time.
// Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <memory>

#include "kit/kit.h"
#include "kit/kit_release_mission.h"

namespace bench_release_mission {

namespace {

constexpr int FRAMES = 1000;
constexpr double TICK_HZ = 1193182.0 / 5041.0, FRAME_TICKS = 24.0;

void BM_release_mission_1000_frames(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  for (auto _ : st) {
    st.PauseTiming();
    kit::ReleaseMissionSpec setup;
    setup.frames = FRAMES;
    auto m = std::make_unique<kit::ReleaseMission>(setup);
    st.ResumeTiming();
    const kit::Stop s = m->run();
    benchmark::DoNotOptimize(s.exit_code);
    st.PauseTiming();
    m.reset();
    st.ResumeTiming();
  }
  st.counters["flight_s_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()) * FRAMES * FRAME_TICKS / TICK_HZ,
                                                     benchmark::Counter::kIsRate);
}
VRNH_BENCHMARK(BM_release_mission_1000_frames)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_release_mission
#endif
