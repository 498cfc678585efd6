// The modal screen loop on the shell rig: the sample, the hot keys, Esc,
// keyboard and joystick navigation, the message box and the quit question,
// and the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/shell_util.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_prim.h"
#include "gfx/pages.h"
#include "kit/kit_mains.h"
#include "kit/kit_prog.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"
#include "shell/alert.h"
#include "shell/menu.h"

namespace test_shell_menu_loop {

using kit::ShellRig;
using kit::ShellSample;

// The module's cells, written out apart from the product's constants.
constexpr uint16_t SCAN = 0x6016, PRESS = 0x2033, SPACE_OFF = 0x2030, NAV_ON = 0x2035, NAV_SCANS = 0x2024,
                   NAV_DIRS = 0x202A, QUIT = 0x00C1, ALT_V_TEXT = 0x2036, QUIT_TEXT = 0x2071, FOCUS = 0x5F7C;
// The preferences' toggle routines (far x 4), which the Alt hot keys run.
constexpr uint16_t TOGGLE_FNS = 0x087F;

ShellSample with_ticks(ShellSample s, unsigned ticks) {
  s.ticks = ticks;
  return s;
}

// The frame callback of the loop: logs the scan cell it sees and ends the
// loop with `result` at its `end_at`-th call (0: never).
struct FrameLog {
  std::vector<int> scans;
  int end_at = 0;
  uint16_t result = 9;
};
FrameLog* g_mlt_frame = nullptr;
uint32_t mlt_frame_cb(const uint16_t*, unsigned) {
  g_mlt_frame->scans.push_back(ds_rd8(SCAN));
  if (g_mlt_frame->end_at != 0 && static_cast<int>(g_mlt_frame->scans.size()) >= g_mlt_frame->end_at)
    ds_wr16(0x600E, g_mlt_frame->result);
  return 0;
}
far_ptr frame_cb(FrameLog& log) {
  g_mlt_frame = &log;
  const far_ptr p = make_far(0x7E00, 1);
  codeptr_register_abs(p, mlt_frame_cb);
  return p;
}

TEST(MenuLoop, EscHeldAtOpenDoesNotClose) {
  ShellRig rig;
  FrameLog log;
  log.end_at = 4;
  rig.script({kit::key_down(kit::SC_ESC), kit::idle(), kit::key_up(kit::SC_ESC), kit::idle(), kit::idle()});
  EXPECT_EQ(menu_run(frame_cb(log)), 9);
  // Without a frame callback a later Esc ends the loop with 2.
  rig.script({kit::idle(), kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(menu_run(0), 2);
  EXPECT_EQ(rig.script_left(), 0u);
  // With one, the callback still runs once after the Esc.
  FrameLog log2;
  rig.script({kit::idle(), kit::key_tap(kit::SC_ESC)});
  EXPECT_EQ(menu_run(frame_cb(log2)), 2);
  EXPECT_EQ(log2.scans, (std::vector<int>{0, kit::SC_ESC}));
}

TEST(MenuLoop, PressStateFromEnterSpaceAndMouse) {
  ShellRig rig;
  struct Case {
    const char* name;
    ShellSample sample;
    uint8_t space_off;
    uint16_t press;
  };
  const std::vector<Case> cases = {
      {"enter", kit::key_down(kit::SC_ENTER), 0, 1},  {"space", kit::key_down(kit::SC_SPACE), 0, 1},
      {"space in a text field", kit::key_down(kit::SC_SPACE), 1, 0},
      {"left button", kit::mouse_at(5, 6, 1), 0, 1}, {"right button", kit::mouse_at(5, 6, 2), 0, 1},
      {"nothing", kit::mouse_at(5, 6, 0), 0, 0},
  };
  for (const Case& c : cases) {
    ds_wr8(SPACE_OFF, c.space_off);
    ShellSample release = kit::mouse_at(5, 6, 0);
    release.keys = {{kit::SC_ENTER, false}, {kit::SC_SPACE, false}};
    rig.script({c.sample, release});
    menu_poll();
    EXPECT_EQ(ds_rd16(PRESS), c.press) << c.name;
    menu_poll();
    EXPECT_EQ(ds_rd16(0x2031), c.press) << c.name;
  }
  // Shift+Tab is stored as 29h; the pointer follows the mouse.
  ShellSample back_tab = kit::key_down(kit::SC_LSHIFT);
  back_tab.keys.emplace_back(kit::SC_TAB, true);
  rig.script({back_tab, kit::mouse_at(300, 190)});
  menu_poll();
  EXPECT_EQ(ds_rd8(SCAN), 0x29);
  menu_poll();
  EXPECT_EQ(ds_rd16(0x601A), 300);
  EXPECT_EQ(ds_rd16(0x6018), 190);
}

TEST(MenuLoop, JoystickRepeatsEvery45TicksAndAKeyRestartsIt) {
  ShellRig rig(ShellRig::Setup{.gamepad = true, .mouse = false});
  ShellSample down;
  down.pad_axes = {{1, 32767}};
  std::vector<ShellSample> s = {down};
  for (int i = 0; i < 50; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_J));
  s.push_back(kit::idle());
  rig.script(s);
  std::vector<int> moves;
  for (int i = 0; i < 53; ++i) {
    menu_poll();
    if (ds_rd8(SCAN) == 0x50) moves.push_back(i);
  }
  // At once; then when more than 45 ticks have passed; after the key
  // (which restarts the timer with 0) at the next sample.
  EXPECT_EQ(moves, (std::vector<int>{0, 46, 52}));
  EXPECT_EQ(std::count(rig.sounds.begin(), rig.sounds.end(), "play 25"), 0);
}

TEST(MenuLoop, NavigationKeysMoveTheFocus) {
  ShellRig rig;
  const far_ptr t = rig.hotspot_table({kit::hs_spec(0, 0, 320, 200), kit::hs_spec(10, 10, 40, 20, 0, 0, 0x02),
                                       kit::hs_spec(100, 10, 40, 20, 0, 0, 0x02)});
  hs_default_links(t, 3);
  hs_set_table(t, 3);
  rig.lm().put(NAV_SCANS, std::string("\x50\x48\x4b\x4d\x29\x0f", 6));
  rig.lm().put(NAV_DIRS, std::string("\x01\x00\x02\x03\x00\x01", 6));
  FrameLog log;
  log.end_at = 4;
  rig.script({kit::idle(), kit::key_tap(kit::SC_DOWN), kit::key_tap(kit::SC_DOWN), kit::key_tap(kit::SC_DOWN)});
  ds_wr8(NAV_ON, 1);
  ds_wr8(0x43B7, 0);  // the mouse would put the pointer back
  EXPECT_EQ(menu_run(frame_cb(log)), 9);
  EXPECT_EQ(ds_rd16(FOCUS), 2);  // on 1 (the pointer on it): to 2, back to 1, to 2
  EXPECT_EQ(std::count(rig.sounds.begin(), rig.sounds.end(), "play 25"), 3);
  // Off: the keys do nothing; the code pointers switch it.
  codeptr_call(codeptr_far(0x2E250008));
  EXPECT_EQ(ds_rd8(NAV_ON), 0);
  FrameLog log2;
  log2.end_at = 2;
  rig.script({kit::idle(), kit::key_tap(kit::SC_DOWN)});
  menu_run(frame_cb(log2));
  EXPECT_EQ(ds_rd16(FOCUS), 2);
  codeptr_call(codeptr_far(0x2E250012));
  EXPECT_EQ(ds_rd8(NAV_ON), 1);
}

TEST(MenuLoop, HotKeysAltFirstThenCtrl) {
  ShellRig rig;
  // The preference toggles run the toggle routine of their setting: the
  // rig's logging callbacks 12-15 stand for them.
  constexpr int TOGGLE_LOG = 12;
  for (int t = 0; t < 4; ++t)
    ds_wr32(static_cast<uint16_t>(TOGGLE_FNS + 4 * t), rig.callback(TOGGLE_LOG + t));
  const auto first_call = [&rig]() -> std::string {
    if (!rig.stand_ins.empty()) return rig.stand_ins[0];
    if (!rig.call_ids.empty()) return "pref_toggle " + std::to_string(rig.call_ids[0] - TOGGLE_LOG);
    return "";
  };
  struct Case {
    uint16_t mod, key;
    std::string call;  // stand-in or toggle, "quit" for the request, "" nothing
  };
  const std::vector<Case> cases = {
      {kit::SC_ALT, kit::SC_Q, "quit"},           {kit::SC_ALT, kit::SC_X, "quit"},
      {kit::SC_ALT, kit::SC_T, "snapshot"},       {kit::SC_ALT, kit::SC_J, "pref_toggle 0"},
      {kit::SC_ALT, kit::SC_D, "pref_toggle 1"},  {kit::SC_ALT, kit::SC_S, "pref_toggle 2"},
      {kit::SC_ALT, kit::SC_M, "pref_toggle 3"},  {kit::SC_ALT, kit::SC_C, ""},  // joy_recheck: no stick in use
      {kit::SC_ALT, kit::SC_N, ""},               {kit::SC_CTRL, kit::SC_Q, "quit"},
      {kit::SC_CTRL, kit::SC_T, "snapshot"},      {kit::SC_CTRL, kit::SC_J, ""},
      {kit::SC_CTRL, kit::SC_X, ""},
  };
  for (const Case& c : cases) {
    rig.stand_ins.clear();
    rig.call_ids.clear();
    ds_wr8(QUIT, 0);
    rig.script({kit::key_down(c.mod), kit::key_down(c.key)});
    menu_poll();
    menu_poll();
    EXPECT_EQ(menu_hotkey(ds_rd8(SCAN)), 1);
    rig.script({kit::key_up(c.key), kit::key_up(c.mod)});
    rig.pump(2);
    const std::string got = ds_rd8(QUIT) ? "quit" : first_call();
    EXPECT_EQ(got, c.call) << c.mod << "+" << c.key;
  }
  // Both held: Alt acts. Neither: 0.
  rig.stand_ins.clear();
  rig.call_ids.clear();
  rig.script({kit::key_down(kit::SC_ALT), kit::key_down(kit::SC_CTRL)});
  rig.pump(2);
  EXPECT_EQ(menu_hotkey(kit::SC_J), 1);
  EXPECT_EQ(first_call(), "pref_toggle 0");
  rig.script({kit::key_up(kit::SC_ALT), kit::key_up(kit::SC_CTRL)});
  rig.pump(2);
  EXPECT_EQ(menu_hotkey(kit::SC_J), 0);
}

// The box of the message: front-page pixels inside its rectangle that
// differ from the page before.
int box_pixels_changed(const std::vector<uint8_t>& before) {
  read_front();
  int n = 0;
  for (int y = 160; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)) != before[static_cast<size_t>(y * 320 + x)]) ++n;
  return n;
}
std::vector<uint8_t> front_page() {
  read_front();
  std::vector<uint8_t> p(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      p[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(gfx_get_pixel(static_cast<int16_t>(x), static_cast<int16_t>(y)));
  return p;
}

TEST(MenuLoop, AltVShowsTheBoxUntilAKeyAndHidesItsKey) {
  ShellRig rig;
  kit::ShellLook look(rig.lm());
  rig.lm().put(ALT_V_TEXT, std::string("HELLO", 6));
  lm_clip_full();
  const std::vector<uint8_t> before = front_page();
  FrameLog log;
  log.end_at = 3;
  ShellSample alt_v = kit::key_down(kit::SC_ALT);
  alt_v.keys.emplace_back(kit::SC_V, true);
  rig.script({kit::idle(), alt_v, kit::idle(), kit::key_up(kit::SC_ALT), kit::key_tap(kit::SC_N), kit::idle()});
  // The front page while the box waits (before the pump of the N key).
  int shown = -1;
  rig.before_sample = [&](size_t i) {
    if (i == 4) shown = box_pixels_changed(before);
  };
  EXPECT_EQ(menu_run(frame_cb(log)), 9);
  EXPECT_GT(shown, 100);
  EXPECT_EQ(box_pixels_changed(before), 0);  // removed again
  // The V key never reached the frame callback.
  EXPECT_EQ(log.scans, (std::vector<int>{0, 0, 0}));

  // A click closes it too, once the button is let go.
  FrameLog log2;
  log2.end_at = 2;
  shown = -1;
  int still = -1;
  rig.before_sample = [&](size_t i) {
    if (i == 3) shown = box_pixels_changed(before);
    if (i == 4) still = box_pixels_changed(before);
  };
  rig.script({kit::idle(), alt_v, kit::key_up(kit::SC_ALT), kit::mouse_at(5, 5, 1), kit::mouse_at(5, 5, 0),
              kit::idle()});
  EXPECT_EQ(menu_run(frame_cb(log2)), 9);
  EXPECT_GT(shown, 100);
  EXPECT_EQ(still, shown);  // held: the box stays
  EXPECT_EQ(box_pixels_changed(before), 0);
  EXPECT_EQ(rig.script_left(), 1u);  // the box ended at the release
}

TEST(MenuLoop, QuitQuestionNoGoesOnYesExits) {
  ShellRig rig;
  kit::ShellLook look(rig.lm());
  kit::ShellFakes fakes;
  rig.lm().put(QUIT_TEXT, std::string("QUIT?", 6));
  FrameLog log;
  ShellSample alt_q = kit::key_down(kit::SC_ALT);
  alt_q.keys.emplace_back(kit::SC_Q, true);
  rig.script({kit::idle(), alt_q, kit::key_up(kit::SC_ALT), kit::key_tap(kit::SC_N), kit::idle(), alt_q,
              kit::key_up(kit::SC_ALT), kit::key_tap(kit::SC_Y)});
  const auto code = kit::exit_code_of([&] { menu_run(frame_cb(log)); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_GE(log.scans.size(), 4u);  // the loop went on after N
}

TEST(MenuLoop, DelayCountsDownAndStopsOnAPress) {
  ShellRig rig;
  std::vector<ShellSample> s(40, kit::idle());
  rig.script(s);
  EXPECT_EQ(menu_delay(2), 0);
  EXPECT_EQ(rig.script_left(), 40u - 26u);
  s = {kit::idle(), kit::idle(), kit::key_down(kit::SC_ENTER)};
  rig.script(s);
  EXPECT_EQ(menu_delay(1), 13 - 3);
  rig.script({kit::key_up(kit::SC_ENTER), with_ticks(kit::key_tap(kit::SC_ESC), 1)});
  ds_wr16(layout_var(G_timer_countdown), 5);
  EXPECT_EQ(menu_wait_timer(), 3);
}

}  // namespace test_shell_menu_loop
