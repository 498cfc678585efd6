// The enhanced view's capture: the hooks of a 300-polygon scene and of a
// 3,000-polygon second pass (five-vertex polygons in 30 and 300 objects,
// each with its model snap), the hit boxes of 60 objects and 200 ground
// targets, and the second pass's save plus restore of the machine with an
// empty scene. Goals: under 0.2 ms per 1,000 polygons; the pass's copies
// within 0.5 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enh_pass_hooks.h"
#include "enhanced/enh_render_hooks.h"
#include "enhanced/enh_scene_hooks.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit_enh_capture.h"

namespace bench_enh_capture {

namespace {

constexpr int POLYS_PER_OBJECT = 10;

struct Scene {
  kit::EnhStateBlock b;
  Scene() {
    kit::enh_capture_machine(PROG_KV);
    b.eye_matrix(kit::MAT16_IDENTITY, 3);
    b.object_view(kit::MAT16_IDENTITY, 3);
    b.object_matrix(kit::MAT16_IDENTITY, 3);
    b.model(0x5000, 0x0100, 0, 0);
    for (uint16_t v = 0; v < 5; ++v) {
      b.vertex16(static_cast<uint16_t>(2 * v), static_cast<int16_t>(100 * v), 2000, static_cast<int16_t>(30 * v));
      b.model_vertex(static_cast<uint16_t>(2 * v), static_cast<int16_t>(100 * v - 1000), 0, static_cast<int16_t>(30 * v));
    }
    b.object_rel(1000, 2000, 0);
  }
  ~Scene() { enh_reset(); }
  void draw(int objects) const {
    enh_scene_begin();
    for (int o = 0; o < objects; ++o) {
      enh_object(static_cast<uint32_t>(0x10000 + o), 1);
      enh_ts_object(0);
      for (int p = 0; p < POLYS_PER_OBJECT; ++p) kit::enh_draw_poly(b, {0, 2, 4, 6, 8});
    }
    enh_scene_end();
  }
};

void BM_enh_capture_scene(benchmark::State& st) {
  Scene s;
  const auto objects = static_cast<int>(st.range(0));
  for (auto _ : st) s.draw(objects);
  st.counters["polygons"] = static_cast<double>(objects * POLYS_PER_OBJECT);
}
VRNH_BENCHMARK(BM_enh_capture_scene)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_enh_capture_boxes_60_objects_200_targets(benchmark::State& st) {
  Scene s;
  kit::EnhHitWorld w;
  for (int i = 0; i < 60; ++i) {
    kit::EnhWorldObject o;
    o.kind = i < 40 ? 0 : 1;
    o.side = static_cast<uint8_t>(i & 1);
    o.pos[0] = 1000 * i;
    o.boxes = {{{-10, -10, -10}, {10, 10, 10}}, {{-40, -5, -2}, {40, 5, 2}}, {{-3, -30, -3}, {3, 10, 3}}};
    o.matrix_flag = (i % 3) != 0;
    w.objects.push_back(o);
  }
  w.aircraft = 40;
  w.types = {{.flags = 0x20, .radius = 100}, {.min = {-5, -5, 0}, .max = {5, 5, 9}, .ems = 1}};
  for (int i = 0; i < 200; ++i)
    w.targets.push_back({.cls = 2, .type_word = static_cast<uint16_t>(i & 1), .pos = {i * 50, 0, 0},
                         .heading = static_cast<int16_t>(i * 300)});
  kit::enh_plant_hit_world(w);
  enh_scene_begin();
  for (auto _ : st) {
    enh_snap_cur->boxes.count = 0;
    capture_boxes();
  }
  enh_scene_end();
}
VRNH_BENCHMARK(BM_enh_capture_boxes_60_objects_200_targets)->Unit(benchmark::kMicrosecond);

void BM_enh_pass_save_and_restore(benchmark::State& st) {
  Scene s;
  for (auto _ : st) {
    s.draw(0);
    if (enh_pass_begin() == 0) st.SkipWithError("no pass");
    enh_pass_end();
  }
}
VRNH_BENCHMARK(BM_enh_pass_save_and_restore)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_enh_capture
#endif
