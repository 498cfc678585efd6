// The flight program's dialog items and the dialog engine's variables: every
// dialog of the flight program (preferences, devices, alerts, the end-of-
// flight prompt, the map, the recorder's panel and lists) is an array of
// 22-byte item records in the program's own data, driven by the engine
// (dialog_engine.h) and drawn by the item callbacks of the drawing kit
// (dialog_kit.h). All engine state lives in the flight program's data
// segment at the offsets below, so the program's own item arrays and far
// callbacks work on it unchanged. Main thread only.
#pragma once

#include <cstdint>

// dialog_item: 22 bytes, item i of an array at base + 22 i.
inline constexpr uint16_t ITEM_X = 0;         // i16: screen x (see the origin rule)
inline constexpr uint16_t ITEM_Y = 2;         // i16
inline constexpr uint16_t ITEM_W = 4;         // i16: width, also a diamond's diameter
inline constexpr uint16_t ITEM_H = 6;         // i16
inline constexpr uint16_t ITEM_CALLBACK = 8;  // far code pointer (offset, segment); 0 none
inline constexpr uint16_t ITEM_MASK = 12;     // u8: the callback runs when mask & state
inline constexpr uint16_t ITEM_FLAGS = 13;    // u8: ITEM_F_*
inline constexpr uint16_t ITEM_PARAM = 14;    // i16: label (near), string-pool id, x or value
inline constexpr uint16_t ITEM_EXTRA = 16;    // u16: e.g. an alert button's result code
inline constexpr uint16_t ITEM_LINKS = 18;    // u8[4]: neighbours left, right, up, down; 0 none
inline constexpr uint16_t ITEM_SIZE = 22;
static_assert(ITEM_LINKS + 4 == ITEM_SIZE);

// Item flags (ITEM_FLAGS).
inline constexpr uint8_t ITEM_F_ORIGIN = 0x01;     // absolute: the origin of the items after it
inline constexpr uint8_t ITEM_F_FOCUS = 0x02;      // focusable
inline constexpr uint8_t ITEM_F_POINTER_X = 0x04;  // focus puts the pointer at x = param + 3
inline constexpr uint8_t ITEM_F_DIAMOND = 0x08;    // diamond hit area
inline constexpr uint8_t ITEM_F_POOL_ID = 0x80;    // param is a string-pool id (-1 none)

// State bits of an item in a dispatch (item_state, cur_state).
inline constexpr uint16_t ITEM_S_IN = 0x01;        // the pointer is inside
inline constexpr uint16_t ITEM_S_OUT = 0x02;       // the pointer is outside
inline constexpr uint16_t ITEM_S_PRESSED = 0x04;   // inside, a new press
inline constexpr uint16_t ITEM_S_HELD = 0x08;      // inside, still pressed
inline constexpr uint16_t ITEM_S_RELEASED = 0x10;  // inside, released: a click
inline constexpr uint16_t ITEM_S_LOST = 0x20;      // outside, the press dragged away
inline constexpr uint16_t ITEM_S_DRAW = 0x40;      // a full-redraw pass

// A dialog holds at most this many items (the per-item arrays' size).
inline constexpr int16_t DLG_MAX_ITEMS = 40;

// The engine's variables (KV data-segment offsets).
inline constexpr uint16_t KV_DLG_ITEM_PTR = 0x00D6;    // far: item array of the current dialog
inline constexpr uint16_t KV_PTR_FRAME = 0x00DA;       // u16: near bitmap_frame of the pointer sprite; 0 none
inline constexpr uint16_t KV_DLG_ITEM_N = 0x00DC;      // i16: item count of the current dialog
inline constexpr uint16_t KV_PTR_SAVE_BUF = 0x00DE;    // far: back-page pixels under the sprite
inline constexpr uint16_t KV_PTR_ENABLED = 0x00E2;     // i16: the sprite is drawn only when nonzero
inline constexpr uint16_t KV_PTR_SAVED_W = 0x00E4;     // i16: the sprite as last drawn; w 0 = none
inline constexpr uint16_t KV_PTR_SAVED_H = 0x3B12;     // i16
inline constexpr uint16_t KV_PTR_SAVED_Y = 0x3B14;     // i16
inline constexpr uint16_t KV_PTR_SAVED_X = 0x3B16;     // i16
inline constexpr uint16_t KV_DLG_FULL_PASS = 0x3B0C;   // i16: full-redraw argument of the last dispatch
inline constexpr uint16_t KV_DLG_ORIGIN_Y = 0x3B0E;    // i16
inline constexpr uint16_t KV_DLG_ORIGIN_X = 0x3B10;    // i16
inline constexpr uint16_t KV_ITEM_STATE = 0x3B18;      // u16[40]
inline constexpr uint16_t KV_ITEM_RAN = 0x3B68;        // u8[40]
inline constexpr uint16_t KV_ITEM_LATCH = 0x3B90;      // u8[40]
inline constexpr uint16_t KV_DLG_WIPE = 0x3BB8;        // u8: the next full redraw wipes
inline constexpr uint16_t KV_DLG_KEY_CHAR = 0x3BB9;    // i16: character of the current poll
inline constexpr uint16_t KV_DLG_KEY_SCAN = 0x3BBB;    // i16: scan code of the current poll
inline constexpr uint16_t KV_DLG_PTR_Y = 0x3BBD;       // i16: pointer of the last dispatch
inline constexpr uint16_t KV_DLG_PTR_X = 0x3BBF;       // i16
inline constexpr uint16_t KV_DLG_RESULT = 0x3BC1;      // i16: the dispatch's command
inline constexpr uint16_t KV_CUR_RECT_H = 0x3BC3;      // i16: the current item on screen
inline constexpr uint16_t KV_CUR_RECT_W = 0x3BC5;      // i16
inline constexpr uint16_t KV_CUR_RECT_Y = 0x3BC7;      // i16
inline constexpr uint16_t KV_CUR_RECT_X = 0x3BC9;      // i16
inline constexpr uint16_t KV_CUR_STATE = 0x3BCB;       // u16: state passed to the running callback
inline constexpr uint16_t KV_CUR_INDEX = 0x3BCD;       // i16
inline constexpr uint16_t KV_CUR_ITEM = 0x3BCF;        // far: the current item
inline constexpr uint16_t KV_HOVER_ITEM = 0x3BD3;      // far: last item holding the pointer; 0 none
inline constexpr uint16_t KV_SAVED_RECT_H = 0x3BDA;    // i16: the toolkit's save slot of cur_rect
inline constexpr uint16_t KV_SAVED_RECT_W = 0x3BDC;    // i16
inline constexpr uint16_t KV_SAVED_RECT_Y = 0x3BDE;    // i16
inline constexpr uint16_t KV_SAVED_RECT_X = 0x3BE0;    // i16
inline constexpr uint16_t KV_FOCUS_PT_Y = 0x42D8;      // i16: pointer for keyboard focus moves
inline constexpr uint16_t KV_FOCUS_PT_X = 0x42DA;      // i16
inline constexpr uint16_t KV_FOCUS_POS = 0x42DC;       // i16: position in the focus list; -1 none
inline constexpr uint16_t KV_FOCUS_N = 0x42DE;         // i16: number of focusable items
inline constexpr uint16_t KV_FOCUS_LIST = 0x42E0;      // i16[40]: indices of the focusable items
inline constexpr uint16_t KV_DLG_REDRAW_REQ = 0x4F08;  // u8: full redraw at the next poll
