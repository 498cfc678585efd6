// The mission shell's main routine: options, the gate word between the
// programs, the set-up, the exits with their gate markers, the exit hook,
// the Ctrl+Esc hook, the way into a flight, and a run through the program
// runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kbd.h"
#include "dos/lm_main.h"
#include "dos/mains.h"
#include "dos/platform.h"
#include "dos/shell_files.h"
#include "kit/kit_dev.h"
#include "kit/kit_enh.h"
#include "kit/kit_mains.h"
#include "kit/kit_prog.h"

namespace test_dos_lm_main {

namespace {

using kit::MainsDevices;
using kit::MainsGame;
using kit::ShellFakes;
using Strings = std::vector<std::string>;

// Planted straight into the program's data, so it carries its closing backslash; the runner test
// passes the same folder with -n and leaves the backslash off.
constexpr char PREFIX[] = "C:\\KESTROM\\VRNH\\";

// A control record with the adapter and driver words, everything else 0
// but a sound calibration block 0.
std::string control_file(uint16_t adapter, uint16_t driver) {
  std::string r(CTRL_REC_BYTES, '\0');
  // Just the low byte of each word is stored, so adapter and driver numbers must stay below 256.
  r[0] = static_cast<char>(adapter);
  r[2] = static_cast<char>(driver);
  const int16_t cal[6] = {-100, 0, 100, -100, 0, 100};
  for (int i = 0; i < 6; ++i) {
    // Words go in low byte first: -100 is FF9Ch and is stored as 9Ch, FFh.
    r[static_cast<size_t>(CTRL_CAL0 + 2 * i)] = static_cast<char>(static_cast<uint16_t>(cal[i]) & 0xFF);
    r[static_cast<size_t>(CTRL_CAL0 + 2 * i + 1)] = static_cast<char>(static_cast<uint16_t>(cal[i]) >> 8);
  }
  return r;
}

bool has(const Strings& calls, const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); }

// A shell program with its services and devices replaced by recorders. Each recorder keeps its own
// list of calls, so a test can check the order within a list but not between the two. SetUp
// supplies the folder and control file that lm_main expects; the gate word is left to each test.
struct Shell : ::testing::Test {
  MainsGame g{PROG_LM};
  ShellFakes fakes;
  MainsDevices devs;
  void SetUp() override {
    g.prog().put_str(g.prog().var(G_data_prefix), PREFIX);
    g.dir().write(kit::MAINS_CTRL_FILE, control_file(8, 2));
  }
  // Gives the exit code, or nullopt if the routine returned without leaving the program.
  std::optional<int> run(const Strings& args) {
    const auto av = g.argv(args);
    const int argc = av.first;
    const uint16_t argv = av.second;
    return kit::exit_code_of([&] { lm_main(argc, argv); });
  }
};

// Without the special word only the two known markers are let in. With it any gate value passes,
// and the shell doesn't take itself to be back from a flight even when the marker says so.
TEST_F(Shell, TheGateWordSaysWhereTheShellComesFrom) {
  const struct {
    uint16_t gate;
    bool special;
    bool fatal;
    uint8_t after_flight;
  } cases[] = {
      {GATE_FIRST_START, false, false, 0}, {GATE_FLIGHT_RETURN, false, false, 1}, {0x1234, false, true, 0},
      {0, false, true, 0},                 {0x1234, true, false, 0},               {GATE_FLIGHT_RETURN, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.gate << " " << c.special);
    // Each case gets its own game and recorders, used in place of the fixture's, so no flag or
    // call carries over from the case before.
    MainsGame game{PROG_LM};
    ShellFakes f;
    MainsDevices d;
    game.prog().put_str(game.prog().var(G_data_prefix), PREFIX);
    game.dir().write(kit::MAINS_CTRL_FILE, control_file(8, 2));
    lin_wr16(MM_GATE, c.gate);
    kit::StderrCapture out;
    const auto av = game.argv(c.special ? Strings{kit::MAINS_SPECIAL_WORD} : Strings{});
    const int argc = av.first;
    const uint16_t argv = av.second;
    // The refusal leaves with 0 as well, so the exit code can't tell the outcomes apart; the
    // message and the missing menu do.
    EXPECT_EQ(kit::exit_code_of([&] { lm_main(argc, argv); }), 0);
    if (c.fatal) {
      EXPECT_EQ(out.text(), std::string(kit::MAINS_GATE_FATAL) + "\n");
      EXPECT_FALSE(has(f.calls, "main_menu"));
      EXPECT_EQ(lin_rd16(MM_GATE), c.gate);
      continue;
    }
    // An accepted marker is used up. A further start without a new one would find 0, which the
    // table shows being refused.
    EXPECT_EQ(lin_rd16(MM_GATE), 0);
    EXPECT_EQ(ds_rd8(LM_AFTER_FLIGHT), c.after_flight);
    // The return from a flight is worked up by sim_end, and the opening sound is left out; any
    // other start does the reverse.
    EXPECT_EQ(has(f.calls, "sim_end"), c.after_flight == 1);
    EXPECT_EQ(has(d.calls, "snd_play 1002"), c.after_flight == 0);
    EXPECT_TRUE(has(f.calls, "main_menu"));
    EXPECT_EQ(f.calls.back(), "shell_data_save");
  }
}

TEST_F(Shell, TheSetUpRunsInItsOrder) {
  lin_wr16(MM_GATE, GATE_FIRST_START);
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(fakes.calls, (Strings{"shell_data_load", "screens_load", "lm_fonts_load", "parts_load", "scr_init",
                                  "pref_apply_all", "plate_buf_alloc", "dialogs_init", "main_menu", "shell_data_save"}));
  // The 8 and the 2 are the adapter and driver that SetUp put into the control file.
  EXPECT_EQ(devs.calls, (Strings{"gfx_init 8 255", "snd_init 2 182", "snd_load_resource SX\\SND.SX 0", "snd_play 1002",
                                 "snd_shutdown", "gfx_restore_text"}));
  EXPECT_EQ(ds_rd8(LM_SET_UP), 1);
}

// Driver 3 is started as 136 but stays 3 in the record, unless the special word is given, when it
// is started as it is. Driver 4 becomes 2 in the record too, so the change lasts. Other numbers
// pass unchanged.
TEST_F(Shell, SoundDriversThreeAndFourAreMapped) {
  const struct {
    uint16_t driver;
    bool special;
    const char* init;
    uint16_t kept;
  } cases[] = {
      {3, false, "snd_init 136 182", 3}, {3, true, "snd_init 3 182", 3}, {4, false, "snd_init 2 182", 2},
      {7, false, "snd_init 7 182", 7},   {0, false, "snd_init 0 182", 0},
  };
  for (const auto& c : cases) {
    // Both the file and the gate word must be renewed for each case: the exit writes the record
    // back, possibly with a mapped driver, and the start clears the gate.
    g.dir().write(kit::MAINS_CTRL_FILE, control_file(8, c.driver));
    lin_wr16(MM_GATE, GATE_FIRST_START);
    devs.calls.clear();
    EXPECT_EQ(run(c.special ? Strings{"text"} : Strings{}), 0);
    EXPECT_EQ(devs.calls_of("snd_init"), (Strings{c.init}));
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(g.ctrl() + CTRL_SOUND_DRV)), c.kept);
  }
}

TEST_F(Shell, OptionsSetTheirWords) {
  lin_wr16(MM_GATE, GATE_FIRST_START);
  EXPECT_EQ(run({"-p", "-r17", "-s3", "nomem"}), 0);
  EXPECT_EQ(ds_rd16(LM_R_VALUE), 17);
  // The option's 3 wins over the 2 in the control file, and then goes through the same mapping to
  // 136.
  EXPECT_EQ(devs.calls_of("snd_init"), (Strings{"snd_init 136 182"}));
  EXPECT_EQ(ds_rd8(g.prog().var(G_mem_override)), 1);
}

// The adapter from the control file is tried first, then 0. Only when both fail does the shell
// print its message and leave, still with code 0 but without reaching the menu.
TEST_F(Shell, AFailedGraphicsStartTriesAdapterZeroThenStops) {
  lin_wr16(MM_GATE, GATE_FIRST_START);
  devs.gfx_result = 0;
  kit::StderrCapture out;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(devs.calls_of("gfx_init"), (Strings{"gfx_init 8 255", "gfx_init 0 255"}));
  EXPECT_EQ(out.text(), "no gfx\n");
  EXPECT_FALSE(has(fakes.calls, "main_menu"));
}

TEST(ShellHelp, HelpPrintsTheFifteenLinesAndQuits) {
  MainsGame g{PROG_LM};
  ShellFakes fakes;
  MainsDevices devs;
  g.prog().put_str(g.prog().var(G_data_prefix), PREFIX);
  g.dir().write(kit::MAINS_CTRL_FILE, control_file(8, 2));
  kit::StderrCapture out;
  const auto av = g.argv({"-H"});
  const int argc = av.first;
  const uint16_t argv = av.second;
  EXPECT_EQ(kit::exit_code_of([&] { lm_main(argc, argv); }), 0);
  std::string want;
  for (int i = 0; i < 15; ++i) want += kit::mains_help_line(PROG_LM, i);
  // The whole output is compared, so an additional message, such as the one about the gate, would
  // fail the test.
  EXPECT_EQ(out.text(), want);
  // Help leaves before any screens or fonts are loaded, but still by the exit that saves the
  // shell's data.
  EXPECT_EQ(fakes.calls, (Strings{"shell_data_load", "shell_data_save"}));
}

// ---- Leaving ---------------------------------------------------------------------

TEST_F(Shell, ShellExitSetsTheGateMarkerForTheFlightProgram) {
  // Code 3 asks for the flight program and comes with a marker: the first-start one, or the return
  // one if the shell itself came back from a flight. Code 0 leaves the gate word alone, as the
  // planted 4444h shows. On the way to a flight the screen stays in graphics unless the special
  // word was given.
  const struct {
    uint16_t fly;
    uint8_t after_flight, special;
    int code;
    uint16_t gate;
    const char* screen;
  } cases[] = {
      {1, 0, 0, 3, GATE_FIRST_START, "gfx_flip 0"},
      {1, 1, 0, 3, GATE_FLIGHT_RETURN, "gfx_flip 0"},
      {1, 1, 1, 3, GATE_FLIGHT_RETURN, "gfx_restore_text"},
      {0, 1, 0, 0, 0x4444, "gfx_restore_text"},
  };
  for (const auto& c : cases) {
    lin_wr16(MM_GATE, 0x4444);
    ds_wr8(LM_AFTER_FLIGHT, c.after_flight);
    ds_wr8(LM_SPECIAL, c.special);
    ds_wr16(g.prog().var(G_drv_page_front), 0x4000);
    devs.calls.clear();
    EXPECT_EQ(kit::exit_code_of([&] { shell_exit(c.fly); }), c.code);
    EXPECT_EQ(lin_rd16(MM_GATE), c.gate);
    EXPECT_EQ(devs.calls, (Strings{"snd_shutdown", c.screen}));
  }
  // The page repair: back page A000h, read the front page, write the back.
  EXPECT_EQ(ds_rd16(g.prog().var(G_drv_page_back)), 0xA000);
  EXPECT_EQ(ds_rd16(g.prog().var(G_drv_page_read)), 0x4000);
  EXPECT_EQ(ds_rd16(g.prog().var(G_drv_page_write)), 0xA000);
}

TEST_F(Shell, ShellExitCallsTheExitHookAndStoresTheCareer) {
  kit::probes_reset();
  set_exit_hook(kit::probe_far(0));
  ds_wr8(LM_CAREER_DIRTY, 1);
  // Differs from the 8 and 2 that SetUp wrote to the file, so finding 5 and 6 there proves that
  // the exit saved the record from memory.
  g.put_bytes(g.ctrl(), control_file(5, 6));
  EXPECT_EQ(kit::exit_code_of([] { shell_exit(0); }), 0);
  EXPECT_EQ(kit::probe_count(0), 1);
  EXPECT_EQ(ds_rd8(LM_CAREER_FLAG), 1);
  EXPECT_EQ(fakes.calls, (Strings{"best_career_insert", "pilot_store", "shell_data_save"}));
  EXPECT_EQ(g.dir().read(kit::MAINS_CTRL_FILE), control_file(5, 6));

  clear_exit_hook();
  ds_wr8(LM_CAREER_DIRTY, 0);
  fakes.calls.clear();
  EXPECT_EQ(kit::exit_code_of([] { shell_exit(0); }), 0);
  // The count is still 1 from the first exit: a cleared hook isn't called again.
  EXPECT_EQ(kit::probe_count(0), 1);
  EXPECT_EQ(fakes.calls, (Strings{"shell_data_save"}));
}

// Unlike shell_exit, this returns to its caller and doesn't save the shell's data; with a clean
// career it does nothing that the recorder sees.
TEST_F(Shell, LmShutdownStoresTheCareerOnly) {
  ds_wr8(LM_CAREER_DIRTY, 1);
  lm_shutdown();
  EXPECT_EQ(fakes.calls, (Strings{"best_career_insert", "pilot_store"}));
  ds_wr8(LM_CAREER_DIRTY, 0);
  fakes.calls.clear();
  lm_shutdown();
  EXPECT_TRUE(fakes.calls.empty());
}

TEST_F(Shell, CtrlEscQuitsOrAsksToQuit) {
  ds_wr8(LM_QUIT, 0);
  // With 0 the hook only raises the quit flag and returns, which nullopt confirms; with 1, as
  // below, it leaves the program at once and saves on the way.
  EXPECT_EQ(kit::exit_code_of([] { ctrl_esc_hook(0); }), std::nullopt);
  EXPECT_EQ(ds_rd8(LM_QUIT), 1);
  ds_wr8(LM_QUIT, 0);
  set_quit_flag();
  EXPECT_EQ(ds_rd8(LM_QUIT), 1);
  // Through the keyboard's hook, registered at the platform's start.
  platform_init();
  EXPECT_EQ(kit::exit_code_of([] { codeptr_call(codeptr_far(LM_KBD_BREAK_HOOK), uint16_t{1}); }), 0);
  EXPECT_TRUE(has(fakes.calls, "shell_data_save"));
}

// The script and the hand-off record are written before anything is closed. Kinds 2 and 3 skip the
// four close calls; the rest of the sequence is the same for every kind in the table. The way out
// is the shell's normal exit with code 3, so the data is saved last and the gate marker set.
TEST_F(Shell, FlyMissionWritesTheHandOffAndLeavesForTheFlightProgram) {
  const struct {
    uint8_t kind;
    bool closes;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}};
  for (const auto& c : cases) {
    // The kind is the first byte of the mission header.
    ds_wr8(LM_MISSION_HEADER, c.kind);
    ds_wr8(LM_LAUNCH_BYTE, 0);
    ds_wr8(LM_AFTER_FLIGHT, 0);
    g.put_bytes(LM_REAL_SINGLE, "single-block-16b");
    fakes.calls.clear();
    EXPECT_EQ(kit::exit_code_of([] { fly_mission(5); }), 3);
    Strings want{"screen_show 37 0 0", "please_wait", "script_write 5", "sim_in_build_write"};
    if (c.closes)
      for (const char* n : {"air_close", "ace_close", "station_close", "ord_close"}) want.emplace_back(n);
    want.emplace_back("plate_buf_free");
    want.emplace_back("shell_data_save");
    EXPECT_EQ(fakes.calls, want);
    EXPECT_EQ(g.dir().read(kit::MAINS_REAL_SINGLE), "single-block-16b");
    EXPECT_EQ(lin_rd16(MM_GATE), GATE_FIRST_START);
  }
}

// ---- Through the program runner ---------------------------------------------------

TEST(ShellRun, TheShellPassesTheGateRunsItsMenuAndQuits) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  // One 32-bit write fills two neighbouring words: the gate in the low half and the memory figure
  // in the high half. Later writes to MM_GATE are 16 bits wide and leave the figure in place.
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);
  platform_init();
  ShellFakes fakes;
  MainsDevices devs;
  host.game_dir().write(kit::MAINS_CTRL_FILE, control_file(8, 2));
  lin_wr16(MM_GATE, GATE_FLIGHT_RETURN);
  auto file = kit::mains_program(host.game_dir(), PROG_LM);
  EXPECT_EQ(file->run("-nC:\\KESTROM\\VRNH"), 0);
  EXPECT_EQ(lin_rd16(MM_GATE), 0);
  EXPECT_TRUE(has(fakes.calls, "sim_end"));
  EXPECT_TRUE(has(fakes.calls, "main_menu"));
  // Adapter 8 and driver 2 need no mapping, so the record goes through load and save unchanged.
  EXPECT_EQ(host.game_dir().read(kit::MAINS_CTRL_FILE), control_file(8, 2));

  // A flight chosen in the menu leaves with the flight program's code.
  lin_wr16(MM_GATE, GATE_FIRST_START);
  // The flight is started from inside the faked menu, so the exit has to unwind through lm_main
  // and the runner before run can return 3.
  fakes.on_main_menu = [] { fly_mission(1); };
  EXPECT_EQ(file->run("-nC:\\KESTROM\\VRNH"), 3);
  // The start had cleared the gate word, so this marker was written by the exit.
  EXPECT_EQ(lin_rd16(MM_GATE), GATE_FIRST_START);
  EXPECT_TRUE(std::filesystem::exists(host.game_dir().path() / kit::MAINS_REAL_SINGLE));
}

}  // namespace

}  // namespace test_dos_lm_main
