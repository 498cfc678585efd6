// The mission shell's preflight module: the service, nation and module
// chooser (the list built per kind, the screen loop, its title, subtitle,
// list rows, buttons and frame step), and the preflight screen (its set-up
// and loop, the loadout and formation cycling, the drawing callbacks).
#include "shell/preflight.h"

#include <string>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/flight_types.h"
#include "campaign/formations.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/stations.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/res_bitmap.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_stdio.h"
#include "dos/rtl_string.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/brief.h"
#include "shell/dialogs.h"
#include "shell/fltmap.h"
#include "shell/once.h"
#include "shell/realism.h"
#include "shell/buttons.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

// Entries in the list so far. ff_add appends at this index, so fly_for_choose has to zero the cell
// before each build.
int16_t ff_count() { return static_cast<int16_t>(ds_rd16(LM_FF_COUNT)); }
// Near pointer to the text buffer of entry i. The buffers lie on the data-segment stack under the
// mark of fly_for_choose, so the pointers hold only while that function runs.
uint16_t ff_text(int16_t i) { return ds_rd16(static_cast<uint16_t>(LM_FF_TEXTS + 2 * i)); }

// The next entry: its code and its name, cut to the 30-byte buffer. The
// list never holds more than 11 entries.
void ff_add(uint16_t code, far_ptr name) {
  const int16_t n = ff_count();
  // A full list drops further entries silently; the ones already stored keep their places.
  if (n >= FF_MAX) return;
  const uint16_t dst = ff_text(n);
  uint16_t k = 0;
  // Stops one byte short of the buffer to leave room for the zero: a 40-character name keeps its
  // first 29 characters and gets the terminator at offset 29.
  for (; k + 1 < FF_TEXT_BYTES; ++k) {
    const uint8_t c = far_rd8(far_add(name, k));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(dst + k), c);
  }
  ds_wr8(static_cast<uint16_t>(dst + k), 0);
  ds_wr16(static_cast<uint16_t>(LM_FF_CODES + 2 * n), code);
  ds_wr16(LM_FF_COUNT, static_cast<uint16_t>(n + 1));
}

// Services or nations whose name (string first + code of group 0) is not
// empty.
void ff_add_named(int16_t first, bool nations) {
  for (int16_t code = 0; code < FF_CODES; ++code) {
    // The code is stored beside the text because skipped codes close up the rows. If code 1 is
    // unavailable, code 2 lands in row 1, and a choice of row 1 must still answer 2.
    const uint8_t available =
        nations ? nation_available(static_cast<uint8_t>(code)) : service_available(static_cast<int8_t>(code));
    if (available == 0) continue;
    const far_ptr name = strings_get(0, static_cast<int16_t>(first + code));
    if (far_rd8(name) == 0) continue;
    ff_add(static_cast<uint16_t>(code), name);
  }
}

void ff_add_modules() {
  module_iter_reset();
  // The iterator signals its end by a number above module_highest(), so that comparison is the
  // only stop. The module names are near pointers in the data segment and are made far for ff_add.
  for (uint8_t m = module_iter_next(); m <= module_highest(); m = module_iter_next()) {
    const uint16_t name = ds_rd16(static_cast<uint16_t>(LM_FF_MODULE_NAMES + 2 * m));
    ff_add(m, make_far(cur_dgroup, name));
  }
}

// The list of the kind; kinds 0, 2 and 3 load their names' string table
// for the while.
void ff_build(int16_t kind) {
  // The two LOADED kinds read the same service names but expect the caller to have a string table
  // loaded already; the module kind uses no string table.
  const bool load = kind == FF_SERVICES || kind == FF_SERVICES_VIEW || kind == FF_NATIONS;
  if (load) lm_strings_load_24e3(make_name(LM_FF_STRINGS_BASE, 0, LM_FF_STRINGS_EXT));
  switch (kind) {
    case FF_NATIONS:
      ff_add_named(FF_NATION_NAMES, true);
      break;
    case FF_MODULES:
      ff_add_modules();
      break;
    case FF_SERVICES:
    case FF_SERVICES_LOADED:
    case FF_SERVICES_VIEW:
    case FF_SERVICES_LOADED2:
      ff_add_named(FF_SERVICE_NAMES, false);
      break;
    default:
      break;
  }
  // Frees only a table loaded above. ff_add has copied the names into the row buffers by now, so
  // the rows outlive the table.
  if (load) strings_free();
}

uint8_t ff_kind() { return ds_rd8(LM_FF_KIND); }

}  // namespace

// Runs the chooser as one modal screen: builds the list, binds it to the list box, runs the menu,
// then turns the selected row back into its code. The answer is both returned and left in
// LM_FF_RESULT, with FF_CANCELLED for no choice.
uint8_t fly_for_choose(int16_t kind) {
  // Taken before the buffers are allocated, so that they are released on return and not earlier;
  // ff_draw_row reads them during menu_run.
  const StackMark mark;
  const uint16_t texts = stk_alloc(FF_TEXTS_BYTES);
  for (int16_t i = 0; i < FF_MAX; ++i)
    ds_wr16(static_cast<uint16_t>(LM_FF_TEXTS + 2 * i), static_cast<uint16_t>(texts + FF_TEXT_BYTES * i));
  ds_wr8(LM_FF_KIND, static_cast<uint8_t>(kind));
  ds_wr16(LM_FF_COUNT, 0);
  ff_build(kind);

  // The list box takes its row count here, so the list has to be complete before this call.
  lbox_setup(0, 0, ff_count(), FF_ROWS, 0, codeptr_far(FA_FF_DRAW_ROW));
  lbox_bind(LM_FF_TABLE, FF_E_LIST, FF_E_UP);
  screen_show(FF_SCREEN, FF_STRINGS_BYTES, 1);
  hs_set_table(LM_FF_TABLE, FF_ENTRIES);
  hs_focus(FF_E_OK);
  hs_draw_all();
  uint8_t result = FF_CANCELLED;
  if (menu_run(codeptr_far(FA_FF_FRAME)) != FF_RESULT_CANCEL) {
    // An empty list has no entry to answer: OK is a cancel there.
    const int16_t selected = lbox_selected();
    // The selected row indexes LM_FF_CODES directly, which holds valid codes only below the count.
    if (selected >= 0 && selected < ff_count())
      result = static_cast<uint8_t>(ds_rd16(static_cast<uint16_t>(LM_FF_CODES + 2 * selected)));
  }
  ds_wr8(LM_FF_RESULT, result);
  ui_busy();
  return result;
}

// Draws two centred title lines chosen by the list's kind, then rivets at both ends for the kinds
// that have them.
void ff_draw_title() {
  lm_font(LM_FONT_BUTTON);
  drv_wr8(DRV_TEXT_FLAGS, FF_TITLE_FLAGS);
  const uint8_t kind = ff_kind();
  // Title string pairs for kinds 2 to 5, in that order; other kinds take the default pair.
  static constexpr int16_t pairs[4][2] = {{0, 2}, {1, 3}, {4, 5}, {10, 11}};
  // The unsigned byte lets one comparison catch both ends: kind 0 becomes 254 and kind 1 becomes
  // 255, both above 3, while kind 5 becomes 3 and takes strings 10 and 11.
  const auto k = static_cast<uint8_t>(kind - 2);
  const int16_t first = k > 3 ? FF_TITLE_DEFAULT_A : pairs[k][0];
  const int16_t second = k > 3 ? FF_TITLE_DEFAULT_B : pairs[k][1];
  const lm_rect r = lm_cur_rect();
  text_engrave_center(far_off(scd_string(first)), FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3);
  const uint16_t line2 = far_off(scd_string(second));
  text_engrave(line2, FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3, lm_text_center_x(line2, r.x, r.w),
               static_cast<int16_t>(r.y + 14));
  // These two kinds have no rivets. The others get a row of three and a row of two on each side,
  // mirrored at 24 and 16 pixels from the edges.
  if (kind == FF_SERVICES_VIEW || kind == FF_NATIONS) return;
  draw_rivets(static_cast<int16_t>(r.x + 24), static_cast<int16_t>(r.y + 5), 3);
  draw_rivets(static_cast<int16_t>(r.x + 16), static_cast<int16_t>(r.y + 12), 2);
  draw_rivets(static_cast<int16_t>(r.x + r.w - 24), static_cast<int16_t>(r.y + 5), 3);
  draw_rivets(static_cast<int16_t>(r.x + r.w - 16), static_cast<int16_t>(r.y + 12), 2);
}

void ff_draw_subtitle() {
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  const int16_t s = ff_kind() == FF_NATIONS ? FF_SUBTITLE_NATIONS : FF_SUBTITLE;
  text_engrave(far_off(scd_string(s)), FF_ENGRAVE_C1, FF_ENGRAVE_C2, FF_ENGRAVE_C3, r.x, r.y);
}

// A click ends menu_run through the result set here. The entry index tells the buttons apart, and
// any entry other than FF_E_OK that uses this callback counts as cancel.
int16_t ff_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0)
    menu_set_result(static_cast<int16_t>(ds_rd16(LM_HS_INDEX)) == FF_E_OK ? FF_RESULT_OK : FF_RESULT_CANCEL);
  return clicked;
}

void ff_draw_row(int16_t row, int16_t y) {
  // Rows past the count have buffers that ff_add never filled, so nothing may be read from them.
  if (row < 0 || row >= ff_count()) return;
  const lm_rect r = lm_cur_rect();
  gfx_text(ff_text(row), static_cast<int16_t>(r.x + FF_ROW_DX), y);
}

// The step that menu_run repeats for the chooser: the pointer position and press go to the
// screen's entries first, then the result is presented.
void ff_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
}

// ---- The preflight screen --------------------------------------------------------------

namespace {

uint8_t pf_u8(uint16_t at) { return ds_rd8(at); }
int16_t pf_i16(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
// Data-segment offsets are 16 bits wide, so the sum is cut back to a near offset.
uint16_t pf_add(uint16_t a, int b) { return static_cast<uint16_t>(a + b); }
int16_t pf_s(int v) { return static_cast<int16_t>(v); }
far_ptr pf_entry(int16_t i) { return far_add(LM_PF_TABLE, static_cast<uint32_t>(HS_BYTES * i)); }
// The mask steers an entry's drawing: the cycling code sets PF_MASK_REDRAW, and the drawing
// callbacks put PF_MASK_DRAWN back when they are done.
void pf_set_mask(int16_t i, uint8_t mask) { far_wr8(far_add(pf_entry(i), HS_MASK), mask); }
// Stores the near pointer, not the text. The text has to stay allocated while the table can be
// drawn, which is why preflight clears both labels when it frees the names.
void pf_set_label(int16_t i, uint16_t text) { far_wr16(far_add(pf_entry(i), HS_LABEL), text); }
// Set when preflight was called with a selector of 0 or more. Loadout and formation are then
// fixed, and a press only raises a message.
bool pf_ready() { return pf_u8(LM_PF_READY) != 0; }
int16_t pf_aircraft() { return pf_i16(LM_PF_AIRCRAFT); }

// A near copy of a far text in a new block of the near heap (an empty one
// for a null text).
uint16_t pf_copy(far_ptr s) {
  const uint16_t len = s == 0 ? 0 : rtl__fstrlen(s);
  // The caller owns the block and has to xfree it; a null text still yields a one-byte block
  // holding the zero.
  const uint16_t block = xmalloc(static_cast<uint16_t>(len + 1u));
  for (uint16_t i = 0; i < len; ++i) ds_wr8(pf_add(block, i), far_rd8(far_add(s, i)));
  ds_wr8(pf_add(block, len), 0);
  return block;
}

// The same on the data-segment stack, for the drawing callbacks (the
// caller holds the stack mark).
uint16_t pf_stack_copy(far_ptr s) {
  const uint16_t len = s == 0 ? 0 : rtl__fstrlen(s);
  // The sum is made in 32 bits, so adding the terminator cannot wrap the size to 0.
  const uint16_t at = stk_alloc(uint32_t{len} + 1);
  for (uint16_t i = 0; i < len; ++i) ds_wr8(pf_add(at, i), far_rd8(far_add(s, i)));
  ds_wr8(pf_add(at, len), 0);
  return at;
}

uint16_t pf_name_of(uint16_t names, int16_t i) { return ds_rd16(pf_add(names, 2 * i)); }
// Loadouts count from 1 here, so loadout 1 reads name 0. Loadout 0, which holds the guns, and
// numbers past the last give 0, meaning no label.
uint16_t pf_loadout_name(int16_t loadout) {
  const int16_t i = pf_s(loadout - 1);
  return i < 0 || i >= PF_LOADOUTS ? uint16_t{0} : pf_name_of(ds_rd16(LM_PF_LOAD_NAMES), i);
}
// Formations count from 0, unlike loadouts. The bound comes from LM_PF_FORM_COUNT, so that cell
// and the name array must be set before a lookup.
uint16_t pf_formation_name(int16_t formation) {
  return formation < 0 || formation >= pf_i16(LM_PF_FORM_COUNT) ? uint16_t{0}
                                                                 : pf_name_of(ds_rd16(LM_PF_FORM_NAMES), formation);
}

// A loadout's items: item counts and ordnance ids in two stack arrays of at
// least five words (the caller holds the stack mark); returns the count.
struct pf_items {
  int16_t n;
  // Near offsets of word arrays on the data-segment stack; they lapse with the caller's mark.
  uint16_t counts, ids;
};
pf_items pf_items_of(int16_t loadout) {
  const int16_t n = ord_n(pf_aircraft(), loadout);
  // At least PF_ORD_SLOTS words are reserved even for a zero or negative count, so the first id
  // can be written and read without a check on n.
  const uint16_t slots = static_cast<uint16_t>(n > PF_ORD_SLOTS ? n : PF_ORD_SLOTS);
  const pf_items it{n < 0 ? int16_t{0} : n, stk_alloc(2u * slots), stk_alloc(2u * slots)};
  // An empty loadout reads as one whose first id is -1: not available.
  ds_wr16(it.ids, 0xFFFF);
  ord_items(pf_aircraft(), loadout, it.counts, it.ids);
  return it;
}
int16_t pf_item_id(const pf_items& it, int16_t i) { return pf_i16(pf_add(it.ids, 2 * i)); }
int16_t pf_item_count(const pf_items& it, int16_t i) { return pf_i16(pf_add(it.counts, 2 * i)); }

void pf_small_text() {
  lm_font(LM_FONT_SMALL);
  drv_wr8(DRV_TEXT_FG, PF_COL_TEXT);
  drv_wr8(DRV_TEXT_FLAGS, 1);
}

// One ordnance row: the format with the count word (string count + 2 of
// group 4) and the ordnance's name (singular for one).
void pf_item_row(uint16_t format, int16_t count, int16_t id, int16_t x, int16_t y) {
  // A mark for each row, so a list of rows reuses the same stack space for its 256-byte buffer.
  const StackMark mark;
  // A count of 1 reads string 3 and pairs it with the singular name; a count of 2 reads string 4
  // with the plural.
  const far_ptr word = strings_get(PF_GROUP, pf_s(PF_G_COUNT0 + count));
  const far_ptr name = count == 1 ? ordtxt_name(id) : ordtxt_plural(id);
  const uint16_t buf = stk_alloc(256);
  rtl_sprintf(buf, format, {dos_far(word), dos_far(name)});
  gfx_text(buf, x, y);
}

// The far text of group 4 drawn at (x, y).
void pf_group_text(int16_t i, int16_t x, int16_t y) {
  const StackMark mark;
  gfx_text(pf_stack_copy(strings_get(PF_GROUP, i)), x, y);
}

// Frees the names before the array that points to them, then zeroes the cell so that a second call
// does nothing. n has to be the count the array was built with, or blocks leak or stray pointers
// are freed.
void pf_free_names(uint16_t names_at, int16_t n) {
  const uint16_t names = ds_rd16(names_at);
  if (names == 0) return;
  for (int16_t i = 0; i < n; ++i) xfree(pf_name_of(names, i));
  xfree(names);
  ds_wr16(names_at, 0);
}

// Steps 4 and 5 of a fresh entry: the formations the player may choose
// (at most ten fit the list), the first becoming the flight's.
void pf_take_formations() {
  // A ready mission has its formation already: the list becomes that single entry and the stored
  // formation is left alone.
  if (pf_ready()) {
    ds_wr8(LM_PF_FORM_LIST, pf_u8(LM_PF_FORMATION));
    ds_wr8(LM_PF_LISTED, 1);
    ds_wr8(LM_PF_FORM_INDEX, 0);
    return;
  }
  flight_open();
  {
    const StackMark mark;
    const uint16_t all = stk_alloc(256);
    const int16_t n = flight_formations(static_cast<int8_t>(pf_u8(LM_PF_SERVICE)), pf_u8(LM_PF_CLASS),
                                        ds_rd16(LM_PF_DAY), all);
    // Clamps both ends: -1 gives 0 and 12 gives 10, the room in LM_PF_FORM_LIST.
    const uint16_t kept = n < 0 ? 0 : static_cast<uint16_t>(n) > PF_FORM_MAX ? PF_FORM_MAX : static_cast<uint16_t>(n);
    for (uint16_t i = 0; i < kept; ++i) ds_wr8(pf_add(LM_PF_FORM_LIST, i), ds_rd8(pf_add(all, i)));
    ds_wr8(LM_PF_LISTED, static_cast<uint8_t>(kept));
    ds_wr8(LM_PF_FORM_INDEX, 0);
    // With nothing listed the flight keeps the formation it had, and pf_next_formation refuses to
    // step.
    if (kept > 0) ds_wr8(LM_PF_FORMATION, ds_rd8(LM_PF_FORM_LIST));
  }
  flight_close();
}

void pf_strings_load(uint16_t base, uint16_t ext) { lm_strings_load_24e3(make_name(base, -1, ext)); }

// The flight map from the preflight screen: the preflight strings go for
// the while.
void pf_map(int16_t selector) {
  strings_free();
  // The flag is 1 for a selector of 0 or more; with a negative one it is 1 only if the mission
  // header's mode is MODE_READY. Prepare and release have to get the same value.
  const int16_t flag = selector >= 0 ? 1 : ds_rd8(pf_add(LM_MISSION_HEADER, MH_MODE)) == MODE_READY ? 1 : 0;
  const uint16_t block = fmap_prepare(flag);
  ds_wr16(LM_PF_MAP_BLOCK, block);
  fltmap_show(ds_rd16(pf_add(block, FMB_SYMBOLS)), pf_i16(pf_add(block, FMB_SYMBOL_N)),
              ds_rd16(pf_add(block, FMB_WAYPOINTS)), pf_i16(pf_add(block, FMB_WAYPOINT_N)), pf_u8(LM_PF_AREA));
  fmap_release(flag);
  // The screen is drawn again after the return, and its callbacks fetch texts by number, so the
  // preflight table must be loaded before that.
  pf_strings_load(LM_PF_STR3_BASE, LM_PF_STR3_EXT);
}

}  // namespace

// Sets up names, strings and sprites, runs the screen until a choice leaves it, releases
// everything, then acts on the choice. A selector of 0 or more locks loadout and formation.
// LM_PF_FRESH decides whether aircraft, ranges, formation list and tank flags are taken anew; an
// entry with the flag at 0 keeps them, so the player's choices survive.
void preflight(int16_t selector) {
  ds_wr8(LM_PF_READY, selector >= 0 ? 1 : 0);
  const bool fresh = pf_u8(LM_PF_FRESH) != 0;
  if (fresh) ds_wr16(LM_PF_AIRCRAFT, ds_rd16(LM_PF_TYPE));
  ds_wr16(LM_PF_AC_NAME, str_upper(pf_copy(ac_name(pf_aircraft()))));
  if (fresh) {
    const int32_t range = ac_range(pf_aircraft());
    ds_wr32(LM_PF_RANGE, static_cast<uint32_t>(range));
    // The range with a drop tank is the plain range plus the aircraft's extension: 800 and 300
    // would store 1100. pf_draw_range picks between the two cells.
    ds_wr32(LM_PF_RANGE_TANK, static_cast<uint32_t>(range + ac_range_ext(pf_aircraft())));
  }
  // Both tables stay open until the closing calls after the loop, because the drawing callbacks
  // use ordnance names and formation layouts on redraws.
  ordtxt_open();
  form_open();
  pf_strings_load(LM_PF_STR_BASE, LM_PF_STR_EXT);
  if (fresh) pf_take_formations();

  // Kept in a local as well as the cell, since freeing the names later needs exactly this count.
  const int16_t forms = form_count();
  ds_wr16(LM_PF_FORM_COUNT, static_cast<uint16_t>(forms));
  // The extra word keeps the block from having size 0 when there are no formations.
  const uint16_t form_names = xmalloc(static_cast<uint16_t>(2 * (forms > 0 ? forms : 0) + 2));
  // An extension module keeps a block of ten formation ids however many it
  // fills: an id of the gap names no formation, so it gets an empty name
  // instead of stopping in form_name.
  const uint16_t form_table = ds_rd16(LM_FORM_HANDLE);
  for (int16_t i = 0; i < forms; ++i)
    ds_wr16(pf_add(form_names, 2 * i), pf_copy(table_rec(form_table, i) != 0 ? form_name(i) : far_ptr{0}));
  ds_wr16(LM_PF_FORM_NAMES, form_names);
  ds_wr16(LM_PF_LOAD_COUNT, PF_LOADOUTS);
  const uint16_t load_names = xmalloc(2 * PF_LOADOUTS);
  for (int16_t i = 0; i < PF_LOADOUTS; ++i)
    ds_wr16(pf_add(load_names, 2 * i), pf_copy(strings_get(PF_GROUP, pf_s(PF_G_LOADOUT0 + i))));
  ds_wr16(LM_PF_LOAD_NAMES, load_names);
  // The lookups read the name arrays and the formation count from their cells, so both labels can
  // be set only after those are stored.
  pf_set_label(PF_E_FORMATION, pf_formation_name(pf_u8(LM_PF_FORMATION)));
  pf_set_label(PF_E_LOADOUT, pf_loadout_name(static_cast<int8_t>(pf_u8(LM_PF_LOADOUT))));
  ds_wr16(LM_PF_RANGE_TEXT, pf_copy(strings_get(PF_GROUP, PF_G_RANGE_TEXT)));
  ds_wr16(LM_PF_PLANES, bmp_load_planes(make_name(LM_PF_PLANES_BASE, -1, LM_PF_PLANES_EXT)));

  // The player leads when the first plane's skill byte is SKILL_PLAYER; only a leader may change
  // loadout or formation.
  ds_wr8(LM_PF_LEADS, pf_u8(LM_PF_SKILLS) == SKILL_PLAYER ? 1 : 0);
  if (fresh) {
    // LM_PF_HAS_TANK follows the current loadout and is worked out again by pf_draw_ordnance.
    // LM_PF_TANK_GATE keeps the value of the fresh entry, so a flight that began with a tank can
    // only be switched to loadouts with one.
    ds_wr8(LM_PF_HAS_TANK, ord_has_droptank(pf_aircraft(), static_cast<int8_t>(pf_u8(LM_PF_LOADOUT))) != 0 ? 1 : 0);
    ds_wr8(LM_PF_TANK_GATE, pf_u8(LM_PF_HAS_TANK));
    ds_wr8(LM_PF_FRESH, 0);
  }

  // Realism and the map come back here and the screen is opened again from the start; any other
  // choice leaves the loop.
  for (;;) {
    screen_open(PF_SCREEN, codeptr_far(FA_PF_DRAW_BG), PF_STRINGS_BYTES, 1);
    hs_set_table(LM_PF_TABLE, PF_ENTRIES);
    hs_draw_all();
    menu_run(codeptr_far(FA_PF_FRAME));
    ui_busy();
    const uint8_t choice = pf_u8(LM_PF_CHOICE);
    if (choice == PF_REALISM) {
      // The preflight strings make way while the realism screen runs and are loaded again before
      // the next turn redraws.
      strings_free();
      realism_run();
      pf_strings_load(LM_PF_STR2_BASE, LM_PF_STR2_EXT);
    } else if (choice == PF_MAP) {
      pf_map(selector);
    } else {
      break;
    }
  }

  xfree(ds_rd16(LM_PF_AC_NAME));
  ds_wr16(LM_PF_AC_NAME, 0);
  pf_free_names(LM_PF_FORM_NAMES, forms);
  pf_free_names(LM_PF_LOAD_NAMES, PF_LOADOUTS);
  xfree(ds_rd16(LM_PF_RANGE_TEXT));
  ds_wr16(LM_PF_RANGE_TEXT, 0);
  // The labels still point into the names just freed; clearing them keeps the table from holding
  // stale pointers.
  pf_set_label(PF_E_FORMATION, 0);
  pf_set_label(PF_E_LOADOUT, 0);
  ordtxt_close();
  form_close();
  strings_free();
  bmp_free(ds_rd16(LM_PF_PLANES));
  ds_wr16(LM_PF_PLANES, 0);

  // Acted on only after the clean-up, so the briefing starts with the preflight strings, names and
  // sprites released. Back and fly differ only in LM_PF_FLY_FLAG.
  switch (pf_u8(LM_PF_CHOICE)) {
    case PF_BRIEFING:
      briefing(selector);
      return;
    case PF_BACK:
      ds_wr8(LM_PF_FLY_FLAG, 0);
      return;
    case PF_FLY:
      ds_wr8(LM_PF_FLY_FLAG, 1);
      return;
    default:
      return;
  }
}

void pf_init() { hs_default_links(LM_PF_TABLE, PF_ENTRIES); }

// Steps to the next loadout that the aircraft has and the tank gate admits, then marks the entries
// that depend on it for redrawing.
void pf_next_loadout() {
  const auto count = static_cast<int16_t>(ds_rd16(LM_PF_LOAD_COUNT));
  if (count <= 1) return;
  const int16_t start = static_cast<int8_t>(pf_u8(LM_PF_LOADOUT));
  int16_t l = start;
  bool accepted = false;
  // One round at most: with no loadout qualifying the flight keeps its own.
  for (int16_t step = 0; step < count && !accepted; ++step) {
    // Wraps past the end and skips 0, the guns. With a count of 4, loadout 3 gives 0, which is
    // raised to 1.
    l = pf_s((l + 1) % count);
    if (l <= 0) l = 1;
    // Back at the start, so nothing else qualified. A start the round cannot meet, such as 0, is
    // ended by the step limit instead.
    if (l == start) return;
    const StackMark mark;
    const pf_items it = pf_items_of(l);
    // An id of -1 in the first slot means the aircraft has no such loadout; accepted stays false
    // and the search goes on.
    if (pf_item_id(it, 0) == -1) continue;
    accepted = pf_u8(LM_PF_TANK_GATE) == 0 || ord_has_droptank(pf_aircraft(), l) != 0;
  }
  // l may hold the last rejected loadout here, so it must not be stored.
  if (!accepted) return;
  ds_wr8(LM_PF_LOADOUT, static_cast<uint8_t>(l));
  pf_set_label(PF_E_LOADOUT, pf_loadout_name(l));
  pf_set_mask(PF_E_LOADOUT, PF_MASK_REDRAW);
  // The tank and range boxes show the flag that pf_draw_ordnance recomputes, so all three have to
  // be redrawn together.
  for (const int16_t e : {PF_E_ORDNANCE, PF_E_TANK, PF_E_RANGE}) pf_set_mask(e, PF_MASK_REDRAW);
}

void pf_next_formation() {
  const uint8_t listed = pf_u8(LM_PF_LISTED);
  // No formation listed: nothing to step to.
  if (listed == 0) return;
  // The check above also guards this division. With three listed, index 2 steps to 0.
  const auto i = static_cast<uint8_t>((pf_u8(LM_PF_FORM_INDEX) + 1) % listed);
  ds_wr8(LM_PF_FORM_INDEX, i);
  // The index is kept inside the list's room in case the listed count exceeds it.
  const uint8_t f = pf_u8(pf_add(LM_PF_FORM_LIST, i < PF_FORM_MAX ? i : 0));
  ds_wr8(LM_PF_FORMATION, f);
  pf_set_label(PF_E_FORMATION, pf_formation_name(f));
  pf_set_mask(PF_E_FORMATION, PF_MASK_REDRAW);
  pf_set_mask(PF_E_DIAGRAM, PF_MASK_REDRAW);
}

// Decides what a press on either button does: a ready mission refuses, a leader steps, anyone else
// is told that the leader decides. Refusals only set request flags; pf_frame shows the message
// after the entries are dispatched.
void pf_cycle_press(bool formation) {
  if (pf_ready()) {
    ds_wr8(LM_PF_REQ_READY, 1);
  } else if (pf_u8(LM_PF_LEADS) != 0) {
    if (formation)
      pf_next_formation();
    else
      pf_next_loadout();
  } else {
    ds_wr8(LM_PF_REQ_LEADER, 1);
    // Picks the word that pf_msg_subst puts into the leader message: 1 for formation, 0 for
    // loadout.
    ds_wr8(LM_PF_REQ_NAMES, formation ? 1 : 0);
  }
}

namespace {

// The loadout and formation buttons: a press acts; without one the
// button's event mask goes back to its idle set.
int16_t pf_cycle_cb(bool formation) {
  const int16_t pressed = btn_small_cb(0);
  if (pressed == 0)
    far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), PF_MASK_IDLE);
  else
    pf_cycle_press(formation);
  // A press leaves the mask alone, because the stepping code may have just set it to
  // PF_MASK_REDRAW and the idle value would cancel that.
  return pressed;
}

}  // namespace

int16_t pf_loadout_cb() { return pf_cycle_cb(false); }
int16_t pf_formation_cb() { return pf_cycle_cb(true); }

void pf_draw_window() {
  lm_font(LM_FONT_BUTTON);
  const uint16_t title = far_off(scd_string(pf_s(PF_STR_WINDOW + ds_rd8(LM_PF_MISSION_TYPE))));
  draw_side_riveted_panel();
  const lm_rect r = lm_cur_rect();
  const int16_t x = pf_i16(LM_PF_RECT), y = pf_i16(pf_add(LM_PF_RECT, 2)), w = pf_i16(pf_add(LM_PF_RECT, 4)),
                h = pf_i16(pf_add(LM_PF_RECT, 6));
  // An empty rectangle has nothing to move and gets no frame.
  if (w > 0 && h > 0) {
    const far_ptr buf = xfarmalloc(gfx_rect_size(w, h));
    gfx_get_rect(buf, x, y, w, h);
    // Puts the saved content back two pixels higher. With y 20 and h 50 it fills rows 18 to 67,
    // and the frame below runs from row 17 to row 67.
    gfx_put_rect(buf, x, pf_s(y - 2), w, h);
    xfarfree(buf);
    // The frame round the moved content: the top edge, the outer and the
    // inner side edges.
    const int top = y - 3, bottom = y - 2 + h - 1;
    lm_line(0xB4, x - 1, top, x + w, top);
    lm_line(0xC2, x - 2, top, x - 2, top);
    lm_line(0xC2, x + w + 1, top, x + w + 1, top);
    lm_line(0xC0, x - 2, top + 1, x - 2, bottom);
    lm_line(0xC0, x + w + 1, top + 1, x + w + 1, bottom);
    lm_line(0xBF, x - 1, top + 1, x - 1, bottom);
    lm_line(0xBF, x + w, top + 1, x + w, bottom);
  }
  text_engrave(title, PF_TITLE_C1, PF_TITLE_C2, PF_TITLE_C3, lm_text_center_x(title, r.x, r.w), pf_s(r.y + 2));
}

void pf_draw_plane() {
  draw_inset_box();
  pf_small_text();
  const lm_rect r = lm_cur_rect();
  gfx_text(ds_rd16(LM_PF_AC_NAME), pf_s(r.x + PF_TEXT_DX), pf_s(r.y + PF_ROW_DY));
}

// Lists the guns, stored as the items of loadout 0, with the name at the left and the rounds at
// the right of each row.
void pf_draw_guns() {
  draw_inset_box();
  pf_small_text();
  const lm_rect r = lm_cur_rect();
  const StackMark mark;
  const pf_items it = pf_items_of(0);
  // Sized like the item arrays, since rounds and items share one index.
  const uint16_t rounds = stk_alloc(2u * static_cast<uint16_t>(it.n > PF_ORD_SLOTS ? it.n : PF_ORD_SLOTS));
  ord_gun_rounds(pf_aircraft(), rounds);
  for (int16_t i = 0; i < it.n; ++i) {
    const int16_t y = pf_s(r.y + PF_ROW_DY + PF_ROW_H * i);
    const int16_t id = pf_item_id(it, i);
    // The row position comes from i, so a skipped item leaves its row blank instead of moving the
    // later ones up.
    if (id < 0) continue;
    pf_item_row(LM_PF_FMT_GUN, pf_item_count(it, i), id, pf_s(r.x + PF_TEXT_DX), y);
    const StackMark row_mark;
    const uint16_t buf = stk_alloc(32);
    rtl_sprintf(buf, LM_PF_FMT_ROUNDS, {ds_rd16(pf_add(rounds, 2 * i))});
    // Right-aligned by subtracting the measured width, so the small font has to be set first.
    gfx_text(buf, pf_s(r.x + r.w - PF_TEXT_DX - gfx_text_width(buf)), y);
  }
}

// Draws the loadout's items and, in the same pass, finds out whether it includes a drop tank. The
// tank and range boxes rely on that flag.
void pf_draw_ordnance() {
  draw_inset_box();
  pf_small_text();
  ds_wr8(LM_PF_HAS_TANK, 0);
  const lm_rect r = lm_cur_rect();
  const StackMark mark;
  const pf_items it = pf_items_of(static_cast<int8_t>(pf_u8(LM_PF_LOADOUT)));
  for (int16_t i = 0; i < it.n; ++i) {
    const int16_t id = pf_item_id(it, i);
    // Id 0 is the drop tank: it sets the flag and prints no row here, as pf_draw_tank reports it.
    // Negative ids are passed over.
    if (id == 0) ds_wr8(LM_PF_HAS_TANK, 1);
    if (id > 0)
      pf_item_row(LM_PF_FMT_ITEM, pf_item_count(it, i), id, pf_s(r.x + PF_TEXT_DX),
                  pf_s(r.y + PF_ROW_DY + PF_ROW_H * i));
  }
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), PF_MASK_DRAWN);
}

void pf_draw_tank() {
  draw_inset_box();
  pf_small_text();
  const lm_rect r = lm_cur_rect();
  pf_group_text(pf_u8(LM_PF_HAS_TANK) != 0 ? PF_G_TANK : PF_G_NO_TANK, pf_s(r.x + PF_TEXT_DX),
                pf_s(r.y + PF_ROW_DY));
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), PF_MASK_DRAWN);
}

void pf_draw_range() {
  draw_inset_box();
  pf_small_text();
  const lm_rect r = lm_cur_rect();
  // Outside a career the box shows a fixed text instead of a figure.
  if (pf_u8(LM_PF_IN_CAREER) == 0) {
    gfx_text(ds_rd16(LM_PF_RANGE_TEXT), pf_s(r.x + PF_TEXT_DX), pf_s(r.y + PF_ROW_DY));
    return;
  }
  const StackMark mark;
  const auto range = static_cast<int32_t>(ds_rd32(pf_u8(LM_PF_HAS_TANK) != 0 ? LM_PF_RANGE_TANK : LM_PF_RANGE));
  const std::string digits = std::to_string(range);
  const uint16_t buf = stk_alloc(static_cast<uint32_t>(digits.size() + 1));
  // Runs one step past the digits to write the zero: 850 takes four bytes.
  for (size_t i = 0; i <= digits.size(); ++i)
    ds_wr8(pf_add(buf, static_cast<int>(i)), i < digits.size() ? static_cast<uint8_t>(digits[i]) : 0);
  gfx_text(buf, pf_s(r.x + PF_TEXT_DX), pf_s(r.y + PF_ROW_DY));
  const uint16_t unit = pf_stack_copy(strings_get(PF_GROUP, PF_G_UNIT));
  // The unit's width is measured once and kept.
  if (ds_rd16(LM_PF_UNIT_W) == 0) ds_wr16(LM_PF_UNIT_W, static_cast<uint16_t>(gfx_text_width(unit)));
  // Right-aligned by the stored width, which was measured in the small font set above.
  gfx_text(unit, pf_s(r.x + r.w - pf_i16(LM_PF_UNIT_W) - 2), pf_s(r.y + PF_ROW_DY));
}

void pf_draw_roster() {
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  const int16_t n = pf_i16(LM_PF_PLANE_N);
  // Bounded by MM_PLANES as well as the stored count, because the skill and ace cells are indexed
  // by plane.
  for (int16_t i = 0; i < n && i < MM_PLANES; ++i) {
    const StackMark mark;
    const int16_t y = pf_s(r.y + PF_ROW_DY + PF_ROW_H * i);
    const uint16_t num = stk_alloc(16);
    rtl_sprintf(num, LM_PF_FMT_PLANE, {static_cast<uint16_t>(i + 1)});
    text_engrave(num, PF_ENG_C1, PF_ENG_C2, PF_ENG_C3, r.x, y);
    if (i == 0)
      text_engrave(pf_stack_copy(strings_get(PF_GROUP, PF_G_LEADER)), PF_ENG_C1, PF_ENG_C2, PF_ENG_C3,
                   pf_s(r.x + 10), y);
    const uint8_t skill = pf_u8(pf_add(LM_PF_SKILLS, i));
    // An ace is shown by name, found through the plane's word in LM_PF_ACES; every other skill
    // value selects its string directly by number.
    const uint16_t who = skill == SKILL_ACE ? str_upper(pf_stack_copy(ace_short_name(pf_i16(pf_add(LM_PF_ACES, 2 * i)))))
                                            : pf_stack_copy(strings_get(PF_GROUP, pf_s(PF_G_SKILL0 + skill)));
    text_engrave(who, PF_ENG_C1, PF_ENG_C2, PF_ENG_C3, pf_s(r.x + 52), y);
  }
}

// Turns a plane's layout into an offset from the leader by adding up its steps. The plane number
// counts from 1, and no steps give (0, 0).
pf_place pf_plane_place(uint8_t formation, int16_t plane) {
  const StackMark mark;
  const uint16_t steps = stk_alloc(256), count = stk_alloc(2);
  // Zeroed first, so a layout call that writes no count yields no steps.
  ds_wr8(count, 0);
  form_layout(formation, static_cast<uint8_t>(plane), steps, count);
  pf_place at{0, 0};
  for (uint16_t k = 0; k < ds_rd8(count); ++k) {
    const uint8_t code = ds_rd8(pf_add(steps, k));
    // Only codes 0 to 7 index the step tables; others add nothing.
    if (code > 7) continue;
    at.dx += PF_STEP_DX[code];
    at.dy += PF_STEP_DY[code];
  }
  return at;
}

// Draws the leader at a fixed spot and the other planes around it at their formation offsets, each
// with its number beside it and the player's plane in its own frame.
void pf_draw_formation() {
  draw_inset_box();
  drv_wr8(DRV_TEXT_FG, PF_COL_DIAGRAM);
  const lm_rect r = lm_cur_rect();
  // 255 stands for no player in the flight: p + 1 is then 256, which matches no plane number
  // below.
  int16_t p = 255;
  for (int16_t i = 0; i < MM_PLANES; ++i)
    if (pf_u8(pf_add(LM_PF_SKILLS, i)) == SKILL_PLAYER) {
      p = i;
      break;
    }
  const int16_t n = pf_i16(LM_PF_PLANE_N);
  const uint16_t set = ds_rd16(LM_PF_PLANES);
  const auto sprite = [set](int frame, int x, int y) {
    const uint16_t f = lm_set_frame(set, frame);
    if (f != 0) gfx_sprite_flip(f, pf_s(x), pf_s(y), 0);
  };
  const int lead_x = r.x + PF_LEAD_DX, lead_y = r.y + PF_LEAD_DY;
  // Frame 0 is the player's plane and frame 1 any other. Number frames start at 2 for the leader,
  // so plane j uses frame j + 1.
  sprite(p == 0 ? 0 : 1, lead_x, lead_y);
  sprite(2, lead_x - PF_NUM_DX, lead_y - PF_NUM_DY);
  // j is the plane number counted from 1, while p is an index from 0, hence the comparison with p
  // + 1.
  for (int16_t j = 2; j <= n && j <= MM_PLANES; ++j) {
    const pf_place at = pf_plane_place(pf_u8(LM_PF_FORMATION), j);
    const int x = lead_x + at.dx, y = lead_y + at.dy;
    sprite(j == p + 1 ? 0 : 1, x, y);
    sprite(j + 1, x - PF_NUM_DX, y - PF_NUM_DY);
  }
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), PF_MASK_DRAWN);
}

int16_t pf_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    // The entry's index is itself the choice, so the PF_ choice constants have to match the button
    // positions in LM_PF_TABLE. The menu result only ends the loop; preflight reads this cell.
    ds_wr8(LM_PF_CHOICE, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(1);
  }
  return clicked;
}

void pf_draw_label() {
  const uint16_t label = lm_loaded_label();
  if (label == 0) return;
  lm_font(LM_FONT_SMALL);
  const lm_rect r = lm_cur_rect();
  text_engrave(label, PF_ENG_C1, PF_ENG_C2, PF_ENG_C3, r.x, r.y);
}

void pf_draw_rule() {
  const lm_rect r = lm_cur_rect();
  // Two adjacent lines in the engraving colours give the rule its cut-in look.
  lm_line(PF_ENG_C1, r.x, r.y, r.x + r.w, r.y);
  lm_line(PF_ENG_C2, r.x, r.y + 1, r.x + r.w, r.y + 1);
}

void pf_draw_bg() {
  screen_clear_panel();
  draw_title_bar_for(static_cast<int8_t>(pf_u8(LM_PF_SERVICE)), ds_rd16(LM_PF_DAY),
                     far_off(scd_string(PF_STR_TITLE)));
}

far_ptr pf_msg_subst(int16_t) { return scd_string(pf_u8(LM_PF_REQ_NAMES) != 0 ? PF_STR_FORMATION : PF_STR_LOADOUT); }

// The step that menu_run repeats for this screen. Messages requested during dispatch are shown
// after presenting, and each flag is cleared once its box returns, so a press gives one message.
void pf_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (pf_u8(LM_PF_REQ_LEADER) != 0) {
    req_ok(codeptr_far(FA_PF_MSG_SUBST), PF_MSG_LEADER, PF_MSG_LABEL);
    ds_wr8(LM_PF_REQ_LEADER, 0);
  }
  if (pf_u8(LM_PF_REQ_READY) != 0) {
    req_ok(0, PF_MSG_READY, PF_MSG_LABEL);
    ds_wr8(LM_PF_REQ_READY, 0);
  }
  // Escape ends the menu without pf_btn_cb, so the choice cell would still hold the last button.
  // After a visit to the map, for instance, the map would open again instead of the screen being
  // left.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_PF_CHOICE, PF_BACK);
}

// Ties the far code addresses that the screens and tables use to the functions here. A callback
// reached by its address needs its line in this list, and the returned number is the count of
// lines.
int preflight_codeptrs() {
  codeptr_register(PROG_LM, FA_FF_DRAW_TITLE, codeptr_thunk<ff_draw_title>);
  codeptr_register(PROG_LM, FA_FF_DRAW_SUBTITLE, codeptr_thunk<ff_draw_subtitle>);
  codeptr_register(PROG_LM, FA_FF_BTN_CB, codeptr_thunk<ff_btn_cb>);
  codeptr_register(PROG_LM, FA_FF_DRAW_ROW, codeptr_thunk<ff_draw_row>);
  codeptr_register(PROG_LM, FA_FF_FRAME, codeptr_thunk<ff_frame>);
  codeptr_register(PROG_LM, FA_PF_DRAW_WINDOW, codeptr_thunk<pf_draw_window>);
  codeptr_register(PROG_LM, FA_PF_DRAW_PLANE, codeptr_thunk<pf_draw_plane>);
  codeptr_register(PROG_LM, FA_PF_DRAW_GUNS, codeptr_thunk<pf_draw_guns>);
  codeptr_register(PROG_LM, FA_PF_LOADOUT_CB, codeptr_thunk<pf_loadout_cb>);
  codeptr_register(PROG_LM, FA_PF_DRAW_ORDNANCE, codeptr_thunk<pf_draw_ordnance>);
  codeptr_register(PROG_LM, FA_PF_DRAW_TANK, codeptr_thunk<pf_draw_tank>);
  codeptr_register(PROG_LM, FA_PF_DRAW_RANGE, codeptr_thunk<pf_draw_range>);
  codeptr_register(PROG_LM, FA_PF_DRAW_ROSTER, codeptr_thunk<pf_draw_roster>);
  codeptr_register(PROG_LM, FA_PF_FORMATION_CB, codeptr_thunk<pf_formation_cb>);
  codeptr_register(PROG_LM, FA_PF_DRAW_FORMATION, codeptr_thunk<pf_draw_formation>);
  codeptr_register(PROG_LM, FA_PF_BTN_CB, codeptr_thunk<pf_btn_cb>);
  codeptr_register(PROG_LM, FA_PF_DRAW_LABEL, codeptr_thunk<pf_draw_label>);
  codeptr_register(PROG_LM, FA_PF_DRAW_RULE, codeptr_thunk<pf_draw_rule>);
  codeptr_register(PROG_LM, FA_PF_DRAW_BG, codeptr_thunk<pf_draw_bg>);
  codeptr_register(PROG_LM, FA_PF_MSG_SUBST, codeptr_thunk<pf_msg_subst>);
  codeptr_register(PROG_LM, FA_PF_FRAME, codeptr_thunk<pf_frame>);
  return 21;
}

namespace {

// Initialising this constant runs the registration during static initialisation, before main code
// opens a screen.
[[maybe_unused]] const int preflight_codeptrs_registered = preflight_codeptrs();

// dialogs_init sets up the screen's links once.
[[maybe_unused]] const bool preflight_once = [] {
  // The set returned by the first call is put back with only pf_init changed, so the other entries
  // it carries are kept.
  shell_once_inits o = shell_once_inits_set({});
  o.pf_init = pf_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
