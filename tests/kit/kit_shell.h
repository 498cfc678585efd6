// The shell rig: the mission shell (program 2) entered without an EXE on
// the mission-shell kit's context (kit_lm.h), with the graphics driver
// started on its own block (DS:2300h, gfx_init (8), the real driver
// writing into vga_vram), the keyboard handler, the timer routine with
// the shell tick in a slot, the mouse driver, a headless host on a fake
// clock and the shell's far data area 4B870h-4EFFFh cleared and open to
// planting. Screens and toolkit tests build on it:
//
//  - far data: `far_plant` puts tables (hotspot tables, screen tables) into
//    the far data area below the module texts; `hotspot_table` writes a
//    table of 22-byte entries from specs (labels as texts or string ids);
//  - scripted input: `script` queues samples, each applied at one
//    host_pump through the host's pump hook and its test events (the real
//    device path: key events become set-1 bytes for the keyboard handler,
//    mouse events reach the mouse driver, gamepad events the game port);
//    a sample's `ticks` timer ticks are delivered at its pump. After the
//    script's end each pump delivers one tick; `overrun` pumps past the end
//    fail the test (the rig throws ScriptOverrun);
//  - captures: `lm_stop` (kit_lm.h) for assert_fail and host_fatal,
//    `exit_code_of` (kit_prog.h) for exits, `sounds` for the sound calls in
//    order (through the sound API's test hook), `stand_ins` for the calls
//    of the shell's stand-ins (through their seam);
//  - logging callbacks: far code pointers whose calls record the hotspot
//    state that the callback sees (index, event word, rectangle).
//
// For a later screen's test: build the rig, plant the shell's look
// (`ShellLook` of kit_shell_model.h: five fonts, the UI parts 0-7, the
// insignia, the plate buffer), a screen table if the screen opens one
// (kit_screen_table.h), the screen's hotspot table with `hotspot_table`
// (logging callbacks or the screen's own registered ones), then script the
// player's input and run the screen; compare pictures with ShellModel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"

namespace kit {

// The shell's far data area (linear addresses) and the part of it the rig
// plants into (the module texts lie above it).
inline constexpr uint32_t SHELL_FAR_FIRST = 0x4B870;
inline constexpr uint32_t SHELL_FAR_END = 0x4F000;
inline constexpr uint32_t SHELL_FAR_PLANT_END = 0x4DE10;
// Module texts the rig plants beyond the mission-shell kit's (4EA6:0000 ..
// 4EBF:0000), named as lm_module_text gives them.
inline constexpr uint16_t SHELL_MODULE_SEGS_LAST = 0x4EBF;
// The graphics driver block of the shell.
inline constexpr uint16_t SHELL_DRV_BLOCK = 0x2300;

// Thrown by the pump hook when the script has run out more than `overrun`
// pumps ago.
struct ScriptOverrun : std::runtime_error {
  explicit ScriptOverrun(const std::string& m) : std::runtime_error(m) {}
};

// Set-1 scan codes used by scripts (E0 keys with bit 8).
inline constexpr uint16_t SC_ESC = 0x01, SC_TAB = 0x0F, SC_ENTER = 0x1C, SC_CTRL = 0x1D, SC_LSHIFT = 0x2A,
                          SC_ALT = 0x38, SC_SPACE = 0x39, SC_Y = 0x15, SC_N = 0x31, SC_Q = 0x10, SC_X = 0x2D,
                          SC_T = 0x14, SC_J = 0x24, SC_D = 0x20, SC_S = 0x1F, SC_M = 0x32, SC_C = 0x2E,
                          SC_V = 0x2F, SC_UP = 0x148, SC_DOWN = 0x150, SC_LEFT = 0x14B, SC_RIGHT = 0x14D;

// One input sample: what changes at its pump.
struct ShellSample {
  std::vector<std::pair<uint16_t, bool>> keys;  // (set-1 code, down) in order
  std::optional<std::pair<int, int>> mouse;     // pointer position in 320x200 pixels
  std::optional<int> buttons;                   // mouse buttons: bit 0 left, bit 1 right
  std::vector<std::pair<int, bool>> pad_buttons;  // (0 south .. 3 north, down)
  std::vector<std::pair<int, int16_t>> pad_axes;  // (0 LX .. 3 RY, value)
  unsigned ticks = 1;                            // timer ticks delivered at this pump
};
// Builders for the common samples.
ShellSample key_down(uint16_t scan);
ShellSample key_up(uint16_t scan);
ShellSample key_tap(uint16_t scan);  // down and up in one sample
ShellSample mouse_at(int x, int y, int buttons = 0);
ShellSample idle(unsigned ticks = 1);

// One call of a logging callback: the hotspot state as it saw it.
struct HsCall {
  int16_t index;
  uint16_t event;
  int16_t x, y, w, h;
  bool operator==(const HsCall&) const = default;
};
std::string to_string(const HsCall& c);

// A hotspot entry. x, y of entries after the first are relative to entry
// 0. With `label_text` the label word is a near pointer to the planted
// text; with `label_id` it is that screen-string index and flag 80h is
// set.
struct HotspotSpec {
  int16_t x = 0, y = 0, w = 0, h = 0;
  far_ptr callback = 0;  // run-time far code pointer, 0 none
  uint8_t mask = 0;
  uint8_t flags = 0;
  std::optional<std::string> label_text;
  std::optional<uint16_t> label_id;
  uint16_t label = 0;  // used when neither is given
  uint16_t word16 = 0;
  std::array<uint8_t, 4> links{};
};
inline constexpr uint16_t HS_ENTRY_BYTES = 22;
// An entry from its rectangle, callback, mask and flags.
HotspotSpec hs_spec(int16_t x, int16_t y, int16_t w, int16_t h, far_ptr callback = 0, uint8_t mask = 0,
                    uint8_t flags = 0);

class ShellRig {
 public:
  struct Setup {
    bool gamepad = false;  // a virtual gamepad on the host, calibrated
    bool mouse = true;     // the mouse driver present and in use (mouse_on)
  };
  ShellRig();
  explicit ShellRig(const Setup& setup);
  // The rig's image facts and graphics driver planted into the shell the
  // runner is running from its file in `running` (the host's folder), from
  // a start-up hook before its main routine: the host, clock, keyboard,
  // timer, mouse and pump stay the running game's (no scripted samples).
  explicit ShellRig(const TempDir& running);
  ~ShellRig();

  // After the shell's exit (fly_mission leaving for the flight): the
  // services a new shell start installs again on the same memory and
  // folder: the display's mode, the keyboard handler, the timer with the
  // shell tick and the mouse when the rig has one.
  void restart_after_exit();

  LmGame& lm() { return *lm_; }
  SynthProgram& prog() { return lm_->prog(); }
  const TempDir& dir() const { return lm_->dir(); }
  uint16_t str(const std::string& s) { return lm_->str(s); }

  // ---- Far data ----
  // Plants bytes in the far data area (paragraph-aligned); returns their
  // far pointer.
  far_ptr far_plant(const Bytes& b);
  // A hotspot table of the entries (room for `room` entries when larger).
  far_ptr hotspot_table(const std::vector<HotspotSpec>& entries, size_t room = 0);
  // The same written at a fixed far address (a table of the shell's own
  // far data outside the planting area).
  void hotspot_table_at(far_ptr at, const std::vector<HotspotSpec>& entries, size_t room = 0);
  static far_ptr entry_at(far_ptr table, int i) { return far_add(table, static_cast<uint32_t>(HS_ENTRY_BYTES * i)); }

  // ---- Scripted input ----
  void script(const std::vector<ShellSample>& samples);
  void script_add(const ShellSample& s);
  size_t script_left() const;
  // Runs at each pump before its sample is applied, with the sample's
  // index (the script's length past its end).
  std::function<void(size_t index)> before_sample;
  // Pumps allowed past the end of the script before the test fails.
  void set_overrun(unsigned pumps) { overrun_ = pumps; }
  // Pumps the host n times.
  void pump(unsigned n = 1);

  // ---- Captures ----
  // Sound calls in order: "play 26", "stop -1", "disable -2", "enable -2".
  std::vector<std::string> sounds;
  // Stand-in calls in order: "snapshot".
  std::vector<std::string> stand_ins;
  // on_stand_in runs after each call is recorded.
  std::function<void(const std::string& call)> on_stand_in;
  // Logging callbacks: callback(n) is a far code pointer; its calls are
  // logged with n in `calls_of(n)`; `on_call` runs after each is logged.
  far_ptr callback(int n);
  std::vector<HsCall> calls;           // every logging callback's calls
  std::vector<int> call_ids;           // the n of each entry of calls
  std::vector<HsCall> calls_of(int n) const;
  std::vector<uint16_t> events_of(int16_t index) const;
  std::function<void(int n, const HsCall&)> on_call;

  // The input script's hook, called first in every pump.
  void on_pump();
  void log_call(int n);

  ShellRig(const ShellRig&) = delete;
  ShellRig& operator=(const ShellRig&) = delete;

 private:
  Bytes hotspot_bytes(const std::vector<HotspotSpec>& entries, size_t room);
  struct Impl;
  std::unique_ptr<FakeClock> clock_;
  std::unique_ptr<LmGame> lm_;
  std::unique_ptr<Impl> impl_;
  std::vector<ShellSample> script_;
  size_t next_ = 0;
  unsigned past_end_ = 0, overrun_ = 50;
  uint64_t tick_target_ = 0;
  uint32_t far_next_ = SHELL_FAR_FIRST;
  int pad_ = -1;
  bool attached_ = false;
  void plant_common();
};

}  // namespace kit
