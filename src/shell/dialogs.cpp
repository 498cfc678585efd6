// The mission shell's dialog frame and requesters (module dialogs): running
// and closing a modal dialog over the showing screen, and the three
// requesters on the shared four-entry requester table, sized around their
// flowed message at every call.
#include "shell/dialogs.h"

#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mouse.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/menu.h"
#include "shell/screen.h"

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

int dialogs_codeptrs() {
  codeptr_register(PROG_LM, FA_REQ_DRAW_TEXT, codeptr_thunk<req_draw_text>);
  codeptr_register(PROG_LM, FA_REQ_BTN_CB, codeptr_thunk<req_btn_cb>);
  codeptr_register(PROG_LM, FA_REQ_FRAME, codeptr_thunk<req_frame>);
  return 3;
}

namespace {

[[maybe_unused]] const int dialogs_codeptrs_registered = dialogs_codeptrs();

}  // namespace
