// Standard library functions of the DOS programs' C library: the sort with
// a far comparison function, the random generator, rotation and absolute
// value of longs, and the environment look-up. They work on the library's
// variables in the running program's data segment (through its layout), so
// that the order of equal elements and the random sequence are exactly the
// DOS programs' own.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Sorts count elements of width bytes at the near offset base in place;
// cmp is the DOS far code pointer of the comparison, called through the
// code-pointer registry with two near element pointers (> 0: the first goes
// after the second). A width of 0 does nothing.
void rtl_qsort(uint16_t base, uint16_t count, uint16_t width, far_ptr cmp);
// The sort's recursion over n elements at base (width and comparison from
// _qs_width and _qs_cmp) and its element exchange.
void qs_help(uint16_t n, uint16_t base);
void qs_swap(uint16_t a, uint16_t b);

// _rand_seed = the seed, zero-extended.
void rtl_srand(uint16_t seed);
// The next value 0-7FFFh.
uint16_t rtl_rand();

// value rotated left by count & 31.
uint32_t rtl__lrotl(uint32_t value, uint16_t count);
// |value| (the most negative value stays as it is).
int32_t rtl_labs(int32_t value);

// The near offset of the value of the environment variable named at the
// near offset name (case-sensitive), 0 when absent or for a null or empty
// name.
uint16_t rtl_getenv(uint16_t name);
