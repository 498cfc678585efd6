// Every table of routines that the game fills before it runs a program,
// walked as the game has it: no entry may be empty, and no entry may still
// hold the stand-in of a lower folder once the routine it stands for is
// built. The tables are filled by the subsystems' static initialisers (and
// game_main's own steps before the chain), the simulation's radio calls by
// radio_init when the flight program starts; the kit installs nothing of
// its own before a test and every kit fixture puts back what it replaced,
// so a test sees the tables as the game does. The machine is set up by the
// game's own start-up, and what that start-up sets beside the tables is
// walked too: the enhanced view's settings and its tag buffer, the host's
// frame at the enhanced view's size, the gate word and the memory figure,
// and the EMS board as the programs' own detection finds it.
//
// Not walked: the code-pointer registry (its entries are the DOS programs'
// far addresses, and which address a program holds is data of its image),
// the host's callbacks (set by platform_init and game_attach_host, with no
// reader), the tests' own seams (the enhanced view's fake pass, the sound
// calls' hook, the clock of dos_time, the events' day step, each null or
// the real routine in a game) and the self-tests' trace hooks
// (swb_state_hook, swb_rng_hook, sd_rng_trace), which stay null in a game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ems.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dev_test.h"
#include "dos/dev_test_entries.h"
#include "dos/ems_lib.h"
#include "dos/flight_input.h"
#include "dos/kv_flight_hooks.h"
#include "dos/main_devices.h"
#include "dos/main_start.h"
#include "dos/platform.h"
#include "dos/shell_services.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "flight/alerts.h"
#include "flight/kv_seam.h"
#include "flight/messages.h"
#include "flight/radio.h"
#include "flight/vcr_frame.h"
#include "flight/vcr_script.h"
#include "flight/views.h"
#include "gfx/gfx_sprite.h"
#include "gfx/pal_fx.h"
#include "kit/kit.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_prog.h"
#include "kit/kit_str_pool.h"
#include "shell/once.h"
#include "shell/stand_ins.h"
#include "sim/ai_outside.h"
#include "sim/attack_plan.h"
#include "sim/bombs.h"
#include "sim/brain_exec_test.h"
#include "sim/bullet_fly.h"
#include "sim/cockpit_calls.h"
#include "sim/damage_apply.h"
#include "sim/death.h"
#include "sim/engines.h"
#include "sim/flight_calls.h"
#include "sim/guns.h"
#include "sim/impact_effects.h"
#include "sim/intercept_test.h"
#include "sim/near_grid.h"
#include "sim/plane_fly.h"
#include "sim/rockets.h"
#include "sim/scenario_build.h"
#include "sim/shell_calls.h"
#include "sim/ship_brains_test.h"
#include "sim/surface_impacts.h"
#include "sim/torpedoes.h"
#include "sim/waypoints.h"
#include "sound/adl_driver.h"
#include "sound/sx_manager.h"
#include "startup.h"
#include "world/draw_object_test.h"
#include "world/frame_links.h"
#include "world/palfx_test.h"
#include "world/r3d_capture.h"
#include "world/render_scene_test.h"
#include "world/shell_3d_test.h"
#include "world/sky_draw.h"

namespace test_core_start_wiring {

namespace {

using fn_ptr = void (*)();

// A table is a plain record of function pointers and nothing else: read
// as its slots, in member order.
template <class T>
std::vector<fn_ptr> slots_of(const T& table) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(fn_ptr) == 0);
  std::vector<fn_ptr> out(sizeof(T) / sizeof(fn_ptr));
  std::memcpy(out.data(), &table, sizeof(T));
  return out;
}

// The slot of a member.
template <class T, class M>
size_t slot_of(M T::*member) {
  static const T probe{};
  return static_cast<size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                             reinterpret_cast<const char*>(&probe)) /
         sizeof(fn_ptr);
}

// Entries that stay empty in the game, each with its reason.
struct Allowed {
  std::string table;
  size_t slot;
  const char* reason;
};
std::vector<Allowed> allowed_empty() {
  return {
      {"view_window", slot_of(&view_window_hooks::cockpit_view_window),
       "a test that draws the world without a cockpit answers through it; in the game the cockpit's own "
       "cockpit_view_window answers"},
      {"view_window", slot_of(&view_window_hooks::clip_to_view), "as cockpit_view_window"},
  };
}

// Not routines, and so not walked: the facts of the DOS programs' images
// that the game needs and does not know. Each is left unset and stops the
// game as not ported where it is needed (their own tests show the stop):
// - scenario_table_pool_set: the EMS pool the flight program loads its
//   shape tables into;
// - advice_takeoff_priority_set: the priority of the take-off advice's
//   messages (1, 22), (1, 23), (1, 24) and (1, 26);
// - pb_world_ext: the extension text of the mission shell's world-position
//   files.

class Walk {
 public:
  // Notes every empty slot of the table that the allowed list does not name.
  template <class T>
  void table(const std::string& name, const T& t) {
    const std::vector<fn_ptr> slots = slots_of(t);
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i] != nullptr || is_allowed(name, i)) continue;
      empty_.push_back(name + ": slot " + std::to_string(i) + " of " + std::to_string(slots.size()) + " is empty");
    }
  }
  template <class F>
  void one(const std::string& name, F* fn) {
    if (fn == nullptr) empty_.push_back(name + " is empty");
  }
  const std::vector<std::string>& empty() const { return empty_; }

 private:
  static bool is_allowed(const std::string& table, size_t slot) {
    for (const Allowed& a : allowed_empty())
      if (a.table == table && a.slot == slot) return true;
    return false;
  }
  std::vector<std::string> empty_;
};

// The tables that a setter fills read without changing them: the setter
// hands back the table it replaced, which goes straight back in.
template <class T, class Set>
T read_through(Set set) {
  const T t = set(T{});
  set(t);
  return t;
}

// The start-up's options: each stage of the enhanced view's set-up given
// a value other than its default, so that a stage left out shows.
constexpr int START_RES_SCALE = 2, START_VIEW_DIST = 5, START_DOTS_RANGE = 20, START_PLANE_SIZE = 50;
game_options start_options() {
  game_options o;
  o.res_scale = START_RES_SCALE;  // enh_init
  o.widescreen = true;
  o.view_dist = START_VIEW_DIST;  // enh_init_stage2
  o.dots[DOTS_RANGE] = START_DOTS_RANGE;  // enh_init_dots
  o.plane_size = START_PLANE_SIZE;  // enh_init_planes
  return o;
}

class StartWiring : public ::testing::Test {
 protected:
  // game_main's own steps before the chain: the host with the game's
  // handlers, then the machine as the game's start-up sets it up (memory,
  // EMS, the enhanced view, the VGA card, the platform, the gate word),
  // the enhanced view from its defaults first (a test before may have left
  // it set) and after (a later test starts with it off).
  void SetUp() override {
    enh_reset();
    game_start_machine(start_options());
  }
  void TearDown() override { enh_reset(); }
  kit::HeadlessHost host_;
};

TEST_F(StartWiring, NoTableOfRoutinesHasAnEmptyEntry) {
  Walk w;
  // The platform's tables, filled from above.
  w.table("pal_fx_svc", pal_fx_svc);
  w.table("engine_calls", engine_calls);
  w.table("shell_services", read_through<shell_services>(shell_services_set));
  w.table("kv_flight", kv_flight);
  w.table("kv_seam", kv_seam());
  w.table("main_devs", main_devs);
  w.table("platform_devs", platform_devs);
  w.table("flight_input", read_through<flight_input_hooks>(flight_input_set));
  w.table("frame_shell", frame_shell);
  w.table("frame_sim", frame_sim);
  w.table("dev_test_entries", dev_test_entries);
  w.one("dev_test_gfx_init", dev_test_gfx_init);
  w.table("enh_links", enh_links);
  w.one("enh_parallel", enh_parallel);
  w.table("shell_once_inits", shell_once_inits_get());
  w.table("shell_stand_ins", read_through<shell_stand_ins>(shell_stand_ins_set));
  w.table("sx_world", sx_world);
  w.table("gfx_trig", gfx_trig);
  w.one("snd_opl_write", snd_opl_write);
  // The simulation's calls of the flight shell and of its own modules.
  w.table("shell_calls", shell_calls());
  w.table("flight_calls", flight_calls());
  w.table("cockpit_calls", cockpit_calls());
  w.table("scenario_calls", scenario_calls());
  const ai_outside brains = ai_outside_set(ai_outside_default());
  ai_outside_set(brains);
  w.table("ai_outside", brains);
  const intercept_calls intercepts = intercept_calls_set(intercept_calls_default());
  intercept_calls_set(intercepts);
  w.table("intercept_calls", intercepts);
  const ship_wp_pos_fn route = ship_wp_pos_set(wp_current_pos);
  ship_wp_pos_set(route);
  w.one("ship_wp_pos", route);
  w.table("bullet_calls", bullet_calls);
  w.table("damage_calls", damage_calls);
  w.table("rocket_calls", rocket_calls);
  w.table("torp_calls", torp_calls);
  w.table("bomb_calls", bomb_calls);
  w.table("attack_plan_calls", attack_plan_calls);
  w.table("impact_calls", impact_calls);
  w.table("gun_sound_calls", gun_sound_calls);
  w.table("prox_sound", prox_sound);
  w.table("death_sound", death_sound);
  w.table("impacts_sound", impacts_sound);
  w.table("fly_sound", fly_sound);
  // The 3D world's seams.
  w.table("palfx_seam", palfx_seam);
  w.table("r3d_gfx", r3d_gfx);
  w.table("scene_draw_fn", scene_draw_fn);
  w.table("render_scene_fn", render_scene_fn);
  w.table("shell_3d_seam", shell_3d_seam);
  w.table("view_window", view_window);
  EXPECT_EQ(w.empty(), std::vector<std::string>{});
}

// Beside the tables: every stage of the enhanced view's set-up took its
// option (the view on, its tag buffer for the card's writes), before the
// card handed the host its frame at the enhanced view's size ((426 wide x
// scale) by (200 x scale)); the gate word holds the first-start marker and
// the word after it the memory figure 9C00h.
TEST_F(StartWiring, TheEnhancedViewAndTheGateWordAreSetUp) {
  EXPECT_TRUE(enh_enabled());
  EXPECT_NE(enh_vtag, nullptr);
  EXPECT_EQ(enh_scale, START_RES_SCALE);
  EXPECT_TRUE(enh_wide);
  EXPECT_EQ(enh_view_dist, START_VIEW_DIST);
  EXPECT_TRUE(enh_pass_on());
  EXPECT_TRUE(enh_dots_on());
  EXPECT_EQ(enh_dots_range, START_DOTS_RANGE);
  EXPECT_EQ(enh_plane_scale(), START_PLANE_SIZE / 100.0);
  int w = 0, h = 0;
  host_test_frame(&w, &h);
  EXPECT_EQ(w, 426 * START_RES_SCALE);
  EXPECT_EQ(h, 200 * START_RES_SCALE);
  EXPECT_EQ(lin_rd16(MM_GATE), GATE_FIRST_START);
  EXPECT_EQ(lin_rd16(MM_MEM_FIGURE), 0x9C00);
}

// The programs' own EMS detection finds the board that the start-up
// installed. Each program is entered on the machine as the start-up left
// it, with the device name in its `ems_signature` as its initialised data
// holds it: the intro's memory check lets it through (memory figure,
// driver, more than 20 free pages), and the flight program's detection
// finds the driver, keeps the frame segment and sees every page free, so
// its check of EMS passes too.
TEST_F(StartWiring, TheProgramsFindTheEmsBoard) {
  const kit::Bytes device_name(EMS_DEVICE_NAME, EMS_DEVICE_NAME + 8);
  // The program entered on the machine as it stands, the device name
  // planted where its detection compares it.
  const auto enter = [&device_name](int id) {
    kit::SynthSpec setup;
    setup.id = id;
    setup.keep_machine = true;
    auto prog = std::make_unique<kit::SynthProgram>(setup);
    prog->put_bytes(prog->var(G_ems_signature), device_name);
    return prog;
  };
  {
    SCOPED_TRACE("intro");
    const auto intro = enter(PROG_INTRO);
    EXPECT_EQ(kit::exit_code_of([] { mem_check(); }), std::nullopt);
    EXPECT_EQ(ds_rd8(intro->var(G_ems_present)), 1);
  }
  {
    SCOPED_TRACE("flight program");
    const auto kv = enter(PROG_KV);
    EXPECT_EQ(lib_ems_detect(), 1);
    EXPECT_EQ(ds_rd16(KV_EMS_FRAME_SEG), EMS_FRAME_SEG);
    EXPECT_EQ(lib_ems_free_pages(), EMS_TOTAL_PAGES);
  }
}

// The flight seam holds each routine under its own name; a line of its
// list that is not built yet holds a stand-in that stops the game.
TEST_F(StartWiring, TheFlightSeamHoldsNoStandIn) {
  std::vector<std::string> stand_ins;
#define KV_SEAM(name, R, P, A)
#define KV_SEAM_TODO(name, R, P, A) stand_ins.push_back(#name);
#include "flight/kv_seam.def"
#undef KV_SEAM
#undef KV_SEAM_TODO
  EXPECT_EQ(stand_ins, std::vector<std::string>{});
  EXPECT_EQ(std::memcmp(&kv_seam(), &kv_seam_default, sizeof(kv_seam_t)), 0);
}

// Entries whose lower folder keeps a stand-in (one that does nothing, reads
// a word or stops) until the flight shell above it installs its routine:
// from static initialisers, and the radio calls from radio_init, which the
// flight program's start-up (sim_init, from kv_main) runs once its string
// pool is loaded.
TEST_F(StartWiring, NoLowerFolderStandInIsLeftForABuiltRoutine) {
  const flight_calls_t& f = flight_calls();
  EXPECT_EQ(f.end_request, &end_request);
  EXPECT_EQ(f.warn_init, &warn_init);
  EXPECT_EQ(f.warn_tick, &warn_tick);
  EXPECT_EQ(f.view_outside_target, &view_outside_target);
  EXPECT_EQ(f.vcr_frame, &vcr_frame);
  EXPECT_EQ(f.addon1_flag, &addon1_flag);
  EXPECT_EQ(engine_calls.msg_clear_all, &msg_clear_all);

  const kit::RadioDefaultsKept kept;
  kit::MsgGame g;
  g.load_pool({{}, {}, {}, {}, {}, std::vector<std::string>(RSTR_QUOTE + 1, "~")});
  radio_init();
  EXPECT_EQ(flight_calls().radio_queue7, &radio_queue7);
  EXPECT_EQ(flight_calls().radio_queue5, &radio_queue5);
  flight_calls_reset();
  EXPECT_EQ(flight_calls().radio_queue7, &radio_queue7);
  EXPECT_EQ(flight_calls().radio_queue5, &radio_queue5);
}

}  // namespace

}  // namespace test_core_start_wiring
