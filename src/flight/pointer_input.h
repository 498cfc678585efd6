// The pointer of the flight program's dialogs, map and recorder panel:
// the pointer record built from the raw input record (position, button,
// the click codes of the keys and the joystick, the accelerated pointer
// of the open map, the slider drive), the dialog pointer's position, its
// box, and moving the mouse with it. KV data-segment offsets.
#pragma once

#include <cstdint>

#include "flight/dialog_item.h"

// pointer_rec
inline constexpr uint16_t PTR_X = 0;       // i16
inline constexpr uint16_t PTR_Y = 2;       // i16
inline constexpr uint16_t PTR_BUTTON = 4;  // i16 1 logical button 0 or 1 held; bit 0 also while a slider is driven
inline constexpr uint16_t PTR_CLICK = 6;   // i16 click code
inline constexpr uint16_t POINTER_REC_BYTES = 8;
static_assert(PTR_CLICK + 2 == POINTER_REC_BYTES);

// Click codes.
inline constexpr int16_t CLICK_NONE = 0, CLICK_LEFT = 1, CLICK_RIGHT = 2, CLICK_UP = 3, CLICK_DOWN = 4;

// The pointer box (i16 x from, x to, y from, y to).
// The dialog pointer's position (i16).
// The scan codes (u8) of the keys that give clicks 1-4.
inline constexpr uint16_t KV_CLICK_KEYS = 0x0B32;
// The open map's accelerated pointer: step counter (u32), fixed-point
// positions with 8 fraction bits (i32), the step timeout slot.
inline constexpr uint16_t KV_MAP_PTR_STEPS = 0x4EDE;
inline constexpr uint16_t KV_MAP_PTR_FX = 0x4EE6;
inline constexpr uint16_t KV_MAP_PTR_FY = 0x4EE2;
inline constexpr uint16_t KV_MAP_PTR_SLOT = 0x4ED8;
// The dialog engine's item under the pointer (KV_HOVER_ITEM) and the
// current dialog's item array (KV_DLG_ITEM_PTR) are the engine's.
// Fields of a dialog item that the slider drive reads.
inline constexpr uint16_t DLG_ITEM_X = 0, DLG_ITEM_W = 4, DLG_ITEM_FLAGS = 13;
inline constexpr uint8_t DLG_ITEM_SLIDER = 0x04;

// Builds the pointer record at near offset pointer from the raw input
// record at raw; returns pointer.
uint16_t pointer_input(uint16_t pointer, uint16_t raw);
// The position (the mouse's with the mouse pointer on, else the dialog
// pointer's) and whether logical button 0 or 1 is held.
void pointer_get(uint16_t raw, int16_t& x, int16_t& y, int16_t& button);
void pointer_store(int16_t x, int16_t y);
// Moves the point into the pointer box; 1 when it had to move, else 0.
int16_t pointer_clamp(int16_t& x, int16_t& y);
void mouse_warp(int16_t x, int16_t y, int16_t force);
