// The requesters on the shell rig: screen 52's strings (SCD/S52.SCD on a
// MainMenuKit's screen table) and the requester table planted at its fixed
// far address 4EE2:0000 with the dialogs module's registered callbacks: a
// popup-box frame, the message area, two small buttons whose labels are
// string ids. The geometry the code does not rewrite is the kit's own.
// `layout` works out, from the requester rules alone, where the frame, the
// message area and the buttons stand for a message of a given height;
// `model` paints a requester over the page it opened on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class RequesterKit {
 public:
  // The forms: one button, two side by side, two wide ones stacked.
  enum class Form { Ok, YesNo, Wide };
  // The requester's string block: its size and the strings (message ids
  // and labels; 2 the OK label, 3 and 5 the two answers).
  static constexpr uint16_t BLOCK_BYTES = 918;
  static constexpr int SCREEN = 52;
  // The planted table: the frame (absolute; its height the code's), the
  // message area and the buttons relative to it.
  static constexpr ShellRect FRAME{80, 50, 160, 0};
  static constexpr int AREA_X = 10, AREA_Y = 8, AREA_W = 140;
  static constexpr int BTN_W = 44, BTN_H = 14, BTN1_X = 15, BTN2_X = 70;

  // Writes `count` strings (at least 10: ids 0-9 are the kit's own), each
  // of three letters unless named below.
  RequesterKit(ShellRig& rig, const ShellLook& look, int count = 10);
  RequesterKit(const RequesterKit&) = delete;
  RequesterKit& operator=(const RequesterKit&) = delete;

  std::vector<std::string> strings;
  // Writes the string file again after a test changed `strings` (the
  // requester loads it at every call).
  void write_strings(ShellRig& rig) const;
  // String ids of the kit's messages: one line, two lines, empty, and one
  // line ending in the code "%N".
  static constexpr int16_t MSG_ONE_LINE = 1, MSG_TWO_LINES = 7, MSG_EMPTY = 8, MSG_CODED = 9;

  struct Layout {
    ShellRect frame, area;
    std::array<ShellRect, 2> btn;
  };
  // Where everything stands while a requester of the form shows a message
  // text_h pixels high (absolute rectangles).
  static Layout layout(Form form, int text_h);
  // A requester of the form over the page `under`: the frame's popup box,
  // the message's lines engraved (line height 8) and the buttons raised
  // with the labels.
  ShellModel model(const std::vector<uint8_t>& under, Form form, const std::vector<std::string>& lines,
                   const std::string& label1, const std::string& label2) const;
  // Scripted samples: a click in the middle of the rectangle.
  static std::vector<ShellSample> click(ShellRect r);

 private:
  const ShellLook& look_;
};

}  // namespace kit
