// The VGA driver behind the jump table: 320 x 200 in 256 colours, unchained,
// three pages and an off-screen cache in the 64 KiB of addresses that the
// four planes share. Set-up, flip, pixels, line and palette are in
// vga_drv.cpp; spans in vga_drv_span.cpp; the blitter, rectangles, the 4-bit
// routines, the glyph and the cache in vga_drv_blit.cpp.
//
// Every routine reaches video memory through the two rules below: a checked
// address (segments A000h-AFFFh, addresses up to FFFFh; writes elsewhere
// are dropped, reads give 0) and the view tag stored beside every video
// byte while the enhanced view keeps its tag buffer.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/vga.h"
#include "enhanced/enhanced.h"

inline constexpr uint16_t VID_SEG_LO = 0xA000;
inline constexpr uint16_t VID_SEG_HI = 0xAFFF;
inline constexpr uint16_t VID_PAGE_FRONT = 0xA000;
inline constexpr uint16_t VID_PAGE_BACK = 0xA400;
inline constexpr uint16_t VID_PAGE_BG = 0xA800;
inline constexpr uint16_t VID_CACHE_SEG = 0xAC00;
inline constexpr uint16_t VID_CACHE_LAST = 0x3FFF;  // last cache address (from C000h)
inline constexpr int VID_ROW_BYTES = 80;
inline constexpr int VID_ROWS = 200;

// ---- The two rules ------------------------------------------------------------
// The video address of seg:off, off being the driver's signed sum of page
// offset, row offset and column; -1 outside the window.
inline int32_t vid_addr(uint16_t seg, int32_t off) {
  if (seg < VID_SEG_LO || seg > VID_SEG_HI) return -1;
  const int32_t a = (int32_t{seg} - VID_SEG_LO) * 16 + off;
  return a < 0 || a > 0xFFFF ? -1 : a;
}
// A plain write of plane p at a checked address (dropped for -1).
inline void vid_wr(int32_t a, int p, uint8_t c) {
  if (a < 0) return;
  const uint32_t i = static_cast<uint32_t>(a) * 4 + static_cast<uint32_t>(p);
  vga_vram()[i] = c;
  if (enh_vtag) enh_vtag[i] = enh_vclass;
}
inline uint8_t vid_rd(int32_t a, int p) {
  return a < 0 ? 0 : vga_vram()[static_cast<uint32_t>(a) * 4 + static_cast<uint32_t>(p)];
}
// A latch copy of the planes first..last from address src to dst: the
// destination takes the source byte and its tag; an invalid source gives
// byte 0 tagged with the current view class.
void vid_latch(int32_t dst, int32_t src, int first = 0, int last = 3);

// A byte of a source in DOS memory at seg:off (offset wrapping at 16 bits);
// 0 inside the VGA window, which is not memory here.
inline uint8_t src_rd8(uint16_t seg, uint16_t off) {
  const uint32_t lin = seg_lin(seg, off);
  if (lin >= VGA_WINDOW_LO && lin <= VGA_WINDOW_HI) return 0;
  return lin_rd8(lin);
}
inline void src_wr8(uint16_t seg, uint16_t off, uint8_t v) {
  const uint32_t lin = seg_lin(seg, off);
  if (lin >= VGA_WINDOW_LO && lin <= VGA_WINDOW_HI) return;
  lin_wr8(lin, v);
}

// Row offset of row y from the block's table (the word wrapping inside the
// data segment for rows outside it).
uint16_t drv_row(int32_t y);

// The span writer: n pixels from x in the row at seg:rowofs, even x in
// colour a, odd x in colour b, column by column.
void drv_span_write(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t a, uint8_t b);

// ---- Slots of Part set-up, flip, pixels, line and palette ---------------------------
uint32_t drv_init(uint16_t rec_off, far_ptr callbacks);
void drv_flip(uint16_t wait);
uint16_t drv_get_pixel(int16_t x, int16_t y);
void drv_put_pixel(int16_t x, int16_t y, uint8_t colour);
void drv_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void drv_set_palette(far_ptr pal);
void drv_dac_upload(uint16_t buf, uint16_t first, uint16_t count);
void drv_fade_step(uint16_t first, uint16_t count, uint16_t fade, uint16_t level);
void drv_nop();

// ---- Spans ---------------------------------------------------------------------------
void drv_hspan(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t colour, uint8_t colour2, uint16_t row);
void drv_hspan_dither(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, uint8_t colour, uint8_t colour2,
                      uint16_t row);
void drv_poly_spans(far_ptr list);
void drv_span_copy(far_ptr list);
void drv_span_copy_ofs(int16_t x, int16_t y);
void drv_span_tex(uint16_t frame, uint16_t b, uint16_t offsets, int16_t x, int16_t n, uint16_t seg, uint16_t rowofs);
void drv_span_cols(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr tex, uint16_t offsets);
void drv_cols_xlat(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr tex, uint16_t offsets);
void drv_row_copy(uint16_t seg, uint16_t rowofs, int16_t x, int16_t n, far_ptr src, uint16_t mirror);
// Raw entries of slots 10 and 11: the row word is the seventh argument, 0
// when a caller passes only six.
uint32_t drv_hspan_entry(const uint16_t* a, unsigned n);
uint32_t drv_hspan_dither_entry(const uint16_t* a, unsigned n);

// ---- Blitter, rectangles, 4-bit pixels, glyph, cache ---------------------------------
// bitmap_frame fields (10 bytes at a near address).
inline constexpr uint16_t BMF_SEG = 0, BMF_OFF = 2, BMF_TYPE = 4, BMF_W = 6, BMF_H = 8;
inline constexpr uint16_t BMF_BYTES = 10;
static_assert(BMF_H + 2 == BMF_BYTES);
inline constexpr uint16_t SPRITE_VFLIP = 1, SPRITE_HFLIP = 2;

void drv_sprite(uint16_t frame, int16_t x, int16_t y);
void drv_sprite_flip(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
void drv_sprite_opaque(uint16_t frame, int16_t x, int16_t y);
void drv_copy_rect(int16_t x, int16_t y, int16_t w, int16_t h);
void drv_get_rect(far_ptr dst, int16_t x, int16_t y, int16_t w, int16_t h);
uint16_t drv_rect_size(int16_t w, int16_t h);
void drv_put_rect(far_ptr src, int16_t x, int16_t y, int16_t w, int16_t h);
uint32_t drv_bm_size(uint16_t set, uint16_t word);
void drv_bm_layout(uint16_t set, far_ptr block, uint16_t count);
void drv_bm_merge_hi(far_ptr src, far_ptr pixels, uint16_t count);
void drv_nib_put(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows);
void drv_nib_or_hi(far_ptr src, int16_t column, int16_t y, int16_t width, int16_t rows);
void drv_glyph1(int16_t y, int16_t x, int16_t rows, far_ptr glyph);
void drv_cache_reset(uint16_t set);
uint16_t drv_cache_upload(uint16_t set);
void drv_cache_blit(uint16_t frame, int16_t x, int16_t y);
