// The stdio streams of the DOS programs' C library, and its far string and
// memory functions.
//
// The library keeps its buffered streams in its own variables inside the
// running program's data segment (`_streams`, `_nfile`, `_openfd`, ...,
// found through the layout table); every function works in place on them.
// A stream is named by the near offset of its 16-byte record; buffers are
// near offsets in the data segment and come from the near heap. Results are
// what the DOS routines returned: 16-bit values, 32-bit positions, EOF -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem.h"

// The stream record (`dos_stream_rec`), 16 bytes in the data segment.
struct dos_stream_rec {
  int16_t level;    // reading: unread bytes at curp; writing: negative, the
                    // buffered bytes are level + bsize + 1; 0 when idle
  uint16_t flags;   // STREAM_F_*
  int8_t fd;        // DOS handle; -1 marks a free record
  uint8_t hold;     // the one-byte buffer of an unbuffered stream
  int16_t bsize;    // buffer size; 0 = unbuffered
  uint16_t buffer;  // near offset of the buffer (the hold byte when unbuffered)
  uint16_t curp;    // near offset of the next byte to read or write
  uint16_t istemp;  // non-zero for a temporary-file stream
  int16_t token;    // the record's own offset while the record is valid
};
static_assert(sizeof(dos_stream_rec) == 16, "the DOS library's stream record");
inline constexpr uint16_t STREAM_LEVEL = offsetof(dos_stream_rec, level);
inline constexpr uint16_t STREAM_FLAGS = offsetof(dos_stream_rec, flags);
inline constexpr uint16_t STREAM_FD = offsetof(dos_stream_rec, fd);
inline constexpr uint16_t STREAM_HOLD = offsetof(dos_stream_rec, hold);
inline constexpr uint16_t STREAM_BSIZE = offsetof(dos_stream_rec, bsize);
inline constexpr uint16_t STREAM_BUFFER = offsetof(dos_stream_rec, buffer);
inline constexpr uint16_t STREAM_CURP = offsetof(dos_stream_rec, curp);
inline constexpr uint16_t STREAM_ISTEMP = offsetof(dos_stream_rec, istemp);
inline constexpr uint16_t STREAM_TOKEN = offsetof(dos_stream_rec, token);
inline constexpr uint16_t STREAM_REC_SIZE = sizeof(dos_stream_rec);
static_assert(STREAM_LEVEL == 0 && STREAM_FLAGS == 2 && STREAM_FD == 4 && STREAM_HOLD == 5 &&
              STREAM_BSIZE == 6 && STREAM_BUFFER == 8 && STREAM_CURP == 10 && STREAM_ISTEMP == 12 &&
              STREAM_TOKEN == 14);

// Flag bits of a stream record.
inline constexpr uint16_t STREAM_F_READ = 0x0001;
inline constexpr uint16_t STREAM_F_WRITE = 0x0002;
inline constexpr uint16_t STREAM_F_LIBBUF = 0x0004;  // buffer allocated by the library
inline constexpr uint16_t STREAM_F_LINEBUF = 0x0008;
inline constexpr uint16_t STREAM_F_ERROR = 0x0010;
inline constexpr uint16_t STREAM_F_EOF = 0x0020;
inline constexpr uint16_t STREAM_F_BINARY = 0x0040;
inline constexpr uint16_t STREAM_F_IN = 0x0080;   // input in progress
inline constexpr uint16_t STREAM_F_OUT = 0x0100;  // output in progress
inline constexpr uint16_t STREAM_F_TERM = 0x0200;

// Records of the table: room for 20; 0-4 are standard input, output, error,
// auxiliary and printer on handles 0-4.
inline constexpr uint16_t STREAM_TABLE_ROOM = 20;
inline constexpr uint16_t STREAM_STDIN = 0;
inline constexpr uint16_t STREAM_STDOUT = 1;
inline constexpr uint16_t STREAM_FIRST_FREE = 5;

// The buffer size of fopen and the start-up.
inline constexpr uint16_t STREAM_BUFSIZ = 512;

// setvbuf types.
inline constexpr int16_t STREAM_IOFBF = 0;
inline constexpr int16_t STREAM_IOLBF = 1;
inline constexpr int16_t STREAM_IONBF = 2;

inline constexpr int16_t RTL_EOF = -1;

inline constexpr char STDIO_MSG_TMPFILE[] = "fclose of a tmpfile() stream is not modelled";

// The near offset of stream record i of `_streams`.
uint16_t stream_at(uint16_t i);

// Name and mode are near strings: "r", "w", "a", then "+", "t", "b".
uint16_t rtl_fopen(uint16_t name, uint16_t mode);
int16_t rtl_fclose(uint16_t fp);
// fp 0 flushes every open record and returns 0.
int16_t rtl_fflush(uint16_t fp);

int16_t rtl_fputc(int16_t c, uint16_t fp);
// The putc macro's slow path: lowers level by one first.
int16_t rtl__fputc(int16_t c, uint16_t fp);
int16_t rtl_fputchar(int16_t c);
// length, or 0 on failure.
uint16_t rtl___fputn(uint16_t fp, uint16_t len, uint16_t data);
// The last character written, 0 for a null or empty string, EOF on failure.
int16_t rtl_fputs(uint16_t s, uint16_t fp);

int16_t rtl_fgetc(uint16_t fp);
// The getc macro's slow path: raises level by one first.
int16_t rtl__fgetc(uint16_t fp);
uint16_t rtl_fgets(uint16_t buf, int16_t size, uint16_t fp);
uint16_t rtl_fread(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);
uint16_t rtl_fwrite(uint16_t buf, uint16_t size, uint16_t count, uint16_t fp);

// whence 0 start, 1 current position, 2 end.
int16_t rtl_fseek(uint16_t fp, int32_t offset, int16_t whence);
int32_t rtl_ftell(uint16_t fp);
void rtl_rewind(uint16_t fp);

// type STREAM_IOFBF / IOLBF / IONBF; buf 0 lets the library allocate.
int16_t rtl_setvbuf(uint16_t fp, uint16_t buf, int16_t type, uint16_t size);
// A caller's 512-byte buffer with full buffering, or none (buf 0).
void rtl_setbuf(uint16_t fp, uint16_t buf);
uint16_t rtl_stdout_fp();

// 0, or -1 with errno set from the DOS error.
int16_t rtl_findfirst(uint16_t path, uint16_t ffblk, uint16_t attrib);
int16_t rtl_findnext(uint16_t ffblk);

// The run-time start's stream set-up and the run-time exit's shut-down.
void rtl_setupio();
void rtl_exit_streams();

// The file bytes that the stream's buffer stands for (text streams count
// one more per LF).
int32_t fcount(uint16_t fp);

// Before the process ends on a quit request of the host: flushes and closes
// the running program's streams in the order of rtl_exit_streams and closes
// its DOS handles. Does nothing when no program runs or its stream
// variables are not known; runs no exit handlers and never stops the game.
void stdio_quit_flush();

// ---- Far string and memory functions -----------------------------------
// Offsets wrap within their segment; each returns its destination unless
// said otherwise.
far_ptr rtl__fmemcpy(far_ptr dst, far_ptr src, uint16_t n);
far_ptr rtl__fmemset(far_ptr dst, int16_t c, uint16_t n);
// A null far pointer gives 0.
uint16_t rtl__fstrlen(far_ptr s);
far_ptr rtl__fstrcpy(far_ptr dst, far_ptr src);
far_ptr rtl__fstrcat(far_ptr dst, far_ptr src);
// The first byte equal to c (the terminator when c is 0), else 0.
far_ptr rtl__fstrchr(far_ptr s, int16_t c);
int16_t rtl__fstrcmp(far_ptr a, far_ptr b);
// a-z folded to upper case; when a ends, minus b's byte.
int16_t rtl__fstricmp(far_ptr a, far_ptr b);
far_ptr rtl__fstrncpy(far_ptr dst, far_ptr src, uint16_t n);
