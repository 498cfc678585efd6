// The squadron card (module squadinf): the list of squadrons to page
// through, the card's texts built for the squadron and day shown, the loop
// with its buttons, the choice applied to the pilot, and the card's
// drawing callbacks in its two layouts.
#include "shell/squadinf.h"

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/campaigns.h"
#include "campaign/lm_stop.h"
#include "campaign/pilot_rec.h"
#include "campaign/shell_util.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "dos/res_font.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace {

int16_t si_i16(int v) { return static_cast<int16_t>(v); }

// Pilot record fields are addressed relative to the pilot name cell, so `field` is a PR_ offset,
// not an address.
uint16_t si_pilot(uint16_t field) { return static_cast<uint16_t>(LM_PILOT_NAME + field); }
bool si_side_layout() { return ds_rd8(si_pilot(PR_SIDE)) != 0; }

// The index is not checked here: callers keep i below LM_SI_CAPACITY. Entry 3 lies 12 bytes into
// the block.
far_ptr si_entry(uint16_t i) { return far_add(ds_rd32(LM_SI_LIST), static_cast<uint32_t>(SI_ENTRY_BYTES * i)); }
far_ptr si_hs(int16_t i) { return hs_entry(LM_SI_TABLE, i); }

// A far text copied into a near buffer of size bytes, cut to fit.
uint16_t si_copy_far(uint16_t dst, uint16_t size, far_ptr src) {
  // The test n + 1 < size keeps the last byte for the NUL: a 40-byte buffer takes at most 39
  // characters. A null src gives an empty text.
  uint16_t n = 0;
  if (src != 0)
    for (; n + 1 < size; ++n) {
      const uint8_t c = far_rd8(far_add(src, n));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(dst + n), c);
    }
  ds_wr8(static_cast<uint16_t>(dst + n), 0);
  return dst;
}

// The near text a cell points to, with what a far text gives, upper-cased.
void si_set_upper(uint16_t cell, uint16_t size, far_ptr src) { str_upper(si_copy_far(ds_rd16(cell), size, src)); }

// A screen string used as the format of one far text, into a cell's text.
void si_format(uint16_t cell, int16_t fmt_string, far_ptr value) {
  // The formatter takes near offsets, so the format and its argument are first copied from far
  // memory into near scratch buffers. Only the formatted result, in the buffer the cell points to,
  // is kept.
  StackMark mark;
  const uint16_t fmt = si_copy_far(stk_alloc(SI_HEADER_BYTES), SI_HEADER_BYTES, scd_string(fmt_string));
  const uint16_t arg = si_copy_far(stk_alloc(SI_HEADER_BYTES), SI_HEADER_BYTES, value);
  rtl_sprintf_bounded(ds_rd16(cell), SI_HEADER_BYTES, fmt, {arg});
  str_upper(ds_rd16(cell));
}

void si_set_entry(int16_t i, uint8_t mask, uint8_t flags) {
  far_wr8(far_add(si_hs(i), HS_MASK), mask);
  far_wr8(far_add(si_hs(i), HS_FLAGS), flags);
}
void si_set_mask(int16_t i, uint8_t mask) { far_wr8(far_add(si_hs(i), HS_MASK), mask); }

void si_strings_load(uint16_t base, uint16_t ext) { lm_strings_load_24e3(make_name(base, -1, ext)); }

// The label of the loaded entry drawn to end at x.
void si_label_right(int16_t end_x, int16_t y) {
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  drv_wr8(DRV_TEXT_FG, SI_DRAW_COL);
  // The width is measured in the current font, so callers select the font first. With end_x 69 and
  // a 40 pixel label, the text starts at 29.
  gfx_text(label, si_i16(end_x - gfx_text_width(label)), y);
}

}  // namespace

uint16_t si_list_build(uint8_t mode) {
  const int16_t count = squad_count();
  // At least one entry is allocated even with no squadrons, because showing mode writes entry 0
  // without looking at the count.
  const uint16_t capacity = count > 0 ? static_cast<uint16_t>(count) : uint16_t{1};
  ds_wr16(LM_SI_CAPACITY, capacity);
  ds_wr32(LM_SI_LIST, xfarmalloc(uint32_t{SI_ENTRY_BYTES} * capacity));
  for (uint16_t i = 0; i < capacity; ++i) {
    far_wr16(far_add(si_entry(i), SIE_SQUADRON), SI_UNUSED);
    far_wr16(far_add(si_entry(i), SIE_DAY), SI_UNUSED);
  }
  uint16_t used = 0;
  if (mode == SI_MODE_CHOOSE) {
    const auto campaign = static_cast<int16_t>(ds_rd16(si_pilot(PR_CAMPAIGN)));
    const uint8_t service = ds_rd8(si_pilot(PR_SERVICE));
    // Each squadron adds at most one entry, so used cannot pass capacity, and the pages follow
    // squadron id order.
    for (int16_t s = 0; s < count; ++s) {
      if (squad_valid(s) == 0 || campaign_has_squad(campaign, s) == 0 || squad_service(s) != service) continue;
      // The search is bounded by the campaign's first and last day, which squadinf stores in these
      // cells before it calls here. A result of 0 means no mission, and the squadron is left out.
      const uint16_t d = squad_next_mission_date(s, ds_rd16(LM_SI_START), ds_rd16(LM_SI_END));
      if (d == 0) continue;
      far_wr16(far_add(si_entry(used), SIE_SQUADRON), static_cast<uint16_t>(s));
      far_wr16(far_add(si_entry(used), SIE_DAY), d);
      ++used;
    }
    // squadinf reads entry 0 at once and wraps to used - 1, so an empty list must not reach it.
    if (used == 0) lm_stop_unported("squadinf", SI_LINE_NO_SQUADRON);
  } else {
    // Showing mode lists one entry, the pilot's own squadron on the current day, and needs no
    // campaign dates.
    far_wr16(far_add(si_entry(0), SIE_SQUADRON), ds_rd16(si_pilot(PR_SQUADRON)));
    far_wr16(far_add(si_entry(0), SIE_DAY), ds_rd16(si_pilot(PR_CUR_DAY)));
    used = 1;
  }
  ds_wr16(LM_SI_USED, used);
  return used;
}

// The squadron strings must be loaded when this runs, since the formats, role, service and quality
// texts come from them. Everything is copied into the card's buffers, so the string file may be
// swapped afterwards.
void si_texts_build(int16_t s, uint16_t d, bool first) {
  si_set_upper(LM_SI_NAME, SI_HEADER_BYTES, squad_name(s));
  si_set_upper(LM_SI_NAME2, SI_HEADER_BYTES, squad_name2(s));
  si_format(LM_SI_ROLE, SI_STR_ROLE_FMT, strings_get(SI_GROUP_ROLES, squad_role(s)));
  // Choosing mode lists only squadrons of the pilot's service, so this line is the same on every
  // page and is built once.
  if (first) si_format(LM_SI_SERVICE, SI_STR_SERVICE_FMT, strings_get(SI_GROUP_SERVICES, ds_rd8(si_pilot(PR_SERVICE))));
  si_copy_far(ds_rd16(LM_SI_AIRCRAFT), SI_FIELD_BYTES, ac_name(static_cast<int16_t>(squad_aircraft(s, d))));
  // The station table is open just for this lookup, and the name is copied out before it closes.
  stattxt_open();
  si_copy_far(ds_rd16(LM_SI_STATION), SI_FIELD_BYTES, station_name(static_cast<int16_t>(squad_station(s, d))));
  stattxt_close();
  si_copy_far(ds_rd16(LM_SI_QUALITY), SI_FIELD_BYTES, strings_get(SI_GROUP_QUALITY, squad_quality(s)));
  si_aces_build(s, d);
  // Marks which squadron the buffers hold, so that squadinf can skip a rebuild. The id alone is
  // enough as key because a squadron occurs once in the list, with one day.
  ds_wr8(LM_SI_BUILT, static_cast<uint8_t>(s));
}

void si_aces_build(int16_t s, uint16_t d) {
  // The card holds four aces: a squadron with more lists the first four in
  // id order and leaves the rest out, so that no text runs into the next.
  int listed = 0;
  const int16_t aces = ace_count();
  for (int16_t i = 0; i < aces && listed < SI_ACES; ++i) {
    // An ace is listed only with status 0 on day d, in squadron s on that day, and with no
    // successor.
    if (ace_valid(i) == 0 || ace_status(i, d) != 0 || ace_squadron(i, d) != s || ace_has_successor(i) != 0) continue;
    // The ace cells are consecutive near pointers: the third ace (listed = 2) uses the cell at
    // 42D4h + 4 = 42D8h.
    si_set_upper(static_cast<uint16_t>(LM_SI_ACES + 2 * listed), SI_FIELD_BYTES, ace_name(i));
    ++listed;
  }
  // Emptying the remaining buffers removes names left from the squadron shown before, and gives
  // si_draw_aces its end mark.
  for (; listed < SI_ACES; ++listed) ds_wr8(ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * listed)), 0);
}

// Sets up buffers, list and hotspots, then repeats one pass per page: show the screen, build the
// texts if the squadron changed, run the menu, and act on the choice left in LM_HS_CHOICE.
uint8_t squadinf(uint8_t mode) {
  StackMark mark;
  // FFh reads back as -1 in the loop's signed comparison, which no listed squadron equals, so the
  // first pass builds the texts.
  ds_wr8(LM_SI_BUILT, 0xFF);
  // The cells point into stack space of this call, so the drawing callbacks may use them only
  // while squadinf runs. Each buffer starts as an empty text.
  for (uint16_t cell : {LM_SI_NAME, LM_SI_NAME2, LM_SI_ROLE, LM_SI_SERVICE}) {
    ds_wr16(cell, stk_alloc(SI_HEADER_BYTES));
    ds_wr8(ds_rd16(cell), 0);
  }
  for (uint16_t cell : {LM_SI_AIRCRAFT, LM_SI_STATION, LM_SI_QUALITY}) {
    ds_wr16(cell, stk_alloc(SI_FIELD_BYTES));
    ds_wr8(ds_rd16(cell), 0);
  }
  for (int k = 0; k < SI_ACES; ++k) {
    const auto cell = static_cast<uint16_t>(LM_SI_ACES + 2 * k);
    ds_wr16(cell, stk_alloc(SI_FIELD_BYTES));
    ds_wr8(ds_rd16(cell), 0);
  }
  // si_list_build reads both days in choosing mode, so they are stored before it is called.
  if (mode == SI_MODE_CHOOSE) {
    const auto campaign = static_cast<int16_t>(ds_rd16(si_pilot(PR_CAMPAIGN)));
    ds_wr16(LM_SI_END, campaign_end(campaign));
    ds_wr16(LM_SI_START, campaign_start(campaign));
  }
  si_strings_load(LM_SI_STR_BASE, LM_SI_STR_EXT);
  const uint16_t used = si_list_build(mode);

  ds_wr16(LM_SI_BITMAP, bmp_load(make_name(LM_SI_BMP_BASE, -1, LM_SI_BMP_EXT)));
  const bool choosing = mode == SI_MODE_CHOOSE;
  // Entries 1 to 4 (previous, next, cancel, choose) are live only when choosing; Done takes their
  // place when showing.
  for (int16_t i = SI_PREV; i <= SI_CHOOSE; ++i)
    si_set_entry(i, choosing ? SI_MASK_BUTTON : uint8_t{0}, choosing ? SI_FLAGS_BUTTON : SI_FLAGS_HIDDEN);
  si_set_mask(0, choosing ? SI_MASK_DRAW : uint8_t{0});
  si_set_entry(SI_DONE, choosing ? uint8_t{0} : SI_MASK_BUTTON, choosing ? SI_FLAGS_HIDDEN : SI_FLAGS_BUTTON);
  const bool side = si_side_layout();
  // Entries 6 to 10 and 11 to 15 are the same five parts in two layouts. One set gets the drawing
  // mask and the other gets 0, so the card is drawn once.
  for (int16_t k = 0; k < SI_LAYOUT_ENTRIES; ++k) {
    si_set_mask(si_i16(SI_LAYOUT_SIDE + k), side ? SI_MASK_DRAW : uint8_t{0});
    si_set_mask(si_i16(SI_LAYOUT_OTHER + k), side ? uint8_t{0} : SI_MASK_DRAW);
  }
  hs_default_links(LM_SI_TABLE, SI_ENTRIES);
  ds_wr16(LM_SI_FONT_LINES,
          static_cast<uint16_t>(font_load(make_name(LM_SI_FONT_LINES_BASE, -1, LM_SI_FONT_LINES_EXT))));
  ds_wr16(LM_SI_FONT_NAMES,
          static_cast<uint16_t>(font_load(make_name(LM_SI_FONT_NAMES_BASE, -1, LM_SI_FONT_NAMES_EXT))));
  hs_set_table(LM_SI_TABLE, SI_ENTRIES);
  // The focus goes to a button that is live in this mode, as the other one is hidden.
  hs_focus(choosing ? SI_CHOOSE : SI_DONE);

  uint16_t shown = 0;
  far_wr16(far_add(si_hs(0), HS_WORD), shown);
  bool first = true;
  uint8_t result = 0;
  for (;;) {
    screen_show(side ? SI_SCREEN_SIDE : SI_SCREEN_OTHER, SI_STRINGS_BYTES, 1);
    const auto s = static_cast<int16_t>(far_rd16(far_add(si_entry(shown), SIE_SQUADRON)));
    const uint16_t d = far_rd16(far_add(si_entry(shown), SIE_DAY));
    // The stored byte is read back signed, so the match works for ids 0 to 127. Coming back to the
    // same squadron, as with a single-entry list, skips the rebuild.
    if (s != static_cast<int8_t>(ds_rd8(LM_SI_BUILT))) si_texts_build(s, d, first);
    // The message has its own string file, which replaces the squadron strings for a moment. This
    // must come after si_texts_build, which needs the squadron strings; they are loaded again
    // afterwards.
    if (first && mode == SI_MODE_SHOW_MSG) {
      strings_free();
      si_strings_load(LM_SI_MSG_BASE, LM_SI_MSG_EXT);
      tbox_over_screen(strings_get(SI_GROUP_MSG, 0));
      strings_free();
      si_strings_load(LM_SI_STR2_BASE, LM_SI_STR2_EXT);
    }
    first = false;
    hs_draw_all();
    // si_frame is passed as the menu's frame routine; it and si_btn_cb leave the selected entry
    // number in LM_HS_CHOICE.
    menu_run(codeptr_far(FA_SI_FRAME));
    ui_busy();
    const uint16_t choice = ds_rd16(LM_HS_CHOICE);
    if (choice == static_cast<uint16_t>(SI_PREV)) {
      // Paging wraps at both ends: with 3 entries, previous from 0 gives 2, and next from 2 gives
      // 0.
      shown = static_cast<uint16_t>(shown == 0 ? used - 1 : shown - 1);
    } else if (choice == static_cast<uint16_t>(SI_NEXT)) {
      shown = static_cast<uint16_t>(shown + 1 >= used ? 0 : shown + 1);
    } else if (choice == static_cast<uint16_t>(SI_CANCEL)) {
      result = 0;
      break;
    } else if (choice == static_cast<uint16_t>(SI_CHOOSE)) {
      ds_wr16(si_pilot(PR_SQUADRON), static_cast<uint16_t>(s));
      ds_wr16(si_pilot(PR_NEXT_DAY), d);
      ds_wr16(si_pilot(PR_SCHED_STATE), 0xFFFF);
      // The schedule receives the address of the pilot's next-day field as well as d. The day is
      // then read back from the record, so aircraft and station are looked up for the day the
      // record holds, not for d itself.
      squad_sched_init(s, si_pilot(PR_NEXT_DAY), d);
      const uint16_t day = ds_rd16(si_pilot(PR_NEXT_DAY));
      ds_wr16(si_pilot(PR_AIRCRAFT), squad_aircraft(s, day));
      ds_wr16(si_pilot(PR_STATION), squad_station(s, day));
      result = 1;
      break;
    } else if (choice == static_cast<uint16_t>(SI_DONE)) {
      // Done leaves the pilot record untouched; only Choose writes to it.
      result = 1;
      break;
    }
    // Paging, and a choice that matches no button, comes here and starts another pass with the
    // page number stored in entry 0.
    far_wr16(far_add(si_hs(0), HS_WORD), shown);
  }

  strings_free();
  bmp_free(ds_rd16(LM_SI_BITMAP));
  // The bitmap and list cells are zeroed after the release, so that no stale handle or far pointer
  // stays in the data segment.
  ds_wr16(LM_SI_BITMAP, 0);
  xfarfree(ds_rd32(LM_SI_LIST));
  ds_wr32(LM_SI_LIST, 0);
  font_free(static_cast<int16_t>(ds_rd16(LM_SI_FONT_LINES)));
  font_free(static_cast<int16_t>(ds_rd16(LM_SI_FONT_NAMES)));
  return result;
}

// The hotspots see the pointer before the frame is presented. Esc is tested last and overrides the
// choice with Cancel, so it makes squadinf return 0 in the showing modes too, although their
// Cancel button is hidden.
void si_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr16(LM_HS_CHOICE, static_cast<uint16_t>(SI_CANCEL));
}

int16_t si_btn_cb() {
  const int16_t clicked = btn_small_cb(0);
  if (clicked != 0) {
    // The choice is the hotspot's table index, so the SI_PREV to SI_DONE constants must match the
    // buttons' positions in the table.
    ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_INDEX));
    menu_set_result(1);
  }
  return clicked;
}

void si_draw_prompt() {
  draw_popup_box();
  lm_font(LM_FONT_SMALL);
  text_engrave_center(lm_loaded_label(), FLOW_ENGRAVE_C1, FLOW_ENGRAVE_C2, FLOW_ENGRAVE_C3);
}

void si_draw_header() {
  // All positions are offsets from the current hotspot's rectangle, so one routine serves both
  // layouts. Only the rule's end and the second emblem differ, both 8 pixels further right in the
  // side layout.
  const lm_rect r = lm_cur_rect();
  const bool side = si_side_layout();
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  drv_wr8(DRV_TEXT_FG, SI_VALUE_COL);
  // Centring depends on the text's width in the current font, so lm_font must come before each
  // group of calls.
  const auto centred = [&r](uint16_t cell, int dy) {
    const uint16_t text = ds_rd16(cell);
    gfx_text(text, lm_text_center_x(text, r.x, r.w), si_i16(r.y + dy));
  };
  lm_font(LM_SI_FONT_NAMES);
  centred(LM_SI_NAME, SI_NAME_DY);
  centred(LM_SI_NAME2, SI_NAME2_DY);
  lm_font(LM_SI_FONT_LINES);
  centred(LM_SI_ROLE, SI_ROLE_DY);
  // The service line sits one small-font height below the role: a height of 8 would put it at 32 +
  // 8 = 40.
  centred(LM_SI_SERVICE, SI_ROLE_DY + gfx_font_height(static_cast<int16_t>(ds_rd16(LM_FONT_SMALL))));
  lm_line(SI_DRAW_COL, r.x + SI_RULE_X1, r.y + SI_RULE_DY, r.x + (side ? SI_RULE_X2_SIDE : SI_RULE_X2_OTHER),
          r.y + SI_RULE_DY);
  // The pilot's side serves twice: zero or nonzero picks the layout, and the value itself is the
  // emblem's frame number.
  const uint8_t frame_no = ds_rd8(si_pilot(PR_SIDE));
  const uint16_t emblem = lm_set_frame(ds_rd16(LM_SI_BITMAP), frame_no);
  if (emblem != 0) {
    gfx_sprite_flip(emblem, si_i16(r.x + SI_EMBLEM_DX), si_i16(r.y + SI_EMBLEM_DY), 0);
    gfx_sprite_flip(emblem, si_i16(r.x + (side ? SI_EMBLEM2_DX_SIDE : SI_EMBLEM2_DX_OTHER)),
                    si_i16(r.y + SI_EMBLEM_DY), 0);
  }
}

void si_draw_cell() {
  const lm_rect r = lm_cur_rect();
  lm_outline(SI_DRAW_COL, r.x, r.y, r.w, r.h);
  // The divider ends on the outline's bottom row: a cell at y 50 with height 12 ends at 61.
  lm_line(SI_DRAW_COL, r.x + SI_DIVIDER_DX, r.y, r.x + SI_DIVIDER_DX, r.y + r.h - 1);
}

void si_draw_field() {
  si_draw_cell();
  const lm_rect r = lm_cur_rect();
  lm_font(LM_SI_FONT_LINES);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  si_label_right(si_i16(r.x + SI_LABEL_END_DX), si_i16(r.y + SI_TEXT_DY));
  // The entry number selects the text cell. In the side layout entry 7 gives 42C0h + 14 = 42CEh,
  // the aircraft. In the other layout the aircraft is entry 12, five entries later, so 10 bytes
  // are taken off to reach the same cell.
  auto cell = static_cast<uint16_t>(LM_SI_FIELD_BASE + 2 * ds_rd16(LM_HS_INDEX));
  if (!si_side_layout()) cell = static_cast<uint16_t>(cell - SI_SECOND_LAYOUT_SHIFT);
  // Only the three field cells hold value texts; an entry elsewhere in the
  // table draws no value.
  if (cell < LM_SI_AIRCRAFT || cell > LM_SI_QUALITY) return;
  // si_label_right leaves the label colour set, so the value colour is chosen after it.
  drv_wr8(DRV_TEXT_FG, SI_VALUE_COL);
  gfx_text(ds_rd16(cell), si_i16(r.x + SI_VALUE_DX), si_i16(r.y + SI_TEXT_DY));
}

void si_draw_aces() {
  si_draw_cell();
  const lm_rect r = lm_cur_rect();
  lm_font(LM_SI_FONT_LINES);
  drv_wr8(DRV_TEXT_FLAGS, TEXT_NO_BG);
  si_label_right(si_i16(r.x + SI_LABEL_END_DX), si_i16(r.y + SI_TEXT_DY));
  const int16_t line_h = gfx_font_height(static_cast<int16_t>(ds_rd16(LM_FONT_SMALL)));
  drv_wr8(DRV_TEXT_FG, SI_VALUE_COL);
  for (int k = 0; k < SI_ACES; ++k) {
    const uint16_t text = ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * k));
    // si_aces_build fills the texts from the front without gaps, so the first empty one ends the
    // list.
    if (ds_rd8(text) == 0) break;
    gfx_text(text, si_i16(r.x + SI_ACE_DX), si_i16(r.y + SI_ACE_DY + k * line_h));
  }
}

// Ties the far code addresses to these functions, so that a call through such an address, like the
// FA_SI_FRAME passed to menu_run, reaches them. A new callback needs an entry here and a higher
// count.
int squadinf_codeptrs() {
  codeptr_register(PROG_LM, FA_SI_DRAW_PROMPT, codeptr_thunk<si_draw_prompt>);
  codeptr_register(PROG_LM, FA_SI_BTN_CB, codeptr_thunk<si_btn_cb>);
  codeptr_register(PROG_LM, FA_SI_DRAW_HEADER, codeptr_thunk<si_draw_header>);
  codeptr_register(PROG_LM, FA_SI_DRAW_CELL, codeptr_thunk<si_draw_cell>);
  codeptr_register(PROG_LM, FA_SI_DRAW_FIELD, codeptr_thunk<si_draw_field>);
  codeptr_register(PROG_LM, FA_SI_DRAW_ACES, codeptr_thunk<si_draw_aces>);
  codeptr_register(PROG_LM, FA_SI_FRAME, codeptr_thunk<si_frame>);
  return 7;
}

namespace {

// Registration runs as a static initialiser, so nobody has to call it; the constant exists only to
// trigger it.
[[maybe_unused]] const int squadinf_codeptrs_registered = squadinf_codeptrs();

}  // namespace
