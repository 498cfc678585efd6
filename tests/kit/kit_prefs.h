// Kit for the preferences dialog and the calibration of the devices: a
// flight program with the string pool (group 0 entry n reads "Tn"), the
// graphics driver and the view input's data; the preferences' 25 items
// planted from the dialog's data layout (item 0 the origin and a logging
// item, the toggles with their registered callbacks, the focusable items
// 3, 5, 7, 9); the alert's three stubs leading to the logging callback; and
// a seam recorder whose input polls hand out a script of steps. A step's
// command is written to dlg_result by whichever logged item runs in that
// poll (every poll in the preferences, the drawing poll of an alert). What
// the alerts and quit boxes showed is kept as texts.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_seam.h"
#include "kit/kit_str_pool.h"

namespace kit {

// One input poll: a command for the dialog, a scan code, raw input bytes
// +35 and +36.
struct PrefsStep {
  int16_t command = 0;
  uint8_t scan = 0, f35 = 0, f36 = 0;
  static PrefsStep cmd(int c) { return {static_cast<int16_t>(c), 0, 0, 0}; }
  static PrefsStep esc() { return {0, 1, 0, 0}; }
  static PrefsStep idle() { return {}; }
  // A latched press of logical button 0 (the centre's wait).
  static PrefsStep press() { return {0, 0, 0, 0x02}; }
  // A button held (the corners' wait).
  static PrefsStep held() { return {0, 0, 0x20, 0}; }
};

// An alert as shown: its lines, button labels and codes.
struct PrefsMenu {
  std::vector<std::string> lines, buttons;
  std::vector<int> codes;
  bool operator==(const PrefsMenu&) const = default;
};
std::ostream& operator<<(std::ostream& o, const PrefsMenu& m);

// The quit box handle the recorder answers.
inline constexpr int64_t PREFS_BOX = 0x4A000010;

// The preferences item i (linear 3B755h + 22 i) and its fields.
far_ptr prefs_item(int i);
int16_t prefs_item_word(int i, uint16_t off);
uint8_t prefs_item_byte(int i, uint16_t off);

class PrefsGame {
 public:
  PrefsGame();
  ~PrefsGame();
  // The 25 items, zero but for the layout; (item, value) pairs set words +16.
  void plant_items(const std::vector<std::pair<int, int>>& values);
  // A new script; the log and what was shown are cleared.
  void restart(std::vector<PrefsStep> steps);
  // Every step was taken and no poll came after the last one (such polls
  // get Esc).
  bool done() const { return steps_.empty() && !overrun_; }
  bool overran() const { return overrun_; }
  SeamRecorder& rec() { return rec_; }
  const std::vector<PrefsMenu>& menus() const { return menus_; }
  const std::vector<std::vector<std::string>>& boxes() const { return boxes_; }
  // The focused item when the preferences were last (re)activated.
  int focus_at_reentry() const { return focus_.empty() ? -1 : focus_.back(); }
  MsgGame& game() { return g_; }

  PrefsGame(const PrefsGame&) = delete;
  PrefsGame& operator=(const PrefsGame&) = delete;

 private:
  void on_poll();

  MsgGame g_;
  FakeClock clock_;
  DialogLog log_;
  SeamRecorder rec_;
  std::deque<PrefsStep> steps_;
  int16_t pending_ = 0;
  bool overrun_ = false;
  std::vector<PrefsMenu> menus_;
  std::vector<std::vector<std::string>> boxes_;
  std::vector<int> focus_;
};

}  // namespace kit
