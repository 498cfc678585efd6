// The text boxes' fixtures on the shell rig: the shell's look, the box's
// two-entry template at its fixed far address (the box and the title bar,
// with the module's own registered callbacks), texts planted as far
// strings, optionally the career boxes' screen 56 (screen table, picture,
// palette and strings; screens 0-55 only named), and a model of a box as
// the toolkit draws it: tiled panel and frame, engraved body lines, the
// title bar with its rivets and embossed title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_model.h"

namespace kit {

class TextBoxKit {
 public:
  // The template's box (its x and y are moved to 58, 41 by every call) and
  // the title bar's height.
  static constexpr ShellRect TEMPLATE{58, 41, 200, 100};
  static constexpr int TITLE_H = 14;
  TextBoxKit(ShellRig& rig, ShellRect templ = TEMPLATE, int title_h = TITLE_H);
  TextBoxKit(const TextBoxKit&) = delete;
  TextBoxKit& operator=(const TextBoxKit&) = delete;

  ShellRig& rig;
  ShellLook look;

  // A far NUL-terminated text in the data segment.
  far_ptr text(const std::string& s);
  // Screen 56 with its strings, shown by the career boxes; the table holds
  // screens 0-56, only 56's files are written.
  void screen56(const std::vector<std::string>& strings);
  // Screen 56's picture and the palette its golden frames use.
  static std::vector<uint8_t> background();
  static std::vector<uint32_t> as_frame(const std::vector<uint8_t>& page);

  // A box drawn at `box` onto `page`: the body lines (words separated by
  // single spaces, laid from the text area's left edge, 7 apart) in the
  // body font, the title (empty: none) in the title font.
  ShellModel model(const std::vector<uint8_t>& page, ShellRect box, int title_h, const std::string& title,
                   uint16_t title_font_word, const std::vector<std::string>& lines,
                   uint16_t body_font_word) const;
};

}  // namespace kit
