// Quick patrols, sweeps and scrambles built and written as the shell does
// before a flight: mission_build then script_write to the game folder,
// then the model's waypoint blocks freed, a new seed word each time (so
// every number of enemy flights, route and raid occurs). Reported, not
// enforced: the aim is 1,000 missions a second of each type; on the kit's
// game folder they make about 250-330 a second, most of the time spent in
// the host's lookups of the DOS names of the files every mission opens
// (quick-mission files of each module, world-position files, tables).
#include <benchmark/benchmark.h>

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_patrols.h"

namespace bench_patrols {

namespace {

void BM_MissionBuildPatrols(benchmark::State& state) {
  const auto type = static_cast<int16_t>(state.range(0));
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmpt_world(g, mc, type);
  uint16_t seed = 0;
  for (auto _ : state) {
    ds_wr16(LM_SEED_WORD, static_cast<uint16_t>(++seed % 1000 + 1));
    mission_build(type, kit::LMC_SERVICE_A, MODE_QUICK);
    script_write(0);
    lm_mission_free_3164();
  }
  state.SetItemsProcessed(state.iterations());
  wd_close();
}
BENCHMARK(BM_MissionBuildPatrols)->Arg(MT_PATROL)->Arg(MT_SWEEP)->Arg(MT_SCRAMBLE);

}  // namespace

}  // namespace bench_patrols
#endif
