// Quick escorts (type 6) and interceptions (type 7) of the generator
// world's service A, built by mission_build, written as SCRIPT.DAT and
// freed, one mission per iteration; items per second are missions per
// second. Goal: well over 1,000 missions of each type per second.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <cstdint>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_kamikaze.h"
#include "kit/kit_lm_scan_run.h"

namespace bench_escorts {

namespace {

void build_and_write(benchmark::State& st, int16_t type) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::lmk_add_world(mc, kit::lmk_kamikaze_types());
  kit::lmk_install_world(g, mc, type);
  kit::lmk_plant_writer(g);
  uint16_t seed = 1;
  for (auto _ : st) {
    ds_wr16(LM_SEED_WORD, seed);
    seed = static_cast<uint16_t>(seed % 1024 + 1);
    mission_build(type, kit::LMC_SERVICE_A, MODE_QUICK);
    benchmark::DoNotOptimize(kit::run_script_writer(g));
    lm_mission_free_3164();
  }
  st.SetItemsProcessed(st.iterations());
  wd_close();
}

void BM_escort_built_and_written(benchmark::State& st) { build_and_write(st, MT_ESCORT); }
void BM_interception_built_and_written(benchmark::State& st) { build_and_write(st, MT_INTERCEPT); }
VRNH_BENCHMARK(BM_escort_built_and_written)->Unit(benchmark::kMicrosecond);
VRNH_BENCHMARK(BM_interception_built_and_written)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_escorts
#endif
