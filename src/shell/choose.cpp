// The mission shell's choice, pick and text-entry dialogs: each lays its
// hotspot table out for the call (the choice dialog around its option
// texts, the text entry around its prompt), runs the screen loop over the
// screen that opened it and hands the answer to the caller: the choice
// dialog and the pick dialog through the caller's routine, the text entry
// through the caller's buffer.
#include "shell/choose.h"

#include <algorithm>
#include <array>

#include "campaign/ace_lists.h"
#include "campaign/aircraft.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/screen.h"
#include "sound/snd_control.h"

namespace {

// The loop's results of the dialogs' buttons.
constexpr uint16_t CH_RESULT_ACCEPT = 1, CH_RESULT_CANCEL = 2;
constexpr uint16_t CH_EVENT_PRESSED = EV_PRESS | EV_HELD;

int16_t ch_rd(far_ptr table, int16_t i, uint16_t field) {
  return static_cast<int16_t>(far_rd16(far_add(hs_entry(table, i), field)));
}
void ch_wr(far_ptr table, int16_t i, uint16_t field, int16_t v) {
  far_wr16(far_add(hs_entry(table, i), field), static_cast<uint16_t>(v));
}
void ch_add(far_ptr table, int16_t i, uint16_t field, int16_t d) {
  ch_wr(table, i, field, static_cast<int16_t>(ch_rd(table, i, field) + d));
}

int16_t ch_s16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

// The width of a near text in the current font; none is 0 wide.
int16_t ch_width(uint16_t text) { return text != 0 ? gfx_text_width(text) : 0; }

// The loaded entry as a plate, pressed (with the click sound) while the
// pointer presses it.
void ch_draw_by_event() {
  if ((ds_rd16(LM_HS_EVENT) & CH_EVENT_PRESSED) != 0) {
    snd_play(SND_BUTTON_CLICK);
    choose_draw_entry(1);
  } else {
    choose_draw_entry(0);
  }
}

// A copy of a far text in a new near block, as the option rows show it.
uint16_t ch_copy_near(far_ptr text) {
  const uint16_t n = text != 0 ? rtl__fstrlen(text) : 0;
  const uint16_t copy = xmalloc(static_cast<uint16_t>(n + 1));
  if (text != 0)
    strcpy_far_src(copy, text);
  else
    ds_wr8(copy, 0);
  return copy;
}

// The pick table's entries that pick_resize moves right (the cancel
// button, entry 5, stays).
constexpr int16_t PK_MOVED[] = {PK_CONTROLS_FIRST, PK_UP_ARROW, PK_CONTROLS_LAST, PK_OK};

// Frame and list widths grow by d, the moved entries go right by d, the
// frame is centred again.
void pk_widen(int16_t d) {
  ch_add(LM_PK_TABLE, 0, HS_W, d);
  ch_add(LM_PK_TABLE, PK_LIST, HS_W, d);
  for (int16_t e : PK_MOVED) ch_add(LM_PK_TABLE, e, HS_X, d);
  ch_wr(LM_PK_TABLE, 0, HS_X, static_cast<int16_t>(CH_CENTRE_X - (ch_rd(LM_PK_TABLE, 0, HS_W) >> 1)));
}

// A button of the pick or text-entry dialog: a click ends the loop,
// accepted from the OK entry, cancelled from any other.
int16_t ch_small_button(int16_t ok_entry) {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) menu_set_result(ch_s16(LM_HS_INDEX) == ok_entry ? CH_RESULT_ACCEPT : CH_RESULT_CANCEL);
  return clicked;
}

// The trailing blanks of a near text removed.
void te_strip_blanks(uint16_t text) {
  uint16_t n = rtl_strlen(text);
  while (n > 0 && ds_rd8(static_cast<uint16_t>(text + n - 1)) == ' ') --n;
  ds_wr8(static_cast<uint16_t>(text + n), 0);
}

// At most max characters of a near text into the buffer, NUL-terminated.
void te_copy(uint16_t buffer, uint16_t text, int16_t length, int16_t max) {
  const int16_t n = std::clamp<int16_t>(length, 0, std::max<int16_t>(max, 0));
  for (int16_t i = 0; i < n; ++i)
    ds_wr8(static_cast<uint16_t>(buffer + i), ds_rd8(static_cast<uint16_t>(text + i)));
  ds_wr8(static_cast<uint16_t>(buffer + n), 0);
}

}  // namespace

// ---- The choice dialog -----------------------------------------------------------------

void choose_run(far_ptr pick, int16_t initial, int16_t first_id) {
  const auto n = static_cast<int16_t>(far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD)));
  ds_wr16(LM_CH_COUNT, static_cast<uint16_t>(n));
  if (n > CH_MAX_OPTIONS) assert_fail(LM_MOD_CHOOSE, CH_LINE_TOO_MANY, 0);
  // A count below 0 (no screen sets one) lays out no option rows rather
  // than writing before the table.
  const int16_t rows = std::max<int16_t>(n, 0);
  std::array<uint16_t, CH_MAX_OPTIONS> options{};
  for (int16_t i = 0; i < rows; ++i)
    options[static_cast<size_t>(i)] = ch_copy_near(strings_get(0, static_cast<int16_t>(first_id + i)));
  ds_wr32(LM_CH_PICK, pick);
  ds_wr16(LM_CH_OPTION, static_cast<uint16_t>(initial));

  // Labels and callbacks of the rows this call uses; the cancel row last.
  const auto cancel = static_cast<int16_t>(CH_FIRST_ROW + rows);
  ch_wr(LM_CH_TABLE, 0, HS_LABEL, static_cast<int16_t>(LM_CH_FRAME_TEXT));
  const far_ptr click = codeptr_far(FA_CH_CLICK);
  for (int16_t e = CH_FIRST_ROW; e <= cancel; ++e) far_wr32(far_add(hs_entry(LM_CH_TABLE, e), HS_CALLBACK), click);
  for (int16_t i = 0; i < rows; ++i)
    ch_wr(LM_CH_TABLE, static_cast<int16_t>(CH_FIRST_ROW + i), HS_LABEL,
          static_cast<int16_t>(options[static_cast<size_t>(i)]));
  ch_wr(LM_CH_TABLE, cancel, HS_LABEL, static_cast<int16_t>(LM_CH_CANCEL_TEXT));

  // The widest text sets the frame's width; the rows are centred in it.
  lm_font(LM_FONT_SMALL);
  int16_t m = std::max(ch_width(LM_CH_FRAME_TEXT), ch_width(LM_CH_CANCEL_TEXT));
  for (int16_t i = 0; i < rows; ++i) m = std::max(m, ch_width(options[static_cast<size_t>(i)]));
  const auto frame_w = static_cast<int16_t>(m + CH_FRAME_PAD);
  ch_wr(LM_CH_TABLE, 0, HS_H, static_cast<int16_t>(ch_s16(LM_CH_ROW_H) * rows + ch_s16(LM_CH_BASE_H)));
  ch_wr(LM_CH_TABLE, 0, HS_W, frame_w);
  ch_wr(LM_CH_TABLE, 0, HS_X, static_cast<int16_t>(CH_CENTRE_X - (frame_w >> 1)));
  const auto row_w = static_cast<int16_t>(m + CH_ROW_PAD);
  for (int16_t e = 1; e < CH_ENTRIES; ++e) {
    ch_wr(LM_CH_TABLE, e, HS_X, static_cast<int16_t>((frame_w >> 1) - (row_w >> 1)));
    ch_wr(LM_CH_TABLE, e, HS_W, row_w);
  }
  ds_wr8(LM_CH_BYTE, CH_BYTE_OPTION);

  const auto count = static_cast<int16_t>(cancel + 1);
  copy_back_to_bg();
  hs_push();
  hs_default_links(LM_CH_TABLE, count);
  hs_set_table(LM_CH_TABLE, count);
  hs_focus(static_cast<int16_t>(initial + CH_FIRST_ROW));
  hs_draw_all();
  const uint16_t r = menu_run(codeptr_far(FA_CH_FRAME));
  hs_pop();
  if (r == CH_RESULT_ACCEPT) choose_on_ok();
  dlg_close();
  for (int16_t i = 0; i < rows; ++i) xfree(options[static_cast<size_t>(i)]);
}

void choose_init() {
  hs_default_links(LM_CH_TABLE, CH_ENTRIES);
  const auto row_h = static_cast<int16_t>(ch_rd(LM_CH_TABLE, CH_FIRST_ROW + 1, HS_Y) -
                                          ch_rd(LM_CH_TABLE, CH_FIRST_ROW, HS_Y));
  ds_wr16(LM_CH_ROW_H, static_cast<uint16_t>(row_h));
  // The table is laid out for ten options.
  ds_wr16(LM_CH_BASE_H, static_cast<uint16_t>(ch_rd(LM_CH_TABLE, 0, HS_H) - CH_MAX_OPTIONS * row_h));
}

int16_t choose_entry_cb() {
  ch_draw_by_event();
  return (ds_rd16(LM_HS_EVENT) & EV_CLICK) != 0 ? 1 : 0;
}

void choose_draw_entry(uint8_t pressed) {
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h;
  lm_line(pressed != 0 ? CH_EDGE_DARK : CH_EDGE_LIGHT, x, y, x + w, y);
  lm_line(CH_EDGE_SIDE, x, y, x, y + h);
  lm_line(CH_EDGE_SIDE, x + w, y, x + w, y + h);
  lm_line(pressed != 0 ? CH_EDGE_LIGHT : CH_EDGE_DARK, x, y + h, x + w, y + h);
  lm_fill(CH_FACE, x + 1, y + 1, w - 1, h - 1);
  const uint16_t label = lm_loaded_label();
  text_engrave(label, CH_LABEL_C1, CH_LABEL_C2, CH_LABEL_C3, lm_text_center_x(label, r.x, r.w),
               static_cast<int16_t>(y + CH_LABEL_DY + (pressed != 0 ? 1 : 0)));
}

int16_t choose_click() {
  const auto option = static_cast<int16_t>(ch_s16(LM_HS_INDEX) - CH_FIRST_ROW);
  ds_wr16(LM_CH_OPTION, static_cast<uint16_t>(option));
  ch_draw_by_event();
  if ((ds_rd16(LM_HS_EVENT) & EV_CLICK) == 0) return 0;
  menu_set_result(option < ch_s16(LM_CH_COUNT) ? CH_RESULT_ACCEPT : CH_RESULT_CANCEL);
  return 1;
}

void choose_on_ok() {
  const far_ptr pick = ds_rd32(LM_CH_PICK);
  if (pick == 0) return;
  const uint8_t b = ds_rd8(LM_CH_BYTE);
  const int16_t chosen = b == CH_BYTE_OPTION ? ch_s16(LM_CH_OPTION) : static_cast<int16_t>(static_cast<int8_t>(b));
  codeptr_call(pick, chosen);
}

void choose_draw_title() {
  lm_font(LM_FONT_BUTTON);
  const lm_rect r = lm_cur_rect();
  const int16_t tx = lm_text_center_x(LM_CH_TITLE_TEXT, r.x, r.w);
  const int16_t tw = ch_width(LM_CH_TITLE_TEXT);
  text_engrave_center(LM_CH_TITLE_TEXT, CH_TITLE_C1, CH_TITLE_C2, CH_TITLE_C3);
  draw_rivets(static_cast<int16_t>(tx - 7), static_cast<int16_t>(r.y + 4), 2);
  draw_rivets(static_cast<int16_t>(tx - 15), static_cast<int16_t>(r.y + 11), 1);
  draw_rivets(static_cast<int16_t>(tx + tw + 3), static_cast<int16_t>(r.y + 4), 2);
  draw_rivets(static_cast<int16_t>(tx + tw + 11), static_cast<int16_t>(r.y + 11), 1);
}

void choose_frame() { dlg_frame_step(); }

// ---- The pick dialog --------------------------------------------------------------------

void pick_run(uint16_t title, int16_t count, int16_t selected, far_ptr row_text, far_ptr accept) {
  ch_wr(LM_PK_TABLE, 0, HS_LABEL, static_cast<int16_t>(title));
  lbox_setup(0, 0, count, PK_ROWS, row_text, 0);
  lbox_bind(LM_PK_TABLE, PK_LIST, static_cast<uint8_t>(PK_UP_ARROW));
  lbox_select(selected, PK_SELECT_ROW);
  ds_wr32(LM_PK_ACCEPT, accept);
  dlg_modal(LM_PK_TABLE, PK_ENTRIES, PK_OK, codeptr_far(FA_PK_FRAME), codeptr_far(FA_PK_ON_OK));
}

void pick_list(uint16_t title, int8_t count, int8_t selected, far_ptr row_text, far_ptr accept) {
  if (count <= 0) assert_fail(LM_MOD_PICK, PK_LINE_EMPTY, 0);
  pick_run(title, count, selected, row_text, accept);
}

void pick_list2(uint16_t title, far_ptr accept, int16_t count) {
  pick_run(title, count, 0, codeptr_far(FA_ACELIST_ROW_NAME), accept);
}

void pick_aircraft(uint16_t title, far_ptr accept, int16_t count, int8_t slot, int8_t plural, int16_t selected) {
  acl_select(slot, static_cast<uint8_t>(plural));
  pick_run(title, count, selected, codeptr_far(FA_ACL_NAME), accept);
}

void pick_resize(int16_t width) {
  const auto d = static_cast<int16_t>(width - ch_rd(LM_PK_TABLE, PK_LIST, HS_W));
  ds_wr16(LM_PK_RESIZE, static_cast<uint16_t>(d));
  pk_widen(d);
}

void pick_unresize() { pk_widen(static_cast<int16_t>(-ch_s16(LM_PK_RESIZE))); }

void pick_init() { hs_default_links(LM_PK_TABLE, PK_ENTRIES); }

int16_t pick_btn_cb() { return ch_small_button(PK_OK); }

void pick_draw_window() {
  draw_side_riveted_panel();
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG | TEXT_BOLD);
  text_engrave(label, PK_TITLE_C1, PK_TITLE_C2, PK_TITLE_C3, static_cast<int16_t>(r.x + PK_TITLE_DX),
               static_cast<int16_t>(r.y + PK_TITLE_DY));
}

void pick_on_ok() {
  const far_ptr accept = ds_rd32(LM_PK_ACCEPT);
  if (accept == 0) return;
  // Only an item of the list is handed on: an empty list (or a selection
  // outside it) leaves the caller's routine uncalled rather than giving it
  // an index it would use.
  const int16_t item = lbox_selected();
  if (item < 0 || item >= ch_s16(LM_LB_COUNT)) return;
  codeptr_call(accept, item);
}

void pick_frame() { dlg_frame_step(); }

// ---- The text-entry dialog ---------------------------------------------------------------

int16_t text_entry(int16_t prompt_id, uint16_t buffer, int16_t max, uint8_t default_if_empty) {
  ds_wr16(LM_TE_BUFFER, buffer);
  scd_push();
  scr_load_scd(TE_SCREEN, TE_STRINGS_BYTES);
  ds_wr8(LM_DLG_OWN_SCD, 1);
  lm_font(LM_FONT_SMALL);

  const far_ptr prompt = scd_string(prompt_id);
  ch_wr(LM_TE_TABLE, 0, HS_LABEL, static_cast<int16_t>(far_off(prompt)));
  const auto w = static_cast<int16_t>(gfx_text_width_far(prompt) + rtl__fstrlen(prompt) + TE_FRAME_PAD);
  ch_wr(LM_TE_TABLE, 0, HS_W, w);
  ch_wr(LM_TE_TABLE, TE_OK, HS_X,
        static_cast<int16_t>(w - ch_rd(LM_TE_TABLE, TE_CANCEL, HS_X) - ch_rd(LM_TE_TABLE, TE_OK, HS_W)));
  ch_wr(LM_TE_TABLE, TE_FIELD, HS_X, static_cast<int16_t>((w - ch_rd(LM_TE_TABLE, TE_FIELD, HS_W)) / 2));

  // A maximum the editor refuses (above 20) stays one it refuses.
  edit_setup(buffer, static_cast<int8_t>(std::clamp<int16_t>(max, INT8_MIN, INT8_MAX)), 1);
  edit_bind(LM_TE_TABLE, TE_FIELD);

  copy_back_to_bg();
  hs_push();
  hs_set_table(LM_TE_TABLE, TE_ENTRIES);
  hs_focus(TE_OK);
  hs_draw_all();
  // Space types a blank while the line is edited.
  ds_wr8(LM_SPACE_OFF, 1);
  const uint16_t r = menu_run(codeptr_far(FA_TE_FRAME));
  ds_wr8(LM_SPACE_OFF, 0);
  if (ds_rd8(LM_DLG_OWN_SCD) != 0) {
    scd_pop();
    ds_wr8(LM_DLG_OWN_SCD, 0);
  }
  hs_pop();

  // The answer: the editor's line, never more than the maximum.
  if (r == CH_RESULT_ACCEPT)
    te_copy(buffer, edit_text(), static_cast<int8_t>(ds_rd8(LM_ED_LENGTH)), max);
  te_strip_blanks(buffer);
  if (ds_rd8(buffer) == 0 && default_if_empty != 0)
    te_copy(buffer, LM_TE_DEFAULT_TEXT, static_cast<int16_t>(rtl_strlen(LM_TE_DEFAULT_TEXT)), max);
  dlg_close();
  return r == CH_RESULT_ACCEPT ? 1 : 0;
}

void entry_init() {}

int16_t entry_btn_cb() { return ch_small_button(TE_OK); }

void entry_draw_window() {
  tile_fill_rect();
  lm_draw_frame();
  const uint16_t prompt = lm_loaded_label();
  if (prompt == 0) return;
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  text_engrave(prompt, TE_PROMPT_C1, TE_PROMPT_C2, TE_PROMPT_C3, static_cast<int16_t>(r.x + TE_PROMPT_DX),
               static_cast<int16_t>(r.y + TE_PROMPT_DY));
  draw_rivets(static_cast<int16_t>(r.x + TE_RIVET_DX), static_cast<int16_t>(r.y + TE_RIVET_DY), TE_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - TE_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + TE_RIVET_DY),
              TE_RIVETS);
}

void entry_frame() {
  dlg_frame_step();
  edit_poll();
}

// ---- Registration ---------------------------------------------------------------------------

int choose_codeptrs() {
  codeptr_register(PROG_LM, FA_CH_DRAW_TITLE, codeptr_thunk<choose_draw_title>);
  codeptr_register(PROG_LM, FA_CH_ENTRY_CB, codeptr_thunk<choose_entry_cb>);
  codeptr_register(PROG_LM, FA_CH_FRAME, codeptr_thunk<choose_frame>);
  codeptr_register(PROG_LM, FA_CH_CLICK, codeptr_thunk<choose_click>);
  codeptr_register(PROG_LM, FA_CH_ON_OK, codeptr_thunk<choose_on_ok>);
  codeptr_register(PROG_LM, FA_PK_BTN_CB, codeptr_thunk<pick_btn_cb>);
  codeptr_register(PROG_LM, FA_PK_DRAW_WINDOW, codeptr_thunk<pick_draw_window>);
  codeptr_register(PROG_LM, FA_PK_FRAME, codeptr_thunk<pick_frame>);
  codeptr_register(PROG_LM, FA_PK_ON_OK, codeptr_thunk<pick_on_ok>);
  codeptr_register(PROG_LM, FA_TE_BTN_CB, codeptr_thunk<entry_btn_cb>);
  codeptr_register(PROG_LM, FA_TE_DRAW_WINDOW, codeptr_thunk<entry_draw_window>);
  codeptr_register(PROG_LM, FA_TE_FRAME, codeptr_thunk<entry_frame>);
  // The row routines of the pick variants.
  codeptr_register(PROG_LM, FA_ACL_NAME, codeptr_thunk<acl_name>);
  codeptr_register(PROG_LM, FA_ACELIST_ROW_NAME, codeptr_thunk<acelist_row_name>);
  return 14;
}

namespace {

[[maybe_unused]] const int choose_codeptrs_registered = choose_codeptrs();

// The dialogs' start-up joins the shell's once-only set-up.
[[maybe_unused]] const bool choose_once_inits = [] {
  shell_once_inits o = shell_once_inits_set({});
  o.choose_init = choose_init;
  o.entry_init = entry_init;
  o.pick_init = pick_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
