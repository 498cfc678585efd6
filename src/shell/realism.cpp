// The mission shell's realism screen (module realism): the loop, the
// presets, the option buttons and check boxes, the graded options' labels,
// the percentage and the options panel.
#include "shell/realism.h"

#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/lm_main.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/menu.h"
#include "shell/roster.h"
#include "shell/screen.h"

// The pilot's block is the realism field of the current pilot's record.
static_assert(LM_REAL_PILOT == LM_PILOT + PR_REALISM);

namespace {

int8_t real_opt(uint16_t block, int i) { return static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(block + i))); }
void real_set_opt(uint16_t block, int i, int v) {
  ds_wr8(static_cast<uint16_t>(block + i), static_cast<uint8_t>(v));
}
uint8_t real_kind() { return ds_rd8(LM_MISSION_HEADER); }
// A graded option's grade. The block comes from the player's file or
// record: a value outside 0-2 counts as grade 0, as the preferences show a
// value past their options as the first, so that no label is looked up
// past the grades' strings (the byte itself stays until it is stepped).
int8_t real_grade(uint16_t block, int i) {
  const int8_t v = real_opt(block, i);
  return v >= 0 && v < REAL_GRADES ? v : int8_t{0};
}

far_ptr real_entry(int16_t i) { return hs_entry(LM_REAL_TABLE, i); }
void real_mark(int16_t i) { far_wr8(far_add(real_entry(i), HS_MASK), REAL_MASK_DRAW); }
// The loaded hotspot's own word (+16).
uint16_t real_loaded_word() { return far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD)); }

// Entry 27's or 28's label: the grade's screen string.
void real_set_grade_label(int16_t entry, int16_t first_string, int8_t grade) {
  far_wr16(far_add(real_entry(entry), HS_LABEL), far_off(scd_string(static_cast<int16_t>(first_string + grade))));
  real_mark(entry);
}

// A check box shows state: +16 the state, +17 cleared, drawn again.
void real_set_check(int16_t box, bool on) {
  const far_ptr e = real_entry(box);
  far_wr8(far_add(e, HS_WORD), on ? 1 : 0);
  far_wr8(far_add(e, HS_WORD + 1), 0);
  real_mark(box);
}

void real_block_copy(uint16_t dst, uint16_t src) {
  for (int i = 0; i < REAL_OPTIONS; ++i) real_set_opt(dst, i, real_opt(src, i));
}

// The value fields' drawing: an inset box, the label centred at y + 3.
void real_value_at(const lm_rect& r) {
  draw_inset_box2();
  const uint16_t label = lm_loaded_label();
  if (label != 0) {
    drv_wr8(DRV_TEXT_FG, REAL_VALUE_TEXT);
    drv_wr8(DRV_TEXT_FLAGS, 1);
    lm_font(LM_FONT_SMALL);
    gfx_text(label, lm_text_center_x(label, r.x, r.w), static_cast<int16_t>(r.y + 3));
  }
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), REAL_MASK_DRAWN);
}

}  // namespace

void realism_run() {
  if (ds_rd8(LM_REAL_IN_CAREER) != 0)
    real_block_copy(LM_REAL_BLOCK, LM_REAL_PILOT);
  else
    realism_load(LM_REAL_LOAD_NAME, LM_REAL_BLOCK);
  real_block_copy(LM_REAL_RESTORE, LM_REAL_BLOCK);
  screen_open(REAL_SCREEN, codeptr_far(FA_REAL_DRAW_BG), REAL_STRINGS_BYTES, 1);
  real_refresh();
  hs_set_table(LM_REAL_TABLE, REAL_ENTRIES);
  hs_focus(REAL_FOCUS);
  hs_draw_all();
  menu_run(codeptr_far(FA_REAL_FRAME));
  ui_busy();
  // No cancel: every way out keeps the block.
  if (ds_rd8(LM_REAL_IN_CAREER) == 0) {
    realism_save(LM_REAL_SAVE_NAME, LM_REAL_BLOCK);
    return;
  }
  real_block_copy(LM_REAL_PILOT, LM_REAL_BLOCK);
  pilot_store();
  realism_save(LM_REAL_SAVE_CAREER_NAME, LM_REAL_BLOCK);
}

void real_apply_preset(uint16_t block, int16_t n) {
  const auto row = static_cast<uint16_t>(LM_REAL_PRESETS + REAL_OPTIONS * n);
  real_block_copy(block, row);
  if (real_kind() == REAL_KIND_FORCING) real_set_opt(block, REAL_KIND0_OFF, 0);
}

void real_refresh() {
  for (int16_t b = REAL_FIRST_OPTION; b <= REAL_LAST_OPTION; ++b) {
    const uint16_t option = far_rd16(far_add(real_entry(b), HS_WORD));
    real_set_check(static_cast<int16_t>(b + REAL_CHECK_STEP), real_opt(LM_REAL_BLOCK, option) != 0);
  }
  real_set_grade_label(REAL_GRADED_A_ENTRY, REAL_STR_GRADED_A, real_grade(LM_REAL_BLOCK, REAL_GRADED_A));
  real_set_grade_label(REAL_GRADED_B_ENTRY, REAL_STR_GRADED_B, real_grade(LM_REAL_BLOCK, REAL_GRADED_B));
  real_mark(REAL_PERCENT_ENTRY);
}

int16_t real_percent(uint16_t block, uint8_t kind) {
  int g = 0, t = 0;
  for (int i = 0; i < REAL_OPTIONS; ++i) {
    const int w = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(LM_REAL_WEIGHTS + i)));
    t += w;
    const int v = real_opt(block, i);
    if (i == REAL_GRADED_A || i == REAL_GRADED_B) {
      g += (real_grade(block, i) * w) / 2;
    } else if (v != 0 || (i == REAL_KIND0_OFF && kind == REAL_KIND_FORCING)) {
      // Option 6 is forced off in kind 0 but counts as on there.
      g += w;
    }
  }
  const bool floor_on = real_opt(block, REAL_OPTION_FLOOR) != 0;
  // The product is a signed 16-bit value, as the DOS program computed it.
  const auto product = static_cast<int16_t>(static_cast<uint16_t>((floor_on ? 80 : 20) * g));
  // Weights summing to 0 would divide by zero: the share is 0 then.
  const int share = t == 0 ? 0 : product / t;
  return static_cast<int16_t>((floor_on ? 20 : 0) + share);
}

int16_t real_preset_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  real_apply_preset(LM_REAL_BLOCK, static_cast<int16_t>(real_loaded_word()));
  real_refresh();
  return clicked;
}

int16_t real_toggle_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked == 0) return 0;
  const auto o = static_cast<int16_t>(real_loaded_word());
  if (o == REAL_GRADED_A || o == REAL_GRADED_B) {
    const auto v = static_cast<int8_t>((real_grade(LM_REAL_BLOCK, o) + 1) % REAL_GRADES);
    real_set_opt(LM_REAL_BLOCK, o, v);
    if (o == REAL_GRADED_A)
      real_set_grade_label(REAL_GRADED_A_ENTRY, REAL_STR_GRADED_A, v);
    else
      real_set_grade_label(REAL_GRADED_B_ENTRY, REAL_STR_GRADED_B, v);
  } else if (o == REAL_KIND0_OFF && real_kind() == REAL_KIND_FORCING) {
    real_set_opt(LM_REAL_BLOCK, o, 0);
  } else {
    const bool on = real_opt(LM_REAL_BLOCK, o) == 0;
    real_set_opt(LM_REAL_BLOCK, o, on ? 1 : 0);
    real_set_check(static_cast<int16_t>(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) + REAL_CHECK_STEP), on);
  }
  real_mark(REAL_PERCENT_ENTRY);
  return clicked;
}

int16_t real_accept_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) menu_set_result(REAL_RESULT_ACCEPT);
  return clicked;
}

int16_t real_restore_cb() {
  const int16_t clicked = btn_cb();
  if (clicked == 0) return 0;
  real_block_copy(LM_REAL_BLOCK, LM_REAL_RESTORE);
  real_refresh();
  return clicked;
}

void real_draw_value() { real_value_at(lm_cur_rect()); }

void real_draw_check() {
  draw_inset_box2();
  const lm_rect r = lm_cur_rect();
  if (far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD)) != 0) {
    const uint16_t mark = lm_part(REAL_CHECK_FRAME);
    if (mark != 0) gfx_sprite_flip(mark, static_cast<int16_t>(r.x + 2), static_cast<int16_t>(r.y + 2), 0);
  }
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), REAL_MASK_DRAWN);
}

void real_draw_percent() {
  draw_popup_box();
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  const uint16_t head = far_off(scd_string(REAL_STR_PERCENT));
  text_engrave(head, REAL_PERCENT_C1, REAL_PERCENT_C2, REAL_PERCENT_C3, lm_text_center_x(head, r.x, r.w),
               static_cast<int16_t>(r.y + 3));
  const int16_t percent = real_percent(LM_REAL_BLOCK, real_kind());
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL), str_int(LM_REAL_PERCENT_TEXT, percent));
  lm_set_cur_rect({REAL_PERCENT_X, REAL_PERCENT_Y, REAL_PERCENT_W, REAL_PERCENT_H});
  real_value_at(lm_cur_rect());
  lm_set_cur_rect(r);
}

void real_draw_frame() {
  const lm_rect r = lm_cur_rect();
  const int x = r.x, y = r.y, w = r.w, h = r.h, b = y + h;
  lm_fill(REAL_PANEL_FILL, x + 2, y + 2, w - 3, h - 33);
  lm_fill(REAL_PANEL_FILL, x + 13, b - 32, w - 25, 31);
  // The panel's edges and its lower tab, in this order.
  lm_line(194, x, y, x + w, y);
  lm_line(181, x + 1, y + 1, x + w - 1, y + 1);
  lm_line(192, x, y + 1, x, b - 31);
  lm_line(192, x + w, y + 1, x + w, b - 31);
  lm_line(192, x + 11, b - 30, x + 11, b);
  lm_line(192, x + w - 11, b - 30, x + w - 11, b);
  lm_line(191, x + 1, y + 2, x + 1, b - 31);
  lm_line(191, x + w - 1, y + 2, x + w - 1, b - 31);
  lm_line(191, x + 12, b - 30, x + 12, b);
  lm_line(191, x + w - 12, b - 30, x + w - 12, b);
  lm_line(196, x + 11, b, x + w - 11, b);
  lm_line(196, x, b - 29, x + 10, b - 29);
  lm_line(196, x + w, b - 29, x + w - 10, b - 29);
  lm_line(193, x + 11, b - 1, x + w - 11, b - 1);
  lm_line(193, x, b - 30, x + 11, b - 30);
  lm_line(193, x + w, b - 30, x + w - 11, b - 30);
  lm_line(192, x + 11, b - 2, x + w - 11, b - 2);
  lm_line(192, x + 2, b - 31, x + 12, b - 31);
  lm_line(192, x + w - 2, b - 31, x + w - 12, b - 31);
}

void real_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

void real_draw_bg() {
  screen_clear_panel();
  draw_title_bar_for(ds_rd8(LM_REAL_TITLE_SERVICE), ds_rd16(LM_REAL_TITLE_DAY),
                     far_off(scd_string(REAL_STR_TITLE)));
}

int realism_codeptrs() {
  codeptr_register(PROG_LM, FA_REAL_PRESET_CB, codeptr_thunk<real_preset_cb>);
  codeptr_register(PROG_LM, FA_REAL_TOGGLE_CB, codeptr_thunk<real_toggle_cb>);
  codeptr_register(PROG_LM, FA_REAL_ACCEPT_CB, codeptr_thunk<real_accept_cb>);
  codeptr_register(PROG_LM, FA_REAL_RESTORE_CB, codeptr_thunk<real_restore_cb>);
  codeptr_register(PROG_LM, FA_REAL_DRAW_VALUE, codeptr_thunk<real_draw_value>);
  codeptr_register(PROG_LM, FA_REAL_DRAW_CHECK, codeptr_thunk<real_draw_check>);
  codeptr_register(PROG_LM, FA_REAL_DRAW_PERCENT, codeptr_thunk<real_draw_percent>);
  codeptr_register(PROG_LM, FA_REAL_DRAW_FRAME, codeptr_thunk<real_draw_frame>);
  codeptr_register(PROG_LM, FA_REAL_FRAME, codeptr_thunk<real_frame>);
  codeptr_register(PROG_LM, FA_REAL_DRAW_BG, codeptr_thunk<real_draw_bg>);
  return 10;
}

namespace {

[[maybe_unused]] const int realism_codeptrs_registered = realism_codeptrs();

// The platform's realism loader fills a block from the presets when no
// realism file exists.
[[maybe_unused]] const bool realism_services = [] {
  shell_services t = shell_services_set({});
  t.real_apply_preset = real_apply_preset;
  shell_services_set(t);
  return true;
}();

}  // namespace
