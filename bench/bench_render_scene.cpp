// The frame's 3D view of a busy synthetic scene drawn by render_scene with
// and without the fake enhanced second pass (which copies all of the
// emulated memory twice): 150 statics; 100 movers, that is 40 planes and
// ships (as many as the movers list holds) and 60 ordnance items in
// flight; 40 effects. The planes and ships fill more of the data segment
// than the kit plants by default: the scene raises the near heap's break.
// Goal: a busy frame well below 1 ms without the pass. Reported, not
// enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <optional>
#include <vector>

#include "core/mem.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"
#include "world/area_file.h"
#include "world/elem_pool.h"
#include "world/fx_pool.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"

namespace bench_render_scene {

namespace {

constexpr int ORDNANCE = 60;

void run(benchmark::State& state, bool pass) {
  kit::FrameGame g{kit::busy_scene_world()};
  g.set_eye({0, 0, 800});
  kit::add_busy_traffic(g);
  const uint16_t pool = kv_pool_create(ORDNANCE, 50);
  ds_wr16(FXS_ORDNANCE_POOL, pool);
  for (int i = 0; i < ORDNANCE; ++i) {
    const far_ptr o = pool_alloc_zero(pool);
    far_wr16(o, DT_ORDNANCE);
    for (int k = 0; k < 3; ++k)
      far_wr32(make_far(far_seg(o), static_cast<uint16_t>(far_off(o) + 4 + 4 * k)),
               static_cast<uint32_t>(k == 0 ? i * 60 - 1800 : k == 1 ? 1500 + 40 * i : 700));
  }
  const uint16_t ref = g.f().plant(std::vector<uint8_t>(12, 0));
  kit::put_lvec(ref, {0, 0, 800});
  fx_update_ref(ref);
  kit::spawn_busy_effects(g);
  scene_force_rebuild();  // as at the mission's start; later frames refresh
  std::optional<kit::FakeSecondPass> fake;
  if (pass) fake.emplace();
  for (auto _ : state) render_scene();
  state.counters["depth_list"] = ds_rd16(KV_DEPTH_COUNT);
  ds_wr16(FXS_ORDNANCE_POOL, 0);
  pool_destroy(pool);
}

void BM_RenderSceneBusy(benchmark::State& state) { run(state, false); }
void BM_RenderSceneBusySecondPass(benchmark::State& state) { run(state, true); }
VRNH_BENCHMARK(BM_RenderSceneBusy)->Unit(benchmark::kMicrosecond);
VRNH_BENCHMARK(BM_RenderSceneBusySecondPass)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_render_scene
#endif
