// String and memory functions of the DOS programs' C library.
//
// Every pointer argument and result is a 16-bit near offset into the running
// program's data segment, and every byte is reached at cur_dgroup:offset
// with the offset wrapping at 16 bits: a run that crosses the end of the
// segment goes on at its start, as in real mode. Lengths are 16-bit.
// Character arguments use their low byte. A scan never runs longer than one
// whole segment, so a segment without any NUL cannot hang the host.
#pragma once

#include <cstdint>

// Copies n / 2 words forward, then a last odd byte; returns dst.
uint16_t rtl_memcpy(uint16_t dst, uint16_t src, uint16_t n);
// Copies through a temporary buffer (any overlap); returns dst.
uint16_t rtl_memmove(uint16_t dst, uint16_t src, uint16_t n);
uint16_t rtl_memset(uint16_t dst, int16_t value, uint16_t n);
// The library's setmem, arguments in its order.
uint16_t rtl_setmem_ds(uint16_t dst, uint16_t n, int16_t value);
// Copies between two segment:offset pairs (each offset wrapping inside its
// segment) as n / 2 words forward and a last odd byte.
void rtl_movedata(uint16_t src_seg, uint16_t src_off, uint16_t dst_seg, uint16_t dst_off, uint16_t n);
// The first byte equal to c within n bytes, else 0.
uint16_t rtl_memchr(uint16_t s, int16_t c, uint16_t n);

uint16_t rtl_strlen(uint16_t s);
uint16_t rtl_strcpy(uint16_t dst, uint16_t src);
// As rtl_strcpy; returns dst + the length of src.
uint16_t rtl_stpcpy(uint16_t dst, uint16_t src);
uint16_t rtl_strcat(uint16_t dst, uint16_t src);
// First / last byte equal to c, the terminating NUL included; 0 when absent.
uint16_t rtl_strchr(uint16_t s, int16_t c);
uint16_t rtl_strrchr(uint16_t s, int16_t c);
// Unsigned byte difference of the first differing bytes (a's minus b's).
int16_t rtl_strcmp(uint16_t a, uint16_t b);
// a-z folded to A-Z; at a's end the result is minus b's (unfolded) byte.
int16_t rtl_stricmp(uint16_t a, uint16_t b);
int16_t rtl_strnicmp(uint16_t a, uint16_t b, uint16_t n);
// At most n bytes; NUL padding up to n, no NUL added when src has n bytes
// or more.
uint16_t rtl_strncpy(uint16_t dst, uint16_t src, uint16_t n);
uint16_t rtl_strrev(uint16_t s);
// The first occurrence; an empty needle gives hay; 0 when absent.
uint16_t rtl_strstr(uint16_t hay, uint16_t needle);
// a-z to A-Z in place.
uint16_t rtl_strupr(uint16_t s);

// Case conversion through the running program's character class table
// (_ctype_1, indexed by the character): -1 stays -1.
inline constexpr uint8_t CTYPE_UPPER = 0x04;
inline constexpr uint8_t CTYPE_LOWER = 0x08;
int16_t rtl_tolower(int16_t c);
int16_t rtl_toupper(int16_t c);
