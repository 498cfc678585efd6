// The mission shell's campaign selection (module campsel): the selection
// run with its list of eligible campaigns, the text screen, the sort's
// comparison, the screen's callbacks and the module's static initialiser.
#include "shell/campsel.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/lm_stop.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_font.h"
#include "dos/rtl_stdlib.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/menu.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/squadinf.h"

namespace {

far_ptr csl_entry(int16_t i) { return hs_entry(LM_CS_TABLE, i); }
void csl_set_label(int16_t i, uint16_t label) { far_wr16(far_add(csl_entry(i), HS_LABEL), label); }
// Mask and flags are written together; campsel_show_text clears both to take a button away and
// later puts CS_BTN_MASK and CS_BTN_FLAGS back.
void csl_set_shown(int16_t i, uint8_t mask, uint8_t flags) {
  far_wr8(far_add(csl_entry(i), HS_MASK), mask);
  far_wr8(far_add(csl_entry(i), HS_FLAGS), flags);
}

uint8_t csl_pilot8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + field)); }
uint16_t csl_pilot16(uint16_t field) { return ds_rd16(static_cast<uint16_t>(LM_PILOT + field)); }

bool csl_side1() { return csl_pilot8(PR_SIDE) != 0; }

// The side's two decoration entries shown, the other side's hidden.
void csl_set_side_entries() {
  // For a non-zero side, entries 5 and 6 get the shown mask and 7 and 8 get 0; for side 0 it is
  // the other way round.
  const bool side1 = csl_side1();
  for (int16_t k = 0; k < 2; ++k) {
    far_wr8(far_add(csl_entry(static_cast<int16_t>(CS_E_SIDE1_FIRST + k)), HS_MASK), side1 ? CS_MASK_SHOWN : 0);
    far_wr8(far_add(csl_entry(static_cast<int16_t>(CS_E_SIDE0_FIRST + k)), HS_MASK), side1 ? 0 : CS_MASK_SHOWN);
  }
}

int16_t csl_screen() { return csl_side1() ? CS_SCREEN_SIDE1 : CS_SCREEN_SIDE0; }

// Both screens keep their fonts in the same two cells, so each load needs its csl_fonts_free
// before the next load overwrites the slots.
void csl_fonts_load(uint16_t date_base, uint16_t date_ext, uint16_t name_base, uint16_t name_ext) {
  ds_wr16(LM_CS_FONT_DATE, static_cast<uint16_t>(font_load(make_name(date_base, -1, date_ext))));
  ds_wr16(LM_CS_FONT_NAME, static_cast<uint16_t>(font_load(make_name(name_base, -1, name_ext))));
}

void csl_fonts_free() {
  font_free(static_cast<int16_t>(ds_rd16(LM_CS_FONT_DATE)));
  font_free(static_cast<int16_t>(ds_rd16(LM_CS_FONT_NAME)));
}

uint16_t csl_list() { return ds_rd16(LM_CS_LIST); }
// The index shown in the eligible list: entry 0's user word.
int16_t csl_index() { return static_cast<int16_t>(far_rd16(far_add(csl_entry(CS_E_FRAME), HS_WORD))); }
void csl_set_index(int16_t i) { far_wr16(far_add(csl_entry(CS_E_FRAME), HS_WORD), static_cast<uint16_t>(i)); }

// The eligible campaigns of the loaded set, sorted by start day; FFh after
// the last. Their number.
int16_t csl_build_list() {
  // Needs the campaign set loaded. The caller shows list entry 0 at once and so relies on at least
  // one eligible campaign; both empty cases go to lm_stop_unported.
  const int16_t count = campaign_count();
  ds_wr16(LM_CS_CAMPAIGNS, static_cast<uint16_t>(count));
  if (count <= 0) lm_stop_unported("campsel_run", CS_LINE_NONE);
  const uint16_t list = xmalloc(static_cast<uint16_t>(count));
  ds_wr16(LM_CS_LIST, list);
  const uint16_t day = csl_pilot16(PR_NEXT_DAY);
  const auto service = static_cast<int16_t>(csl_pilot8(PR_SERVICE));
  const int16_t first = campaign_first();
  int16_t n = 0;
  for (int16_t k = 0; k < count; ++k) {
    const auto id = static_cast<int16_t>(first + k);
    // A campaign starting on the pilot's next day still counts: with day 200, starts of 150, 200
    // and 320 leave the last two. Ids are stored as single bytes, and FFh is reserved for unused
    // places.
    if (campaign_exists(id) != 0 && campaign_start(id) >= day && campaign_has_service(id, service) != 0)
      ds_wr8(static_cast<uint16_t>(list + n++), static_cast<uint8_t>(id));
  }
  ds_wr16(LM_CS_ELIGIBLE, static_cast<uint16_t>(n));
  if (n == 0) lm_stop_unported("campsel_run", CS_LINE_NONE);
  // Sorts one-byte elements in place; cs_cmp looks the start days up in the loaded campaign table.
  if (n > 1) rtl_qsort(list, static_cast<uint16_t>(n), 1, codeptr_far(FA_CS_CMP));
  for (int16_t k = n; k < count; ++k) ds_wr8(static_cast<uint16_t>(list + k), CS_NO_CAMPAIGN);
  return n;
}

// Tables the squadron card reads, open around it.
uint8_t csl_squadron_card() {
  squad_open();
  air_open();
  ace_open();
  station_open();
  // The result is held while the tables are closed in reverse order of opening. Zero sends
  // campsel_run back to its campaign page.
  const uint8_t r = squadinf(SI_MODE_CHOOSE);
  station_close();
  ace_close();
  air_close();
  squad_close();
  return r;
}

}  // namespace

// Each pass of the loop shows the campaign at the current index, waits for a button and then
// pages, opens the squadron card or leaves. Table changes outlast the call, so the label altered
// here is reset at the end.
uint8_t campsel_run(uint8_t flag) {
  if (flag == 0) csl_set_label(CS_E_CANCEL, CS_STR_CANCEL_CAREER);
  campaign_load(static_cast<int16_t>(csl_pilot8(PR_CSET)));
  cmptext_open();
  const int16_t n = csl_build_list();
  csl_set_index(0);
  csl_set_side_entries();
  hs_default_links(LM_CS_TABLE, CS_ENTRIES);
  csl_fonts_load(LM_CS_FONT_DATE_BASE, LM_CS_FONT_DATE_EXT, LM_CS_FONT_NAME_BASE, LM_CS_FONT_NAME_EXT);
  uint8_t result = 0;
  int16_t focus = CS_E_CHOOSE;
  for (;;) {
    const auto id = static_cast<int16_t>(ds_rd8(static_cast<uint16_t>(csl_list() + csl_index())));
    // The drawing callbacks take no arguments and read these three cells, so they are filled
    // before hs_draw_all.
    ds_wr16(LM_CS_SHOWN, static_cast<uint16_t>(id));
    ds_wr16(LM_CS_DATE, campaign_start(id));
    ds_wr32(LM_CS_TEXT, cmptext_intro(id));
    screen_show(csl_screen(), CS_STRINGS_BYTES, 1);
    hs_set_table(LM_CS_TABLE, CS_ENTRIES);
    hs_focus(focus);
    hs_draw_all();
    menu_run(codeptr_far(FA_CS_FRAME));
    ui_busy();
    const auto choice = static_cast<int16_t>(ds_rd16(LM_HS_CHOICE));
    if (choice == CS_E_CANCEL) break;
    if (choice == CS_E_PREV) {
      // Paging wraps at both ends: with three campaigns, back from 0 goes to 2 and on from 2 goes
      // to 0. With a single one the index stays 0. The focus stays on the button used, ready for
      // the next press.
      csl_set_index(csl_index() == 0 ? static_cast<int16_t>(n - 1) : static_cast<int16_t>(csl_index() - 1));
      focus = choice;
    } else if (choice == CS_E_NEXT) {
      csl_set_index(csl_index() + 1 >= n ? int16_t{0} : static_cast<int16_t>(csl_index() + 1));
      focus = choice;
    } else if (choice == CS_E_CHOOSE) {
      // Set in the pilot's record before the card opens. If the card returns 0 the loop goes on,
      // and this function calls pilot_store only after a non-zero result.
      ds_wr16(static_cast<uint16_t>(LM_PILOT + PR_CAMPAIGN), static_cast<uint16_t>(id));
      result = csl_squadron_card();
      if (result != 0) break;
      focus = CS_E_CHOOSE;
    }
  }
  campaign_close();
  cmptext_close();
  xfree(csl_list());
  csl_fonts_free();
  csl_set_label(CS_E_CANCEL, CS_STR_CANCEL);
  if (result != 0) pilot_store();
  return result;
}

// Reshapes the table that campsel_run also uses into a one-button page. Frame label, button masks
// and the cancel button's x must be put back afterwards, because campsel_run does not set them
// itself.
void campsel_show_text(far_ptr text) {
  const auto id = static_cast<int16_t>(csl_pilot16(PR_CAMPAIGN));
  ds_wr16(LM_CS_SHOWN, static_cast<uint16_t>(id));
  csl_set_label(CS_E_FRAME, CS_STR_TEXT_FRAME);
  csl_set_label(CS_E_CANCEL, CS_STR_TEXT_BUTTON);
  far_wr16(far_add(csl_entry(CS_E_CANCEL), HS_X), static_cast<uint16_t>(CS_TEXT_CANCEL_X));
  for (const int16_t e : {CS_E_PREV, CS_E_NEXT, CS_E_CHOOSE}) csl_set_shown(e, 0, 0);
  csl_set_side_entries();
  hs_default_links(LM_CS_TABLE, CS_ENTRIES);
  csl_fonts_load(LM_CS_TXT_FONT_DATE_BASE, LM_CS_TXT_FONT_DATE_EXT, LM_CS_TXT_FONT_NAME_BASE,
                 LM_CS_TXT_FONT_NAME_EXT);
  screen_show(csl_screen(), CS_STRINGS_BYTES, 1);
  hs_set_table(LM_CS_TABLE, CS_ENTRIES);
  // The header callback prints whatever day this cell holds, so the same code shows the end date
  // here and the start date in campsel_run.
  ds_wr16(LM_CS_DATE, campaign_end(id));
  ds_wr32(LM_CS_TEXT, text);
  hs_draw_all();
  menu_run(codeptr_far(FA_CS_FRAME));
  // The choice is not examined, since the button and Esc both simply end the page.
  ui_busy();
  csl_set_label(CS_E_FRAME, 0);
  for (const int16_t e : {CS_E_PREV, CS_E_NEXT, CS_E_CHOOSE}) csl_set_shown(e, CS_BTN_MASK, CS_BTN_FLAGS);
  far_wr16(far_add(csl_entry(CS_E_CANCEL), HS_X), static_cast<uint16_t>(CS_CANCEL_X));
  csl_set_label(CS_E_CANCEL, CS_STR_CANCEL);
  csl_fonts_free();
}

// Takes near offsets of two id bytes. Starts of 200 and 320 give -120, so the earlier campaign
// sorts first; equal days give 0. The sign holds while the days lie less than 32768 apart.
int16_t cs_cmp(uint16_t a, uint16_t b) {
  return static_cast<int16_t>(campaign_start(static_cast<int16_t>(ds_rd8(a))) -
                              campaign_start(static_cast<int16_t>(ds_rd8(b))));
}

// ---- Callbacks --------------------------------------------------------------------------

void cs_draw_prompt() {
  draw_popup_box();
  lm_font(LM_FONT_SMALL);
  text_engrave_center(lm_loaded_label(), CS_ENGRAVE_C1, CS_ENGRAVE_C2, CS_ENGRAVE_C3);
}

// Copies the clicked entry's index to the choice cell, where campsel_run compares it with the
// CS_E_ values. The non-zero menu result is what ends menu_run.
int16_t cs_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_INDEX));
    menu_set_result(1);
  }
  return clicked;
}

void cs_draw_header() {
  // Releases the date's buffer, taken with stk_alloc below, when the function returns.
  StackMark mark;
  const lm_rect r = lm_cur_rect();
  drv_wr8(DRV_TEXT_FG, CS_TEXT_COL);
  // Each font is selected before its text is measured, since centring depends on the font's
  // widths.
  lm_font(LM_CS_FONT_NAME);
  const auto id = static_cast<int16_t>(ds_rd16(LM_CS_SHOWN));
  const uint16_t name = far_off(campaign_name(id));
  const int16_t nx = lm_text_center_x(name, r.x, r.w);
  gfx_text(name, nx, static_cast<int16_t>(r.y + CS_NAME_DY));
  const int16_t w = gfx_text_width(name);
  // The line ends on the name's last pixel column: x 100 and width 60 give 100 to 159. An empty
  // name would give an end left of its start, so it gets no line.
  if (w > 0) lm_line(CS_TEXT_COL, nx, r.y + CS_UNDERLINE_DY, nx + w - 1, r.y + CS_UNDERLINE_DY);
  lm_font(LM_CS_FONT_DATE);
  const uint16_t date = far_off(date_text_short(ds_rd16(LM_CS_DATE), stk_alloc(CS_DATE_BYTES)));
  gfx_text(date, lm_text_center_x(date, r.x, r.w), static_cast<int16_t>(r.y + CS_DATE_DY));
}

void cs_draw_text() {
  drv_wr8(DRV_TEXT_FG, CS_TEXT_COL);
  flow_setup(0, CS_FLOW_LINE_H, 1);
  flow_text(ds_rd32(LM_CS_TEXT), 1, 0);
}

void cs_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  // Esc ends the menu without a button click, so the choice cell could still hold an earlier
  // value, such as 2 after paging on. Writing the cancel entry makes campsel_run leave its loop.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr16(LM_HS_CHOICE, static_cast<uint16_t>(CS_E_CANCEL));
}

// csl_build_list and the two screens reach cs_cmp and cs_frame through codeptr_far with these
// addresses, so the registration has to come before either is used.
int campsel_codeptrs() {
  codeptr_register(PROG_LM, FA_CS_DRAW_PROMPT, codeptr_thunk<cs_draw_prompt>);
  codeptr_register(PROG_LM, FA_CS_BTN_CB, codeptr_thunk<cs_btn_cb>);
  codeptr_register(PROG_LM, FA_CS_DRAW_HEADER, codeptr_thunk<cs_draw_header>);
  codeptr_register(PROG_LM, FA_CS_DRAW_TEXT, codeptr_thunk<cs_draw_text>);
  codeptr_register(PROG_LM, FA_CS_CMP, codeptr_thunk<cs_cmp>);
  codeptr_register(PROG_LM, FA_CS_FRAME, codeptr_thunk<cs_frame>);
  return 6;
}

namespace {

// Runs the registration during static initialisation, ahead of any campaign screen.
[[maybe_unused]] const int campsel_codeptrs_registered = campsel_codeptrs();

}  // namespace
