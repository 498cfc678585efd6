// The roster screen and the pilot-record screen on the shell rig: the
// shell's look, a screen table of 53 screens (50 the roster, 12 the pilot
// record, 52 the requesters' strings, as RequesterKit names them: picture
// P<i>, strings S<i>), both screens' strings, the roster's string tables
// (group 1 the career states, group 3 the rank names) under the three
// names the roster loads them by, the date texts, the separators, the
// title and header tables and the managing mode's link words; the roster
// table at 4E18:0000 and the record table at 4DF2:0000 with the modules'
// own registered callbacks (the list and its arrows the list box's); the
// record screen's bitmaps (20 ribbons of distinct colours and sizes, 11
// insignia), ribbon placements, service names and name-plate format.
// Build it first on a fresh rig. The kit's own geometry is fixed below;
// the code moves only the buttons' x.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class RosterScreenKit {
 public:
  explicit RosterScreenKit(ShellRig& rig);
  RosterScreenKit(const RosterScreenKit&) = delete;
  RosterScreenKit& operator=(const RosterScreenKit&) = delete;

  ShellLook look;
  // The roster's window (entry 0, absolute), its list (entry 5), the
  // buttons' y and size, the arrows.
  static constexpr ShellRect WINDOW{0, 23, 320, 177};
  static constexpr ShellRect LIST{10, 60, 250, 96};
  static constexpr int BTN_Y = 178, BTN_W = 70, BTN_H = 18;
  static constexpr int SELECT_X = 240;
  static constexpr ShellRect UP{266, 60, 22, 20}, DOWN{266, 136, 22, 20};
  // A button of the roster (entries 9-12) in the managing or picking mode.
  static ShellRect button(int entry, bool pick);
  // Visible row i of the list.
  static ShellRect row(int i);
  // The record screen's leave button (entry 26), its medal box (entry 23,
  // absolute) and where the ribbons start.
  static constexpr ShellRect RECORD_LEAVE{250, 182, 60, 14};
  static constexpr ShellRect MEDAL_BOX{20, 110, 280, 40};
  // Ribbon i's placement {y, width} and colour; the kit's rank names,
  // career-state texts and service names.
  std::array<std::array<int16_t, 2>, 20> ribbons{};
  static uint8_t ribbon_colour(int i) { return static_cast<uint8_t>(0xE0 + i); }
  std::vector<std::string> ranks, states, services;
  // Scripted samples: a click in the middle of r (over, press, release).
  static std::vector<ShellSample> click(ShellRect r);
};

}  // namespace kit
