// Quick patrols, sweeps and scrambles built and written as the shell does
// before a flight: mission_build then script_write to the game folder,
// then the model's waypoint blocks freed, a new seed word each time (so
// every number of enemy flights, route and raid occurs). Reported, not
// enforced: the aim is 1,000 missions a second of each type; on the kit's
// game folder, with the host's folder listings kept, they make about
// 1,350-1,750 a second on the development machine (RelWithDebInfo).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/mission_model.h"
#include "campaign/world_positions.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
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
    kit::lmp::build_and_write(type, kit::LMC_SERVICE_A, static_cast<uint16_t>(++seed % 1000 + 1));
  }
  state.SetItemsProcessed(state.iterations());
  wd_close();
}
VRNH_BENCHMARK(BM_MissionBuildPatrols)->Arg(MT_PATROL)->Arg(MT_SWEEP)->Arg(MT_SCRAMBLE);

}  // namespace

}  // namespace bench_patrols
#endif
