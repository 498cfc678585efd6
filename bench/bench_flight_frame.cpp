// One whole drawn frame of the flight program (kv_draw_frame) over a busy
// synthetic scene at 320 x 200: the effects, the shadows, the gun flashes,
// the real renderer, the palette effects and the present, with the cockpit,
// message, landing-signal, radio-menu and quit layers (not built yet) as
// empty stand-ins. 150 statics, 34 planes and 6 ships, 40 effects.
// Goal: well below 5 ms (the whole frame's budget with input and step).
// Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "flight/frame_draw.h"
#include "flight/kv_seam.h"
#include "kit/kit_frame.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_scene.h"
#include "world/fx_pool.h"
#include "world/scene.h"

namespace bench_flight_frame {

namespace {


void BM_KvDrawFrameBusy(benchmark::State& state) {
  kit::FrameGame g{kit::busy_scene_world()};
  g.set_eye({0, 0, 800});
  kit::add_busy_traffic(g);
  kit::spawn_busy_effects(g);
  scene_force_rebuild();
  kit::quiet_shell_layers();
  ds_wr32(KV_STEP_COUNT, 0);
  for (auto _ : state) benchmark::DoNotOptimize(kv_draw_frame(0, 1));
  kv_seam_reset();
}
VRNH_BENCHMARK(BM_KvDrawFrameBusy)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flight_frame
#endif
