// One synthetic release for whole-game runs: the three programs of the
// mains set in a replaceable program table, written as program files into
// the headless host's temporary game folder, run as the game runs them
// (chain_run, the real runner, the fake clock). The intro's main plants the
// keyboard tables beside the mains set's texts, so that its skip check
// reads scripted keys through the real keyboard handler; scripted keys go
// in through the host's test events at a counted pump, and every pump
// delivers one timer tick. Each program's exit code and the gate word it
// left are recorded in order.
//
// What is still a fake here: the graphics, animation and sound routines of
// the mains (MainsDevices; its sound start also installs the timer when
// none runs, as the real one does, so that the programs' tick counters
// move), the shell's services (ShellFakes) and the flight's services above
// the DOS folder (KvFakes of MainsRelease's kind). Later legs put the real
// routines in their place one at a time, planting what they read from
// on_shell_start inside the shell's own program (kits attached to the
// running shell, as LmGame(dir()), plant there). kit_release_real.h puts
// the shell's start-up, the graphics, animation and sound routines of both
// programs in place of their fakes, on volumes of the game folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/prog.h"
#include "kit/kit.h"
#include "kit/kit_mains.h"
#include "kit/kit_mains_kv.h"
#include "startup.h"

namespace kit {

// One program's end along the chain.
struct ReleaseStep {
  int id;
  int code;
  uint16_t gate;  // the gate word at MM_GATE as the program left it
  bool operator==(const ReleaseStep&) const = default;
};
std::string to_string(const ReleaseStep& s);

class ReleaseGame {
 public:
  explicit ReleaseGame(const KvMainSpec& flight = {});
  ~ReleaseGame();
  const TempDir& dir() const { return host_.game_dir(); }
  MainsDevices& devices() { return *devs_; }
  ShellFakes& shell() { return *shell_; }
  const KvMainRun& flight() const { return flight_run_; }
  // Runs inside the shell's program, after the mains set's texts are
  // planted and before its main routine: the shell's data segment lies at
  // LM_DGROUP_PARA above the load segment, so its far data area
  // (4B870h-4EFFFh) is inside its program block, as in the real shell.
  std::function<void()> on_shell_start;
  // Runs inside the intro's program, after its texts and keyboard tables
  // are planted and before its main routine (kits attached to the running
  // intro, as MainsGame(PROG_INTRO, dir()), plant there).
  std::function<void()> on_intro_start;

  // Runs at every pump with its number, before that pump's keys go in
  // (e.g. to take a snapshot of the front page).
  std::function<void(unsigned pump)> at_pump;
  // A key (set-1 code: Esc, Enter, Space, left Alt, the letters) pressed or released
  // through the host at pump n, counted from 1 over the whole chain.
  void key_at(unsigned pump, uint8_t scan, bool down);
  // Runs the chain as the game starts it (no options: empty tails, to
  // which the runner adds the install folder); the status.
  int run();
  int run(const game_options& options);
  const std::vector<ReleaseStep>& steps() const { return steps_; }
  unsigned pumps() const { return pumps_; }
  // A run that pumps more often than this stops with an exception (a
  // program waiting for what never comes).
  void set_pump_limit(unsigned n) { pump_limit_ = n; }

  // The pump hook's work (public for the hook).
  void on_pump();
  void record_step(const ReleaseStep& s) { steps_.push_back(s); }

  ReleaseGame(const ReleaseGame&) = delete;
  ReleaseGame& operator=(const ReleaseGame&) = delete;

 private:
  FakeClock clock_;
  HeadlessHost host_;
  std::unique_ptr<layout_table> layouts_[PROG_COUNT];
  program_desc rows_[PROG_COUNT];
  const program_desc* saved_;
  KvMainRun flight_run_;
  std::unique_ptr<KvFakes> kv_fakes_;
  std::unique_ptr<MainsDevices> devs_;
  std::unique_ptr<ShellFakes> shell_;
  struct Key {
    unsigned pump;
    uint8_t scan;
    bool down;
  };
  std::vector<Key> keys_;
  std::vector<ReleaseStep> steps_;
  unsigned pumps_ = 0;
  unsigned pump_limit_ = 20000;
};

}  // namespace kit
