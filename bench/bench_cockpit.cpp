// One cockpit frame in view 0 on the kit's synthetic cockpit: the window
// copy from the background page before the scene and the moving parts,
// overlays and gauges after it (the scene itself and the gauges' drawing
// are measured by their own benchmarks). Reported, not enforced; a frame
// of the game is paced at 18 to 70 per second.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "core/mem.h"
#include "flight/cockpit.h"
#include "kit/kit_cockpit.h"

namespace bench_cockpit {

namespace {

void BM_CockpitFrameView0(benchmark::State& state) {
  kit::CockpitGame g;
  g.put_cockpit("HELLCAT");
  g.run([&] { cockpit_load(make_far(cur_dgroup, g.str("HELLCAT"))); });
  g.set_view(0);
  ds_wr16(KV_CP_BUILT_VIEW, -1);
  set_panel_top(199);
  g.run([] { cockpit_frame_bg(2); });
  for (auto _ : state) {
    cockpit_frame_bg(1);
    cockpit_frame_fg(1);
  }
  g.run([] { cockpit_unload(); });
}
VRNH_BENCHMARK(BM_CockpitFrameView0);

}  // namespace

}  // namespace bench_cockpit
#endif
