// The mission shell's debriefing (module missdebr): the screen's run with
// its value table and outcome text on the data-segment stack, and the
// hotspot callbacks that draw it.
#include "shell/missdebr.h"

#include "campaign/pilot_rec.h"
#include "campaign/service_side.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_conv.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/screen.h"

namespace {

// The result words of each value: one, or the sum of two (second 0 none).
struct dbf_value_words {
  // Both are byte offsets into the result record, not values. Zero can stand for no second word
  // because offset 0 is the outcome code, which no sum uses.
  uint16_t a, b;
};
// The order is tied to the hotspot table through debrief_draw_value_box: rows 0 and 1 are the
// score box, rows 2-6 the pilot's column, rows 7-11 the side's. The last row of each column is a
// total: with 3 in RES_OWN_TARGETS and 2 in RES_OWN_18, row 5 gives 3 and row 6 gives 5.
constexpr dbf_value_words DBF_VALUE_WORDS[DEBRIEF_VALUES] = {
    {RES_SCORE, 0},       {RES_LOST, 0},       {RES_OWN_PLANES, 0},  {RES_OWN_18, 0},
    {RES_OWN_SHIPS, 0},   {RES_OWN_TARGETS, 0}, {RES_OWN_TARGETS, RES_OWN_18},
    {RES_FLT_PLANES, 0},  {RES_FLT_26, 0},     {RES_FLT_SHIPS, 0},   {RES_FLT_TARGETS, 0},
    {RES_FLT_TARGETS, RES_FLT_26}};

// Palette indices of the screen.
constexpr uint8_t DBF_B1 = 0xB1, DBF_B8 = 0xB8, DBF_C0 = 0xC0, DBF_C1 = 0xC1, DBF_C2 = 0xC2, DBF_C3 = 0xC3,
                  DBF_C7 = 0xC7, DBF_VALUE_COL = 0xCC;
// Room for a decimal i32 and its NUL.
constexpr uint16_t DBF_NUMBER_BYTES = 12;
// The current pilot's record.
constexpr uint16_t DBF_PILOT = LM_PILOT_NAME;

uint8_t dbf_hand(uint16_t at) { return ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + at)); }
// Result words are signed, so the cast to int16_t comes before widening: a stored FFFFh becomes
// -1, not 65535.
int32_t dbf_res(uint16_t at) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + at)));
}

// The outcome text into the 300-byte buffer: at most 299 characters and
// the NUL.
void dbf_text_copy(uint16_t buf, far_ptr s) {
  uint16_t n = 0;
  // The test on n + 1 keeps the last byte free: n stops at 299 at the latest, which is where the
  // NUL then goes.
  for (; n + 1 < DEBRIEF_TEXT_BYTES; ++n) {
    const uint8_t c = far_rd8(far_add(s, n));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(buf + n), c);
  }
  ds_wr8(static_cast<uint16_t>(buf + n), 0);
}

// The absolute rectangle of entry i of the debriefing table.
lm_rect dbf_entry_rect(int16_t i) {
  const far_ptr e0 = LM_DEBRIEF_TABLE, e = hs_entry(LM_DEBRIEF_TABLE, i);
  const auto rd = [](far_ptr p, uint16_t at) { return static_cast<int16_t>(far_rd16(far_add(p, at))); };
  lm_rect r{rd(e, HS_X), rd(e, HS_Y), rd(e, HS_W), rd(e, HS_H)};
  // Entry 0 holds the window's own absolute position and the other entries are relative to it.
  // Entry 0 is left out of the addition, or its origin would count twice.
  if (i != 0) {
    r.x = static_cast<int16_t>(r.x + rd(e0, HS_X));
    r.y = static_cast<int16_t>(r.y + rd(e0, HS_Y));
  }
  return r;
}

void dbf_sprite(uint16_t set, int frame, int x, int y) {
  const uint16_t f = lm_set_frame(set, frame);
  if (f != 0) gfx_sprite_flip(f, static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

void dbf_engrave_centred(int16_t string, const lm_rect& over, int y) {
  const uint16_t text = far_off(scd_string(string));
  text_engrave(text, DBF_C7, DBF_B1, DBF_C0, lm_text_center_x(text, over.x, over.w), static_cast<int16_t>(y));
}

// Half of the framed area behind the victories: filled, bevelled on three
// sides, the fourth (left or right) left open to meet the other half.
void dbf_open_box(bool open_left) {
  const lm_rect r = lm_cur_rect();
  // The far corner is inclusive, hence the -1: x 10 with width 50 ends at 59.
  const int x = r.x, y = r.y, x2 = r.x + r.w - 1, y2 = r.y + r.h - 1;
  lm_fill(DBF_B8, x, y, r.w, r.h);
  lm_line(DBF_C2, x, y, x2, y);
  if (!open_left) lm_line(DBF_C3, x, y, x, y2);
  lm_line(DBF_C0, x, y2, x2, y2);
  if (open_left) lm_line(DBF_C1, x2, y, x2, y2);
}

}  // namespace

// An index outside 0-11 yields 0 instead of reading past the word table.
int32_t debrief_value(int16_t i) {
  if (i < 0 || i >= DEBRIEF_VALUES) return 0;
  const dbf_value_words& w = DBF_VALUE_WORDS[i];
  return dbf_res(w.a) + (w.b != 0 ? dbf_res(w.b) : 0);
}

// Loads pictures, values and text first, because the drawing callbacks find them only through the
// LM_DEBRIEF cells. Then it draws the screen, runs the loop until a callback or Esc sets a result,
// and releases what it loaded. Values and text lie on the data-segment stack under the mark, so
// those cells serve the callbacks only during this call.
void debrief_run(uint8_t after_flight) {
  StackMark mark;
  const uint16_t values = stk_alloc(DEBRIEF_VALUE_BYTES);
  ds_wr16(LM_DEBRIEF_VALUES, values);
  const uint16_t text = stk_alloc(DEBRIEF_TEXT_BYTES);
  ds_wr16(LM_DEBRIEF_OFFICERS, bmp_load_planes(make_name(LM_DEBRIEF_OFFICER_BASE, -1, LM_DEBRIEF_OFFICER_EXT)));
  ds_wr16(LM_DEBRIEF_LABELS, bmp_load_planes(make_name(LM_DEBRIEF_LABEL_BASE, -1, LM_DEBRIEF_LABEL_EXT)));
  for (int16_t i = 0; i < DEBRIEF_VALUES; ++i)
    ds_wr32(static_cast<uint16_t>(values + 4 * i), static_cast<uint32_t>(debrief_value(i)));

  lm_strings_load_24e3(make_name(LM_DEBRIEF_STR_BASE, -1, LM_DEBRIEF_STR_EXT));
  const uint8_t type = dbf_hand(SIN_TYPE);
  // DEBRIEF_GROUPS ends at type 10, so the type is checked before it becomes an index.
  if (type > DEBRIEF_MAX_TYPE) assert_fail0(LM_MOD_MISSDEBR, DEBRIEF_LINE_TYPE);
  ds_wr16(LM_DEBRIEF_TEXT, text);
  const bool fixed = type == DEBRIEF_TYPE5 && dbf_hand(SIN_BYTE_3) != DEBRIEF_TYPE5_BYTE3;
  if (fixed) {
    // The text is copied out before strings_free, so that it no longer depends on the loaded
    // strings. The second set loaded here stays in place while the screen runs and is freed at the
    // end of the function.
    dbf_text_copy(text, strings_get(DEBRIEF_TYPE5_FIXED_GROUP, 0));
    strings_free();
    lm_strings_load_24e3(make_name(LM_DEBRIEF_EXTRA_BASE, -1, LM_DEBRIEF_EXTRA_EXT));
  } else {
    // Outcomes count from 1 and strings from 0. Type 6 with outcome 3 reads string 2 of group 5.
    dbf_text_copy(text, strings_get(DEBRIEF_GROUPS[type], static_cast<int16_t>(dbf_res(RES_OUTCOME) - 1)));
    strings_free();
  }

  screen_open(DEBRIEF_SCREEN, codeptr_far(FA_DEBRIEF_DRAW_BG), DEBRIEF_STRINGS_BYTES, 1);
  hs_set_table(LM_DEBRIEF_TABLE, DEBRIEF_ENTRIES);
  hs_draw_all();
  // The offer to the best missions comes after the debriefing is drawn and before its loop starts.
  // A caller that only shows a result again passes 0 and leaves the list alone.
  if (after_flight != 0) best_mission_insert();
  menu_run(codeptr_far(FA_DEBRIEF_FRAME));
  ui_busy();
  // The sets can go only now, since the officer and row-label callbacks draw from them for as long
  // as the loop runs.
  bmp_free(ds_rd16(LM_DEBRIEF_OFFICERS));
  bmp_free(ds_rd16(LM_DEBRIEF_LABELS));
  // Pairs with the second load of the fixed-text branch; the other branch has already freed its
  // strings.
  if (fixed) strings_free();
}

// ---- Callbacks ------------------------------------------------------------------------

void debrief_draw_text() {
  lm_font(LM_FONT_SMALL);
  flow_setup(3, 8, 1);
  flow_text(make_far(cur_dgroup, ds_rd16(LM_DEBRIEF_TEXT)), 1, codeptr_far(FA_DISPLAY_SUBST));
}

void debrief_draw_officer() {
  draw_inset_box();
  const lm_rect r = lm_cur_rect();
  dbf_sprite(ds_rd16(LM_DEBRIEF_OFFICERS), dbf_hand(SIN_SERVICE), r.x + 2, r.y + 2);
}

void debrief_draw_left_box() { dbf_open_box(false); }

void debrief_draw_victories_box() {
  dbf_open_box(true);
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  dbf_engrave_centred(DEBRIEF_STR_VICTORIES, r, r.y + 3);
  // The column heads take their place from the first value of each column, so they follow when the
  // hotspot table moves those entries.
  const lm_rect own = dbf_entry_rect(DEBRIEF_OWN_COLUMN), side = dbf_entry_rect(DEBRIEF_SIDE_COLUMN);
  text_engrave(far_off(scd_string(DEBRIEF_STR_OWN)), DBF_C7, DBF_B1, DBF_C0, static_cast<int16_t>(own.x - 8),
               static_cast<int16_t>(own.y - 10));
  text_engrave(far_off(scd_string(DEBRIEF_STR_SIDE)), DBF_C7, DBF_B1, DBF_C0, static_cast<int16_t>(side.x - 4),
               static_cast<int16_t>(side.y - 10));
  lm_line(DBF_C1, r.x + 13, r.y + 19, r.x + 193, r.y + 19);
  lm_line(DBF_B1, r.x + 13, r.y + 20, r.x + 193, r.y + 20);
}

void debrief_draw_score_box() {
  draw_popup_box();
  lm_font(LM_FONT_SMALL);
  const lm_rect span = dbf_entry_rect(DEBRIEF_SCORE_ENTRY);
  // The heads are centred across the whole score box, but their height comes from the value each
  // one names, 7 pixels above it.
  dbf_engrave_centred(DEBRIEF_STR_SCORE, span, dbf_entry_rect(DEBRIEF_SCORE_VALUE).y - 7);
  dbf_engrave_centred(DEBRIEF_STR_LOST, span, dbf_entry_rect(DEBRIEF_LOST_VALUE).y - 7);
}

void debrief_draw_value_box() {
  draw_inset_box();
  const auto entry = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  // Turns a hotspot entry into a row of the value table: 6 and 7 become 0 and 1, and 13-22 become
  // 2-11. A change to the entry order must be matched here and in DBF_VALUE_WORDS.
  const auto index = static_cast<int16_t>(entry <= DEBRIEF_LOST_VALUE ? entry - DEBRIEF_SCORE_VALUE : entry - 11);
  if (index < 0 || index >= DEBRIEF_VALUES) return;
  StackMark mark;
  // The longest number, -2147483648, takes 11 characters and the NUL.
  const uint16_t number = stk_alloc(DBF_NUMBER_BYTES);
  rtl_ltoa(static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(ds_rd16(LM_DEBRIEF_VALUES) + 4 * index))), number, 10);
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FG, DBF_VALUE_COL);
  drv_wr8(DRV_TEXT_FLAGS, 1);
  // Right-aligned with 3 pixels to spare: in a box at x 100, 40 wide, a 12-pixel number starts at
  // 125.
  gfx_text(number, static_cast<int16_t>(r.x + r.w - 3 - gfx_text_width(number)), static_cast<int16_t>(r.y + 3));
}

void debrief_draw_row_label() {
  draw_inset_box();
  const auto entry = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  // Entries 9-12 use frames 0-3 by position. Entry 8 depends on the enemy's service instead: its
  // side number is added to 4, so side 1 shows frame 5.
  const int frame = entry == DEBRIEF_ENEMY_LABEL
                        ? service_side(static_cast<int8_t>(dbf_hand(SIN_ENEMY))) + DEBRIEF_SIDE_FRAMES
                        : entry - DEBRIEF_FIRST_LABEL;
  const lm_rect r = lm_cur_rect();
  dbf_sprite(ds_rd16(LM_DEBRIEF_LABELS), frame, r.x, r.y);
  lm_font(LM_FONT_SMALL);
  text_engrave(lm_loaded_label(), DBF_C1, DBF_B1, DBF_C0, static_cast<int16_t>(r.x + 28),
               static_cast<int16_t>(r.y + 3));
}

int16_t debrief_continue_cb() {
  const int16_t clicked = btn_cb();
  // Any non-zero result ends menu_run, and debrief_run does not look at which one it was.
  if (clicked != 0) menu_set_result(1);
  return clicked;
}

void debrief_draw_bg() {
  screen_clear_panel();
  const uint16_t day =
      dbf_hand(SIN_LAUNCH) == 1 ? ds_rd16(static_cast<uint16_t>(DBF_PILOT + PR_NEXT_DAY)) : uint16_t{0};
  draw_title_bar_for(dbf_hand(SIN_SERVICE), day, far_off(scd_string(DEBRIEF_STR_TITLE)));
}

void debrief_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

int missdebr_codeptrs() {
  // Each id must equal the far pointer that the hotspot table or codeptr_far uses, as it is the
  // only link between that pointer and the function.
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_TEXT, codeptr_thunk<debrief_draw_text>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_OFFICER, codeptr_thunk<debrief_draw_officer>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_LEFT_BOX, codeptr_thunk<debrief_draw_left_box>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_VICTORIES_BOX, codeptr_thunk<debrief_draw_victories_box>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_SCORE_BOX, codeptr_thunk<debrief_draw_score_box>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_VALUE_BOX, codeptr_thunk<debrief_draw_value_box>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_ROW_LABEL, codeptr_thunk<debrief_draw_row_label>);
  codeptr_register(PROG_LM, FA_DEBRIEF_CONTINUE_CB, codeptr_thunk<debrief_continue_cb>);
  codeptr_register(PROG_LM, FA_DEBRIEF_DRAW_BG, codeptr_thunk<debrief_draw_bg>);
  codeptr_register(PROG_LM, FA_DEBRIEF_FRAME, codeptr_thunk<debrief_frame>);
  return 10;
}

namespace {

// Initialising this constant runs the registration at program start, ahead of any debriefing.
[[maybe_unused]] const int missdebr_codeptrs_registered = missdebr_codeptrs();

}  // namespace
