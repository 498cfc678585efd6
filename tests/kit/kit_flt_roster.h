// The flight roster dialog on the shell rig (over a MainMenuKit's look):
// its seven-entry template at the shell's fixed far address 4EE8:0011 with
// the module's registered callbacks and the kit's own geometry (the frame,
// the special choice laid inline by the dialog's text, four member rows
// and a spare row, each 20 pixels below the last), the dialog's texts in
// the shell's data (the %a texts by member count, the two dialog texts,
// the heading, the closing label) and the module's text at 4EE8:0000 for
// its assertion. The member texts come from the caller's loaded string
// table (codes 0-3) and the ace table (codes 4 and up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class FltRosterKit {
 public:
  // The frame (absolute; its height the code's), the member rows relative
  // to it: row i at ROW_Y + ROW_STEP x i. The dialog's texts start with
  // "%a", so the special choice is the inline button at the text's start.
  static constexpr ShellRect FRAME{60, 30, 200, 0};
  static constexpr int ROW_X = 20, ROW_Y = 30, ROW_STEP = 20, ROW_W = 160, ROW_H = 14;
  static constexpr int TEXT_DX = 10, TEXT_DY = 6;

  FltRosterKit(ShellRig& rig, const ShellLook& look);
  FltRosterKit(const FltRosterKit&) = delete;
  FltRosterKit& operator=(const FltRosterKit&) = delete;

  // The %a texts for member counts 0-4, the dialog's text without and with
  // the last member, the heading, the closing entry's label.
  std::vector<std::string> count_texts;
  std::string text_short, text_all, heading, close_label;

  // Absolute rectangle of working entry i (2 + k is member row k; the
  // closing entry sits on the row after the last member shown).
  static ShellRect row(int k);
  // A point inside the special choice (the inline button at the text's start).
  static std::pair<int, int> special_point();
  // While the dialog runs: the working table's entry count and the texts of
  // its member rows and closing entry (labels read as near texts).
  static int16_t running_count();
  static std::vector<std::string> running_labels();
  // While the dialog runs: the special choice's label (the %a text).
  static std::string running_special_label();
  // The template's frame height.
  static int16_t template_height();

  // Samples: a click in the middle of a rectangle, or at a point.
  static std::vector<ShellSample> click(ShellRect r);
  static std::vector<ShellSample> click_at(int x, int y);
};

}  // namespace kit
