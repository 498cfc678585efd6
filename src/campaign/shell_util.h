// The mission shell's small services: checked near and far allocation,
// far fills and copies, number texts and case changes, the full-screen
// clip, the ten-pass screen wipe and the circular queue of near pointers.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Module texts of the shell's assertions.
inline constexpr far_ptr LM_MOD_XMEM = make_far(0x4E8B, 0x0000);   // memory and string helpers
inline constexpr far_ptr LM_MOD_QUEUE = make_far(0x4E88, 0x0000);  // queues

// xmalloc's assertion lines: a request of 0 bytes, a request refused.
inline constexpr uint16_t LINE_XMALLOC_ZERO = 206;
inline constexpr uint16_t LINE_XMALLOC_REFUSED = 208;

// Ordinal suffixes ("st", "nd", "rd", "th" in the game's data).
inline constexpr uint16_t LM_SUFFIX_1 = 0x1CCC, LM_SUFFIX_2 = 0x1CCF, LM_SUFFIX_3 = 0x1CD2, LM_SUFFIX_TH = 0x1CD5;

// The clip flag and rectangle of the shell's graphics driver block and the
// byte after them.
inline constexpr uint16_t LM_CLIP_ON = 0x2303;    // u8
inline constexpr uint16_t LM_CLIP_X0 = 0x2304;    // i16
inline constexpr uint16_t LM_CLIP_X1 = 0x2306;    // i16
inline constexpr uint16_t LM_CLIP_Y0 = 0x2308;    // i16
inline constexpr uint16_t LM_CLIP_Y1 = 0x230A;    // i16
inline constexpr uint16_t LM_CLIP_AFTER = 0x230C; // u8

// Queue header {head, cursor, count} and node {item, next}, all near.
inline constexpr uint16_t Q_HEAD = 0, Q_CURSOR = 2, Q_COUNT = 4, Q_HEADER_BYTES = 6;
inline constexpr uint16_t QN_ITEM = 0, QN_NEXT = 2, QN_BYTES = 4;

uint16_t xmalloc(uint16_t n);
void xfree(uint16_t p);
far_ptr xfarmalloc(uint32_t size);
void xfarfree(far_ptr p);
uint16_t memzero(uint16_t p, uint16_t n);
void fmemset(far_ptr p, uint8_t value, uint16_t n);
void fmemcpy(far_ptr dst, far_ptr src, uint16_t n);

uint16_t str_int(uint16_t buf, int16_t value);
uint16_t str_cat_int(uint16_t buf, int16_t value);
uint16_t str_ordinal(uint16_t buf, int16_t n);
uint16_t str_upper(uint16_t s);
uint16_t str_lower(uint16_t s);
uint16_t str_capitalize(uint16_t s);
int16_t assert_index(int8_t index, int8_t count);

// The running program's timer countdown.
uint16_t timer_countdown();
void lm_clip_full();
void wipe_rect(int16_t x, int16_t row, int16_t w, int16_t h);

uint16_t q_new();
uint16_t q_append(uint16_t q, uint16_t item);
void q_rewind(uint16_t q);
uint16_t q_next(uint16_t q);
int16_t q_at_end(uint16_t q);
void q_delete(uint16_t q);
