// The flight program's string helpers (its module of small string and
// memory routines beside the file naming of res_name.h): a character
// replaced, the file name of a device file, a number's digits in a fixed
// buffer, and the routines of the module that nothing calls. Texts and
// buffers are near offsets in the flight program's data segment.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Fixed places of the flight program's data segment.
inline constexpr uint16_t KV_DEV_NAME_LEAD = 0x3718;  // the character put before a device file's name
inline constexpr uint16_t KV_DEV_NAME_BUF = 0x3719;   // the name, cut to 7 characters
inline constexpr uint16_t KV_DEV_NAME_END = 0x3720;   // its closing zero
inline constexpr uint16_t KV_ITOA_BUF = 0x714A;       // itoa_static's buffer
inline constexpr uint16_t DEV_NAME_CHARS = KV_DEV_NAME_END - KV_DEV_NAME_BUF;

// Replaces the first c in s (the closing zero takes part in the search) by
// r; returns s.
uint16_t str_subst(uint16_t s, uint8_t c, uint8_t r);
// make_filename(name, ext) when the graphics driver's DAC flag byte is set;
// else the name cut to 7 characters behind the lead character first. The
// cut copies no more than 7 characters (the rest would land on the texts
// that follow the buffer).
uint16_t make_filename_dev(uint16_t name, uint16_t ext);
// n in decimal in the fixed buffer; returns the buffer.
uint16_t itoa_static(int16_t n);

// Routines of the module that nothing calls: n bytes swapped between two
// near areas or two far areas (segments normalised first); each of n
// strings cut at its first '.'; the first pointer of a list of count near
// pointers whose string equals s removed (the rest moved up), giving
// count - 1, or count when none equals.
void memswap(uint16_t a, uint16_t b, uint16_t n);
void memswap_huge(far_ptr a, far_ptr b, uint32_t n);
void strip_ext_all(uint16_t list, uint16_t n);
uint16_t strlist_remove(uint16_t list, uint16_t s, uint16_t count);
