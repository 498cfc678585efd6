// The whole game on one synthetic release, in one process, as a player
// meets it: chain_run and the real runner on the release's program files,
// the fake clock, keys through the host. The intro starts its animation
// and a scripted key skips it through the real keyboard handler and skip
// check; the shell follows with the gate word of a first start and quits;
// the chain ends with status 0. With the campaign database's real load
// and save, the shell reads the roster, best lists, strings, generator
// tables and services from the folder (their names planted into the running
// shell from its start-up hook) and its quit writes the user's files back
// byte for byte; a damaged roster stops the start-up with its message and
// touches no file. With the shell rig attached to the running shell and
// the real main menu, the chain opens the menu as the kit's model draws it
// (and as a stored golden shows it), quits on Alt+Q and Y with status 0,
// and a second run gives the same page and files. A program file missing from the folder stops the chain
// with the runner's message and leaves the files the programs before it
// wrote as they wrote them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "campaign/generator_tables.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_dev.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_data.h"
#include "kit/kit_release_game.h"
#include "kit/kit_shell.h"
#include "kit/kit_vga.h"
#include "shell/mainmenu.h"

namespace test_dos_whole_game {

namespace {

constexpr uint8_t WG_SPACE = 0x39;  // set-1 codes of Space, left Alt, Q and Y
constexpr uint8_t WG_ALT = 0x38, WG_Q = 0x10, WG_Y = 0x15;
constexpr unsigned WG_MENU_SHOT_PUMP = 40;  // the menu is open and idle by then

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

// The record as the shell saves it at its exit: its load replaced the
// degenerate (all zero) calibration block 0 by the default block.
std::string wg_control_saved() {
  std::string r = wg_control_file();
  for (uint16_t i = 0; i < CTRL_CAL_WORDS; ++i) {
    r[CTRL_CAL0 + 2 * i] = static_cast<char>(CTRL_CAL_DEFAULT[i] & 0xFF);
    r[CTRL_CAL0 + 2 * i + 1] = static_cast<char>((CTRL_CAL_DEFAULT[i] >> 8) & 0xFF);
  }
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
    // The shell ran its start-up and its main menu once, and saved the
    // control record at its exit.
    EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), wg_control_saved());
    int menus = 0;
    for (const std::string& s : g.shell().calls) menus += s == "main_menu";
    EXPECT_EQ(menus, 1);
  }
}

// The shell's data files of the synthetic release: strings (42 ranks), the
// generator tables' pattern, a service table of three, a roster of one
// pilot with an event block, a best-careers list of one and a best-missions
// list of two.
using WgShellData = kit::ReleaseShellData;

TEST(WholeGame, TheShellsRealDataLoadAndSaveRunInTheChainAndKeepTheUsersFiles) {
  kit::ReleaseGame g;
  wg_plant_intro(g);
  g.key_at(4, kit::SC_ESC, true);
  // The campaign database's real load and save in place of the fakes.
  shell_services t = shell_services_set({});
  t.shell_data_load = lm_shell_data_load;
  t.shell_data_save = lm_shell_data_save;
  shell_services_set(t);

  const WgShellData data;
  data.write(g.dir());
  std::unique_ptr<kit::LmGame> lm;
  g.on_shell_start = [&] {
    lm = std::make_unique<kit::LmGame>(g.dir());
    data.plant(*lm);
  };
  // What the menu finds loaded.
  std::vector<kit::LmPilot> roster_seen;
  size_t careers_seen = 0, missions_seen = 0;
  g.shell().on_main_menu = [&] {
    roster_seen = kit::roster_in_mem();
    careers_seen = kit::best_careers_in_mem().size();
    missions_seen = kit::best_missions_in_mem().size();
  };
  int status = -1;
  try {
    status = g.run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps";
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(g.steps(), (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  EXPECT_EQ(roster_seen, kit::sample_roster({{1, 2}}).pilots);
  EXPECT_EQ(careers_seen, 1u);
  EXPECT_EQ(missions_seen, 2u);
  // The quit's save wrote the roster and the best lists back as they were.
  const std::string roster = g.dir().read(kit::LMK_ROSTER_FILE);
  EXPECT_EQ(kit::Bytes(roster.begin(), roster.end()), data.roster);
  const std::string careers = g.dir().read(kit::LMK_CAREERS_FILE), missions = g.dir().read(kit::LMK_MISSIONS_FILE);
  EXPECT_EQ(kit::Bytes(careers.begin(), careers.end()), data.careers);
  EXPECT_EQ(kit::Bytes(missions.begin(), missions.end()), data.missions);
}

TEST(WholeGame, ADamagedRosterStopsTheShellsStartUpWithItsMessageAndNoFileIsTouched) {
  kit::ReleaseGame g;
  wg_plant_intro(g);
  g.key_at(4, kit::SC_ESC, true);
  shell_services t = shell_services_set({});
  t.shell_data_load = lm_shell_data_load;
  t.shell_data_save = lm_shell_data_save;
  shell_services_set(t);

  WgShellData data;
  data.roster = {14, 0};  // fourteen pilots claimed, nothing after the count
  data.write(g.dir());
  std::unique_ptr<kit::LmGame> lm;
  g.on_shell_start = [&] {
    lm = std::make_unique<kit::LmGame>(g.dir());
    data.plant(*lm);
  };
  const std::string message = kit::fatal_message([&g] { g.run(); });
  EXPECT_EQ(message, "The pilot roster DAT\\ROSTER.DAT is damaged (pilot count 14, not 0 to 13); it is left as it is");
  // The shell stopped in its start-up: no menu, no save over the files.
  EXPECT_EQ(g.steps(), (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}}));
  EXPECT_EQ(g.shell().calls, std::vector<std::string>{});
  const std::string roster = g.dir().read(kit::LMK_ROSTER_FILE), careers = g.dir().read(kit::LMK_CAREERS_FILE);
  EXPECT_EQ(kit::Bytes(roster.begin(), roster.end()), data.roster);
  EXPECT_EQ(kit::Bytes(careers.begin(), careers.end()), data.careers);
  EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), wg_control_file());
}

// One chain to the real main menu and out: what a test compares.
struct WgMenuRun {
  int status = -1;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::vector<uint8_t> front;  // the front page with the menu open
  std::string model_diff;      // the front page against the kit's model
  std::vector<std::string> files;  // roster, best lists, control record after the run
};

WgMenuRun wg_menu_run(const WgShellData& data) {
  kit::ReleaseGame g;
  wg_plant_intro(g);
  g.key_at(4, kit::SC_ESC, true);
  // The main menu opens within a few pumps of the shell's start; Alt+Q
  // asks the quit question, Y answers it.
  for (const auto& [pump, scan, down] : std::vector<std::tuple<unsigned, uint8_t, bool>>{
           {50, WG_ALT, true}, {52, WG_Q, true}, {54, WG_Q, false}, {56, WG_ALT, false}, {80, WG_Y, true}})
    g.key_at(pump, scan, down);
  g.set_pump_limit(300);
  // The campaign database and the main menu are the real ones; the shell's
  // screen, font and part loaders stay fakes, the rig planting what they
  // would leave (the screen table, the look's fonts and parts).
  shell_services t = shell_services_set({});
  t.shell_data_load = lm_shell_data_load;
  t.shell_data_save = lm_shell_data_save;
  t.main_menu = main_menu;
  shell_services_set(t);
  data.write(g.dir());
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<kit::MainMenuKit> menu;
  g.on_shell_start = [&] {
    rig = std::make_unique<kit::ShellRig>(g.dir());
    menu = std::make_unique<kit::MainMenuKit>(*rig);
    data.plant(rig->lm());
  };
  WgMenuRun r;
  g.at_pump = [&r, &menu](unsigned n) {
    if (n != WG_MENU_SHOT_PUMP) return;
    r.front = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
    r.model_diff = menu ? menu->model().diff(r.front) : "no menu kit";
  };
  try {
    r.status = g.run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps";
  }
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  for (const char* f : {kit::LMK_ROSTER_FILE, kit::LMK_CAREERS_FILE, kit::LMK_MISSIONS_FILE, kit::MAINS_CTRL_FILE})
    r.files.push_back(g.dir().read(f));
  return r;
}

TEST(WholeGame, TheRealShellStartsUpToTheRealMainMenuAndQuitsOnAltQAndYes) {
  const WgShellData data;
  const WgMenuRun r = wg_menu_run(data);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  // It left on the answer, not before.
  EXPECT_EQ(r.pumps, 80u);
  ASSERT_FALSE(r.front.empty());
  EXPECT_EQ(r.model_diff, "");
  // Reviewed by eye once (see golden/README.md); VRNH_WRITE_GOLDEN=1 writes
  // it again only from a page that agrees with the model.
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/main_menu.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(r.front);
  if (std::getenv("VRNH_WRITE_GOLDEN") && r.model_diff.empty()) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "whole_game_main_menu"), "");
  // The quit's save kept the roster and best lists as the start-up read
  // them, and the control record with its degenerate calibration block 0
  // (all zero here) replaced by the default block, as the shell's load
  // replaces it.
  const std::vector<std::string> want = {std::string(data.roster.begin(), data.roster.end()),
                                         std::string(data.careers.begin(), data.careers.end()),
                                         std::string(data.missions.begin(), data.missions.end())};
  EXPECT_EQ(std::vector<std::string>(r.files.begin(), r.files.begin() + 3), want);
  EXPECT_EQ(r.files[3], wg_control_saved());
  // A second run of the whole chain: the same page and the same files,
  // the control record included.
  const WgMenuRun again = wg_menu_run(data);
  EXPECT_EQ(again.front, r.front);
  EXPECT_EQ(again.files, r.files);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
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
