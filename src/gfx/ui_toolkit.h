// The drawing toolkit routines that the mission shell and the flight
// program share: the current rectangle and its one save slot, and engraved
// text with its glyph edge pass. Each program keeps these cells at its own
// data-segment offsets, so the routines find them through a per-program
// table (the mission shell's row and the flight program's). Drawing goes
// through the graphics driver of the running program. Main thread only.
#pragma once

#include <cstdint>

// The cells of one program's toolkit (data-segment offsets).
struct ui_cells {
  uint16_t rect_x, rect_y, rect_w, rect_h;      // i16: the current rectangle
  uint16_t saved_x, saved_y, saved_w, saved_h;  // i16: its save slot
  uint16_t edge_keep;                           // u16: engrave cell A, the colour a glyph pixel keeps
  uint16_t edge_paint;                          // u16: engrave cell B, the colour every other one takes
};

// The mission shell's row: the current rectangle is the loaded hotspot's.
inline constexpr ui_cells ui_lm{0x5FDA, 0x5FD8, 0x5FD6, 0x5FD4, 0x5FFE, 0x5FFC, 0x5FFA, 0x5FF8, 0x201E, 0x201C};
// The flight program's row: the current rectangle is the dialog engine's
// current item.
inline constexpr ui_cells ui_kv{0x3BC9, 0x3BC7, 0x3BC5, 0x3BC3, 0x3BE0, 0x3BDE, 0x3BDC, 0x3BDA, 0x0658, 0x0656};

// The running program's row (program 2 the shell's, 3 the flight
// program's); any other program stops the game.
const ui_cells& ui_cells_running();

// saved := current.
void rect_save();
// x -= n, y -= n, w += 2n, h += 2n (16-bit wrap).
void rect_grow(int16_t n);
// The opposite: x += n, y += n, w -= 2n, h -= 2n.
void lm_rect_shrink(int16_t n);
// The current rectangle copied from the read page to the write page.
void rect_copy();
// The glyph of ch of the current font at (x, y): each set pixel (or, with
// text flag 02h, a clear one right after a set one) that is not already
// engrave cell A's colour on the read page becomes cell B's colour on the
// write page; clear pixels take the text background colour unless text
// flag 01h is set. Returns the glyph's width (0 for a character outside
// the font).
int16_t glyph_edge(uint8_t ch, int16_t x, int16_t y);
// Nothing for a null text. Text flags := 1; the text in c1 at (x, y) and in
// c2 at (x, y + 1); cell A := c1, cell B := c3; then glyph_edge for every
// character along x (its width, plus 1 when text flag 02h is set): the
// glyph's top edges show c1, its body c3 and the shadow below it c2.
void text_engrave(uint16_t text, uint8_t c1, uint8_t c2, uint8_t c3, int16_t x, int16_t y);
