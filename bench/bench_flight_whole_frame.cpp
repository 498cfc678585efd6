// One whole frame of the flight loop on a 40-plane mission: the input
// poll, the controls made from it, the view input, the simulation step and
// the drawn frame (the real renderer at 320 x 200, presented), with the
// timing switch on so nothing waits for the clock. The world is the step
// benchmark's: ten flights of four meeting head-on and fighting, the first
// plane the player's, every built routine for real; the routines not built
// yet (the cockpit, message, landing-signal, radio-menu and quit layers of
// the drawing, and the step's stand-ins) answer quietly. The camera sits
// on the player's plane. Rebuilt (untimed) every 200 frames for the reason
// the step benchmark gives. The world has no area statics: the renderer
// walks the 40 planes (a few distant ones become far dots), but the
// picture holds only the sky and the ground, so the drawing is lighter
// than the busy scene of the frame-drawing benchmark. Goal: the frame
// within 5 ms. Reported, not enforced.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <memory>
#include <vector>

#include "core/mem.h"
#include "flight/controls_map.h"
#include "flight/flight_camera.h"
#include "flight/frame_draw.h"
#include "flight/input_poll.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/sim_runtime.h"
#include "flight/sim_step.h"
#include "flight/view_input.h"
#include "kit/kit.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_frame.h"
#include "kit/kit_frame_draw.h"
#include "kit/kit_pilots_world.h"
#include "kit/kit_player_plane.h"
#include "sim/object_rec.h"
#include "world/render_view.h"
#include "world/frame_links.h"
#include "world/render_scene.h"
#include "world/scene.h"
#include "world/scene_effects.h"

namespace bench_flight_whole_frame {

namespace {

constexpr int64_t WORLD_FRAMES = 200;
constexpr uint16_t DOT_COLOUR = 77;

struct Frame {
  std::unique_ptr<kit::PilotsWorld> w;
  uint16_t raw = 0, controls = 0, view = 0;

  void build() {
    disarm();
    w.reset();
    w = std::make_unique<kit::PilotsWorld>(kit::PilotsSpec{.flights = 10, .members = 4, .gap = 6000, .spacing = 20000});
    kit::arm_dogfight(*w);
    kit::plant_effect_stubs();
    kit::SynthFlight& f = w->f();
    const uint16_t player = w->planes().at(0);
    ds_wr16(KV_PLAYER_PLANE, player);
    raw = f.plant(std::vector<uint8_t>(RAW_INPUT_BYTES));
    controls = f.plant(std::vector<uint8_t>(CONTROLS_BYTES));
    view = f.plant(std::vector<uint8_t>(VIEW_REC_BYTES));
    kit::arm_frame_drawing(f);
    kit::point_camera(f, static_cast<uint16_t>(player + OBJ_POS));
    const uint16_t rv = ds_rd16(KV_MAIN_VIEW);
    ds_wr16(static_cast<uint16_t>(rv + VIEW_ZOOM_SHIFT), static_cast<uint16_t>(VIEW_DEFAULT_ZOOM));
    ds_wr16(static_cast<uint16_t>(rv + VIEW_WIN_W), static_cast<uint16_t>(VIEW_DEFAULT_W));
    ds_wr16(static_cast<uint16_t>(rv + VIEW_WIN_H), static_cast<uint16_t>(VIEW_DEFAULT_H));
    ds_wr16(KV_SCENE_VIEW, rv);
    // Distant planes are dots of colour 77; the renderer's movers are the
    // world's planes.
    for (uint16_t p : w->planes())
      ds_wr16(static_cast<uint16_t>(fr_plane_aircraft_rec(p) + RS_AIRCRAFT_DOT_COLOUR), DOT_COLOUR);
    ds_wr16(FXS_MOVERS, ds_rd16(FXS_OBJECT_LIST));
    ds_wr16(FXS_MOVER_COUNT, ds_rd16(FXS_OBJECT_COUNT));
    ds_wr16(KV_TIMING_SWITCH, 1);
    ds_wr32(KV_STEP_COUNT, 0);
    scene_force_rebuild();
  }
  static void disarm() { kit::disarm_frame_drawing(); }
};

void BM_flight_whole_frame_40_planes(benchmark::State& st) {
  kit::catch_fatal_and_exit();
  kit::StepStandIns quiet;
  Frame fr;
  fr.build();
  kit::quiet_shell_layers();
  int64_t n = 0, worlds = 1;
  for (auto _ : st) {
    input_poll(fr.raw);
    // The keyboard stick sweeping and a rudder key every third frame.
    ds_wr8(static_cast<uint16_t>(fr.raw + RAW_FLAGS33), static_cast<uint8_t>(0x02 | (n % 3 == 0 ? 0x08 : 0)));
    ds_wr16(static_cast<uint16_t>(fr.raw + RAW_KEY_STICK_X), static_cast<uint16_t>((n * 13) % 81 - 40));
    ds_wr16(static_cast<uint16_t>(fr.raw + RAW_KEY_STICK_Y), static_cast<uint16_t>((n * 7) % 41 - 20));
    controls_map(fr.controls, fr.raw);
    view_input(fr.view, fr.raw, 1);
    benchmark::DoNotOptimize(sim_step(fr.controls));
    benchmark::DoNotOptimize(kv_draw_frame(0, 1));
    ++n;
    if (n % WORLD_FRAMES == 0) {
      st.PauseTiming();
      fr.build();
      ++worlds;
      st.ResumeTiming();
    }
  }
  st.counters["worlds"] = static_cast<double>(worlds);
  Frame::disarm();
}
VRNH_BENCHMARK(BM_flight_whole_frame_40_planes)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flight_whole_frame
#endif
