// Number to text and text to number of the DOS programs' run-time library,
// on near offsets in the running program's data segment.
#pragma once

#include <cstdint>

// Digits 0-9 then a-z, NUL-terminated at dst; a radix outside 2-36 gives
// an empty string. Only radix 10 is signed ('-' and the magnitude):
// rtl_itoa sign-extends its value in radix 10 and zero-extends it
// otherwise, rtl_ultoa is never signed. Each returns dst.
uint16_t rtl_itoa(int16_t value, uint16_t dst, int16_t radix);
uint16_t rtl_ltoa(int32_t value, uint16_t dst, int16_t radix);
uint16_t rtl_ultoa(uint32_t value, uint16_t dst, int16_t radix);

// White space (by the program's `_ctype_1`), one optional sign, decimal
// digits; no overflow check.
int32_t rtl_atol(uint16_t s);
int16_t rtl_atoi(uint16_t s);

// The white-space bit of `_ctype_1`.
inline constexpr uint8_t CTYPE_SPACE = 0x01;

// Whether the program's `_ctype_1` marks the character as white space.
bool ctype_is_space(uint8_t c);
