// The missions self-test's generation matrix and round trips at the
// default eight seeds on the kit's world of two services: 8 x (1 + 8 x 2)
// missions built, written and copied with their trace files, and three
// ready-made files read and written back, per iteration. Reported, not
// enforced: a whole matrix well under a second (about half a second on
// the development machine).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "campaign/missions_test.h"
#include "kit/kit.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_missions_test.h"

namespace bench_missions_test {

namespace {

void BM_MissionsSelfTestMatrix(benchmark::State& state) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  kit::add_missions_test(mc);
  mc.install(g);
  kit::missions_test_prepare(g, mc);
  kit::put_lmmt_ready_files(g);
  missions_prepare();
  const kit::TempDir out;
  setenv("VRNH_SEEDS", "8", 1);
  int status = 0;
  for (auto _ : state) status |= run_missions(out.str());
  unsetenv("VRNH_SEEDS");
  std::fflush(stdout);
  if (status != 0) state.SkipWithError("the self-test failed");
  state.SetItemsProcessed(state.iterations() * 8 * (1 + 8 * kit::LMMT_SERVICES));
}
VRNH_BENCHMARK(BM_MissionsSelfTestMatrix)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_missions_test
#endif
