// The stdio streams of the DOS programs' C library, in place on the
// library's stream records in the running program's data segment, and its
// far string and memory functions.
#include "dos/rtl_stdio.h"

#include <algorithm>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/near_heap.h"
#include "dos/rtl_file.h"
#include "dos/rtl_string.h"

namespace {

// Streams live as 16-byte records in the running program's data segment, and the sign of a
// record's level steers the code: positive while buffered input is unread, negative while output
// collects, zero when idle. The character routines serve the buffer first and go to the DOS handle
// when it is empty or full; block, string and position calls build on them and on rtl_fflush.
// rtl_setupio has to run before rtl_fopen, because it marks records free and gives them their
// tokens. Buffering or opening a stream installs an exit pointer, which rtl_exit_streams and
// stdio_quit_flush test before they flush or close. The far functions at the end share none of
// this state.
constexpr uint8_t RS_LF = 0x0A;
constexpr uint8_t RS_CR = 0x0D;
// Kept in 32 bits because 65536 does not fit a 16-bit offset.
constexpr uint32_t SEG_BYTES = 0x10000;
// The exit routines' far addresses as the library stores them: the low word
// of the routine's file-relative address in the code segment 0200h.
constexpr uint16_t EXIT_FN_SEG = 0x0200;
// Records that the exit-time flush covers.
constexpr uint16_t EXIT_FLUSH_RECORDS = 4;

// ---- Fields of a record ----------------------------------------------------

uint16_t rs_at(uint16_t off, uint32_t i) { return static_cast<uint16_t>(off + i); }

// With a 512-byte buffer, a writing stream runs from -513 (empty after a flush) through -512 (one
// byte pending) to -1 (full).
int16_t level(uint16_t fp) { return static_cast<int16_t>(ds_rd16(rs_at(fp, STREAM_LEVEL))); }
// Takes 32 bits so that callers can compute without overflow; the low 16 bits are stored.
void set_level(uint16_t fp, int32_t v) { ds_wr16(rs_at(fp, STREAM_LEVEL), static_cast<uint16_t>(v)); }
uint16_t flags(uint16_t fp) { return ds_rd16(rs_at(fp, STREAM_FLAGS)); }
void set_flags(uint16_t fp, uint16_t v) { ds_wr16(rs_at(fp, STREAM_FLAGS), v); }
void flags_or(uint16_t fp, uint16_t bits) { set_flags(fp, flags(fp) | bits); }
void flags_clear(uint16_t fp, uint16_t bits) { set_flags(fp, static_cast<uint16_t>(flags(fp) & ~bits)); }
// Signed, so that a stored FFh reads as -1, the mark of a free record.
int8_t fd(uint16_t fp) { return static_cast<int8_t>(ds_rd8(rs_at(fp, STREAM_FD))); }
void set_fd(uint16_t fp, int8_t v) { ds_wr8(rs_at(fp, STREAM_FD), static_cast<uint8_t>(v)); }
// The handle as the DOS calls take it (the byte sign-extended, as the
// library passed it).
uint16_t handle(uint16_t fp) { return static_cast<uint16_t>(int16_t{fd(fp)}); }
int16_t bsize(uint16_t fp) { return static_cast<int16_t>(ds_rd16(rs_at(fp, STREAM_BSIZE))); }
void set_bsize(uint16_t fp, uint16_t v) { ds_wr16(rs_at(fp, STREAM_BSIZE), v); }
uint16_t buffer(uint16_t fp) { return ds_rd16(rs_at(fp, STREAM_BUFFER)); }
void set_buffer(uint16_t fp, uint16_t v) { ds_wr16(rs_at(fp, STREAM_BUFFER), v); }
uint16_t curp(uint16_t fp) { return ds_rd16(rs_at(fp, STREAM_CURP)); }
void set_curp(uint16_t fp, uint16_t v) { ds_wr16(rs_at(fp, STREAM_CURP), v); }
// The address of the hold byte, not its value: an unbuffered stream has buffer and curp pointing
// here.
uint16_t hold_at(uint16_t fp) { return rs_at(fp, STREAM_HOLD); }
uint16_t token(uint16_t fp) { return ds_rd16(rs_at(fp, STREAM_TOKEN)); }
// The token equals the record's own offset, so an offset that points elsewhere is normally
// rejected before its fields are used.
bool valid(uint16_t fp) { return token(fp) == fp; }
bool is_binary(uint16_t fp) { return (flags(fp) & STREAM_F_BINARY) != 0; }
// A free record has flags 0, as rtl_fclose and a failed rtl_fopen leave it, so neither bit is set.
bool is_open(uint16_t fp) { return (flags(fp) & (STREAM_F_READ | STREAM_F_WRITE)) != 0; }
// Bytes in the buffer of a writing stream.
int32_t pending(uint16_t fp) { return int32_t{level(fp)} + bsize(fp) + 1; }

// ---- Library variables -----------------------------------------------------

uint16_t rs_nfile() { return ds_rd16(layout_var(G_Unfile)); }
// The open flags kept per DOS handle, one word each; RTL_O_APPEND and RTL_O_TEXT are tested here,
// apart from the stream's own flags.
uint16_t rs_openfd(uint16_t h) { return ds_rd16(static_cast<uint16_t>(layout_var(G_Uopenfd) + h * 2u)); }
uint16_t stdin_fp() { return stream_at(STREAM_STDIN); }

// The value that the library stores in `_exitbuf` / `_exitfopen`.
far_ptr exit_fn(int index) {
  const layout_table* t = prog_layout;
  // The table is checked first, so that an unknown or absent routine takes the stopping path
  // instead of yielding a made-up address.
  if (!t || !t->fn_known[index] || t->fn_far[index] == LAYOUT_FN_ABSENT)
    return codeptr_far_shared(index);  // stops: no program, absent or not ported
  return make_far(EXIT_FN_SEG, static_cast<uint16_t>(t->fn_far[index]));
}
// Whether a stored exit pointer is the routine's value. A value outside the
// code segment 0200h (0: nothing was ever installed) is no routine's, so
// the routine's address is needed only for a value inside it.
bool exit_value_is(far_ptr v, int index) { return far_seg(v) == EXIT_FN_SEG && v == exit_fn(index); }

// Installed by rtl_setvbuf when a stream gets a real buffer; without it rtl_exit_streams skips its
// flush pass.
void store_exitbuf() { ds_wr32(layout_var(G_Uexitbuf), exit_fn(F_rtl_Uxfflush)); }
// Installed by rtl_fopen; without it rtl_exit_streams does not close the streams one by one.
void store_exitfopen() { ds_wr32(layout_var(G_Uexitfopen), exit_fn(F_rtl_Uxfclose)); }

// Sets the variable to 1 only while it is 0, so a non-zero value already there is kept.
void set_first_call(int index) {
  const uint16_t v = layout_var(index);
  if (ds_rd16(v) == 0) ds_wr16(v, 1);
}

// Before a read from a terminal: pending output of terminal streams goes out.
void flush_terminals() {
  // Walks the table's full room of 20 records, not the _nfile count.
  for (uint16_t i = 0; i < STREAM_TABLE_ROOM; ++i) {
    const uint16_t fp = stream_at(i);
    // Both bits must be set: a terminal stream that is not in the middle of output has nothing to
    // send.
    if ((flags(fp) & (STREAM_F_OUT | STREAM_F_TERM)) == (STREAM_F_OUT | STREAM_F_TERM)) rtl_fflush(fp);
  }
}

// End of file: input and output stop.
void set_eof(uint16_t fp) {
  set_flags(fp, static_cast<uint16_t>((flags(fp) & ~(STREAM_F_IN | STREAM_F_OUT)) | STREAM_F_EOF));
}

// The error bit stays until rtl_rewind succeeds or the record is closed or reused; meanwhile
// rtl_fputc and rtl_fgetc refuse once they get past their buffered fast path.
int16_t rs_fail(uint16_t fp) {
  flags_or(fp, STREAM_F_ERROR);
  return RTL_EOF;
}

// Stores a byte at curp and advances it.
void put_at_curp(uint16_t fp, uint8_t c) {
  // Does not touch level; the caller adjusts it first, or the pending count would no longer match
  // curp.
  const uint16_t p = curp(fp);
  ds_wr8(p, c);
  set_curp(fp, rs_at(p, 1));
}

// CR ends a line as well as LF, so either one flushes a line-buffered stream.
bool line_end(uint8_t c) { return c == RS_LF || c == RS_CR; }

// Counts the LFs among n bytes from off.
int32_t count_lf(uint16_t off, int32_t n) {
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (ds_rd8(rs_at(off, static_cast<uint32_t>(i))) == RS_LF) ++k;
  return k;
}

}  // namespace

// Records are 16 bytes apart, so record 5 lies 80 bytes after the start of the table. The index is
// not checked here.
uint16_t stream_at(uint16_t i) { return static_cast<uint16_t>(layout_var(G_Ustreams) + i * STREAM_REC_SIZE); }

// ---- Buffering ---------------------------------------------------------------

int16_t rtl_setvbuf(uint16_t fp, uint16_t buf, int16_t type, uint16_t size) {
  // The size limit keeps bsize positive, since the record holds it as a signed 16-bit value.
  if (!valid(fp) || type > STREAM_IONBF || size >= 0x8000) return RTL_EOF;
  if (fp == rtl_stdout_fp())
    set_first_call(G_Ustdoutbuf_set);
  else if (fp == stdin_fp())
    set_first_call(G_Ustdinbuf_set);
  // Seeking by 0 from the current position writes out pending output, or moves the DOS position
  // back over unread input, before the old buffer goes.
  if (level(fp) != 0) rtl_fseek(fp, 0, 1);
  // Only a buffer the library allocated is freed; one handed in by the caller stays the caller's.
  if (flags(fp) & STREAM_F_LIBBUF) rtl_free(buffer(fp));
  flags_clear(fp, STREAM_F_LIBBUF | STREAM_F_LINEBUF);
  // The stream is first made unbuffered on its hold byte. If the allocation below fails, the
  // record therefore does not point at freed memory.
  set_bsize(fp, 0);
  set_buffer(fp, hold_at(fp));
  set_curp(fp, hold_at(fp));
  if (type == STREAM_IONBF || size == 0) return 0;
  store_exitbuf();
  if (buf == 0) {
    // The near heap supplies the buffer, and the flag set below tells rtl_fclose and a later
    // rtl_setvbuf to free it.
    buf = rtl_malloc(size);
    if (buf == 0) return RTL_EOF;
    flags_or(fp, STREAM_F_LIBBUF);
  }
  set_buffer(fp, buf);
  set_curp(fp, buf);
  set_bsize(fp, size);
  if (type == STREAM_IOLBF) flags_or(fp, STREAM_F_LINEBUF);
  return 0;
}

// The size is passed even for buf 0, where the unbuffered type makes rtl_setvbuf return before
// using it.
void rtl_setbuf(uint16_t fp, uint16_t buf) {
  rtl_setvbuf(fp, buf, buf != 0 ? STREAM_IOFBF : STREAM_IONBF, STREAM_BUFSIZ);
}

uint16_t rtl_stdout_fp() { return stream_at(STREAM_STDOUT); }

// ---- Opening and closing -------------------------------------------------------

uint16_t rtl_fopen(uint16_t name, uint16_t mode) {
  const uint16_t n = rs_nfile();
  uint16_t fp = 0;
  // The first record with a negative handle is taken; when all _nfile records are in use the
  // result is 0.
  for (uint16_t i = 0; i < n && fp == 0; ++i)
    if (fd(stream_at(i)) < 0) fp = stream_at(i);
  if (fp == 0) return 0;

  uint16_t oflag = 0, sflags = 0, perm = 0;
  switch (ds_rd8(mode)) {
    case 'r':
      oflag = RTL_O_RDONLY;
      sflags = STREAM_F_READ;
      break;
    case 'w':
      oflag = RTL_O_WRONLY | RTL_O_CREAT | RTL_O_TRUNC;
      sflags = STREAM_F_WRITE;
      perm = RTL_S_IWRITE;
      break;
    case 'a':
      oflag = RTL_O_WRONLY | RTL_O_CREAT | RTL_O_APPEND;
      sflags = STREAM_F_WRITE;
      perm = RTL_S_IWRITE;
      break;
    // An unknown mode letter leaves the record free, so the next rtl_fopen can take it.
    default:
      set_flags(fp, 0);
      set_fd(fp, -1);
      return 0;
  }
  uint8_t c = ds_rd8(rs_at(mode, 1));
  const uint8_t third = ds_rd8(rs_at(mode, 2));
  // The plus may come second or third: "r+b" and "rb+" both open for reading and writing in
  // binary.
  if (c == '+' || ((c == 't' || c == 'b') && third == '+')) {
    // Only the access bits are replaced, so "w+" still creates and truncates and "a+" still
    // appends.
    oflag = static_cast<uint16_t>((oflag & ~(RTL_O_RDONLY | RTL_O_WRONLY)) | RTL_O_RDWR);
    sflags = STREAM_F_READ | STREAM_F_WRITE;
    perm = RTL_S_IREAD | RTL_S_IWRITE;
    // For "r+b" the letter that picks text or binary is the third one, so it moves into c for the
    // test below.
    if (c == '+') c = third;
  }
  if (c == 't') {
    oflag |= RTL_O_TEXT;
  } else if (c == 'b') {
    oflag |= RTL_O_BINARY;
    sflags |= STREAM_F_BINARY;
  } else {
    // With neither t nor b given, the program's _fmode variable decides between text and binary.
    oflag = static_cast<uint16_t>(oflag | (ds_rd16(layout_var(G_Ufmode)) & (RTL_O_TEXT | RTL_O_BINARY)));
    if (oflag & RTL_O_BINARY) sflags |= STREAM_F_BINARY;
  }

  store_exitfopen();
  set_flags(fp, sflags);
  // The flags are already in the record at this point; a failed open has to clear them again, or
  // the record would count as open.
  const int16_t h = rtl_open(name, oflag, perm);
  set_fd(fp, static_cast<int8_t>(h));
  if (h < 0) {
    set_fd(fp, -1);
    set_flags(fp, 0);
    return 0;
  }
  if (rtl_isatty(static_cast<uint16_t>(h))) flags_or(fp, STREAM_F_TERM);
  const int16_t type = (flags(fp) & STREAM_F_TERM) ? STREAM_IOLBF : STREAM_IOFBF;
  // Allocates the 512-byte buffer. On failure rtl_fclose gives back both the DOS handle and the
  // record.
  if (rtl_setvbuf(fp, 0, type, STREAM_BUFSIZ) != 0) {
    rtl_fclose(fp);
    return 0;
  }
  ds_wr16(rs_at(fp, STREAM_ISTEMP), 0);
  return fp;
}

int16_t rtl_fclose(uint16_t fp) {
  if (fp == 0 || !valid(fp)) return RTL_EOF;
  if (bsize(fp) != 0) {
    // If pending output cannot be written the function stops here: the record stays open, with its
    // handle and buffer still in place.
    if (level(fp) < 0 && rtl_fflush(fp) != 0) return RTL_EOF;
    if (flags(fp) & STREAM_F_LIBBUF) rtl_free(buffer(fp));
  }
  // The result of the DOS close is returned, but the record is freed whether or not that close
  // succeeded.
  const int16_t result = fd(fp) >= 0 ? rtl_close(handle(fp)) : int16_t{-1};
  set_flags(fp, 0);
  set_bsize(fp, 0);
  set_level(fp, 0);
  set_fd(fp, -1);
  // Tested after the record has been reset; a non-zero mark stops the program with a message.
  if (ds_rd16(rs_at(fp, STREAM_ISTEMP)) != 0) host_fatal(STDIO_MSG_TMPFILE);
  return result;
}

// ---- Flushing --------------------------------------------------------------------

int16_t rtl_fflush(uint16_t fp) {
  if (fp == 0) {
    const uint16_t n = rs_nfile();
    // Failures of single streams are not reported here; each one leaves its own error bit set.
    for (uint16_t i = 0; i < n; ++i)
      if (is_open(stream_at(i))) rtl_fflush(stream_at(i));
    return 0;
  }
  if (!valid(fp)) return RTL_EOF;
  if (level(fp) < 0) {
    // The count is taken before level is reset, because pending is computed from level: with bsize
    // 512 and level -500 it is 13 bytes.
    const auto n = static_cast<uint16_t>(pending(fp));
    // Marks the buffer empty but still writing: bsize 512 gives -513. This comes before the write,
    // so the bytes are dropped from the buffer even if the write fails.
    set_level(fp, ~int32_t{bsize(fp)});
    set_curp(fp, buffer(fp));
    // A short write counts as an error, except on a terminal. rtl_write translates text, so the
    // buffer itself holds bare LFs.
    if (rtl_write(handle(fp), buffer(fp), n) != n && !(flags(fp) & STREAM_F_TERM)) return rs_fail(fp);
  } else if ((flags(fp) & STREAM_F_LINEBUF) || curp(fp) == hold_at(fp)) {
    set_level(fp, 0);
    set_curp(fp, buffer(fp));
  }
  return 0;
}

// ---- Writing ---------------------------------------------------------------------

int16_t rtl_fputc(int16_t ch, uint16_t fp) {
  const auto c = static_cast<uint8_t>(ch);
  const uint16_t cell = layout_var(G_Ufputc_ch);
  // The byte goes into a data-segment variable because the unbuffered path hands DOS an address,
  // not a value.
  ds_wr8(cell, c);
  // Below -1 there is still room. At -2 one byte fits and level becomes -1, which means full; the
  // next call falls through and flushes.
  if (level(fp) < -1) {
    set_level(fp, level(fp) + 1);
    put_at_curp(fp, c);
    if ((flags(fp) & STREAM_F_LINEBUF) && line_end(c) && rtl_fflush(fp) != 0) return rs_fail(fp);
    return c;
  }
  // Output is refused while input is in progress; rtl_fseek or rtl_rewind clears that bit and
  // allows the change of direction.
  if ((flags(fp) & (STREAM_F_IN | STREAM_F_ERROR)) || !(flags(fp) & STREAM_F_WRITE)) return rs_fail(fp);
  flags_or(fp, STREAM_F_OUT);
  if (bsize(fp) != 0) {
    if (level(fp) != 0 && rtl_fflush(fp) != 0) return RTL_EOF;
    // The byte stored next is already counted: with bsize 512, level -512 means one pending byte.
    set_level(fp, -int32_t{bsize(fp)});
    put_at_curp(fp, c);
    if ((flags(fp) & STREAM_F_LINEBUF) && line_end(c) && rtl_fflush(fp) != 0) return rs_fail(fp);
    return c;
  }
  // Unbuffered: straight to the handle, CR first for LF on a text stream.
  const uint16_t h = handle(fp);
  // An append stream moves to the end before each direct write, since the handle's position may be
  // elsewhere.
  if (rs_openfd(h) & RTL_O_APPEND) rtl_lseek(h, 0, 2);
  const bool ok = (c != RS_LF || is_binary(fp) || rtl__write(h, layout_var(G_Ufputc_cr), 1) == 1) &&
                  rtl__write(h, cell, 1) == 1;
  if (!ok && !(flags(fp) & STREAM_F_TERM)) return rs_fail(fp);
  return c;
}

int16_t rtl__fputc(int16_t c, uint16_t fp) {
  set_level(fp, level(fp) - 1);
  return rtl_fputc(c, fp);
}

int16_t rtl_fputchar(int16_t c) { return rtl_fputc(c, rtl_stdout_fp()); }

// Either the whole block is accepted or the result is 0; a failure does not tell how many bytes
// had already gone out.
uint16_t rtl___fputn(uint16_t fp, uint16_t len, uint16_t data) {
  if (flags(fp) & STREAM_F_LINEBUF) {
    // Goes byte by byte, so that rtl_fputc sees each line end and flushes there.
    for (uint32_t i = 0; i < len; ++i)
      if (rtl_fputc(ds_rd8(rs_at(data, i)), fp) == RTL_EOF) return 0;
    return len;
  }
  const int16_t bs = bsize(fp);
  if (is_binary(fp)) {
    // A block larger than the buffer goes straight to the handle. Pending bytes are flushed first,
    // or they would land after it in the file.
    if (bs == 0 || len > static_cast<uint16_t>(bs)) {
      if (level(fp) != 0 && rtl_fflush(fp) != 0) return 0;
      const uint16_t h = handle(fp);
      if (rs_openfd(h) & RTL_O_APPEND) rtl_lseek(h, 0, 2);
      return rtl__write(h, data, len) == len ? len : 0;
    }
    if (level(fp) == 0)
      set_level(fp, ~int32_t{bs});
    else if (int32_t{level(fp)} + len >= 0 && rtl_fflush(fp) != 0)  // less room than len
      return 0;
    rtl_memcpy(curp(fp), data, len);
    set_level(fp, level(fp) + len);
    set_curp(fp, rs_at(curp(fp), len));
    return len;
  }
  // An unbuffered text stream passes the whole block to rtl_write, which does the LF translation.
  if (bs == 0) return rtl_write(handle(fp), data, len) == len ? len : 0;
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t c = ds_rd8(rs_at(data, i));
    // Repeats the fast path of rtl_fputc without its line-end test, as line-buffered streams were
    // dealt with above.
    if (level(fp) < -1) {
      set_level(fp, level(fp) + 1);
      put_at_curp(fp, c);
    } else if (rtl_fputc(c, fp) == RTL_EOF) {
      return 0;
    }
  }
  return len;
}

int16_t rtl_fputs(uint16_t s, uint16_t fp) {
  if (s == 0) return 0;
  const uint16_t len = rtl_strlen(s);
  if (len == 0) return 0;
  if (rtl___fputn(fp, len, s) != len) return RTL_EOF;
  return ds_rd8(rs_at(s, len - 1u));
}

uint16_t rtl_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  // An item size of 0 returns count and writes nothing; this also keeps the division below from
  // dividing by zero.
  if (size == 0) return count;
  const uint32_t total = uint32_t{size} * count;
  if (total > 0xFFFF) return 0;
  // As rtl___fputn returns all or nothing, the result is count or 0, never a part.
  return static_cast<uint16_t>(rtl___fputn(fp, static_cast<uint16_t>(total), buf) / size);
}

// ---- Reading ---------------------------------------------------------------------

int16_t rtl_fgetc(uint16_t fp) {
  if (fp == 0) return RTL_EOF;
  if (level(fp) > 0) {
    set_level(fp, level(fp) - 1);
    const uint16_t p = curp(fp);
    set_curp(fp, rs_at(p, 1));
    return ds_rd8(p);
  }
  // A stream with output pending or in progress, or one not opened for reading, gives an error and
  // not an end of file.
  if (level(fp) < 0 || (flags(fp) & (STREAM_F_OUT | STREAM_F_ERROR)) || !(flags(fp) & STREAM_F_READ))
    return rs_fail(fp);
  flags_or(fp, STREAM_F_IN);
  const uint16_t h = handle(fp);
  if (bsize(fp) == 0) {
    const uint16_t cell = layout_var(G_Ufgetc_ch);
    uint8_t c = 0;
    // On a text stream CRs are skipped, so a CR LF pair arrives as a single LF.
    do {
      if (flags(fp) & STREAM_F_TERM) flush_terminals();
      if (rtl_read(h, cell, 1) != 1) {
        // A read that brings no byte is ambiguous; the handle's end-of-file test decides which
        // flag is set.
        if (rtl_eof(h) == 1)
          set_eof(fp);
        else
          flags_or(fp, STREAM_F_ERROR);
        return RTL_EOF;
      }
      c = ds_rd8(cell);
    } while (c == RS_CR && !is_binary(fp));
    return c;
  }
  if (flags(fp) & STREAM_F_TERM) flush_terminals();
  set_curp(fp, buffer(fp));
  // bsize is below 8000h, so a valid count stays positive as a signed value and a failed read
  // shows up as -1.
  const auto n = static_cast<int16_t>(rtl_read(h, buffer(fp), static_cast<uint16_t>(bsize(fp))));
  if (n < 0) {
    set_level(fp, 0);
    return rs_fail(fp);
  }
  if (n == 0) {
    set_level(fp, 0);
    set_eof(fp);
    return RTL_EOF;
  }
  flags_clear(fp, STREAM_F_EOF);
  // The first byte is returned at once, so a read of 512 bytes leaves 511 unread.
  set_level(fp, n - 1);
  const uint16_t p = curp(fp);
  set_curp(fp, rs_at(p, 1));
  return ds_rd8(p);
}

int16_t rtl__fgetc(uint16_t fp) {
  set_level(fp, level(fp) + 1);
  return rtl_fgetc(fp);
}

uint16_t rtl_fgets(uint16_t buf, int16_t size, uint16_t fp) {
  // A buffer of no byte cannot even hold the terminator.
  if (size < 1) return 0;
  uint16_t n = 0;
  int16_t c = 0;
  // One place is kept for the terminator: size 5 takes at most 4 characters, and size 1 stores
  // just an empty string.
  while (n + 1 < size) {
    c = rtl_fgetc(fp);
    if (c == RTL_EOF) break;
    ds_wr8(rs_at(buf, n++), static_cast<uint8_t>(c));
    if (c == RS_LF) break;
  }
  // End of file counts as failure only when nothing was read; a last line without LF is still
  // returned.
  if (c == RTL_EOF && n == 0) return 0;
  ds_wr8(rs_at(buf, n), 0);
  return (flags(fp) & STREAM_F_ERROR) ? 0 : buf;
}

uint16_t rtl_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp) {
  const uint32_t total = uint32_t{size} * count;
  // The product is formed in 32 bits, so 300 items of 300 bytes (90000) are refused instead of
  // wrapping.
  if (size == 0 || total > 0xFFFF) return 0;
  uint32_t done = 0;
  while (done < total) {
    const int16_t bs = bsize(fp);
    const uint32_t left = total - done;
    // The direct path requires level 0, because bytes still in the buffer come earlier in the file
    // and must be delivered first.
    if (is_binary(fp) && bs > 0 && level(fp) == 0 && left >= static_cast<uint32_t>(bs)) {
      // Whole buffers' worth straight into the destination.
      const auto chunk = static_cast<uint16_t>(left - left % static_cast<uint32_t>(bs));
      uint16_t got = rtl__read(handle(fp), rs_at(buf, done), chunk);
      if (got == 0xFFFF) got = 0;
      done += got;
      if (got != chunk) {
        flags_or(fp, STREAM_F_EOF);
        break;
      }
      continue;
    }
    const int16_t c = rtl_fgetc(fp);
    if (c == RTL_EOF) {
      flags_or(fp, STREAM_F_EOF);
      break;
    }
    ds_wr8(rs_at(buf, done++), static_cast<uint8_t>(c));
  }
  // Only whole items count: 10 bytes read at size 4 give 2, although all 10 are in the
  // destination.
  return static_cast<uint16_t>(done / size);
}

// ---- Positions -------------------------------------------------------------------

int32_t fcount(uint16_t fp) {
  // Line ends count double on text streams because CR LF in the file is a single LF in the buffer.
  const int16_t lv = level(fp);
  if (lv < 0) {
    const int32_t n = pending(fp);
    return is_binary(fp) ? n : n + count_lf(buffer(fp), n);
  }
  return is_binary(fp) ? lv : lv + count_lf(curp(fp), lv);
}

int16_t rtl_fseek(uint16_t fp, int32_t offset, int16_t whence) {
  if (rtl_fflush(fp) != 0) return RTL_EOF;
  // DOS already stands past the buffered input. In binary, with 412 bytes unread, a relative seek
  // of 0 becomes -412.
  if (whence == 1 && level(fp) > 0) offset -= fcount(fp);
  // The error bit is left alone here; rtl_rewind is the call that clears it.
  flags_clear(fp, STREAM_F_EOF | STREAM_F_IN | STREAM_F_OUT);
  set_level(fp, 0);
  set_curp(fp, buffer(fp));
  if (rtl_lseek(handle(fp), offset, static_cast<uint16_t>(whence)) == -1) return RTL_EOF;
  return 0;
}

int32_t rtl_ftell(uint16_t fp) {
  const uint16_t h = handle(fp);
  int32_t pos = rtl_tell(h);
  if (pos == -1) return -1;
  // Pending output lies ahead of the DOS position and is added; unread input has been passed
  // already and is subtracted. In binary, position 1024 with 412 unread gives 612.
  if (level(fp) < 0) {
    if (rs_openfd(h) & RTL_O_APPEND) {
      // Appended bytes will land at the end of the file, so the end is measured and the old
      // position is then restored.
      const int32_t here = pos;
      pos = rtl_lseek(h, 0, 2);
      if (pos == -1) return -1;
      if (rtl_lseek(h, here, 0) == -1) return -1;
    }
    return pos + fcount(fp);
  }
  return pos - fcount(fp);
}

void rtl_rewind(uint16_t fp) {
  rtl_fflush(fp);
  flags_clear(fp, STREAM_F_EOF | STREAM_F_IN | STREAM_F_OUT);
  set_level(fp, 0);
  set_curp(fp, buffer(fp));
  // The error bit is cleared only when the seek succeeds; a failed flush above does not stop the
  // rewind.
  if (rtl_lseek(handle(fp), 0, 0) != -1) flags_clear(fp, STREAM_F_ERROR);
}

// ---- Directory searches ----------------------------------------------------------

int16_t rtl_findfirst(uint16_t path, uint16_t ffblk, uint16_t attrib) {
  // Receives the DOS error code on failure, which rtl_IOerror turns into errno and the result -1.
  uint16_t r = 0;
  if (!dos_findfirst(path, attrib, ffblk, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  return 0;
}

int16_t rtl_findnext(uint16_t ffblk) {
  uint16_t r = 0;
  if (!dos_findnext(ffblk, &r)) return rtl_IOerror(static_cast<int16_t>(r));
  return 0;
}

// ---- Start and exit -------------------------------------------------------------

void rtl_setupio() {
  const uint16_t n = rs_nfile();
  const uint16_t openfd_base = layout_var(G_Uopenfd);
  // Records 0-4 are not initialised here and must already be set up in the program's data. The
  // rest become free, and their tokens make them valid for rtl_fopen.
  for (uint16_t i = STREAM_FIRST_FREE; i < n; ++i) {
    const uint16_t fp = stream_at(i);
    ds_wr16(static_cast<uint16_t>(openfd_base + i * 2u), 0);
    set_fd(fp, -1);
    ds_wr16(rs_at(fp, STREAM_TOKEN), fp);
  }
  const uint16_t in = stdin_fp();
  // The terminal flag is only ever cleared here, for redirected input; it must be set beforehand
  // for a console to count as one.
  if (!rtl_isatty(handle(in))) flags_clear(in, STREAM_F_TERM);
  rtl_setvbuf(in, 0, (flags(in) & STREAM_F_TERM) ? STREAM_IOLBF : STREAM_IOFBF, STREAM_BUFSIZ);
  const uint16_t out = rtl_stdout_fp();
  if (!rtl_isatty(handle(out))) flags_clear(out, STREAM_F_TERM);
  // Output to a terminal is unbuffered and appears at once; redirected output gets a full 512-byte
  // buffer.
  rtl_setvbuf(out, 0, (flags(out) & STREAM_F_TERM) ? STREAM_IONBF : STREAM_IOFBF, STREAM_BUFSIZ);
}

// Order matters: buffers are written and streams closed while their handles are still open, and
// dos_close_all then takes whatever is left.
void rtl_exit_streams() {
  const far_ptr exitbuf = ds_rd32(layout_var(G_Uexitbuf));
  const far_ptr exitfopen = ds_rd32(layout_var(G_Uexitfopen));
  if (exit_value_is(exitbuf, F_rtl_Uxfflush)) {
    for (uint16_t i = 0; i < EXIT_FLUSH_RECORDS; ++i)
      if (is_open(stream_at(i))) rtl_fflush(stream_at(i));
  }
  if (exit_value_is(exitfopen, F_rtl_Uxfclose)) {
    const uint16_t n = rs_nfile();
    for (uint16_t i = 0; i < n; ++i)
      if (is_open(stream_at(i))) rtl_fclose(stream_at(i));
  }
  dos_close_all();
}

// ---- Quit request of the host -------------------------------------------------------

namespace {

// Every variable that the guarded flush reaches, directly or through the
// low-level write (errors, append seeks).
constexpr int QUIT_VARS[] = {G_Ustreams, G_Unfile,   G_Uopenfd,      G_Uexitbuf,
                             G_Uexitfopen, G_Udoserrno, G_UdosErrorToSV};

bool var_known(const layout_table& t, int index) { return t.var_off[index] != LAYOUT_VAR_ABSENT; }
bool fn_known(const layout_table& t, int index) {
  return t.fn_known[index] && t.fn_far[index] != LAYOUT_FN_ABSENT;
}

// A block of n bytes at a data-segment offset that a DOS write may take
// without stopping: inside `mem` and clear of the VGA window.
bool transfer_safe(uint16_t off, uint32_t n) {
  // Checked on the linear address. A block may end exactly at the window's start, but it must
  // begin beyond the window's last byte.
  const uint32_t lin = seg_lin(cur_dgroup, off);
  return lin + n <= MEM_SIZE && (lin > VGA_WINDOW_HI || lin + n <= VGA_WINDOW_LO);
}

// rtl_fflush of a writing stream's pending output, only when nothing on the
// way can stop the game: a valid record with a sane buffer on an open
// handle, and for a text handle room for the translation buffer on the
// data segment's stack.
void quit_flush_one(uint16_t fp) {
  if (!valid(fp) || level(fp) >= 0) return;
  const int16_t bs = bsize(fp);
  const int32_t n = pending(fp);
  // Pending bytes must lie between 0 and bsize; a damaged level or bsize would otherwise send
  // memory outside the buffer.
  if (bs <= 0 || n < 0 || n > bs || fd(fp) < 0 || !dos_handle_at(handle(fp))) return;
  if (!transfer_safe(buffer(fp), static_cast<uint32_t>(n))) return;
  if (rs_openfd(handle(fp)) & RTL_O_TEXT) {
    constexpr uint32_t TEXT_ROOM = 128 + 256;  // rtl_write's buffer and the stack's reserve
    // A stack pointer of 0 stands for the top of the 64 KB segment. For 1000h, the 128 bytes from
    // 0F80h are checked.
    const uint32_t top = dg_sp == 0 ? SEG_BYTES : dg_sp;
    if (top < TEXT_ROOM || !transfer_safe(static_cast<uint16_t>(top - 128), 128)) return;
  }
  rtl_fflush(fp);
}

// The exit step is installed: its pointer holds the routine's value. When
// the routine's address is not known this cannot be told, and the step is
// left out.
bool quit_step_installed(const layout_table& t, int var, int fn) {
  const far_ptr v = ds_rd32(layout_var(var));
  return fn_known(t, fn) && far_seg(v) == EXIT_FN_SEG && v == exit_fn(fn);
}

}  // namespace

void stdio_quit_flush() {
  const layout_table* t = prog_layout;
  if (!t || prog_current_id() == 0) return;
  bool known = true;
  // A single unknown variable rules out the whole flush, since the code below would need its
  // address; the DOS handles are closed anyway.
  for (int index : QUIT_VARS) known = known && var_known(*t, index);
  if (known) {
    // Limits a damaged _nfile to the 20 records the table has room for.
    const uint16_t n = std::min<uint16_t>(rs_nfile(), STREAM_TABLE_ROOM);
    if (quit_step_installed(*t, G_Uexitbuf, F_rtl_Uxfflush))
      for (uint16_t i = 0; i < EXIT_FLUSH_RECORDS && i < n; ++i)
        if (is_open(stream_at(i))) quit_flush_one(stream_at(i));
    // Where the normal exit calls rtl_fclose, this pass only flushes: rtl_fclose can stop the
    // program on a temporary-file stream.
    if (quit_step_installed(*t, G_Uexitfopen, F_rtl_Uxfclose))
      for (uint16_t i = 0; i < n; ++i)
        if (is_open(stream_at(i))) quit_flush_one(stream_at(i));
  }
  dos_close_all();
}

// ---- Far string and memory functions -------------------------------------------

namespace {

// Only the offset advances, so FFFFh plus 1 is 0000h in the same segment.
far_ptr far_at(far_ptr p, uint32_t i) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + i)); }

// Length of the string at p, scanning at most one whole segment.
uint32_t far_len(far_ptr p) {
  // Without a zero byte in the segment the result is 65536, which callers have to allow for.
  uint32_t i = 0;
  while (i < SEG_BYTES && far_rd8(far_at(p, i)) != 0) ++i;
  return i;
}

void far_copy_bytes(far_ptr dst, far_ptr src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) far_wr8(far_at(dst, i), far_rd8(far_at(src, i)));
}

// Only ASCII a-z change; other bytes, accented letters included, compare as they are.
uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

}  // namespace

far_ptr rtl__fmemcpy(far_ptr dst, far_ptr src, uint16_t n) {
  // Copies upward in words, then the odd byte: n 5 moves two words and the byte at offset 4.
  // Overlapping blocks get no special care.
  const uint32_t words = n / 2u;
  for (uint32_t i = 0; i < words; ++i) far_wr16(far_at(dst, 2 * i), far_rd16(far_at(src, 2 * i)));
  if (n & 1) far_wr8(far_at(dst, n - 1u), far_rd8(far_at(src, n - 1u)));
  return dst;
}

far_ptr rtl__fmemset(far_ptr dst, int16_t c, uint16_t n) {
  for (uint32_t i = 0; i < n; ++i) far_wr8(far_at(dst, i), static_cast<uint8_t>(c));
  return dst;
}

// A segment without a terminator gives 65536, which the 16-bit result turns into 0.
uint16_t rtl__fstrlen(far_ptr s) { return s == 0 ? 0 : static_cast<uint16_t>(far_len(s)); }

far_ptr rtl__fstrcpy(far_ptr dst, far_ptr src) {
  // The length is taken before copying and includes the terminator, capped at one segment.
  far_copy_bytes(dst, src, std::min(far_len(src) + 1, SEG_BYTES));
  return dst;
}

far_ptr rtl__fstrcat(far_ptr dst, far_ptr src) {
  // The copy starts on the terminator of dst, overwriting it; the caller must provide the room.
  rtl__fstrcpy(far_at(dst, far_len(dst)), src);
  return dst;
}

far_ptr rtl__fstrchr(far_ptr s, int16_t c) {
  const auto b = static_cast<uint8_t>(c);
  for (uint32_t i = 0; i < SEG_BYTES; ++i) {
    const uint8_t x = far_rd8(far_at(s, i));
    // The match is tested before the end of the string, which is how a search for 0 finds the
    // terminator.
    if (x == b) return far_at(s, i);
    if (x == 0) break;
  }
  return 0;
}

int16_t rtl__fstrcmp(far_ptr a, far_ptr b) {
  for (uint32_t i = 0; i < SEG_BYTES; ++i) {
    const uint8_t ca = far_rd8(far_at(a, i)), cb = far_rd8(far_at(b, i));
    // Bytes compare unsigned, so the result lies between -255 and 255, and 80h sorts after 7Fh.
    if (ca != cb) return static_cast<int16_t>(ca - cb);
    if (ca == 0) break;
  }
  return 0;
}

int16_t rtl__fstricmp(far_ptr a, far_ptr b) {
  for (uint32_t i = 0; i < SEG_BYTES; ++i) {
    const uint8_t ca = far_rd8(far_at(a, i)), cb = far_rd8(far_at(b, i));
    // The byte of b is not folded here: "ab" against "abc" gives -99, while "abc" against "ab"
    // gives 67, the folded C.
    if (ca == 0) return static_cast<int16_t>(-cb);
    const uint8_t fa = fold(ca), fb = fold(cb);
    if (fa != fb) return static_cast<int16_t>(fa - fb);
  }
  return 0;
}

far_ptr rtl__fstrncpy(far_ptr dst, far_ptr src, uint16_t n) {
  // No terminator is added when src has n or more characters: n 3 with "abcdef" stores just "abc",
  // while n 5 with "ab" adds three zeros.
  const uint32_t k = std::min<uint32_t>(far_len(src), n);
  far_copy_bytes(dst, src, k);
  for (uint32_t i = k; i < n; ++i) far_wr8(far_at(dst, i), 0);
  return dst;
}
