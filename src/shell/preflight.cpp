// The mission shell's preflight module: the service, nation and module
// chooser (the list built per kind, the screen loop, its title, subtitle,
// list rows, buttons and frame step).
#include "shell/preflight.h"

#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

int16_t ff_count() { return static_cast<int16_t>(ds_rd16(LM_FF_COUNT)); }
uint16_t ff_text(int16_t i) { return ds_rd16(static_cast<uint16_t>(LM_FF_TEXTS + 2 * i)); }

// The next entry: its code and its name, cut to the 30-byte buffer. The
// list never holds more than 11 entries.
void ff_add(uint16_t code, far_ptr name) {
  const int16_t n = ff_count();
  if (n >= FF_MAX) return;
  const uint16_t dst = ff_text(n);
  uint16_t k = 0;
  for (; k + 1 < FF_TEXT_BYTES; ++k) {
    const uint8_t c = far_rd8(far_add(name, k));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(dst + k), c);
  }
  ds_wr8(static_cast<uint16_t>(dst + k), 0);
  ds_wr16(static_cast<uint16_t>(LM_FF_CODES + 2 * n), code);
  ds_wr16(LM_FF_COUNT, static_cast<uint16_t>(n + 1));
}

// Services or nations whose name (string first + code of group 0) is not
// empty.
void ff_add_named(int16_t first, bool nations) {
  for (int16_t code = 0; code < FF_CODES; ++code) {
    const uint8_t available =
        nations ? nation_available(static_cast<uint8_t>(code)) : service_available(static_cast<int8_t>(code));
    if (available == 0) continue;
    const far_ptr name = strings_get(0, static_cast<int16_t>(first + code));
    if (far_rd8(name) == 0) continue;
    ff_add(static_cast<uint16_t>(code), name);
  }
}

void ff_add_modules() {
  module_iter_reset();
  for (uint8_t m = module_iter_next(); m <= module_highest(); m = module_iter_next()) {
    const uint16_t name = ds_rd16(static_cast<uint16_t>(LM_FF_MODULE_NAMES + 2 * m));
    ff_add(m, make_far(cur_dgroup, name));
  }
}

// The list of the kind; kinds 0, 2 and 3 load their names' string table
// for the while.
void ff_build(int16_t kind) {
  const bool load = kind == FF_SERVICES || kind == FF_SERVICES_VIEW || kind == FF_NATIONS;
  if (load) lm_strings_load_24e3(make_name(LM_FF_STRINGS_BASE, 0, LM_FF_STRINGS_EXT));
  switch (kind) {
    case FF_NATIONS:
      ff_add_named(FF_NATION_NAMES, true);
      break;
    case FF_MODULES:
      ff_add_modules();
      break;
    case FF_SERVICES:
    case FF_SERVICES_LOADED:
    case FF_SERVICES_VIEW:
    case FF_SERVICES_LOADED2:
      ff_add_named(FF_SERVICE_NAMES, false);
      break;
    default:
      break;
  }
  if (load) strings_free();
}

uint8_t ff_kind() { return ds_rd8(LM_FF_KIND); }

}  // namespace

uint8_t fly_for_choose(int16_t kind) {
  const StackMark mark;
  const uint16_t texts = stk_alloc(FF_TEXTS_BYTES);
  for (int16_t i = 0; i < FF_MAX; ++i)
    ds_wr16(static_cast<uint16_t>(LM_FF_TEXTS + 2 * i), static_cast<uint16_t>(texts + FF_TEXT_BYTES * i));
  ds_wr8(LM_FF_KIND, static_cast<uint8_t>(kind));
  ds_wr16(LM_FF_COUNT, 0);
  ff_build(kind);

  lbox_setup(0, 0, ff_count(), FF_ROWS, 0, codeptr_far(FA_FF_DRAW_ROW));
  lbox_bind(LM_FF_TABLE, FF_E_LIST, FF_E_UP);
  screen_show(FF_SCREEN, FF_STRINGS_BYTES, 1);
  hs_set_table(LM_FF_TABLE, FF_ENTRIES);
  hs_focus(FF_E_OK);
  hs_draw_all();
  uint8_t result = FF_CANCELLED;
  if (menu_run(codeptr_far(FA_FF_FRAME)) != FF_RESULT_CANCEL) {
    // An empty list has no entry to answer: OK is a cancel there.
    const int16_t selected = lbox_selected();
    if (selected >= 0 && selected < ff_count())
      result = static_cast<uint8_t>(ds_rd16(static_cast<uint16_t>(LM_FF_CODES + 2 * selected)));
  }
  ds_wr8(LM_FF_RESULT, result);
  ui_busy();
  return result;
}

void ff_draw_title() {
  lm_font(LM_FONT_BUTTON);
  drv_wr8(DRV_TEXT_FLAGS, FF_TITLE_FLAGS);
  const uint8_t kind = ff_kind();
  static constexpr int16_t pairs[4][2] = {{0, 2}, {1, 3}, {4, 5}, {10, 11}};
  const auto k = static_cast<uint8_t>(kind - 2);
  const int16_t first = k > 3 ? FF_TITLE_DEFAULT_A : pairs[k][0];
  const int16_t second = k > 3 ? FF_TITLE_DEFAULT_B : pairs[k][1];
  const lm_rect r = lm_cur_rect();
  text_engrave_center(far_off(scd_string(first)), FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3);
  const uint16_t line2 = far_off(scd_string(second));
  text_engrave(line2, FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3, lm_text_center_x(line2, r.x, r.w),
               static_cast<int16_t>(r.y + 14));
  if (kind == FF_SERVICES_VIEW || kind == FF_NATIONS) return;
  draw_rivets(static_cast<int16_t>(r.x + 24), static_cast<int16_t>(r.y + 5), 3);
  draw_rivets(static_cast<int16_t>(r.x + 16), static_cast<int16_t>(r.y + 12), 2);
  draw_rivets(static_cast<int16_t>(r.x + r.w - 24), static_cast<int16_t>(r.y + 5), 3);
  draw_rivets(static_cast<int16_t>(r.x + r.w - 16), static_cast<int16_t>(r.y + 12), 2);
}

void ff_draw_subtitle() {
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  const int16_t s = ff_kind() == FF_NATIONS ? FF_SUBTITLE_NATIONS : FF_SUBTITLE;
  text_engrave(far_off(scd_string(s)), FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3, r.x, r.y);
}

int16_t ff_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0)
    menu_set_result(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) == FF_E_OK ? FF_RESULT_OK : FF_RESULT_CANCEL);
  return clicked;
}

void ff_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= ff_count()) return;
  const lm_rect r = lm_cur_rect();
  gfx_text(ff_text(row), static_cast<int16_t>(r.x + FF_ROW_DX), y);
}

void ff_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int preflight_codeptrs() {
  codeptr_register(PROG_LM, FA_FF_DRAW_TITLE, codeptr_thunk<ff_draw_title>);
  codeptr_register(PROG_LM, FA_FF_DRAW_SUBTITLE, codeptr_thunk<ff_draw_subtitle>);
  codeptr_register(PROG_LM, FA_FF_BTN_CB, codeptr_thunk<ff_btn_cb>);
  codeptr_register(PROG_LM, FA_FF_DRAW_ROW, codeptr_thunk<ff_draw_row>);
  codeptr_register(PROG_LM, FA_FF_FRAME, codeptr_thunk<ff_frame>);
  return 5;
}

namespace {

[[maybe_unused]] const int preflight_codeptrs_registered = preflight_codeptrs();

}  // namespace
