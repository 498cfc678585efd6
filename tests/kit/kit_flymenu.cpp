// The fly menu on the shell rig (see kit_flymenu.h).
#include "kit/kit_flymenu.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_shell_buttons.h"
#include "shell/alert.h"

namespace kit {

namespace {

// Sets up the fly menu for a test and predicts how it looks once opened. Both constructors fill
// title and labels first and then call plant, which puts those texts into the hotspot table beside
// screen 49's files and the menu's data bytes. rect holds the geometry of both layouts, with and
// without the custom button, and click and model work from it, so a test's clicks and its expected
// picture follow one set of positions.
constexpr far_ptr FMK_TABLE = make_far(0x4CC1, 0x0000);
constexpr uint32_t FMK_DRAW_WINDOW = 0x0B16000E, FMK_BTN_CB = 0x0B160050;
constexpr uint16_t FMK_PATTERN = 0x0EF8;
constexpr uint16_t FMK_KINDS = 0x0821, FMK_LINKED = 0x082C, FMK_LINKS_CUSTOM = 0x0831, FMK_LINKS_PLAIN = 0x0845;
// Buttons 1-6 in the left column, 7-11 in the right, 16 apart from y 20.
constexpr int FMK_LEFT_X = 10, FMK_RIGHT_X = 124, FMK_TOP_Y = 20, FMK_STEP = 16, FMK_W = 106, FMK_H = 14;
constexpr int FMK_BACK_Y = 166, FMK_BACK_W = 72;

constexpr uint16_t FMK_FONT_BUTTON = 0x421C, FMK_FONT_PLATE = 0x4220;

std::string fmk_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

// The base is 10h for the custom set and 20h for the plain one, plus four per linked entry: k = 2
// gives 18h-1Bh or 28h-2Bh.
std::array<uint8_t, 4> FlyMenuKit::links(bool custom, int k) {
  const auto b = static_cast<uint8_t>((custom ? 0x10 : 0x20) + 4 * k);
  return {b, static_cast<uint8_t>(b + 1), static_cast<uint8_t>(b + 2), static_cast<uint8_t>(b + 3)};
}

// Positions are worked out relative to the window and shifted by its origin at the end. Entry 8 is
// the second of the right column: 124, 20 + 16 x 1 = 36 in the window, so 164, 44 on the screen.
// An index above 13 gets the back button's rectangle.
ShellRect FlyMenuKit::rect(int i, bool custom) {
  if (i == 0) return WINDOW;
  ShellRect r{0, 0, FMK_W, FMK_H};
  if (i <= 6) {
    r.x = FMK_LEFT_X;
    r.y = FMK_TOP_Y + FMK_STEP * (i - 1);
  } else if (i <= 11) {
    r.x = FMK_RIGHT_X;
    r.y = FMK_TOP_Y + FMK_STEP * (i - 7);
  } else if (i == E_CUSTOM) {
    r.x = FMK_LEFT_X;
    r.y = 122;
  } else if (i == E_BEST) {
    r.x = FMK_RIGHT_X;
    r.y = custom ? 148 : 122;
  } else {
    // Without the custom button the back button is centred in the window: (240 - 72) / 2 = 84.
    r = {custom ? 10 : 84, FMK_BACK_Y, FMK_BACK_W, FMK_H};
  }
  return {WINDOW.x + r.x, WINDOW.y + r.y, r.w, r.h};
}

// The pointer arrives at the middle and rests before the button goes down for two samples and up
// again at the same point. Entry 1, at 50, 28 and 106 x 14, is clicked at 103, 35.
std::vector<ShellSample> FlyMenuKit::click(int i, bool custom) {
  const ShellRect r = rect(i, custom);
  const int x = r.x + r.w / 2, y = r.y + r.h / 2;
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0), idle()};
}

FlyMenuKit::FlyMenuKit(ShellRig& rig) {
  title = "SINGLE";
  for (int i = 1; i < ENTRIES; ++i) labels[static_cast<size_t>(i)] = "M" + std::to_string(i);
  plant(rig);
}

// Only the address of the look is kept, so the look must outlive the kit.
FlyMenuKit::FlyMenuKit(ShellRig& rig, const ShellLook& look) : look_(&look) {
  const FontSpec& f = look.font(FMK_FONT_BUTTON);
  // The modulo keeps each label character inside the font, however few characters it has.
  const auto ch = [&f](int k) { return static_cast<char>(f.first + k % f.count); };
  for (int i = 1; i < ENTRIES; ++i) labels[static_cast<size_t>(i)] = {ch(i), ch(3 * i + 2), ch(i + 5)};
  const FontSpec& pf = look.font(FMK_FONT_PLATE);
  title = {static_cast<char>(pf.first + 4), static_cast<char>(pf.first + 2), static_cast<char>(pf.first + 5)};
  plant(rig);
}

ShellModel FlyMenuKit::model(bool custom) const {
  ShellModel m(MainMenuKit::background());
  // A kit built without a look has no fonts to draw with, so its model is the bare background.
  if (look_ == nullptr) return m;
  m.title_plate(look_->parts, look_->font(FMK_FONT_PLATE), title, WINDOW);
  m.plate_bottom(WINDOW);
  m.rivets(look_->parts, WINDOW.x + 3, WINDOW.y + 18, 21);
  m.rivets(look_->parts, WINDOW.x + WINDOW.w - 6, WINDOW.y + 18, 21);
  const FontSpec& f = look_->font(FMK_FONT_BUTTON);
  for (int i = 1; i < ENTRIES; ++i)
    if (i != E_CUSTOM || custom) shell_button(m, rect(i, custom), 0, true, f, labels[static_cast<size_t>(i)], 5);
  return m;
}

void FlyMenuKit::plant(ShellRig& rig) {
  for (int i = 0; i < 12; ++i) strings.push_back("F" + std::to_string(i));
  rig.dir().write("SCD/S49.SCD", lm_scd_file(strings));
  rig.dir().write("PAL/P49.PAL", fmk_text(pal_file(MainMenuKit::palette(), {})));
  rig.dir().write("SCR/P49.SCR", fmk_text(scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga)));
  // The custom missions' search pattern: none of the kit's files match it
  // until a test writes one (CUSTOM_FILE).
  ds_wr16(FMK_PATTERN, rig.str(CUSTOM_PATTERN));
  for (size_t i = 0; i < KINDS.size(); ++i) ds_wr8(static_cast<uint16_t>(FMK_KINDS + i), KINDS[i]);
  // The kinds (11 bytes), the linked entries (5) and the custom links (5 x 4) lie back to back
  // from 0821h up to the plain links at 0845h, so a longer array would overwrite the next one.
  for (size_t k = 0; k < LINKED.size(); ++k) {
    ds_wr8(static_cast<uint16_t>(FMK_LINKED + k), LINKED[k]);
    for (size_t b = 0; b < 4; ++b) {
      ds_wr8(static_cast<uint16_t>(FMK_LINKS_CUSTOM + 4 * k + b), links(true, static_cast<int>(k))[b]);
      ds_wr8(static_cast<uint16_t>(FMK_LINKS_PLAIN + 4 * k + b), links(false, static_cast<int>(k))[b]);
    }
  }
  std::vector<HotspotSpec> e(ENTRIES);
  e[0] = hs_spec(static_cast<int16_t>(WINDOW.x), static_cast<int16_t>(WINDOW.y), static_cast<int16_t>(WINDOW.w),
                 static_cast<int16_t>(WINDOW.h), codeptr_far(FMK_DRAW_WINDOW), EV_REDRAW);
  e[0].label_text = title;
  for (int i = 1; i < ENTRIES; ++i) {
    // Entries 12-14 start away from both layouts: the code places them.
    const ShellRect r = i >= E_CUSTOM ? ShellRect{WINDOW.x + 1, WINDOW.y + 1, 4, 4} : rect(i, true);
    HotspotSpec& s = e[static_cast<size_t>(i)];
    s = hs_spec(static_cast<int16_t>(r.x - WINDOW.x), static_cast<int16_t>(r.y - WINDOW.y),
                static_cast<int16_t>(i >= E_CUSTOM ? rect(i, true).w : r.w),
                static_cast<int16_t>(i >= E_CUSTOM ? rect(i, true).h : r.h),
                i == E_CUSTOM ? 0 : codeptr_far(FMK_BTN_CB), 0x7F, HSF_FOCUS);
    s.label_text = labels[static_cast<size_t>(i)];
  }
  // Entries 12 and 14 keep their other coordinate.
  e[E_CUSTOM].x = static_cast<int16_t>(FMK_LEFT_X);
  // The best button's column is the same in both layouts; only its row differs, 148 or 122.
  e[E_BEST].x = static_cast<int16_t>(FMK_RIGHT_X);
  e[E_BACK].y = static_cast<int16_t>(FMK_BACK_Y);
  rig.hotspot_table_at(FMK_TABLE, e);
}

}  // namespace kit
