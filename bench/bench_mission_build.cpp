// Quick missions built and written as the shell does before a flight:
// mission_build then script_write to the game folder, then the model's
// waypoint blocks freed. Type 0, a duel with an ace, continues the
// generator; type 1, a squadron dogfight, reseeds from a new seed word
// each time, so every geometry occurs. Reported, not enforced: well over
// 1,000 missions a second of each.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/ranks.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strings.h"

namespace bench_mission_build {

namespace {

void BM_MissionBuildDuelWithAnAce(benchmark::State& state) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmdf_duel_world(g, mc);
  kit::lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT",
                          kit::lm_rank_file({{"A0", static_cast<uint8_t>(kit::LMC_SERVICE_A), 0, 0},
                                             {"B0", static_cast<uint8_t>(kit::LMC_SERVICE_B), 0, 0}}));
  kit::plant_script_writer(g);
  for (auto _ : state) {
    mission_build(MT_DUEL_ACE, kit::LMDF_ACE_POSTED, MODE_QUICK);
    script_write(0);
    lm_mission_free_3164();
  }
  state.SetItemsProcessed(state.iterations());
  kit::lmdf_duel_close();
}
VRNH_BENCHMARK(BM_MissionBuildDuelWithAnAce);

void BM_MissionBuildSquadronDogfight(benchmark::State& state) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmdf_squadron_world(g, mc);
  kit::plant_script_writer(g);
  uint16_t seed = 0;
  for (auto _ : state) {
    ds_wr16(LM_SEED_WORD, static_cast<uint16_t>(++seed % 1000 + 1));
    mission_build(MT_DUEL_SQUADRON, kit::LMC_SERVICE_A, MODE_QUICK);
    script_write(0);
    lm_mission_free_3164();
  }
  state.SetItemsProcessed(state.iterations());
  wd_close();
}
VRNH_BENCHMARK(BM_MissionBuildSquadronDogfight);

}  // namespace

}  // namespace bench_mission_build
#endif
