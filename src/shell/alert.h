// The mission shell's hotspot tables and its software pointer (module
// alert). Every screen and dialog is a table of at most 40 hotspots in the
// shell's far data: rectangles (or diamonds) of the 320x200 screen, each
// with a callback that draws it and reacts to the pointer. These routines
// keep the current table's state in the shell's data segment (focus,
// latches, fired flags, the loaded entry and its absolute rectangle, which
// is the drawing toolkit's current rectangle), run one input sample
// through every callback (dispatch), bring what changed to the visible
// page (present) and draw the pointer on the back page, removing it from
// there at once so that no screen needs redrawing to erase it. Main
// thread only; callbacks run synchronously inside a pass.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The hotspot record (22 bytes) ----------------------------------------------
inline constexpr uint16_t HS_X = 0;         // i16; entries after 0 are relative to entry 0
inline constexpr uint16_t HS_Y = 2;         // i16
inline constexpr uint16_t HS_W = 4;         // i16
inline constexpr uint16_t HS_H = 6;         // i16
inline constexpr uint16_t HS_CALLBACK = 8;  // far code pointer, 0 none
inline constexpr uint16_t HS_MASK = 12;     // u8: event bits the callback is called for
inline constexpr uint16_t HS_FLAGS = 13;    // u8
inline constexpr uint16_t HS_LABEL = 14;    // u16: near text, or a screen-string index (flag 80h)
inline constexpr uint16_t HS_WORD = 16;     // u16 for the screen's own use
inline constexpr uint16_t HS_LINKS = 18;    // u8 x 4: entry to move to in directions 0-3, 0 none
inline constexpr uint16_t HS_BYTES = 22;
static_assert(HS_LINKS + 4 == HS_BYTES);
inline constexpr int16_t HS_MAX = 40;

inline constexpr uint8_t HSF_FOCUS = 0x02;    // keyboard focus may rest on it
inline constexpr uint8_t HSF_DIAMOND = 0x08;  // diamond hit test
inline constexpr uint8_t HSF_STRING = 0x80;   // the label is a screen-string index
inline constexpr uint8_t HS_CLICKABLE = 0x1C;  // mask bits of a clickable entry

// ---- The event word ----------------------------------------------------------------
inline constexpr uint16_t EV_OVER = 0x01;     // the pointer is over it
inline constexpr uint16_t EV_OUT = 0x02;      // the pointer is not over it
inline constexpr uint16_t EV_PRESS = 0x04;    // pressed over it, no press latched yet
inline constexpr uint16_t EV_HELD = 0x08;     // pressed over it, a press latched
inline constexpr uint16_t EV_CLICK = 0x10;    // released over it with a press latched
inline constexpr uint16_t EV_LEFT = 0x20;     // off it with a press latched; the latch ends
inline constexpr uint16_t EV_REDRAW = 0x40;   // redraw pass

// ---- State of the current table (shell data segment) --------------------------------
inline constexpr uint16_t LM_HS_TABLE = 0x1FFA;    // far pointer
inline constexpr uint16_t LM_HS_COUNT = 0x1FFE;    // i16
inline constexpr uint16_t LM_HS_FOCUS = 0x5F7C;    // i16
inline constexpr uint16_t LM_HS_FIRED = 0x5F7E;    // u8 x 40
inline constexpr uint16_t LM_HS_LATCH = 0x5FA6;    // u8 x 40
inline constexpr uint16_t LM_HS_REDRAW = 0x5F70;   // i16: redraw all / restart the pass
inline constexpr uint16_t LM_HS_ORG_Y = 0x5F72;    // i16
inline constexpr uint16_t LM_HS_ORG_X = 0x5F74;    // i16
inline constexpr uint16_t LM_HS_RECT_H = 0x5FD4;   // i16: the loaded entry's absolute rectangle
inline constexpr uint16_t LM_HS_RECT_W = 0x5FD6;
inline constexpr uint16_t LM_HS_RECT_Y = 0x5FD8;
inline constexpr uint16_t LM_HS_RECT_X = 0x5FDA;
inline constexpr uint16_t LM_HS_EVENT = 0x5FDC;    // u16
inline constexpr uint16_t LM_HS_INDEX = 0x5FDE;    // i16: the loaded entry
inline constexpr uint16_t LM_HS_ENTRY = 0x5FE0;    // far pointer
inline constexpr uint16_t LM_HS_LAST_Y = 0x5FCE;   // i16: pointer of the last dispatch
inline constexpr uint16_t LM_HS_LAST_X = 0x5FD0;
inline constexpr uint16_t LM_HS_CHOICE = 0x5FD2;   // u16: the screen's choice word
inline constexpr uint16_t LM_PTR_Y = 0x6018;       // i16: pointer position
inline constexpr uint16_t LM_PTR_X = 0x601A;
// The one saved level of hs_push.
inline constexpr uint16_t LM_HS_SAVED_RESULT = 0x5F56;  // u16
inline constexpr uint16_t LM_HS_SAVED_CHOICE = 0x5F58;  // u16
inline constexpr uint16_t LM_HS_SAVED_COUNT = 0x5F5A;   // i16
inline constexpr uint16_t LM_HS_SAVED_TABLE = 0x5F5C;   // far
inline constexpr uint16_t LM_HS_SAVED_FOCUS = 0x5F60;   // i16
inline constexpr uint16_t LM_HS_SAVED_INDEX = 0x5F62;   // i16
inline constexpr uint16_t LM_HS_SAVED_ENTRY = 0x5F64;   // far
inline constexpr uint16_t LM_HS_SAVED_PTR_Y = 0x5F68;   // i16
inline constexpr uint16_t LM_HS_SAVED_PTR_X = 0x5F6A;   // i16
static_assert(LM_HS_SAVED_ENTRY + 4 == LM_HS_SAVED_PTR_Y);

// ---- The pointer ----------------------------------------------------------------------
inline constexpr uint16_t LM_CUR_IMAGE = 0x2000;    // near bitmap_frame, 0 none
inline constexpr uint16_t LM_CUR_VISIBLE = 0x2002;  // i16
inline constexpr uint16_t LM_CUR_DRAWN_W = 0x2004;  // i16: width of the last drawn area, 0 none
inline constexpr uint16_t LM_CUR_SAVE = 0x2006;     // far: pixels under the pointer
inline constexpr uint16_t LM_PENDING_PAL = 0x200A;  // far: palette for the next full present
inline constexpr uint16_t LM_CUR_CLIP_H = 0x5F6C;   // i16: the pointer area clipped at the edges
inline constexpr uint16_t LM_CUR_CLIP_W = 0x5F6E;
inline constexpr uint16_t LM_CUR_DRAWN_H = 0x5F76;  // i16: the last drawn area
inline constexpr uint16_t LM_CUR_DRAWN_Y = 0x5F78;
inline constexpr uint16_t LM_CUR_DRAWN_X = 0x5F7A;

// The file-name parts of hs_load_layout: rectangle file extension and open
// mode, link file extension and open mode.
inline constexpr uint16_t LM_HS_RECT_EXT = 0x200E, LM_HS_RECT_MODE = 0x2012;
inline constexpr uint16_t LM_HS_LINK_EXT = 0x2015, LM_HS_LINK_MODE = 0x2018;
inline constexpr uint16_t HS_RECT_REC = 8, HS_LINK_REC = 4;

// The module's assertions.
inline constexpr far_ptr LM_MOD_ALERT = make_far(0x4EAB, 0x0000);
inline constexpr uint16_t HS_LINE_TOO_MANY = 253, HS_LINE_NOT_FOCUSABLE = 146;
inline constexpr uint16_t HS_LINE_RIGHT_EDGE = 445, HS_LINE_BOTTOM_EDGE = 446;
inline constexpr uint16_t HS_LINE_NO_RECTS = 503, HS_LINE_RECT_COUNT = 505, HS_LINE_LINK_COUNT = 521;

// Sound effect of a press on nothing clickable.
inline constexpr int16_t SND_MISS = 26;

// The entry i of a table.
inline far_ptr hs_entry(far_ptr table, int16_t i) {
  return far_add(table, static_cast<uint32_t>(HS_BYTES * static_cast<uint16_t>(i)));
}

void hs_set_table(far_ptr table, int16_t count);
void hs_load(far_ptr table, int16_t i);
void hs_load_rect();
int16_t hs_hit(int16_t x, int16_t y);
void hs_focus(int16_t i);
void hs_focus_first();
int16_t hs_focus_nearest();
void hs_navigate(int16_t direction);
void hs_default_links(far_ptr table, int16_t count);
void hs_load_layout(uint16_t name, far_ptr table, int16_t count);
uint16_t hs_dispatch(int16_t x, int16_t y, uint16_t pressed, int16_t redraw);
void hs_present();
void hs_draw_all();
void hs_restart();
void hs_push();
void hs_pop();
int16_t cursor_set(uint16_t frame);
void cursor_show();
void cursor_hide();
void cursor_toggle();
void cursor_draw(int16_t x, int16_t y);
void cursor_flush(int16_t x, int16_t y);
void ui_busy();
void ui_set_pending_palette(far_ptr palette);
void hs_center_mouse();
