// The new-pilot screen (pilot_new and its callbacks) and the award
// ceremony (award_ceremony and the ceremony window's two drawing
// callbacks); the ceremony table's load is newpilot_ttms.cpp.
#include "shell/newpilot.h"

#include <cctype>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/service_side.h"
#include "campaign/shell_rng.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_files.h"
#include "gfx/gfx_driver.h"
#include "gfx/pages.h"
#include "gfx/ttm_update.h"
#include "gfx/ui_toolkit.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/choose.h"
#include "shell/draw.h"
#include "shell/drawtext.h"
#include "shell/lm_start.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/preflight.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/simshell.h"

namespace {

// Any non-zero result ends the menu loop; pilot_new returns 1 only if it finds this one at the
// end.
constexpr uint16_t NW_RESULT_CHOSEN = 1;
// Event masks: drawn once (40h), a plate with clicks (74h), drawn again
// after a choice (3).
constexpr uint8_t NW_MASK_ONCE = 0x40, NW_MASK_SLOT = 0x74, NW_MASK_REDRAW = 3;
constexpr int16_t NW_TEXT_DX = 20, NW_TEXT_DY = 8;
constexpr int16_t NW_FIRST_SLOT = NW_E_START;
constexpr int16_t NW_NAME_MAX = 15;
constexpr uint8_t NW_NO_SERVICE = 0xFF;
constexpr int16_t NW_ENTRY_PROMPT = 0;

uint8_t nw_pilot8(uint16_t field) { return ds_rd8(static_cast<uint16_t>(LM_PILOT + field)); }
void nw_pilot_wr8(uint16_t field, uint8_t v) { ds_wr8(static_cast<uint16_t>(LM_PILOT + field), v); }
void nw_pilot_wr16(uint16_t field, uint16_t v) { ds_wr16(static_cast<uint16_t>(LM_PILOT + field), v); }
uint8_t nw_service() { return nw_pilot8(PR_SERVICE); }
int8_t nw_start_choice() { return static_cast<int8_t>(ds_rd8(LM_NW_START_CHOICE)); }
far_ptr nw_entry(int16_t i) { return hs_entry(LM_NW_TABLE, i); }

// The start date of (service, start choice) as a game day. A service or a
// choice outside the 33 dates reads nothing past them: day 0.
uint16_t nw_start_day(int service, int k) {
  // Dates are three bytes each, three to a service, so service 2 with choice 1 starts at byte 21.
  // The last of the 33, service 10 with choice 2, starts at 96.
  if (service < 0 || k < 0 || k >= NW_STARTS) return 0;
  const int at = 9 * service + 3 * k;
  if (at + NW_DATE_BYTES > NW_DATES_BYTES) return 0;
  return date_make(make_far(cur_dgroup, static_cast<uint16_t>(LM_NW_DATES + at)));
}

// Rank := first rank + k, with its promotion points.
void nw_set_rank(int16_t k) {
  ds_wr8(LM_NW_RANK_CHOICE, static_cast<uint8_t>(k));
  // The choice counts from the service's first rank, not from rank 0: first rank 4 and choice 2
  // give rank 6. LM_NW_FIRST_RANK must therefore be set before, which nw_apply_service does.
  const auto rank = static_cast<int8_t>(static_cast<int8_t>(ds_rd8(LM_NW_FIRST_RANK)) + k);
  nw_pilot_wr8(PR_RANK, static_cast<uint8_t>(rank));
  nw_pilot_wr16(PR_PROMOTION, rank_points(rank));
}

// Step 1 of the loop: side, next mission day, the service's first rank.
void nw_apply_service() {
  // Derives everything that hangs on the service, so it has to run after the service or start
  // choice changes and before the screen is drawn. It also puts the rank back to the service's
  // first one.
  const uint8_t service = nw_service();
  nw_pilot_wr8(PR_SIDE, service_side(static_cast<int8_t>(service)));
  nw_pilot_wr16(PR_NEXT_DAY, nw_start_day(service, nw_start_choice()));
  const auto first = static_cast<int8_t>(rank_first(service));
  ds_wr8(LM_NW_FIRST_RANK, static_cast<uint8_t>(first));
  nw_pilot_wr8(PR_RANK, static_cast<uint8_t>(first));
  nw_pilot_wr16(PR_PROMOTION, rank_points(first));
}

// A new service: its side, its first start date, its first rank.
void nw_new_service(uint8_t service) {
  // Sets neither the next mission day nor the rank; nw_apply_service derives both on the next pass
  // of pilot_new's loop. The choices return to 0 because they index lists that belong to the old
  // service.
  nw_pilot_wr8(PR_SERVICE, service);
  nw_pilot_wr8(PR_SIDE, service_side(static_cast<int8_t>(service)));
  ds_wr8(LM_NW_START_CHOICE, 0);
  ds_wr8(LM_NW_RANK_CHOICE, 0);
}

// Copies a far text into the labels' buffer, bounded, NUL-ended.
uint16_t nw_label_text(far_ptr text) {
  // There is one buffer for all labels, so each call overwrites the text of the one before. It
  // needs NW_LABEL_MAX + 1 bytes, as the NUL may follow a full-length text.
  uint16_t n = 0;
  if (text != 0)
    for (; n < NW_LABEL_MAX; ++n) {
      const uint8_t c = far_rd8(far_add(text, n));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(LM_NW_LABEL_TEXT + n), c);
    }
  ds_wr8(static_cast<uint16_t>(LM_NW_LABEL_TEXT + n), 0);
  return LM_NW_LABEL_TEXT;
}

// The 33 start dates of set `set`. The block is cleared first: a missing
// or short file must not leave another set's dates behind.
void nw_read_dates(uint8_t set) {
  for (uint16_t i = 0; i < NW_DATES_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_NW_DATES + i), 0);
  file_read_n(LM_NW_DATES, NW_DATE_BYTES, NW_DATE_COUNT, make_name(LM_NW_DATES_BASE, set, LM_NW_DATES_EXT));
}

// The introduction: string 11 of the 53 far copies in a 300-byte buffer on
// the software stack, listed alone.
void nw_intro_setup() {
  // The strings are copied to far memory first, so the loaded set can be freed at the end and
  // leave room for the campaign set's strings. The far copies last until pilot_new frees them.
  lm_strings_load_24e3(LM_NW_INTRO_NAME);
  strings_dup_far(LM_NW_STRINGS, NW_STRING_COUNT, 0);
  // No mark is taken here: the buffer must outlive this function, and the mark in pilot_new covers
  // it.
  const uint16_t buf = stk_alloc(NW_TEXT_BYTES);
  const far_ptr intro = ds_rd32(LM_NW_INTRO_STRING);
  uint16_t n = 0;
  if (intro != 0)
    for (; n + 1 < NW_TEXT_BYTES; ++n) {
      const uint8_t c = far_rd8(far_add(intro, n));
      if (c == 0) break;
      ds_wr8(static_cast<uint16_t>(buf + n), c);
    }
  ds_wr8(static_cast<uint16_t>(buf + n), 0);
  ds_wr16(LM_NW_TEXT_LIST, buf);
  // The zero word ends the list after its single text.
  ds_wr16(static_cast<uint16_t>(LM_NW_TEXT_LIST + 2), 0);
  strings_free();
}

void nw_entries_redraw() {
  for (const int16_t e : {int16_t{1}, int16_t{2}}) far_wr8(far_add(nw_entry(e), HS_MASK), NW_MASK_REDRAW);
}

// The accepted pilot joins the roster: its seen-event list starts after
// every other pilot's, empty.
void nw_join_roster() {
  const auto count = static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT));
  uint16_t end = 0;
  // The offset is the sum of the event counts of all present pilots: counts of 3, 0 and 5 put the
  // new list at 8. It is computed before the roster count grows, so the new pilot does not count
  // itself.
  for (int16_t i = 0; i < count && i < ROSTER_MAX; ++i) end = static_cast<uint16_t>(end + far_rd8(far_add(ro_slot(i), PR_EVENT_COUNT)));
  nw_pilot_wr16(PR_EVENT_OFF, end);
  nw_pilot_wr8(PR_EVENT_COUNT, 0);
  ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(count + 1));
  // Stored last, when the event fields and the new roster count are in place.
  pilot_store();
}

}  // namespace

// Returns 1 when a pilot was accepted and 0 when the player backed out or the roster stayed full.
// The record is built directly in LM_PILOT, which is cleared first, so the pilot held there before
// is gone even after a cancel.
uint8_t pilot_new() {
  // A full roster gets one chance: the player may make room in roster_manage, and the count is
  // read again because nothing guarantees that it shrank.
  if (static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)) > ROSTER_MAX - 1) {
    roster_manage(0);
    if (static_cast<int16_t>(ds_rd16(LM_ROSTER_COUNT)) > ROSTER_MAX - 1) return 0;
  }
  for (uint16_t i = 0; i < PILOT_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(LM_PILOT + i), 0);
  // The present count serves as the new pilot's slot number, so it is taken after the roster
  // dialog, which can change it.
  nw_pilot_wr8(PR_SLOT, static_cast<uint8_t>(ds_rd16(LM_ROSTER_COUNT)));

  const uint8_t service = fly_for_choose(0);
  if (service == NW_NO_SERVICE) return 0;
  nw_pilot_wr8(PR_SERVICE, service);
  cset_scan(service, 0, CSET_NONE);
  const uint8_t set = cset_choose(1);
  nw_pilot_wr8(PR_CSET, set);
  // The three early returns all lie before the ranks, the far strings and the stack buffer are set
  // up, so they have nothing to release. A new return further down would have to go through the
  // cleanup after the loop.
  if (set == CSET_NONE) return 0;

  const StackMark mark;
  nw_read_dates(set);
  nw_intro_setup();
  ds_wr8(LM_NW_START_CHOICE, 0);
  ds_wr8(LM_NW_RANK_CHOICE, 0);
  ranks_load();
  nw_pilot_wr16(PR_SQUADRON, 0xFFFF);
  realism_load(LM_NW_REALISM_NAME, static_cast<uint16_t>(LM_PILOT + PR_REALISM));

  // The set's strings stay loaded from pass to pass and are read again only after an accept has
  // freed them. The name prompt opens by itself on the first pass alone; later the name changes
  // through its slot.
  bool strings_loaded = false, first_pass = true;
  for (;;) {
    nw_apply_service();
    if (!strings_loaded) {
      lm_strings_load_24e3(make_name(LM_NW_SET_STRINGS_BASE, set, LM_NW_SET_STRINGS_EXT));
      strings_loaded = true;
    }
    screen_show(NW_SCREEN, NW_SCREEN_STRINGS, 1);
    hs_set_table(LM_NW_TABLE, NW_ENTRIES);
    hs_focus(NW_E_ACCEPT);
    hs_draw_all();
    if (first_pass) text_entry(NW_ENTRY_PROMPT, static_cast<uint16_t>(LM_PILOT + PR_NAME), NW_NAME_MAX, 1);
    first_pass = false;
    menu_run(codeptr_far(FA_NW_FRAME));
    // The loop's result only says that the screen ended. Which action follows is in this byte,
    // written by nw_btn_cb, nw_slot_cb or nw_frame.
    const uint8_t outcome = ds_rd8(LM_NW_OUTCOME);
    if (outcome == NW_CANCELLED) {
      strings_free();
      break;
    }
    if (outcome == NW_ACCEPTED) {
      // The strings are released before the campaign choice runs. If that returns 0, the loop goes
      // on, and the cleared flag makes the next pass load them again for this screen.
      strings_free();
      strings_loaded = false;
      if (campsel_run(1) != 0) {
        nw_join_roster();
        break;
      }
    } else if (outcome == NW_SERVICE) {
      const uint8_t other = fly_for_choose(1);
      // Backing out of the service choice keeps the old service. In both cases the loop goes round
      // and rebuilds the screen.
      if (other != NW_NO_SERVICE) nw_new_service(other);
    }
  }
  // Both ways out of the loop have already freed the set's strings, so only the ranks and the far
  // copies remain.
  ranks_free();
  strings_free_far(LM_NW_STRINGS, NW_STRING_COUNT);
  return menu_get_result() == NW_RESULT_CHOSEN ? 1 : 0;
}

void nw_init() { hs_default_links(LM_NW_TABLE, NW_ENTRIES); }

void nw_frame() {
  // Steps the random generator once a frame, so its state afterwards depends on how long the
  // player stays here.
  lm_rng_next();
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  // The Esc key sets the menu result without touching the outcome byte. Without this line
  // pilot_new would act on whatever outcome an earlier pass left.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr8(LM_NW_OUTCOME, NW_CANCELLED);
}

int16_t nw_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
    // The entry's index itself becomes the outcome that pilot_new compares, so the positions of
    // these buttons in the hotspot table matter. A button other than Accept sets result 2, which
    // nw_frame then turns into NW_CANCELLED.
    ds_wr8(LM_NW_OUTCOME, static_cast<uint8_t>(i));
    menu_set_result(i == NW_E_ACCEPT ? NW_RESULT_CHOSEN : MENU_RESULT_ESC);
  }
  return clicked;
}

void nw_draw_title() {
  draw_title_bar_for(nw_service(), ds_rd16(static_cast<uint16_t>(LM_PILOT + PR_NEXT_DAY)),
                     far_off(scd_string(NW_TITLE_STRING)));
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), NW_MASK_ONCE);
}

void nw_draw_text() {
  tile_fill_rect();
  const lm_rect r = lm_cur_rect();
  // The margin applies on both sides: a rectangle at x 10, 300 wide, gives text from 30 to 290.
  flow_text_buttons(LM_NW_TABLE, NW_FIRST_SLOT, codeptr_far(FA_NW_SUBST), LM_NW_TEXT_LIST,
                    static_cast<int16_t>(r.x + NW_TEXT_DX), static_cast<int16_t>(r.y + NW_TEXT_DY),
                    static_cast<int16_t>(r.x + r.w - NW_TEXT_DX));
  draw_bottom_bar();
  far_wr8(far_add(ds_rd32(LM_HS_ENTRY), HS_MASK), NW_MASK_ONCE);
}

void nw_draw_panel() {
  tile_fill_rect();
  lm_draw_frame();
}

// Points the entry's label at the text for a letter of the introduction: a the start date, b the
// name, c the rank, d the service. The result is 0 in every case; the effect is the label written
// into the entry.
uint16_t nw_subst(int16_t letter, far_ptr entry) {
  const int service = nw_service();
  uint16_t label = 0;
  switch (letter) {
    case 'a':
      label = nw_label_text(strings_get(0, static_cast<int16_t>(NW_STR_DATES + NW_STARTS * service + nw_start_choice())));
      break;
    case 'b':
      // The name is not copied: the label points into the pilot record, so it shows what was last
      // typed.
      label = static_cast<uint16_t>(LM_PILOT + PR_NAME);
      break;
    case 'c':
      label = nw_label_text(strings_get(0, static_cast<int16_t>(NW_STR_RANKS + nw_pilot8(PR_RANK))));
      break;
    case 'd':
      label = nw_label_text(strings_get(0, static_cast<int16_t>(NW_STR_SERVICES + service)));
      break;
    default:
      return 0;
  }
  far_wr16(far_add(entry, HS_LABEL), label);
  return 0;
}

int16_t nw_slot_cb() {
  const far_ptr entry = ds_rd32(LM_HS_ENTRY);
  const auto i = static_cast<int16_t>(ds_rd16(LM_HS_INDEX));
  // The label is filled anew before each use, since the slots for date, rank and service share one
  // text buffer. Position picks the letter, NW_E_START being a, so the slots must stay consecutive
  // and in the order of nw_subst.
  nw_subst(static_cast<int16_t>('a' + i - NW_E_START), entry);
  far_wr8(far_add(entry, HS_MASK), NW_MASK_SLOT);
  const int16_t clicked = choose_entry_cb();
  if (clicked == 0) return 0;
  const uint8_t service = nw_service();
  switch (i) {
    case NW_E_START:
      // HS_WORD carries the number of choices to the list, so it is set before choose_run. The
      // list's first string is the service's own first date, three strings further on for each
      // service.
      far_wr16(far_add(entry, HS_WORD), NW_STARTS);
      choose_run(codeptr_far(FA_NW_ON_OK), nw_start_choice(), static_cast<int16_t>(NW_STR_DATES + NW_STARTS * service));
      break;
    case NW_E_NAME:
      text_entry(NW_ENTRY_PROMPT, static_cast<uint16_t>(LM_PILOT + PR_NAME), NW_NAME_MAX, 1);
      break;
    case NW_E_RANK:
      // The counts are read for services 0-10 only; a higher number gets an empty count instead of
      // a byte past them.
      far_wr16(far_add(entry, HS_WORD), service < 11 ? ds_rd8(static_cast<uint16_t>(LM_NW_RANK_COUNTS + service)) : 0);
      // The list starts at the service's first rank, which makes the chosen line the offset that
      // nw_set_rank expects.
      choose_run(codeptr_far(FA_NW_ON_OK), static_cast<int8_t>(ds_rd8(LM_NW_RANK_CHOICE)),
                 static_cast<int16_t>(static_cast<int8_t>(ds_rd8(LM_NW_FIRST_RANK)) + NW_STR_RANKS));
      break;
    case NW_E_SERVICE:
      ds_wr8(LM_NW_OUTCOME, NW_SERVICE);
      // A new service is not chosen inside this screen: the loop ends and pilot_new opens the
      // choice. The result must not be 2 here, because nw_frame would take it for Esc and
      // overwrite the outcome.
      menu_set_result(NW_RESULT_CHOSEN);
      break;
    default:
      break;
  }
  hs_restart();
  return clicked;
}

void nw_on_ok(int16_t k) {
  // The index still names the slot that opened the list, and that alone decides what k means.
  switch (static_cast<int16_t>(ds_rd16(LM_HS_INDEX))) {
    case NW_E_START:
      ds_wr8(LM_NW_START_CHOICE, static_cast<uint8_t>(k));
      nw_pilot_wr16(PR_NEXT_DAY, nw_start_day(nw_service(), k));
      break;
    case NW_E_RANK:
      nw_set_rank(k);
      break;
    case NW_E_SERVICE:
      nw_new_service(static_cast<uint8_t>(k));
      break;
    default:
      break;
  }
  nw_entries_redraw();
}

// ---- The award ceremony ----------------------------------------------------------------

void award_ceremony(int8_t side, int8_t mode, far_ptr text) {
  // Draws the window once, saves it in the background page and then plays the animations over it.
  // The title buffer lies on the stack under this mark while entry 0's label points to it, so the
  // label has no valid text after the return.
  const StackMark mark;
  const uint16_t title = stk_alloc(AW_TITLE_BYTES);
  ds_wr32(LM_AW_TEXT, text);
  far_wr16(far_add(hs_entry(LM_AW_HS_TABLE, 0), HS_LABEL), title);
  screen_show(AW_SCREEN, AW_SCREEN_STRINGS, 0);
  copy_front_to_back();
  hs_set_table(LM_AW_HS_TABLE, AW_ENTRIES);

  // The medal is a byte: the rank reached by the same flight lies in the
  // next one.
  const far_ptr from =
      mode == AW_MEDAL ? medabbr_text(static_cast<int8_t>(ds_rd8(LM_AW_MEDAL))) : scd_string(mode);
  uint16_t n = 0;
  if (from != 0)
    for (; n + 1 < AW_TITLE_BYTES; ++n) {
      const uint8_t c = far_rd8(far_add(from, n));
      if (c == 0) break;
      // Only a medal's abbreviation is put in capitals; the other modes use the screen string
      // numbered by the mode as it stands.
      ds_wr8(static_cast<uint16_t>(title + n),
             mode == AW_MEDAL ? static_cast<uint8_t>(std::toupper(c)) : c);
    }
  ds_wr8(static_cast<uint16_t>(title + n), 0);

  pages_front_to_back();
  // The window has no menu loop, so the entries' drawing callbacks are called by hand. hs_load
  // comes first because they draw by the current rectangle.
  for (int16_t i = 0; i < AW_ENTRIES; ++i) {
    hs_load(LM_AW_HS_TABLE, i);
    const far_ptr cb = far_rd32(far_add(hs_entry(LM_AW_HS_TABLE, i), HS_CALLBACK));
    if (cb != 0) codeptr_call(cb);
  }
  copy_back_to_bg();
  const far_ptr e0 = hs_entry(LM_AW_HS_TABLE, 0);
  upd_alloc_nodes(5);
  // The node copies the window from the background to the front page, 5 rows more than entry 0 is
  // high. It relies on the background copy just made, which holds the finished window.
  upd_add(static_cast<int16_t>(far_rd16(far_add(e0, HS_X))), static_cast<int16_t>(far_rd16(far_add(e0, HS_Y))),
          static_cast<int16_t>(far_rd16(far_add(e0, HS_W))), static_cast<int16_t>(far_rd16(far_add(e0, HS_H)) + 5),
          UPD_COPY, static_cast<int16_t>(drv_rd16(DRV_PAGE_BG)), static_cast<int16_t>(drv_rd16(DRV_PAGE_FRONT)), 0, 0);

  // Waits out input left from the screen before, so that it does not skip the animation at once.
  menu_flush();
  while (menu_busy() != 0) host_pump();

  // A side or mode outside the table plays nothing.
  if (side >= 0 && side < AW_SIDES && mode >= 0 && mode < AW_MODES) {
    // Records are grouped by side and then by mode; each starts with the file name, and four
    // signed words follow at AW_ARGS.
    const uint16_t rec = static_cast<uint16_t>(LM_AW_TABLE + AW_SIDE_BYTES * side + AW_REC_BYTES * mode);
    // The name is copied with its NUL: nine bytes of a file need not end.
    const uint16_t name = stk_alloc(AW_NAME_BYTES + 1);
    for (uint16_t i = 0; i < AW_NAME_BYTES; ++i) ds_wr8(static_cast<uint16_t>(name + i), ds_rd8(static_cast<uint16_t>(rec + i)));
    ds_wr8(static_cast<uint16_t>(name + AW_NAME_BYTES), 0);
    const auto arg = [rec](int k) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + AW_ARGS + 2 * k))); };
    ttm_play_file(make_name(name, -1, LM_AW_TTM_EXT), arg(0), arg(1), arg(2), arg(3),
                  codeptr_far(LM_TTM_SKIP_CHECK_FN));
    while (menu_busy() != 0) host_pump();
  }
  // The medal's own animation comes after the side's and stands outside the range check, so it
  // also plays for a side that has no record.
  if (mode == AW_MEDAL)
    ttm_play_file(LM_AW_MEDAL_TTM, -1, 0, 0, AW_MEDAL_FINAL_FRAME, codeptr_far(LM_TTM_SKIP_CHECK_FN));
}

void aw_draw_window() {
  draw_titled_panel();
  const lm_rect r = lm_cur_rect();
  // The two rivet rows are placed from opposite edges, so they stay at the sides whatever the
  // window's width.
  draw_rivets(static_cast<int16_t>(r.x + AW_RIVET_LEFT_DX), static_cast<int16_t>(r.y + AW_RIVET_DY), AW_RIVETS);
  draw_rivets(static_cast<int16_t>(r.x + r.w - AW_RIVET_RIGHT_DX), static_cast<int16_t>(r.y + AW_RIVET_DY), AW_RIVETS);
}

void aw_draw_text() {
  draw_popup_box();
  lm_font(LM_FONT_SMALL);
  // The inset changes the shared current rectangle, so the grow at the end must use the same
  // amount to restore it for later code.
  lm_rect_shrink(AW_TEXT_INSET);
  flow_setup(3, 7, 1);
  flow_text(ds_rd32(LM_AW_TEXT), 1, codeptr_far(FA_DISPLAY_SUBST));
  rect_grow(AW_TEXT_INSET);
}

int newpilot_codeptrs() {
  codeptr_register(PROG_LM, FA_NW_DRAW_PANEL, codeptr_thunk<nw_draw_panel>);
  codeptr_register(PROG_LM, FA_NW_DRAW_TITLE, codeptr_thunk<nw_draw_title>);
  codeptr_register(PROG_LM, FA_NW_BTN_CB, codeptr_thunk<nw_btn_cb>);
  codeptr_register(PROG_LM, FA_NW_ON_OK, codeptr_thunk<nw_on_ok>);
  codeptr_register(PROG_LM, FA_NW_SUBST, codeptr_thunk<nw_subst>);
  codeptr_register(PROG_LM, FA_NW_SLOT_CB, codeptr_thunk<nw_slot_cb>);
  codeptr_register(PROG_LM, FA_NW_DRAW_TEXT, codeptr_thunk<nw_draw_text>);
  codeptr_register(PROG_LM, FA_NW_FRAME, codeptr_thunk<nw_frame>);
  codeptr_register(PROG_LM, FA_AW_DRAW_WINDOW, codeptr_thunk<aw_draw_window>);
  codeptr_register(PROG_LM, FA_AW_DRAW_TEXT, codeptr_thunk<aw_draw_text>);
  return 10;
}

namespace {

[[maybe_unused]] const int newpilot_codeptrs_registered = newpilot_codeptrs();

// dialogs_init sets up the table's links and loads the ceremony table once.
[[maybe_unused]] const bool newpilot_once_inits = [] {
  // Takes out the hooks set so far, adds two and puts the whole set back, so that hooks from other
  // modules survive whichever initialiser runs first.
  shell_once_inits o = shell_once_inits_set({});
  o.nw_init = nw_init;
  o.aw_load_ttms = aw_load_ttms;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
