// The mission shell's realism screen on the shell rig (see
// kit_realism_screen.h).
#include "kit/kit_realism_screen.h"

#include <stdexcept>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "shell/alert.h"
#include "shell/realism.h"

namespace kit {

namespace {

// Entry rectangles relative to the panel.
ShellRect rls_relative(int i) {
  using K = RealismScreenKit;
  // The bands of entry numbers do not overlap, and each subtracts its first entry to get a
  // position: preset 2 (entry 3) lies at x = 14 + 100 = 114.
  if (i >= K::E_PRESET0 && i < K::E_OPTION0) return {14 + 50 * (i - K::E_PRESET0), 148, 44, 12};
  if (i >= K::E_OPTION0 && i < K::E_CHECK0) {
    const int k = i - K::E_OPTION0;
    // Two columns of six: entry 13 has k = 8, so x = 14 + 130 = 144 and y = 8 + 28 = 36.
    return {14 + 130 * (k / 6), 8 + 14 * (k % 6), 60, 10};
  }
  if (i >= K::E_CHECK0 && i <= K::E_GRADED_B) {
    // Each check box or value field is numbered 12 above its button, so the call lands in the
    // option band and recurses only once. Entry 27 takes the place of button 15 at (144, 64) and
    // lies at (214, 64), 30 by 10.
    const ShellRect b = rls_relative(i - 12);
    return {b.x + 70, b.y, i >= K::E_GRADED_A ? 30 : 8, i >= K::E_GRADED_A ? 10 : 8};
  }
  if (i == K::E_PERCENT) return {200, 104, 46, 38};
  if (i == K::E_RESTORE) return {14, 100, 60, 12};
  if (i == K::E_ACCEPT) return {90, 100, 60, 12};
  // The panel itself and unknown numbers end here with an empty rectangle, which is why callers
  // handle `E_PANEL` before asking.
  return {0, 0, 0, 0};
}

std::string rls_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

ShellRect RealismScreenKit::rect(int i) {
  if (i == E_PANEL) return PANEL;
  const ShellRect r = rls_relative(i);
  return {PANEL.x + r.x, PANEL.y + r.y, r.w, r.h};
}

// The pointer arrives and rests before the button goes down, stays down for two samples and is
// released on the same spot. For accept the rectangle is (100, 126, 60, 12), so the click falls on
// (130, 132).
std::vector<ShellSample> RealismScreenKit::click(int i) {
  const ShellRect r = rect(i);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

void RealismScreenKit::put_block(uint16_t at, const RealBlock& b) {
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(at + i), static_cast<uint8_t>(b[i]));
}

RealBlock RealismScreenKit::block_at(uint16_t at) {
  RealBlock b{};
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(at + i)));
  return b;
}

RealismScreenKit::RealismScreenKit(ShellRig& rig, const std::vector<int8_t>& weights,
                                   const std::vector<RealBlock>& presets) {
  LmGame& g = rig.lm();
  // Checked before the first write, so a wrong count leaves the data segment untouched. The number
  // of preset rows is not checked: rows that are not passed keep what memory held.
  if (weights.size() != 16) throw std::invalid_argument("realism kit: 16 weights");
  for (size_t i = 0; i < 16; ++i)
    ds_wr8(static_cast<uint16_t>(LM_REAL_WEIGHTS + i), static_cast<uint8_t>(weights[i]));
  for (size_t n = 0; n < presets.size(); ++n)
    put_block(static_cast<uint16_t>(LM_REAL_PRESETS + 16 * n), presets[n]);
  // The NUL is added by hand to become part of the string's length. RLOAD.DAT has nine characters
  // and with its NUL fills the ten bytes up to the next name exactly.
  g.put(LM_REAL_LOAD_NAME, std::string(LOAD_FILE) + '\0');
  g.put(LM_REAL_SAVE_CAREER_NAME, std::string(CAREER_FILE) + '\0');
  g.put(LM_REAL_SAVE_NAME, std::string(SAVE_FILE) + '\0');
  // The title bar's service: the shell's own insignia, which asks for no
  // date.
  ds_wr8(LM_REAL_TITLE_SERVICE, 6);

  // Screen 51: its strings (letters of the fonts' range) and its palette.
  for (int i = 0; i < 20; ++i) strings.push_back({static_cast<char>('A' + i), static_cast<char>('A' + i % 6)});
  rig.dir().write("SCD/S" + std::to_string(SCREEN) + ".SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P" + std::to_string(SCREEN) + ".PAL", rls_text(pal_file(MainMenuKit::palette(), {})));

  // Sized by the shell's own entry count; the `E_` numbers index it directly and must stay below
  // that count.
  std::vector<HotspotSpec> e(REAL_ENTRIES);
  auto entry = [](int i, uint32_t cb, uint8_t mask, uint8_t flags) {
    // Only the panel has screen coordinates in the table; the other entries stay relative to it,
    // while `rect` adds the panel's corner for the pointer.
    const ShellRect r = i == E_PANEL ? PANEL : rls_relative(i);
    return hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y), static_cast<int16_t>(r.w),
                   static_cast<int16_t>(r.h), codeptr_far(cb), mask, flags);
  };
  e[E_PANEL] = entry(E_PANEL, FA_REAL_DRAW_FRAME, EV_REDRAW, 0);
  for (int k = 0; k < 4; ++k) {
    e[static_cast<size_t>(E_PRESET0 + k)] = entry(E_PRESET0 + k, FA_REAL_PRESET_CB, 0x7F, HSF_FOCUS);
    // `word16` tells the shared callback which button was hit: the row here, the option number for
    // the option buttons below.
    e[static_cast<size_t>(E_PRESET0 + k)].word16 = static_cast<uint16_t>(k);
  }
  for (int k = 0; k < 12; ++k) {
    e[static_cast<size_t>(E_OPTION0 + k)] = entry(E_OPTION0 + k, FA_REAL_TOGGLE_CB, 0x7F, HSF_FOCUS);
    e[static_cast<size_t>(E_OPTION0 + k)].word16 = static_cast<uint16_t>(BUTTON_OPTION[static_cast<size_t>(k)]);
  }
  // Stops before the graded pair, so entries 17 to 26 draw check boxes and 27 and 28 draw values.
  for (int i = E_CHECK0; i < E_GRADED_A; ++i) e[static_cast<size_t>(i)] = entry(i, FA_REAL_DRAW_CHECK, EV_REDRAW, 0);
  e[E_GRADED_A] = entry(E_GRADED_A, FA_REAL_DRAW_VALUE, EV_REDRAW, 0);
  e[E_GRADED_B] = entry(E_GRADED_B, FA_REAL_DRAW_VALUE, EV_REDRAW, 0);
  e[E_PERCENT] = entry(E_PERCENT, FA_REAL_DRAW_PERCENT, EV_REDRAW, 0);
  e[E_RESTORE] = entry(E_RESTORE, FA_REAL_RESTORE_CB, 0x7F, HSF_FOCUS);
  e[E_ACCEPT] = entry(E_ACCEPT, FA_REAL_ACCEPT_CB, 0x7F, HSF_FOCUS);
  rig.hotspot_table_at(LM_REAL_TABLE, e);
}

}  // namespace kit
