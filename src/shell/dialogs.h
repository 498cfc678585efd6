// The mission shell's dialog frame and requesters (module dialogs): every
// modal dialog opens over the screen that is showing, saves it on the
// background page, pushes the one saved level of the hotspot state and runs
// the screen loop on a hotspot table of its own, then restores both. The
// requesters are the small message boxes built on that frame: a message
// with one button, with two buttons side by side, or with two wide buttons
// one above the other. Their table, labels and message texts are the DOS
// program's own data (the requester table in far data, the strings of
// screen 52); the code rewrites only the geometry named here and puts back
// what the next call relies on. The flight roster dialog lists the members
// of one flight for the single-mission set-up: it fills a working table
// from its template for the members shown and answers through the choice
// dialog's routine cell and choice byte. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ------------------------------------
inline constexpr uint16_t LM_DLG_OWN_SCD = 0x2120;  // u8: a dialog pushed the screen's string block
inline constexpr uint16_t LM_REQ_PARAS = 0x607C;    // u8: paragraphs of the message (1)
inline constexpr uint16_t LM_REQ_MSG = 0x607D;      // i16: message string id
inline constexpr uint16_t LM_REQ_ANSWER = 0x607F;   // u8: 1 = the second button
inline constexpr uint16_t LM_REQ_SUBST = 0x6080;    // far code pointer: %-code routine, 0 none
static_assert(LM_REQ_PARAS + 1 == LM_REQ_MSG && LM_REQ_MSG + 2 == LM_REQ_ANSWER);
static_assert(LM_REQ_ANSWER + 1 == LM_REQ_SUBST);

// ---- The requester table: the frame, the message area, two buttons -------------
inline constexpr far_ptr LM_REQ_TABLE = make_far(0x4EE2, 0x0000);
inline constexpr int16_t REQ_ENTRIES = 4, REQ_OK_ENTRIES = 3;
inline constexpr int16_t REQ_FRAME = 0, REQ_AREA = 1, REQ_BTN1 = 2, REQ_BTN2 = 3;

// The requester strings: screen 52's string block.
inline constexpr int16_t REQ_SCREEN = 52;
inline constexpr uint16_t REQ_STRINGS_BYTES = 918;
// Default labels (string ids of that block); -1 asks for the default.
inline constexpr int16_t REQ_LABEL_DEFAULT = -1;
inline constexpr int16_t REQ_LABEL_OK = 2, REQ_LABEL_FIRST = 3, REQ_LABEL_SECOND = 5;

// Geometry: the frame and the message area around the text's height, the
// buttons' gap above the frame's bottom, the one-button x and the x it
// goes back to, the narrowing of the yes/no form and the wide form.
inline constexpr int16_t REQ_FRAME_PAD = 40, REQ_AREA_PAD = 15, REQ_BTN_BOTTOM_GAP = 6;
inline constexpr int16_t REQ_OK_X = 62, REQ_OK_X_AFTER = 15;
inline constexpr int16_t REQ_YES_NO_NARROW = 35;
inline constexpr int16_t REQ_WIDE_GROW = 15, REQ_WIDE_X = 25, REQ_WIDE_W = 130;
// The buttons' flags after a two-button run: focusable, label a string id.
inline constexpr uint8_t REQ_BTN_FLAGS = 0x82;
// The message: engraved, line height 8, one paragraph, drawn with text
// flags 1 (no background).
inline constexpr uint16_t REQ_TEXT_ENGRAVE = 3, REQ_TEXT_LINE_H = 8;
inline constexpr uint8_t REQ_PARAGRAPHS = 1;
inline constexpr uint8_t REQ_TEXT_FLAGS = 1;

// The loop's result of a requester button.
inline constexpr uint16_t DLG_RESULT_ACCEPT = 1;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_REQ_DRAW_TEXT = 0x30380005, FA_REQ_BTN_CB = 0x3038004C, FA_REQ_FRAME = 0x30380079;

// ---- The dialog frame ---------------------------------------------------------------
// Saves the screen, runs the table with the frame step through the screen
// loop, restores the screen and the caller's hotspots (and pops a string
// block a dialog pushed). Returns the loop's result as a byte: 1 accept,
// 2 cancel or Esc, other values as the callbacks set them.
uint8_t dlg_run(far_ptr table, int16_t count, far_ptr frame);
// Opens a dialog without running it: saves the screen, pushes the hotspot
// state, builds the default links when make_links is non-zero, installs
// the table, focuses the entry and draws every entry.
void dlg_open(far_ptr table, int16_t count, int16_t focus, uint8_t make_links);
// Closes a dialog opened by dlg_open (or run by the pick, choice and
// text-entry dialogs), whose caller has popped the hotspot state after its
// loop: the screen under the dialog back, the caller's hotspots drawn over
// it, the focus on the hotspot that opened the dialog, the arrow pointer.
void dlg_close();
// dlg_open (with default links) plus the screen loop; on result 1 calls
// accept (when not 0 and registered) while the dialog still shows, then
// dlg_close. Returns the result.
uint8_t dlg_modal(far_ptr table, int16_t count, int16_t focus, far_ptr frame, far_ptr accept);
// dlg_run without the string-block check, then accept on result 1 (when
// not 0 and registered). Returns the result.
uint8_t dlg_modal2(far_ptr table, int16_t count, far_ptr frame, far_ptr accept);

// ---- The requesters ------------------------------------------------------------------
// subst: far code pointer of the routine that expands the message's %-codes
// (0 none); msg: string id of the message in the requester block; a label
// of -1 keeps the default, any other value is stored as the string id.
void req_ok(far_ptr subst, int16_t msg, int16_t label);
// Returns 1 when the second button was chosen, 0 for the first or Esc.
uint8_t req_yes_no(far_ptr subst, int16_t msg, int16_t label1, int16_t label2);
uint8_t req_yes_no_wide(far_ptr subst, int16_t msg, int16_t label1, int16_t label2);
// Sizes the requester table around the message: pushes the string block,
// loads the requester strings and measures the flowed text.
void req_layout(far_ptr subst, int16_t msg, uint8_t paragraphs, int16_t extra_h);
// Pushes the showing screen's string block and loads screen n's strings in
// a block of size bytes; the closing code pops it (req_close or dlg_run).
void req_open(int16_t screen, uint16_t size);
void req_close();
// Start-up: the default links of the four-entry requester table.
void req_init();

// The body every dialog's frame step shares: one dispatch of the pointer
// state (redraw 0), then the present.
void dlg_frame_step();

// Callbacks of the requester table.
void req_draw_text();
int16_t req_btn_cb();
void req_frame();

// ---- The flight roster dialog ---------------------------------------------------------
// Lists the members of one flight (at most four) by name and lets the
// player pick one, take the special choice or close the dialog.
inline constexpr uint16_t LM_FLT_SHOW_LAST = 0x6084;  // u8: 0 leaves the last member out
inline constexpr uint16_t LM_FLT_COUNT = 0x6085;      // i8: members n, from the opening button's word +16
static_assert(LM_FLT_SHOW_LAST + 1 == LM_FLT_COUNT);
// Texts of the shell's data: near pointers of the %a text by n, the
// dialog's text without and with the last member, the heading engraved
// without it, the closing entry's label.
inline constexpr uint16_t LM_FLT_COUNT_TEXTS = 0x2122;
inline constexpr uint16_t LM_FLT_TEXT_SHORT = 0x213F, LM_FLT_TEXT_ALL = 0x2164;
inline constexpr uint16_t LM_FLT_HEADING = 0x215B, LM_FLT_CLOSE_LABEL = 0x2181;
// The template (0 frame, 1 special choice, 2..5 member rows, 6 spare) and
// the working table behind it, which a call fills with m + 3 entries.
inline constexpr far_ptr LM_FLT_MODULE = make_far(0x4EE8, 0x0000);
inline constexpr far_ptr LM_FLT_TEMPLATE = make_far(0x4EE8, 0x0011);
inline constexpr far_ptr LM_FLT_TABLE = make_far(0x4EE8, 0x00AB);
inline constexpr int16_t FLT_ENTRIES = 7, FLT_SPECIAL = 1, FLT_FIRST_ROW = 2, FLT_MAX_MEMBERS = 4;
inline constexpr uint16_t FLT_ENTRY_BYTES = 22;
static_assert(far_off(LM_FLT_TEMPLATE) + FLT_ENTRIES * FLT_ENTRY_BYTES == far_off(LM_FLT_TABLE));
// Frame height: 20 per member row over a base of 50 (the base counts one row).
inline constexpr int16_t FLT_ROW_H = 20, FLT_FRAME_BASE_H = 50;
inline constexpr uint16_t FLT_LINE_TOO_MANY = 242;
// The loop's result of the closing entry and of Esc.
inline constexpr uint16_t FLT_RESULT_CANCEL = 2;
// The special choice hands the caller's routine FEh, that is -2.
inline constexpr uint8_t FLT_SPECIAL_BYTE = 0xFE;
// Member codes: 0..3 generic texts (group 0 of the loaded strings), 4 and
// above an ace's pilot code + 4.
inline constexpr int8_t FLT_ACE_CODE_BASE = 4;
// The heading's engraving and place.
inline constexpr uint8_t FLT_HEAD_C1 = 193, FLT_HEAD_C2 = 177, FLT_HEAD_C3 = 192;
inline constexpr int16_t FLT_HEAD_DX = 65, FLT_HEAD_DY = 20;
inline constexpr int16_t FLT_TEXT_DX = 10, FLT_TEXT_DY = 6;

inline constexpr uint32_t FA_FLT_SUBST = 0x307D0008, FA_FLT_DRAW = 0x307D002A, FA_FLT_FRAME = 0x307D00CF,
                          FA_FLT_CLOSE_CB = 0x307D00F0, FA_FLT_PICK_CB = 0x307D010D;

// routine: far code pointer called with the pick (member index, or -2 for
// the special choice); list: near array of member codes (signed bytes);
// show_last 0 leaves the last member out. Returns 1 unless the dialog was
// closed or left with Esc.
int16_t flt_roster(far_ptr routine, uint16_t list, uint8_t show_last);
// Default links of the template.
void flt_init();
uint16_t flt_subst(int16_t code, far_ptr entry);
void flt_draw();
void flt_frame();
int16_t flt_close_cb();
int16_t flt_pick_cb();

// The module's code pointers; returns how many were registered.
int dialogs_codeptrs();
