// The requesters on the shell rig (see kit_requester.h).
#include "kit/kit_requester.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell_buttons.h"

namespace kit {

namespace {

// The requester table's far address and the dialogs module's callbacks
// (file-relative), the popup box's registration: independent of the
// product's constants.
constexpr far_ptr RQK_TABLE = make_far(0x4EE2, 0x0000);
constexpr uint32_t RQK_DRAW_TEXT = 0x30380005, RQK_BTN_CB = 0x3038004C, RQK_POPUP_BOX = 0x2C111633;
constexpr uint16_t RQK_FONT_SMALL = 0x421E;
constexpr int RQK_LINE_H = 8;

}  // namespace

RequesterKit::RequesterKit(ShellRig& rig, const ShellLook& look, int count) : look_(look) {
  // Letters only: the flowed text gives '$' and '%' meanings.
  const auto ch = [](int k) { return static_cast<char>('A' + k % 26); };
  for (int i = 0; i < std::max(count, 10); ++i) strings.push_back({ch(i + 1), ch(2 * i + 3), ch(i + 5)});
  strings[MSG_ONE_LINE] = std::string{ch(1), ch(2)} + " " + std::string{ch(3), ch(4), ch(5)};
  strings[MSG_TWO_LINES] = std::string{ch(6), ch(7)} + "$" + std::string{ch(8)};
  strings[MSG_EMPTY] = "";
  strings[MSG_CODED] = std::string{ch(9), ch(3)} + " %N";
  write_strings(rig);

  std::vector<HotspotSpec> e(4);
  e[0] = hs_spec(static_cast<int16_t>(FRAME.x), static_cast<int16_t>(FRAME.y), static_cast<int16_t>(FRAME.w), 0,
                 codeptr_far(RQK_POPUP_BOX), 0x40);
  e[1] = hs_spec(AREA_X, AREA_Y, AREA_W, 0, codeptr_far(RQK_DRAW_TEXT), 0x40);
  const int16_t xs[2] = {BTN1_X, BTN2_X};
  for (int i = 0; i < 2; ++i) {
    HotspotSpec& b = e[static_cast<size_t>(2 + i)];
    b = hs_spec(xs[i], 0, BTN_W, BTN_H, codeptr_far(RQK_BTN_CB), 0x7F, 0x02);
    b.label_id = static_cast<uint16_t>(i == 0 ? 3 : 5);
  }
  // The table lies at its fixed address above the rig's planting area: the
  // entries are written there as the rig writes them.
  const far_ptr staged = rig.hotspot_table(e);
  for (uint32_t k = 0; k < 4u * HS_ENTRY_BYTES; ++k) far_wr8(far_add(RQK_TABLE, k), far_rd8(far_add(staged, k)));
}

void RequesterKit::write_strings(ShellRig& rig) const {
  rig.dir().write("SCD/S" + std::to_string(SCREEN) + ".SCD", lm_scd_file(strings));
}

RequesterKit::Layout RequesterKit::layout(Form form, int text_h) {
  Layout l;
  const int frame_h = text_h + 40 + (form == Form::Wide ? 15 : 0);
  const int narrow = form == Form::YesNo ? 35 : 0;
  l.frame = {FRAME.x, FRAME.y, FRAME.w - narrow, frame_h};
  l.area = {FRAME.x + AREA_X, FRAME.y + AREA_Y, AREA_W - narrow, text_h + 15 + (form == Form::Wide ? 15 : 0)};
  // The buttons stand 6 above the bottom of the unwidened frame; the wide
  // form moves the first one down by 15 (below the second).
  const int y = FRAME.y + text_h + 40 - BTN_H - 6;
  switch (form) {
    case Form::Ok:
      l.btn[0] = {FRAME.x + 62, y, BTN_W, BTN_H};
      break;
    case Form::YesNo:
      l.btn[0] = {FRAME.x + BTN1_X, y, BTN_W, BTN_H};
      l.btn[1] = {FRAME.x + BTN2_X, y, BTN_W, BTN_H};
      break;
    case Form::Wide:
      l.btn[0] = {FRAME.x + 25, y + 15, 130, BTN_H};
      l.btn[1] = {FRAME.x + 25, y, 130, BTN_H};
      break;
  }
  return l;
}

ShellModel RequesterKit::model(const std::vector<uint8_t>& under, Form form, const std::vector<std::string>& lines,
                               const std::string& label1, const std::string& label2) const {
  const Layout l = layout(form, RQK_LINE_H * static_cast<int>(lines.size()));
  ShellModel m(under);
  m.popup_box(l.frame);
  const FontSpec& f = look_.font(RQK_FONT_SMALL);
  for (size_t i = 0; i < lines.size(); ++i)
    m.engrave(f, lines[i], 0xC7, 0xB3, 0xC0, l.area.x, l.area.y + RQK_LINE_H * static_cast<int>(i));
  shell_button(m, l.btn[0], 1, true, f, label1, 4);
  if (form != Form::Ok) shell_button(m, l.btn[1], 1, true, f, label2, 4);
  return m;
}

std::vector<ShellSample> RequesterKit::click(ShellRect r) {
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

}  // namespace kit
