// The mission shell's three small modal dialogs (module choose): the choice
// dialog (up to ten named options and a cancel row, sized to its texts),
// the pick dialog (a list box of five visible rows with OK and cancel) and
// the text-entry dialog (a prompt over a one-line editor). Screens open
// them from a button; each runs the screen loop on a hotspot table of the
// shell's far data over the screen that opened it and closes with
// dlg_close. The pick dialog drives the shell's list box, the text entry
// its line editor. The tables and texts are the DOS program's own data.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_CH_PICK = 0x6026;    // far: the caller's routine, called with the option
inline constexpr uint16_t LM_CH_BASE_H = 0x602A;  // i16: frame height without options (set at start-up)
inline constexpr uint16_t LM_CH_ROW_H = 0x602C;   // i16: height of one option row (set at start-up)
inline constexpr uint16_t LM_CH_OPTION = 0x602E;  // i16: the initial option, then the one clicked last
inline constexpr uint16_t LM_CH_COUNT = 0x6030;   // i16: options n, 0..10
inline constexpr uint16_t LM_CH_BYTE = 0x6032;    // u8: FFh use the option, else passed as a signed byte
inline constexpr uint16_t LM_PK_ACCEPT = 0x6034;  // far: the pick dialog's accept routine
inline constexpr uint16_t LM_PK_RESIZE = 0x6038;  // i16: width added by pick_resize
inline constexpr uint16_t LM_TE_BUFFER = 0x603A;  // u16: near pointer of the caller's text buffer
static_assert(LM_CH_PICK + 4 == LM_CH_BASE_H && LM_CH_COUNT + 2 == LM_CH_BYTE);
static_assert(LM_PK_ACCEPT + 4 == LM_PK_RESIZE && LM_PK_RESIZE + 2 == LM_TE_BUFFER);
inline constexpr uint8_t CH_BYTE_OPTION = 0xFF;

// Texts of the shell's data: the choice dialog's cancel label, title and
// frame label; the text entry's answer for an empty line.
inline constexpr uint16_t LM_CH_CANCEL_TEXT = 0x20BC, LM_CH_TITLE_TEXT = 0x20C3, LM_CH_FRAME_TEXT = 0x20CA;
inline constexpr uint16_t LM_TE_DEFAULT_TEXT = 0x20F2;

// ---- The hotspot tables --------------------------------------------------------
// Choice: 0 frame, 1 title, 2..11 option rows, a run with n options uses
// n + 3 entries with the cancel row at n + 2 (the table has room for 13).
inline constexpr far_ptr LM_CH_TABLE = make_far(0x4EB0, 0x000D);
inline constexpr int16_t CH_ENTRIES = 13, CH_MAX_OPTIONS = 10, CH_TITLE = 1, CH_FIRST_ROW = 2;
static_assert(CH_FIRST_ROW + CH_MAX_OPTIONS + 1 == CH_ENTRIES);
// Pick: 0 frame (label the title), 1 list, 2-4 its controls (3 the up
// arrow), 5 cancel, 6 OK.
inline constexpr far_ptr LM_PK_TABLE = make_far(0x4EC3, 0x000F);
inline constexpr int16_t PK_ENTRIES = 7, PK_LIST = 1, PK_CONTROLS_FIRST = 2, PK_UP_ARROW = 3, PK_CONTROLS_LAST = 4,
                         PK_CANCEL = 5, PK_OK = 6;
inline constexpr int16_t PK_ROWS = 5, PK_SELECT_ROW = 2;  // visible rows; the selection's row where possible
// Text entry: 0 frame (label the prompt), 1 edit field, 2 cancel, 3 OK.
inline constexpr far_ptr LM_TE_TABLE = make_far(0x4ECE, 0x0000);
inline constexpr int16_t TE_ENTRIES = 4, TE_FIELD = 1, TE_CANCEL = 2, TE_OK = 3;
// The text entry's strings: screen 57's, in a 67-byte block; the longest
// line the editor takes.
inline constexpr int16_t TE_SCREEN = 57;
inline constexpr uint16_t TE_STRINGS_BYTES = 67;
inline constexpr int16_t TE_MAX_CHARS = 20;
inline constexpr uint16_t TE_BUFFER_BYTES = TE_MAX_CHARS + 1;

// The modules' assertions: too many options; a pick list without items.
inline constexpr far_ptr LM_MOD_CHOOSE = make_far(0x4EB0, 0x0000);
inline constexpr far_ptr LM_MOD_PICK = make_far(0x4EC3, 0x0000);
inline constexpr uint16_t CH_LINE_TOO_MANY = 290, PK_LINE_EMPTY = 137;

// ---- Drawing ---------------------------------------------------------------------
// The option plate: light edge, side edges, dark edge, face; the label's
// three engraving colours and its drop when pressed.
inline constexpr uint8_t CH_EDGE_LIGHT = 199, CH_EDGE_SIDE = 192, CH_EDGE_DARK = 179, CH_FACE = 184;
inline constexpr uint8_t CH_LABEL_C1 = 179, CH_LABEL_C2 = 199, CH_LABEL_C3 = 192;
inline constexpr int16_t CH_LABEL_DY = 2;
// Frame and rows: the frame is this much wider than the widest text, the
// rows this much.
inline constexpr int16_t CH_FRAME_PAD = 60, CH_ROW_PAD = 30;
inline constexpr int16_t CH_CENTRE_X = 160;
// The title's engraving and its rivets.
inline constexpr uint8_t CH_TITLE_C1 = 193, CH_TITLE_C2 = 177, CH_TITLE_C3 = 192;
// The pick dialog's title: engraving and offset.
inline constexpr uint8_t PK_TITLE_C1 = 199, PK_TITLE_C2 = 177, PK_TITLE_C3 = 192;
inline constexpr int16_t PK_TITLE_DX = 12, PK_TITLE_DY = 3;
// The text entry's prompt: engraving, offset and the rivets beside it.
inline constexpr uint8_t TE_PROMPT_C1 = 199, TE_PROMPT_C2 = 179, TE_PROMPT_C3 = 192;
inline constexpr int16_t TE_PROMPT_DX = 13, TE_PROMPT_DY = 5, TE_FRAME_PAD = 8;
inline constexpr int16_t TE_RIVETS = 6, TE_RIVET_DX = 5, TE_RIVET_RIGHT_DX = 7, TE_RIVET_DY = 5;

// ---- Code pointers (program 2, file-relative) -------------------------------------
inline constexpr uint32_t FA_CH_DRAW_TITLE = 0x2ED6000D, FA_CH_ENTRY_CB = 0x2ED601F2, FA_CH_FRAME = 0x2ED6022B,
                          FA_CH_CLICK = 0x2ED6024C, FA_CH_ON_OK = 0x2ED603C9;
inline constexpr uint32_t FA_PK_BTN_CB = 0x2F470009, FA_PK_DRAW_WINDOW = 0x2F470031, FA_PK_FRAME = 0x2F470083,
                          FA_PK_ON_OK = 0x2F470178;
inline constexpr uint32_t FA_TE_BTN_CB = 0x2F7F000D, FA_TE_DRAW_WINDOW = 0x2F7F0035, FA_TE_FRAME = 0x2F7F00BF;
// The row routines the pick variants hand the list box.
inline constexpr uint32_t FA_ACL_NAME = 0x27770741, FA_ACELIST_ROW_NAME = 0x25500C99;

// ---- The choice dialog -------------------------------------------------------------
// Options from the loaded string table (group 0, ids first_id ..), their
// number the word +16 of the entry that opened the dialog (more than ten
// stop with the module's assertion). On accept the pick routine is called
// with the option (or the choice byte, when a callback set it).
void choose_run(far_ptr pick, int16_t initial, int16_t first_id);
// Start-up: the table's default links and the heights of a row and of the
// frame without rows.
void choose_init();
// The loaded entry drawn as a plate; 1 when clicked (other screens use it
// for plate buttons of their own).
int16_t choose_entry_cb();
void choose_draw_entry(uint8_t pressed);
// Options and cancel: remembers the option, draws it, ends the loop on a click.
int16_t choose_click();
void choose_on_ok();
void choose_draw_title();
void choose_frame();

// ---- The pick dialog ----------------------------------------------------------------
// A list of count items (row texts from the row routine) with the selected
// one on the third row where the list allows; OK calls the accept routine
// with the selected item. The title is a near text (0 none).
void pick_run(uint16_t title, int16_t count, int16_t selected, far_ptr row_text, far_ptr accept);
// pick_run for a count above 0; else the module's assertion.
void pick_list(uint16_t title, int8_t count, int8_t selected, far_ptr row_text, far_ptr accept);
// Over the ace pilots' list, item 0 selected.
void pick_list2(uint16_t title, far_ptr accept, int16_t count);
// Over the aircraft names of a slot (acl_select), the given item selected.
void pick_aircraft(uint16_t title, far_ptr accept, int16_t count, int8_t slot, int8_t plural, int16_t selected);
void pick_resize(int16_t width);
void pick_unresize();
// Start-up: the table's default links.
void pick_init();
int16_t pick_btn_cb();
void pick_draw_window();
// Calls the accept routine with the selection, only for an item of the list.
void pick_on_ok();
void pick_frame();

// ---- The text-entry dialog ------------------------------------------------------------
// Prompt string prompt_id of screen 57; the buffer (at least max + 1
// bytes, max at most 20) starts the line and takes the answer on accept;
// trailing blanks go whatever the answer, and an empty buffer takes the
// default text when default_if_empty is set. Returns 1 when accepted.
int16_t text_entry(int16_t prompt_id, uint16_t buffer, int16_t max, uint8_t default_if_empty);
// Start-up hook: nothing to set up.
void entry_init();
int16_t entry_btn_cb();
void entry_draw_window();
void entry_frame();

// The module's code pointers; returns how many were registered.
int choose_codeptrs();
