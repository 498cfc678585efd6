// End to end: a kit screen (a riveted frame, three push buttons, a diamond
// and a header whose label is a screen string) opened by screen_open with
// the background sentinel from a kit screen table, drawn by hs_draw_all and
// run by menu_run with a frame callback that dispatches the sample and
// presents it. Scripted input clicks button 2, moves to button 3 with a
// navigation key and picks it with Enter, shows and removes the Alt+V box
// and presses the diamond. The front page, through the screen's palette,
// equals golden pictures after the first draw, with button 2 held and
// after the box; the goldens were made once from the kit's model
// (VRNH_WRITE_GOLDEN=1 writes them again from the model) and checked by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_lm.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_shell_buttons.h"
#include "kit/kit_shell_model.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace test_shell_shell_e2e {

namespace {

using kit::ShellModel;
using kit::ShellRect;

constexpr uint16_t FONT_BUTTON = 0x421C;
constexpr uint16_t STRINGS_SIZE = 200;
constexpr int16_t SCREEN = 0;
// The screen's entries: the frame, three buttons, the diamond, the header.
constexpr ShellRect FRAME{20, 20, 280, 160};
constexpr ShellRect BUTTONS[3] = {{40, 40, 80, 20}, {40, 70, 80, 20}, {40, 100, 80, 20}};
constexpr ShellRect DIAMOND{180, 50, 21, 21};
constexpr ShellRect HEADER{160, 120, 100, 24};
constexpr int16_t DIAMOND_INDEX = 4, ENTRIES = 6;
constexpr int START_X = 250, START_Y = 30;
// Registered far pointers of the test's callbacks.
constexpr uint16_t E2E_SEG = 0x7E50;

// The screen's palette: the toolkit's colours B0h-CFh as greys, the rest
// as the background picture's colours.
kit::Bytes e2e_palette() {
  kit::Bytes b(768);
  for (int c = 0; c < 256; ++c) {
    const bool ui = c >= 0xB0 && c <= 0xCF;
    const auto at = static_cast<size_t>(3 * c);
    b[at] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 5) % 64);
    b[at + 1] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 11 + 20) % 64);
    b[at + 2] = static_cast<uint8_t>(ui ? (c - 0xB0) * 2 : (c * 3 + 40) % 64);
  }
  return b;
}
std::vector<uint32_t> as_frame(const std::vector<uint8_t>& page) {
  return kit::frame_through_palette(page, e2e_palette());
}
std::vector<uint8_t> background() {
  std::vector<uint8_t> px(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[static_cast<size_t>(y * 320 + x)] = kit::row_marker(x, y, 0);
  return px;
}
std::string text_of(const kit::Bytes& b) { return {b.begin(), b.end()}; }
std::string golden_path(const std::string& name) { return std::string(VRNH_TESTS_DIR) + "/shell/golden/" + name + ".png"; }

std::function<void()> g_after_frame;
std::function<void()> g_pump_extra;
kit::ShellRig* g_rig = nullptr;

// The rig's pump hook with a look at the pages first.
void e2e_pump_hook() {
  if (g_pump_extra) g_pump_extra();
  if (g_rig) g_rig->on_pump();
}

uint32_t e2e_frame(const uint16_t*, unsigned) {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (g_after_frame) g_after_frame();
  return 0;
}
void e2e_choose() {
  ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_INDEX));
  menu_set_result(1);
}
uint32_t e2e_button(const uint16_t*, unsigned) {
  if (btn_cb() != 0) e2e_choose();
  return 0;
}
uint32_t e2e_diamond(const uint16_t*, unsigned) {
  if (diamond_cb() != 0) e2e_choose();
  return 0;
}

struct ShellE2e : ::testing::Test {
  kit::ShellRig rig;
  kit::ShellLook look{rig.lm()};
  far_ptr table = 0;
  std::string labels[3], header, diamond;
  // Scan codes of the navigation keys and their directions.
  static constexpr uint8_t NAV_SCANS[6] = {0x48, 0x50, 0x4B, 0x4D, 0x0F, 0x29};
  static constexpr uint8_t NAV_DIRS[6] = {0, 1, 2, 3, 1, 0};

  ShellE2e() {
    kit::plant_screen_layer(rig);
    for (int k = 0; k < 6; ++k) {
      ds_wr8(static_cast<uint16_t>(LM_NAV_SCANS + k), NAV_SCANS[k]);
      ds_wr8(static_cast<uint16_t>(LM_NAV_DIRS + k), NAV_DIRS[k]);
    }
    const kit::FontSpec& f = look.font(FONT_BUTTON);
    const auto ch = [&f](int k) { return static_cast<char>(f.first + k % f.count); };
    for (int i = 0; i < 3; ++i) labels[i] = {ch(1 + i), ch(4 + i), ch(2 * i + 1)};
    header = {ch(3), ch(1), ch(5), ch(2)};
    diamond = {ch(6)};
    const kit::FontSpec& small = look.font(LM_FONT_SMALL);
    rig.lm().put(LM_ALT_V_TEXT, {static_cast<char>(small.first + 1), static_cast<char>(small.first + 2),
                                 static_cast<char>(small.first + 3), static_cast<char>(small.first + 1), '\0'});

    rig.dir().write("TAB/SCRTAB0.TAB", text_of(kit::screen_table_file({{"PICA", "SA"}})));
    rig.dir().write("PAL/PICA.PAL", text_of(kit::pal_file(e2e_palette(), {})));
    rig.dir().write("SCR/PICA.SCR", text_of(kit::scr_plane_file(320, 200, background(), kit::HiPlane::Vga)));
    rig.dir().write("SCD/SA.SCD", kit::lm_scd_file({header}));

    codeptr_register_abs(make_far(E2E_SEG, 0), e2e_frame);
    codeptr_register_abs(make_far(E2E_SEG, 1), e2e_button);
    codeptr_register_abs(make_far(E2E_SEG, 2), e2e_diamond);
    const auto rel = [](ShellRect r) { return ShellRect{r.x - FRAME.x, r.y - FRAME.y, r.w, r.h}; };
    std::vector<kit::HotspotSpec> e(ENTRIES);
    e[0] = kit::hs_spec(FRAME.x, FRAME.y, FRAME.w, FRAME.h, codeptr_far(0x2C1117DB), EV_REDRAW);
    for (int i = 0; i < 3; ++i) {
      const ShellRect r = rel(BUTTONS[i]);
      e[static_cast<size_t>(1 + i)] = kit::hs_spec(static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                                  static_cast<int16_t>(r.w), static_cast<int16_t>(r.h),
                                                  make_far(E2E_SEG, 1), 0x7F, HSF_FOCUS);
      e[static_cast<size_t>(1 + i)].label_text = labels[i];
    }
    const ShellRect d = rel(DIAMOND);
    e[DIAMOND_INDEX] = kit::hs_spec(static_cast<int16_t>(d.x), static_cast<int16_t>(d.y), static_cast<int16_t>(d.w),
                                    static_cast<int16_t>(d.h), make_far(E2E_SEG, 2), 0x7F, HSF_FOCUS | HSF_DIAMOND);
    e[DIAMOND_INDEX].label_text = diamond;
    const ShellRect hd = rel(HEADER);
    e[5] = kit::hs_spec(static_cast<int16_t>(hd.x), static_cast<int16_t>(hd.y), static_cast<int16_t>(hd.w),
                        static_cast<int16_t>(hd.h), codeptr_far(0x2C1117EC), EV_REDRAW);
    e[5].label_id = 0;
    table = rig.hotspot_table(e);
  }
  ~ShellE2e() override {
    g_after_frame = nullptr;
    g_pump_extra = nullptr;
    g_rig = nullptr;
  }

  // The screen opened and drawn, as a screen's routine does it.
  void open() {
    screens_load();
    screen_open(SCREEN, codeptr_far(FA_SCREEN_BG_SENTINEL), STRINGS_SIZE, 1);
    hs_set_table(table, ENTRIES);
    hs_default_links(table, ENTRIES);
    ds_wr16(LM_PTR_X, START_X);
    ds_wr16(LM_PTR_Y, START_Y);
    cursor_show();
    hs_draw_all();
    menu_nav_on();
  }

  // The model's screen without the pointer, button `held` (1-3) pressed.
  ShellModel screen_model(int held = 0) const {
    ShellModel m(background());
    m.riveted_panel(look.parts, FRAME);
    const kit::FontSpec& f = look.font(FONT_BUTTON);
    for (int i = 0; i < 3; ++i) kit::shell_button(m, BUTTONS[i], 0, held != i + 1, f, labels[i], held == i + 1 ? 6 : 5);
    kit::shell_diamond(m, DIAMOND, true, f, diamond, 0);
    m.bevel_box(HEADER);
    m.corner_rivets(look.parts, HEADER);
    m.engrave(f, header, 0xC1, 0xB1, 0xC0, ShellModel::center_x(f, header, HEADER.x, HEADER.w), HEADER.y + 4);
    return m;
  }
  static std::vector<uint8_t> front() { return kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); }

  // The front page against the model (its don't-care pixels skipped) and
  // against the golden picture of the same name.
  void expect_golden(const std::string& name, const ShellModel& m, int px, int py,
                     const std::vector<uint8_t>& got) const {
    ShellModel pointed = m;
    pointed.sprite(look.parts[6], px, py);
    const std::string off_model = pointed.diff(got);
    EXPECT_EQ(off_model, "") << name;
    // Written again only from a page that agrees with the model wherever
    // the model decides (its don't-care pixels are the polygon's edges).
    if (std::getenv("VRNH_WRITE_GOLDEN") && off_model.empty()) {
      ASSERT_TRUE(kit::golden_write(golden_path(name), as_frame(got)));
    }
    EXPECT_EQ(kit::golden_diff(golden_path(name), as_frame(got), "shell_e2e_" + name), "");
  }
};

int centre_x(ShellRect r) { return r.x + r.w / 2; }
int centre_y(ShellRect r) { return r.y + r.h / 2; }

TEST_F(ShellE2e, AClickNavigationEnterTheBoxAndTheDiamondThroughTheScreenLoop) {
  open();
  EXPECT_TRUE(kit::dac_at(0xC7) == (kit::Rgb6{46, 46, 46}));
  expect_golden("first_draw", screen_model(), START_X, START_Y, front());

  // Button 2: over it, press, hold, release over it.
  const int bx = centre_x(BUTTONS[1]), by = centre_y(BUTTONS[1]);
  std::vector<uint8_t> held;
  g_after_frame = [&held] {
    if (ds_rd8(static_cast<uint16_t>(LM_HS_LATCH + 2)) != 0 && ds_rd16(LM_PRESS) != 0) held = front();
  };
  rig.script({kit::idle(), kit::mouse_at(bx, by), kit::mouse_at(bx, by, 1), kit::mouse_at(bx, by, 1),
              kit::mouse_at(bx, by, 0)});
  EXPECT_EQ(menu_run(make_far(E2E_SEG, 0)), 1);
  EXPECT_EQ(ds_rd16(LM_HS_CHOICE), 2);
  EXPECT_EQ(rig.sounds, std::vector<std::string>{"play 24"});
  ASSERT_FALSE(held.empty());
  expect_golden("button_held", screen_model(2), bx, by, held);

  // Down moves the focus from button 2 to button 3; Enter presses and
  // releasing it clicks.
  g_after_frame = nullptr;
  rig.sounds.clear();
  rig.script({kit::idle(), kit::key_tap(kit::SC_DOWN), kit::key_down(kit::SC_ENTER), kit::key_up(kit::SC_ENTER)});
  EXPECT_EQ(menu_run(make_far(E2E_SEG, 0)), 1);
  EXPECT_EQ(ds_rd16(LM_HS_CHOICE), 3);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_HS_FOCUS)), 3);
  EXPECT_EQ(rig.sounds, (std::vector<std::string>{"play 25", "play 24"}));

  // Alt+V shows the box until a key; then the diamond is pressed.
  const int dx = centre_x(DIAMOND), dy = centre_y(DIAMOND);
  rig.sounds.clear();
  std::vector<uint8_t> after_box, box;
  bool pressed = false;
  g_after_frame = [&] {
    if (ds_rd16(LM_PRESS) != 0) pressed = true;
    if (!pressed) after_box = front();
  };
  kit::ShellSample alt_v = kit::key_down(kit::SC_ALT);
  alt_v.keys.emplace_back(kit::SC_V, true);
  alt_v.keys.emplace_back(kit::SC_V, false);
  kit::ShellSample close = kit::key_up(kit::SC_ALT);
  close.keys.emplace_back(kit::SC_N, true);
  close.keys.emplace_back(kit::SC_N, false);
  const std::vector<kit::ShellSample> after_close = {kit::idle(), kit::mouse_at(dx, dy, 1), kit::mouse_at(dx, dy, 0)};
  // The front page while the box waits: taken at the pump that brings the
  // closing key.
  g_rig = &rig;
  g_pump_extra = [&] {
    if (box.empty() && rig.script_left() == after_close.size() + 1) box = front();
  };
  host_test_set_pump_hook(e2e_pump_hook);
  std::vector<kit::ShellSample> script = {kit::idle(), kit::mouse_at(dx, dy), alt_v, close};
  script.insert(script.end(), after_close.begin(), after_close.end());
  rig.script(script);
  EXPECT_EQ(menu_run(make_far(E2E_SEG, 0)), 1);
  EXPECT_EQ(ds_rd16(LM_HS_CHOICE), DIAMOND_INDEX);
  EXPECT_EQ(rig.sounds, std::vector<std::string>{"play 24"});
  ASSERT_FALSE(box.empty());
  ShellModel boxed = screen_model();
  const kit::FontSpec& small = look.font(LM_FONT_SMALL);
  const std::string msg = kit::far_cstr(make_far(cur_dgroup, LM_ALT_V_TEXT));
  const int bw = kit::model_text_width(small, msg) + 10;
  const ShellRect br{160 - bw / 2, 170, bw, 20};
  boxed.popup_box(br);
  boxed.engrave(small, msg, 0xC7, 0xB3, 0xC0, ShellModel::center_x(small, msg, br.x, br.w), br.y + 7);
  expect_golden("alt_v_box", boxed, dx, dy, box);
  // After the box the screen is as it was, the pointer on the diamond.
  ASSERT_FALSE(after_box.empty());
  expect_golden("after_box", screen_model(), dx, dy, after_box);
}

}  // namespace

}  // namespace test_shell_shell_e2e
