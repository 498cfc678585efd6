// The main menu's screen on the shell rig (see kit_main_menu.h).
#include "kit/kit_main_menu.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell_buttons.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace kit {

namespace {

constexpr uint16_t MMK_FONT_BUTTON = 0x421C, MMK_FONT_PLATE = 0x4220;
// The two tables pair by index. The last two scans repeat directions 1 and 0, so they act like the
// second and the first.
constexpr uint8_t MMK_NAV_SCANS[6] = {0x48, 0x50, 0x4B, 0x4D, 0x0F, 0x29};
constexpr uint8_t MMK_NAV_DIRS[6] = {0, 1, 2, 3, 1, 0};
// Button rectangles relative to the window.
constexpr int MMK_BTN_X = 40, MMK_BTN_Y = 24, MMK_BTN_W = 120, MMK_BTN_H = 18, MMK_BTN_STEP = 22;

std::string mmk_text(const Bytes& b) { return {b.begin(), b.end()}; }

}  // namespace

// Buttons count from 1. Button 1 lies at 100, 44 and button 6 at 100, 154, ending at 172, above
// the window's lower edge at 180.
ShellRect MainMenuKit::button(int i) {
  return {WINDOW.x + MMK_BTN_X, WINDOW.y + MMK_BTN_Y + MMK_BTN_STEP * (i - 1), MMK_BTN_W, MMK_BTN_H};
}

std::vector<ScreenNames> MainMenuKit::screens(int count) {
  std::vector<ScreenNames> out;
  for (int i = 0; i < count; ++i)
    out.push_back(i == MM_SCREEN ? ScreenNames{"MENU", "MM"} : ScreenNames{"P" + std::to_string(i), "S" + std::to_string(i)});
  return out;
}

std::vector<uint8_t> MainMenuKit::background() {
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = row_marker(x, y, 2);
  return px;
}

// Three bytes per colour, each in the 0-63 range of the VGA DAC. Colours B0h-CFh form a grey ramp
// from 0 to 62; the others get mixed values, so colour 1 is 7, 22, 35.
Bytes MainMenuKit::palette() {
  Bytes b(768);
  for (int c = 0; c < 256; ++c) {
    const bool ui = c >= 0xB0 && c <= 0xCF;
    const auto at = static_cast<size_t>(3 * c);
    b[at] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 7) % 64);
    b[at + 1] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 13 + 9) % 64);
    b[at + 2] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 5 + 30) % 64);
  }
  return b;
}

std::vector<uint32_t> MainMenuKit::as_frame(const std::vector<uint8_t>& page) {
  return frame_through_palette(page, palette());
}

void plant_screen_layer(ShellRig& rig) {
  LmGame& g = rig.lm();
  plant_lm_string_modes(g);
  // The size and tag tables hold one word per adapter, hence the factor 2.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), rig.str("PAL:VGA:"));
  ds_wr16(layout_var(G_pal_tag_amg), rig.str("PAL:AMG:"));
  drv_wr8(DRV_DAC_FLAG, 1);
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  text(LM_SCR_PLAIN_NAME, "NONE");
  text(LM_SCR_SHARED_NAME, "SHARED");
  text(LM_SCR_PAL_EXT, "PAL");
  text(LM_SCR_TABLE_BASE, "SCRTAB");
  text(LM_SCR_TABLE_EXT, "TAB");
  text(LM_SCR_TABLE_MODE, "rb");
  text(LM_SCR_PIC_EXT, "SCR");
  text(LM_SCR_PIC_MODE, "rb");
  text(LM_SCR_OPEN_SCD_EXT, "SCD");
  text(LM_SCR_LOAD_SCD_EXT, "SCD");
  // Screen 0 is a real entry of the table, so a zero here would name a screen instead of none.
  ds_wr16(LM_SCR_CURRENT, 0xFFFF);
  ds_wr16(LM_SCR_CACHED, 0xFFFF);
}

// The order matters: the name cells and the screen table's file must be there before screens_load,
// the labels before the entries that carry them, and the hotspot table before mm_init.
MainMenuKit::MainMenuKit(ShellRig& rig) : look(rig.lm()) {
  LmGame& g = rig.lm();
  plant_screen_layer(rig);
  const auto text = [&g](uint16_t at, const std::string& s) { g.put(at, s + '\0'); };
  text(LM_MM_OTHER_BASE, "MMOPT");
  text(LM_MM_OTHER_EXT, "STR");
  text(LM_MM_CREDITS_BASE, "CREDITS");
  text(LM_MM_CREDITS_EXT, "TTM");
  for (int k = 0; k < 6; ++k) {
    ds_wr8(static_cast<uint16_t>(LM_NAV_SCANS + k), MMK_NAV_SCANS[k]);
    ds_wr8(static_cast<uint16_t>(LM_NAV_DIRS + k), MMK_NAV_DIRS[k]);
  }

  // Labels in the button font's characters, the title in the plate's.
  const FontSpec& f = look.font(MMK_FONT_BUTTON);
  // The remainder keeps every character inside the font: with first 32 and count 10, k = 13 gives
  // 35.
  const auto ch = [&f](int k) { return static_cast<char>(f.first + k % f.count); };
  for (int i = 1; i <= 6; ++i) labels[static_cast<size_t>(i)] = {ch(i), ch(2 * i + 1), ch(i + 3)};
  const FontSpec& pf = look.font(MMK_FONT_PLATE);
  // No remainder is taken here, so the plate font needs at least four characters.
  title = {static_cast<char>(pf.first + 2), static_cast<char>(pf.first + 1), static_cast<char>(pf.first + 3)};
  for (int i = 0; i < 8; ++i) strings.push_back({ch(i + 2), ch(i)});
  // Replaces the label made in the loop above, so that model() draws the button with the screen's
  // string.
  labels[MM_CARRIER] = strings[MM_BTN7_STRING];

  // The screens; only the menu's files are written.
  rig.dir().write("TAB/SCRTAB0.TAB", mmk_text(screen_table_file(screens(MAIN_MENU_KIT_SCREENS))));
  rig.dir().write("PAL/MENU.PAL", mmk_text(pal_file(palette(), {})));
  rig.dir().write("SCR/MENU.SCR", mmk_text(scr_plane_file(320, 200, background(), HiPlane::Vga)));
  rig.dir().write("SCD/MM.SCD", lm_scd_file(strings));
  // The sub-menu's string table: group 0 up to its options 97-99.
  std::vector<std::string> group;
  // Each text carries its own index, so a wrong option number shows in the text itself.
  for (int i = 0; i < MM_OTHER_FIRST_ID + 3; ++i) group.push_back("O" + std::to_string(i));
  rig.dir().write("STR/MMOPT0.STR", lm_string_table({group}));
  screens_load();

  // The table: the window, then the buttons (button 4 opens the sub-menu,
  // button 5 takes its label from the screen's strings).
  std::vector<HotspotSpec> e(MM_ENTRIES);
  e[0] = hs_spec(static_cast<int16_t>(WINDOW.x), static_cast<int16_t>(WINDOW.y), static_cast<int16_t>(WINDOW.w),
                 static_cast<int16_t>(WINDOW.h), codeptr_far(FA_MM_DRAW_WINDOW), EV_REDRAW);
  e[0].label_text = title;
  for (int i = 1; i <= 6; ++i) {
    const uint32_t cb = i == MM_OTHER ? FA_MM_OTHER_CB : i == MM_CARRIER ? FA_MM_BTN7_CB : FA_MM_BTN_CB;
    HotspotSpec& s = e[static_cast<size_t>(i)];
    // Buttons go into the table relative to the window, while button() adds the window's origin:
    // button 1 is stored at 40, 24 and appears at 100, 44.
    s = hs_spec(MMK_BTN_X, static_cast<int16_t>(MMK_BTN_Y + MMK_BTN_STEP * (i - 1)), MMK_BTN_W, MMK_BTN_H,
                codeptr_far(cb), 0x7F, HSF_FOCUS);
    if (i != MM_CARRIER) s.label_text = labels[static_cast<size_t>(i)];
  }
  const far_ptr table = rig.hotspot_table(e);
  // The menu's table has a fixed address, which the rig gives only to its first planting. Throwing
  // here stops the setup before mm_init runs with the table elsewhere.
  if (table != LM_MM_TABLE) throw std::logic_error("main menu kit: the table must be the rig's first planting");
  mm_init();
}

// Painted from back to front, since later parts cover earlier ones. The buttons come last, each
// raised and with its label in the button font.
ShellModel MainMenuKit::model() const {
  ShellModel m(background());
  m.title_plate(look.parts, look.font(MMK_FONT_PLATE), title, WINDOW);
  m.plate_bottom(WINDOW);
  m.rivets(look.parts, WINDOW.x + 3, WINDOW.y + 18, 18);
  m.rivets(look.parts, WINDOW.x + WINDOW.w - 6, WINDOW.y + 18, 18);
  const FontSpec& f = look.font(MMK_FONT_BUTTON);
  for (int i = 1; i <= 6; ++i) shell_button(m, button(i), 0, true, f, labels[static_cast<size_t>(i)], 5);
  return m;
}

// The pointer first rests over the button for three idle samples, then the press is held for two
// samples and let go at the same spot. For button 1 that spot is 160, 53.
std::vector<ShellSample> MainMenuKit::click(int i) {
  const int x = button_x(i), y = button_y(i);
  return {mouse_at(x, y), idle(), idle(), idle(), mouse_at(x, y, 1), mouse_at(x, y, 1), mouse_at(x, y, 0)};
}

void plant_shell_mouse_on() { ds_wr8(LM_MOUSE_ON, 1); }

}  // namespace kit
