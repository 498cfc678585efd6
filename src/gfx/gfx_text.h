// Text and fonts: font slots 0-19 with slot 0 the current font, text width
// and font metrics, and the drawing of strings with their style flags. A
// fast path hands plain bitmap fonts of up to 8 pixels to the driver's
// glyph slot; everything else is drawn pixel by pixel.
#pragma once

#include <cstdint>

#include "core/mem.h"

// drv_text_flags style bits.
inline constexpr uint8_t TEXT_NO_BG = 0x01;
inline constexpr uint8_t TEXT_BOLD = 0x02;
inline constexpr uint8_t TEXT_ITALIC = 0x04;
inline constexpr uint8_t TEXT_ULINE = 0x08;
inline constexpr uint8_t TEXT_CHECKER = 0x10;
// font_kind values: bit 0 proportional, bit 1 byte-per-pixel.
inline constexpr uint8_t FONT_KIND_BYTES = 2;

int16_t gfx_font_select(int16_t n);
int16_t gfx_font_valid(int16_t n);
int16_t gfx_font_width(int16_t n);
int16_t gfx_font_height(int16_t n);
int16_t gfx_text_width_far(far_ptr s);
int16_t gfx_text_width(uint16_t s);
int16_t gfx_char_metrics(uint8_t c, uint16_t wout, uint16_t hout);
void gfx_text_far(far_ptr s, int16_t x, int16_t y);
void gfx_text(uint16_t s, int16_t x, int16_t y);
int16_t gfx_char_slow(uint8_t c, int16_t x, int16_t y);

// The current font's glyph of character c: its bitmap (rows of (w + 7) / 8
// bytes, most significant bit first, or of w bytes in a byte-per-pixel
// font), width and height; false for a character outside the font.
struct gfx_glyph_rec {
  far_ptr bits;
  int16_t w, h;
  bool bytes;
};
bool gfx_glyph(uint8_t c, gfx_glyph_rec& g);
