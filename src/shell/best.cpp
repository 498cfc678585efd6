// The mission shell's lists of honour (module best): the one insertion of
// both lists, the career's entry and removal, the mission's entry after its
// debriefing, the two screens with their loop, callbacks and the "%"
// routine of the place message.
#include "shell/best.h"

#include <algorithm>

#include "campaign/aircraft.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/service_side.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_printf.h"
#include "dos/shell_files.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_text.h"
#include "shell/alert.h"
#include "shell/buttons.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/listbox.h"
#include "shell/menu.h"
#include "shell/missdebr.h"
#include "shell/once.h"
#include "shell/pilot_record.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace {

// The longest name copied from a record or typed: 15 characters.
constexpr uint16_t BST_NAME_CHARS = 15;
// Room for a decimal i32 and its NUL.
constexpr uint16_t BST_NUMBER_BYTES = 12;
// The longest far text (a service or aircraft name) drawn in a row.
constexpr uint16_t BST_TEXT_CHARS = 40;

// best_careers and best_missions set this flag before best_run. It decides which record layout the
// entry, key and side helpers use, so a drawing callback must not run before it is set. The insert
// and remove functions name their list directly and do not read it.
bool bst_careers() { return ds_rd8(LM_BEST_SHOWS_CAREERS) != 0; }

// The index is not checked here, so callers keep it within 0..9. Entries lie packed: with 55-byte
// mission records, entry 3 starts 165 bytes into the list.
far_ptr bst_entry(int16_t i) {
  return bst_careers() ? far_add(LM_BEST_CAREERS, static_cast<uint32_t>(PILOT_REC_BYTES * i))
                       : far_add(LM_BEST_MISSIONS, static_cast<uint32_t>(BEST_MISSION_REC_BYTES * i));
}

// The sort key and the side of an entry of the list shown.
int32_t bst_key(far_ptr e) { return static_cast<int32_t>(far_rd32(far_add(e, bst_careers() ? PR_SCORE : BM_KEY))); }
// Callers add the side to a base frame number to pick the insignia, 8 for the header and 16 for a
// row.
uint8_t bst_side(far_ptr e) { return far_rd8(far_add(e, bst_careers() ? PR_SIDE : BM_SIDE)); }

// A near copy (on the data-segment stack) of at most max characters of a
// far text, NUL-terminated: names from the player's files may lack their
// NUL inside the field.
uint16_t bst_near_copy(far_ptr s, uint16_t max) {
  // The buffer is handed back to the caller, so no StackMark is held here. The caller holds one in
  // its own scope, as best_draw_header and best_draw_row do.
  const uint16_t buf = stk_alloc(uint32_t{max} + 1);
  uint16_t n = 0;
  // The bound is tested before the read, so nothing past max characters is touched. n ends at max
  // at the latest, which puts the NUL in the extra byte allocated above.
  for (; n < max; ++n) {
    const uint8_t c = far_rd8(far_add(s, n));
    if (c == 0) break;
    ds_wr8(static_cast<uint16_t>(buf + n), c);
  }
  ds_wr8(static_cast<uint16_t>(buf + n), 0);
  return buf;
}

// A 16-byte name field := at most 15 characters of the text, the rest NUL.
void bst_put_name(far_ptr field, far_ptr text) {
  // Once the NUL is met the source is not read again, but the loop still fills the field, so no
  // letters of an earlier name stay behind it. "Bob" gives 3 letters and 13 NULs; a text of 20
  // letters gives 15 letters and the NUL at k = 15.
  bool ended = false;
  for (uint16_t k = 0; k <= BST_NAME_CHARS; ++k) {
    const uint8_t c = ended || k == BST_NAME_CHARS ? uint8_t{0} : far_rd8(far_add(text, k));
    if (c == 0) ended = true;
    far_wr8(far_add(field, k), c);
  }
}

// Gives a near cell a far address, so that the one far copy below serves both the data segment and
// the far lists.
far_ptr bst_ds(uint16_t off) { return make_far(cur_dgroup, off); }

// Copies upward from the first byte. Source and destination must not overlap with the destination
// higher up; list moves meet this because they go between whole record places.
void bst_copy(far_ptr dst, far_ptr src, uint16_t n) {
  for (uint16_t k = 0; k < n; ++k) far_wr8(far_add(dst, k), far_rd8(far_add(src, k)));
}

// The screen string i as the near text the drawing routines take.
uint16_t bst_scd(int16_t i) { return far_off(scd_string(i)); }

// A best mission brought back into the hand-off and result records and the
// current pilot, for its debriefing.
void bst_restore_mission(far_ptr e) {
  // Reverses what best_mission_insert stored: a field added to one of the two has to be added to
  // the other, or the debriefing shows a value left from another flight.
  const uint16_t hand = layout_var(G_sim_in), res = layout_var(G_sim_out);
  const auto b = [e](uint16_t at) { return far_rd8(far_add(e, at)); };
  const auto w = [e](uint16_t at) { return far_rd16(far_add(e, at)); };
  // The day is the one value that goes into the current pilot. The entry's name, rank, side and
  // aircraft are not written back.
  ds_wr16(static_cast<uint16_t>(LM_PILOT + PR_NEXT_DAY), w(BM_DAY));
  ds_wr8(static_cast<uint16_t>(hand + SIN_LAUNCH), b(BM_KIND));
  ds_wr8(static_cast<uint16_t>(hand + SIN_TYPE), b(BM_TYPE));
  ds_wr8(static_cast<uint16_t>(hand + SIN_BYTE_3), b(BM_HANDOFF_3));
  ds_wr8(static_cast<uint16_t>(hand + SIN_SERVICE), b(BM_SERVICE));
  ds_wr8(static_cast<uint16_t>(hand + SIN_ENEMY), b(BM_ENEMY));
  ds_wr16(static_cast<uint16_t>(res + RES_OUTCOME), w(BM_OUTCOME));
  ds_wr16(static_cast<uint16_t>(res + RES_LOST), w(BM_LOST));
  // Each target group is four words, so k steps the offsets by 0, 2, 4 and 6 bytes.
  for (uint16_t k = 0; k < 4; ++k) {
    ds_wr16(static_cast<uint16_t>(res + RES_OWN_TARGETS + 2 * k), w(static_cast<uint16_t>(BM_OWN + 2 * k)));
    ds_wr16(static_cast<uint16_t>(res + RES_FLT_TARGETS + 2 * k), w(static_cast<uint16_t>(BM_FLIGHT + 2 * k)));
  }
  ds_wr16(static_cast<uint16_t>(res + RES_KILL_POINTS), w(BM_KILL_POINTS));
  ds_wr16(static_cast<uint16_t>(res + RES_SCORE), w(BM_SCORE));
}

// The name of a mission flown outside a career: typed by the player into
// a field that starts with the default name.
void bst_ask_name(far_ptr field) {
  StackMark mark;
  // The default name is copied as 20 raw bytes, so a further byte is kept for a NUL in case the
  // field is full.
  const uint16_t buf = stk_alloc(BEST_DEFAULT_NAME_BYTES + 1);
  for (uint16_t k = 0; k < BEST_DEFAULT_NAME_BYTES; ++k)
    ds_wr8(static_cast<uint16_t>(buf + k), ds_rd8(static_cast<uint16_t>(LM_BEST_DEFAULT_NAME + k)));
  ds_wr8(static_cast<uint16_t>(buf + BEST_DEFAULT_NAME_BYTES), 0);
  // The dialog edits buf in place and its return value is not used: whatever buf holds afterwards
  // becomes the name, cut to 15 characters by bst_put_name.
  text_entry(BEST_NAME_PROMPT, buf, BEST_NAME_MAX, 1);
  bst_put_name(field, bst_ds(buf));
}

}  // namespace

// ---- The lists ----------------------------------------------------------------------

int16_t best_list_make_room(far_ptr list, uint16_t count_cell, uint16_t size, uint16_t key_at, int32_t key) {
  // The count is read as signed, so a value such as 0xFFFF becomes -1 and is raised to 0 instead
  // of being cut to 10.
  int16_t n = static_cast<int16_t>(ds_rd16(count_cell));
  // A count outside 0..10 (a damaged file's) is taken as the nearest bound.
  if (n < 0) n = 0;
  if (n > BEST_LIST_MAX) n = BEST_LIST_MAX;
  const auto at = [list, size](int16_t i) { return far_add(list, static_cast<uint32_t>(size * i)); };
  // Stops at the first entry with a lower key. With keys 900, 700, 700, 400 and a new 700, i ends
  // at 3 and only the 400 has to move. Keys compare as signed, so negative scores sort below zero.
  int16_t i = 0;
  while (i < n && static_cast<int32_t>(far_rd32(far_add(at(i), key_at))) >= key) ++i;
  // i reaches 10 only when the list is full and no key is lower, and the return comes before any
  // write. With fewer than ten entries i is at most 9, so even the lowest key gets a place.
  if (i > BEST_LIST_MAX - 1) return -1;
  // Runs from the bottom up so that each entry is copied before its place is overwritten. Places
  // beyond the old count are skipped: with n = 4 and i = 3, only j = 4 copies anything.
  for (int16_t j = BEST_LIST_MAX - 1; j > i; --j)
    if (j - 1 < n) bst_copy(at(j), at(static_cast<int16_t>(j - 1)), size);
  // A full list stays at 10, its last entry having been overwritten by the move. The write below
  // also stores the corrected count if the cell was out of range.
  if (n <= BEST_LIST_MAX - 1) ++n;
  ds_wr16(count_cell, static_cast<uint16_t>(n));
  return i;
}

// Takes the career from LM_PILOT as it stands, so the score must be final before the call. It is
// also entered in the shell's service table at the end of the file.
void best_career_insert() {
  const auto key = static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(LM_PILOT + PR_SCORE)));
  const int16_t i = best_list_make_room(LM_BEST_CAREERS, LM_BEST_CAREERS_COUNT, PILOT_REC_BYTES, PR_SCORE, key);
  if (i < 0) return;
  // The place still holds the entry that was there before the move, so the whole record is
  // replaced, not single fields.
  bst_copy(far_add(LM_BEST_CAREERS, static_cast<uint32_t>(PILOT_REC_BYTES * i)), bst_ds(LM_PILOT), PILOT_REC_BYTES);
}

// Finds the career by its values, because a list entry holds no link to the pilot it was copied
// from. LM_PILOT must therefore still hold the values the entry was made with.
void best_career_remove() {
  const auto pilot = [](uint16_t at) { return static_cast<uint16_t>(LM_PILOT + at); };
  const auto entry = [](int16_t j, uint16_t at) {
    return far_add(LM_BEST_CAREERS, static_cast<uint32_t>(PILOT_REC_BYTES * j + at));
  };
  auto n = static_cast<int16_t>(ds_rd16(LM_BEST_CAREERS_COUNT));
  // Only the upper bound matters here: a negative count skips the loop and is stored as 0 at the
  // end.
  if (n > BEST_LIST_MAX) n = BEST_LIST_MAX;
  for (int16_t j = 0; j < n; ++j) {
    // All five values must agree; the name is not compared. The score is tested for equality only,
    // so it needs no signed reading.
    const bool match = far_rd32(entry(j, PR_SCORE)) == ds_rd32(pilot(PR_SCORE)) &&
                       far_rd8(entry(j, PR_SERVICE)) == ds_rd8(pilot(PR_SERVICE)) &&
                       far_rd8(entry(j, PR_RANK)) == ds_rd8(pilot(PR_RANK)) &&
                       far_rd16(entry(j, PR_MISSIONS)) == ds_rd16(pilot(PR_MISSIONS)) &&
                       far_rd16(entry(j, PR_NEXT_DAY)) == ds_rd16(pilot(PR_NEXT_DAY));
    if (!match) continue;
    // Runs upward because entries move toward the front, each place being read before it is
    // overwritten. With n = 4 and j = 1, places 2 and 3 move to 1 and 2, and n becomes 3.
    for (int16_t k = j; k + 1 < n; ++k)
      bst_copy(entry(k, 0), entry(static_cast<int16_t>(k + 1), 0), PILOT_REC_BYTES);
    // One place less for every entry taken out, so that no stale copy of a
    // removed entry stays at the end of the list. The scan goes on with the
    // next place.
    --n;
  }
  ds_wr16(LM_BEST_CAREERS_COUNT, static_cast<uint16_t>(n < 0 ? 0 : n));
}

void best_mission_insert() {
  const uint16_t hand = layout_var(G_sim_in), res = layout_var(G_sim_out);
  const auto hb = [hand](uint16_t at) { return ds_rd8(static_cast<uint16_t>(hand + at)); };
  const auto rw = [res](uint16_t at) { return ds_rd16(static_cast<uint16_t>(res + at)); };
  // The score word is widened with its sign, so 0xFFF6 sorts as -10 and not as 65526.
  const int32_t key = static_cast<int16_t>(rw(RES_SCORE));
  // The count is raised and the later entries are moved already here, before the new entry exists.
  // From this point the function must run through to the final copy, or place i keeps a duplicate
  // of its old entry.
  const int16_t i =
      best_list_make_room(LM_BEST_MISSIONS, LM_BEST_MISSIONS_COUNT, BEST_MISSION_REC_BYTES, BM_KEY, key);
  if (i < 0) return;
  // Stored before the requester opens, because best_rank_subst reads this cell when the message
  // text is filled in. Place 0 of the list is shown as 1.
  ds_wr8(LM_BEST_PLACE, static_cast<uint8_t>(i + 1));
  req_ok(codeptr_far(FA_BEST_RANK_SUBST), BEST_MSG_PLACE, BEST_MSG_LABEL);

  // The entry is built in its own cell and copied to the list in one piece at the end, so the list
  // does not hold a half-filled record while the name is being typed.
  const far_ptr e = bst_ds(LM_BEST_ENTRY);
  const auto put8 = [e](uint16_t at, uint8_t v) { far_wr8(far_add(e, at), v); };
  const auto put16 = [e](uint16_t at, uint16_t v) { far_wr16(far_add(e, at), v); };
  const uint8_t service = hb(SIN_SERVICE);
  // Launch kind 1 takes the person's data from the pilot record. Any other kind asks for a name
  // and derives side and rank from the service flown.
  if (hb(SIN_LAUNCH) == 1) {
    const auto pilot = [](uint16_t at) { return static_cast<uint16_t>(LM_PILOT + at); };
    bst_put_name(far_add(e, BM_NAME), bst_ds(LM_PILOT));
    put16(BM_AIRCRAFT, ds_rd16(pilot(PR_AIRCRAFT)));
    put8(BM_SIDE, ds_rd8(pilot(PR_SIDE)));
    put8(BM_RANK, ds_rd8(pilot(PR_RANK)));
    put16(BM_DAY, ds_rd16(pilot(PR_NEXT_DAY)));
  } else {
    bst_ask_name(far_add(e, BM_NAME));
    put16(BM_AIRCRAFT, ds_rd16(static_cast<uint16_t>(hand + SIN_AIRCRAFT)));
    put8(BM_SIDE, service_side(static_cast<int8_t>(service)));
    // The rank table is needed for rank_last alone, so it is loaded and released around that one
    // call.
    ranks_load();
    put8(BM_RANK, static_cast<uint8_t>(rank_last(service)));
    ranks_free();
    put16(BM_DAY, 0);
  }
  put8(BM_SERVICE, service);
  // The key is kept as 32 bits for the sorting, while BM_SCORE below keeps the original word for
  // the debriefing.
  far_wr32(far_add(e, BM_KEY), static_cast<uint32_t>(key));
  put16(BM_KILL_POINTS, rw(RES_KILL_POINTS));
  put16(BM_SCORE, rw(RES_SCORE));
  put16(BM_LOST, rw(RES_LOST));
  for (uint16_t k = 0; k < 4; ++k) {
    put16(static_cast<uint16_t>(BM_OWN + 2 * k), rw(static_cast<uint16_t>(RES_OWN_TARGETS + 2 * k)));
    put16(static_cast<uint16_t>(BM_FLIGHT + 2 * k), rw(static_cast<uint16_t>(RES_FLT_TARGETS + 2 * k)));
  }
  put16(BM_OUTCOME, rw(RES_OUTCOME));
  put8(BM_ENEMY, hb(SIN_ENEMY));
  put8(BM_KIND, hb(SIN_LAUNCH));
  put8(BM_TYPE, hb(SIN_TYPE));
  put8(BM_HANDOFF_3, hb(SIN_BYTE_3));
  bst_copy(far_add(LM_BEST_MISSIONS, static_cast<uint32_t>(BEST_MISSION_REC_BYTES * i)), e, BEST_MISSION_REC_BYTES);
}

// ---- The screens ---------------------------------------------------------------------

void best_careers() {
  // The flag comes first, since best_run and its callbacks read it. The count is read once here,
  // and best_run keeps that value for the whole visit.
  ds_wr8(LM_BEST_SHOWS_CAREERS, 1);
  squad_open();
  best_run(static_cast<int16_t>(ds_rd16(LM_BEST_CAREERS_COUNT)));
  squad_close();
}

void best_missions() {
  ds_wr8(LM_BEST_SHOWS_CAREERS, 0);
  // Stays open across the whole loop, in which best_draw_row calls ac_name for the mission rows.
  air_open();
  best_run(static_cast<int16_t>(ds_rd16(LM_BEST_MISSIONS_COUNT)));
  air_close();
}

// Each turn sets up the strings, list box and hotspots anew, because a viewed record or debriefing
// puts its own screen in their place. The loop ends only with the leave choice.
void best_run(int16_t count) {
  // A count outside 0..10 (a damaged list's) is taken as the nearest bound:
  // the list box offers no place past the list's ten entries.
  count = std::clamp<int16_t>(count, 0, BEST_LIST_MAX);
  for (;;) {
    lm_strings_load_24e3(make_name(LM_BEST_STR_BASE, -1, LM_BEST_STR_EXT));
    lbox_setup(0, 0, count, BEST_ROWS, 0, codeptr_far(FA_BEST_DRAW_ROW));
    lbox_bind(LM_BEST_TABLE, BEST_LIST_ENTRY, BEST_UP_ARROW);
    screen_open(BEST_SCREEN, codeptr_far(FA_BEST_DRAW_BG), BEST_STRINGS_BYTES, 1);
    hs_set_table(LM_BEST_TABLE, BEST_ENTRIES);
    // Clears the choice so that an answer left from an earlier screen cannot pass for view or
    // leave.
    ds_wr16(LM_HS_CHOICE, 0xFFFF);
    hs_draw_all();
    menu_run(codeptr_far(FA_BEST_FRAME));
    ui_busy();
    const uint16_t choice = ds_rd16(LM_HS_CHOICE);
    // Done before the choice is tested, so that leaving, redrawing and viewing all release the
    // strings loaded at the top of this turn.
    strings_free();
    if (choice == BEST_CHOICE_LEAVE) return;
    if (choice != BEST_CHOICE_VIEW) continue;
    // Only an entry of the list is viewed: an empty list's selection
    // names none.
    const int16_t sel = lbox_selected();
    if (sel < 0 || sel >= count) continue;
    const far_ptr e = bst_entry(sel);
    if (bst_careers()) {
      // pilot_record takes no argument, so the selected career is first copied over the current
      // pilot, replacing what LM_PILOT held.
      bst_copy(bst_ds(LM_PILOT), e, PILOT_REC_BYTES);
      pilot_record();
    } else {
      bst_restore_mission(e);
      debrief_run(0);
    }
  }
}

void best_init() { hs_default_links(LM_BEST_TABLE, BEST_ENTRIES); }

// ---- Callbacks ------------------------------------------------------------------------

void best_draw_window() { draw_side_riveted_panel(); }

void best_draw_scroll() {
  draw_bevel_box();
  const lm_rect r = lm_cur_rect();
  lm_fill(BEST_SCROLL_COL, r.x + BEST_SCROLL_DX, r.y + BEST_SCROLL_DY, BEST_SCROLL_W, BEST_SCROLL_H);
}

// The clicked hotspot's own index becomes the choice, which is why BEST_CHOICE_VIEW and
// BEST_CHOICE_LEAVE must equal the places of their buttons in the table, 10 and 11. Result 1 then
// lets menu_run return to best_run.
int16_t best_btn_cb() {
  const int16_t clicked = btn_cb();
  if (clicked != 0) {
    ds_wr16(LM_HS_CHOICE, ds_rd16(LM_HS_INDEX));
    menu_set_result(1);
  }
  return clicked;
}

void best_draw_colhead() {
  const auto k = static_cast<int16_t>(far_rd16(far_add(ds_rd32(LM_HS_ENTRY), HS_WORD)));
  if (k == 0) return;
  // Both lists share one table of heads, the careers starting a word earlier. For k = 1 the
  // careers read 0x0700 and the missions 0x0702; for k = 2 they read 0x0702 and 0x0704. Word 0 in
  // the hotspot means no head.
  const auto at = static_cast<uint16_t>(LM_BEST_COLHEADS + 2 * k - (bst_careers() ? 2 : 0));
  const lm_rect r = lm_cur_rect();
  lm_font(LM_FONT_SMALL);
  text_engrave(bst_scd(static_cast<int16_t>(ds_rd16(at))), BEST_ENGRAVE_C1, BEST_ENGRAVE_C2, BEST_ENGRAVE_C3, r.x,
               r.y);
}

void best_draw_header() {
  StackMark mark;
  const far_ptr leader = bst_entry(0);
  // Copied near first to guarantee a NUL, then passed as a far pointer because the format expects
  // far texts.
  const uint16_t name = bst_near_copy(leader, BST_NAME_CHARS);
  rtl_sprintf_bounded(LM_BEST_TEXT_BUF, BEST_TEXT_BUF_BYTES, LM_BEST_HEADER_FMT,
                      {dos_far(bst_ds(name)), dos_long(bst_key(leader))});
  // One hotspot serves both lists, so its label is set at each drawing and before the panel is
  // drawn.
  far_wr16(far_add(ds_rd32(LM_HS_ENTRY), HS_LABEL),
           bst_scd(bst_careers() ? BEST_STR_LEADER_CAREERS : BEST_STR_LEADER_MISSIONS));
  draw_header_panel();
  const lm_rect r = lm_cur_rect();
  text_engrave(LM_BEST_TEXT_BUF, BEST_ENGRAVE_C1, BEST_ENGRAVE_C2, BEST_ENGRAVE_C3,
               lm_text_center_x(LM_BEST_TEXT_BUF, r.x, r.w), static_cast<int16_t>(r.y + r.h + 3));
  // A result of 0 means the set has no such frame, and the header is then drawn without insignia.
  const uint16_t side = lm_set_frame(ds_rd16(LM_INSIGNIA_SET), BEST_SPRITE_HEADER_SIDE + bst_side(leader));
  if (side != 0) {
    gfx_sprite_flip(side, static_cast<int16_t>(r.x + 9), static_cast<int16_t>(r.y + 2), 0);
    gfx_sprite_flip(side, static_cast<int16_t>(r.x + r.w - 22), static_cast<int16_t>(r.y + 2), 0);
  }
}

// The list box calls this with a row index and its y; x comes from the current rectangle.
// LM_BEST_SHOWS_CAREERS decides which offsets the rank, second column and key are read from.
void best_draw_row(int16_t row, int16_t y) {
  if (row < 0 || row >= BEST_LIST_MAX) return;
  // Releases the name, second text and number buffers together when the row is done, so repeated
  // drawing does not use up the stack.
  StackMark mark;
  const bool careers = bst_careers();
  const far_ptr e = bst_entry(row);
  const int16_t x = lm_cur_rect().x;
  const uint8_t rank = far_rd8(far_add(e, careers ? PR_RANK : BM_RANK));
  const uint16_t name = bst_near_copy(e, BST_NAME_CHARS);
  rtl_sprintf_bounded(LM_BEST_TEXT_BUF, BEST_TEXT_BUF_BYTES, LM_BEST_ROW_FMT,
                      {dos_far(strings_get(BEST_GROUP_RANKS, rank)), dos_far(bst_ds(name))});
  gfx_text(LM_BEST_TEXT_BUF, static_cast<int16_t>(x + BEST_ROW_NAME_DX), y);
  // The second column is the service for a career and the aircraft for a mission. Both are far
  // texts, so they go through a near copy before gfx_text.
  const far_ptr second = careers ? strings_get(BEST_GROUP_SERVICES, far_rd8(far_add(e, PR_SERVICE)))
                                 : ac_name(static_cast<int16_t>(far_rd16(far_add(e, BM_AIRCRAFT))));
  gfx_text(bst_near_copy(second, BST_TEXT_CHARS), static_cast<int16_t>(x + BEST_ROW_SECOND_DX), y);
  // The longest value, -2147483648, has 11 characters and fills the 12 bytes with its NUL.
  const uint16_t number = stk_alloc(BST_NUMBER_BYTES);
  rtl_ltoa(bst_key(e), number, 10);
  gfx_text(number, static_cast<int16_t>(x + BEST_ROW_KEY_DX), y);
  const uint16_t side = lm_set_frame(ds_rd16(LM_INSIGNIA_SET), BEST_SPRITE_ROW_SIDE + bst_side(e));
  if (side != 0) gfx_sprite_flip(side, static_cast<int16_t>(x + BEST_ROW_SIDE_DX), y, 0);
}

void best_draw_bg() {
  screen_clear_panel();
  draw_title_bar_for(BEST_NO_SERVICE, 0, bst_scd(bst_careers() ? BEST_STR_TITLE_CAREERS : BEST_STR_TITLE_MISSIONS));
}

// Runs once per turn of menu_run. Clicks are handled before the screen is presented, so a button's
// change shows in the same frame.
void best_frame() {
  hs_dispatch(static_cast<int16_t>(ds_rd16(LM_PTR_X)), static_cast<int16_t>(ds_rd16(LM_PTR_Y)), ds_rd16(LM_PRESS), 0);
  hs_present();
  edit_poll();
  // Escape does not pass through best_btn_cb, so the choice is written here; otherwise best_run
  // would find none and open the screen again.
  if (menu_get_result() == MENU_RESULT_ESC) ds_wr16(LM_HS_CHOICE, BEST_CHOICE_LEAVE);
}

// The digits go into the text buffer that the header and rows also use, so the returned text holds
// only until the next one is formatted there.
far_ptr best_rank_subst(int16_t ch) {
  if (ch != BEST_SUBST_LETTER) assert_fail0(LM_MOD_BEST, BEST_LINE_SUBST);
  rtl_itoa(ds_rd8(LM_BEST_PLACE), LM_BEST_TEXT_BUF, 10);
  return bst_ds(LM_BEST_TEXT_BUF);
}

// Ties the numeric addresses passed through codeptr_far to these functions. The returned count is
// written by hand and has to follow when a registration is added.
int best_codeptrs() {
  codeptr_register(PROG_LM, FA_BEST_DRAW_WINDOW, codeptr_thunk<best_draw_window>);
  codeptr_register(PROG_LM, FA_BEST_DRAW_SCROLL, codeptr_thunk<best_draw_scroll>);
  codeptr_register(PROG_LM, FA_BEST_BTN_CB, codeptr_thunk<best_btn_cb>);
  codeptr_register(PROG_LM, FA_BEST_DRAW_COLHEAD, codeptr_thunk<best_draw_colhead>);
  codeptr_register(PROG_LM, FA_BEST_DRAW_HEADER, codeptr_thunk<best_draw_header>);
  codeptr_register(PROG_LM, FA_BEST_DRAW_ROW, codeptr_thunk<best_draw_row>);
  codeptr_register(PROG_LM, FA_BEST_DRAW_BG, codeptr_thunk<best_draw_bg>);
  codeptr_register(PROG_LM, FA_BEST_FRAME, codeptr_thunk<best_frame>);
  codeptr_register(PROG_LM, FA_BEST_RANK_SUBST, codeptr_thunk<best_rank_subst>);
  return 9;
}

namespace {

// Initialising this constant is what runs the registration, at program start and without a call
// from elsewhere.
[[maybe_unused]] const int best_codeptrs_registered = best_codeptrs();

// Takes each shared table out, fills one member and puts the whole back, so hooks that other
// modules entered earlier are kept.
[[maybe_unused]] const bool best_services = [] {
  // The shell's exit path enters a career that ends with it.
  shell_services t = shell_services_set({});
  t.best_career_insert = best_career_insert;
  shell_services_set(t);
  // dialogs_init sets up the screen's links once.
  shell_once_inits o = shell_once_inits_set({});
  o.best_init = best_init;
  shell_once_inits_set(o);
  return true;
}();

}  // namespace
