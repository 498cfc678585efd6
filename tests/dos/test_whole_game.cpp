// The whole game on one synthetic release, in one process, as a player
// meets it: chain_run and the real runner on the release's program files,
// the fake clock, keys through the host. The intro starts its animation
// and a scripted key skips it through the real keyboard handler and skip
// check; the shell follows with the gate word of a first start and quits;
// the chain ends with status 0. A program file missing from the folder
// stops the chain with the runner's message and leaves the files the
// programs before it wrote as they wrote them.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/mains.h"
#include "kit/kit_dev.h"
#include "kit/kit_release_game.h"

namespace test_dos_whole_game {

namespace {

constexpr uint8_t WG_SPACE = 0x39;  // set-1 code of Space

// A control record: VGA, sound driver 2, effects and music on, neither
// joystick nor mouse (so Space skips as Esc and Enter do).
std::string wg_control_file() {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  r[CTRL_MUSIC] = 1;
  return r;
}

constexpr int WG_FRAMES = 6;  // frames of each intro script
constexpr int16_t WG_DELAY = 3;  // ticks each frame holds

void wg_plant_intro(kit::ReleaseGame& g) {
  g.dir().write(kit::MAINS_CTRL_FILE, wg_control_file());
  for (int i = 0; i < 5; ++i)
    g.devices().scripts[kit::intro_script_file(i, -1)] =
        std::vector<kit::MainsDevices::Frame>(WG_FRAMES, kit::MainsDevices::Frame{WG_DELAY, 1});
}

TEST(WholeGame, TheIntroIsSkippedByAKeyThenTheShellQuitsAndTheChainEndsWithStatusZero) {
  // (key, scripts the intro loaded): no key plays all five; each skip key,
  // held from the fourth pump, ends the first script and the rest.
  struct Case {
    uint8_t key;
    size_t scripts;
  };
  for (const Case c : {Case{0, 5}, Case{kit::SC_ESC, 1}, Case{kit::SC_ENTER, 1}, Case{WG_SPACE, 1}}) {
    SCOPED_TRACE(int{c.key});
    kit::ReleaseGame g;
    wg_plant_intro(g);
    if (c.key) {
      g.key_at(4, c.key, true);
      g.key_at(20, c.key, false);
    }
    std::vector<uint16_t> shell_gates;
    g.on_shell_start = [&shell_gates] { shell_gates.push_back(lin_rd16(MM_GATE)); };
    int status = -1;
    try {
      status = g.run();
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps; " << ::testing::PrintToString(g.devices().calls);
    }
    EXPECT_EQ(status, 0);
    const std::vector<kit::ReleaseStep> want = {{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}};
    EXPECT_EQ(g.steps(), want);
    // The shell started once, on the gate word the intro left.
    EXPECT_EQ(shell_gates, std::vector<uint16_t>{GATE_FIRST_START});
    EXPECT_EQ(g.devices().calls_of("ttm_load").size(), c.scripts);
    const size_t frames = g.devices().calls_of("ttm_run").size();
    if (c.key) {
      // Skipped within the first script, before its last frame.
      EXPECT_GE(frames, 1u);
      EXPECT_LT(frames, size_t{WG_FRAMES});
    } else {
      // Each script to the run past its last frame, which ends it.
      EXPECT_EQ(frames, size_t{5 * (WG_FRAMES + 1)});
    }
    // The intro saved the control record it read; the shell then ran its
    // start-up and its main menu once.
    EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE).size(), wg_control_file().size());
    int menus = 0;
    for (const std::string& s : g.shell().calls) menus += s == "main_menu";
    EXPECT_EQ(menus, 1);
  }
}

TEST(WholeGame, AMissingProgramFileStopsTheChainWithItsNameAndKeepsTheFilesBeforeIt) {
  kit::ReleaseGame g;
  wg_plant_intro(g);
  g.key_at(4, kit::SC_ESC, true);
  const std::string shell_file = progs_release[PROG_LM - 1].exe_name;
  std::filesystem::remove(g.dir().path() / shell_file);
  EXPECT_EQ(kit::fatal_message([&g] { g.run(); }), shell_file + " not found in the game folder " + g.dir().str());
  EXPECT_EQ(g.steps(), (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}}));
  // The intro saved the control record it read, whole.
  EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), wg_control_file());
}

}  // namespace

}  // namespace test_dos_whole_game
