// my_fopen look-up across 4 volumes of 2,000 entries each (the loose-file
// tries in the game folder included): the last entry of the current volume,
// opened and closed again, and a name that no volume holds (every index
// scanned to its end).
#include "bench_scope.h"

#include <string>

#include "dos/volume.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "kit/kit_volume.h"

namespace bench_volume {

namespace {

constexpr int VOLUMES = 4;
constexpr int ENTRIES = 2000;

std::string entry_name(int v, int i) { return "V" + std::to_string(v) + "E" + std::to_string(i) + ".DAT"; }

void BM_VolumeFopen(benchmark::State& state) {
  kit::VolGame g({PROG_LM});
  for (int v = 0; v < VOLUMES; ++v) {
    kit::VolumeSpec s;
    s.keys[0] = static_cast<uint16_t>(3 + v);
    for (int i = 0; i < ENTRIES; ++i) s.files.push_back({entry_name(v, i), "entry"});
    g.volume("VOL" + std::to_string(v) + ".KSV", s);
  }
  vol_init(0, 0x4000, 0x0FFF);
  const bool hit = state.range(0) == 0;
  // Without a '.', a missing name is not tried in an extension folder.
  const uint16_t name = g.str(hit ? entry_name(0, ENTRIES - 1) : "MISSING");
  const uint16_t mode = g.str("rb");
  for (auto _ : state) {
    const uint16_t h = my_fopen(name, mode);
    if (hit != (h != 0)) {
      state.SkipWithError("unexpected look-up result");
      break;
    }
    if (h) my_fclose(h);
    benchmark::DoNotOptimize(h);
  }
  vol_shutdown();
}
VRNH_BENCHMARK(BM_VolumeFopen)->ArgName("miss")->Arg(0)->Arg(1);

}  // namespace

}  // namespace bench_volume
#endif
