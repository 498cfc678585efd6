// The mission shell's campaign sets and the campaign list of the historical
// missions (module campset): the scan of the data modules, the set picker
// with its callbacks, the campaign picker with its callbacks and the
// module's static initialiser.
#include "shell/campset.h"

#include "campaign/campaigns.h"
#include "campaign/historic.h"
#include "campaign/lm_stop.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"
#include "dos/volume.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

constexpr uint16_t CST_NAME_CHARS = 15;  // a pilot's name: at most 15 characters

far_ptr cst_ds(uint16_t off) { return make_far(cur_dgroup, off); }

uint16_t cst_module(int16_t i) { return ds_rd16(static_cast<uint16_t>(LM_CSET_MODULES + 2 * i)); }

// At most max characters of a far text as a near NUL-terminated copy on the
// data-segment stack (the caller holds a StackMark).
uint16_t cst_near_copy(far_ptr s, uint16_t max) {
  const uint16_t buf = stk_alloc(uint32_t{max} + 1);
  uint16_t n = 0;
  for (; n < max; ++n) {
    const uint8_t c = far_rd8(far_add(s, n));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(buf + n), c);
  }
  ds_wr8(static_cast<uint16_t>(buf + n), 0);
  return buf;
}

uint16_t cst_scd(int16_t i) { return far_off(scd_string(i)); }

// The picker's button: entry 7 accepts, the other button cancels.
int16_t cst_btn(int16_t ok_entry) {
  const int16_t clicked = btn_cb();
  if (clicked != 0)
    menu_set_result(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) == ok_entry ? CSET_RESULT_OK : CSET_RESULT_CANCEL);
  return clicked;
}

void cst_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

}  // namespace

// ---- Campaign sets ----------------------------------------------------------------

uint8_t cset_scan(int16_t service, uint16_t day, uint8_t module) {
  module_iter_reset();
  uint16_t count = 0;
  uint8_t differs = 0;
  // The base data (module 0) first, then the installed modules.
  for (uint8_t m = 0; m <= module_highest() && count < CSET_MAX; m = module_iter_next()) {
    campaign_load(m);
    if (campaign_available_after(day, service) != 0) {
      ds_wr16(static_cast<uint16_t>(LM_CSET_MODULES + 2 * count), m);
      ++count;
      if (m != module) differs = 1;
    }
    campaign_close();
  }
  ds_wr16(LM_CSET_COUNT, count);
  return differs;
}

uint8_t cset_choose(uint8_t flag) {
  const auto count = static_cast<int16_t>(ds_rd16(LM_CSET_COUNT));
  if (count <= 0) return CSET_NONE;
  ds_wr8(LM_CSET_FLAG, flag);
  lbox_setup(0, 0, count, CSET_ROWS, 0, codeptr_far(FA_CSET_DRAW_ROW));
  lbox_bind(LM_CSET_TABLE, CSET_LIST_ENTRY, CSET_UP_ENTRY);
  screen_show(CSET_SCREEN, CSET_STRINGS_BYTES, 1);
  hs_set_table(LM_CSET_TABLE, CSET_ENTRIES);
  hs_focus(CSET_OK_ENTRY);
  // Drawn in full once, as every screen of the shell is: the loop's
  // dispatches only redraw what the pointer touches.
  hs_draw_all();
  uint8_t result = CSET_NONE;
  if (menu_run(codeptr_far(FA_CSET_FRAME)) != CSET_RESULT_CANCEL) {
    const int16_t sel = lbox_selected();
    if (sel >= 0 && sel < count && sel < static_cast<int16_t>(CSET_MAX)) result = static_cast<uint8_t>(cst_module(sel));
  }
  ui_busy();
  // A cancel keeps the active module: FFh names no module, and the end
  // date of the active one is read later on.
  if (result != CSET_NONE) module_set_active(result);
  return result;
}

void cset_draw_prompt() {
  StackMark mark;
  const lm_rect r = lm_cur_rect();
  const auto x = static_cast<int16_t>(r.x + CSET_PROMPT_DX);
  const auto line = [&](int16_t k) { return static_cast<int16_t>(r.y + CSET_PROMPT_DY * k); };
  const auto engrave = [&](uint16_t text, int16_t y) {
    text_engrave(text, CSET_ENGRAVE_C1, CSET_ENGRAVE_C2, CSET_ENGRAVE_C3, x, y);
  };
  lm_font(LM_FONT_SMALL);
  if (ds_rd8(LM_CSET_FLAG) == 0) {
    const uint8_t rank = ds_rd8(LM_PILOT + PR_RANK);
    const uint16_t name = cst_near_copy(cst_ds(LM_PILOT), CST_NAME_CHARS);
    const uint16_t text = stk_alloc(CSET_LINE_BYTES);
    rtl_sprintf_bounded(text, CSET_LINE_BYTES, LM_CSET_PROMPT_FMT,
                        {dos_far(ds_rd32(static_cast<uint16_t>(LM_RANK_NAMES + 4 * rank))), dos_far(cst_ds(name)),
                         dos_far(scd_string(CSET_STR_PILOT))});
    engrave(text, line(0));
    engrave(cst_scd(CSET_STR_PILOT_1), line(1));
    engrave(cst_scd(CSET_STR_PILOT_2), line(2));
  } else {
    engrave(cst_scd(CSET_STR_PLAIN_1), line(1));
    engrave(cst_scd(CSET_STR_PLAIN_2), line(2));
  }
}

int16_t cset_btn_cb() { return cst_btn(CSET_OK_ENTRY); }

void cset_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= static_cast<int16_t>(ds_rd16(LM_CSET_COUNT)) || row >= static_cast<int16_t>(CSET_MAX)) return;
  StackMark mark;
  const uint16_t f = my_fopen(make_name(LM_CSET_DESC_BASE, static_cast<int16_t>(cst_module(row)), LM_CSET_DESC_EXT),
                              LM_CSET_DESC_MODE);
  if (f == 0) lm_stop_unported("cset_draw_row", CSET_LINE_NO_DESC);
  // The row text: what the file has of its first 80 bytes, ended by a NUL.
  const uint16_t text = stk_alloc(CSET_DESC_BYTES + 1);
  const uint16_t got = my_fread(text, 1, CSET_DESC_BYTES, f);
  ds_wr8(static_cast<uint16_t>(text + (got < CSET_DESC_BYTES ? got : CSET_DESC_BYTES)), 0);
  my_fclose(f);
  gfx_text(text, static_cast<int16_t>(lm_cur_rect().x + CSET_ROW_DX), y);
}

void cset_frame() { cst_frame(); }

// ---- Campaigns with historical missions -------------------------------------------

uint8_t camp_choose(uint16_t side) {
  uint16_t n = 0;
  const int16_t records = hist_count();
  for (int16_t i = 0; i < records && n < CAMP_MAX; ++i) {
    if (hist_has_side(i, side) == 0) continue;
    ds_wr16(static_cast<uint16_t>(LM_CAMP_NAMES + 2 * n),
            far_off(campaign_name(static_cast<int16_t>(hist_key(i)))));
    ds_wr16(static_cast<uint16_t>(LM_CAMP_HIST + 2 * n), static_cast<uint16_t>(i));
    ++n;
  }
  ds_wr16(LM_CAMP_COUNT, n);
  lbox_setup(0, 0, static_cast<int16_t>(n), CAMP_ROWS, 0, codeptr_far(FA_CAMP_DRAW_ROW));
  lbox_bind(LM_CAMP_TABLE, CSET_LIST_ENTRY, CSET_UP_ENTRY);
  screen_show(CAMP_SCREEN, CAMP_STRINGS_BYTES, 1);
  hs_set_table(LM_CAMP_TABLE, CAMP_ENTRIES);
  hs_focus(CSET_OK_ENTRY);
  hs_draw_all();
  uint8_t result = CSET_NONE;
  if (menu_run(codeptr_far(FA_CAMP_FRAME)) != CSET_RESULT_CANCEL) {
    const int16_t sel = lbox_selected();
    if (sel >= 0 && sel < static_cast<int16_t>(n))
      result = static_cast<uint8_t>(ds_rd16(static_cast<uint16_t>(LM_CAMP_HIST + 2 * sel)));
  }
  ui_busy();
  ds_wr8(LM_CAMP_RESULT, result);
  return result;
}

void camp_init() { hs_default_links(LM_CAMP_TABLE, CAMP_ENTRIES); }

void camp_draw_title() {
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_BUTTON);
  drv_wr8(DRV_TEXT_FLAGS, CAMP_TITLE_FLAGS);
  const uint16_t label = lm_loaded_label();
  if (label != 0) text_engrave(label, CSET_ENGRAVE_C1, CSET_ENGRAVE_C2, CSET_ENGRAVE_C3, r.x, r.y);
}

int16_t camp_btn_cb() { return cst_btn(CSET_OK_ENTRY); }

void camp_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= static_cast<int16_t>(ds_rd16(LM_CAMP_COUNT)) || row >= static_cast<int16_t>(CAMP_MAX)) return;
  gfx_text(ds_rd16(static_cast<uint16_t>(LM_CAMP_NAMES + 2 * row)), static_cast<int16_t>(lm_cur_rect().x + CAMP_ROW_DX),
           y);
}

void camp_frame() { cst_frame(); }

int campset_codeptrs() {
  codeptr_register(PROG_LM, FA_CSET_DRAW_PROMPT, codeptr_thunk<cset_draw_prompt>);
  codeptr_register(PROG_LM, FA_CSET_BTN_CB, codeptr_thunk<cset_btn_cb>);
  codeptr_register(PROG_LM, FA_CSET_DRAW_ROW, codeptr_thunk<cset_draw_row>);
  codeptr_register(PROG_LM, FA_CSET_FRAME, codeptr_thunk<cset_frame>);
  codeptr_register(PROG_LM, FA_CAMP_DRAW_TITLE, codeptr_thunk<camp_draw_title>);
  codeptr_register(PROG_LM, FA_CAMP_BTN_CB, codeptr_thunk<camp_btn_cb>);
  codeptr_register(PROG_LM, FA_CAMP_DRAW_ROW, codeptr_thunk<camp_draw_row>);
  codeptr_register(PROG_LM, FA_CAMP_FRAME, codeptr_thunk<camp_frame>);
  return 8;
}

namespace {

[[maybe_unused]] const int campset_codeptrs_registered = campset_codeptrs();

[[maybe_unused]] const bool campset_once = [] {
  // dialogs_init sets up camp_choose's links once.
  shell_once_inits o = shell_once_inits_set({});
  o.camp_init = camp_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
