// The buttons' and diamonds' model.
#include "kit/kit_shell_buttons.h"

#include "kit/kit_dialog_pixels.h"

namespace kit {

// The label is engraved last because it lies on the finished face; an empty label leaves a plain
// button.
void shell_button(ShellModel& m, ShellRect r, int single, bool up, const FontSpec& f, const std::string& label,
                  int dy) {
  m.groove(r, single);
  model_button_face(m, {r.x, r.y, r.w, r.h}, up ? 1 : 0);
  if (!label.empty())
    m.engrave(f, label, 0xC4, 0xC9, up ? 0xC6 : 0xC7, ShellModel::center_x(f, label, r.x, r.w), r.y + dy);
}

// Pressing moves only the label: with r.y = 20 it is engraved at row 24 raised and 25 pressed.
void shell_diamond(ShellModel& m, ShellRect r, bool up, const FontSpec& f, const std::string& label, int offset) {
  model_diamond(m, {r.x, r.y, r.w, r.h}, up ? 0xC7 : 0xC8, up ? 1 : 3);
  m.engrave(f, label, 0xC4, 0xC9, up ? 0xC7 : 0xC8, r.x + 4 + offset, r.y + 4 + (up ? 0 : 1));
}

}  // namespace kit
