// The flight roster dialog on the shell rig (see kit_flt_roster.h).
#include "kit/kit_flt_roster.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "shell/alert.h"

namespace kit {

namespace {

// Independent of the product's constants: the template's far address, the
// module's routines (file-relative) and the texts' cells.
constexpr far_ptr FRK_TEMPLATE = make_far(0x4EE8, 0x0011), FRK_TABLE = make_far(0x4EE8, 0x00AB);
constexpr uint16_t FRK_MODULE_SEG = 0x4EE8;
constexpr uint32_t FRK_DRAW = 0x307D002A, FRK_CLOSE_CB = 0x307D00F0, FRK_PICK_CB = 0x307D010D;
constexpr uint16_t FRK_COUNT_TEXTS = 0x2122, FRK_TEXT_SHORT = 0x213F, FRK_HEADING = 0x215B, FRK_TEXT_ALL = 0x2164,
                   FRK_CLOSE = 0x2181;
constexpr uint16_t FRK_FONT_SMALL = 0x421E;
constexpr int FRK_ENTRIES = 7, FRK_ENTRY_BYTES = 22;
// Rows: called for press, hold, click, leaving and redraw, focusable.
constexpr uint8_t FRK_ROW_MASK = 0x7C;

std::string frk_near(uint16_t at) {
  std::string s;
  for (uint16_t a = at; ds_rd8(a) != 0 && s.size() < 200; ++a) s += static_cast<char>(ds_rd8(a));
  return s;
}

int16_t frk_field(far_ptr table, int i, uint16_t f) {
  return static_cast<int16_t>(far_rd16(far_add(table, static_cast<uint32_t>(FRK_ENTRY_BYTES * i + f))));
}

}  // namespace

FltRosterKit::FltRosterKit(ShellRig& rig, const ShellLook& look) {
  const FontSpec& f = look.font(FRK_FONT_SMALL);
  const auto ch = [&f](int k) { return static_cast<char>(f.first + 33 + k % 26); };  // letters
  const auto word = [&ch](std::initializer_list<int> ks) {
    std::string w;
    for (int k : ks) w += ch(k);
    return w;
  };
  for (int n = 0; n <= 4; ++n) count_texts.push_back(word({0, 13, 24}) + std::string(1, ch(n + 1)));
  // The texts fill their cells: 27, 8 and 28 characters at most.
  text_short = "%a " + word({14, 19, 7, 4, 17});
  text_all = "%a " + word({0, 11, 11});
  heading = word({22, 8, 13, 6});
  close_label = word({2, 11, 14, 18, 4});
  for (int n = 0; n <= 4; ++n)
    ds_wr16(static_cast<uint16_t>(FRK_COUNT_TEXTS + 2 * n), rig.str(count_texts[static_cast<size_t>(n)]));
  rig.lm().put(FRK_TEXT_SHORT, text_short + '\0');
  rig.lm().put(FRK_HEADING, heading + '\0');
  rig.lm().put(FRK_TEXT_ALL, text_all + '\0');
  rig.lm().put(FRK_CLOSE, close_label + '\0');

  std::vector<HotspotSpec> t(FRK_ENTRIES);
  t[0] = hs_spec(static_cast<int16_t>(FRAME.x), static_cast<int16_t>(FRAME.y), static_cast<int16_t>(FRAME.w), 100,
                 codeptr_far(FRK_DRAW), EV_REDRAW);
  // The special choice: placed and sized by the dialog's text.
  t[1] = hs_spec(0, 0, 10, 9, codeptr_far(FRK_CLOSE_CB), 3, HSF_FOCUS);
  for (int i = 2; i < FRK_ENTRIES; ++i) {
    t[static_cast<size_t>(i)] = hs_spec(ROW_X, static_cast<int16_t>(ROW_Y + ROW_STEP * (i - 2)), ROW_W, ROW_H,
                                        codeptr_far(FRK_PICK_CB), FRK_ROW_MASK, HSF_FOCUS);
    t[static_cast<size_t>(i)].label_text = word({17, 14, 22}) + std::string(1, ch(i));
  }
  rig.hotspot_table_at(FRK_TEMPLATE, t);
  const std::string module = lm_module_text(FRK_MODULE_SEG) + '\0';
  for (size_t i = 0; i < module.size(); ++i)
    far_wr8(make_far(FRK_MODULE_SEG, static_cast<uint16_t>(i)), static_cast<uint8_t>(module[i]));
}

ShellRect FltRosterKit::row(int k) {
  return {FRAME.x + ROW_X, FRAME.y + ROW_Y + ROW_STEP * k, ROW_W, ROW_H};
}

std::pair<int, int> FltRosterKit::special_point() {
  // The inline button starts one pixel left of the text's start and three
  // above it; two pixels in and four down is inside any label.
  return {FRAME.x + TEXT_DX - 1 + 2, FRAME.y + TEXT_DY - 3 + 4};
}

int16_t FltRosterKit::running_count() { return static_cast<int16_t>(ds_rd16(LM_HS_COUNT)); }

std::vector<std::string> FltRosterKit::running_labels() {
  std::vector<std::string> out;
  const int n = running_count();
  for (int i = 2; i < n; ++i) out.push_back(frk_near(static_cast<uint16_t>(frk_field(FRK_TABLE, i, 14))));
  return out;
}

std::string FltRosterKit::running_special_label() {
  return frk_near(static_cast<uint16_t>(frk_field(FRK_TABLE, 1, 14)));
}

int16_t FltRosterKit::template_height() { return frk_field(FRK_TEMPLATE, 0, 6); }

std::vector<ShellSample> FltRosterKit::click(ShellRect r) { return click_at(r.x + r.w / 2, r.y + r.h / 2); }

std::vector<ShellSample> FltRosterKit::click_at(int x, int y) {
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

}  // namespace kit
