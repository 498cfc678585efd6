// Kit for the lists of honour: the lists' screen on the shell rig (the
// lists' files are read apart by kit_roster.h): screen 42's strings (SCD/S42.SCD on
// a MainMenuKit's screen table), the screen's string table (rank names in
// group 3, service names in group 6), the formats, the column heads, the
// default name and the 12-entry table at its fixed far address 4C08:000D
// with the module's registered callbacks and the list box's. The geometry
// and the texts are the kit's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

// Writes a hotspot table (as the rig writes one) at a fixed far address of
// the shell's data and moves the rig's planting past it and up to the
// linear address keep_clear_to, so that no later planting overwrites it
// or the data that follows it there.
void plant_table_at(ShellRig& rig, far_ptr at, const std::vector<HotspotSpec>& entries, uint32_t keep_clear_to);

// ---- The screen ------------------------------------------------------------------------
class BestScreenKit {
 public:
  // Plants everything but the screen table (build a MainMenuKit first).
  explicit BestScreenKit(ShellRig& rig);
  BestScreenKit(const BestScreenKit&) = delete;
  BestScreenKit& operator=(const BestScreenKit&) = delete;

  // Absolute rectangles: the window, the header's entry, the list, its
  // down arrow, the view and leave buttons.
  static constexpr ShellRect WINDOW{8, 26, 304, 170};
  static constexpr ShellRect HEADER{WINDOW.x + 20, WINDOW.y + 4, 264, 14};
  static constexpr ShellRect LIST{WINDOW.x + 12, WINDOW.y + 40, 250, 64};
  // The list's down arrow (entry 9; the up arrow is entry 8).
  static constexpr ShellRect DOWN{WINDOW.x + 270, WINDOW.y + 90, 18, 10};
  static constexpr ShellRect VIEW{WINDOW.x + 30, WINDOW.y + 140, 80, 14};
  static constexpr ShellRect LEAVE{WINDOW.x + 190, WINDOW.y + 140, 80, 14};
  // Screen 42's strings (0-10), the rank and service names, the default
  // name as planted (at most 19 characters).
  std::vector<std::string> screen_strings;
  std::vector<std::string> ranks, services;
  std::string default_name = "NOBODY";
  // Writes the screen's string table again from ranks and services (the
  // screen reads it each time it opens).
  void plant_strings() const;
  // Plants another default name (20 bytes at 0706h).
  void set_default_name(const std::string& name);

  // Samples: a click in the middle of a rectangle; a press on list row k
  // (0 the first visible row).
  static std::vector<ShellSample> click(ShellRect r);
  static std::vector<ShellSample> click_row(int k);

 private:
  const LmGame* game_ = nullptr;
};

}  // namespace kit
