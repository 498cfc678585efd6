// The real flight of the synthetic release, headless: the flight program
// from its main routine on the release mission kit's generated mission
// (start-up, the scan and build of SCRIPT.DAT, unpaced frames of the real
// flight loop and simulation step with the computer pilots flying and the
// recorder writing the tape, the results, the saved tape, the shut-down),
// its drawing real: the renderer draws the view out of the cockpit every
// frame into the emulated card. The enhanced view is set up before the
// program runs, as the game's start-up does, with the command line's
// defaults: off (--classic) or on (scale 4, aa 2, view distance 3, detail,
// haze and dots), and on without its ground dots (--no-dots-enh) or
// without their far speckle (--dots-speckle 0) to show those shares. Every
// drawn frame is also composed into the host's frame (in classic mode a
// copy of the picture; with the view on its snapshot re-rendered on the
// host's threads), as a display showing every frame would: the host
// composes at most once per display refresh, so this is the upper bound of
// that cost.
//
// 300 frames a flight (bench_scope::samples: fewer with a shorter
// --benchmark_min_time). Reported: flight seconds per wall second (an
// unpaced frame is 24 ticks of the 1193182/5041 Hz timer; goals: at least
// 20 times real time with the view off, 5 times with it on), the
// composition's median and 95th
// percentile, the ground dots' median count per composed frame, the
// snapshots the view took, and the process's peak resident memory
// (getrusage, the whole process so far: run the benchmark alone to read it
// as this run's). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "dos/vga.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_seam.h"

namespace bench_whole_game {

namespace {

constexpr int BWG_FRAMES = 300;
constexpr double BWG_TICK_HZ = 1193182.0 / 5041.0, BWG_FRAME_TICKS = 24.0;
// The flight's end through the end prompt's End button.
constexpr int BWG_EXIT_END = 2;

// The process's peak resident memory so far, in MiB (Linux gives KiB).
double bwg_peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double bwg_pct(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_whole_game_flight(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  const bool enh_on = st.range(0) != 0;
  const int64_t setting = st.range(0);
  std::vector<double> compose_ms, dots_drawn;
  uint32_t snaps = 0;
  const int frames = bench_scope::samples(BWG_FRAMES, 10);
  for (auto _ : st) {
    st.PauseTiming();
    kit::enh_start_in_place(enh_on);
    // The dots at the command line's defaults but for --no-dots-enh (2)
    // or --dots-speckle 0 (3).
    if (setting >= 2) enh_init_dots(setting == 3, 12, 8000, 100, 4096, 25, 40, 2, 60, 0, 60, 35, 8);
    kit::ReleaseMissionSpec setup;
    setup.frames = frames;
    setup.draw = true;
    auto m = std::make_unique<kit::ReleaseMission>(setup);
    int w = 0, h = 0, side = 0, w43 = 0;
    enh_frame_size(&w, &h, &side, &w43);
    std::vector<uint32_t> dest(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The picture of the frame before, composed as the next one is drawn.
    m->rec().on("kv_draw_frame", [&dest, &compose_ms, &dots_drawn, enh_on] {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(compose(dest.data()));
      compose_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (enh_on) dots_drawn.push_back(enh_rs.ndot);
    });
    const uint32_t snaps_before = enh_snap_counter;
    st.ResumeTiming();
    const kit::Stop s = m->run();
    st.PauseTiming();
    snaps += enh_snap_counter - snaps_before;
    if (!s.fatal.empty() || s.exit_code != BWG_EXIT_END) st.SkipWithError(("the flight did not end: " + s.fatal).c_str());
    if (m->polls() != frames + 3) st.SkipWithError("the flight did not fly its frames");
    m.reset();
    enh_reset();
    st.ResumeTiming();
  }
  if (enh_on && snaps == 0) st.SkipWithError("the enhanced view took no snapshot");
  st.counters["flight_s_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()) * frames *
                                                         BWG_FRAME_TICKS / BWG_TICK_HZ,
                                                     benchmark::Counter::kIsRate);
  st.counters["compose_med_ms"] = bwg_pct(compose_ms, 0.5);
  st.counters["compose_p95_ms"] = bwg_pct(compose_ms, 0.95);
  st.counters["dots_med"] = bwg_pct(dots_drawn, 0.5);
  st.counters["composes"] = static_cast<double>(compose_ms.size());
  st.counters["snapshots"] = static_cast<double>(snaps);
  st.counters["peak_rss_mib"] = bwg_peak_rss_mib();
}
// The argument: the enhanced view off (0), on (1), on without its ground
// dots (2: --no-dots-enh) or without their far speckle (3: --dots-speckle
// 0), to show those shares.
VRNH_BENCHMARK(BM_whole_game_flight)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_whole_game
#endif
