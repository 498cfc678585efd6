// Discs and sprites of a shape's parts, the sprite lookup by number and
// the four-corner bitmap polygon. Positions come from the current part's
// vertex table in the 16-bit frame. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Disc payload (draw entry +2).
inline constexpr uint16_t DISC_RADIUS = 0;  // i16 shape units
inline constexpr uint16_t DISC_CENTRE = 2;  // u8 vertex entry
inline constexpr uint16_t DISC_DAC = 3;     // u8 colour with drv_dac_flag
inline constexpr uint16_t DISC_COLOUR = 4;  // u8 colour otherwise
// Sprite payload.
inline constexpr uint16_t SPR_NUMBER = 0;   // i16
inline constexpr uint16_t SPR_A = 2;        // u8, last argument of the rotated draw
inline constexpr uint16_t SPR_B = 3;        // u8, the one before it
inline constexpr uint16_t SPR_SCALE = 4;    // u8 in 1/256, 0 = the apparent size
inline constexpr uint16_t SPR_CENTRE = 5;   // u8 vertex entry
// The vertex entry that stands for the object's own position.
inline constexpr uint8_t VTX_ORIGIN = 255;
// The flight program's module name and line of the bitmap polygon's report.
inline constexpr far_ptr KV_BITMAP4_MODULE = 0x3BE1'0000;
inline constexpr uint16_t KV_BITMAP4_LINE = 65;

void disc_draw(far_ptr payload);
void sprite_draw(far_ptr payload);
// Eye-axis svec (16-bit frame) of the current part's vertex entry, at the
// near offset out.
void vtx_eye16(uint8_t entry, uint16_t out);
// Near pointer of the frame of sprite number n of the current table, or 0.
uint16_t sprite_of(int16_t n);
// Sprite n counted through all sprite slots one after another, or 0.
uint16_t bitmap_global(int16_t n);
// The sprite's frame onto the quadrilateral of the near arrays xs, ys
// (mission shell); the flight program's assertion.
void bitmap4_draw(int16_t sprite, uint16_t xs, uint16_t ys);
