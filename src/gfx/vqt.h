// The VQT drawing decoder: draws a frame kept coded (bitmap_frame type -1)
// with horizontal and vertical flips, clipped against the driver's clip
// rectangle, colour 0 transparent. The bit stream, the decoder's claim and
// the unpacking decoder are dos/vqt_unpack.h.
//
// It reads the stream and draws through the far code pointers of the
// running program's data segment (`vqt_bits_fn`, `vqt_src_fn`,
// `vqt_fill_fn`, `vqt_putpix`, `vqt_rect_fn`), so that the routines behind
// them are registered as the programs' shared functions. Main thread only.
#pragma once

#include <cstdint>

// Size of the colour table block of a palette leaf (data-segment stack).
inline constexpr uint16_t VQT_TAB_BYTES = 272;
inline constexpr uint16_t VQT_FLIP_V = 1, VQT_FLIP_H = 2;

// Draws the coded frame (near pointer to its header) at x, y; flags bit 0
// flips vertically, bit 1 horizontally. Draws nothing while the decoder is
// busy. The driver's clip-on flag, draw and fill colours are as before.
void vqt_draw(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
// The root, a node and a leaf of the drawing decoder.
void vqt_root(int16_t x, int16_t y, int16_t w, int16_t h);
void vqt_node(int16_t x, int16_t y, int16_t w, int16_t h);
void vqt_leaf(int16_t x, int16_t y, int16_t w, int16_t h);
// An n-bit index read through vqt_bits_fn, looked up in vqt_tab.
uint16_t vqt_tab_read(int16_t n);
// Walk a flipped leaf's rectangle (ends exclusive) with the pixel step:
// columns right to left (h), rows bottom to top (v), or both (hv).
void vqt_fill_h(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void vqt_fill_v(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void vqt_fill_hv(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
