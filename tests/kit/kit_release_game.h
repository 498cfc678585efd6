// One synthetic release for whole-game runs: the three programs of the
// mains set in a replaceable program table, written as program files into
// the headless host's temporary game folder, run as the game runs them
// (chain_run, the real runner, the fake clock). The intro's main plants the
// keyboard tables beside the mains set's texts, so that its skip check
// reads scripted keys through the real keyboard handler; scripted keys go
// in through the host's test events at a counted pump, and every pump
// delivers one timer tick. The mouse goes in the same way, its positions
// given in game pixels and mapped to the logical points the host reads
// back as them; the screens' kits' samples (kit_shell.h) play one a pump,
// and a script of steps queues each screen's samples once its own
// condition holds (its hotspot table is up, say). Each program's exit
// code and the gate word it left are recorded in order.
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
#include "kit/kit_shell.h"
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

// The whole position in the presentation's logical coordinates that the
// host reads back as game pixel x, y (0-319, 0-199) of its current frame,
// as a platform event would carry it (the host test events take these).
// The frame is the VGA's (320 or 426 by 200, times the scale, the 4:3
// picture centred) in the 4:3 presentation of HeadlessHost's default (the
// release's host; not the shell rig's own, which presents 320 x 200).
std::pair<int, int> mouse_logical_of(int x, int y);

class ReleaseGame {
 public:
  // The machine is set up by the game's own start-up (game_start_machine)
  // with `start`: by default the command line's defaults with --classic
  // (the enhanced view off); a leg that runs as the game starts passes
  // game_options{} (the enhanced view on). The chain's tails are start's.
  explicit ReleaseGame(const KvMainSpec& flight = {}, const game_options& start = classic_start());
  static game_options classic_start();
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
  // Runs for each frame the host presented, as it goes into the hash
  // (at the pump after the one that presented it), with its pixels.
  std::function<void(const uint32_t* px, int w, int h)> at_frame;
  // A key (set-1 code: Esc, Enter, Space, left Alt, the letters) pressed or released
  // through the host at pump n, counted from 1 over the whole chain.
  void key_at(unsigned pump, uint8_t scan, bool down);
  // The pointer moved to x, y in the game's 320 x 200 pixels at pump n, and
  // a mouse button (1 left, 3 right) pressed or released at pump n; they go
  // in through the host's test events after that pump's keys, in the order
  // scripted. click_at moves at pump n, presses at n + 1 and releases at
  // n + 1 + held (the programs poll the buttons once a frame).
  void mouse_at(unsigned pump, int x, int y);
  void button_at(unsigned pump, int button, bool down);
  void click_at(unsigned pump, int x, int y, int button = 1, unsigned held = 2);
  // Samples of the screens' kits (kit_shell.h: keys, the pointer in game
  // pixels, the buttons, the ticks of the pump), played one a pump after
  // that pump's scripted keys and mouse, from the next pump on; a pump
  // without a sample delivers one tick. at_pump may add samples as the
  // screens come up.
  void sample_add(const ShellSample& s);
  void samples_add(const std::vector<ShellSample>& s);
  size_t samples_left() const { return samples_.size() - next_sample_; }
  // A screen-driven script: the steps go in order; once every sample
  // before a step has been played and its `ready` holds at a pump (tested
  // after at_pump), the samples it makes then are queued and start at that
  // pump. `ready` reads the running program's memory: it is tested only
  // while program `in` (a PROG_ id) runs.
  struct Step {
    std::string name;
    int in;
    std::function<bool()> ready;
    std::function<std::vector<ShellSample>()> samples;
  };
  void step(Step s) { steps_script_.push_back(std::move(s)); }
  // The steps queued so far, and the name of the one waited for ("" when
  // every step has been queued).
  size_t steps_done() const { return next_step_; }
  std::string step_waiting() const { return next_step_ < steps_script_.size() ? steps_script_[next_step_].name : ""; }
  // The intro's data: a control record (VGA, sound driver 2, effects and
  // music on, no joystick, the mouse as asked) and its five scripts of
  // `frames` frames holding `delay` ticks each.
  void plant_intro(bool mouse, int frames = 6, int16_t delay = 3);
  // The intro planted with the mouse on and skipped: Esc held from pump 4
  // to pump 20.
  void plant_intro_skipped();
  static std::string control_record(bool mouse);
  // Runs the chain as the game starts it (the start's tails, empty by
  // default, to which the runner adds the install folder); the status.
  int run();
  int run(const game_options& options);
  const std::vector<ReleaseStep>& steps() const { return steps_; }
  unsigned pumps() const { return pumps_; }
  // The frames the host presented along the chain, and a hash (64 bits,
  // FNV-1a's steps taken a 32-bit word at a time) over each of them in
  // order, its size and pixels as composed: two runs of one chain show the
  // same frames when these agree.
  uint64_t frames() const { return frames_; }
  uint64_t frames_hash() const { return frames_hash_; }
  // A run that pumps more often than this stops with an exception (a
  // program waiting for what never comes).
  void set_pump_limit(unsigned n) { pump_limit_ = n; }

  // A program's layout table in the release's program table, for a leg
  // that places further variables of the running program in it.
  layout_table& layout(int id) { return *layouts_[id - 1]; }

  // The pump hook's work (public for the hook).
  void on_pump();
  void frame_hash_add();
  void record_step(const ReleaseStep& s) { steps_.push_back(s); }

  ReleaseGame(const ReleaseGame&) = delete;
  ReleaseGame& operator=(const ReleaseGame&) = delete;

 private:
  FakeClock clock_;
  HeadlessHost host_;
  game_options start_;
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
  struct Mouse {
    unsigned pump;
    bool motion;
    int a, b;  // x, y of a motion; button and down of a button
  };
  std::vector<Mouse> mouse_;
  std::vector<ShellSample> samples_;
  std::vector<Step> steps_script_;
  size_t next_step_ = 0;
  size_t next_sample_ = 0;
  int sample_buttons_ = 0;
  std::vector<ReleaseStep> steps_;
  unsigned pumps_ = 0;
  uint64_t frames_ = 0;
  uint64_t frames_hash_ = 14695981039346656037ull;
  uint64_t presented_seen_ = 0;
  unsigned pump_limit_ = 20000;
};

}  // namespace kit
