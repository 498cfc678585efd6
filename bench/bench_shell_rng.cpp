// The shell's random generator: seeding with 1023, the most draws a seeding
// replays (aim well under 50 us). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "campaign/shell_rng.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"

namespace bench_shell_rng {

namespace {

void BM_ShellRngSeed1023(benchmark::State& state) {
  kit::LmGame g;
  kit::plant_lm_seed_table(kit::lm_cal_seed_words());
  for (auto _ : state) {
    lm_rng_seed(1023);
    benchmark::DoNotOptimize(rng_count());
  }
}
VRNH_BENCHMARK(BM_ShellRngSeed1023);

}  // namespace

}  // namespace bench_shell_rng
#endif
