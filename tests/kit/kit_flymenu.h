// The fly menu on the shell rig, over a screen table that lists screen 49
// (a MainMenuKit's or a CampSelKit's): screen 49's strings and palette, the
// menu's table at its fixed far address 4CC1:0000 (the window with the
// module's window callback, eleven mission buttons, the custom, best and
// back buttons with the module's button callback; entry 12's callback is
// 0 as the code sets it, entries 12-14 stand where the code moves them),
// the buttons' kinds, the entries whose links follow the custom button and
// the two link sets, and the custom missions' search pattern. The geometry
// and the kinds are the kit's own.
// The table lies inside the rig's planting room without taking it: build
// kits that clear that room up to a table of theirs (plant_table_at, as the
// ace screen's kit) before this one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class FlyMenuKit {
 public:
  static constexpr int SCREEN = 49, ENTRIES = 15;
  static constexpr int E_CUSTOM = 12, E_BEST = 13, E_BACK = 14;
  static constexpr ShellRect WINDOW{40, 8, 240, 184};
  // Buttons 1-11: kinds FFh (historical), 0 (ace duel), then 1-9.
  static constexpr std::array<uint8_t, 11> KINDS = {0xFF, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  static constexpr int BUTTON_HISTORICAL = 1, BUTTON_ACE_DUEL = 2;
  // The button of a quick-mission kind (1-9).
  static constexpr int button_of_kind(int k) { return 2 + k; }
  // The entries named at DS:082Ch and their link bytes in both sets.
  static constexpr std::array<uint8_t, 5> LINKED = {6, 11, 12, 13, 14};
  static std::array<uint8_t, 4> links(bool custom, int k);

  // The custom missions' pattern as planted, and a file name it matches.
  static constexpr const char* CUSTOM_PATTERN = "*.KCM";
  static constexpr const char* CUSTOM_FILE = "MINE.KCM";

  explicit FlyMenuKit(ShellRig& rig);
  // With the shell's look: the title and the labels in its fonts'
  // characters, so that `model` can draw them.
  FlyMenuKit(ShellRig& rig, const ShellLook& look);
  FlyMenuKit(const FlyMenuKit&) = delete;
  FlyMenuKit& operator=(const FlyMenuKit&) = delete;

  // Screen 49's strings.
  std::vector<std::string> strings;
  // Entry i's rectangle (absolute) as the menu shows it with or without
  // the custom button.
  static ShellRect rect(int i, bool custom);
  static std::vector<ShellSample> click(int i, bool custom);
  // The window's title and the buttons' labels (1-14).
  std::string title;
  std::array<std::string, ENTRIES> labels;
  // The menu as opened (the kit built with the look): screen 49's
  // background (the main menu's), the titled window with its two columns
  // of 21 rivets and the buttons raised, the custom button only with
  // custom missions.
  ShellModel model(bool custom) const;

 private:
  void plant(ShellRig& rig);
  const ShellLook* look_ = nullptr;
};

}  // namespace kit
