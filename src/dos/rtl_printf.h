// The printf family and sscanf of the DOS programs' run-time library.
//
// One printer walks a format string in the running program's data segment,
// takes its arguments as 16-bit words from an argument list there and
// hands the text in pieces of at most 80 bytes to an output function (a
// stream or a data-segment string). Format characters are classified by
// the program's own table `_vpr_class`; a null string pointer prints the
// program's `_vpr_null`.
//
// System code passes formats as data-segment offsets and its arguments as
// a `dos_args` list: one 16-bit word per plain integer, character or near
// pointer; a 32-bit value only as `dos_long` (low word, then high word) and
// a far pointer only as `dos_far` (offset, then segment). A plain `int`
// must be a constant that fits 16 bits; any other wider or unlisted type
// does not compile, so a long can never slip through as one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/mem.h"

inline constexpr char RTL_MSG_PRINTF_ARGS[] = "printf: too many arguments";
inline constexpr char RTL_MSG_PRINTF_FLOAT[] = "printf : floating point formats not linked";
inline constexpr char RTL_MSG_SSCANF_ARGS[] = "sscanf: too many arguments";

inline constexpr uint16_t PRINTF_MAX_WORDS = 64;  // a count of 130 bytes or more stops
inline constexpr uint16_t SSCANF_MAX_WORDS = 32;  // 33 pointer words or more stop
inline constexpr uint16_t VPR_BUF_SIZE = 80;      // the printer's output buffer
inline constexpr uint16_t VPR_CLASS_SIZE = 96;    // `_vpr_class`: characters 20h-7Fh

// Classes of format characters in `_vpr_class` (index = character - 20h).
enum vpr_class : uint8_t {
  VPR_SIGN = 0,      // '+' or ' '
  VPR_ALT = 1,       // '#'
  VPR_STAR = 2,      // '*'
  VPR_LEFT = 3,      // '-'
  VPR_DOT = 4,       // '.'
  VPR_DIGIT = 5,     // '1'-'9'
  VPR_LONG = 6,      // 'l'
  VPR_SHORT1 = 7,    // short size letters
  VPR_SHORT2 = 8,
  VPR_ZERO = 9,      // '0'
  VPR_DEC = 10,      // 'd', 'i'
  VPR_OCT = 11,      // 'o'
  VPR_UNS = 12,      // 'u'
  VPR_HEX = 13,      // 'x', 'X'
  VPR_PTR = 14,      // 'p'
  VPR_FLOAT = 15,    // floating-point conversions
  VPR_CHAR = 16,     // 'c'
  VPR_STR = 17,      // 's'
  VPR_COUNT = 18,    // 'n'
  VPR_NEAR = 22,     // 'N'
  VPR_FAR = 23,      // 'F'
  VPR_LAST_VALID = 23,
};

// A 32-bit argument: two words, low then high.
struct dos_long {
  uint32_t v;
  explicit constexpr dos_long(int32_t x) : v(static_cast<uint32_t>(x)) {}
  explicit constexpr dos_long(uint32_t x) : v(x) {}
};

// A far pointer argument: two words, offset then segment.
struct dos_far {
  far_ptr p;
  explicit constexpr dos_far(far_ptr x) : p(x) {}
  constexpr dos_far(uint16_t seg, uint16_t off) : p(make_far(seg, off)) {}
};

// One host argument: one or two argument words.
class dos_arg {
 public:
  constexpr dos_arg(uint16_t v) : w_{v, 0}, n_(1) {}
  constexpr dos_arg(int16_t v) : w_{static_cast<uint16_t>(v), 0}, n_(1) {}
  constexpr dos_arg(uint8_t v) : w_{v, 0}, n_(1) {}
  constexpr dos_arg(int8_t v) : w_{static_cast<uint16_t>(v), 0}, n_(1) {}
  constexpr dos_arg(char v) : w_{static_cast<uint16_t>(static_cast<int8_t>(v)), 0}, n_(1) {}
  // A literal: must fit 16 bits (as signed or unsigned).
  consteval dos_arg(int v) : w_{static_cast<uint16_t>(v), 0}, n_(1) {
    if (v < -0x8000 || v > 0xFFFF) throw "a 16-bit argument word is out of range: pass dos_long";
  }
  constexpr dos_arg(dos_long l) : w_{static_cast<uint16_t>(l.v), static_cast<uint16_t>(l.v >> 16)}, n_(2) {}
  constexpr dos_arg(dos_far f) : w_{far_off(f.p), far_seg(f.p)}, n_(2) {}
  // Anything else (int32_t variables, unsigned, long, bool, pointers ...)
  // is refused at compile time: cast to a 16-bit type or wrap it.
  template <class T>
  dos_arg(T) = delete;

  constexpr uint16_t word(unsigned i) const { return w_[i]; }
  constexpr unsigned words() const { return n_; }

 private:
  uint16_t w_[2];
  uint8_t n_;
};

// The host argument list: its argument words in order. Words past the
// 64th are never taken (no format can consume them).
class dos_args {
 public:
  constexpr dos_args() = default;
  constexpr dos_args(std::initializer_list<dos_arg> list) {
    for (const dos_arg& a : list) push(a);
  }
  constexpr void push(dos_arg a) {
    for (unsigned i = 0; i < a.words(); ++i)
      if (n_ < PRINTF_MAX_WORDS) w_[n_++] = a.word(i);
  }
  // Word i, or 0 past the end of the list.
  constexpr uint16_t word(unsigned i) const { return i < n_ ? w_[i] : 0; }
  constexpr unsigned size() const { return n_; }

 private:
  uint16_t w_[PRINTF_MAX_WORDS]{};
  unsigned n_ = 0;
};

// An output function of the printer: hands over len bytes at the near
// offset text; result 0 means failure.
using vpr_out_fn = uint16_t (*)(uint16_t len, uint16_t text, uint16_t out_arg);

// Writes the piece to the stream out_arg with rtl___fputn.
uint16_t put_file(uint16_t len, uint16_t text, uint16_t stream);
// Copies the piece to the destination pointer held in the word at
// out_arg, advances that pointer and stores a NUL after the piece.
uint16_t put_str(uint16_t len, uint16_t text, uint16_t dst_word);

// Formatted output. Results: characters delivered, or -1 after an output
// failure; rtl_sprintf/rtl_vsprintf count without the NUL and, like the
// DOS library, write whatever the format produces.
int16_t rtl_printf(uint16_t fmt, const dos_args& args = {});
int16_t rtl_fprintf(uint16_t stream, uint16_t fmt, const dos_args& args = {});
int16_t rtl_sprintf(uint16_t dst, uint16_t fmt, const dos_args& args = {});
int16_t rtl_vprintf(uint16_t fmt, uint16_t arglist);
int16_t rtl_vsprintf(uint16_t dst, uint16_t fmt, uint16_t arglist);
int16_t rtl___vprinter(vpr_out_fn out, uint16_t out_arg, uint16_t fmt, uint16_t arglist);

// For the system's own formatting into a data-segment buffer of size bytes
// (size >= 1): as rtl_sprintf, but at most size - 1 characters and the NUL
// are stored; the result is the number of characters stored.
int16_t rtl_sprintf_bounded(uint16_t dst, uint16_t size, uint16_t fmt, const dos_args& args = {});

// The number of argument words the format consumes (counting pass).
uint16_t rtl_va_count(uint16_t fmt);
// A new stk_alloc block of count * 2 + 2 bytes holding the words in order.
uint16_t rtl_va_words(uint16_t fmt, const uint16_t* words, uint16_t count);
// A data-segment block with the argument words that the format consumes;
// dg_sp is left lowered (the caller restores it).
uint16_t rtl_va_from_list(uint16_t fmt, const dos_args& args);

// Formatted input from a data-segment string: args holds the pointers (a
// near pointer one word, a far pointer as dos_far). Conversions stored, or
// -1 when the input ends before the first conversion.
int16_t rtl_sscanf(uint16_t input, uint16_t fmt, const dos_args& args = {});
