// itoa, ltoa, ultoa, atol and atoi of the DOS programs' C library.
#include "dos/rtl_conv.h"

#include "core/layout.h"
#include "core/mem.h"

namespace {

// Converts between numbers and text held at near offsets of the data segment. The three to-text
// calls reduce their value to an unsigned magnitude and a sign flag, and put_number writes the
// digits for all of them. In the other direction rtl_atol does the parsing and rtl_atoi narrows
// its result. Offsets are cut to 16 bits, so text that runs past the segment's end goes on at its
// start.
uint16_t rc_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

// Writes the digits of magnitude in radix (2-36), after a '-' when neg.
uint16_t put_number(uint32_t magnitude, bool neg, uint16_t dst, int16_t radix) {
  if (radix < 2 || radix > 36) {
    ds_wr8(dst, 0);
    return dst;
  }
  // Radix 2 needs the most room, 32 digits for a 32-bit value.
  char digits[33];
  unsigned n = 0;
  const auto r = static_cast<uint32_t>(radix);
  // The body runs once even for 0, which gives "0". Digits come out lowest first and are written
  // back in reverse.
  do {
    const uint32_t d = magnitude % r;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    magnitude /= r;
  } while (magnitude != 0);
  uint32_t i = 0;
  if (neg) ds_wr8(rc_at(dst, i++), '-');
  while (n > 0) ds_wr8(rc_at(dst, i++), static_cast<uint8_t>(digits[--n]));
  ds_wr8(rc_at(dst, i), 0);
  return dst;
}

// Negating as unsigned also covers the lowest value, -2147483648, whose magnitude does not fit
// int32_t.
uint32_t magnitude_of(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

bool ctype_is_space(uint8_t c) { return (ds_rd8(rc_at(layout_var(G_Uctype_1), c)) & CTYPE_SPACE) != 0; }

uint16_t rtl_itoa(int16_t value, uint16_t dst, int16_t radix) {
  if (radix == 10) return put_number(magnitude_of(value), value < 0, dst, radix);
  // The 16-bit cast keeps -1 in radix 16 at "ffff" rather than "ffffffff".
  return put_number(static_cast<uint16_t>(value), false, dst, radix);
}

uint16_t rtl_ltoa(int32_t value, uint16_t dst, int16_t radix) {
  if (radix == 10) return put_number(magnitude_of(value), value < 0, dst, radix);
  return put_number(static_cast<uint32_t>(value), false, dst, radix);
}

uint16_t rtl_ultoa(uint32_t value, uint16_t dst, int16_t radix) { return put_number(value, false, dst, radix); }

int32_t rtl_atol(uint16_t s) {
  uint32_t i = 0;
  // A NUL ends the white space even if a table marks it so.
  while (i < 0xFFFF && ds_rd8(rc_at(s, i)) != 0 && ctype_is_space(ds_rd8(rc_at(s, i)))) ++i;
  const uint8_t sign = ds_rd8(rc_at(s, i));
  if (sign == '+' || sign == '-') ++i;
  uint32_t v = 0;
  for (uint32_t n = 0; n < 0x10000; ++n, ++i) {
    const uint8_t c = ds_rd8(rc_at(s, i));
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return static_cast<int32_t>(sign == '-' ? 0u - v : v);
}

// Keeps the low 16 bits, so "70000" gives 4464.
int16_t rtl_atoi(uint16_t s) { return static_cast<int16_t>(rtl_atol(s)); }
