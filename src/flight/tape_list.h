// The player's tape files: the tape list file (one 32-byte entry per tape
// the directory search finds), the marking of tapes the player cannot play,
// the reserved DOS device names, the one-line name editor, the scrolling
// list dialog, the tape menu with its load, save and delete entries, the
// modal level over the player panel, and what happens to a re-recorded tape
// when the pilot leaves it. Every variable is the flight program's own, in
// its data segment; texts, patterns, modes and item arrays are its image
// data. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mem.h"
#include "dos/file_load.h"     // KV_READ_MODE
#include "flight/sim_runtime.h"  // KV_PALETTE_KIND
#include "flight/vcr_ui.h"       // KV_MODAL_DEPTH

// ---- tape_list_entry (32 bytes) ----------------------------------------------
inline constexpr uint16_t TLE_NAME = 0;   // 28 bytes: the name before its '.', NUL-padded
inline constexpr uint16_t TLE_NAME_BYTES = 28;
inline constexpr uint16_t TLE_EXT = 28;   // 4 bytes: the extension, NUL-terminated
inline constexpr uint16_t TLE_EXT_BYTES = 4;
inline constexpr uint16_t TLE_SIZE = 32;
static_assert(TLE_EXT + TLE_EXT_BYTES == TLE_SIZE);
// A tape of another format version, unfinished or unreadable.
inline constexpr uint8_t TLE_MARK = '*';

// ---- Image texts and lists (KV data-segment offsets) --------------------------
inline constexpr uint16_t KV_INSTALL_DIR = 0x4032;      // string: the install path (-n)
inline constexpr uint16_t KV_TAPE_LIST_NAME = 0x0254;   // string: the tape list file
inline constexpr uint16_t KV_TAPE_LIST_WMODE = 0x0260;  // string: its write mode
inline constexpr uint16_t KV_TAPE_LIST_RWMODE = 0x061C; // string: its update mode (validation)
inline constexpr uint16_t KV_TAPE_OPEN_MODE = 0x0619;   // string: a tape's read mode
inline constexpr uint16_t KV_TAPE_PATTERN = 0x0AAC;     // string: every tape
// Reserved names: four three-letter strings, then two followed by a digit.
inline constexpr uint16_t KV_RESERVED_NAMES[4] = {0x0263, 0x0267, 0x026B, 0x026F};
inline constexpr uint16_t KV_RESERVED_NUMBERED[2] = {0x0273, 0x0277};
// The run-time library's character class table, indexed by the character.
inline constexpr uint16_t KV_CHAR_CLASS = 0x372F;
inline constexpr uint8_t CHAR_CLASS_DIGIT = 0x02;
// Edit texts put into the field: marked tape, no such file, reserved name,
// the loaded tape (delete), no such file (delete).
inline constexpr uint16_t KV_EDIT_MARKED = 0x0AB9;
inline constexpr uint16_t KV_EDIT_NO_FILE = 0x0ABA;
inline constexpr uint16_t KV_EDIT_RESERVED = 0x0ABB;
inline constexpr uint16_t KV_EDIT_LOADED = 0x0ABC;
inline constexpr uint16_t KV_EDIT_NO_FILE_DEL = 0x0ABD;
// The explanation's buttons: string-pool group 0 ids closed by -1.
inline constexpr uint16_t KV_EXPLAIN_BUTTONS = 0x060E;

// ---- List state (KV data-segment offsets) --------------------------------------
inline constexpr uint16_t KV_LIST_FIRST = 0x0740;      // i16: first visible entry
inline constexpr uint16_t KV_LIST_BLINK = 0x0742;      // i16: cursor blink phase
inline constexpr uint16_t KV_EDIT_MAX = 0x0744;        // i16: the edit field's maximum length
inline constexpr uint16_t KV_EDIT_CURSOR = 0x0746;     // i16
inline constexpr uint16_t KV_EDIT_LENGTH = 0x0748;     // i16
inline constexpr uint16_t KV_EDIT_CONTROL_KEYS = 0x074A;  // u8[6]: scan codes the editor handles
inline constexpr uint16_t EDIT_CONTROL_KEY_COUNT = 6;
inline constexpr uint16_t KV_EDIT_SILENT_KEYS = 0x0750;   // u8[10]: scan codes never typed
inline constexpr uint16_t EDIT_SILENT_KEY_COUNT = 10;
static_assert(KV_EDIT_CONTROL_KEYS + EDIT_CONTROL_KEY_COUNT == KV_EDIT_SILENT_KEYS);
inline constexpr uint16_t KV_EDIT_TEXT = 0x4EF0;       // the edit text
inline constexpr uint16_t EDIT_TEXT_BYTES = 11;        // up to the changed flag
inline constexpr uint16_t KV_EDIT_CHANGED = 0x4EFB;    // u8
static_assert(KV_EDIT_TEXT + EDIT_TEXT_BYTES == KV_EDIT_CHANGED);
inline constexpr uint16_t KV_LIST_COUNT = 0x4EFD;      // i16: entries
inline constexpr uint16_t KV_LIST_TOP_MAX = 0x4EFF;    // i16: highest first entry
inline constexpr uint16_t KV_LIST_ROWS = 0x4F01;       // i16: visible rows
inline constexpr uint16_t KV_LIST_SELECTED = 0x4F03;   // i16: selected entry
inline constexpr uint16_t KV_LIST_ROW = 0x4F05;        // i16: selected row
inline constexpr uint16_t KV_CHOSEN_TAPE = 0x4E86;     // string: tape_pick's answer
inline constexpr uint16_t KV_SAVE_NAME = 0x4ED2;       // string: tape_ask_name's answer
inline constexpr uint16_t KV_SAVE_NAME_COPY = 0x4EBC;  // string: its copy
inline constexpr uint16_t TAPE_NAME_SLOT_BYTES = 22;   // room of each name slot
// Timer slots (timeout records): the cursor blink and the arrows' repeat.
inline constexpr uint16_t KV_SLOT_BLINK = 0x015A;
inline constexpr uint16_t KV_SLOT_REPEAT = 0x0154;
inline constexpr uint16_t LIST_TIMER_TICKS = 59;
inline constexpr int16_t LIST_MAX_ROWS = 12;
inline constexpr int16_t LIST_ROW_PIXELS = 6;
inline constexpr uint8_t LIST_TEXT_COLOUR = 204;
inline constexpr uint8_t LIST_BAR_COLOUR = 185;
inline constexpr int16_t LIST_TEXT_X = 10;
// A name holds this many characters, one more with a '*' in it.
inline constexpr int16_t EDIT_NAME_CHARS = 8;
// Editor scan codes (named apart from the shell menu's, so that both headers
// may meet in one translation unit).
inline constexpr uint8_t EDIT_SCAN_BACKSPACE = 14, EDIT_SCAN_LEFT = 75, EDIT_SCAN_RIGHT = 77, EDIT_SCAN_DELETE = 83;

// ---- Dialogs (file-relative far addresses) ----------------------------------------
inline constexpr uint32_t LIST_DIALOG = 0x3B34'0024;  // 11 items
inline constexpr int16_t LIST_DIALOG_ITEMS = 11;
inline constexpr int16_t LIST_ITEM_PROMPT = 1, LIST_ITEM_ROWS = 2, LIST_ITEM_UP = 5, LIST_ITEM_DOWN = 6;
inline constexpr int16_t LIST_ITEM_EDIT = 7, LIST_ITEM_TITLE = 9;
inline constexpr uint16_t KV_LIST_BOX_NAME = 0x0B66;
inline constexpr uint32_t TAPE_MENU_DIALOG = 0x3AE6'0343;  // 6 items
inline constexpr int16_t TAPE_MENU_ITEMS = 6;
inline constexpr uint16_t KV_MENU_BOX_NAME = 0x0B6B;
inline constexpr uint16_t KV_BOX_KIND = 0x05C0;
// List dialog answers, tape menu answers.
inline constexpr int16_t LIST_CANCEL = 1, LIST_OK = 2;
inline constexpr int16_t MENU_LOAD = 1, MENU_SAVE = 2, MENU_DELETE = 3, MENU_LEAVE = 4;
inline constexpr int16_t DLG_ESC_RESULT = 9;
// String-pool ids (group 0) of the titles and prompts.
inline constexpr int16_t PICK_LOAD_TITLE = 150, PICK_LOAD_PROMPT = 149;
inline constexpr int16_t ASK_NAME_TITLE = 145, ASK_NAME_PROMPT = 146;
inline constexpr int16_t DELETE_TITLE = 147, DELETE_PROMPT = 148;
inline constexpr int16_t EXPLAIN_OTHER_FIRST = 190, EXPLAIN_OTHER_LAST = 192;
inline constexpr int16_t EXPLAIN_MODULES_FIRST = 193, EXPLAIN_MODULES_LAST = 197;
// Alerts: message lists and button lists.
inline constexpr uint32_t ALERT_BUTTONS_OK = 0x3B57'0000;
inline constexpr uint32_t ALERT_SAVE_CHANGES = 0x3B59'0000, ALERT_SAVE_CHANGES_BUTTONS = 0x3B5A'0000;
inline constexpr uint32_t ALERT_LOADED_AGAIN = 0x3B5B'0000;
inline constexpr uint32_t ALERT_NOTHING_TO_DELETE = 0x3B5C'0000;
inline constexpr uint32_t ALERT_OVERWRITE = 0x3B5D'0000, ALERT_OVERWRITE_BUTTONS = 0x3B5E'0000;
inline constexpr uint32_t ALERT_NOT_DIRECTOR = 0x3B5F'0000;
inline constexpr uint32_t ALERT_NOT_EDITED = 0x3B60'0000;
inline constexpr uint32_t ALERT_DELETE_LOADED = 0x3B61'0000;
// Registered list-dialog callbacks (vcr_files_codeptrs).
inline constexpr uint32_t LIST_CB_SCROLL_ADDR = 0x5FEF'0000;
inline constexpr uint32_t LIST_SCROLL_ARROWS_ADDR = 0x5FEF'001E;
inline constexpr uint32_t LIST_DRAW_ROWS_ADDR = 0x5FEF'0105;
inline constexpr uint32_t LIST_DRAW_EDIT_ADDR = 0x5FEF'058B;
inline constexpr uint32_t LIST_EDIT_CB_ADDR = 0x5FEF'06D5;
inline constexpr uint32_t LIST_CLEAR_CB_ADDR = 0x5FEF'06E9;

// ---- Assertion reports -----------------------------------------------------------
inline constexpr uint32_t TAPE_LIST_MODULE = 0x3A56'0000;
inline constexpr uint16_t TAPE_LIST_LINE_OPEN = 119;
inline constexpr uint32_t TAPE_VERSION_MODULE = 0x3A7F'0000;
inline constexpr uint16_t TAPE_VERSION_LINE_OPEN = 101;
inline constexpr uint16_t TAPE_VERSION_LINE_SHORT = 104;
inline constexpr uint16_t TAPE_VALIDATE_LINE_OPEN = 126;
inline constexpr uint32_t TAPE_COMMIT_MODULE = 0x3AE3'0000;
inline constexpr uint16_t TAPE_COMMIT_LINE = 353;

// The system's own messages: a saved or edited tape that could not take
// its place (the old tape stays; the recording stays under the name given);
// a save refused because the recording could not leave the temporary tape
// (nothing finished, closed or renamed).
inline constexpr const char* TAPE_MSG_REPLACE_FAILED =
    "The tape %s could not be replaced; it is unchanged and the edited recording is kept as %s.";
inline constexpr const char* TAPE_MSG_SAVE_REFUSED = "The recording could not be saved as %s; nothing was changed.";
// The temporary tape chosen to load while every load re-records onto it.
inline constexpr const char* TAPE_MSG_TMP_NOT_LOADED =
    "The tape %s cannot be played now: it is the temporary tape, which the player records over as it plays.";
// A DOS name's base holds this many characters at most; a recording set
// aside tries this many numbered names.
inline constexpr size_t TAPE_BASE_CHARS = 8;
inline constexpr int TAPE_ASIDE_TRIES = 99;

// ---- The list file and the tapes (tape_list.cpp) -----------------------------------
// Writes the tape list file with one entry per file matching the install
// path + pattern, leaving out the name leave_out (0: none; compared
// without regard to case, as DOS names are); the count written.
int16_t list_files(uint16_t pattern, uint16_t leave_out);
int16_t list_files_all(uint16_t pattern);
int16_t list_other_tapes(uint16_t pattern);
// One entry for the near file name into the open stream.
void write_name_rec(uint16_t file, uint16_t name);
// The header's version word of the tape named by the entry name (the
// module block into the 364 bytes at buf); a tape that does not open or is
// short stops with the report of line 101 or 104.
int16_t tape_version(uint16_t buf, uint16_t name);
// The same without stopping: -1 when the tape does not open or is shorter
// than its header and module block; *flags gets the header's flags word.
int16_t tape_head_read(uint16_t buf, uint16_t name, uint16_t* flags);
// Marks every entry that is not a finished tape of version 18; the count
// of those that are. A read of the list or of a tape that failed ends the
// game with FILE_MSG_NOT_READ, naming the file, before it is marked.
int16_t validate_tape_list();
// Why the tape of the near name cannot be played, in an alert
// (tape_explain.cpp).
void explain_tape(uint16_t name);
// An alert of the near text list (far texts closed by 0) with the
// string-pool buttons of the near id list (closed by -1), until closed:
// 1-5 from the button's code, 0 on Esc.
int16_t alert_lines(uint16_t texts, uint16_t button_ids);
int16_t is_marked(uint16_t entry);
void unmarked_name(uint16_t dest, uint16_t entry);
int16_t reserved_dos_name(uint16_t name);
// Rename or delete with the install path in front; 1 when done.
int16_t tape_rename(uint16_t from, uint16_t to);
int16_t tape_unlink(uint16_t name);
// The list file opened by install path + name, else by the name alone; 0.
uint16_t list_file_open(uint16_t name, uint16_t mode);
// Entry index into the 32 bytes at dest from the list file; 1 when whole.
int16_t list_read_entry(int16_t index, uint16_t dest);

// The demo list file from the tape list's unmarked entries: the count
// copied, -1 when either file does not open.
int16_t demo_list_copy();
// Entry index of the demo list file into dest: 1, 0 when the file has no
// whole entry there, -1 when it does not open.
int16_t demo_list_read(int16_t index, uint16_t dest);

// ---- The name editor (tape_names.cpp) ----------------------------------------------
// A character typed into a name (letters, digits, '_').
int16_t is_name_char(int16_t ch);
// A character of a name taken from the tape list: any the directory search
// returns, but for separators, ':', wildcards and '.'.
int16_t is_listed_name_char(int16_t ch);
// One key for the edit text: 1 when it changed the text or the cursor.
int16_t kv_edit_key(int16_t key, int16_t ch);
int16_t edit_key_body(int16_t key, int16_t ch);
// The edit text from the near string (cut to the field's maximum).
void list_set_edit(uint16_t text);
uint16_t list_edit_text();

// ---- The list dialog and the tape menu (tape_menu.cpp) --------------------------------
void list_boxes_load();
void list_init(int16_t count);
void list_open(int16_t title_id, int16_t prompt_id, int16_t count);
void list_reinit();
void list_read_selected();
int16_t list_row_at_mouse(int16_t row, int16_t row_height);
void list_draw_rows();
void list_draw_edit();
void list_scroll_arrows();
void list_cb_scroll();
void list_edit_cb();
void list_clear_cb();
int16_t list_edit_poll();
void text_ids(uint16_t dest, int16_t group, int16_t first, int16_t count);
void tape_menu_backdrop();
void findfile_init();
// The list dialog for a tape to load: KV_CHOSEN_TAPE, or 0 when
// cancelled. A marked tape is explained, a text that names no tape is
// refused in the edit field, and so is the temporary tape while a load
// would re-record onto it (the pilot is told why); the dialog stays.
uint16_t tape_pick(int16_t title_id, int16_t prompt_id);
// The list dialog for a name to save under: KV_SAVE_NAME (copied to
// KV_SAVE_NAME_COPY), or 0 when cancelled. A reserved DOS name, a text that
// names no file, and the temporary tape's own name are refused in the edit
// field; an existing tape's name asks before it is taken.
uint16_t tape_ask_name();
// 1 when the player holds a tape opened anew (another tape, the saved one,
// or the played one again after a save whose replace failed or a refused
// tape), else 0 (a refused save among them: nothing changed).
int16_t tape_menu();
int16_t tape_menu_load();
int16_t tape_menu_save();
// The delete dialog over every tape but the loaded one; the loaded tape
// typed in, and a tape the recorder is writing (the temporary tape while a
// re-recording goes onto it), are refused with the loaded tape's alert and
// field text. 0.
int16_t tape_menu_delete();
// 0 cancelled, or the save refused (the pilot told): nothing changed, the
// edit still being recorded. 2 nothing kept in the played tape's place:
// the played tape is open (where it was, or at its start after a failed
// replace, the edited recording then set aside). 3 the edited recording
// replaced the played tape: the read tape is closed.
int16_t tape_save_changes();
void tape_commit_copy();
// modal_enter and modal_leave: dialog_engine.h.
void modal_depth(int16_t step);
// The recording on the temporary tape set aside under the first free
// numbered name of the tape name (PLAYED.TAP: PLAYED1.TAP ...; never the
// tape name itself, so ABCDEFG1.TAP gives ABCDEFG2.TAP), so that no
// recording started later on the temporary tape can overwrite it; while it
// is still being written its stream goes with it (it is finished there).
// kept (a name slot) gets that name. 1 when it moved; else 0, kept empty
// and nothing changed.
int16_t tape_set_aside(uint16_t name, uint16_t kept);
// The same, and when the recording cannot move the pilot is told that the
// save is refused.
int16_t tape_set_aside_or_refuse(uint16_t name, uint16_t kept);
// The tape kept put in the place of the tape name in one replacing rename
// (both in the tape directory); 1 when done, else both stay as they were.
int16_t tape_put_in_place(uint16_t kept, uint16_t name);
// The same, and on failure the pilot is told where the recording stays.
int16_t tape_replace(uint16_t kept, uint16_t name);
// An alert of a text of the system's own, split into lines no wider than
// the debriefing summary's (alert_wrap) and no more than the screen holds
// with the explanation's buttons (alert_fit_lines), with those buttons,
// until closed; the whole text told on the trace and standard error too.
void tape_alert(const std::string& text);

// ---- The demo loop (demo_loop.cpp) -----------------------------------------------------
inline constexpr uint16_t KV_DEMO_LIST_NAME = 0x0A22;  // string: the demo list file
inline constexpr uint16_t KV_DEMO_PATTERN = 0x0A12;    // string: the tapes it plays
inline constexpr uint16_t KV_DEMO_TITLE = 0x0A0D;      // string: the title picture's name
inline constexpr uint16_t KV_DEMO_FADED = 0x0A0C;      // u8: the one-time fade is done
inline constexpr uint16_t KV_SCREEN_KIND = 0x0606;     // string
inline constexpr uint16_t KV_RESTORE_PALETTE = 0x408A; // far: the palette after the fade
inline constexpr uint16_t KV_DAC_FLAG = 0x26DF;        // u8: drv_dac_flag
inline constexpr uint16_t DEMO_TITLE_TICKS = 472;
inline constexpr uint32_t DEMO_MODULE = 0x3ADC'0000;
inline constexpr uint16_t DEMO_LINE_TITLE = 134;
inline constexpr uint16_t DEMO_LINE_OPEN = 181;
inline constexpr uint16_t DEMO_LINE_COUNT = 188;
inline constexpr uint16_t DEMO_LINE_REOPEN = 200;
inline constexpr uint16_t DEMO_WIPE_DELAY = 4;

void demo_loop();
int16_t demo_title();
int16_t demo_play(uint16_t name);
void demo_fade_once();
// The start index from VRNH_VCR_DEMO for n tapes, in 0..n-1.
int16_t demo_start_index(int16_t n);
