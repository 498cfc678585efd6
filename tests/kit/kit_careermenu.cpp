// The career menu's and the career decision's screens (see kit_careermenu.h).
#include "kit/kit_careermenu.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm_strings.h"
#include "shell/alert.h"

namespace kit {

namespace {

constexpr far_ptr CMK_TABLE = make_far(0x4BB1, 0x0000);
constexpr uint32_t CMK_DRAW_WINDOW = 0x0607000D, CMK_BTN_CB = 0x0607004F;
// Positions inside the window entry, which button() turns into screen positions by adding WINDOW's
// corner. The fourth button ends at 24 + 3 * 22 + 16 = 106, inside the window's height of 120, so
// a larger step or a fifth button needs a taller window.
constexpr int CMK_BTN_X = 30, CMK_BTN_Y = 24, CMK_BTN_W = 120, CMK_BTN_H = 16, CMK_BTN_STEP = 22;

constexpr far_ptr DCK_TABLE = make_far(0x4E2A, 0x0011);
constexpr uint32_t DCK_DRAW_TEXT = 0x144E0004, DCK_BTN_CB = 0x144E0082;
constexpr uint16_t DCK_HEIGHTS = 0x0EBC, DCK_YS = 0x0EC4, DCK_LABELS = 0x0ED0, DCK_RESULT2 = 0x0EE0,
                   DCK_STR_FIRST = 0x0EE4, DCK_STR_THIRD = 0x0EE8, DCK_STR_LAST = 0x0EEA, DCK_TEXT_BASE = 0x0EEC,
                   DCK_TEXT_EXT = 0x0EF1;

// The pointer rests on the spot for several samples before the button goes down, then holds it for
// two samples, releases it in place and idles once. A press is thus made only where the pointer
// already stands.
std::vector<ShellSample> cmk_click_at(int x, int y) {
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

}  // namespace

ShellRect CareerMenuKit::button(int i) {
  // Buttons count from 1 because entry 0 of the table is the window. Button 2 stands at x 70 + 30
  // = 100 and y 30 + 24 + 22 = 76.
  return {WINDOW.x + CMK_BTN_X, WINDOW.y + CMK_BTN_Y + CMK_BTN_STEP * (i - 1), CMK_BTN_W, CMK_BTN_H};
}

std::vector<ShellSample> CareerMenuKit::click(int i) {
  const ShellRect r = button(i);
  return cmk_click_at(r.x + r.w / 2, r.y + r.h / 2);
}

CareerMenuKit::CareerMenuKit(ShellRig& rig) {
  std::vector<std::string> strings;
  for (int i = 0; i < 10; ++i) strings.push_back("C" + std::to_string(i));
  rig.dir().write("SCD/S45.SCD", lm_scd_file(strings));
  std::vector<HotspotSpec> e(5);
  e[0] = hs_spec(static_cast<int16_t>(WINDOW.x), static_cast<int16_t>(WINDOW.y), static_cast<int16_t>(WINDOW.w),
                 static_cast<int16_t>(WINDOW.h), codeptr_far(CMK_DRAW_WINDOW), EV_REDRAW);
  e[0].label_text = "CAREER";
  for (int i = 1; i <= 4; ++i) {
    HotspotSpec& s = e[static_cast<size_t>(i)];
    // The assignment replaces the whole spec, so the label has to be set after it.
    s = hs_spec(CMK_BTN_X, static_cast<int16_t>(CMK_BTN_Y + CMK_BTN_STEP * (i - 1)), CMK_BTN_W, CMK_BTN_H,
                codeptr_far(CMK_BTN_CB), 0x7F, 0x02);
    s.label_text = "B" + std::to_string(i);
  }
  rig.hotspot_table_at(CMK_TABLE, e);
}

const std::array<DecisionCase, 4>& DecisionKit::cases() {
  // Case 0: another campaign or the end; 1: all three; 2: another set or
  // the end; 3: the end only. Entry 2's result differs per case.
  static const std::array<DecisionCase, 4> c = {{
      {60, {40, 0, 56}, 6, 7, 2},
      {76, {40, 56, 72}, 8, 9, 2},
      {90, {0, 60, 76}, 6, 10, 1},
      {100, {0, 0, 84}, 6, 7, 0},
  }};
  return c;
}

std::string DecisionKit::set_text_path(int module) { return "TXT/STX" + std::to_string(module) + ".TXT"; }

std::vector<ShellSample> DecisionKit::click(int c, int entry) {
  // The case's y values are relative to the frame and start with entry 2, hence entry - 2. Entry 3
  // of case 1 is clicked at y 40 + 56 + 6 = 102. An entry with y 0 is absent from its case, so
  // only entries the case has are worth clicking.
  const int y = FRAME.y + cases()[static_cast<size_t>(c)].y[static_cast<size_t>(entry - 2)] + BTN_H / 2;
  return cmk_click_at(FRAME.x + BTN_X + BTN_W / 2, y);
}

DecisionKit::DecisionKit(ShellRig& rig) {
  LmGame& g = rig.lm();
  // The cases name labels up to index 10, so eleven strings are the fewest that cover them.
  for (int i = 0; i < 11; ++i) strings.push_back("D" + std::to_string(i));
  rig.dir().write("SCD/S47.SCD", lm_scd_file(strings));
  for (size_t c = 0; c < 4; ++c) {
    const DecisionCase& d = cases()[c];
    // The per-case cells are packed arrays with strides of 2, 3, 4 and 1 bytes: the y of entry 3
    // in case 2 goes to 0EC4h + 6 + 1 = 0ECBh. For four cases the arrays adjoin exactly, so a
    // fifth case would overwrite the start of the next array.
    ds_wr16(static_cast<uint16_t>(DCK_HEIGHTS + 2 * c), d.height);
    for (size_t k = 0; k < 3; ++k) ds_wr8(static_cast<uint16_t>(DCK_YS + 3 * c + k), static_cast<uint8_t>(d.y[k]));
    ds_wr16(static_cast<uint16_t>(DCK_LABELS + 4 * c), d.label2);
    ds_wr16(static_cast<uint16_t>(DCK_LABELS + 4 * c + 2), d.label3);
    ds_wr8(static_cast<uint16_t>(DCK_RESULT2 + c), d.result2);
  }
  ds_wr16(DCK_STR_FIRST, STR_FIRST);
  ds_wr16(DCK_STR_THIRD, STR_THIRD);
  ds_wr16(DCK_STR_LAST, STR_LAST);
  // The explicit length keeps the terminating zero in the string; without it the constructor would
  // stop at the zero and only three bytes would be planted.
  g.put(DCK_TEXT_BASE, std::string("STX\0", 4));
  g.put(DCK_TEXT_EXT, std::string("TXT\0", 4));
  std::vector<HotspotSpec> e(5);
  // The frame's height is 0 here and so are the buttons' y below, because both depend on the case
  // and stand in the cells written above.
  e[0] = hs_spec(static_cast<int16_t>(FRAME.x), static_cast<int16_t>(FRAME.y), static_cast<int16_t>(FRAME.w), 0, 0,
                 EV_REDRAW);
  e[1] = hs_spec(4, 4, 192, 40, codeptr_far(DCK_DRAW_TEXT), EV_REDRAW);
  for (int i = 2; i <= 4; ++i)
    e[static_cast<size_t>(i)] = hs_spec(BTN_X, 0, BTN_W, BTN_H, codeptr_far(DCK_BTN_CB), 0, 0);
  rig.hotspot_table_at(DCK_TABLE, e);
}

}  // namespace kit
