// The mission shell's service, nation and module chooser on the shell rig
// (see kit_chooser.h).
#include "kit/kit_chooser.h"

#include "campaign/record_table.h"
#include "campaign/shell_data.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "shell/alert.h"
#include "shell/listbox.h"
#include "shell/preflight.h"

namespace kit {

namespace {

// Places are relative to the window's top left corner: the hotspot table takes them as they are,
// while rect() adds the window's origin. An index without a case, the window's own included, gives
// an empty rectangle.
ShellRect chk_relative(int i) {
  using K = ChooserKit;
  switch (i) {
    case K::E_TITLE:
      return {0, 0, 180, 26};
    case K::E_SUBTITLE:
      return {20, 30, 140, 10};
    case K::E_LIST:
      return {20, 44, 120, 36};
    // This strip spans both arrows: y 44 to 79 holds the up arrow at 44 to 59 and the down arrow
    // at 62 to 77.
    case 4:
      return {142, 44, 16, 36};
    case K::E_UP:
      return {142, 44, 16, 16};
    case K::E_DOWN:
      return {142, 62, 16, 16};
    case K::E_CANCEL:
      return {20, 110, 60, 14};
    case K::E_OK:
      return {100, 110, 60, 14};
    default:
      return {0, 0, 0, 0};
  }
}

std::string chk_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

ShellRect ChooserKit::rect(int i) {
  if (i == E_WINDOW) return WINDOW;
  const ShellRect r = chk_relative(i);
  // Mouse samples need screen coordinates, so the origin is added here: OK at {100, 110} becomes
  // {170, 140}.
  return {WINDOW.x + r.x, WINDOW.y + r.y, r.w, r.h};
}

std::vector<ShellSample> ChooserKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  // The pointer reaches the spot before the button goes down, and the press lasts two samples
  // before the release. For OK the spot is (170 + 30, 140 + 7), that is (200, 147).
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

std::vector<ShellSample> ChooserKit::pick_row(int r) {
  const ShellRect l = rect(E_LIST);
  // Rows are 6 pixels high below a 1-pixel edge, and the extra 2 lands inside the row: row 0 is
  // hit at y 77, row 2 at y 89. A row past the visible ones would miss the list.
  const int x = l.x + 10, y = l.y + 1 + 6 * r + 2;
  std::vector<ShellSample> s = {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
  for (const ShellSample& k : click(E_OK)) s.push_back(k);
  return s;
}

std::vector<ShellSample> ChooserKit::opening() { return std::vector<ShellSample>(OPENING_PUMPS, idle()); }

std::vector<ShellSample> ChooserKit::after_opening(const std::vector<ShellSample>& input) {
  std::vector<ShellSample> s = opening();
  s.insert(s.end(), input.begin(), input.end());
  return s;
}

std::vector<std::string> ChooserKit::names_group(const std::vector<std::string>& services,
                                                 const std::vector<std::string>& nations) {
  std::vector<std::string> g;
  for (int i = 0; i < NAME_STRINGS; ++i) g.push_back("Z" + std::to_string(i));
  // The limits keep the two ranges apart: a twelfth service would land on 133 + 11 = 144, the
  // first nation, and a thirteenth nation on 156, past the end of the table. Surplus names are
  // dropped.
  for (size_t c = 0; c < services.size() && c < 11; ++c) g[SERVICE_NAMES + c] = services[c];
  for (size_t n = 0; n < nations.size() && n < 12; ++n) g[NATION_NAMES + n] = nations[n];
  return g;
}

void ChooserKit::write_names(const std::vector<std::string>& services,
                             const std::vector<std::string>& nations) const {
  rig_.dir().write(NAMES_FILE, lm_string_table({names_group(services, nations)}));
}

void ChooserKit::service_list(const std::vector<uint16_t>& codes) {
  // All 11 words are written on each call, so a shorter list leaves no code from an earlier one
  // behind.
  for (uint16_t k = 0; k < 11; ++k)
    ds_wr16(static_cast<uint16_t>(LM_SERVICE_IDS + 2 * k), k < codes.size() ? codes[k] : uint16_t{0xFFFF});
}

void ChooserKit::modules(uint8_t mask, const std::vector<std::string>& names) const {
  ds_wr8(LM_INSTALLED_MODULES, mask);
  ds_wr8(LM_HIGHEST_MODULE, 255);
  // All nine name words are set each time; a module without a name in the list points to an empty
  // string.
  for (uint16_t m = 0; m < 9; ++m)
    ds_wr16(static_cast<uint16_t>(LM_FF_MODULE_NAMES + 2 * m), rig_.str(m < names.size() ? names[m] : ""));
}

ChooserKit::ChooserKit(ShellRig& rig) : rig_(rig) {
  LmGame& g = rig.lm();
  // A std::string built from a literal leaves out the terminator, so it is added by hand for
  // readers of the planted text.
  g.put(LM_FF_STRINGS_BASE, std::string("FFNAMES") + '\0');
  g.put(LM_FF_STRINGS_EXT, std::string("STR") + '\0');
  // Fourteen two-letter strings with different first letters, so that each can be told apart on
  // the screen: "AB" for 0, "FB" for 5, "NE" for 13.
  for (int i = 0; i < 14; ++i) strings.push_back({static_cast<char>('A' + i), static_cast<char>('B' + i % 5)});
  const std::string n = std::to_string(SCREEN);
  rig.dir().write("SCD/S" + n + ".SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P" + n + ".PAL", chk_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCR/P" + n + ".SCR",
                  chk_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));
  // Start with no services and no modules; a test calls these again, or write_names, to set up its
  // own case.
  service_list({});
  modules(0, {});

  std::vector<HotspotSpec> e(FF_ENTRIES);
  // The window keeps its screen position and the other entries their relative one. A callback of 0
  // stays 0 and is not passed through codeptr_far, so it still means no callback.
  auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    const ShellRect r = i == E_WINDOW ? WINDOW : chk_relative(i);
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), cb == 0 ? 0 : codeptr_far(cb), mask, flags);
  };
  e[E_WINDOW] = entry(E_WINDOW, 0, 0, 0);
  e[E_TITLE] = entry(E_TITLE, FA_FF_DRAW_TITLE, EV_REDRAW, 0);
  e[E_SUBTITLE] = entry(E_SUBTITLE, FA_FF_DRAW_SUBTITLE, EV_REDRAW, 0);
  e[E_LIST] = entry(E_LIST, FA_LB_DRAW, LB_LIST_MASK, 0);
  e[4] = entry(4, 0, 0, 0);
  e[E_UP] = entry(E_UP, FA_LB_ARROW_CB, 0x7F, 0);
  e[E_DOWN] = entry(E_DOWN, FA_LB_ARROW_CB, 0x7F, 0);
  // Cancel and OK share one callback, so it has to tell them apart by the entry it is called for.
  e[E_CANCEL] = entry(E_CANCEL, FA_FF_BTN_CB, 0x7F, HSF_FOCUS);
  e[E_OK] = entry(E_OK, FA_FF_BTN_CB, 0x7F, HSF_FOCUS);
  rig.hotspot_table_at(LM_FF_TABLE, e);
}

}  // namespace kit
