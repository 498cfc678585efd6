// Quick strike missions built and written as the shell does before a
// flight: mission_build of an anti-shipping strike or a ground attack, then
// script_write to the game folder, then the model's waypoint blocks freed;
// a new seed word each time, so patrols and escorts come and go.
// Reported, not enforced: the aim is 1,000 missions a second of each; on
// the development machine (shared, RelWithDebInfo), with the host's folder
// listings kept, about 1,000-1,450 a second (each mission loads the
// quick-mission, world-position, ship and convoy files by name and writes
// the script).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/mission_model.h"
#include "campaign/world_positions.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strikes.h"

namespace bench_strikes {

namespace {

void BM_MissionBuildStrike(benchmark::State& state) {
  const auto type = static_cast<int16_t>(state.range(0));
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmst_strike_world(g, mc, type);
  kit::plant_script_writer(g);
  uint16_t seed = 0;
  for (auto _ : state) {
    kit::lmp::build_and_write(type, kit::LMC_SERVICE_A, static_cast<uint16_t>(++seed % 1000 + 1));
  }
  state.SetItemsProcessed(state.iterations());
  wd_close();
}
VRNH_BENCHMARK(BM_MissionBuildStrike)->Arg(MT_ANTI_SHIP)->Arg(MT_GROUND);

}  // namespace

}  // namespace bench_strikes
#endif
