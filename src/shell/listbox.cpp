// The mission shell's list box and line editor (module listbox): the
// setup, binding and selection of the one list, its drawing and arrow
// callbacks, the list-box dialog's own callbacks and frame step, and the
// one-line editor with its key handling, blink and edit field.
//
// Two faults of the DOS routines are mended here:
//  - a press on a list without rows made the cursor row and the selection
//    -1, which callers then used as an index: such a press moves nothing,
//    and lbox_selected answers -1 for any selection outside the list;
//  - a setup could keep a previous text longer than the new maximum (a
//    refused edit_set, or no text given), and the next edit_poll then
//    stopped on its length check: the editor is emptied instead.
#include "shell/listbox.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/shell_timer.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "sound/snd_control.h"

namespace {

// The character classes of the run-time library's table that the editor
// takes: digits, upper and lower case letters.
constexpr uint8_t LB_CTYPE_WORD = 0x02 | 0x04 | 0x08;
constexpr uint16_t LB_RESULT_ACCEPT = 1, LB_RESULT_CANCEL = 2;

int16_t lb_rd(uint16_t cell) { return static_cast<int16_t>(ds_rd16(cell)); }
void lb_wr(uint16_t cell, int16_t v) { ds_wr16(cell, static_cast<uint16_t>(v)); }
int8_t lbe_rd(uint16_t cell) { return static_cast<int8_t>(ds_rd8(cell)); }
void lbe_wr(uint16_t cell, int v) { ds_wr8(cell, static_cast<uint8_t>(v)); }
uint16_t lbe_at(int i) { return static_cast<uint16_t>(LM_ED_TEXT + i); }

// The event mask (+12) of the hotspot a far cell points to; nothing while
// the cell is null (not bound yet).
void lb_mask(uint16_t cell, uint8_t mask) {
  const far_ptr hs = ds_rd32(cell);
  if (hs != 0) far_wr8(far_add(hs, HS_MASK), mask);
}

[[noreturn]] void lb_stop(uint16_t line) { assert_fail0(LM_LB_MODULE, line); }

bool lb_in_list(uint16_t list, int n, uint8_t scan) {
  for (int i = 0; i < n; ++i)
    if (ds_rd8(static_cast<uint16_t>(list + i)) == scan) return true;
  return false;
}

// The editor's text and cursor after a change: drawn in full next time.
void lbe_changed() {
  lbe_wr(LM_ED_REFRESH, 1);
  lb_mask(LM_ED_HS, LB_ARM_MASK);
}

// An empty line.
void lbe_clear() {
  lbe_wr(LM_ED_LENGTH, 0);
  lbe_wr(LM_ED_CURSOR, 0);
  ds_wr8(LM_ED_TEXT, 0);
}

// The length of a near text, counted no further than limit + 1.
int lbe_len_upto(uint16_t text, int limit) {
  int n = 0;
  while (n <= limit && ds_rd8(static_cast<uint16_t>(text + n)) != 0) ++n;
  return n;
}

// An editing key; false when it changed nothing (or only the mode).
bool lbe_edit_key(uint8_t scan) {
  const int cur = lbe_rd(LM_ED_CURSOR), len = lbe_rd(LM_ED_LENGTH);
  switch (scan) {
    case ED_KEY_BACKSPACE:
      if (cur <= 0) return false;
      for (int i = cur; i <= len; ++i) ds_wr8(lbe_at(i - 1), ds_rd8(lbe_at(i)));
      lbe_wr(LM_ED_CURSOR, cur - 1);
      lbe_wr(LM_ED_LENGTH, len - 1);
      return true;
    case ED_KEY_HOME:
      if (cur == 0) return false;
      lbe_wr(LM_ED_CURSOR, 0);
      return true;
    case ED_KEY_END:
      if (cur == len) return false;
      lbe_wr(LM_ED_CURSOR, len);
      return true;
    case ED_KEY_LEFT:
      if (cur <= 0) return false;
      lbe_wr(LM_ED_CURSOR, cur - 1);
      return true;
    case ED_KEY_RIGHT:
      if (cur >= len) return false;
      lbe_wr(LM_ED_CURSOR, cur + 1);
      return true;
    case ED_KEY_INSERT:
      ds_wr8(LM_ED_INSERT, ds_rd8(LM_ED_INSERT) != 0 ? 0 : 1);
      return false;
    case ED_KEY_DELETE:
      if (cur >= len) return false;
      for (int i = cur + 1; i <= len; ++i) ds_wr8(lbe_at(i - 1), ds_rd8(lbe_at(i)));
      lbe_wr(LM_ED_LENGTH, len - 1);
      return true;
    default:
      return false;
  }
}

bool lbe_takes(uint8_t c) {
  if (c == '_') return true;
  if (c == ' ') return ds_rd8(LM_ED_BLANKS) != 0;
  return (ds_rd8(static_cast<uint16_t>(layout_var(G_Uctype_1) + c)) & LB_CTYPE_WORD) != 0;
}

// A typed character; false when the line is full.
bool lbe_type(uint8_t c) {
  const int cur = lbe_rd(LM_ED_CURSOR), len = lbe_rd(LM_ED_LENGTH), max = lbe_rd(LM_ED_MAX);
  if (ds_rd8(LM_ED_INSERT) != 0) {
    if (len >= max) return false;
    for (int i = len; i >= cur; --i) ds_wr8(lbe_at(i + 1), ds_rd8(lbe_at(i)));
    lbe_wr(LM_ED_LENGTH, len + 1);
  } else {
    if (cur >= max) return false;
    if (cur == len) {
      lbe_wr(LM_ED_LENGTH, len + 1);
      ds_wr8(lbe_at(len + 1), 0);  // the line stays terminated
    }
  }
  ds_wr8(lbe_at(cur), c);
  lbe_wr(LM_ED_CURSOR, cur + 1);
  return true;
}

// The setups' end: a previous text that no longer fits the maximum goes.
void lbe_fit_max() {
  if (lbe_rd(LM_ED_LENGTH) > lbe_rd(LM_ED_MAX)) lbe_clear();
}

}  // namespace

// ---- The list box -------------------------------------------------------------------

void lbox_setup(int16_t accept_label, int16_t title_label, int16_t count, int16_t rows, far_ptr row_text,
                far_ptr row_draw) {
  far_wr16(far_add(hs_entry(LM_LB_TABLE, LB_E_ACCEPT), HS_LABEL), static_cast<uint16_t>(accept_label));
  far_wr16(far_add(hs_entry(LM_LB_TABLE, LB_E_TITLE), HS_LABEL), static_cast<uint16_t>(title_label));
  lbox_bind(LM_LB_TABLE, LB_E_LIST, LB_E_UP);
  ds_wr32(LM_LB_ROW_TEXT, row_text);
  ds_wr32(LM_LB_ROW_DRAW, row_draw);
  lb_wr(LM_LB_COUNT, count);
  lb_wr(LM_LB_SELECTED, 0);
  lb_wr(LM_LB_CURSOR, 0);
  lb_wr(LM_LB_TOP, 0);
  const auto top_max = static_cast<int16_t>(std::max(0, count - rows));
  lb_wr(LM_LB_TOP_MAX, top_max);
  lb_wr(LM_LB_ROWS, static_cast<int16_t>(count - top_max));
  edit_bind(LM_LB_TABLE, LB_E_EDIT);
  lbe_wr(LM_ED_MAX, ED_SETUP_MAX);
  lbe_wr(LM_ED_BLANKS, 0);
  tmr_set(LM_ED_TIMER, ED_BLINK_TICKS);
  lbe_fit_max();
  lbox_fill_edit();
}

void lbox_bind(far_ptr table, int16_t list_entry, uint8_t up_entry) {
  ds_wr32(LM_LB_HS, hs_entry(table, list_entry));
  ds_wr8(LM_LB_UP_ENTRY, up_entry);
}

void lbox_select(int16_t item, int16_t row) {
  if (item < 0 || item >= lb_rd(LM_LB_COUNT)) lb_stop(LB_LINE_ITEM);
  if (row < 0) lb_stop(LB_LINE_ROW);
  lb_wr(LM_LB_SELECTED, item);
  const int16_t r = std::min<int16_t>(row, static_cast<int16_t>(lb_rd(LM_LB_ROWS) - 1));
  if (item < r) {
    lb_wr(LM_LB_CURSOR, item);
    lb_wr(LM_LB_TOP, 0);
    return;
  }
  lb_wr(LM_LB_TOP, static_cast<int16_t>(item - r));
  lb_wr(LM_LB_CURSOR, r);
  const int16_t top_max = lb_rd(LM_LB_TOP_MAX);
  if (top_max < item - r) {
    lb_wr(LM_LB_TOP, top_max);
    lb_wr(LM_LB_CURSOR, static_cast<int16_t>(item - top_max));
  }
}

int16_t lbox_selected() {
  const int16_t sel = lb_rd(LM_LB_SELECTED);
  return sel >= 0 && sel < lb_rd(LM_LB_COUNT) ? sel : -1;
}

void lbox_fill_edit() {
  const far_ptr row_text = ds_rd32(LM_LB_ROW_TEXT);
  if (lb_rd(LM_LB_COUNT) <= 0 || lb_rd(LM_LB_CURSOR) < 0 || row_text == 0) return;
  edit_set(static_cast<uint16_t>(codeptr_call(row_text, lb_rd(LM_LB_SELECTED))));
}

uint8_t lbox_run() {
  const uint8_t r = dlg_run(LM_LB_TABLE, LB_ENTRIES, codeptr_far(FA_LB_FRAME));
  hs_draw_all();
  return r;
}

void lbox_init() { hs_default_links(LM_LB_TABLE, LB_ENTRIES); }

void lbox_draw() {
  const lm_rect r = lm_cur_rect();
  const uint16_t ev = ds_rd16(LM_HS_EVENT);
  const int16_t rows = lb_rd(LM_LB_ROWS), before = lb_rd(LM_LB_CURSOR);
  if ((ev & (EV_PRESS | EV_HELD)) != 0) {
    const int d = static_cast<int16_t>(ds_rd16(LM_PTR_Y)) - (r.y + 1);
    const int row = d < LB_ABOVE ? 0 : std::min(d / LB_ROW_H, rows - 1);
    if ((ev & EV_PRESS) != 0)
      snd_play(LB_SND_PRESS);
    else if (row != before)
      snd_play(LB_SND_MOVE);
    // A list without rows has no row to put the cursor on.
    if (rows > 0) lb_wr(LM_LB_CURSOR, static_cast<int16_t>(row));
  }
  if (lb_rd(LM_LB_CURSOR) != before) {
    lb_wr(LM_LB_SELECTED, static_cast<int16_t>(lb_rd(LM_LB_TOP) + lb_rd(LM_LB_CURSOR)));
    lbox_fill_edit();
  }
  draw_inset_box2();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  const far_ptr row_draw = ds_rd32(LM_LB_ROW_DRAW), row_text = ds_rd32(LM_LB_ROW_TEXT);
  const int16_t top = lb_rd(LM_LB_TOP), cursor = lb_rd(LM_LB_CURSOR);
  for (int16_t i = 0; i < rows; ++i) {
    const auto y = static_cast<int16_t>(r.y + LB_ROW_DY + LB_ROW_H * i);
    if (i == cursor) {
      drv_wr8(DRV_FILL_ON, 1);
      drv_wr8(DRV_FILL_COL, LB_BAR_FILL);
      drv_wr8(DRV_DRAW_COL, LB_BAR_DRAW);
      gfx_rect(static_cast<int16_t>(r.x + 2), static_cast<int16_t>(y - 1), static_cast<int16_t>(r.w - 3), 7);
      drv_wr8(DRV_FILL_ON, 0);
      drv_wr8(DRV_TEXT_FG, LB_TEXT_CURSOR);
    } else {
      drv_wr8(DRV_TEXT_FG, LB_TEXT);
    }
    const auto item = static_cast<int16_t>(top + i);
    if (row_draw != 0)
      codeptr_call(row_draw, item, y);
    else if (row_text != 0)
      gfx_text(static_cast<uint16_t>(codeptr_call(row_text, item)), static_cast<int16_t>(r.x + LB_TEXT_DX), y);
  }
  lb_mask(LM_LB_HS, LB_LIST_MASK);
}

void lbox_arrow_cb() {
  const uint16_t ev = ds_rd16(LM_HS_EVENT);
  if ((ev & (EV_PRESS | EV_HELD)) == 0) {
    draw_list_button_up();
    return;
  }
  draw_list_button_down();
  if ((ev & EV_PRESS) == 0) return;
  snd_play(LB_SND_PRESS);
  const int16_t cursor = lb_rd(LM_LB_CURSOR), top = lb_rd(LM_LB_TOP);
  if (lb_rd(LM_HS_INDEX) == ds_rd8(LM_LB_UP_ENTRY)) {
    if (cursor > 0)
      lb_wr(LM_LB_CURSOR, static_cast<int16_t>(cursor - 1));
    else if (top > 0)
      lb_wr(LM_LB_TOP, static_cast<int16_t>(top - 1));
    else
      return;
  } else {
    if (cursor < lb_rd(LM_LB_ROWS) - 1)
      lb_wr(LM_LB_CURSOR, static_cast<int16_t>(cursor + 1));
    else if (top < lb_rd(LM_LB_TOP_MAX))
      lb_wr(LM_LB_TOP, static_cast<int16_t>(top + 1));
    else
      return;
  }
  lb_wr(LM_LB_SELECTED, static_cast<int16_t>(lb_rd(LM_LB_TOP) + lb_rd(LM_LB_CURSOR)));
  lbox_fill_edit();
  lb_mask(LM_LB_HS, LB_ARM_MASK);
}

int16_t lbox_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) menu_set_result(lb_rd(LM_HS_INDEX) == LB_E_CANCEL ? LB_RESULT_CANCEL : LB_RESULT_ACCEPT);
  return clicked;
}

void lbox_stub() {}

void lbox_draw_window() {
  tile_fill_rect();
  lm_draw_frame();
}

void lbox_draw_title() {
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG | TEXT_BOLD);
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  const lm_rect r = lm_cur_rect();
  text_engrave(label, LB_TITLE_C1, LB_TITLE_C2, LB_TITLE_C3, r.x, r.y);
}

void lbox_edit_draw() {
  const lm_rect r = lm_cur_rect();
  const int len = std::clamp<int>(lbe_rd(LM_ED_LENGTH), 0, ED_MAX_LIMIT);
  const int cur = std::clamp<int>(lbe_rd(LM_ED_CURSOR), 0, len);
  ds_wr8(lbe_at(len), 0);
  lm_font(LM_FONT_SMALL);
  // The text before the cursor, measured with the line cut there.
  const uint8_t under = ds_rd8(lbe_at(cur));
  ds_wr8(lbe_at(cur), 0);
  const auto cx = static_cast<int16_t>(r.x + gfx_text_width(LM_ED_TEXT) + ED_TEXT_DX);
  ds_wr8(lbe_at(cur), under);
  if (ds_rd8(LM_ED_REFRESH) != 0 || (ds_rd16(LM_HS_EVENT) & EV_REDRAW) != 0) {
    draw_inset_box2();
    drv_wr8(DRV_TEXT_FG, ED_TEXT);
    drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
    gfx_text(LM_ED_TEXT, static_cast<int16_t>(r.x + ED_TEXT_DX), static_cast<int16_t>(r.y + ED_TEXT_DY));
  }
  // The underline is as wide as the character under the cursor, a blank
  // at the end of the line.
  int16_t g = 0;
  {
    StackMark mark;
    const uint16_t w = stk_alloc(2);
    ds_wr16(w, 0);
    gfx_char_metrics(under != 0 ? under : ' ', w, 0);
    g = static_cast<int16_t>(ds_rd16(w));
  }
  drv_wr8(DRV_DRAW_COL, ds_rd8(LM_ED_BLINK) != 0 ? ED_CURSOR_ON : ED_CURSOR_OFF);
  const auto uy = static_cast<int16_t>(r.y + ED_UNDERLINE_DY);
  gfx_line(cx, uy, static_cast<int16_t>(cx + g - 1), uy);
  lbe_wr(LM_ED_REFRESH, 1);
  lb_mask(LM_ED_HS, ED_REDRAW_MASK);
}

void lbox_frame() {
  dlg_frame_step();
  edit_poll();
}

// ---- The line editor ------------------------------------------------------------------

void edit_setup(uint16_t text, int8_t max, uint8_t blanks) {
  if (max > ED_MAX_LIMIT) lb_stop(LB_LINE_SETUP_MAX);
  edit_bind(LM_LB_TABLE, LB_E_EDIT);
  lbe_wr(LM_ED_MAX, max);
  lbe_wr(LM_ED_BLANKS, blanks);
  tmr_set(LM_ED_TIMER, ED_BLINK_TICKS);
  if (text != 0) edit_set(text);
  lbe_fit_max();
}

void edit_set(uint16_t text) {
  const int max = lbe_rd(LM_ED_MAX);
  const int n = lbe_len_upto(text, std::max(max, 0));
  if (n > max) return;
  for (int i = 0; i < n; ++i) ds_wr8(lbe_at(i), ds_rd8(static_cast<uint16_t>(text + i)));
  ds_wr8(lbe_at(n), 0);
  lbe_wr(LM_ED_LENGTH, n);
  lbe_wr(LM_ED_CURSOR, n);
  lbe_changed();
}

void edit_bind(far_ptr table, int16_t entry) { ds_wr32(LM_ED_HS, hs_entry(table, entry)); }

uint16_t edit_text() { return LM_ED_TEXT; }

void edit_poll() {
  const uint8_t scan = ds_rd8(LM_KEY_SCAN);
  if (lb_in_list(LM_ED_DROP_KEYS, ED_DROP_KEYS, scan)) ds_wr8(LM_KEY_CHAR, 0);
  const int cur = lbe_rd(LM_ED_CURSOR), len = lbe_rd(LM_ED_LENGTH), max = lbe_rd(LM_ED_MAX);
  if (cur > len) lb_stop(LB_LINE_CURSOR);
  if (len > max) lb_stop(LB_LINE_LENGTH);
  if (max > ED_MAX_LIMIT) lb_stop(LB_LINE_MAX);
  if (lb_in_list(LM_ED_EDIT_KEYS, ED_EDIT_KEYS, scan)) {
    // An editing key that changes nothing ends the step, blink included.
    if (!lbe_edit_key(scan)) return;
    lbe_changed();
  } else {
    const uint8_t c = ds_rd8(LM_KEY_CHAR);
    if (c != 0 && lbe_takes(c) && lbe_type(c)) lbe_changed();
  }
  if (tmr_expired(LM_ED_TIMER) != 0) {
    tmr_set(LM_ED_TIMER, ED_BLINK_TICKS);
    ds_wr8(LM_ED_BLINK, ds_rd8(LM_ED_BLINK) != 0 ? 0 : 1);
    lbe_wr(LM_ED_REFRESH, 1);
  }
  if (ds_rd8(LM_ED_REFRESH) != 0) lb_mask(LM_ED_HS, LB_ARM_MASK);
}

int listbox_codeptrs() {
  codeptr_register(PROG_LM, FA_LB_STUB, codeptr_thunk<lbox_stub>);
  codeptr_register(PROG_LM, FA_LB_BTN_CB, codeptr_thunk<lbox_btn_cb>);
  codeptr_register(PROG_LM, FA_LB_ARROW_CB, codeptr_thunk<lbox_arrow_cb>);
  codeptr_register(PROG_LM, FA_LB_DRAW, codeptr_thunk<lbox_draw>);
  codeptr_register(PROG_LM, FA_LB_EDIT_DRAW, codeptr_thunk<lbox_edit_draw>);
  codeptr_register(PROG_LM, FA_ED_POLL, codeptr_thunk<edit_poll>);
  codeptr_register(PROG_LM, FA_LB_DRAW_WINDOW, codeptr_thunk<lbox_draw_window>);
  codeptr_register(PROG_LM, FA_LB_DRAW_TITLE, codeptr_thunk<lbox_draw_title>);
  codeptr_register(PROG_LM, FA_LB_FRAME, codeptr_thunk<lbox_frame>);
  return 9;
}

namespace {

[[maybe_unused]] const int listbox_codeptrs_registered = listbox_codeptrs();

// dialogs_init sets up the list-box table's links once.
[[maybe_unused]] const bool listbox_once = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.lbox_init = lbox_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
