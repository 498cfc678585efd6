// One whole drawn frame of the flight program (kv_draw_frame) over a busy
// synthetic scene at 320 x 200: the effects, the shadows, the gun flashes,
// the real renderer, the palette effects and the present, with the cockpit,
// message, landing-signal, radio-menu and quit layers (not built yet) as
// empty stand-ins. 150 statics, 34 planes and 6 ships, 40 effects.
// Goal: well below 5 ms (the whole frame's budget with input and step).
// Reported, not enforced.
#include <benchmark/benchmark.h>

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "flight/frame_draw.h"
#include "flight/kv_seam.h"
#include "kit/kit_frame.h"
#include "kit/kit_scene.h"
#include "world/fx_pool.h"
#include "world/scene.h"

namespace bench_flight_frame {

namespace {

constexpr int STATICS = 150, PLANES = 34, SHIPS = 6, EFFECTS = 40;
constexpr uint16_t BUSY_HEAP_AT = 0xD000;

kit::SceneWorld busy_world() {
  kit::SceneWorld w;
  for (int i = 0; i < 4; ++i) w.shapes.push_back(kit::scene_shape(static_cast<int16_t>(20 + 30 * i)));
  w.misc_types = {{0, 1}};
  for (int i = 0; i < STATICS; ++i)
    w.statics.push_back({.id = static_cast<uint16_t>(i % 4), .pos = {(i % 15) * 900 - 6000, (i / 15) * 900 + 500, 0}});
  w.heap_at = BUSY_HEAP_AT;
  return w;
}

// The layers of the flight shell that are not built yet draw nothing.
void empty_shell_layers() {
  kv_seam_t& k = kv_seam();
  k.quit_check = [] {};
  k.cockpit_frame_bg = [](int16_t) {};
  k.msg_erase = [] {};
  k.lso_erase = [] {};
  k.view_get = []() -> int16_t { return 0; };
  k.mask_on = [] {};
  k.mask_off = [] {};
  k.cockpit_frame_fg = [](int16_t) {};
  k.msg_draw = [](int16_t) {};
  k.lso_draw = [] {};
  k.radio_menu_draw = [](int16_t) {};
}

void BM_KvDrawFrameBusy(benchmark::State& state) {
  kit::FrameGame g{busy_world()};
  g.set_eye({0, 0, 800});
  for (int i = 0; i < PLANES + SHIPS; ++i) {
    const kit::V3 pos = {(i % 10) * 700 - 3500, (i / 10) * 1500 + 1000, 600 + 10 * i};
    if (i < PLANES)
      g.add_plane(pos, 0);
    else
      g.add_ship({pos[0], pos[1], 0}, 1);
  }
  g.publish_lists();
  const uint16_t t = g.f().plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
  ds_wr16(t, DT_EFFECT);
  ds_wr16(static_cast<uint16_t>(t + FX_SHAPE), 2);
  ds_wr16(static_cast<uint16_t>(t + FX_RANGE), 100);
  for (int i = 0; i < EFFECTS; ++i) {
    kit::put_lvec(static_cast<uint16_t>(t + FX_POS), {i * 200 - 4000, 3000 + i * 50, 100});
    fx_spawn(t);
  }
  scene_force_rebuild();
  empty_shell_layers();
  ds_wr32(KV_STEP_COUNT, 0);
  for (auto _ : state) benchmark::DoNotOptimize(kv_draw_frame(0, 1));
  kv_seam_reset();
}
BENCHMARK(BM_KvDrawFrameBusy)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flight_frame
#endif
