// The flight program's dialog engine and its modal pump: makes an item
// array (dialog_item.h) current, hit-tests the pointer against every item,
// keeps the per-item press state machine, calls each item's far callback
// with the state bits it asked for, moves a keyboard focus between the
// focusable items, draws its own pointer sprite and copies only what
// changed from the back page to the front page. Around it: the modal poll,
// the dialogs' box and link files, and the small waits (a key or click, key
// release, a held message frame, the banner) the flight program uses
// outside dialogs. All state is the flight program's own variables
// (dialog_item.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "flight/dialog_item.h"

// The flight program's extension text that names a box file's link file.
inline constexpr uint16_t KV_LINK_FILE_EXT = 0x0C74;
// The box loader's assertion report (the box file does not open).
inline constexpr uint32_t BOX_LOAD_MODULE = 0x3B6E'0000;  // file-relative far address of the module name
inline constexpr uint16_t BOX_LOAD_LINE_OPEN = 44;
// The sounds of the dialogs: a navigation click.
inline constexpr int16_t DLG_SOUND_CLICK = 16;
// Esc puts the pointer here.
inline constexpr int16_t DLG_ESC_X = 160, DLG_ESC_Y = 100;
// The command a dialog returns for Esc (and its done buttons).
inline constexpr int16_t DLG_DONE = 9;
// The wipe of a full redraw.
inline constexpr uint16_t DLG_WIPE_DELAY = 2;
// The pointer sprite is clipped to the screen.
inline constexpr int16_t DLG_SCREEN_W = 320, DLG_SCREEN_H = 200;
// flight_message's wait: 30 units of 13 countdown ticks.
inline constexpr uint16_t FLIGHT_MESSAGE_WAIT = 30;
// banner_text's look: colour, row, and the gap between the text's right end
// and the screen's right edge.
inline constexpr uint8_t BANNER_TEXT_COLOUR = 207;
inline constexpr int16_t BANNER_TEXT_Y = 94;
inline constexpr int16_t BANNER_TEXT_RIGHT_GAP = 20;
// Navigation directions of dlg_click.
inline constexpr int16_t DLG_LEFT = 0, DLG_RIGHT = 1, DLG_UP = 2, DLG_DOWN = 3;

// The stop for a dialog of more items than the engine's arrays hold.
inline constexpr const char* DLG_MSG_TOO_MANY = "dlg_activate: a dialog of %d items (the engine holds at most 40)";
// The stop for a box or link file shorter than the dialog's items.
inline constexpr const char* DLG_MSG_SHORT_FILE = "box_load: %s holds fewer than %d records of %d bytes";

// ---- The engine ----------------------------------------------------------------
// Makes the dialog current: latches of its items cleared, the focus list
// built, the first focusable item focused and the pointer moved to it.
// More than 40 items stop the game.
void dlg_activate(far_ptr items, int16_t count);
// One poll of the modal pump: the command of this poll (0 none), 9 for Esc.
int16_t dlg_poll();
// The next poll redraws every item and copies the whole picture.
void dlg_force_redraw();
// One hit test and dispatch over the current dialog; returns dlg_result.
int16_t dlg_hit_dispatch(int16_t x, int16_t y, int16_t button, int16_t full);
// Shows the result of the last dispatch on the front page, with the
// pointer sprite (the back page stays free of it).
void dlg_redraw_dirty();
// The draw-all pass over any item array without making it current.
int16_t dlg_key_filter(far_ptr items, int16_t count);
// Stores the poll's scan code and character for text-entry callbacks.
void kv_dlg_redraw_all_53a6(uint8_t scan, int16_t ch);
// Redraws the flight picture and the recorder panel behind a dialog and
// wipes it in, the quit prompt blocked meanwhile.
void kv_dlg_redraw_all_606e();
far_ptr dlg_items();
int16_t dlg_count();
int16_t dlg_item_count();
void dlg_stub();
// Entered and left around the modal dialogs over the player panel
// (tape_menu.cpp).
void modal_enter();
void modal_leave();

// ---- Items, hit test and focus (dialog_focus.cpp) -----------------------------
// cur_rect from cur_item by the origin rule.
void item_iter();
// Item index of items made current, its rectangle loaded.
void item_rect(far_ptr items, int16_t index);
// 1 when the point hits cur_rect (a diamond item by its diamond).
int16_t point_in_item(int16_t x, int16_t y);
// Walks the current dialog from item 0 to cur_item, so that cur_index and
// the origin are right, and loads its rectangle.
void focus_prev();
void focus_prev_body();
// Moves the pointer to the current item.
void focus_next();
// focus_pt = (x, y); the focus steps by step (cyclically) and the pointer
// moves to the focused item. Nothing without focusable items.
void focus_draw(int16_t x, int16_t y, int16_t step);
void focus_draw_body(int16_t x, int16_t y, int16_t step);
// 0 without focusable items, 1 while there is no focus position, else the
// snap to focus_pt: 1 when it hit a focusable item (now current and
// focused), 0 when the pointer was only brought to the nearest one.
int16_t focus_move();
int16_t focus_move_body();
// Keyboard navigation (DLG_LEFT .. DLG_DOWN); returns 0.
int16_t dlg_click(int16_t x, int16_t y, int16_t direction);
// A pointer record's click code 1-4: click sound and dlg_click.
void panel_click(uint16_t pointer);
// That item of the current dialog made current; the pointer moves to it.
void dlg_select(int16_t index);

// ---- The pointer sprite (dialog_pointer.cpp) -----------------------------------
// Sets the sprite (a near bitmap_frame, 0 none); 0 when its save buffer
// cannot be allocated (no sprite then), else 1.
int16_t pointer_buf_alloc(uint16_t frame);
// 1 when the sprite is drawn (save buffer present, saved width non-zero).
int16_t mouse_hide_over();
// Erases the drawn sprite from the write page; returns 0.
int16_t mouse_over_panel();
// Draws the sprite again at its saved place.
void mouse_show_over();

// ---- Box and link files (dialog_boxes.cpp) ---------------------------------------
// Reads the rectangles of count items from the near-named box file, then
// their links from the link file when it exists.
void box_load(far_ptr items, uint16_t name, int16_t count);

// ---- Waits outside dialogs ---------------------------------------------------------
// One input poll: 1 when a key or the fire or second button is down.
int16_t key_or_click();
// Polls, pumping the host, until no key is down.
void wait_key_release();
// One flight frame, a wait of 30 18.2 Hz ticks or a key or click, then a
// full cockpit redraw. The text is shown nowhere.
void flight_message(uint16_t text);
// The text as the recorder banner.
void banner_w(uint16_t text);
// The recorder banner's text on the current write page: colour 207 without
// background, in the flight program's first font, its right end 20 pixels
// left of the screen's right edge, at row 94.
void banner_text(uint16_t text);
