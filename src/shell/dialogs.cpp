// The mission shell's dialog frame and requesters (module dialogs): running
// and closing a modal dialog over the showing screen, the three requesters
// on the shared four-entry requester table, sized around their flowed
// message at every call, and the flight roster dialog, built from its
// template for the flight's members at every call.
#include "shell/dialogs.h"

#include <algorithm>
#include <array>

#include "campaign/aces.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/mouse.h"
#include "dos/rtl_string.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "sound/snd_control.h"

namespace {

far_ptr dlg_req_entry(int16_t i) { return hs_entry(LM_REQ_TABLE, i); }

int16_t dlg_req_rd(int16_t i, uint16_t field) {
  return static_cast<int16_t>(far_rd16(far_add(dlg_req_entry(i), field)));
}

void dlg_req_wr(int16_t i, uint16_t field, int16_t v) {
  far_wr16(far_add(dlg_req_entry(i), field), static_cast<uint16_t>(v));
}

void dlg_req_add(int16_t i, uint16_t field, int16_t d) {
  dlg_req_wr(i, field, static_cast<int16_t>(dlg_req_rd(i, field) + d));
}

// A label of -1 keeps the default string; any other value is stored whole.
void dlg_req_label(int16_t i, int16_t label, int16_t fallback) {
  dlg_req_wr(i, HS_LABEL, label == REQ_LABEL_DEFAULT ? fallback : label);
}

void dlg_req_flags(int16_t i, uint8_t flags) { far_wr8(far_add(dlg_req_entry(i), HS_FLAGS), flags); }

// The accept routine of dlg_modal and dlg_modal2: only a non-null pointer
// that the registry knows is called.
void dlg_accept(far_ptr accept) {
  if (accept != 0 && codeptr_known(accept)) codeptr_call(accept);
}

// Steps 1-3 of running a dialog: the screen saved, the caller's hotspots
// pushed, the table installed and drawn, the loop run, the hotspots popped.
uint8_t dlg_loop(far_ptr table, int16_t count, far_ptr frame) {
  copy_back_to_bg();
  hs_push();
  hs_default_links(table, count);
  hs_set_table(table, count);
  hs_draw_all();
  const uint16_t r = menu_run(frame);
  hs_pop();
  return static_cast<uint8_t>(r);
}

// The last step: the screen under the dialog and the caller's hotspots
// drawn again, the caller's state back.
void dlg_restore() {
  copy_bg_to_back();
  hs_draw_all();
  hs_pop();
}

}  // namespace

void dlg_frame_step() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

// ---- The dialog frame -----------------------------------------------------------------

uint8_t dlg_run(far_ptr table, int16_t count, far_ptr frame) {
  const uint8_t r = dlg_loop(table, count, frame);
  req_close();
  dlg_restore();
  return r;
}

void dlg_open(far_ptr table, int16_t count, int16_t focus, uint8_t make_links) {
  copy_back_to_bg();
  hs_push();
  if (make_links != 0) hs_default_links(table, count);
  hs_set_table(table, count);
  hs_focus(focus);
  hs_draw_all();
}

void dlg_close() {
  copy_bg_to_back();
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 1);
  hs_pop();
  // The focus goes back to the hotspot that opened the dialog.
  hs_focus(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)));
  cursor_set(lm_part(PART_ARROW));
  mouse_move_to(ds_rd16(LM_PTR_X), ds_rd16(LM_PTR_Y));
  hs_present();
}

uint8_t dlg_modal(far_ptr table, int16_t count, int16_t focus, far_ptr frame, far_ptr accept) {
  dlg_open(table, count, focus, 1);
  const auto r = static_cast<uint8_t>(menu_run(frame));
  // The caller's hotspots come back before the closing redraw draws them
  // over the restored screen; the dialog still shows while accept runs.
  hs_pop();
  if (r == DLG_RESULT_ACCEPT) dlg_accept(accept);
  dlg_close();
  return r;
}

uint8_t dlg_modal2(far_ptr table, int16_t count, far_ptr frame, far_ptr accept) {
  const uint8_t r = dlg_loop(table, count, frame);
  dlg_restore();
  if (r == DLG_RESULT_ACCEPT) dlg_accept(accept);
  return r;
}

// ---- The requesters ---------------------------------------------------------------------

void req_open(int16_t screen, uint16_t size) {
  scd_push();
  scr_load_scd(screen, size);
  ds_wr8(LM_DLG_OWN_SCD, 1);
}

void req_close() {
  if (ds_rd8(LM_DLG_OWN_SCD) == 0) return;
  scd_pop();
  ds_wr8(LM_DLG_OWN_SCD, 0);
}

void req_init() { hs_default_links(LM_REQ_TABLE, REQ_ENTRIES); }

void req_layout(far_ptr subst, int16_t msg, uint8_t paragraphs, int16_t extra_h) {
  const uint16_t index = ds_rd16(LM_HS_INDEX);
  const far_ptr table = ds_rd32(LM_HS_TABLE);
  ds_wr32(LM_REQ_SUBST, subst);
  ds_wr16(LM_REQ_MSG, static_cast<uint16_t>(msg));
  ds_wr8(LM_REQ_PARAS, paragraphs);
  req_open(REQ_SCREEN, REQ_STRINGS_BYTES);

  // Measure the message in the message area.
  lm_font(LM_FONT_SMALL);
  hs_load(LM_REQ_TABLE, REQ_AREA);
  flow_setup(REQ_TEXT_ENGRAVE, REQ_TEXT_LINE_H, 0);
  // The height comes back as a byte and is taken signed, as the DOS code
  // did: a message taller than 127 pixels wraps round.
  const auto text_h = static_cast<int8_t>(flow_text(scd_string(msg), paragraphs, subst));
  const auto h = static_cast<int16_t>(text_h + extra_h);

  const auto frame_h = static_cast<int16_t>(h + REQ_FRAME_PAD);
  dlg_req_wr(REQ_FRAME, HS_H, frame_h);
  dlg_req_wr(REQ_AREA, HS_H, static_cast<int16_t>(h + REQ_AREA_PAD));
  const auto btn_y = static_cast<int16_t>(frame_h - dlg_req_rd(REQ_BTN1, HS_H) - REQ_BTN_BOTTOM_GAP);
  dlg_req_wr(REQ_BTN1, HS_Y, btn_y);
  dlg_req_wr(REQ_BTN2, HS_Y, btn_y);

  ds_wr16(LM_HS_INDEX, index);
  ds_wr32(LM_HS_TABLE, table);
}

void req_ok(far_ptr subst, int16_t msg, int16_t label) {
  req_layout(subst, msg, REQ_PARAGRAPHS, 0);
  dlg_req_wr(REQ_BTN1, HS_X, REQ_OK_X);
  dlg_req_label(REQ_BTN1, label, REQ_LABEL_OK);
  dlg_run(LM_REQ_TABLE, REQ_OK_ENTRIES, codeptr_far(FA_REQ_FRAME));
  dlg_req_wr(REQ_BTN1, HS_X, REQ_OK_X_AFTER);
}

uint8_t req_yes_no(far_ptr subst, int16_t msg, int16_t label1, int16_t label2) {
  req_layout(subst, msg, REQ_PARAGRAPHS, 0);
  dlg_req_label(REQ_BTN1, label1, REQ_LABEL_FIRST);
  dlg_req_label(REQ_BTN2, label2, REQ_LABEL_SECOND);
  dlg_req_add(REQ_FRAME, HS_W, -REQ_YES_NO_NARROW);
  dlg_req_add(REQ_AREA, HS_W, -REQ_YES_NO_NARROW);
  ds_wr8(LM_REQ_ANSWER, 0);
  dlg_run(LM_REQ_TABLE, REQ_ENTRIES, codeptr_far(FA_REQ_FRAME));
  dlg_req_add(REQ_FRAME, HS_W, REQ_YES_NO_NARROW);
  dlg_req_add(REQ_AREA, HS_W, REQ_YES_NO_NARROW);
  dlg_req_flags(REQ_BTN1, REQ_BTN_FLAGS);
  dlg_req_flags(REQ_BTN2, REQ_BTN_FLAGS);
  return ds_rd8(LM_REQ_ANSWER);
}

uint8_t req_yes_no_wide(far_ptr subst, int16_t msg, int16_t label1, int16_t label2) {
  const int16_t x1 = dlg_req_rd(REQ_BTN1, HS_X), x2 = dlg_req_rd(REQ_BTN2, HS_X);
  const int16_t w2 = dlg_req_rd(REQ_BTN2, HS_W);
  req_layout(subst, msg, REQ_PARAGRAPHS, 0);
  dlg_req_add(REQ_FRAME, HS_H, REQ_WIDE_GROW);
  dlg_req_add(REQ_AREA, HS_H, REQ_WIDE_GROW);
  dlg_req_add(REQ_BTN1, HS_Y, REQ_WIDE_GROW);
  for (const int16_t i : {REQ_BTN1, REQ_BTN2}) {
    dlg_req_wr(i, HS_X, REQ_WIDE_X);
    dlg_req_wr(i, HS_W, REQ_WIDE_W);
  }
  dlg_req_label(REQ_BTN1, label1, REQ_LABEL_FIRST);
  dlg_req_label(REQ_BTN2, label2, REQ_LABEL_SECOND);
  ds_wr8(LM_REQ_ANSWER, 0);
  dlg_run(LM_REQ_TABLE, REQ_ENTRIES, codeptr_far(FA_REQ_FRAME));
  dlg_req_wr(REQ_BTN1, HS_X, x1);
  dlg_req_wr(REQ_BTN2, HS_X, x2);
  for (const int16_t i : {REQ_BTN1, REQ_BTN2}) {
    dlg_req_wr(i, HS_W, w2);
    dlg_req_flags(i, REQ_BTN_FLAGS);
  }
  return ds_rd8(LM_REQ_ANSWER);
}

// ---- Callbacks ---------------------------------------------------------------------------

void req_draw_text() {
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FLAGS, REQ_TEXT_FLAGS);
  flow_setup(REQ_TEXT_ENGRAVE, REQ_TEXT_LINE_H, 1);
  flow_text(scd_string(static_cast<int16_t>(ds_rd16(LM_REQ_MSG))), ds_rd8(LM_REQ_PARAS), ds_rd32(LM_REQ_SUBST));
}

int16_t req_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    ds_wr8(LM_REQ_ANSWER, static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) == REQ_BTN2 ? 1 : 0);
    menu_set_result(DLG_RESULT_ACCEPT);
  }
  return clicked;
}

void req_frame() { dlg_frame_step(); }

// ---- The flight roster dialog -------------------------------------------------------------

namespace {

far_ptr flt_template_entry(int16_t i) { return hs_entry(LM_FLT_TEMPLATE, i); }

int8_t flt_count() { return static_cast<int8_t>(ds_rd8(LM_FLT_COUNT)); }

// The member rows the dialog shows: all n, or n - 1 without the last.
int16_t flt_rows() {
  return static_cast<int16_t>(flt_count() - (ds_rd8(LM_FLT_SHOW_LAST) == 0 ? 1 : 0));
}

// A member's name in a near block of its own: codes 0..3 are generic
// texts of the loaded strings, higher codes an ace's name.
uint16_t flt_name_copy(int8_t code) {
  const far_ptr text = code < FLT_ACE_CODE_BASE ? strings_get(0, code)
                                                : ace_name(static_cast<int16_t>(code - FLT_ACE_CODE_BASE));
  const uint16_t pooled = far_off(strpool_copy(text));
  const uint16_t copy = xmalloc(static_cast<uint16_t>(rtl_strlen(pooled) + 1));
  rtl_strcpy(copy, pooled);
  return copy;
}

}  // namespace

int16_t flt_roster(far_ptr routine, uint16_t list, uint8_t show_last) {
  ds_wr8(LM_FLT_SHOW_LAST, show_last);
  const auto n = static_cast<int8_t>(far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD)) & 0xFF);
  ds_wr8(LM_FLT_COUNT, static_cast<uint8_t>(n));
  const auto frame_h = static_cast<int16_t>(FLT_ROW_H * n + FLT_FRAME_BASE_H - (show_last == 0 ? FLT_ROW_H : 0));
  far_wr16(far_add(flt_template_entry(0), HS_H), static_cast<uint16_t>(frame_h));
  if (n > FLT_MAX_MEMBERS) assert_fail(LM_FLT_MODULE, FLT_LINE_TOO_MANY, 0);

  // A count below 1 (no screen sets one) names no member and lays out no
  // row, rather than writing labels before the working table.
  const int16_t members = std::max<int16_t>(n, 0);
  std::array<uint16_t, FLT_MAX_MEMBERS> names{};
  for (int16_t i = 0; i < members; ++i)
    names[static_cast<size_t>(i)] = flt_name_copy(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(list + i))));
  ds_wr32(LM_CH_PICK, routine);

  const int16_t m = std::max<int16_t>(flt_rows(), 0);
  for (int16_t i = 0; i < m; ++i)
    far_wr16(far_add(flt_template_entry(static_cast<int16_t>(FLT_FIRST_ROW + i)), HS_LABEL),
             names[static_cast<size_t>(i)]);
  // The working table: the frame, the special choice, the m rows and the
  // closing entry.
  const auto count = static_cast<int16_t>(m + FLT_FIRST_ROW + 1);
  for (uint32_t b = 0; b < uint32_t{FLT_ENTRY_BYTES} * static_cast<uint32_t>(count); ++b)
    far_wr8(far_add(LM_FLT_TABLE, b), far_rd8(far_add(LM_FLT_TEMPLATE, b)));
  far_wr16(far_add(hs_entry(LM_FLT_TABLE, static_cast<int16_t>(count - 1)), HS_LABEL), LM_FLT_CLOSE_LABEL);

  const uint8_t r = dlg_loop(LM_FLT_TABLE, count, codeptr_far(FA_FLT_FRAME));
  dlg_restore();
  if (r == DLG_RESULT_ACCEPT) choose_on_ok();
  for (int16_t i = 0; i < members; ++i) xfree(names[static_cast<size_t>(i)]);
  return r != FLT_RESULT_CANCEL ? 1 : 0;
}

void flt_init() { hs_default_links(LM_FLT_TEMPLATE, FLT_ENTRIES); }

uint16_t flt_subst(int16_t code, far_ptr entry) {
  if (code == 'a')
    far_wr16(far_add(entry, HS_LABEL),
             ds_rd16(static_cast<uint16_t>(LM_FLT_COUNT_TEXTS + 2 * flt_count())));
  return 0;
}

void flt_draw() {
  const StackMark mark;
  const uint16_t list = stk_alloc(4);
  lm_font(LM_FONT_SMALL);
  draw_side_riveted_panel();
  const lm_rect r = lm_cur_rect();
  uint16_t text = LM_FLT_TEXT_ALL;
  if (ds_rd8(LM_FLT_SHOW_LAST) == 0) {
    text = LM_FLT_TEXT_SHORT;
    rtl_strcpy(LM_FLOW_WORD, LM_FLT_HEADING);
    text_engrave(LM_FLOW_WORD, FLT_HEAD_C1, FLT_HEAD_C2, FLT_HEAD_C3, static_cast<int16_t>(r.x + FLT_HEAD_DX),
                 static_cast<int16_t>(r.y + FLT_HEAD_DY));
  }
  ds_wr16(list, text);
  ds_wr16(static_cast<uint16_t>(list + 2), 0);
  flow_text_buttons(LM_FLT_TABLE, FLT_SPECIAL, codeptr_far(FA_FLT_SUBST), list,
                    static_cast<int16_t>(r.x + FLT_TEXT_DX), static_cast<int16_t>(r.y + FLT_TEXT_DY),
                    static_cast<int16_t>(r.x + r.w));
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), static_cast<uint8_t>(EV_REDRAW));
}

void flt_frame() { dlg_frame_step(); }

int16_t flt_close_cb() {
  const uint16_t ev = ds_rd16(LM_HS_EVENT);
  if ((ev & (EV_PRESS | EV_HELD)) != 0) {
    snd_play(SND_BUTTON_CLICK);
    choose_draw_entry(1);
  } else {
    choose_draw_entry(0);
  }
  if ((ev & EV_CLICK) == 0) return 0;
  ds_wr8(LM_CH_BYTE, FLT_SPECIAL_BYTE);
  menu_set_result(DLG_RESULT_ACCEPT);
  return 1;
}

int16_t flt_pick_cb() {
  const int16_t clicked = btn_small_cb(1);
  if (clicked == 0) return 0;
  const auto pick = static_cast<int16_t>(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) - FLT_FIRST_ROW);
  ds_wr8(LM_CH_BYTE, static_cast<uint8_t>(pick));
  menu_set_result(pick >= flt_rows() ? FLT_RESULT_CANCEL : DLG_RESULT_ACCEPT);
  return clicked;
}

// ---- Registration ---------------------------------------------------------------------------

int dialogs_codeptrs() {
  codeptr_register(PROG_LM, FA_REQ_DRAW_TEXT, codeptr_thunk<req_draw_text>);
  codeptr_register(PROG_LM, FA_REQ_BTN_CB, codeptr_thunk<req_btn_cb>);
  codeptr_register(PROG_LM, FA_REQ_FRAME, codeptr_thunk<req_frame>);
  codeptr_register(PROG_LM, FA_FLT_SUBST, codeptr_thunk<flt_subst>);
  codeptr_register(PROG_LM, FA_FLT_DRAW, codeptr_thunk<flt_draw>);
  codeptr_register(PROG_LM, FA_FLT_FRAME, codeptr_thunk<flt_frame>);
  codeptr_register(PROG_LM, FA_FLT_CLOSE_CB, codeptr_thunk<flt_close_cb>);
  codeptr_register(PROG_LM, FA_FLT_PICK_CB, codeptr_thunk<flt_pick_cb>);
  return 8;
}

namespace {

[[maybe_unused]] const int dialogs_codeptrs_registered = dialogs_codeptrs();

}  // namespace
