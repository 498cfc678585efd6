// The flight program's questions: the alert (a centred dialog with a block
// of text lines and up to six buttons below it, built into one fixed item
// array and run modally), the end-of-flight prompt built from the flight's
// situation, the small quit box drawn straight onto the screen, the end
// requests of the flight, the danger tests behind the prompt's text, and
// the debriefing summary shown after a flight. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"

// ---- The alert's item array and text state -----------------------------------
// The alert's 8 items (frame, text box, six buttons) in the program's far
// data (its run-time far address, linear 3AC06h).
inline constexpr far_ptr ALERT_ITEMS = make_far(0x3ABF, 0x0016);
inline constexpr int16_t ALERT_ITEM_COUNT = 8;
inline constexpr int16_t ALERT_MAX_BUTTONS = 6;
// The far code pointers the layout stores, as the program stores them (run
// time values in its entry-stub segments, which the code-pointer registry
// follows): the frame's callback and the stubs of quit_box_draw and
// alert_btn_press.
inline constexpr far_ptr ALERT_FRAME_CALLBACK = make_far(0x3E6D, 0x009D);
inline constexpr far_ptr ALERT_TEXT_STUB = make_far(0x3F6A, 0x002A);
inline constexpr far_ptr ALERT_BUTTON_STUB = make_far(0x3F6A, 0x0025);
// Where quit_box_draw and alert_btn_press are registered (file-relative).
inline constexpr uint32_t QUIT_BOX_DRAW_ADDR = 0x5A01'005D;
inline constexpr uint32_t ALERT_BTN_PRESS_ADDR = 0x5A01'0037;
// The frame item's parameter word.
inline constexpr uint16_t ALERT_FRAME_PARAM = 0x0866;
// Event masks of the layout: draw only; pressed, released inside, lost
// and draw for a button.
inline constexpr uint8_t ALERT_MASK_DRAW = 0x40;
inline constexpr uint8_t ALERT_MASK_BUTTON = 0x74;

// KV data-segment offsets.
inline constexpr uint16_t KV_ALERT_TEXTS = 0x4890;        // u16: near text list being shown
inline constexpr uint16_t KV_ALERT_LINES = 0x4892;        // i16: its line count
inline constexpr uint16_t KV_ALERT_LABEL_SAVE = 0x488E;   // u16: a button's label word while it draws
inline constexpr uint16_t KV_ALERT_CODES = 0x0C12;        // u16[]: alert_modal's button codes
inline constexpr uint16_t KV_ALERT_FONT = 0x3F2E;         // u16: font slot of alerts and quit boxes
inline constexpr uint16_t KV_LINE_TABLE = 0x50CE;         // far_ptr[20]: texts of ids 1..20
inline constexpr int16_t LINE_TABLE_ENTRIES = 20;

// Text lists: far text pointers closed by 0. The lists alert_modal and
// end_prompt take from the data-segment stack, in bytes, and the texts they
// hold before the closing 0.
inline constexpr uint16_t ALERT_TEXT_LIST_BYTES = 84;
inline constexpr uint16_t ALERT_BUTTON_LIST_BYTES = 44;
inline constexpr uint16_t END_LIST_BYTES = 40;
inline constexpr int16_t list_room(uint16_t bytes) { return static_cast<int16_t>(bytes / 4 - 1); }
// An alert shows at most this many text lines (the text list's room).
inline constexpr int16_t ALERT_MAX_LINES = list_room(ALERT_TEXT_LIST_BYTES);
static_assert(ALERT_MAX_LINES == LINE_TABLE_ENTRIES);

// Layout measures (pixels).
inline constexpr int16_t ALERT_SCREEN_W = 320, ALERT_SCREEN_H = 200;
inline constexpr int16_t ALERT_TEXT_X = 10, ALERT_TEXT_Y = 5;
inline constexpr int16_t ALERT_BUTTON_H = 13, ALERT_BUTTON_STEP = 18;
// Text colours of the alert's lines (engraved).
inline constexpr uint8_t ALERT_TEXT_C1 = 193, ALERT_TEXT_C2 = 177, ALERT_TEXT_C3 = 192;

// String-pool groups: the end prompt's texts and buttons, the debriefing's
// closing line, the summary's sentences.
inline constexpr int16_t STR_GROUP_END = 0;
inline constexpr int16_t STR_GROUP_ALERT = 9;
inline constexpr int16_t STR_GROUP_SUMMARY = 8;

// alert_modal's answers.
inline constexpr int16_t ALERT_ESC = 0;
inline constexpr int16_t DLG_ESC = 9;  // dlg_poll's result for Esc

// ---- End of the flight ---------------------------------------------------------
// Text-id lists (u16, closed by -1) and code lists of the end prompt, and
// the danger texts end_danger answers with (KV data-segment offsets).
inline constexpr uint16_t KV_END_DANGER_TROUBLE = 0x0A42;
inline constexpr uint16_t KV_END_DANGER_CONTACT = 0x0A48;
inline constexpr uint16_t KV_END_DANGER_LOW = 0x0A4E;
inline constexpr uint16_t KV_END_DANGER_FUEL = 0x0A54;
inline constexpr uint16_t KV_END_TEXTS_DEFAULT = 0x0A5C;
inline constexpr uint16_t KV_END_TEXTS_DONE = 0x0A62;
inline constexpr uint16_t KV_END_TEXTS_KIND5 = 0x0A68;
inline constexpr uint16_t KV_END_TEXTS_LANDED = 0x0A6C;
inline constexpr uint16_t KV_END_CODES_DONE = 0x0A70;
inline constexpr uint16_t KV_END_CODES_DEFAULT = 0x0A74;
inline constexpr uint16_t KV_END_CODES_LANDED = 0x0A78;
// The situation.
inline constexpr uint16_t KV_END_MISSION_KIND = 0x477C;   // u8: 5 a mission of repeated routes
inline constexpr uint16_t KV_END_PLAYER_DONE = 0x5CC9;    // u8: the player's part is done
inline constexpr uint16_t KV_END_PLAYER = 0x3B09;         // u16: the player's plane
inline constexpr uint16_t KV_END_REALISM_CRASH = 0x42CF;  // u8: realism: damage and crashes
inline constexpr uint16_t KV_END_REALISM_FUEL = 0x42CE;   // u8: realism: fuel
inline constexpr uint16_t KV_END_DAMAGE = 0x0FE8;         // u8[5]: the player's damage bytes
inline constexpr uint16_t END_DAMAGE_BYTES = 5;
inline constexpr uint8_t END_MISSION_KIND_ROUTES = 5;
// The end prompt's buttons (string-pool group 0).
inline constexpr int16_t END_BUTTON_END = 185;
inline constexpr int16_t END_BUTTON_186 = 186;
inline constexpr int16_t END_BUTTON_187 = 187;
// dlg_poll results the prompt maps, and what it returns for them.
inline constexpr int16_t END_CMD_10 = 10, END_CMD_12 = 12, END_CMD_16 = 16;
inline constexpr int16_t END_ANSWER_10 = 5, END_ANSWER_ESC = 6, END_ANSWER_12 = 7, END_ANSWER_16 = 8;

// Plane fields the danger tests read.
inline constexpr uint16_t END_PLANE_ALT = 12;       // i32
inline constexpr uint16_t END_PLANE_PITCH = 16;     // i16 binary angle
inline constexpr uint16_t END_OBJ_KIND = 24;        // u8: non-zero a ship
inline constexpr uint16_t END_OBJ_FLAGS26 = 26;     // u8: bit 6 in trouble
inline constexpr uint16_t END_OBJ_FLAGS27 = 27;     // u8: a ship's bit 1 lost
inline constexpr uint16_t END_OBJ_FLAGS31 = 31;     // u8: bit 0 in contact
inline constexpr uint16_t END_PLANE_FMD = 102;      // u16: the type's flight-model record
inline constexpr uint16_t END_FMD_ENGINES = 144;    // i16 in that record
inline constexpr uint16_t END_PLANE_POWER_1 = 164;  // i16
inline constexpr uint16_t END_PLANE_POWER_2 = 166;  // i16
inline constexpr uint16_t END_PLANE_FM_FLAGS = 170; // u8: bit 4 in trouble
inline constexpr int32_t END_LOW_ALT = 4000;
inline constexpr int16_t END_DIVE_PITCH = -1820;    // about -10 degrees
inline constexpr int16_t END_LOW_POWER = 50;

// ---- Quit box -------------------------------------------------------------------
// The far block quit_box returns: a 10-byte header, then the saved pixels.
inline constexpr uint16_t QBOX_SAVED = 0;  // i16: 1 when pixels are saved
inline constexpr uint16_t QBOX_X = 2;      // i16
inline constexpr uint16_t QBOX_Y = 4;      // i16
inline constexpr uint16_t QBOX_W = 6;      // i16
inline constexpr uint16_t QBOX_H = 8;      // i16
inline constexpr uint16_t QBOX_HEADER = 10;
static_assert(QBOX_H + 2 == QBOX_HEADER);
inline constexpr uint8_t QBOX_FILL_COLOUR = 1;

// ---- Debriefing ------------------------------------------------------------------
// The summary text, each of summary_text's three buffers, and the results
// text given to results_text: 256 bytes each.
inline constexpr uint16_t SUMMARY_BYTES = 256;
inline constexpr int16_t SUMMARY_WRAP_W = 200;
// The debriefing's closing line: string-pool group 9 entry 93.
inline constexpr uint16_t RESULTS_CLOSING_ID = 93;

// ---- Routines -------------------------------------------------------------------
// Lays out the alert's items from a near text list, a near button list and
// a near list of u16 codes (one per button); the item count (buttons + 2).
int16_t alert_build(uint16_t texts, uint16_t buttons, uint16_t codes);
// The most text lines an alert with that many buttons (alert_build's
// count, at most ALERT_MAX_BUTTONS) shows with its frame inside the
// 320 x 200 screen in the alert's font, by alert_build's own heights; at
// most ALERT_MAX_LINES, and at least one (a font too tall for any still
// shows its first line).
int16_t alert_fit_lines(int16_t buttons);
// A text of the system's own as alert lines: split at its spaces so that
// each line is at most width pixels wide in the alert's font (a word wider
// than that stands alone on its line), at most max_lines lines, and at
// least one (the words after them are left out). Joined with spaces the
// lines that are kept are the text's start. Selects the alert's font, as
// alert_build does.
std::vector<std::string> alert_wrap(const std::string& text, int16_t width, int16_t max_lines);
// Modal alert over the recorder display from far lists of text ids and
// button ids: 1-5 from the chosen button's code, 0 on Esc.
int16_t alert_modal(far_ptr text_ids, far_ptr button_ids);
// The same without the recorder handling.
int16_t alert_ids(far_ptr text_ids, far_ptr button_ids);
// Fills the near text list out (room texts and the closing 0) from a far
// list of u16 ids closed by 0: ids 1..20 take line_table's entry, others
// string-pool group 9's. Entries past the room are dropped.
void id_list(uint16_t out, far_ptr ids, int16_t room);
// The same from a near list of ids closed by -1, all of string-pool group 0.
void str_list(uint16_t out, uint16_t ids, int16_t room);
// The texts str_list takes from such a list: the ids before its -1, at
// most room.
int16_t str_list_count(uint16_t ids, int16_t room);
// An alert from its caller's lists, run with the end prompt's mapping.
int16_t end_alert(uint16_t texts, uint16_t buttons, uint16_t codes);
// The end-of-flight prompt: 5, 6, 7 or 8.
int16_t end_prompt();
// Stores reason in end_state when none is stored yet.
void end_request(uint8_t reason);
void end_reset();
void end_init();
// 0, or the offset of the danger message's text-id list.
int16_t end_danger(uint16_t plane);
int16_t plane_in_trouble(uint16_t plane);
int16_t object_lost(uint16_t obj);
int16_t in_contact(uint16_t obj);
int16_t low_and_diving(uint16_t obj);
// Draws the quit box of the near text list on the front page; its far
// handle, 0 (nothing drawn) without memory.
far_ptr quit_box(uint16_t texts);
// Puts the screen under the box back and frees the handle; nothing for 0.
void quit_box_close(far_ptr handle);
// Item callbacks: the alert's text box, and an alert button.
void quit_box_draw();
void alert_btn_press();
// The button's label word swapped for the near copy of its text, and back.
void alert_btn_cb();
void alert_text_cb();
// The debriefing summary as an id list at ids (near, closed by 0) over the
// text buffer text (near, SUMMARY_BYTES).
void results_text(uint16_t ids, uint16_t text);
// Writes the summary of the near fate record into out (SUMMARY_BYTES).
void summary_text(uint16_t out, uint16_t rec);
// One fate sentence: format id of string-pool group 8 with the name at
// record offset name_off, through the format and name buffers, into out
// (each SUMMARY_BYTES).
void fate_sprintf(uint16_t out, uint16_t rec, int16_t format_id, uint16_t name_off, uint16_t format_buf,
                  uint16_t name_buf);
