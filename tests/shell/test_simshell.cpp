// The shell's services between screens and platform on the shell rig:
// countdown timers on the real tick, the animation player on kit TTM files
// whose frames call hook probes and set delays, the medal hook on a kit
// medal set, the wait for ticks or a key under scripted input, the input
// switches and the directory searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "campaign/shell_rng.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/mouse.h"
#include "dos/timer.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "gfx/ttm_update.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_lm.h"
#include "kit/kit_pages.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_ttm.h"
#include "shell/lm_start.h"
#include "shell/alert.h"
#include "shell/draw.h"
#include "shell/events.h"
#include "shell/menu.h"
#include "shell/simshell.h"

namespace test_shell_simshell {

namespace {

using kit::ShellRig;
using kit::ShellTtm;
using kit::TtmScript;

// Data the shell's image holds, planted by the tests.
constexpr uint16_t PARENT_DIR = 0x0E05;
constexpr uint16_t READ_N_MODE = 0x0BF8;  // the open mode of the shell's record reads

// ---- Timers --------------------------------------------------------------------------

TEST(SimTimers, ZeroTicksExpireFromTheNextTickAndExpiredTimersAtOnce) {
  ShellRig rig;
  const uint16_t rec = rig.prog().plant_words({0, 0, 0});
  tmr_set(rec, 0);
  EXPECT_EQ(tmr_expired(rec), 0);  // its own tick
  const uint32_t t = shell_ticks();
  rig.pump();
  EXPECT_EQ(shell_ticks(), t + 1);
  EXPECT_EQ(tmr_expired(rec), 1);

  tmr_set(rec, 30);
  EXPECT_EQ(tmr_expired(rec), 0);
  tmr_set_expired(rec);
  EXPECT_EQ(tmr_expired(rec), 1);  // in the same tick
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + TMR_LENGTH)), 0);

  // Without the timer routine every timer has run out.
  tmr_set(rec, 30);
  timer_restore();
  EXPECT_EQ(tmr_expired(rec), 1);
}

// ---- Animation playback ---------------------------------------------------------------

// The hooks' calls as frame numbers: hook n is probe n, each frame calls
// the hook of its own number, and the probe records the animation tick.
struct SimPlay : ::testing::Test {
  ShellRig rig;
  ShellTtm ttm{rig};
  std::vector<std::pair<int, uint32_t>> ran;  // (frame, animation tick when it ran)
  SimPlay() {
    kit::probes_reset();
    rig.set_overrun(100000);
    rig.lm().put(PARENT_DIR, std::string("..") + '\0');
    rig.lm().put(LM_ANIM_DIR, std::string("TT") + '\0');
    ds_wr16(layout_var(G_vol_active), 1);  // files in volumes: no folder changes
    for (int n = 0; n < kit::PROBES; ++n) {
      ShellTtm::hook(n, kit::probe_far(n));
      kit::probe_action(n, [this, n] { ran.emplace_back(n, ds_rd32(LM_TTM_TICKS)); });
    }
  }
  std::vector<int> frames() const {
    std::vector<int> out;
    for (const auto& [f, t] : ran) out.push_back(f);
    return out;
  }
  // Frames 0 .. n - 1, frame k calling hook k with the delay delays[k]
  // (none when absent or negative).
  uint16_t script(int n, const std::vector<int>& delays = {}, const std::string& name = "A.TTM") {
    TtmScript s;
    for (int k = 0; k < n; ++k) {
      s.context(1);
      if (k < static_cast<int>(delays.size()) && delays[static_cast<size_t>(k)] >= 0)
        s.delay(static_cast<uint16_t>(delays[static_cast<size_t>(k)]));
      s.hook(static_cast<uint16_t>(k)).end_frame();
    }
    return ttm.file(name, s);
  }
  // The engine shut down and the animation tick's slot free again.
  void expect_cleaned_up() const {
    EXPECT_EQ(ttm_find(0), 0);
    const int slot = timer_add(kit::probe_far(23), 1);
    EXPECT_EQ(slot, static_cast<int>(ds_rd16(LM_ANIM_SLOT)));
    timer_remove(static_cast<uint16_t>(slot));
  }
};

uint32_t sim_go_on(const uint16_t*, unsigned) { return 1; }
constexpr far_ptr SIM_GO_ON = make_far(0x7F10, 0x0000);

TEST_F(SimPlay, WholeScriptWithoutAnEndRunsNoFinalFrameAndHoldsEachFrameForItsDelay) {
  codeptr_register_abs(SIM_GO_ON, sim_go_on);
  // Delays 3, none (carried over), 0, 2, none.
  const uint16_t name = script(5, {3, -1, 0, 2});
  ttm_play_file(name, LM_PLAY_NO_END, 0, 0, 2, SIM_GO_ON);
  EXPECT_EQ(frames(), (std::vector<int>{0, 1, 2, 3, 4}));  // frame 1, the final one, not again
  ASSERT_EQ(ran.size(), 5u);
  const uint32_t t0 = ran[0].second;
  std::vector<uint32_t> at;
  for (const auto& [f, t] : ran) at.push_back(t - t0);
  EXPECT_EQ(at, (std::vector<uint32_t>{0, 3, 6, 6, 8}));
  expect_cleaned_up();
}

TEST_F(SimPlay, EscInTheCreditsRunsTheFinalFrameAndReturns) {
  const uint16_t name = script(8, {4});
  // Esc held from the sixth pump: the standard skip check takes it.
  std::vector<kit::ShellSample> samples(5, kit::idle());
  samples.push_back(kit::key_down(kit::SC_ESC));
  rig.script(samples);
  ttm_play_file(name, LM_PLAY_NO_END, 0, 0, 8, codeptr_far(LM_TTM_SKIP_CHECK_FN));
  const std::vector<int> f = frames();
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f.back(), 7);  // final_frame - 1
  EXPECT_LT(f.size(), 8u);
  for (size_t i = 0; i + 1 < f.size(); ++i) EXPECT_EQ(f[i], static_cast<int>(i));
  expect_cleaned_up();
}

TEST_F(SimPlay, AVariantPickedByTheRandomGeneratorFollowsTheIntro) {
  codeptr_register_abs(SIM_GO_ON, sim_go_on);
  // Intro 0-1, three variants of two frames (2-3, 4-5, 6-7), final frame 8.
  const uint16_t name = script(9);
  static std::vector<std::pair<int32_t, int32_t>> draws;
  const kit::Keep<rng_trace_fn> trace(sd_rng_trace,
                                      [](int32_t bound, int32_t result) { draws.emplace_back(bound, result); });
  std::set<int> seen;
  for (uint16_t fill = 1; fill < 40 && seen.size() < 3; ++fill) {
    for (int i = 0; i < LM_RNG_WORDS; ++i)
      ds_wr16(static_cast<uint16_t>(LM_RNG_LAG + 2 * i), static_cast<uint16_t>(fill * 7919u + i * 104729u));
    draws.clear();
    ran.clear();
    ttm_play_file(name, 2, 3, 2, 9, SIM_GO_ON);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].first, 3);
    const int v = draws[0].second;
    seen.insert(v);
    EXPECT_EQ(frames(), (std::vector<int>{0, 1, 2 + 2 * v, 3 + 2 * v, 8})) << "variant " << v;
  }
  EXPECT_EQ(seen.size(), 3u);
  expect_cleaned_up();
}

TEST_F(SimPlay, AVariantRunningPastTheScriptEndsWithoutTheFinalFrame) {
  codeptr_register_abs(SIM_GO_ON, sim_go_on);
  const uint16_t name = script(4);  // the variant 2-5 runs out after frame 3
  ttm_play_file(name, 2, 1, 4, 4, SIM_GO_ON);
  EXPECT_EQ(frames(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ttm_play(0, 0, 0), 0);  // an empty range plays nothing
}

TEST_F(SimPlay, AMissingFileOrRecordPlaysNothingAndCleansUp) {
  codeptr_register_abs(SIM_GO_ON, sim_go_on);
  ttm_play_file(rig.str("NONE.TTM"), LM_PLAY_NO_END, 0, 0, 1, SIM_GO_ON);
  EXPECT_TRUE(ran.empty());
  expect_cleaned_up();
  // A frame count beyond the script: record 0 cannot be indexed.
  TtmScript s;
  s.context(1).hook(0).end_frame();
  ttm.put("B.TTM", kit::ttm_file(s, {.count = 40}));
  ttm_play_file(rig.str("B.TTM"), LM_PLAY_NO_END, 0, 0, 1, SIM_GO_ON);
  EXPECT_TRUE(ran.empty());
  expect_cleaned_up();
}

// ---- The skip check -----------------------------------------------------------------------

TEST(SimSkip, EnterEscSpaceAndButtonsSkipButNotWithAltOrCtrl) {
  struct Case {
    std::vector<uint16_t> held;
    int buttons;
    bool mouse_on;
    int16_t want;
  };
  const Case cases[] = {
      {{}, 0, true, 1},
      {{kit::SC_ESC}, 0, true, 0},
      {{kit::SC_ENTER}, 0, true, 0},
      {{kit::SC_SPACE}, 0, true, 0},
      {{kit::SC_ALT, kit::SC_SPACE}, 0, true, 1},
      {{kit::SC_CTRL, kit::SC_ESC}, 0, true, 1},
      {{}, 1, true, 0},
      {{}, 2, true, 0},
      {{}, 1, false, 1},  // the mouse not in use
  };
  for (const Case& c : cases) {
    ShellRig rig;
    ds_wr8(LM_MOUSE_ON, c.mouse_on ? 1 : 0);
    kit::ShellSample s = kit::mouse_at(10, 10, c.buttons);
    for (uint16_t k : c.held) s.keys.emplace_back(k, true);
    rig.script({s});
    rig.pump();
    EXPECT_EQ(ttm_skip_check(), c.want) << c.held.size() << " keys, buttons " << c.buttons;
  }
}

TEST(SimSkip, TheJoystickButtonsSkipWhenTheStickIsInUse) {
  ShellRig rig{{.gamepad = true}};
  kit::ShellSample down;
  down.pad_buttons = {{0, true}};
  rig.script({down});
  rig.pump();
  EXPECT_EQ(ttm_skip_check(), 0);
  ds_wr8(LM_JOY_ON, 0);
  EXPECT_EQ(ttm_skip_check(), 1);
}

// ---- The medal hook ------------------------------------------------------------------------

struct SimMedal : ::testing::Test {
  ShellRig rig;
  ShellTtm ttm{rig};
  const std::vector<kit::Size> sizes{{24, 18}, {20, 15}, {32, 22}};
  SimMedal() {
    rig.lm().put(PARENT_DIR, std::string("..") + '\0');
    rig.lm().put(LM_MEDAL_PICS_NAME, std::string("MDL") + '\0');
    rig.lm().put(LM_MEDAL_PICS_EXT, std::string("BMP") + '\0');
    rig.lm().put(LM_MEDAL_SIZES_NAME, std::string("MSZ") + '\0');
    rig.lm().put(LM_MEDAL_SIZES_EXT, std::string("DAT") + '\0');
    rig.lm().put(LM_MEDAL_DIR, std::string("TT") + '\0');
    rig.lm().put(READ_N_MODE, std::string("rb") + '\0');
    // Files are loose: each in the folder of its extension; the hook goes
    // back to the game folder for them and into the animations' folder
    // after.
    ds_wr16(layout_var(G_vol_active), 0);
    ttm.put("BMP/MDL.BMP", kit::medal_set_file(sizes));
    ttm.put("DAT/MSZ.DAT", kit::medal_size_table(sizes));
    std::filesystem::create_directories(rig.dir().path() / "TT");
    // As the player leaves them: the whole screen clipped, the update lists ready.
    lm_clip(0, 0, 319, 199);
    ttm_init();
  }
  static std::vector<uint8_t> page(uint16_t field) { return kit::page_pixels(drv_rd16(field)); }
};

TEST_F(SimMedal, DrawnCentredOnTheBackAndBackgroundPagesWithItsUpdateQueued) {
  ds_wr8(LM_MEDAL, 2);
  const std::vector<uint8_t> front = page(DRV_PAGE_FRONT);
  const uint16_t read = drv_rd16(DRV_PAGE_READ), write = drv_rd16(DRV_PAGE_WRITE);
  EXPECT_EQ(hook_draw_medal(), 0);
  const int w = 32, h = 22, x = 106 - w / 2, y = 105 - h / 2;
  const std::vector<uint8_t> back = page(DRV_PAGE_BACK), bg = page(DRV_PAGE_BG);
  int wrong = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      const size_t at = static_cast<size_t>((y + yy) * 320 + x + xx);
      wrong += back[at] != kit::medal_pixel(2, xx, yy);
      wrong += bg[at] != back[at];
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(back[static_cast<size_t>(y * 320 + x - 1)], 0);  // nothing beside it
  EXPECT_EQ(page(DRV_PAGE_FRONT), front);                    // the front page waits for the update
  EXPECT_EQ(upd_query(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                      static_cast<int16_t>(h), static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0),
            1);
  // The engine's pages are as they were.
  EXPECT_EQ(drv_rd16(DRV_PAGE_READ), read);
  EXPECT_EQ(drv_rd16(DRV_PAGE_WRITE), write);
}

TEST_F(SimMedal, TheAwardAnimationsHookDrawsTheMedalFromLooseFiles) {
  // A one-frame animation calling hook 0, the medal hook, played from the
  // animations' folder: the hook finds its files in their own folders.
  rig.lm().put(LM_ANIM_DIR, std::string("TT") + '\0');
  ShellTtm::hook(0, codeptr_far(LM_HOOK_DRAW_MEDAL_FN));
  TtmScript s;
  s.context(1).hook(0).end_frame();
  const uint16_t name = ttm.file("TTM/AWARD.TTM", s);
  ds_wr8(LM_MEDAL, 0);
  rig.set_overrun(1000);
  ttm_play_file(name, LM_PLAY_NO_END, 0, 0, 1, codeptr_far(LM_TTM_SKIP_CHECK_FN));
  const int w = 24, h = 18, x = 106 - w / 2, y = 105 - h / 2;
  const std::vector<uint8_t> bg = page(DRV_PAGE_BG);
  int wrong = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) wrong += bg[static_cast<size_t>((y + yy) * 320 + x + xx)] != kit::medal_pixel(0, xx, yy);
  EXPECT_EQ(wrong, 0);
}

TEST_F(SimMedal, AMedalOutsideTheTableOrWithoutAFrameDrawsNothing) {
  const std::vector<uint8_t> back = page(DRV_PAGE_BACK);
  for (int8_t m : {int8_t{3}, int8_t{19}, int8_t{20}, int8_t{-1}, int8_t{-128}}) {
    ds_wr8(LM_MEDAL, static_cast<uint8_t>(m));
    hook_draw_medal();
    EXPECT_EQ(page(DRV_PAGE_BACK), back) << int{m};
    EXPECT_EQ(upd_query(0, 0, 320, 200, static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0), 0) << int{m};
  }
}

TEST_F(SimMedal, AShortSizeTableLeavesWidthZeroNotStackLeftovers) {
  const kit::Bytes table = kit::medal_size_table(sizes);
  ttm.put("DAT/MSZ.DAT", kit::Bytes(table.begin(), table.begin() + 4));
  // Leftovers where the hook's table will lie.
  for (uint16_t a = static_cast<uint16_t>(dg_sp - 200); a < dg_sp; ++a) ds_wr8(a, 0x7F);
  ds_wr8(LM_MEDAL, 1);
  hook_draw_medal();
  // Width 0: the frame drawn at x = 106 (its pixels), nothing queued.
  const std::vector<uint8_t> back = page(DRV_PAGE_BACK);
  EXPECT_EQ(back[static_cast<size_t>((105 - 15 / 2) * 320 + 106)], kit::medal_pixel(1, 0, 0));
  EXPECT_EQ(upd_query(0, 0, 320, 200, static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0), 0);
}

TEST(SimHooks, HookOneIsTheCareerEventsTextHook) {
  ShellRig rig;
  ShellTtm ttm{rig};
  ShellTtm::hook(1, codeptr_far(LM_HOOK_1_FN));
  ShellTtm::hook(0, codeptr_far(LM_HOOK_DRAW_MEDAL_FN));
  // An event without texts being played: the hook marks its texts drawn.
  std::vector<uint8_t> e(CAREER_EVENT_BYTES, 0);
  e[CE_BOX1] = 10;
  e[CE_BOX1 + CE_BOX_W] = 40;
  e[CE_BOX1 + CE_BOX_H] = 20;
  ds_wr32(LM_EV_PLAYING, rig.far_plant(e));
  EXPECT_EQ(ttm_hook(1), 0);
  EXPECT_EQ(ds_rd8(LM_EV_DRAWN), 1);
}

// ---- The wait ------------------------------------------------------------------------------

TEST(SimWait, EndsOnEscEnterSpaceOrAButtonInUseNotWithAltAndOnTheCountdown) {
  struct Case {
    std::string what;
    kit::ShellSample sample;
    bool mouse_on;
    bool early;
  };
  kit::ShellSample alt_space = kit::key_down(kit::SC_ALT);
  alt_space.keys.emplace_back(kit::SC_SPACE, true);
  const Case cases[] = {
      {"esc", kit::key_tap(kit::SC_ESC), true, true},
      {"enter", kit::key_tap(kit::SC_ENTER), true, true},
      {"space", kit::key_tap(kit::SC_SPACE), true, true},
      {"other key", kit::key_tap(kit::SC_Y), true, false},
      {"alt+space", alt_space, true, false},
      {"mouse in use", kit::mouse_at(5, 5, 1), true, true},
      {"mouse not in use", kit::mouse_at(5, 5, 1), false, false},
  };
  constexpr uint16_t TICKS = 40;
  for (const Case& c : cases) {
    ShellRig rig;
    ds_wr8(LM_MOUSE_ON, c.mouse_on ? 1 : 0);
    rig.set_overrun(1000);
    rig.script({kit::idle(), kit::idle(), c.sample});
    size_t pumps = 0;
    rig.before_sample = [&pumps](size_t) { ++pumps; };
    wait_ticks_or_key(TICKS);
    if (c.early) {
      EXPECT_EQ(pumps, 3u) << c.what;
    } else {
      EXPECT_GE(pumps, TICKS - 3u) << c.what;
      EXPECT_LE(pumps, TICKS + 1u) << c.what;
      EXPECT_EQ(countdown_get(), 0) << c.what;
    }
  }
}

TEST(SimWait, ZeroTicksReturnsAtOnce) {
  ShellRig rig;
  size_t pumps = 0;
  rig.before_sample = [&pumps](size_t) { ++pumps; };
  wait_ticks_or_key(0);
  EXPECT_EQ(pumps, 0u);
}

// ---- Switches ------------------------------------------------------------------------------

TEST(SimSwitches, JoystickOnRecalibratesAndStaysOffWithoutAStick) {
  {
    ShellRig rig{{.gamepad = true}};
    ds_wr8(LM_JOY_ON, 0);
    ds_wr8(layout_var(G_joy_present), 0);
    EXPECT_EQ(joy_toggle(), 1);
    EXPECT_EQ(ds_rd8(layout_var(G_joy_present)), 1);  // calibrated again
    EXPECT_EQ(joy_enabled(), 1);
    EXPECT_EQ(joy_toggle(), 0);
    EXPECT_EQ(joy_enabled(), 0);
  }
  ShellRig rig;
  ds_wr8(layout_var(G_joy_present), 1);  // stale
  EXPECT_EQ(joy_toggle(), 0);
  EXPECT_EQ(ds_rd8(layout_var(G_joy_present)), 0);
  // The re-test (Alt+C) works only with the joystick in use.
  ds_wr8(layout_var(G_joy_present), 1);
  joy_recheck();
  EXPECT_EQ(ds_rd8(layout_var(G_joy_present)), 1);
  ds_wr8(LM_JOY_ON, 1);
  rig.script({kit::key_down(kit::SC_ALT), kit::key_down(kit::SC_C)});
  menu_poll();
  menu_poll();
  EXPECT_EQ(menu_hotkey(ds_rd8(LM_KEY_SCAN)), 1);
  EXPECT_EQ(ds_rd8(layout_var(G_joy_present)), 0);
  EXPECT_EQ(joy_enabled(), 0);
}

TEST(SimSwitches, MouseStaysOffWithoutADriverAndMovesToThePointerWithOne) {
  {
    ShellRig rig{{.mouse = false}};
    EXPECT_EQ(mouse_toggle(), 0);
    EXPECT_EQ(mouse_enabled(), 0);
  }
  ShellRig rig;
  EXPECT_EQ(mouse_toggle(), 0);
  ds_wr16(LM_PTR_X, 123);
  ds_wr16(LM_PTR_Y, 45);
  EXPECT_EQ(mouse_toggle(), 1);
  EXPECT_EQ(mouse_enabled(), 1);
  const uint16_t at = rig.prog().plant_words({0, 0});
  mouse_get_pos_dos3(at, static_cast<uint16_t>(at + 2));
  EXPECT_EQ(ds_rd16(at), 123);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(at + 2)), 45);
}

// ---- Directory searches ---------------------------------------------------------------------

TEST(SimDir, ListsUpToTwentyNamesWithoutExtension) {
  ShellRig rig;
  for (const char* f : {"B.DAT", "A.DAT", "C.TXT", "NOEXT"}) rig.dir().write(f, "x");
  const uint16_t count = rig.prog().plant_words({0xFFFF});
  const uint16_t table = dir_list(rig.str("*.DAT"), count);
  ASSERT_EQ(table, LM_DIR_TABLE);
  ASSERT_EQ(ds_rd16(count), 2);
  std::set<std::string> names;
  for (int i = 0; i < 2; ++i) names.insert(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(table + 2 * i))));
  EXPECT_EQ(names, (std::set<std::string>{"A", "B"}));

  EXPECT_EQ(dir_list(rig.str("*.XYZ"), count), 0);
  EXPECT_EQ(ds_rd16(count), 0);

  for (int i = 0; i < 25; ++i) rig.dir().write("M" + std::to_string(i) + ".LST", "x");
  EXPECT_EQ(dir_list(rig.str("*.LST"), count), LM_DIR_TABLE);
  EXPECT_EQ(ds_rd16(count), 20);

  EXPECT_EQ(lm_file_exists(rig.str("C.TXT")), 1);
  EXPECT_EQ(lm_file_exists(rig.str("D.TXT")), 0);
  dir_first(rig.str("*.TXT"), 0);
  EXPECT_EQ(rig.prog().str_at(dir_next()), "C.TXT");
  EXPECT_EQ(dir_next(), 0);
}

}  // namespace

}  // namespace test_shell_simshell
