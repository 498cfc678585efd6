// The flight program's run time: the start-up's steps and reports, the sim
// preferences file (read, defaults, marker, clamping, safe writes), the
// mission's life cycle with the generators' seeding, hooks and lock, the
// dissolve request, the cockpit's reset and the shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "flight/sim_runtime.h"
#include "flight/sliders.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_layout.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_seam.h"
#include "kit/kit_sim_runtime.h"
#include "sim/game_rng.h"

namespace test_flight_sim_runtime {

namespace {

using kit::Bytes;
using kit::SeamRecorder;
using kit::SimRuntimeGame;

constexpr uint16_t PREFS_AT = 0x43A7, PRESETS_AT = 0x1AB8;
constexpr uint32_t GROUND_LIN = 0x3B949;
constexpr uint16_t RNG_GENERAL_AT = 0x43DE, RNG_SIM_AT = 0x4454, SIM_LOCK_BYTE = 0x44C5;

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

std::vector<int16_t> prefs_words() {
  std::vector<int16_t> w;
  for (uint16_t i = 0; i < 5; ++i) w.push_back(rd(static_cast<uint16_t>(PREFS_AT + 2 * i)));
  return w;
}
Bytes presets() {
  Bytes b;
  for (uint16_t i = 0; i < 60; ++i) b.push_back(ds_rd8(static_cast<uint16_t>(PRESETS_AT + i)));
  return b;
}
void put_presets(const Bytes& b) {
  for (uint16_t i = 0; i < 60; ++i) ds_wr8(static_cast<uint16_t>(PRESETS_AT + i), b[i]);
}
std::vector<int16_t> slider_values() { return {slider_value(0), slider_value(1), slider_value(2)}; }

// The routine names of the log, without arguments.
std::vector<std::string> names(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log) out.push_back(l.substr(0, l.find(' ')));
  return out;
}

// The start-up's own plantings: the dialog set's frame 12, the sound and
// mouse bytes; the recorder answers the dialog set's load with it.
struct StartUp {
  SimRuntimeGame g;
  SeamRecorder rec;
  uint16_t dialog_set = 0;
  StartUp() {
    std::vector<uint8_t> set(2 * 14, 0);
    kit::put16(set, 2 * 12, 0x2468);
    dialog_set = g.f().plant(set);
    rec.result("bmp_load_planes", dialog_set);
    // The effects' start as it succeeds: it installs the timer.
    rec.on("sx_init", [] { ds_wr8(layout_var(G_timer_installed), 1); });
    ds_wr8(layout_var(G_cfg_sfx_on), 1);
    ds_wr8(0x43B8, 5);
    wr(KV_OPT_SOLO_NUMBER, -1);
    g.put_file(kit::SRK_MARKER, {0});
  }
};

const std::vector<std::string>& INITIALISERS = kit::SRK_INITIALISERS;

TEST(SimInit, StepsInOrderWithTheFileRead) {
  StartUp s;
  s.g.put_file(kit::SRK_PREFS, kit::simprefs_file({30, 40, 55, 7, 0x1234}, kit::view_presets_bytes(9)));
  ds_wr16(layout_var(G_drv_page_front), 0x00A8);
  ds_wr8(layout_var(G_drv_dac_flag), 0);
  s.rec.on("nop_5b91", [] { EXPECT_NE(rd(0x5BD0), -2); });
  s.rec.on("g_attack_init", [] { EXPECT_EQ(rd(0x5BD0), -2); });
  const uint16_t sp = dg_sp;
  const kit::Stop st = s.g.run(sim_init);
  ASSERT_EQ(st.fatal, "");
  ASSERT_EQ(st.exit_code, std::nullopt) << st.console;
  EXPECT_EQ(dg_sp, sp);

  std::vector<std::string> want = {"arena_init", "prefs_load", "gfx_init", "kv_fonts_load", "pal_load",
                                   "pal_load", "pal_set", "divzero_install", "sx_init", "floppy_off",
                                   "input_init", "kv_modules_detect", "sx_enable", "savebuf_alloc",
                                   "bmp_load_planes", "sliders_load", "pointer_buf_alloc"};
  want.insert(want.end(), INITIALISERS.begin(), INITIALISERS.end());
  want.push_back("mouse_enable_set");
  EXPECT_EQ(names(s.rec.log()), want);
  EXPECT_EQ(s.rec.log().front(), "arena_init 12100");
  EXPECT_EQ(s.rec.of("director_mode"), std::vector<std::string>{"director_mode 1"});
  EXPECT_EQ(s.rec.of("bullets_load"), std::vector<std::string>{"bullets_load 899"});  // 383h
  EXPECT_EQ(s.rec.of("rockets_load"), std::vector<std::string>{"rockets_load 919"});  // 397h
  EXPECT_EQ(s.rec.of("sx_enable"), std::vector<std::string>{"sx_enable 1"});
  EXPECT_EQ(s.rec.of("pointer_buf_alloc"), std::vector<std::string>{"pointer_buf_alloc 9320"});  // 2468h
  EXPECT_EQ(s.rec.of("mouse_enable_set"), std::vector<std::string>{"mouse_enable_set 5"});

  EXPECT_EQ(ds_rd16(0x4012), 0x00A8);
  EXPECT_EQ(ds_rd32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * 27)), make_far(0x0CA4, 0x0024));
  EXPECT_EQ(ds_rd32(0x408A), 1u);  // the recorder's palette
  EXPECT_EQ(rd(0x408E), 1);
  EXPECT_EQ(rd(0x4090), 2);
  EXPECT_EQ(ds_rd16(0x3BD7), s.dialog_set);
  // The file's values reach the sliders and the ground word; the spare word is kept.
  EXPECT_EQ(prefs_words(), (std::vector<int16_t>{30, 40, 55, 7, 0x1234}));
  EXPECT_EQ(presets(), kit::view_presets_bytes(9));
  EXPECT_EQ(slider_values(), (std::vector<int16_t>{30, 40, 55}));
  EXPECT_EQ(lin_rd16(GROUND_LIN), 7);
}

// Each report of the start-up, from a step that fails.
TEST(SimInit, AssertionReports) {
  struct Case {
    const char* routine;  // answers 0, or "" for the refused sound driver
    bool debug;
    uint16_t line;        // 0: no report
  };
  const Case cases[] = {
      {"gfx_init", false, 142},   {"kv_fonts_load", false, 146},     {"pal_load", false, 151},
      {"", false, 228},           {"", true, 0},                      {"bmp_load_planes", false, 867},
      {"pointer_buf_alloc", false, 870},
  };
  for (const Case& c : cases) {
    StartUp s;
    if (*c.routine) {
      s.rec.result(c.routine, 0);
    } else {
      wr(KV_OPT_SOLO_NUMBER, 136);
    }
    wr(KV_DEBUG, c.debug ? 1 : 0);
    const kit::Stop st = s.g.run(sim_init);
    const std::string report = std::string(kit::SRK_MODULE) + ":" + std::to_string(c.line) + " ";
    if (c.line == 0) {
      EXPECT_EQ(st.exit_code, std::nullopt) << st.console;
      EXPECT_EQ(rd(static_cast<uint16_t>(layout_var(G_cfg_sound_drv))), 136);
    } else {
      EXPECT_EQ(st.exit_code, 0) << c.line;
      EXPECT_NE(st.console.find(report), std::string::npos) << st.console;
    }
  }
}

TEST(SimInit, TimerWithoutSound) {
  {  // No sound and the timing switch: one tick, no timer; timeouts read as expired.
    StartUp s;
    wr(KV_OPT_SOLO, 1);
    wr(0x0530, 1);
    ds_wr32(KV_SIM_TICKS, 0);
    s.rec.pass("sim_tick_cb");
    ASSERT_EQ(s.g.run(sim_init).exit_code, std::nullopt);
    EXPECT_EQ(s.rec.find("timer_install"), -1);
    EXPECT_EQ(s.rec.find("sx_init"), -1);
    EXPECT_EQ(s.rec.of("sim_tick_cb").size(), 1u);
    EXPECT_EQ(sim_ticks_read(), 1u);
    const uint16_t rec = s.g.f().plant(std::vector<uint8_t>(TIMEOUT_BYTES, 0));
    timeout_start(rec, 5000);
    EXPECT_EQ(timeout_expired(rec), 1);
  }
  {  // No sound alone: the tick callback goes on the timer.
    StartUp s;
    wr(KV_OPT_SOLO, 1);
    wr(0x0530, 0);
    ASSERT_EQ(s.g.run(sim_init).exit_code, std::nullopt);
    EXPECT_EQ(s.rec.of("timer_install"), std::vector<std::string>{"timer_install 13"});
    EXPECT_EQ(s.rec.of("timer_add"),
              std::vector<std::string>{"timer_add " + std::to_string(codeptr_far(0x000002DB)) + " 1"});
    EXPECT_EQ(s.rec.find("sim_tick_cb"), -1);
  }
}

// With sound, the effects' start installs the timer with the tick on it.
// One that fails (a driver it could not load) installs none: the start-up
// then installs it itself, so that paced frames do not wait for ever;
// with the timing switch set nothing waits, and nothing is installed.
TEST(SimInit, TimerWhenTheEffectsStartFails) {
  struct Case {
    const char* what;
    int16_t timing;
    bool started;  // the effects' start installed the timer
    bool installed_here;
  };
  const Case cases[] = {
      {"the effects start", 0, true, false},
      {"the effects fail to start", 0, false, true},
      {"the timing switch set", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartUp s;
    wr(KV_OPT_SOLO, 0);
    wr(0x0530, c.timing);
    ds_wr8(layout_var(G_timer_installed), 0);
    if (!c.started) s.rec.on("sx_init", [] {});
    ASSERT_EQ(s.g.run(sim_init).exit_code, std::nullopt);
    ASSERT_EQ(s.rec.of("sx_init").size(), 1u);
    if (c.installed_here) {
      EXPECT_GT(s.rec.find("timer_install"), s.rec.find("sx_init"));
      EXPECT_EQ(s.rec.of("timer_install"), std::vector<std::string>{"timer_install 13"});
      EXPECT_EQ(s.rec.of("timer_add"),
                std::vector<std::string>{"timer_add " + std::to_string(codeptr_far(0x000002DB)) + " 1"});
    } else {
      EXPECT_EQ(s.rec.find("timer_install"), -1);
      EXPECT_EQ(s.rec.find("timer_add"), -1);
    }
    EXPECT_EQ(s.rec.find("sim_tick_cb"), -1);
  }
}

TEST(SimPrefs, DefaultsMarkerShortFileAndClamping) {
  struct Case {
    const char* what;
    bool file, marker;
    Bytes bytes;
    std::vector<int16_t> block;  // after the start-up
    bool presets_read;
  };
  const Bytes good = kit::simprefs_file({30, 40, 55, 7, 1}, kit::view_presets_bytes(9));
  const Bytes short_file(good.begin(), good.end() - 1);
  const Case cases[] = {
      {"missing", false, true, {}, {44, 60, 70, 3, 0x77}, false},
      {"short", true, true, short_file, {44, 60, 70, 3, 0x77}, false},
      // Without the marker: both details at their highest, the time scale
      // in the middle of 80..20.
      {"no marker", true, false, good, {50, 100, 100, 7, 1}, true},
      // Values outside a range reach the sliders at its nearer end.
      {"clamped", true, true, kit::simprefs_file({-5, 250, 101, 0, 0}, kit::view_presets_bytes(9)),
       {-5, 250, 101, 0, 0}, true},
  };
  for (const Case& c : cases) {
    StartUp s;
    if (!c.marker) std::filesystem::remove(s.g.f().dir().path() / kit::SRK_MARKER);
    if (c.file) s.g.put_file(kit::SRK_PREFS, c.bytes);
    put_presets(kit::view_presets_bytes(200));
    ASSERT_EQ(s.g.run(sim_init).exit_code, std::nullopt) << c.what;
    EXPECT_EQ(prefs_words(), c.block) << c.what;
    EXPECT_EQ(presets(), kit::view_presets_bytes(c.presets_read ? 9 : 200)) << c.what;
    if (std::string(c.what) == "clamped") {
      EXPECT_EQ(slider_values(), (std::vector<int16_t>{20, 100, 100}));
    } else {
      EXPECT_EQ(slider_values(), (std::vector<int16_t>{c.block[0], c.block[1], c.block[2]})) << c.what;
    }
  }
}

TEST(SimPrefs, SaveRoundTrip) {
  SimRuntimeGame g;
  g.put_file(kit::SRK_PREFS, Bytes(90, 0xEE));  // an older, longer file is replaced whole
  slider_set(1, 33);
  slider_set(2, 66);
  slider_set(0, 62);
  lin_wr16(GROUND_LIN, 9);
  wr(PREFS_AT + 8, 0x0BAD);
  put_presets(kit::view_presets_bytes(17));
  ASSERT_EQ(g.run(simprefs_save).fatal, "");
  EXPECT_EQ(g.file(kit::SRK_PREFS), kit::simprefs_file({62, 33, 66, 9, 0x0BAD}, kit::view_presets_bytes(17)));
  EXPECT_EQ(g.listing(), kit::SRK_PREFS);  // no temporary left

  for (uint16_t i = 0; i < 10; ++i) ds_wr8(static_cast<uint16_t>(PREFS_AT + i), 0);
  put_presets(kit::view_presets_bytes(0));
  EXPECT_EQ(simprefs_read(), 1);
  EXPECT_EQ(prefs_words(), (std::vector<int16_t>{62, 33, 66, 9, 0x0BAD}));
  EXPECT_EQ(presets(), kit::view_presets_bytes(17));
}

// A write that fails keeps the old file whole, leaves no temporary and is
// reported; without a file that opens nothing is written.
TEST(SimPrefs, FailedWriteKeepsTheOldFile) {
  const Bytes old = kit::simprefs_file({1, 2, 3, 4, 5}, kit::view_presets_bytes(1));
  for (const int64_t budget : {0, 10, 69}) {
    SimRuntimeGame g;
    g.put_file(kit::SRK_PREFS, old);
    put_presets(kit::view_presets_bytes(77));
    kit::Stop st;
    {
      kit::FailWritesAfter fail(budget);
      st = g.run(simprefs_save);
    }
    ASSERT_EQ(st.fatal, "");
    EXPECT_EQ(g.file(kit::SRK_PREFS), old) << budget;
    EXPECT_EQ(g.listing(), kit::SRK_PREFS) << budget;
    // Standard error, which the run captures with the console.
    EXPECT_NE(st.console.find("SIM.PRF could not be saved"), std::string::npos) << st.console;
  }
}

// The mission's life cycle.
struct Mission {
  SimRuntimeGame g;
  SeamRecorder rec;
};

TEST(MissionStart, OrderSeedingHooksAndLock) {
  Mission m;
  ds_wr16(0x477B + 12, 0x1111);
  ds_wr8(0x477B + 14, 0xFE);
  ds_wr16(0x477B + 16, 0x3333);
  ds_wr16(0x477B + 18, 0x4444);
  ds_wr32(0x4082, 0xAAAAAAAA);
  ds_wr32(0x4086, 0xBBBBBBBB);
  ds_wr16(layout_var(G_drv_page_front), 0x00A0);
  ds_wr16(layout_var(G_drv_page_back), 0x00B0);
  ds_wr16(layout_var(G_drv_fill_col), 0x0707);
  ds_wr32(0x408A, make_far(0x1234, 0x0010));
  m.rec.pass("kv_rng_seed");
  m.rec.result("arena_alloc", 0x0420);
  m.rec.on("scenario_build", [] {
    // Both generators seeded, hooked and unlocked before the world is built.
    for (const uint16_t st : {RNG_SIM_AT, RNG_GENERAL_AT}) {
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(st + 0x71)), 24);
      EXPECT_EQ(ds_rd32(static_cast<uint16_t>(st + 0x72)), make_far(0x3ED3, 0x0061));
    }
  });
  std::vector<uint16_t> pages;
  m.rec.on("gfx_rect", [&] {
    pages.push_back(ds_rd16(layout_var(G_drv_page_write)));
    EXPECT_EQ(ds_rd16(layout_var(G_drv_fill_col)), 0);
  });
  m.rec.on("flak_reset", [] { EXPECT_EQ(ds_rd8(SIM_LOCK_BYTE) & 0x80, 0); });
  ASSERT_EQ(m.g.run(mission_start).fatal, "");

  const std::vector<std::string> want = {
      "module_flags 0", "kv_rng_seed 17492", "kv_rng_seed 17374", "arena_alloc 0",
      "sky_init 4369 -2 17476 13107", "class_reset", "scenario_build", "vcr_world_reset", "results_init",
      "map_reset", "near_lists_alloc", "timebase_reset", "input_reset", "realism_bind 17096", "views_init",
      "sliders_apply", "realism_init", "fx_pool_create", "objects_clamp_world", "sx_enable -1",
      "vcr_world_init_hook", "view_setup", "frame_reset", "clouds_init", "palette_effects_init",
      "g_load_reset", "weapons_init 40", "msg_init", "gfx_rect 0 0 320 200", "gfx_rect 0 0 320 200",
      "pal_set " + std::to_string(make_far(0x1234, 0x0010)), "clock_reset", "objects_module_init",
      "class_reset", "fly_module_init", "elements_init", "damage_reset", "bullets_reset", "wp_flag_set",
      "lso_reset", "advice_init", "sky_invalidate", "end_reset", "area_free", "ships_land_check",
      "help_msg_reset", "midair_grace_reset", "radio_menu_reset", "flak_reset"};
  EXPECT_EQ(m.rec.log(), want);
  EXPECT_EQ(pages, (std::vector<uint16_t>{0x00A0, 0x00B0}));
  EXPECT_EQ(ds_rd16(0x0328), 0x0420);
  EXPECT_EQ(ds_rd32(0x4082), 0u);
  EXPECT_EQ(ds_rd32(0x4086), 0u);
  EXPECT_EQ(ds_rd8(SIM_LOCK_BYTE), 24 | 0x80);
  EXPECT_EQ(ds_rd8(RNG_GENERAL_AT + 0x71), 24);
}

// The generators' hook is the stub's address; the stub's far jump leads to
// rng_hook_nop, so a locked draw finds a routine.
TEST(MissionStart, LockHookResolvesThroughTheStub) {
  Mission m;
  m.rec.pass("kv_rng_seed");
  ASSERT_EQ(m.g.run(mission_start).fatal, "");
  kit::plant_far_jump(0x3ED3, 0x0061, codeptr_far(0x4E0D'03E4));
  EXPECT_EQ(codeptr_lookup(make_far(0x3ED3, 0x0061)), codeptr_lookup(codeptr_far(0x4E0D'03E4)));
  EXPECT_EQ(kv_rng_next(RNG_SIM_AT), 0xFFFF);
  EXPECT_NE(kv_rng_next(RNG_GENERAL_AT), 0xFFFF);
}

TEST(MissionStart, DissolveWipesOnce) {
  Mission m;
  mission_request_dissolve();
  EXPECT_EQ(rd(0x032C), 1);
  ASSERT_EQ(m.g.run(mission_start).fatal, "");
  ASSERT_EQ(m.g.run(mission_start).fatal, "");
  EXPECT_EQ(m.rec.of("wipe_black").size(), 1u);
  EXPECT_EQ(m.rec.find("wipe_black"), m.rec.find("near_lists_alloc") + 1);
  EXPECT_EQ(rd(0x032C), 0);
}

TEST(MissionLife, LoadUnloadEndAndShutdown) {
  Mission m;
  m.rec.result("arena_alloc", 0x0310);
  kv_mission_load(make_far(0x5000, 0x0004), 777);
  EXPECT_EQ(ds_rd16(0x0326), 0x0310);
  ds_wr16(0x0328, 0x0550);
  mission_end();
  mission_unload();
  sim_shutdown();
  const std::vector<std::string> want = {
      "arena_alloc 0", "scenario_scan " + std::to_string(make_far(0x5000, 0x0004)) + " 777", "far_dot_alloc",
      // mission_end
      "arena_release 1360", "results_cleanup", "scenario_free", "fx_pool_free", "weapons_free", "elements_free",
      "movers_reset", "kv_view_free", "sky_free", "gunlist_loadout_free", "near_lists_free", "frames_stop",
      "wp_buffers_init",
      // mission_unload
      "arena_release 784", "damage_nop", "macros_clear", "gid_free", "scenario_unload",
      // sim_shutdown
      "end_screen", "arena_done", "savebuf_free", "sprite_set_free 0", "sprite_set_free 1", "macros_free",
      "ob_done"};
  EXPECT_EQ(m.rec.log(), want);
}

TEST(CockpitReset, SetsTheStateAndKeepsTheRest) {
  Mission m;
  for (uint16_t a = 0x3ED6; a <= 0x3EFC; ++a) ds_wr8(a, 0xAA);
  cockpit_reset();
  EXPECT_EQ(m.rec.log(), std::vector<std::string>{"gauges_reset"});
  std::vector<uint8_t> want(0x3EFD - 0x3ED6, 0);
  auto at = [&](uint16_t a) -> uint8_t& { return want[a - 0x3ED6]; };
  at(0x3ED6) = 0xFF, at(0x3ED7) = 0xFF;  // built view -1
  at(0x3ED8) = 0xAA;                      // extra variant kept
  at(0x3EDE) = 1;                         // exhaust restart
  for (uint16_t a = 0x3EEB; a <= 0x3EF4; ++a) at(a) = 0xAA;  // EMS cache and name flags kept
  for (uint16_t a = 0x3ED6; a <= 0x3EFC; ++a) EXPECT_EQ(ds_rd8(a), at(a)) << std::hex << a;
}

// The flight program's exit writes its preference and control files the
// same safe way: a failed write keeps both old files.
TEST(KvPrefsSafeWrite, FailedExitWritesKeepTheOldFiles) {
  kit::KvMainSpec setup;
  setup.sim_in = Bytes(SIM_IN_BYTES, 0);
  setup.during_flight = [] { dos_test_fail_writes_after(5); };
  const kit::OnLeave writes_again([] { dos_test_fail_writes_after(-1); });
  kit::KvMain k(setup);
  const std::string prefs = std::string("m") + (kit::KVK_PREFS + 1);
  const Bytes old_prefs(PREFS_BYTES, 0x5A), old_control(CONTROL_BYTES, 0x3C);
  k.put_file(prefs, old_prefs);
  k.put_file(kit::KVK_CONTROL, old_control);
  const kit::KvMainRun r = k.run();
  ASSERT_EQ(r.fatal, "");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(k.file(prefs), old_prefs);
  EXPECT_EQ(k.file(kit::KVK_CONTROL), old_control);
  EXPECT_NE(r.console.find(prefs + " could not be saved"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(std::string(kit::KVK_CONTROL) + " could not be saved"), std::string::npos) << r.console;
}

}  // namespace

}  // namespace test_flight_sim_runtime
