// The roster screen (module roster): the list of pilots with leave, delete,
// view and select buttons, in its managing mode (from the career menu,
// the new-pilot screen and the flight deck) and its picking mode (a pilot
// to fly as); its frame step with the confirmations, the restart of an
// ended career, its drawing callbacks and the requesters' text.
#include <string>

#include "campaign/calendar.h"
#include "campaign/record_table.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "gfx/pages.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/buttons.h"
#include "shell/campset.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/stand_ins.h"

namespace {

// ro_btn_cb sets this result and ro_frame looks for it; ro_frame puts 0 back to withdraw a choice
// that a check or the player refused.
constexpr uint16_t RO_RESULT_CHOSEN = 1;
// Room of a text built for a row or a requester (the shared buffer's
// 128 bytes).
constexpr size_t RO_TEXT_MAX = 127;
constexpr size_t RO_NAME_MAX = 15;
// Row layout: insignia frame and columns; title lines; colours.
constexpr int16_t RO_ROW_INSIGNIA = 16, RO_ROW_INSIGNIA_DX = 5, RO_ROW_TEXT_DX = 15, RO_ROW_DATE_DX = 120,
                  RO_ROW_STATUS_DX = 200, RO_ROW_LABEL_DX = 175;
constexpr int16_t RO_TITLE_DY1 = 5, RO_TITLE_DY2 = 15;
constexpr uint8_t RO_ENGRAVE_C1 = 0xC7, RO_ENGRAVE_C2 = 0xB1, RO_ENGRAVE_C3 = 0xC0;
constexpr int16_t RO_RIVETS = 14, RO_RIVET_DX = 4, RO_RIVET_DY = 4, RO_RIVET_RIGHT_DX = 6;
constexpr uint8_t RO_SCROLL_COL = 0xC0;
constexpr int16_t RO_SCROLL_DX = 4, RO_SCROLL_DY = 25, RO_SCROLL_W = 18, RO_SCROLL_H = 35;
constexpr int16_t RO_STATUS_GROUP = 1, RO_RANK_GROUP = 3;
constexpr uint8_t RO_MASK_DRAW = 3;

// Read afresh on each call, because roster_delete lowers the count while the screen is open.
int16_t ro_count() { return static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)); }
uint8_t ro_action() { return ds_rd8(LM_RO_ACTION); }
far_ptr ro_entry(int16_t i) { return hs_entry(LM_RO_TABLE, i); }

// The selected row when it names a pilot of the roster, else -1.
int16_t ro_selected() {
  const int16_t s = lbox_selected();
  // Both upper bounds matter: with 4 pilots, row 4 gives -1, and a count beyond the table still
  // cannot lead past the last slot.
  return s >= 0 && s < ro_count() && s < ROSTER_MAX ? s : -1;
}

// Overwrites the current pilot without storing it first, so changes not yet written with
// pilot_store are lost.
void ro_slot_to_pilot(int slot) {
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i)
    ds_wr8(static_cast<uint16_t>(LM_PILOT + i), far_rd8(far_add(ro_slot(slot), i)));
}

// A zero-terminated far text, at most n characters.
std::string ro_far_text(far_ptr s, size_t n) {
  std::string t;
  if (s == 0) return t;
  // The length is tested before the read, so at most n bytes are touched when no NUL turns up.
  for (uint16_t i = 0; t.size() < n; ++i) {
    const uint8_t c = far_rd8(far_add(s, i));
    if (c == 0) break;
    t += static_cast<char>(c);
  }
  return t;
}

// Rank name, separator and name of the pilot in slot s.
std::string ro_rank_and_name(int16_t s, uint16_t separator) {
  const far_ptr p = ro_slot(s);
  std::string t = ro_far_text(strings_get(RO_RANK_GROUP, far_rd8(far_add(p, PR_RANK))), RO_TEXT_MAX);
  t += ro_far_text(make_far(cur_dgroup, separator), RO_TEXT_MAX);
  t += ro_far_text(far_add(p, PR_NAME), RO_NAME_MAX);
  // Rank and separator may each bring 127 characters, so the sum is cut again; with its NUL the
  // text then fills at most 128 bytes.
  if (t.size() > RO_TEXT_MAX) t.resize(RO_TEXT_MAX);
  return t;
}

void ro_put_text(uint16_t at, const std::string& t) {
  // The loop runs one step past the text to write the NUL, so the target needs size + 1 bytes.
  for (size_t i = 0; i <= t.size(); ++i)
    ds_wr8(static_cast<uint16_t>(at + i), i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
}

// The text on the data-segment stack (released by the caller's mark).
uint16_t ro_stack_text(const std::string& t) {
  const uint16_t at = stk_alloc(static_cast<uint32_t>(t.size() + 1));
  ro_put_text(at, t);
  return at;
}

void ro_sprite(uint16_t frame, int x, int y) {
  if (frame != 0) gfx_sprite_flip(frame, static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

// Needed again whenever the count changes. It also comes before ro_open, whose background callback
// asks the list box for the selected pilot.
void ro_list_setup() {
  lbox_setup(0, 0, ro_count(), RO_ROWS, 0, codeptr_far(FA_RO_DRAW_ROW));
  lbox_bind(LM_RO_TABLE, RO_LIST, RO_UP);
}

// The last argument defers the palette: screen_open hands it over as pending instead of flipping
// the page and setting it at once.
void ro_open() { screen_open(RO_SCREEN, codeptr_far(FA_RO_DRAW_BG), RO_STRINGS_BYTES, 1); }

// The three values go to entries 9, 10 and 11, that is leave, delete and view; the select button
// keeps its x.
void ro_set_x(const int16_t (&x)[3]) {
  for (int i = 0; i < 3; ++i) far_wr16(far_add(ro_entry(static_cast<int16_t>(RO_LEAVE + i)), HS_X), static_cast<uint16_t>(x[i]));
}

// Action 10 after the frame step confirmed it: what roster_run returns,
// or -1 when the roster goes on.
int ro_after_delete(int16_t s, uint8_t return_after_delete) {
  roster_delete(s);
  // An empty roster ends the screen in both modes, before a list of no rows is set up.
  if (ro_count() == 0) return 0;
  ro_list_setup();
  far_wr8(far_add(ro_entry(RO_LIST), HS_MASK), RO_MASK_DRAW);
  pages_bg_to_back();
  const far_ptr del = ro_entry(RO_DELETE);
  // The button's x and width come from the table because the two modes place it differently: x 228
  // when managing, 85 when picking.
  gfx_copy_rect(static_cast<int16_t>(far_rd16(far_add(del, HS_X))), RO_RESTORE_Y,
                static_cast<int16_t>(far_rd16(far_add(del, HS_W))), RO_RESTORE_H);
  // Managing passes 1, so roster_run returns after one deletion; picking passes 0 and stays in its
  // loop.
  return return_after_delete != 0 ? 1 : -1;
}

// Action 12's checks on the pilot chosen: an ended career may restart in
// a campaign set; a dismissed or killed pilot cannot fly.
void ro_frame_select() {
  const int16_t s = ro_selected();
  if (s < 0) {
    menu_set_result(0);
    return;
  }
  // The copy comes before the checks because they, and later the select case of roster_run, work
  // on the current pilot's record. A pilot refused below therefore still remains there.
  ro_slot_to_pilot(s);
  switch (ds_rd8(LM_PILOT + PR_STATUS)) {
    case PS_OUT: {
      const auto service = static_cast<int16_t>(ds_rd8(LM_PILOT + PR_SERVICE));
      if (cset_scan(service, ds_rd16(LM_PILOT + PR_CUR_DAY), CSET_NONE) == 0) {
        req_ok(codeptr_far(FA_RO_SUBST), RO_MSG_NO_SET, RO_LABEL_OK);
        menu_set_result(0);
        break;
      }
      // The answer 0 stands for the first label, here keeping the career as it ended.
      if (req_yes_no_wide(codeptr_far(FA_RO_SUBST), RO_MSG_RESTART, RO_LABEL_KEEP, RO_LABEL_RESTART) == 0) {
        menu_set_result(0);
        break;
      }
      // A cancelled choice leaves the set screen's result 2: the Esc rule
      // below leaves, and the roster opens again.
      const uint8_t set = cset_choose(0);
      // The flag makes the leave case of roster_run open the roster again instead of returning 0.
      if (set == CSET_NONE) {
        ds_wr8(LM_RO_REOPEN, 1);
        break;
      }
      // The restart changes only the current pilot's record here; pilot_store in roster_run then
      // carries it into the roster slot.
      ds_wr8(LM_PILOT + PR_STATUS, PS_ACTIVE);
      ds_wr8(LM_PILOT + PR_CSET, set);
      ds_wr16(LM_PILOT + PR_CAMPAIGN, 0xFFFF);
      best_career_remove();
      break;
    }
    case PS_DISMISSED:
    case PS_KILLED:
      req_ok(codeptr_far(FA_RO_SUBST), RO_MSG_ENDED, RO_LABEL_OK);
      menu_set_result(0);
      break;
    default:
      break;
  }
}

}  // namespace

// Both modes share one hotspot table, so each sets the button positions, the select button's mask
// and flags, and the links that the other may have changed. With a current pilot, the record is
// reloaded from its slot at the end, so it must have been stored before the call.
uint8_t roster_manage(uint8_t have_current) {
  lm_strings_load_24e3(make_name(LM_RO_STR_MANAGE_BASE, -1, LM_RO_STR_MANAGE_EXT));
  // Taken before roster_run, since viewing a pilot replaces the record this slot number is read
  // from.
  ds_wr8(LM_RO_CURRENT, have_current != 0 ? ds_rd8(LM_PILOT + PR_SLOT) : static_cast<uint8_t>(RO_NO_PILOT));
  ds_wr16(LM_RO_TITLES, LM_RO_TITLES_MANAGE);
  ro_set_x(RO_MANAGE_X);
  const far_ptr select = ro_entry(RO_SELECT);
  far_wr8(far_add(select, HS_MASK), 0);
  far_wr8(far_add(select, HS_FLAGS), 0);
  ds_wr8(LM_RO_ACTION, RO_DELETE);
  // The managing mode's own neighbour links.
  uint16_t word = LM_RO_LINKS;
  // The order of RO_LINKED must match the word table: entry 7 takes the words at 0x0E5D to 0x0E63,
  // entry 8 starts at 0x0E65, and entry 11 comes before entry 10.
  for (const int16_t e : RO_LINKED)
    for (uint16_t d = 0; d < 4; ++d, word = static_cast<uint16_t>(word + 2))
      far_wr8(far_add(ro_entry(e), HS_LINKS + d), static_cast<uint8_t>(ds_rd16(word)));
  const uint8_t r = roster_run(1);
  if (have_current != 0) {
    // Read back rather than remembered, because roster_delete moves it: with the current pilot in
    // slot 5, deleting slot 2 leaves 4 here.
    const auto slot = static_cast<int8_t>(ds_rd8(LM_RO_CURRENT));
    if (slot >= 0 && slot < ro_count()) ro_slot_to_pilot(slot);
  }
  strings_free();
  return r;
}

uint8_t roster_pick() {
  squad_open();
  lm_strings_load_24e3(make_name(LM_RO_STR_PICK_BASE, -1, LM_RO_STR_PICK_EXT));
  // With -1 no row matches the current pilot in ro_frame, so each pilot can be deleted in this
  // mode.
  ds_wr8(LM_RO_CURRENT, static_cast<uint8_t>(RO_NO_PILOT));
  ds_wr16(LM_RO_TITLES, LM_RO_TITLES_PICK);
  ro_set_x(RO_PICK_X);
  const far_ptr select = ro_entry(RO_SELECT);
  far_wr8(far_add(select, HS_MASK), RO_SELECT_MASK);
  far_wr8(far_add(select, HS_FLAGS), RO_SELECT_FLAGS);
  ds_wr8(LM_RO_ACTION, RO_SELECT);
  // Replaces the links that an earlier roster_manage may have left in the shared table.
  hs_default_links(LM_RO_TABLE, RO_ENTRIES);
  const uint8_t r = roster_run(0);
  strings_free();
  squad_close();
  return r;
}

// Returns 0 on leaving or when the last pilot is deleted, and 1 after a selection or, if
// return_after_delete is set, after a deletion. The caller loads the strings and sets the mode's
// table and first action beforehand, and frees the strings afterwards.
uint8_t roster_run(uint8_t return_after_delete) {
  ro_list_setup();
  ro_open();
  for (;;) {
    hs_set_table(LM_RO_TABLE, RO_ENTRIES);
    // Focus goes to the button last chosen, or on the first pass to the one the mode has preset.
    hs_focus(ro_action());
    hs_draw_all();
    menu_run(codeptr_far(FA_RO_FRAME));
    ui_busy();
    switch (ro_action()) {
      case RO_LEAVE:
        if (ds_rd8(LM_RO_REOPEN) == 0) return 0;
        ro_list_setup();
        ro_open();
        // Cleared once used, so that the next leave really returns.
        ds_wr8(LM_RO_REOPEN, 0);
        break;
      case RO_DELETE: {
        const int16_t s = ro_selected();
        if (s < 0) break;
        const int r = ro_after_delete(s, return_after_delete);
        if (r >= 0) return static_cast<uint8_t>(r);
        break;
      }
      case RO_VIEW: {
        const int16_t s = ro_selected();
        if (s < 0) break;
        ro_slot_to_pilot(s);
        if (static_cast<int8_t>(ds_rd8(LM_PILOT + PR_SLOT)) < 0) break;
        // The roster's strings make way for the record screen and are loaded again after it; the
        // callers' strings_free relies on a set being loaded.
        strings_free();
        pilot_record();
        lm_strings_load_24e3(make_name(LM_RO_STR_VIEW_BASE, -1, LM_RO_STR_VIEW_EXT));
        ro_open();
        break;
      }
      case RO_SELECT:
        // No copy from the slot here: ro_frame_select has already filled the current pilot, and
        // copying again would undo a restarted career.
        module_set_active(ds_rd8(LM_PILOT + PR_CSET));
        pilot_store();
        return 1;
      default:
        break;
    }
  }
}

int16_t ro_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    // The index of the clicked hotspot becomes the action, which is why the action constants equal
    // the table's entry numbers 9 to 12.
    ds_wr8(LM_RO_ACTION, static_cast<uint8_t>(ds_rd16(LM_HS_INDEX)));
    menu_set_result(RO_RESULT_CHOSEN);
  }
  return clicked;
}

void ro_draw_window() {
  tile_fill_rect();
  draw_bevel_box();
  const lm_rect r = lm_cur_rect();
  draw_rivets(static_cast<int16_t>(r.x + RO_RIVET_DX), static_cast<int16_t>(r.y + RO_RIVET_DY), RO_RIVETS);
  // Measured from the right edge: a window at x 10 and 200 wide has its rivet columns at x 14 and
  // 204.
  draw_rivets(static_cast<int16_t>(r.x + r.w - RO_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + RO_RIVET_DY), RO_RIVETS);
}

void ro_draw_scroll() {
  draw_bevel_box();
  const lm_rect r = lm_cur_rect();
  lm_fill(RO_SCROLL_COL, r.x + RO_SCROLL_DX, r.y + RO_SCROLL_DY, RO_SCROLL_W, RO_SCROLL_H);
}

void ro_draw_title() {
  const lm_rect r = lm_cur_rect();
  const uint16_t table = ds_rd16(LM_RO_TITLES);
  int16_t y = static_cast<int16_t>(r.y + RO_TITLE_DY1);
  for (uint16_t i = 0; i < 2; ++i, y = static_cast<int16_t>(y + RO_TITLE_DY2)) {
    const auto id = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(table + 2 * i)));
    // An index of 0 leaves the line blank; y still advances, so a second title keeps its place 20
    // below the top.
    if (id == 0) continue;
    const uint16_t text = far_off(scd_string(id));
    text_engrave(text, RO_ENGRAVE_C1, RO_ENGRAVE_C2, RO_ENGRAVE_C3, lm_text_center_x(text, r.x, r.w), y);
  }
}

void ro_draw_header() {
  const lm_rect r = lm_cur_rect();
  const uint16_t word = far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD));
  // The entry's word picks the header: word 2 reads 0x0E5B. Words 0 to 2 are the range, as the
  // link table starts at 0x0E5D.
  const auto id = static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(LM_RO_HEADERS + 2 * word)));
  text_engrave(far_off(scd_string(id)), RO_ENGRAVE_C1, RO_ENGRAVE_C2, RO_ENGRAVE_C3, r.x, r.y);
}

void ro_draw_row(int16_t row, int16_t y) {
  // The list has 15 rows but the roster fewer slots, so a row without a pilot draws nothing.
  if (row < 0 || row >= ro_count() || row >= ROSTER_MAX) return;
  // Releases the row's texts and date buffer on return; without it each drawn row would use up
  // more of the data-segment stack.
  StackMark mark;
  const lm_rect r = lm_cur_rect();
  const far_ptr p = ro_slot(row);
  ro_sprite(lm_set_frame(ds_rd16(LM_INSIGNIA_SET), RO_ROW_INSIGNIA + far_rd8(far_add(p, PR_SIDE))),
            r.x + RO_ROW_INSIGNIA_DX, y);
  gfx_text(ro_stack_text(ro_rank_and_name(row, LM_RO_ROW_SEP)), static_cast<int16_t>(r.x + RO_ROW_TEXT_DX), y);
  const uint16_t date = stk_alloc(32);
  gfx_text_far(date_text_short(far_rd16(far_add(p, PR_CUR_DAY)), date), static_cast<int16_t>(r.x + RO_ROW_DATE_DX), y);
  const uint8_t status = far_rd8(far_add(p, PR_STATUS));
  // An active pilot shows the label of his record, which pilot_backup fills in; the others show
  // their career state, further right.
  if (status != PS_ACTIVE) {
    gfx_text(ro_stack_text(ro_far_text(strings_get(RO_STATUS_GROUP, status), RO_TEXT_MAX)),
             static_cast<int16_t>(r.x + RO_ROW_STATUS_DX), y);
  } else {
    gfx_text(ro_stack_text(ro_far_text(far_add(p, PR_LABEL), RO_NAME_MAX)), static_cast<int16_t>(r.x + RO_ROW_LABEL_DX),
             y);
  }
}

// Supplies the pilot's name to the requesters, whatever letter is asked for. The text lies in one
// fixed buffer, so the next call overwrites it; with no selection it is empty.
far_ptr ro_subst(int16_t) {
  const int16_t s = ro_selected();
  ro_put_text(LM_RO_SUBST_BUF, s < 0 ? std::string() : ro_rank_and_name(s, LM_RO_SUBST_SEP));
  return make_far(cur_dgroup, LM_RO_SUBST_BUF);
}

void ro_frame() {
  // Dispatching comes first, so a button clicked in this frame has set the action and the result
  // before they are checked below.
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  if (menu_get_result() == RO_RESULT_CHOSEN) {
    if (ro_action() == RO_DELETE) {
      const int16_t s = ro_selected();
      if (s < 0) {
        menu_set_result(0);
      } else if (s == static_cast<int8_t>(ds_rd8(LM_RO_CURRENT))) {
        // The current pilot cannot be deleted.
        req_ok(codeptr_far(FA_RO_SUBST), RO_MSG_CURRENT, -1);
        menu_set_result(0);
      } else if (req_yes_no(codeptr_far(FA_RO_SUBST), RO_MSG_DELETE, RO_LABEL_NO, RO_LABEL_YES) == 0) {
        menu_set_result(0);
      }
    } else if (ro_action() == RO_SELECT) {
      ro_frame_select();
    }
  }
  // Tested last, so that it also catches the result left by a cancelled set choice, and it
  // replaces whatever action was chosen.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_RO_ACTION, RO_LEAVE);
}

void ro_draw_bg() {
  screen_clear_panel();
  const int16_t s = ro_selected();
  // Without a selection the title bar takes service and date from slot 0.
  const far_ptr p = ro_slot(s < 0 ? 0 : s);
  draw_title_bar_for(far_rd8(far_add(p, PR_SERVICE)), far_rd16(far_add(p, PR_CUR_DAY)),
                     far_off(scd_string(RO_TITLE_STRING)));
}

int roster_codeptrs() {
  codeptr_register(PROG_LM, FA_RO_BTN_CB, codeptr_thunk<ro_btn_cb>);
  codeptr_register(PROG_LM, FA_RO_DRAW_WINDOW, codeptr_thunk<ro_draw_window>);
  codeptr_register(PROG_LM, FA_RO_DRAW_SCROLL, codeptr_thunk<ro_draw_scroll>);
  codeptr_register(PROG_LM, FA_RO_DRAW_TITLE, codeptr_thunk<ro_draw_title>);
  codeptr_register(PROG_LM, FA_RO_DRAW_HEADER, codeptr_thunk<ro_draw_header>);
  codeptr_register(PROG_LM, FA_RO_DRAW_ROW, codeptr_thunk<ro_draw_row>);
  codeptr_register(PROG_LM, FA_RO_SUBST, codeptr_thunk<ro_subst>);
  codeptr_register(PROG_LM, FA_RO_FRAME, codeptr_thunk<ro_frame>);
  codeptr_register(PROG_LM, FA_RO_DRAW_BG, codeptr_thunk<ro_draw_bg>);
  // Must match the number of registrations above.
  return 9;
}

namespace {

// Runs during static initialisation, so the callbacks are registered without an explicit call.
[[maybe_unused]] const int roster_codeptrs_registered = roster_codeptrs();

// The shell's exit path stores the current pilot through the services
// table.
[[maybe_unused]] const bool roster_services = [] {
  // Setting an empty table hands back the present one; it is put back with one field changed,
  // which keeps the services other modules have entered.
  shell_services t = shell_services_set({});
  t.pilot_store = pilot_store;
  shell_services_set(t);
  return true;
}();

}  // namespace
