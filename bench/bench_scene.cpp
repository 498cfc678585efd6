// Scene assembly: scene_gather_static over 5000 statics, rebuilt against
// refreshed (goal: a rebuild well below 1 ms, a refresh a few us), and
// tree_build with the draw walk of 250 entries of which 10 % are close
// pairs of different kinds that go through the arbitration (goal: a few
// us). Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "kit/kit_scene.h"
#include "kit/kit_synth.h"
#include "world/area_file.h"
#include "world/draw_object_test.h"
#include "world/macros.h"
#include "world/scene.h"
#include "world/sort_tree.h"

namespace bench_scene {

namespace {

kit::SceneWorld gather_world() {
  kit::SceneWorld w{.shapes = {kit::scene_shape(12), kit::scene_shape(12, 0, 2)}};
  for (int i = 0; i < 5000; ++i)
    w.statics.push_back({.id = static_cast<uint16_t>(i % 50 == 0 ? 1 : 0),
                         .pos = {i * 977 % 6000000 - 3000000, i * 613 % 6000000 - 3000000, 0}});
  return w;
}

void BM_SceneGather(benchmark::State& state) {
  kit::SceneGame s(gather_world());
  const bool rebuild = state.range(0) != 0;
  scene_begin(s.view());
  scene_force_rebuild();
  scene_gather_static(0);
  for (auto _ : state) {
    if (rebuild) scene_force_rebuild();
    scene_gather_static(0);
    benchmark::DoNotOptimize(ds_rd16(KV_DEPTH_COUNT));
  }
  state.SetLabel(rebuild ? "rebuild" : "refresh");
}
VRNH_BENCHMARK(BM_SceneGather)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int16_t no_draw(uint16_t) { return 0; }

void BM_TreeBuildAndDraw(benchmark::State& state) {
  kit::SceneGame s({.shapes = {kit::scene_shape(200), kit::scene_shape(200)}});
  s.eye_at({0, 0, 500});
  std::vector<std::pair<far_ptr, int32_t>> entries;
  // 225 statics spread out, 25 planes each just behind one of them: 4-byte
  // objects (class word, shape) in the record arena's block.
  const far_ptr objs = ds_rd32(KV_RECORD_ARENA);
  for (uint32_t i = 0; i < 250; ++i) {
    const bool close = i % 10 == 9;
    const int32_t key = close ? entries.back().second + 50 : static_cast<int32_t>(i * 7919 % 900000);
    far_wr16(objs + 4 * i, close ? 3 : 1);
    far_wr16(objs + 4 * i + 2, 0);
    entries.emplace_back(objs + 4 * i, key);
  }
  const far_ptr first = kit::plant_entries(s.f(), entries);
  scene_draw_fn.ts_draw = no_draw;
  static sort_tree tree;
  for (auto _ : state) {
    std::memset(tree, 0, sizeof tree);
    tree_build(250, first, tree);
    tree_draw(tree);
    benchmark::ClobberMemory();
  }
  scene_draw_fns_reset();
}
VRNH_BENCHMARK(BM_TreeBuildAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_scene
#endif
