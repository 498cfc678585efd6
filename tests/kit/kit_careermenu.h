// The career menu's and the career decision's screens on the shell rig,
// planted independently of the product's constants: screen 45's strings
// and the menu's hotspot table at 4BB1:0000 (the window and four buttons
// with the module's registered callbacks), and screen 47's strings, the
// decision's table at 4E2A:0011 (the text entry, two spare entries and the
// three buttons) with the per-case cells and the set-text file's name
// parts. Build them after the main menu's kit (its screen table lists
// screens 45 and 47).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class CareerMenuKit {
 public:
  explicit CareerMenuKit(ShellRig& rig);
  static constexpr ShellRect WINDOW{70, 30, 180, 120};
  // Button i (1-4), absolute.
  static ShellRect button(int i);
  // Scripted samples: a click on button i.
  static std::vector<ShellSample> click(int i);
};

// The decision's per-case data as the kit plants it.
struct DecisionCase {
  uint16_t height;
  std::array<int8_t, 3> y;  // entries 2, 3, 4; 0 absent
  uint16_t label2, label3;  // screen-string indices
  uint8_t result2;
};

class DecisionKit {
 public:
  explicit DecisionKit(ShellRig& rig);
  static constexpr ShellRect FRAME{60, 40, 200, 0};  // height from the case
  static constexpr int BTN_X = 50, BTN_W = 100, BTN_H = 12;
  // Cases 0-3.
  static const std::array<DecisionCase, 4>& cases();
  // Screen strings: indices of lines 1, 3 and the last line.
  static constexpr uint16_t STR_FIRST = 3, STR_THIRD = 4, STR_LAST = 5;
  std::vector<std::string> strings;
  // The set text of module m as the file's name leads to it.
  static std::string set_text_path(int module);
  // A click on entry i (2-4) of case c.
  static std::vector<ShellSample> click(int c, int entry);
};

}  // namespace kit
