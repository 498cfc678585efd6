// The SCN sprite encoder: rewrites a bitmap set's raw frames into the SCN
// run-length form that the sprite routines draw fastest.
//
// SCN frame data: one byte, the colour offset added (8-bit) to every value
// when drawing, then codes up to the end code (n = the low six bits):
//   80h + n, value       a run of n pixels of the value
//   C0h + n, (n+1)/2     n literal 4-bit values, high nibble first
//   40h + n              skip n transparent columns; 40h alone ends the frame
//   00h + n [, high]     next row, the column moving back by n; a following
//                        byte 1..63 moves it back by 64 x that byte more
// Rows do not return to column 0: a row code moves the column from the end
// of one row's last pixel to the next row's first pixel.
//
// The encoder works on the running program's variables scn_mask,
// scn_run_min, scn_dst, scn_block, scn_src, scn_pending_nl, scn_size_par and
// scn_tmp (a 2000-byte row buffer from the program's near heap). Main
// thread only.
#pragma once

#include <cstdint>

inline constexpr uint16_t SCN_TMP_BYTES = 2000;
inline constexpr uint16_t SCN_LIT_MAX = 63;   // values of one literal code
inline constexpr uint16_t SCN_RUN_MAX = 63;   // pixels of one run code
inline constexpr uint8_t SCN_RUN = 0x80, SCN_LIT = 0xC0, SCN_SKIP = 0x40, SCN_ROW = 0x00;
inline constexpr uint8_t SCN_END = 0x40;
// A row step's high part holds 3 bits, so the encoder converts only sets
// whose frames are at most this wide (this also keeps a row inside scn_tmp).
inline constexpr int16_t SCN_MAX_WIDTH = 511;
inline constexpr int16_t BMF_TYPE_SCN = -2;

// Converts every frame of the set (near pointer to its frame list) to SCN
// form; colours is the number of colours (16 in every use; scn_mask =
// colours - 1). The raw pixels are read from a copy, so a frame whose SCN
// form is larger than its raw rows overwrites nothing unread: the output
// goes into the set's own block when it fits, else into a new block that
// replaces it. A set that cannot be converted (a frame wider than 511
// pixels, frames not raw or not one after another from the block's start,
// no memory for the buffer or the larger block) is left as it was; its
// plain frames draw the same pixels.
void bmp_to_scn(uint16_t set, int16_t colours);

// The steps, on the current scn_dst (exposed for tests):
// splits n values of the near buffer into runs and literals;
void scn_lit_flush(uint16_t values, int16_t n);
// writes one literal code of n values;
void scn_lit_out(int16_t n, uint16_t values);
// writes the pending row changes, then a skip of n columns (n = 0: the end
// code).
void scn_emit_skip(int16_t n);
