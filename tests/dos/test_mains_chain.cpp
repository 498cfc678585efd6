// The three programs end to end: the game's chain through the real runner on
// one release of the mains set in one game folder, with recording fakes for
// the devices, the shell's services and the flight's services. The intro
// plays its five scripts and saves the control file; the shell passes the
// gate and leaves for a flight with the hand-off record; the flight program
// reads it, flies and writes its files; the shell comes back after the
// flight and quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/ems.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kv_main.h"
#include "dos/lm_main.h"
#include "dos/mains.h"
#include "dos/platform.h"
#include "dos/shell_files.h"
#include "kit/kit_enh.h"
#include "kit/kit_mains.h"
#include "startup.h"

namespace test_dos_mains_chain {

namespace {

using Strings = std::vector<std::string>;

constexpr char TAIL[] = "-nC:\\KESTROM\\VRNH";
constexpr uint16_t HAND_OFF = LM_LAUNCH_BYTE - SIM_IN_LAUNCH;  // the shell's hand-off record
constexpr uint8_t CAREER = 1;

// Each program's exit code with the gate word it left.
struct Step {
  int id;
  int code;
  uint16_t gate;
  bool operator==(const Step&) const = default;
};
std::vector<Step> g_steps;

int recording_runner(int id, const char* tail) {
  const int code = prog_run(id, tail);
  g_steps.push_back({id, code, lin_rd16(MM_GATE)});
  return code;
}

// A full control record: adapter 8, sound driver 2, effects on, sound
// calibration blocks that are not degenerate.
std::string control_file() {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  const int16_t cal[2 * CTRL_CAL_WORDS] = {-100, 0, 100, -90, 0, 90, -80, 0, 80, -70, 0, 70};
  for (size_t i = 0; i < 2 * CTRL_CAL_WORDS; ++i) {
    r[CTRL_CAL0 + 2 * i] = static_cast<char>(static_cast<uint16_t>(cal[i]) & 0xFF);
    r[CTRL_CAL0 + 2 * i + 1] = static_cast<char>(static_cast<uint16_t>(cal[i]) >> 8);
  }
  return r;
}

std::string hand_off_record() {
  std::string r;
  for (uint16_t i = 0; i < SIM_IN_BYTES; ++i) r += static_cast<char>(0x20 + i);
  r[SIM_IN_LAUNCH] = static_cast<char>(CAREER);
  return r;
}

constexpr char FLIGHT_PREFS[] = "flight-prefs-16b";
static_assert(sizeof FLIGHT_PREFS - 1 == PREFS_BYTES);

TEST(MainsChain, IntroShellFlightAndBackToTheShellAsOneRelease) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  mem_init_machine();
  ems_init();  // the board, as the start-up installs it
  lin_wr32(MM_GATE, uint32_t{GATE_FIRST_START} | uint32_t{MEM_FIGURE} << 16);
  platform_init();
  const kit::TempDir& dir = host.game_dir();
  dir.write(kit::MAINS_CTRL_FILE, control_file());

  kit::KvMainSpec flight;
  flight.sim_in.reset();  // the shell writes it
  // The flight turns the effects off and leaves its preferences.
  flight.during_flight = [] {
    lin_wr16(KV_CONTROL_OPTIONS[0].linear, 0);
    for (uint16_t i = 0; i < PREFS_BYTES; ++i)
      ds_wr8(static_cast<uint16_t>(KV_PREFS + i), static_cast<uint8_t>(FLIGHT_PREFS[i]));
  };
  static_assert(KV_CONTROL_OPTIONS[0].byte == CTRL_SFX);
  kit::MainsRelease release(dir, flight);
  kit::MainsDevices devs;
  for (int i = 0; i < 5; ++i) devs.scripts[kit::intro_script_file(i, -1)] = {{0, 1}, {0, 1}};
  kit::ShellFakes shell;
  // The first menu flies a career mission; the hand-off record goes out
  // through file_write. The menu after the flight quits.
  int menus = 0;
  shell.on_main_menu = [&menus] {
    if (++menus == 1) fly_mission(1);
  };
  shell.on_sim_in_build_write = [] {
    const std::string rec = hand_off_record();
    for (uint16_t i = 0; i < SIM_IN_BYTES; ++i) ds_wr8(static_cast<uint16_t>(HAND_OFF + i), static_cast<uint8_t>(rec[i]));
    const uint16_t saved = dg_sp;
    const std::string file = kit::KVK_SIM_IN;
    const uint16_t name = stk_alloc(static_cast<uint32_t>(file.size() + 1));
    for (size_t i = 0; i <= file.size(); ++i)
      ds_wr8(static_cast<uint16_t>(name + i), i < file.size() ? static_cast<uint8_t>(file[i]) : 0);
    file_write(name, HAND_OFF, SIM_IN_BYTES);
    dg_sp = saved;
  };

  game_options o;
  for (std::string& t : o.tails) t = TAIL;
  o.tails[0] += " -s5";
  g_steps.clear();
  EXPECT_EQ(chain_run(o, recording_runner), 0);

  const std::vector<Step> want_steps = {{PROG_INTRO, 2, GATE_FIRST_START},
                                        {PROG_LM, 3, GATE_FIRST_START},
                                        {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                        {PROG_LM, 0, 0}};
  EXPECT_EQ(g_steps, want_steps);

  // The intro played all five scripts to their ends.
  EXPECT_EQ(devs.calls_of("ttm_load").size(), 5u);
  EXPECT_EQ(devs.calls_of("ttm_free").size(), 5u);

  // The shell flew once, then, after the flight, ended it and quit.
  const Strings want_shell_order = {"main_menu", "script_write 1", "sim_in_build_write", "plate_buf_free",
                                    "sim_end", "main_menu"};
  Strings shell_order;
  for (const std::string& c : shell.calls)
    if (std::find(want_shell_order.begin(), want_shell_order.end(), c) != want_shell_order.end())
      shell_order.push_back(c);
  EXPECT_EQ(shell_order, want_shell_order);
  EXPECT_EQ(dir.read(kit::KVK_SIM_IN), hand_off_record());
  // The career flight's realism block, which no (faked) screen filled.
  EXPECT_EQ(dir.read(kit::MAINS_REAL_CAREER), std::string(REALISM_BYTES, '\0'));

  // The flight ran its session for the career flight and wrote its files.
  const Strings want_flight = {"sim_init",      "controls_apply", "vcr_session 1", "sim_shutdown",
                               "simprefs_save", "read_front",     "write_back",    "copy_screen"};
  EXPECT_EQ(release.flight().calls, want_flight);
  // (the host folder holds the DOS name in capitals)
  EXPECT_EQ(dir.read(std::string("C") + (kit::KVK_PREFS + 1)), FLIGHT_PREFS);
  // The control file: the intro's "-s5", then the flight's effects switch;
  // the shell read and wrote it back unchanged after the flight.
  std::string want_control = control_file();
  want_control[CTRL_SOUND_DRV] = 5;
  want_control[CTRL_SFX] = 0;
  EXPECT_EQ(dir.read(kit::MAINS_CTRL_FILE), want_control);
}

}  // namespace

}  // namespace test_dos_mains_chain
