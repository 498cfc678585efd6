// The mission shell's one list box and one line editor (module listbox).
// Screens and dialogs bind both to hotspots of their own tables: the list
// box shows a window of rows of a list of items, moves a selection cursor
// with the pointer and two arrow buttons and feeds the selected item's text
// into the editor; the editor edits one line of at most 20 characters with
// a blinking underline cursor, insert and overwrite modes and the usual
// editing keys. All state is fixed cells of the shell's data segment; the
// list-box dialog's own hotspot table is the shell's far data. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- List box (shell data segment) ---------------------------------------------
inline constexpr uint16_t LM_LB_TOP = 0x20FE;       // i16: index of the first visible item
inline constexpr uint16_t LM_LB_UP_ENTRY = 0x6064;  // u8: the up-arrow entry of the bound table
inline constexpr uint16_t LM_LB_HS = 0x6065;        // far: the list's hotspot record
inline constexpr uint16_t LM_LB_ROW_DRAW = 0x6069;  // far code pointer (item, y), 0 none
inline constexpr uint16_t LM_LB_ROW_TEXT = 0x606D;  // far code pointer (item) -> near text, 0 none
inline constexpr uint16_t LM_LB_COUNT = 0x6071;     // i16: items
inline constexpr uint16_t LM_LB_TOP_MAX = 0x6073;   // i16: largest top, count - rows, at least 0
inline constexpr uint16_t LM_LB_ROWS = 0x6075;      // i16: visible rows, count - largest top
inline constexpr uint16_t LM_LB_SELECTED = 0x6077;  // i16: selected item
inline constexpr uint16_t LM_LB_CURSOR = 0x6079;    // i16: cursor row, selected - top
static_assert(LM_LB_UP_ENTRY + 1 == LM_LB_HS && LM_LB_HS + 4 == LM_LB_ROW_DRAW);
static_assert(LM_LB_ROW_TEXT + 4 == LM_LB_COUNT && LM_LB_COUNT + 8 == LM_LB_CURSOR);

// ---- Line editor (shell data segment) ------------------------------------------
inline constexpr uint16_t LM_ED_CURSOR = 0x2100;     // i8: cursor position 0..length
inline constexpr uint16_t LM_ED_LENGTH = 0x2101;     // i8: 0..maximum
inline constexpr uint16_t LM_ED_BLINK = 0x2102;      // u8: blink phase of the cursor
inline constexpr uint16_t LM_ED_INSERT = 0x2103;     // u8: 1 insert, 0 overwrite; kept between uses
inline constexpr uint16_t LM_ED_EDIT_KEYS = 0x2104;  // u8 x 7: the editing scan codes
inline constexpr uint16_t LM_ED_DROP_KEYS = 0x210B;  // u8 x 10: scan codes whose character is dropped
inline constexpr int ED_EDIT_KEYS = 7, ED_DROP_KEYS = 10;
inline constexpr uint16_t LM_ED_HS = 0x603C;      // far: the editor's hotspot record
inline constexpr uint16_t LM_ED_BLANKS = 0x6040;  // u8: blanks may be typed
inline constexpr uint16_t LM_ED_REFRESH = 0x6041;  // u8: the field is drawn in full next time
inline constexpr uint16_t LM_ED_MAX = 0x6042;     // i8: maximum length, at most 20
inline constexpr uint16_t LM_ED_TEXT = 0x6043;    // char x 21, NUL-terminated
inline constexpr uint16_t LM_ED_TIMER = 0x6058;   // countdown-timer record of the blink
inline constexpr int16_t ED_MAX_LIMIT = 20;
inline constexpr uint16_t ED_TEXT_BYTES = ED_MAX_LIMIT + 1;
static_assert(LM_ED_EDIT_KEYS + ED_EDIT_KEYS == LM_ED_DROP_KEYS);
static_assert(LM_ED_HS + 4 == LM_ED_BLANKS && LM_ED_MAX + 1 == LM_ED_TEXT);
static_assert(LM_ED_TEXT + ED_TEXT_BYTES == LM_ED_TIMER);

// The editing keys the editor acts on (scan codes).
inline constexpr uint8_t ED_KEY_BACKSPACE = 14, ED_KEY_HOME = 71, ED_KEY_END = 79, ED_KEY_LEFT = 75,
                         ED_KEY_RIGHT = 77, ED_KEY_INSERT = 82, ED_KEY_DELETE = 83;

// ---- The list-box dialog's table and the module's facts ------------------------
inline constexpr far_ptr LM_LB_MODULE = make_far(0x4ED4, 0x0000);  // module text of the assertions
inline constexpr far_ptr LM_LB_TABLE = make_far(0x4ED4, 0x0010);   // 9 hotspots
inline constexpr int16_t LB_ENTRIES = 9;
inline constexpr int16_t LB_E_FRAME = 0, LB_E_TITLE = 1, LB_E_LIST = 2, LB_E_UP = 4, LB_E_EDIT = 6,
                         LB_E_CANCEL = 7, LB_E_ACCEPT = 8;
inline constexpr uint16_t LB_LINE_CURSOR = 309, LB_LINE_LENGTH = 310, LB_LINE_MAX = 311;
inline constexpr uint16_t LB_LINE_SETUP_MAX = 573, LB_LINE_ITEM = 595, LB_LINE_ROW = 596;

// Sounds, timing, geometry and colours.
inline constexpr int16_t LB_SND_PRESS = 24, LB_SND_MOVE = 25;
inline constexpr uint16_t ED_BLINK_TICKS = 59;
inline constexpr int16_t ED_SETUP_MAX = 15;   // lbox_setup's editor maximum
inline constexpr uint8_t LB_LIST_MASK = 0x5C;  // press, hold, click, redraw
inline constexpr uint8_t LB_ARM_MASK = 0x03;   // any dispatch calls it: drawn next time
inline constexpr uint8_t ED_REDRAW_MASK = 0x40;
inline constexpr int16_t LB_ROW_H = 6, LB_ROW_DY = 4, LB_TEXT_DX = 5, LB_ABOVE = -5;
inline constexpr uint8_t LB_BAR_DRAW = 185, LB_BAR_FILL = 190, LB_TEXT_CURSOR = 205, LB_TEXT = 204;
inline constexpr uint8_t LB_TITLE_C1 = 199, LB_TITLE_C2 = 177, LB_TITLE_C3 = 192;
inline constexpr int16_t ED_TEXT_DX = 5, ED_TEXT_DY = 3, ED_UNDERLINE_DY = 8;
inline constexpr uint8_t ED_TEXT = 204, ED_CURSOR_ON = 204, ED_CURSOR_OFF = 0;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_LB_STUB = 0x2FA5000A, FA_LB_BTN_CB = 0x2FA5000F, FA_LB_ARROW_CB = 0x2FA5006B,
                          FA_LB_DRAW = 0x2FA50153, FA_LB_EDIT_DRAW = 0x2FA5053C, FA_ED_POLL = 0x2FA50612,
                          FA_LB_DRAW_WINDOW = 0x2FA50687, FA_LB_DRAW_TITLE = 0x2FA50696,
                          FA_LB_FRAME = 0x2FA508BD;

// ---- The list box ------------------------------------------------------------------
// Starts a list on the list-box table: labels of the accept button and the
// title, count items in at most `rows` rows, item 0 selected; the editor
// on the table's edit field (maximum 15, no blanks) filled from item 0.
void lbox_setup(int16_t accept_label, int16_t title_label, int16_t count, int16_t rows, far_ptr row_text,
                far_ptr row_draw);
// Binds the list to entry `list_entry` of a table; `up_entry` is its up arrow.
void lbox_bind(far_ptr table, int16_t list_entry, uint8_t up_entry);
// Selects the item, shown on the given visible row where the list allows.
void lbox_select(int16_t item, int16_t row);
// The selected item; -1 when it is no item of the list (an empty list).
int16_t lbox_selected();
// The selected item's row text into the editor (when there is one).
void lbox_fill_edit();
// Runs the list-box dialog on its own table; the loop's result (1 accept,
// 2 cancel or Esc).
uint8_t lbox_run();
// Start-up: the list-box table's default links.
void lbox_init();
// Hotspot callbacks and the frame step.
void lbox_draw();
void lbox_arrow_cb();
int16_t lbox_btn_cb();
void lbox_stub();
void lbox_draw_window();
void lbox_draw_title();
void lbox_edit_draw();
void lbox_frame();

// ---- The line editor ------------------------------------------------------------
// Binds the editor to the list-box table's edit field with a maximum (at
// most 20) and the blanks flag; a non-zero near text is put in.
void edit_setup(uint16_t text, int8_t max, uint8_t blanks);
// Puts a near text in when it fits the maximum; a longer one is ignored.
void edit_set(uint16_t text);
void edit_bind(far_ptr table, int16_t entry);
// The near offset of the text (LM_ED_TEXT).
uint16_t edit_text();
// Handles this frame's key and the cursor's blink.
void edit_poll();

// The module's code pointers; returns how many were registered.
int listbox_codeptrs();
