// The frame's 3D view of a busy synthetic scene: 150 statics, 100 planes
// and ships, 40 effects, drawn by render_scene with and without the fake
// enhanced second pass (which copies all of the emulated memory twice).
// Goal: a busy frame well below 1 ms without the pass. Reported, not
// enforced.
#include <benchmark/benchmark.h>

#ifdef VRNH_BENCH_HAS_KIT
#include <optional>
#include <vector>

#include "core/mem.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"
#include "world/fx_pool.h"
#include "world/render_scene.h"

namespace {

kit::SceneWorld busy_world() {
  kit::SceneWorld w;
  for (int i = 0; i < 4; ++i) w.shapes.push_back(kit::scene_shape(static_cast<int16_t>(20 + 30 * i)));
  w.misc_types = {{0, 1}};
  for (int i = 0; i < 150; ++i)
    w.statics.push_back({.id = static_cast<uint16_t>(i % 4), .pos = {(i % 15) * 900 - 6000, (i / 15) * 900 + 500, 0}});
  return w;
}

void run(benchmark::State& state, bool pass) {
  kit::FrameGame g{busy_world()};
  kit::DrawRecorder rec;
  g.set_eye({0, 0, 800});
  for (int i = 0; i < 100; ++i) {
    const kit::V3 pos = {(i % 10) * 700 - 3500, (i / 10) * 1500 + 1000, 600 + 10 * i};
    if (i % 10 == 9)
      g.add_ship({pos[0], pos[1], 0}, 1);
    else
      g.add_plane(pos, 0);
  }
  g.publish_lists();
  const uint16_t ref = g.f().plant(std::vector<uint8_t>(12, 0));
  kit::put_lvec(ref, {0, 0, 800});
  fx_update_ref(ref);
  const uint16_t t = g.f().plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
  ds_wr16(t, 14);
  ds_wr16(static_cast<uint16_t>(t + FX_SHAPE), 2);
  ds_wr16(static_cast<uint16_t>(t + FX_RANGE), 100);
  for (int i = 0; i < 40; ++i) {
    kit::put_lvec(static_cast<uint16_t>(t + FX_POS), {i * 200 - 4000, 3000 + i * 50, 100});
    fx_spawn(t);
  }
  std::optional<kit::FakeSecondPass> fake;
  if (pass) fake.emplace();
  for (auto _ : state) render_scene();
}

void BM_RenderSceneBusy(benchmark::State& state) { run(state, false); }
void BM_RenderSceneBusySecondPass(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_RenderSceneBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSceneBusySecondPass)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
