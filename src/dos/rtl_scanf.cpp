// sscanf of the DOS programs' C library: input string and format in the
// data segment, pointers taken from a block of argument words.
#include "core/host/host.h"
#include "core/mem.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_printf.h"

namespace {

// Reads values from a data-segment string under a format and stores them through pointers given as
// argument words. A first walk over the format counts the pointer words, which are copied to a
// block below dg_sp; a second walk matches the input and takes them in order. Both walks use
// parse_conv, which keeps the count and the fetches in step. Scanning stops at the first mismatch
// or when input runs out, and values stored before that remain.
uint16_t rtsc_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

struct rtsc_dg_sp_guard {
  uint16_t saved = dg_sp;
  ~rtsc_dg_sp_guard() { dg_sp = saved; }
};

// Doubles as a real limit: without a width, %s stores at most 32767 characters before its NUL.
constexpr uint32_t NO_WIDTH = 0x7FFF;
constexpr uint32_t RTSC_WALK_LIMIT = 0x10000;

// A conversion after its '%': '*', width, size letters, the letter.
struct scan_conv {
  bool suppress = false;
  uint32_t width = NO_WIDTH;
  bool longf = false;
  bool farf = false;  // 'F' after the last 'N'
  uint8_t letter = 0;
};

// Advances p past the conversion. If the format ends early, letter is 0 and p stays on the NUL,
// which both callers treat as the end.
scan_conv parse_conv(uint16_t& p) {
  scan_conv c;
  if (ds_rd8(p) == '*') {
    c.suppress = true;
    ++p;
  }
  bool digits = false;
  uint32_t w = 0;
  for (uint8_t d = ds_rd8(p); d >= '0' && d <= '9'; d = ds_rd8(++p)) {
    w = (w * 10 + (d - '0')) & 0xFFFF;
    digits = true;
  }
  // An explicit width of 0 is kept; a numeric conversion then reads no digits and ends the scan.
  if (digits) c.width = w;
  for (;; ++p) {
    const uint8_t l = ds_rd8(p);
    if (l == 'h') c.longf = false;
    else if (l == 'l') c.longf = true;
    else if (l == 'F') c.farf = true;
    else if (l == 'N') c.farf = false;
    else break;
  }
  c.letter = ds_rd8(p);
  if (c.letter != 0) ++p;
  return c;
}

// Pointer words the format needs.
uint32_t count_words(uint16_t fmt) {
  uint32_t words = 0;
  uint16_t p = fmt;
  for (uint32_t walked = 0; walked < RTSC_WALK_LIMIT; walked += static_cast<uint16_t>(p - fmt), fmt = p) {
    const uint8_t c = ds_rd8(p++);
    if (c == 0) break;
    if (c != '%') continue;
    if (ds_rd8(p) == '%') {
      ++p;
      continue;
    }
    const scan_conv conv = parse_conv(p);
    if (conv.letter == 0) break;
    // A suppressed conversion has no pointer; a far one takes offset and segment.
    if (!conv.suppress) words += conv.farf ? 2 : 1;
  }
  return words;
}

// Gives a digit's value if it is valid in the base: '9' fails in octal, 'f' works only in hex. On
// failure v is left unchanged.
bool digit_value(uint8_t c, uint32_t base, uint32_t* v) {
  uint32_t d;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10u;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10u;
  else return false;
  if (d >= base) return false;
  *v = d;
  return true;
}

}  // namespace

int16_t rtl_sscanf(uint16_t input, uint16_t fmt, const dos_args& args) {
  rtsc_dg_sp_guard guard;
  const uint32_t words = count_words(fmt);
  if (words > SSCANF_MAX_WORDS) host_fatal("%s", RTL_MSG_SSCANF_ARGS);
  const uint16_t block = stk_alloc(words * 2);
  for (uint32_t i = 0; i < words; ++i) ds_wr16(rtsc_at(block, 2 * i), args.word(i));

  uint16_t argp = block;
  auto next_word = [&] {
    const uint16_t w = ds_rd16(argp);
    argp = rtsc_at(argp, 2);
    return w;
  };
  uint16_t in = input;
  auto peek = [&] { return ds_rd8(in); };
  auto skip_space = [&] {
    for (uint32_t i = 0; i < RTSC_WALK_LIMIT && peek() != 0 && ctype_is_space(peek()); ++i) ++in;
  };
  int16_t count = 0;
  // Separates running out of input before the first conversion (-1) from storing nothing: %*d %d
  // on the input 5 returns 0.
  bool made = false;  // any conversion made, suppressed ones included
  auto at_end = [&] { return static_cast<int16_t>(made ? count : -1); };

  uint16_t p = fmt;
  for (uint32_t walked = 0; walked < RTSC_WALK_LIMIT; walked += static_cast<uint16_t>(p - fmt), fmt = p) {
    const uint8_t c = ds_rd8(p++);
    if (c == 0) break;
    // White space in the format matches a run of it in the input, including an empty one.
    if (ctype_is_space(c)) {
      skip_space();
      continue;
    }
    if (c != '%' || ds_rd8(p) == '%') {
      if (c == '%') ++p;
      if (peek() != c) break;
      ++in;
      continue;
    }
    const scan_conv conv = parse_conv(p);
    if (conv.letter == 0) break;
    far_ptr dst = 0;
    if (!conv.suppress) {
      // Fetched before the input is looked at, offset first and then segment, the order in which
      // dos_far lays out its words.
      const uint16_t off = next_word();
      dst = make_far(conv.farf ? next_word() : cur_dgroup, off);
    }
    auto store8 = [&](uint32_t i, uint8_t v) { fp_wr8(far_seg(dst), rtsc_at(far_off(dst), i), v); };
    auto store16 = [&](uint32_t i, uint16_t v) { fp_wr16(far_seg(dst), rtsc_at(far_off(dst), i), v); };

    if (conv.letter == 'n') {
      if (!conv.suppress) store16(0, static_cast<uint16_t>(in - input));
      // Skips the lines at the loop's end, so %n neither raises the count nor marks a conversion
      // as made. It also works at the end of the input.
      continue;
    }
    if (conv.letter == 'c') {
      // Unlike the other reading conversions, %c takes white space as data, and it stores no NUL.
      if (peek() == 0) return at_end();
      const uint32_t width = conv.width == NO_WIDTH ? 1 : conv.width;
      for (uint32_t i = 0; i < width && peek() != 0; ++i, ++in)
        if (!conv.suppress) store8(i, peek());
    } else {
      skip_space();
      if (peek() == 0) return at_end();
      uint32_t base = 0;
      bool long_store = conv.longf;
      switch (conv.letter) {
        case 'd': case 'i': case 'u': base = 10; break;
        case 'D': case 'U': base = 10; long_store = true; break;
        case 'o': base = 8; break;
        case 'x': case 'X': base = 16; break;
        case 's': break;
        default: return count;
      }
      if (base == 0) {  // 's'
        uint32_t i = 0;
        for (; i < conv.width && peek() != 0 && !ctype_is_space(peek()); ++i, ++in)
          if (!conv.suppress) store8(i, peek());
        // The NUL comes on top of the width, so %5s needs room for 6 bytes.
        if (!conv.suppress) store8(i, 0);
      } else {
        uint32_t used = 0;
        bool neg = false;
        // The sign uses up width: %3d on -1234 reads the sign, 1 and 2, stores -12 and leaves 34
        // for the next conversion.
        if (used < conv.width && (peek() == '+' || peek() == '-')) {
          neg = peek() == '-';
          ++in;
          ++used;
        }
        uint32_t v = 0, d = 0;
        bool any = false;
        for (; used < conv.width && digit_value(peek(), base, &d); ++used, ++in) {
          v = v * base + d;
          any = true;
        }
        // No digits means a mismatch: nothing is stored, although a sign may already have been
        // consumed.
        if (!any) return count;
        if (neg) v = 0u - v;
        if (!conv.suppress) {
          store16(0, static_cast<uint16_t>(v));
          // The high word is written only for long targets; a 16-bit target keeps the two bytes
          // after it.
          if (long_store) store16(2, static_cast<uint16_t>(v >> 16));
        }
      }
    }
    made = true;
    if (!conv.suppress) ++count;
  }
  return count;
}
