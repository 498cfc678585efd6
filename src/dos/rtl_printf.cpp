// The printf family of the DOS programs' C library: one printer over a
// format in the data segment, driven by the program's `_vpr_class` table,
// with its output through an 80-byte buffer on the data-segment stack.
#include "dos/rtl_printf.h"

#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/rtl_stdio.h"

namespace {

// Turns a format and argument words in the data segment into text, handed to an output function in
// pieces of at most 80 bytes. Entries that take a dos_args list run the printer twice: a counting
// pass finds how many argument bytes the format uses, the words are copied to a block below dg_sp,
// and the second pass prints from it. In each pass run_printer walks the format, conversion parses
// one specification and fetches its words, and the format functions lay out the field through
// rp_emit. vpr_state carries the position, buffer and argument pointer between them. Blocks from
// stk_alloc last until dg_sp is put back, so they must stay allocated while printing runs.
uint16_t rp_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

// Puts dg_sp back when the call ends (also when a stop unwinds it).
struct dg_sp_guard {
  // Read when the guard is constructed, so a guard must be declared before the first stk_alloc it
  // is to undo.
  uint16_t saved = dg_sp;
  ~dg_sp_guard() { dg_sp = saved; }
};

// The longest run the printer walks in one string: a whole segment, so that
// a format or string without a NUL cannot hang the host.
constexpr uint32_t WALK_LIMIT = 0x10000;

struct vpr_state {
  vpr_out_fn out = nullptr;
  uint16_t out_arg = 0;
  uint32_t argp = 0;  // counting pass: bytes consumed (wide, so it cannot wrap)
  bool counting = false;
  uint16_t buf_start = 0;
  uint16_t pos = 0;
  // Stays between 1 and 80 outside rp_emit, because the buffer is handed over the moment it
  // reaches 0.
  uint8_t room = VPR_BUF_SIZE;
  uint16_t delivered = 0;
  bool failed = false;
  uint16_t class_table = 0;
  bool have_class_table = false;
};

// Empties the buffer into the output function. A failure is only remembered: the length still
// counts as delivered and printing goes on, and run_printer turns the flag into -1 at the end. An
// empty buffer makes no call, so an empty format never reaches the output function.
void hand_over(vpr_state& s) {
  const auto len = static_cast<uint16_t>(VPR_BUF_SIZE - s.room);
  if (len == 0) return;
  if (s.out(len, s.buf_start, s.out_arg) == 0) s.failed = true;
  s.delivered = static_cast<uint16_t>(s.delivered + len);
  s.pos = s.buf_start;
  s.room = VPR_BUF_SIZE;
}

void rp_emit(vpr_state& s, uint8_t c) {
  // The counting pass has no buffer (buf_start is 0), so a write here would land at the start of
  // the data segment.
  if (s.counting) return;
  ds_wr8(s.pos++, c);
  if (--s.room == 0) hand_over(s);
}

void emit_n(vpr_state& s, uint8_t c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) rp_emit(s, c);
}

// Takes the next argument word. The counting pass reads no memory and gets 0, but argp still
// moves, so starting from 0 it ends as the byte total. The parse must therefore never let an
// argument's value decide how many words are taken.
uint16_t next_word(vpr_state& s) {
  const uint32_t p = s.argp;
  s.argp += 2;
  return s.counting ? 0 : ds_rd16(static_cast<uint16_t>(p));
}

// Looks up the class, fetching the table offset once per state at the first conversion. The caller
// must have checked that c is 20h-7Fh: 'd' (64h) gives index 68, while a smaller character would
// index before the table.
uint8_t class_of(vpr_state& s, uint8_t c) {
  if (!s.have_class_table) {
    s.class_table = layout_var(G_Uvpr_class);
    s.have_class_table = true;
  }
  return ds_rd8(rp_at(s.class_table, c - 0x20u));
}

// One conversion: its flags, width, precision, size and type.
struct conv_spec {
  // How far the parse has come: 0 flags, 1 after a leading '0', 2 in width digits, 3 after a '*'
  // width, 4 after the dot, 5 after a '*' precision or a size letter. Parts arriving out of order
  // are rejected by comparing against it.
  int stage = 0;
  uint8_t sign = 0;  // 0, '+' or ' '
  bool alt = false, left = false, zero = false, longf = false, farf = false;
  int32_t width = 0;
  // Kept apart from an explicit 0, which prints no digits for a zero value and turns zero filling
  // off.
  int32_t prec = -1;  // none
};

// Keeps widths and precisions to a signed 16-bit word: 40000 becomes -25536. A negative width then
// pads nothing, and a negative precision counts as none.
int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Emits a numeric field: prefix (sign or 0x), precision zeros, body.
void emit_field(vpr_state& s, const conv_spec& sp, const char* prefix, int32_t zeros, const char* body,
                int32_t body_len) {
  int32_t plen = 0;
  while (prefix[plen] != 0) ++plen;
  const int32_t total = plen + zeros + body_len;
  const int32_t pad = sp.width > total ? sp.width - total : 0;
  // Zero filling goes between prefix and digits, so %06d of -42 gives -00042. A precision or left
  // alignment cancels it: %06.3d of 42 gives three spaces and 042.
  const bool zero_fill = sp.zero && sp.prec < 0 && !sp.left;
  if (!sp.left && !zero_fill) emit_n(s, ' ', pad);
  for (int32_t i = 0; i < plen; ++i) rp_emit(s, static_cast<uint8_t>(prefix[i]));
  if (zero_fill) emit_n(s, '0', pad);
  emit_n(s, '0', zeros);
  for (int32_t i = 0; i < body_len; ++i) rp_emit(s, static_cast<uint8_t>(body[i]));
  if (sp.left) emit_n(s, ' ', pad);
}

void format_integer(vpr_state& s, const conv_spec& sp, uint8_t cls, uint8_t conv, uint32_t v) {
  bool neg = false;
  if (cls == VPR_DEC && static_cast<int32_t>(v) < 0) {
    neg = true;
    // Unsigned negation also holds for -2147483648, whose magnitude 80000000h has no signed 32-bit
    // form.
    v = 0u - v;
  }
  const uint32_t base = cls == VPR_OCT ? 8 : cls == VPR_HEX ? 16 : 10;
  const auto letters = static_cast<uint8_t>(conv - 0x17);  // 'x' gives a-f, 'X' gives A-F
  // Enough for 32 bits in octal, the longest case with 11 digits. No NUL is stored; the length
  // travels in n.
  char digits[12];
  int32_t n = 0;
  // A zero value with precision 0 produces no digits, leaving only sign and padding.
  if (!(v == 0 && sp.prec == 0)) {
    char rev[12];
    int32_t k = 0;
    uint32_t m = v;
    do {
      const uint32_t d = m % base;
      rev[k++] = static_cast<char>(d < 10 ? '0' + d : letters + d - 10);
      m /= base;
    } while (m != 0);
    while (k > 0) digits[n++] = rev[--k];
  }
  int32_t zeros = sp.prec > n ? sp.prec - n : 0;
  char prefix[3] = {};
  if (neg) {
    prefix[0] = '-';
  } else if (sp.sign != 0 && (cls == VPR_DEC || cls == VPR_UNS)) {
    prefix[0] = static_cast<char>(sp.sign);
  }
  if (sp.alt && v != 0) {
    // Adds the leading octal 0 only when the precision has not already put one there.
    if (cls == VPR_OCT && zeros == 0) zeros = 1;
    if (cls == VPR_HEX) {
      prefix[0] = '0';
      prefix[1] = static_cast<char>(conv);
    }
  }
  emit_field(s, sp, prefix, zeros, digits, n);
}

void format_pointer(vpr_state& s, const conv_spec& sp, uint16_t seg, uint16_t off) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  // Four hex digits, a colon and four more for a far pointer; the body is passed by length,
  // without a NUL.
  char body[9];
  int32_t n = 0;
  auto put4 = [&](uint16_t w) {
    for (int sh = 12; sh >= 0; sh -= 4) body[n++] = HEX[(w >> sh) & 0xF];
  };
  if (sp.farf) {
    put4(seg);
    body[n++] = ':';
  }
  put4(off);
  // With no sign flag the first element is 0, which makes the prefix empty.
  const char prefix[2] = {static_cast<char>(sp.sign), 0};
  emit_field(s, sp, prefix, 0, body, n);
}

void format_string(vpr_state& s, const conv_spec& sp, far_ptr str) {
  uint32_t len = 0;
  // A precision also bounds the scan, so a character array without a NUL can be printed with %.8s.
  // The length has to be known before output starts, since right alignment puts the padding first.
  const uint32_t limit = sp.prec >= 0 ? static_cast<uint32_t>(sp.prec) : WALK_LIMIT;
  while (len < limit && len < WALK_LIMIT && fp_rd8(far_seg(str), rp_at(far_off(str), len)) != 0) ++len;
  const int32_t pad = sp.width > static_cast<int32_t>(len) ? sp.width - static_cast<int32_t>(len) : 0;
  if (!sp.left) emit_n(s, ' ', pad);
  for (uint32_t i = 0; i < len; ++i) rp_emit(s, fp_rd8(far_seg(str), rp_at(far_off(str), i)));
  if (sp.left) emit_n(s, ' ', pad);
}

void format_char(vpr_state& s, const conv_spec& sp, uint8_t c) {
  const int32_t pad = sp.width > 1 ? sp.width - 1 : 0;
  if (!sp.left) emit_n(s, ' ', pad);
  rp_emit(s, c);
  if (sp.left) emit_n(s, ' ', pad);
}

// One conversion from the character after '%' (p is advanced past it).
// Returns false for a bad conversion.
bool conversion(vpr_state& s, uint16_t& p) {
  conv_spec sp;
  for (uint32_t guard = 0; guard < WALK_LIMIT; ++guard) {
    const uint8_t c = ds_rd8(p++);
    // The terminating NUL fails here too, so a format that ends inside a conversion counts as a
    // bad one.
    if (c < 0x20 || c > 0x7F) return false;
    uint8_t cls = class_of(s, c);
    if (cls > VPR_LAST_VALID) return false;
    // '0' is a flag before the width and a digit afterwards: in %010d the first sets zero filling,
    // then '1' and '0' build width 10. After '-' it is skipped and the stage stays 0, so %-05d is
    // left-aligned with width 5.
    if (cls == VPR_ZERO) {
      if (sp.stage == 0) {
        if (!sp.left) {
          sp.zero = true;
          sp.stage = 1;
        }
        continue;
      }
      cls = VPR_DIGIT;
    }
    switch (cls) {
      case VPR_SIGN:
        if (sp.stage != 0) return false;
        // '+' wins over a space in whichever order they come.
        if (sp.sign != '+') sp.sign = c;
        continue;
      case VPR_ALT:
        if (sp.stage != 0) return false;
        sp.alt = true;
        continue;
      case VPR_STAR:
        if (sp.stage <= 1) {
          int32_t w = static_cast<int16_t>(next_word(s));
          // A negative '*' width means left alignment in its absolute value: -6 acts like %-6d.
          if (w < 0) {
            sp.left = true;
            w = -w;
          }
          sp.width = wrap16(w);
          sp.stage = 3;
        } else if (sp.stage == 4) {
          const int16_t pr = static_cast<int16_t>(next_word(s));
          sp.prec = pr < 0 ? -1 : pr;
          sp.stage = 5;
        } else {
          return false;
        }
        continue;
      case VPR_LEFT:
        if (sp.stage != 0) return false;
        sp.left = true;
        continue;
      case VPR_DOT:
        if (sp.stage > 3) return false;
        // A dot without digits therefore means precision 0, not no precision.
        sp.prec = 0;
        sp.stage = 4;
        continue;
      case VPR_DIGIT:
        if (sp.stage <= 2) {
          sp.width = wrap16(sp.width * 10 + (c - '0'));
          sp.stage = 2;
        } else if (sp.stage == 4) {
          sp.prec = wrap16(sp.prec * 10 + (c - '0'));
        } else {
          return false;
        }
        continue;
      case VPR_LONG:
        sp.longf = true;
        sp.stage = 5;
        continue;
      case VPR_SHORT1:
      case VPR_SHORT2:
        sp.longf = false;
        sp.stage = 5;
        continue;
      case VPR_NEAR:
        sp.farf = false;
        sp.stage = 5;
        continue;
      case VPR_FAR:
        sp.farf = true;
        sp.stage = 5;
        continue;
      case VPR_DEC:
      case VPR_OCT:
      case VPR_UNS:
      case VPR_HEX: {
        // The low word comes first, then the high word if 'l' was given. Without it only signed
        // decimal is sign-extended: FFFFh prints as -1 with %d but as 65535 with %u.
        uint32_t v = next_word(s);
        if (sp.longf) {
          v |= uint32_t{next_word(s)} << 16;
        } else if (cls == VPR_DEC) {
          v = static_cast<uint32_t>(int32_t{static_cast<int16_t>(v)});
        }
        if (!s.counting) format_integer(s, sp, cls, c, v);
        return true;
      }
      case VPR_PTR: {
        const uint16_t off = next_word(s);
        const uint16_t seg = sp.farf ? next_word(s) : 0;
        if (!s.counting) format_pointer(s, sp, seg, off);
        return true;
      }
      case VPR_FLOAT:
        host_fatal("%s", RTL_MSG_PRINTF_FLOAT);
      case VPR_CHAR: {
        const uint16_t ch = next_word(s);
        if (!s.counting) format_char(s, sp, static_cast<uint8_t>(ch));
        return true;
      }
      case VPR_STR: {
        const uint16_t off = next_word(s);
        const uint16_t seg = sp.farf ? next_word(s) : cur_dgroup;
        // Must come after both fetches, so that the words are counted, and before the null test,
        // since every counted word reads as 0.
        if (s.counting) return true;
        // A far pointer is null only when both words are 0; offset 0 in another segment is an
        // ordinary string.
        const bool null = sp.farf ? (off == 0 && seg == 0) : off == 0;
        format_string(s, sp, null ? make_far(cur_dgroup, layout_var(G_Uvpr_null)) : make_far(seg, off));
        return true;
      }
      case VPR_COUNT: {
        const uint16_t off = next_word(s);
        const uint16_t seg = sp.farf ? next_word(s) : cur_dgroup;
        if (s.counting) return true;
        // Text still waiting in the buffer counts as produced: 80 bytes delivered and 5 buffered
        // store 85.
        const auto produced = static_cast<uint16_t>(s.delivered + (VPR_BUF_SIZE - s.room));
        fp_wr16(seg, off, produced);
        if (sp.longf) fp_wr16(seg, rp_at(off, 2), 0);
        return true;
      }
      default:  // classes 19-21
        return false;
    }
  }
  return false;
}

// The printer. The state comes with out, out_arg, argp and counting set.
int16_t run_printer(vpr_state& s, uint16_t fmt) {
  dg_sp_guard guard;
  if (!s.counting) s.buf_start = stk_alloc(VPR_BUF_SIZE);
  s.pos = s.buf_start;
  s.room = VPR_BUF_SIZE;
  s.delivered = 0;
  s.failed = false;
  uint16_t p = fmt;
  // Each round adds the bytes it consumed; the 16-bit difference stays right when the offset wraps
  // at the segment end.
  for (uint32_t walked = 0; walked < WALK_LIMIT; walked += static_cast<uint16_t>(p - fmt), fmt = p) {
    const uint8_t c = ds_rd8(p++);
    if (c == 0) break;
    if (c != '%') {
      rp_emit(s, c);
      continue;
    }
    if (ds_rd8(p) == '%') {
      rp_emit(s, '%');
      ++p;
      continue;
    }
    // Conversion moves p even when it fails, so the replay needs this start: a % followed by 5 and
    // a newline comes out exactly so.
    const uint16_t after_pct = p;
    if (!conversion(s, p)) {
      // A bad conversion: the rest of the format goes out unchanged.
      rp_emit(s, '%');
      for (uint32_t i = 0; i < WALK_LIMIT; ++i) {
        const uint8_t r = ds_rd8(rp_at(after_pct, i));
        if (r == 0) break;
        rp_emit(s, r);
      }
      break;
    }
  }
  // Sends the last partly filled buffer; it must precede the result, which reads both delivered
  // and failed.
  if (!s.counting) hand_over(s);
  return s.failed ? -1 : static_cast<int16_t>(s.delivered);
}

// Argument bytes the format consumes.
uint32_t count_bytes(uint16_t fmt) {
  vpr_state s;
  s.counting = true;
  run_printer(s, fmt);
  return s.argp;
}

// Steps 2 and 3 of the host-argument entry: the block of argument words.
uint16_t args_block(uint16_t fmt, const dos_args& args) {
  const uint32_t count = count_bytes(fmt);
  // The limit is 130 bytes, so at most 128 bytes pass, the 64 words a dos_args can hold.
  if (count >= 2u * (PRINTF_MAX_WORDS + 1)) host_fatal("%s", RTL_MSG_PRINTF_ARGS);
  const uint16_t block = stk_alloc(count + 2);
  // Arguments the caller left out read as 0 from the list, so the block is filled for the whole
  // format.
  for (uint32_t i = 0; i < count / 2; ++i) ds_wr16(rp_at(block, 2 * i), args.word(i));
  ds_wr16(rp_at(block, count), 0);
  return block;
}

int16_t print_to(vpr_out_fn out, uint16_t out_arg, uint16_t fmt, uint16_t arglist) {
  vpr_state s;
  s.out = out;
  s.out_arg = out_arg;
  s.argp = arglist;
  return run_printer(s, fmt);
}

// sprintf's destination: a NUL stored first, its pointer in a word below
// dg_sp.
uint16_t dest_word(uint16_t dst) {
  // Needed for empty output, where put_str is never called to store a NUL.
  ds_wr8(dst, 0);
  const uint16_t w = stk_alloc(2);
  ds_wr16(w, dst);
  return w;
}

// The bounded destination record: the pointer, then the room left.
uint16_t put_str_bounded(uint16_t len, uint16_t text, uint16_t rec) {
  const uint16_t dst = ds_rd16(rec);
  const uint16_t room = ds_rd16(rp_at(rec, 2));
  const uint16_t n = len < room ? len : room;
  for (uint32_t i = 0; i < n; ++i) ds_wr8(rp_at(dst, i), ds_rd8(rp_at(text, i)));
  // Room starts at size - 1, so the NUL stays inside the buffer. With size 8, a 10-byte piece
  // stores 7 characters and a NUL at index 7; later pieces find room 0 and only rewrite that NUL.
  ds_wr8(rp_at(dst, n), 0);
  ds_wr16(rec, rp_at(dst, n));
  ds_wr16(rp_at(rec, 2), static_cast<uint16_t>(room - n));
  return len;  // cutting the text is intended, not a failure
}

}  // namespace

uint16_t put_file(uint16_t len, uint16_t text, uint16_t stream) { return rtl___fputn(stream, len, text); }

uint16_t put_str(uint16_t len, uint16_t text, uint16_t dst_word) {
  const uint16_t dst = ds_rd16(dst_word);
  for (uint32_t i = 0; i < len; ++i) ds_wr8(rp_at(dst, i), ds_rd8(rp_at(text, i)));
  ds_wr8(rp_at(dst, len), 0);
  // The pointer is left on the NUL, so the next piece overwrites it and the text stays joined.
  ds_wr16(dst_word, rp_at(dst, len));
  return len;
}

int16_t rtl___vprinter(vpr_out_fn out, uint16_t out_arg, uint16_t fmt, uint16_t arglist) {
  return print_to(out, out_arg, fmt, arglist);
}

int16_t rtl_vprintf(uint16_t fmt, uint16_t arglist) { return print_to(put_file, rtl_stdout_fp(), fmt, arglist); }

int16_t rtl_vsprintf(uint16_t dst, uint16_t fmt, uint16_t arglist) {
  // Releases the pointer word from dest_word, which is allocated outside the printer's own guard.
  dg_sp_guard guard;
  return print_to(put_str, dest_word(dst), fmt, arglist);
}

int16_t rtl_printf(uint16_t fmt, const dos_args& args) {
  dg_sp_guard guard;
  const uint16_t block = args_block(fmt, args);
  return print_to(put_file, rtl_stdout_fp(), fmt, block);
}

int16_t rtl_fprintf(uint16_t stream, uint16_t fmt, const dos_args& args) {
  dg_sp_guard guard;
  const uint16_t block = args_block(fmt, args);
  return print_to(put_file, stream, fmt, block);
}

int16_t rtl_sprintf(uint16_t dst, uint16_t fmt, const dos_args& args) {
  dg_sp_guard guard;
  const uint16_t block = args_block(fmt, args);
  return print_to(put_str, dest_word(dst), fmt, block);
}

int16_t rtl_sprintf_bounded(uint16_t dst, uint16_t size, uint16_t fmt, const dos_args& args) {
  // With no room even for a NUL, dst is left untouched.
  if (size == 0) return 0;
  dg_sp_guard guard;
  const uint16_t block = args_block(fmt, args);
  const uint16_t rec = stk_alloc(4);
  ds_wr16(rec, dst);
  ds_wr16(rp_at(rec, 2), static_cast<uint16_t>(size - 1));
  ds_wr8(dst, 0);
  print_to(put_str_bounded, rec, fmt, block);
  // The first term is the starting room, so subtracting what is left gives the characters stored,
  // not the length the format asked for.
  return static_cast<int16_t>(size - 1 - ds_rd16(rp_at(rec, 2)));
}

uint16_t rtl_va_count(uint16_t fmt) { return static_cast<uint16_t>(count_bytes(fmt) / 2); }

// The format is ignored; count alone sets the size. dg_sp stays lowered on return, so the caller
// must restore it once the block is no longer needed.
uint16_t rtl_va_words(uint16_t, const uint16_t* words, uint16_t count) {
  const uint16_t block = stk_alloc(uint32_t{count} * 2 + 2);
  for (uint32_t i = 0; i < count; ++i) ds_wr16(rp_at(block, 2 * i), words[i]);
  ds_wr16(rp_at(block, uint32_t{count} * 2), 0);
  return block;
}

uint16_t rtl_va_from_list(uint16_t fmt, const dos_args& args) { return args_block(fmt, args); }
