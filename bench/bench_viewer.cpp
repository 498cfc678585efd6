// The vehicle viewer's picture: vw_render of a 200-object field scene (a
// grid of objects, every fourth prioritized) with the model and its
// shadow, after the distance order, with the enhanced view off and on (the
// viewer snapshot taken around the scene). Reported, not enforced: the
// viewer draws one picture per frame while a diamond is held.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_enh.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_shell.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/threed.h"
#include "shell/view.h"
#include "world/shape_table.h"

namespace bench_viewer {

namespace {

struct Field200 {
  // The enhanced view starts first: the rig then enters the mission shell.
  bool started;
  kit::ShellRig rig;
  kit::ViewerScene scene{rig};
  kit::ViewScreenKit screen{rig};
  explicit Field200(bool snapshot) : started((kit::enh_start(snapshot), true)) {
    scene.model_names({"M0"});
    scene.put_table(kit::ViewerFiles::model("M0"), {kit::simple_shape(60)});
    scene.put_table(kit::ViewerFiles::FIELD_SHAPES,
                    {kit::ViewerScene::shape_with_priority(0, 30), kit::ViewerScene::shape_with_priority(4, 30)});
    std::vector<kit::SceneObject> objs;
    for (int i = 0; i < 200; ++i)
      objs.push_back({.shape = static_cast<uint16_t>(i % 4 == 0 ? 1 : 0),
                      .pos = {(i % 20 - 10) * 400, (i / 20 - 5) * 400, 0}});
    scene.put_file(kit::ViewerFiles::FIELD_OBJECTS, kit::scene_file(objs));
    ds_wr16(LM_VW_NAME_BUF, rig.str(std::string(VW_NAME_BYTES - 1, ' ')));
    ts_init(2, 1);
    view3d_init(0, 1);
    view3d_load_model(0, 20);
    view3d_load_scene(V3_SCENE_FIELD);
    hs_load(LM_VW_HS, VW_E_VIEW);
    view3d_set_window();
    // The ship mode's camera rules place the eye (no view table needed).
    ds_wr8(LM_VW_AIRCRAFT, 0);
    ds_wr8(LM_VW_GROUND, VW_GROUND_LAND);
    ds_wr16(LM_VW_CAM_B, 0x2000);
    vw_camera(1, 1);
  }
};

void BM_vw_render_200_objects(benchmark::State& st) {
  Field200 f(false);
  for (auto _ : st) vw_render(0);
  st.counters["objects"] = static_cast<int16_t>(ds_rd16(LM_V3_COUNT));
}
VRNH_BENCHMARK(BM_vw_render_200_objects)->Unit(benchmark::kMicrosecond);

void BM_vw_render_200_objects_snapshot(benchmark::State& st) {
  Field200 f(true);
  for (auto _ : st) vw_render(0);
  st.counters["objects"] = static_cast<int16_t>(ds_rd16(LM_V3_COUNT));
}
VRNH_BENCHMARK(BM_vw_render_200_objects_snapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_viewer
#endif
