// The preferences screen on the shell rig, on top of the main menu's kit
// (its look and its screen table of 62 screens, screen i's files named
// P<i> and S<i>): screen 46's picture, palette and strings, the
// preferences table at 4CD6:0000 with the module's own callbacks, the data
// cells of the screen (label tables, option counts and first string ids,
// the toggle and after-choice routines, the value-label entries, the
// flight mode 3 maps, the calibration tables and the string-file names),
// the device-option string file (group 0: "O<id>"), the calibration string
// file (group 0 the choices' names, group g the prompts of choice g - 1)
// and screen 61's strings with the calibration list's table at 4D2E:0000.
// Build it after the MainMenuKit on a fresh rig.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class PrefsKit {
 public:
  explicit PrefsKit(ShellRig& rig);
  PrefsKit(const PrefsKit&) = delete;
  PrefsKit& operator=(const PrefsKit&) = delete;

  // The window (entry 0) and every entry's absolute rectangle.
  static constexpr ShellRect WINDOW{10, 8, 300, 184};
  static ShellRect entry(int i);
  // A click on entry i's centre: over it, press, hold, release.
  static std::vector<ShellSample> click(int i);

  // Entries of the table: 3-6 toggles, 7-10 their values, 11-13 device
  // buttons, 14-16 their values, 17 calibrate, 18 accept.
  static constexpr int TOGGLE = 3, TOGGLE_VALUE = 7, DEVICE = 11, DEVICE_VALUE = 14, CALIBRATE = 17, ACCEPT = 18;

  // Screen 46's 33 strings (7-32 the labels).
  std::vector<std::string> strings;
  // The label shown for value v of setting s (0-6) outside flight mode 3.
  std::string label(int s, int v) const;
  // The first option's string id of each device kind and the option
  // counts, as planted; the flight mode 3 maps (option -> value).
  static constexpr std::array<int, 3> FIRST_IDS{0x99, 0x9E, 0xA5};
  static constexpr std::array<int, 3> COUNTS{5, 3, 4};
  static constexpr std::array<int, 2> RUDDER_MAP{0, 2}, THROTTLE_MAP{0, 3};

  // The calibration tables per choice 0-6, as planted.
  struct CalKind {
    int group, points, axes, raw, first_block;
  };
  static constexpr std::array<CalKind, 7> CAL{{{1, 3, 3, 0, 1},
                                               {2, 2, 1, 0, 1},
                                               {3, 2, 2, 0, 1},
                                               {4, 1, 3, 0, 1},
                                               {5, 2, 1, 1, 0},
                                               {6, 2, 2, 1, 0},
                                               {7, 3, 3, 1, 0}}};
  // The calibration list's table: 2 the list, 4 up, 5 down, 6 cancel, 7
  // accept; its window.
  static constexpr ShellRect CAL_WINDOW{90, 60, 140, 80};
  static ShellRect cal_entry(int i);
  // The calibration choices' names (group 0 of the calibration strings).
  std::vector<std::string> cal_names;
};

}  // namespace kit
