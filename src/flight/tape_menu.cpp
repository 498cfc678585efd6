// The scrolling list dialog of tape names, the tape menu of the player
// (load, save, delete, leave), the choice of a tape and of a name to save
// under, what happens to a re-recorded tape when the pilot leaves it, and
// the modal level over the player panel. A recording to save first leaves
// the temporary tape for a free tape name of its own, before anything is
// finished or closed (when it cannot, the save is refused and nothing has
// changed), then is finished there and takes the tape's place in one
// replacing rename: when that fails, the old tape stays, the recording
// stays under its own name (where no later recording on the temporary tape
// can start over it) and the pilot is told.
#include "flight/tape_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/kv_shell_services.h"
#include "dos/res_name.h"
#include "dos/rtl_string.h"
#include "dos/volume.h"
#include "flight/alerts.h"
#include "flight/dialog_engine.h"
#include "flight/dialog_kit.h"
#include "flight/kv_seam.h"
#include "flight/str_pool.h"
#include "flight/tape_files.h"
#include "flight/tape_format.h"
#include "flight/vcr_play.h"
#include "flight/vcr_tape_ops.h"
#include "flight/vcr_views.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"

namespace {

far_ptr tm_far(uint32_t file_addr) { return codeptr_far(file_addr); }
uint16_t tm_at(uint16_t base, int32_t i) { return static_cast<uint16_t>(base + i); }
int16_t tm_rd(uint16_t at) { return static_cast<int16_t>(ds_rd16(at)); }
void tm_wr(uint16_t at, int16_t v) { ds_wr16(at, static_cast<uint16_t>(v)); }

far_ptr tm_item(uint32_t dialog, int16_t i) { return far_add(tm_far(dialog), static_cast<uint32_t>(i * ITEM_SIZE)); }

std::string tm_str(uint16_t off, size_t max = 64) {
  std::string s;
  for (size_t i = 0; i < max && ds_rd8(tm_at(off, static_cast<int32_t>(i))) != 0; ++i)
    s += static_cast<char>(ds_rd8(tm_at(off, static_cast<int32_t>(i))));
  return s;
}

void tm_activate_list() {
  dlg_activate(tm_far(LIST_DIALOG), LIST_DIALOG_ITEMS);
  dlg_force_redraw();
}

void tm_activate_menu() {
  dlg_activate(tm_far(TAPE_MENU_DIALOG), TAPE_MENU_ITEMS);
  dlg_force_redraw();
}

// The edit text as a tape file name: without a leading mark, only
// characters the rule takes (is_name_char for a name typed to save under,
// is_listed_name_char for one that names a listed tape), plus the tape
// extension, into dest (a name slot); false for an empty text or one
// holding anything else.
bool tm_edit_file_name(uint16_t dest, int16_t (*name_char)(int16_t)) {
  uint16_t text = KV_EDIT_TEXT;
  if (ds_rd8(text) == TLE_MARK) ++text;
  if (ds_rd8(text) == 0) return false;
  for (uint16_t p = text; ds_rd8(p) != 0 && p < KV_EDIT_CHANGED; ++p)
    if (name_char(ds_rd8(p)) == 0) return false;
  const std::string file = tm_str(make_filename(text, KV_TAPE_EXT), TAPE_NAME_SLOT_BYTES);
  if (file.size() >= TAPE_NAME_SLOT_BYTES) return false;
  for (size_t i = 0; i <= file.size(); ++i)
    ds_wr8(tm_at(dest, static_cast<int32_t>(i)), i < file.size() ? static_cast<uint8_t>(file[i]) : 0);
  return true;
}

// The install path and the tape directory, which every tape's path starts
// with.
std::string tm_tape_dir() { return tm_str(KV_INSTALL_DIR, 128) + tm_str(KV_TAPE_DIR); }

// Whether the tape of the near file name exists (install path + tape
// directory + name).
bool tm_tape_exists(uint16_t name) {
  uint16_t h = 0;
  {
    StackMark mark;
    h = my_fopen(lit((tm_tape_dir() + tm_str(name)).c_str()), KV_READ_MODE);
  }
  if (h == 0) return false;
  my_fclose(h);
  return true;
}

bool tm_same_name(uint16_t a, uint16_t b) { return rtl_stricmp(a, b) == 0; }

// A near string written into dest (a name slot).
void tm_put(uint16_t dest, const std::string& text) {
  for (size_t i = 0; i <= text.size() && i < TAPE_NAME_SLOT_BYTES; ++i)
    ds_wr8(tm_at(dest, static_cast<int32_t>(i)), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  ds_wr8(tm_at(dest, TAPE_NAME_SLOT_BYTES - 1), 0);
}

// The k-th name tried for a recording set aside from the tape name: its
// base cut to leave room for the number in 8 characters, the number, then
// its extension (PLAYED.TAP gives PLAYED1.TAP, MYFLIGHT.TAP MYFLIGH1.TAP).
// A base of 8 characters ending in digits can give the tape name itself
// (ABCDEFG1.TAP at k = 1): tape_set_aside passes over that one.
std::string tm_aside_name(const std::string& name, int k) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string number = std::to_string(k);
  return base.substr(0, TAPE_BASE_CHARS - number.size()) + number + ext;
}

const bool tm_registered = [] {
  codeptr_register(PROG_KV, LIST_CB_SCROLL_ADDR, codeptr_thunk<list_cb_scroll>);
  codeptr_register(PROG_KV, LIST_SCROLL_ARROWS_ADDR, codeptr_thunk<list_scroll_arrows>);
  codeptr_register(PROG_KV, LIST_DRAW_ROWS_ADDR, codeptr_thunk<list_draw_rows>);
  codeptr_register(PROG_KV, LIST_DRAW_EDIT_ADDR, codeptr_thunk<list_draw_edit>);
  codeptr_register(PROG_KV, LIST_EDIT_CB_ADDR, codeptr_thunk<list_edit_cb>);
  codeptr_register(PROG_KV, LIST_CLEAR_CB_ADDR, codeptr_thunk<list_clear_cb>);
  return true;
}();

}  // namespace

void tape_alert(const std::string& text) {
  vcr_tell(text);
  // On screen the sentence takes lines as wide as the debriefing summary's,
  // and no more lines than the screen's height holds with the buttons
  // below them, so that the box stays on the screen whatever the names in
  // it.
  const int16_t buttons = str_list_count(KV_EXPLAIN_BUTTONS, list_room(ALERT_BUTTON_LIST_BYTES));
  const std::vector<std::string> lines = alert_wrap(text, SUMMARY_WRAP_W, alert_fit_lines(buttons));
  StackMark mark;
  const uint16_t texts = stk_alloc(static_cast<uint32_t>(4 * (lines.size() + 1)));
  for (size_t i = 0; i < lines.size(); ++i)
    ds_wr32(tm_at(texts, static_cast<int32_t>(4 * i)), make_far(cur_dgroup, lit(lines[i].c_str())));
  ds_wr32(tm_at(texts, static_cast<int32_t>(4 * lines.size())), 0);
  kv_seam().alert_lines(texts, KV_EXPLAIN_BUTTONS);
}

// ---- Modal level --------------------------------------------------------------
void modal_depth(int16_t step) {
  const int v = ds_rd8(KV_MODAL_DEPTH) + step;
  ds_wr8(KV_MODAL_DEPTH, static_cast<uint8_t>(v < 0 ? 0 : v));
}

void modal_enter() {
  if (ds_rd8(KV_VCR_PANEL_SHOWN) == 0) return;
  if (ds_rd8(KV_MODAL_DEPTH) == 0) {
    kv_seam().vcr_panel_region0();
    kv_seam().vcr_panel_poll_off();
    dlg_force_redraw();
  }
  modal_depth(1);
}

void modal_leave() {
  if (ds_rd8(KV_VCR_PANEL_SHOWN) == 0) return;
  if (ds_rd8(KV_MODAL_DEPTH) == 1) {
    kv_seam().vcr_panel_region();
    dlg_activate(tm_far(VCR_PANEL_DIALOG), VCR_PANEL_ITEMS);
    kv_seam().vcr_panel_poll_on();
  }
  modal_depth(-1);
}

// ---- The list dialog -------------------------------------------------------------
void list_boxes_load() {
  kv_seam().box_load(tm_far(LIST_DIALOG), res_name(KV_LIST_BOX_NAME, KV_BOX_KIND), LIST_DIALOG_ITEMS);
  kv_seam().box_load(tm_far(TAPE_MENU_DIALOG), res_name(KV_MENU_BOX_NAME, KV_BOX_KIND), TAPE_MENU_ITEMS);
}

void list_read_selected() {
  tm_wr(KV_LIST_SELECTED, static_cast<int16_t>(tm_rd(KV_LIST_FIRST) + tm_rd(KV_LIST_ROW)));
  StackMark mark;
  const uint16_t e = stk_alloc(TLE_SIZE + 1);
  if (list_read_entry(tm_rd(KV_LIST_SELECTED), e) == 0) return;
  ds_wr8(tm_at(e, TLE_NAME_BYTES - 1), 0);
  list_set_edit(e);
}

void list_init(int16_t count) {
  if (count < 0) count = 0;
  tm_wr(KV_LIST_COUNT, count);
  tm_wr(KV_LIST_FIRST, 0);
  tm_wr(KV_LIST_SELECTED, 0);
  tm_wr(KV_LIST_ROW, 0);
  const int16_t top_max = count > LIST_MAX_ROWS ? static_cast<int16_t>(count - LIST_MAX_ROWS) : 0;
  tm_wr(KV_LIST_TOP_MAX, top_max);
  tm_wr(KV_LIST_ROWS, static_cast<int16_t>(count - top_max));
  timeout_start(KV_SLOT_BLINK, LIST_TIMER_TICKS);
  {
    StackMark mark;
    list_set_edit(lit(""));
  }
  if (count > 0 && tm_rd(KV_LIST_ROW) < tm_rd(KV_LIST_ROWS)) list_read_selected();
  dlg_force_redraw();
}

void list_reinit() { list_init(tm_rd(KV_LIST_COUNT)); }

void list_open(int16_t title_id, int16_t prompt_id, int16_t count) {
  list_init(count);
  far_wr16(far_add(tm_item(LIST_DIALOG, LIST_ITEM_TITLE), ITEM_PARAM), static_cast<uint16_t>(title_id));
  far_wr16(far_add(tm_item(LIST_DIALOG, LIST_ITEM_PROMPT), ITEM_PARAM), static_cast<uint16_t>(prompt_id));
  tm_activate_list();
}

int16_t list_row_at_mouse(int16_t row, int16_t row_height) {
  if (row_height <= 0) return row;
  const int16_t y = static_cast<int16_t>(tm_rd(KV_DLG_PTR_Y) - (tm_rd(KV_CUR_RECT_Y) + 2));
  int16_t r = static_cast<int16_t>(y / row_height);
  const int16_t rows = tm_rd(KV_LIST_ROWS);
  if (r >= rows) r = static_cast<int16_t>(rows - 1);
  if (r < 0) r = 0;
  return r;
}

void list_draw_rows() {
  const uint16_t state = ds_rd16(KV_CUR_STATE);
  if ((state & (ITEM_S_PRESSED | ITEM_S_HELD)) != 0 && tm_rd(KV_LIST_ROWS) > 0) {
    const int16_t r = list_row_at_mouse(tm_rd(KV_LIST_ROW), LIST_ROW_PIXELS);
    if (r != tm_rd(KV_LIST_ROW)) {
      tm_wr(KV_LIST_ROW, r);
      StackMark mark;
      list_read_selected();
    }
  }
  const int16_t x = tm_rd(KV_CUR_RECT_X), y = tm_rd(KV_CUR_RECT_Y), w = tm_rd(KV_CUR_RECT_W);
  StackMark mark;
  const uint16_t e = stk_alloc(TLE_SIZE + 1);
  for (int16_t row = 0; row < tm_rd(KV_LIST_ROWS) && row < LIST_MAX_ROWS; ++row) {
    if (list_read_entry(static_cast<int16_t>(tm_rd(KV_LIST_FIRST) + row), e) == 0) break;
    ds_wr8(tm_at(e, TLE_NAME_BYTES - 1), 0);
    const auto ry = static_cast<int16_t>(y + 2 + row * LIST_ROW_PIXELS);
    if (row == tm_rd(KV_LIST_ROW)) {
      item_center(LIST_BAR_COLOUR);
      gfx_rect(x, ry, w, LIST_ROW_PIXELS);
    }
    item_center(LIST_TEXT_COLOUR);
    gfx_text(e, static_cast<int16_t>(x + LIST_TEXT_X), ry);
  }
}

void list_draw_edit() {
  const int16_t x = tm_rd(KV_CUR_RECT_X), y = tm_rd(KV_CUR_RECT_Y);
  item_center(LIST_TEXT_COLOUR);
  gfx_text(KV_EDIT_TEXT, static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2));
  ds_wr8(KV_EDIT_CHANGED, 0);
}

void list_scroll_arrows() {
  const uint16_t state = ds_rd16(KV_CUR_STATE);
  if ((state & ITEM_S_PRESSED) != 0) {
    timeout_start(KV_SLOT_REPEAT, LIST_TIMER_TICKS);
  } else if ((state & ITEM_S_HELD) == 0 || timeout_expired(KV_SLOT_REPEAT) == 0) {
    return;
  }
  const int16_t row = tm_rd(KV_LIST_ROW), first = tm_rd(KV_LIST_FIRST), rows = tm_rd(KV_LIST_ROWS);
  int16_t nrow = row, nfirst = first;
  if (tm_rd(KV_CUR_INDEX) == LIST_ITEM_UP) {
    if (row > 0) --nrow;
    else if (first > 0) --nfirst;
  } else {
    if (row < rows - 1) ++nrow;
    else if (first < tm_rd(KV_LIST_TOP_MAX)) ++nfirst;
  }
  if (nrow == row && nfirst == first) return;
  tm_wr(KV_LIST_ROW, nrow);
  tm_wr(KV_LIST_FIRST, nfirst);
  StackMark mark;
  list_read_selected();
  dlg_force_redraw();
}

void list_cb_scroll() { list_scroll_arrows(); }

void list_edit_cb() {
  list_edit_poll();
  list_draw_edit();
}

int16_t list_edit_poll() {
  const int16_t changed = kv_edit_key(tm_rd(KV_DLG_KEY_SCAN), tm_rd(KV_DLG_KEY_CHAR));
  if (timeout_expired(KV_SLOT_BLINK) != 0) {
    ds_wr16(KV_LIST_BLINK, ds_rd16(KV_LIST_BLINK) ^ 1u);
    timeout_start(KV_SLOT_BLINK, LIST_TIMER_TICKS);
  }
  return changed;
}

void list_clear_cb() { fill_c1(); }

void text_ids(uint16_t dest, int16_t group, int16_t first, int16_t count) {
  for (int16_t i = 0; i < count; ++i) ds_wr32(tm_at(dest, i * 4), kv_seam().str(group, static_cast<int16_t>(first + i)));
  ds_wr32(tm_at(dest, count * 4), 0);
}

void tape_menu_backdrop() {
  kv_seam().read_front();
  kv_seam().write_back();
  kv_seam().copy_screen();
}

void findfile_init() {}

// ---- Choosing and naming tapes ------------------------------------------------------
uint16_t tape_pick(int16_t title_id, int16_t prompt_id) {
  modal_enter();
  kv_seam().sx_stop_all();
  const int16_t n = list_files_all(KV_TAPE_PATTERN);
  validate_tape_list();
  list_open(title_id, prompt_id, n);
  uint16_t result = 0;
  for (;;) {
    const int16_t r = kv_seam().dlg_poll();
    if (r == LIST_CANCEL || r == DLG_ESC_RESULT) break;
    if (r != LIST_OK) continue;
    const bool marked = ds_rd8(KV_EDIT_TEXT) == TLE_MARK;
    const bool named = tm_edit_file_name(KV_CHOSEN_TAPE, is_listed_name_char);
    const bool exists = named && tm_tape_exists(KV_CHOSEN_TAPE);
    // The temporary tape is where the load's re-recording goes: played, it
    // would be emptied under the player, which then ends it early. It is
    // refused, by any name that reaches its file, like a tape that cannot
    // be played: the pilot is told why and the dialog stays.
    const bool recorded_over =
        exists && !marked && vcr_load_rerecords() && tape_same(KV_CHOSEN_TAPE, kv_seam().tape_tmp_name());
    if (exists && !marked && !recorded_over) {
      result = KV_CHOSEN_TAPE;
      break;
    }
    if (recorded_over) {
      char line[256];
      std::snprintf(line, sizeof line, TAPE_MSG_TMP_NOT_LOADED, tm_str(KV_CHOSEN_TAPE).c_str());
      tape_alert(line);
      tm_activate_list();
    } else if (exists) {
      explain_tape(KV_CHOSEN_TAPE);
      tm_activate_list();
    }
    list_set_edit(exists ? KV_EDIT_MARKED : KV_EDIT_NO_FILE);
    dlg_force_redraw();
  }
  kv_seam().vcr_refresh_screen(1);
  kv_seam().wipe_in(DLG_WIPE_DELAY);
  modal_leave();
  return result;
}

uint16_t tape_ask_name() {
  modal_enter();
  list_open(ASK_NAME_TITLE, ASK_NAME_PROMPT, list_files_all(KV_TAPE_PATTERN));
  uint16_t result = 0;
  for (;;) {
    const int16_t r = kv_seam().dlg_poll();
    if (r == LIST_CANCEL || r == DLG_ESC_RESULT) break;
    if (r != LIST_OK) continue;
    const uint16_t text = ds_rd8(KV_EDIT_TEXT) == TLE_MARK ? KV_EDIT_TEXT + 1 : KV_EDIT_TEXT;
    // The temporary tape's own name, or any name of its file, is refused
    // like a reserved one: a tape saved there would be written over by the
    // next recording (it is listed, so its row can be picked).
    if (reserved_dos_name(text) != 0 || !tm_edit_file_name(KV_SAVE_NAME, is_name_char) ||
        tape_same(KV_SAVE_NAME, kv_seam().tape_tmp_name())) {
      list_set_edit(KV_EDIT_RESERVED);
      dlg_force_redraw();
      continue;
    }
    if (tm_tape_exists(KV_SAVE_NAME)) {
      const int16_t answer = kv_seam().alert_modal(tm_far(ALERT_OVERWRITE), tm_far(ALERT_OVERWRITE_BUTTONS));
      tm_activate_list();
      if (answer != 1) continue;
    }
    rtl_strcpy(KV_SAVE_NAME_COPY, KV_SAVE_NAME);
    result = KV_SAVE_NAME;
    break;
  }
  modal_leave();
  return result;
}

// ---- Replacing a tape ------------------------------------------------------------------
int16_t tape_set_aside(uint16_t name, uint16_t kept) {
  const uint16_t tmp = kv_seam().tape_tmp_name();
  // A recording still being written moves with its stream, to be finished
  // where it went; one without a stream moves as a file.
  const bool streamed = tape_being_written(tmp);
  const std::string dir = tm_tape_dir();
  const std::string from = tm_str(tmp);
  const std::string target = tm_str(name);
  for (int k = 1; k <= TAPE_ASIDE_TRIES; ++k) {
    tm_put(kept, tm_aside_name(target, k));
    // The tape name itself is no name to set aside under: passed over as a
    // name in use, so that a failed replace never "keeps" the recording
    // under the name it could not be saved as.
    if (tm_same_name(kept, name)) continue;
    uint16_t r = 0;
    bool moved = false;
    if (streamed) {
      moved = tape_wmove(kept, &r) != 0;
    } else {
      StackMark mark;
      // A rename never replaces a file: a name in use is passed over.
      moved = dos_rename(lit((dir + from).c_str()), lit((dir + tm_str(kept)).c_str()), &r) != 0;
    }
    if (moved) return 1;
    if (r == DOSERR_FILE_NOT_FOUND) break;  // no recording to set aside
  }
  tm_put(kept, "");
  return 0;
}

int16_t tape_put_in_place(uint16_t kept, uint16_t name) {
  StackMark mark;
  const std::string dir = tm_tape_dir();
  uint16_t r = 0;
  return dos_replace(lit((dir + tm_str(kept)).c_str()), lit((dir + tm_str(name)).c_str()), &r) != 0 ? 1 : 0;
}

int16_t tape_replace(uint16_t kept, uint16_t name) {
  if (tape_put_in_place(kept, name) != 0) return 1;
  char line[256];
  std::snprintf(line, sizeof line, TAPE_MSG_REPLACE_FAILED, tm_str(name).c_str(), tm_str(kept).c_str());
  tape_alert(line);
  return 0;
}

int16_t tape_set_aside_or_refuse(uint16_t name, uint16_t kept) {
  if (tape_set_aside(name, kept) != 0) return 1;
  char line[256];
  std::snprintf(line, sizeof line, TAPE_MSG_SAVE_REFUSED, tm_str(name).c_str());
  tape_alert(line);
  return 0;
}

void tape_commit_copy() {
  const int16_t view = tm_rd(KV_CUR_VIEW);
  const bool every_frame = view != 0 && view != 24;
  bool first = true;
  while (ds_rd32(KV_VCR_PLAY_FRAMES) < ds_rd32(KV_PLAY_HEADER + TH_FRAMES)) {
    if (every_frame || first) vcr_view(KV_SCRATCH_VIEW);
    first = false;
    // A tape whose records end before its header's count ends the copy.
    if (vcr_play_frame(1, 0, 1, 1) != 0) break;
  }
  constexpr uint16_t launch_and_after = 28;
  for (uint16_t i = 0; i < launch_and_after; ++i)
    ds_wr8(tm_at(KV_REC_HEADER, TH_LAUNCH_REC + i), ds_rd8(tm_at(KV_PLAY_HEADER, TH_LAUNCH_REC + i)));
  ds_wr32(KV_REC_HEADER + TH_FRAMES, ds_rd32(KV_PLAY_HEADER + TH_FRAMES));
  ds_wr32(KV_REC_HEADER + TH_CLOCK, ds_rd32(KV_PLAY_HEADER + TH_CLOCK));
  if (kv_seam().vcr_finish_recording() == 0) assert_fail0(tm_far(TAPE_COMMIT_MODULE), TAPE_COMMIT_LINE);
}

int16_t tape_save_changes() {
  modal_enter();
  int16_t answer = 2;
  if (ds_rd8(KV_DIRECTOR_RERECORD) == 0) {
    answer = 2;
  } else if (ds_rd8(KV_TAPE_EDITED) == 0) {
    kv_seam().rec_abort();
  } else {
    const int16_t r = kv_seam().alert_modal(tm_far(ALERT_SAVE_CHANGES), tm_far(ALERT_SAVE_CHANGES_BUTTONS));
    if (r == 1) {
      StackMark mark;
      const uint16_t kept = stk_alloc(TAPE_NAME_SLOT_BYTES);
      if (tape_set_aside_or_refuse(KV_VCR_TAPE_NAME, kept) == 0) {
        answer = 0;  // refused: nothing changed, the edit is still being recorded
      } else {
        tape_commit_copy();
        kv_seam().play_close();
        answer = tape_replace(kept, KV_VCR_TAPE_NAME) != 0 ? 3 : 2;
        // Nothing kept in the played tape's place: as every answer 2 says,
        // the played tape is open again (from its start) for the caller to
        // rewind or close.
        if (answer == 2 && kv_seam().play_open(KV_VCR_TAPE_NAME) == 0)
          host_fatal("tape_save_changes: the tape %s does not open again", tm_str(KV_VCR_TAPE_NAME).c_str());
      }
    } else if (r == 2) {
      kv_seam().rec_abort();
    } else {
      answer = 0;
    }
  }
  modal_leave();
  return answer;
}

// ---- The tape menu -----------------------------------------------------------------------
int16_t tape_menu_load() {
  for (;;) {
    const uint16_t name = tape_pick(PICK_LOAD_TITLE, PICK_LOAD_PROMPT);
    if (name == 0) return 0;
    if (tm_same_name(name, KV_VCR_TAPE_NAME)) {
      kv_seam().alert_modal(tm_far(ALERT_LOADED_AGAIN), tm_far(ALERT_BUTTONS_OK));
      continue;
    }
    const int16_t answer = tape_save_changes();
    if (answer == 0) return 0;
    if (vcr_switch(name, answer == 3 ? 0 : 1) != 0) return 1;
    // The tape was refused after the played one was settled (its
    // re-recording ended, its read tape maybe closed): the played tape goes
    // back into the player from its start.
    if (answer != 3) kv_seam().play_close();
    vcr_reopen(KV_VCR_TAPE_NAME);
    return 1;
  }
}

int16_t tape_menu_save() {
  if (ds_rd8(KV_DIRECTOR_92D) == 0) {
    kv_seam().alert_modal(tm_far(ALERT_NOT_DIRECTOR), tm_far(ALERT_BUTTONS_OK));
    return 0;
  }
  if (ds_rd8(KV_TAPE_EDITED) == 0) {
    kv_seam().alert_modal(tm_far(ALERT_NOT_EDITED), tm_far(ALERT_BUTTONS_OK));
    return 0;
  }
  const uint16_t name = tape_ask_name();
  if (name == 0) return 0;
  StackMark mark;
  const uint16_t kept = stk_alloc(TAPE_NAME_SLOT_BYTES);
  // Refused: the menu stays, as after a cancelled name.
  if (tape_set_aside_or_refuse(name, kept) == 0) return 0;
  tape_commit_copy();
  kv_seam().play_close();
  if (tape_replace(kept, name) != 0) vcr_set_name(name);
  // The saved tape, or after a failed save the played one again: either
  // way opened anew, so the player pauses at its start.
  vcr_reopen(KV_VCR_TAPE_NAME);
  return 1;
}

int16_t tape_menu_delete() {
  int16_t n = list_other_tapes(KV_TAPE_PATTERN);
  if (n == 0) {
    kv_seam().alert_modal(tm_far(ALERT_NOTHING_TO_DELETE), tm_far(ALERT_BUTTONS_OK));
    return 0;
  }
  list_open(DELETE_TITLE, DELETE_PROMPT, n);
  StackMark mark;
  const uint16_t file = stk_alloc(TAPE_NAME_SLOT_BYTES);
  for (;;) {
    const int16_t r = kv_seam().dlg_poll();
    if (r == LIST_CANCEL || r == DLG_ESC_RESULT) return 0;
    if (r != LIST_OK) continue;
    if (!tm_edit_file_name(file, is_listed_name_char) || !tm_tape_exists(file)) {
      list_set_edit(KV_EDIT_NO_FILE_DEL);
    } else if (tape_same(file, KV_VCR_TAPE_NAME) || tape_being_written(file)) {
      // The loaded tape, and a tape the recorder writes (the temporary
      // tape under an edited replay's re-recording), by any name that
      // reaches their files: deleted, the recording's stream would write on
      // into a file that is gone and the edit could never be saved. Refused
      // alike.
      kv_seam().alert_modal(tm_far(ALERT_DELETE_LOADED), tm_far(ALERT_BUTTONS_OK));
      tm_activate_list();
      list_set_edit(KV_EDIT_LOADED);
    } else {
      {
        StackMark inner;
        tape_unlink(lit((tm_str(KV_TAPE_DIR) + tm_str(file)).c_str()));
      }
      n = list_other_tapes(KV_TAPE_PATTERN);
      if (n == 0) return 0;
      list_open(DELETE_TITLE, DELETE_PROMPT, n);
    }
    dlg_force_redraw();
  }
}

int16_t tape_menu() {
  modal_enter();
  kv_seam().sx_stop_all();
  tape_menu_backdrop();
  tm_activate_menu();
  int16_t result = 0;
  for (bool open = true; open;) {
    switch (kv_seam().dlg_poll()) {
      case MENU_LOAD:
        result = tape_menu_load();
        open = result == 0;
        break;
      case MENU_SAVE:
        result = tape_menu_save();
        open = result == 0;
        break;
      case MENU_DELETE:
        tape_menu_delete();
        break;
      case MENU_LEAVE:
      case DLG_ESC_RESULT:
        open = false;
        break;
      default:
        continue;
    }
    if (open) tm_activate_menu();
  }
  kv_seam().copy_back_to_front();
  kv_seam().wipe_in(DLG_WIPE_DELAY);
  modal_leave();
  return result;
}
