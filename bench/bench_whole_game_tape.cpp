// The whole game headless on the synthetic release, down the tape leg:
// intro skipped, the real main menu, the flight program's real set-up,
// tape list and player replaying a film of the recorder kits' fake world
// unpaced (VRNH_VCR_FAST), back to the shell and the quit. Reported as
// simulated flight seconds per wall second of the whole chain (the film's
// frame lengths over the 236.69 Hz timer) and as chain runs per second.
// Reported, not enforced: the whole-game goal is at least 20 times real
// time with the enhanced view off. Also reported: the process's peak
// resident memory (getrusage, the whole process so far).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <sys/resource.h>

#include <string>
#include <vector>

#include "kit/kit_release_game.h"
#include "kit/kit_release_tape.h"
#include "kit/kit_vcr_world.h"

namespace bench_whole_game_tape {

namespace {

constexpr int BWT_FILM_FRAMES = 600;
constexpr uint32_t BWT_INPUT_SEED = 7;
constexpr double BWT_TIMER_HZ = 1193182.0 / 5041.0;

void BM_WholeGameTapeChain(benchmark::State& state) {
  const kit::ReleaseFilm film = kit::release_film(1, BWT_INPUT_SEED, BWT_FILM_FRAMES);
  double ticks = 0;
  for (const kit::VcrInput& in : kit::vcr_input_script(BWT_INPUT_SEED, BWT_FILM_FRAMES)) ticks += in.ticks;
  int64_t runs = 0;
  for (auto _ : state) {
    kit::ReleaseTapePlayer player(1);
    kit::ReleaseGame g(player.flight());
    player.attach(g);
    kit::plant_release_intro(g);
    g.dir().write(kit::RELEASE_FILM_FILE, film.bytes);
    kit::ReleaseMenuShell shell(g);
    shell.press_button_by_tabs(50, 4);
    shell.quit_on_return(40);
    g.set_pump_limit(5000);
    if (g.run() != 0) state.SkipWithError("the chain did not end with status 0");
    if (player.frames_played() != film.recorded.size()) state.SkipWithError("the film was not played to its end");
    ++runs;
  }
  state.counters["sim_s_per_wall_s"] =
      benchmark::Counter(static_cast<double>(runs) * ticks / BWT_TIMER_HZ, benchmark::Counter::kIsRate);
  state.counters["chains_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  rusage bwt_usage{};
  getrusage(RUSAGE_SELF, &bwt_usage);
  state.counters["peak_rss_mib"] = static_cast<double>(bwt_usage.ru_maxrss) / 1024.0;  // Linux gives KiB
}
VRNH_BENCHMARK(BM_WholeGameTapeChain)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_whole_game_tape
#endif
