// The career decision: the per-case adaptation of the screen's table, its
// text lines, and the text, button and frame callbacks.
#include "shell/decision.h"

#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/shell_files.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

uint8_t dec_case() { return ds_rd8(LM_DEC_CASE); }

far_ptr dec_entry(int16_t i) { return hs_entry(LM_DEC_TABLE, i); }

uint16_t dec_line_cell(int k) { return static_cast<uint16_t>(LM_DEC_LINES + 4 * k); }

far_ptr dec_screen_string(uint16_t index_cell) {
  return scd_string(static_cast<int16_t>(ds_rd16(index_cell)));
}

// Entries 2-4 shown or hidden by the case's y bytes; 2 and 3 take the
// case's labels.
void dec_adapt_table(uint8_t c) {
  far_wr16(far_add(dec_entry(0), HS_H), ds_rd16(static_cast<uint16_t>(LM_DEC_HEIGHTS + 2 * c)));
  for (int16_t i = DEC_ENTRY_ANOTHER; i <= DEC_ENTRY_END; ++i) {
    const far_ptr e = dec_entry(i);
    const auto y = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(LM_DEC_YS + 3 * c + (i - DEC_ENTRY_ANOTHER))));
    far_wr16(far_add(e, HS_Y), static_cast<uint16_t>(static_cast<int16_t>(y)));
    const bool shown = y != 0;
    far_wr8(far_add(e, HS_MASK), shown ? DEC_MASK_SHOWN : 0);
    far_wr8(far_add(e, HS_FLAGS), shown ? DEC_FLAGS_SHOWN : 0);
    if (!shown) continue;
    if (i == DEC_ENTRY_ANOTHER) far_wr16(far_add(e, HS_LABEL), ds_rd16(static_cast<uint16_t>(LM_DEC_LABEL2 + 4 * c)));
    if (i == DEC_ENTRY_SET) far_wr16(far_add(e, HS_LABEL), ds_rd16(static_cast<uint16_t>(LM_DEC_LABEL3 + 4 * c)));
  }
}

// The set's text: the first 80 bytes of its file, copied to far memory
// (never freed, as the screen is built once per decision). A file that
// ends early gives what it has; the copy always ends with a NUL.
far_ptr dec_set_text() {
  const StackMark mark;
  const uint16_t buf = stk_alloc(DEC_TEXT_BYTES + 1);
  const uint16_t name = make_name(LM_DEC_TEXT_BASE, static_cast<int16_t>(ds_rd8(LM_PILOT + PR_CSET)),
                                  LM_DEC_TEXT_EXT);
  const uint16_t got = file_read(name, buf, DEC_TEXT_BYTES);
  if (got == 0) assert_fail0(LM_DEC_MODULE, DEC_LINE_NO_TEXT);
  ds_wr8(static_cast<uint16_t>(buf + got), 0);
  const far_ptr copy = xfarmalloc(DEC_TEXT_BYTES + 1);
  fstrcpy_near_src(copy, buf);
  return copy;
}

void dec_fill_lines(uint8_t c) {
  for (int k = 0; k < DEC_LINES; ++k) ds_wr32(dec_line_cell(k), 0);
  if (c <= 1) {
    ds_wr32(dec_line_cell(0), dec_screen_string(LM_DEC_STR_LAST));
    return;
  }
  const far_ptr text = dec_set_text();
  ds_wr32(dec_line_cell(0), dec_screen_string(LM_DEC_STR_FIRST));
  ds_wr32(dec_line_cell(1), text);
  ds_wr32(dec_line_cell(2), dec_screen_string(LM_DEC_STR_THIRD));
  if (c == 3) ds_wr32(dec_line_cell(3), dec_screen_string(LM_DEC_STR_LAST));
}

}  // namespace

uint8_t career_decision(uint8_t no_later_campaign, uint8_t set_available) {
  const auto c = static_cast<uint8_t>((set_available != 0 ? 1 : 0) + 2 * (no_later_campaign != 0 ? 1 : 0));
  ds_wr8(LM_DEC_CASE, c);
  screen_show(DEC_SCREEN, DEC_STRINGS_BYTES, 1);
  dec_adapt_table(c);
  dec_fill_lines(c);
  hs_default_links(LM_DEC_TABLE, DEC_ENTRIES);
  hs_set_table(LM_DEC_TABLE, DEC_ENTRIES);
  hs_draw_all();
  menu_run(codeptr_far(FA_DEC_FRAME));
  ui_busy();
  return static_cast<uint8_t>(ds_rd16(LM_DEC_CHOICE) & 0xFF);
}

void dec_draw_text() {
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  int16_t y = r.y;
  for (int k = 0; k < DEC_LINES; ++k) {
    const far_ptr line = ds_rd32(dec_line_cell(k));
    if (line == 0) break;
    const uint16_t text = far_off(strpool_copy(line));
    text_engrave(text, DEC_ENGRAVE_C1, DEC_ENGRAVE_C2, DEC_ENGRAVE_C3, lm_text_center_x(text, r.x, r.w), y);
    y = static_cast<int16_t>(y + DEC_LINE_DY);
  }
}

int16_t dec_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked == 0) return 0;
  const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  uint8_t v = ds_rd8(static_cast<uint16_t>(LM_DEC_RESULT2 + dec_case()));
  if (i == DEC_ENTRY_END) v = DEC_END_CAREER;
  if (i == DEC_ENTRY_SET) v = DEC_ANOTHER_SET;
  ds_wr16(LM_DEC_CHOICE, v);
  menu_set_result(1);
  return clicked;
}

// The decision must be made: Esc's result is taken back, as a screen
// that cannot be left does, so the loop goes on until a button answers
// (else the choice word would keep what an earlier screen left there).
void dec_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == MENU_RESULT_ESC) menu_set_result(0);
}

int decision_codeptrs() {
  codeptr_register(PROG_LM, FA_DEC_DRAW_TEXT, codeptr_thunk<dec_draw_text>);
  codeptr_register(PROG_LM, FA_DEC_BTN_CB, codeptr_thunk<dec_btn_cb>);
  codeptr_register(PROG_LM, FA_DEC_FRAME, codeptr_thunk<dec_frame>);
  return 3;
}

namespace {

[[maybe_unused]] const int decision_codeptrs_registered = decision_codeptrs();

}  // namespace
