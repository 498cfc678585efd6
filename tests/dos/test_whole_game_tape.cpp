// The whole game on one synthetic release, reaching the flight program's
// tape player the way a player does: the intro skipped by a key, the real
// main menu, its button 5 (focused by Tab, pressed by Enter) hands the
// shell's kind 3 over with launch mode 2, the flight program starts on
// it, and back in the shell Alt+Q and Y end the game with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/mains.h"
#include "kit/kit_mains.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_tape.h"
#include "kit/kit_shell.h"

namespace test_dos_whole_game_tape {

namespace {

constexpr int WGT_FRAMES = 6;
constexpr int16_t WGT_DELAY = 3;
constexpr unsigned WGT_MENU_PUMP = 50;  // the menu is open and idle by then

// A control record: VGA, sound driver 2, effects and music on, neither
// joystick nor mouse.
std::string wgt_control_file() {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  r[CTRL_MUSIC] = 1;
  return r;
}

void wgt_plant_intro(kit::ReleaseGame& g) {
  g.dir().write(kit::MAINS_CTRL_FILE, wgt_control_file());
  for (int i = 0; i < 5; ++i)
    g.devices().scripts[kit::intro_script_file(i, -1)] =
        std::vector<kit::MainsDevices::Frame>(WGT_FRAMES, kit::MainsDevices::Frame{WGT_DELAY, 1});
  g.key_at(4, kit::SC_ESC, true);
}

TEST(WholeGameTape, TheMainMenusTapeEntryLeavesForTheFlightProgramWithLaunchModeTwoAndComesBack) {
  kit::ReleaseGame g;
  wgt_plant_intro(g);
  kit::ReleaseMenuShell shell(g);
  const unsigned pressed = shell.press_button_by_tabs(WGT_MENU_PUMP, 4);
  // The second shell start reaches its menu within a few pumps of the
  // flight's end; the quit goes in well after.
  shell.quit_at(pressed + 60);
  g.set_pump_limit(pressed + 200);
  int status = -1;
  try {
    status = g.run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps; " << ::testing::PrintToString(g.flight().calls);
  }
  EXPECT_EQ(status, 0);
  const std::vector<kit::ReleaseStep> want = {{PROG_INTRO, 2, GATE_FIRST_START},
                                              {PROG_LM, 3, GATE_FIRST_START},
                                              {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                              {PROG_LM, 0, 0}};
  EXPECT_EQ(g.steps(), want);
  EXPECT_EQ(shell.start_gates(), (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));
  ASSERT_EQ(shell.handoff().size(), 13u);
  EXPECT_EQ(shell.handoff()[1], 2);  // the launch mode of the shell's kind 3
  EXPECT_NE(std::find(g.flight().calls.begin(), g.flight().calls.end(), "vcr_session 2"), g.flight().calls.end());
}

}  // namespace

}  // namespace test_dos_whole_game_tape
