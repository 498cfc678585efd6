// The stdio streams of the DOS programs' C library: the stream records in
// place in the data segment, buffering, text translation, positions, the
// start-up and exit of the stream table, the flush on a quit request of the
// host, and the far string functions.
#include <gtest/gtest.h>

#include <string>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/dos_find.h"
#include "dos/platform.h"
#include "dos/rtl_file.h"
#include "dos/rtl_stdio.h"
#include "kit/kit_enh.h"
#include "kit/kit_heap.h"
#include "kit/kit_stdio.h"

namespace test_dos_rtl_stdio {

namespace {

using kit::stream_rec;

// Short names for the stream flag bits, so the expected flag sums in the tables below stay
// readable.
constexpr uint16_t READ = STREAM_F_READ, WRITE = STREAM_F_WRITE, BIN = STREAM_F_BINARY;

// Goes from the stream record to its handle and takes that handle's word from the open-flags
// table. The stream must be open: the fd of a free record is -1, which the cast would turn into
// index FFFFh.
uint16_t openfd_of(kit::StdioGame& g, uint16_t fp) {
  return g.dos().openfd(static_cast<uint16_t>(stream_rec(fp).fd));
}

// ---- Opening -------------------------------------------------------------------

TEST(StdioOpen, ModesGiveStreamAndOpenFlags) {
  // Bits that are compared in the open-flags word. Masking with them keeps other bits in that word
  // from failing a case that is about access and translation.
  constexpr uint16_t MODE_BITS = RTL_O_RDONLY | RTL_O_WRONLY | RTL_O_RDWR | RTL_O_APPEND | RTL_O_TEXT | RTL_O_BINARY;
  const struct {
    const char* mode;
    const char* name;
    // The default translation, which decides when the mode string has neither t nor b. Plain "r"
    // gives a text stream with 4000h here and a binary one with 8000h, while "rt" and "rb"
    // override it.
    uint16_t fmode;
    uint16_t flags;   // 0: the open fails
    uint16_t openfd;  // its mode bits
    const char* after;  // the file afterwards, null when it must not exist
  } cases[] = {
      {"r", "OLD.DAT", 0x4000, READ, 0x4001, "old"},
      {"r", "OLD.DAT", 0x8000, READ | BIN, 0x8001, "old"},
      {"rt", "OLD.DAT", 0x8000, READ, 0x4001, "old"},
      {"rb", "OLD.DAT", 0x4000, READ | BIN, 0x8001, "old"},
      {"r+b", "OLD.DAT", 0x4000, READ | WRITE | BIN, 0x8004, "old"},
      {"rb+", "OLD.DAT", 0x4000, READ | WRITE | BIN, 0x8004, "old"},
      {"w", "OLD.DAT", 0x4000, WRITE, 0x4002, ""},
      {"a+", "NEW.DAT", 0x4000, READ | WRITE, 0x4804, ""},
      {"rx+", "OLD.DAT", 0x4000, READ, 0x4001, "old"},  // as if only "r" were given
      {"rb", "MISSING.DAT", 0x4000, 0, 0, nullptr},
      {"x", "OLD.DAT", 0x4000, 0, 0, "old"},
  };
  // A fresh game for each case, so a file truncated or a record taken by one mode can't change the
  // result of the next.
  for (const auto& c : cases) {
    kit::StdioGame g;
    g.dir().write("OLD.DAT", "old");
    // The default must be in place before the open, which picks text or binary from it.
    ds_wr16(g.prog().var(G_Ufmode), c.fmode);
    const uint16_t fp = g.open(c.name, c.mode);
    SCOPED_TRACE(c.mode);
    if (c.flags == 0) {
      EXPECT_EQ(fp, 0);
      const kit::StreamRec r = stream_rec(stream_at(STREAM_FIRST_FREE));
      EXPECT_EQ(r.fd, -1);  // the record stays free
      EXPECT_EQ(r.flags, 0);
    } else {
      ASSERT_EQ(fp, stream_at(STREAM_FIRST_FREE));
      const kit::StreamRec r = stream_rec(fp);
      EXPECT_EQ(r.flags, c.flags | STREAM_F_LIBBUF);  // a file: fully buffered by the library
      EXPECT_EQ(r.bsize, 512);
      EXPECT_EQ(r.istemp, 0);
      EXPECT_EQ(openfd_of(g, fp) & MODE_BITS, c.openfd);
      // Opening a stream also installs the close step for program exit. Without this pointer the
      // exit would leave the stream unclosed, as OnlyTheInstalledExitStepsRun shows.
      EXPECT_EQ(ds_rd32(g.prog().var(G_Uexitfopen)), g.exit_close_value());
      EXPECT_EQ(rtl_fclose(fp), 0);
      EXPECT_EQ(stream_rec(fp).fd, -1);
    }
    // Checked after the close, so the content is what the mode left on disk: "w" has emptied the
    // file, "r+b" has kept "old", and a failed "rb" has not created anything.
    EXPECT_EQ(g.exists(c.name), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(g.file(c.name), c.after);
    }
  }
}

// With seven records and the first five kept for the standard streams, two are left. The third
// open gives 0 and must not leave an empty C.DAT behind.
TEST(StdioOpen, NoFreeRecordAmongNfileGivesZero) {
  kit::StdioGame g({.nfile = 7});
  EXPECT_NE(g.open("A.DAT", "w"), 0);
  EXPECT_NE(g.open("B.DAT", "w"), 0);
  EXPECT_EQ(g.open("C.DAT", "w"), 0);
  EXPECT_FALSE(g.exists("C.DAT"));
}

// A device opened by name goes through the same open call as a file, but gets the terminal flag
// and line buffering, and no file of that name appears in the directory.
TEST(StdioOpen, ConsoleIsALineBufferedTerminal) {
  kit::StdioGame g;
  const uint16_t fp = g.open("CON", "r+");
  EXPECT_EQ(stream_rec(fp).flags, READ | WRITE | STREAM_F_TERM | STREAM_F_LINEBUF | STREAM_F_LIBBUF);
  EXPECT_FALSE(g.exists("CON"));
}

TEST(StdioClose, WrongStreamsAndTemporaryFiles) {
  kit::StdioGame g;
  EXPECT_EQ(rtl_fclose(0), RTL_EOF);
  EXPECT_EQ(rtl_fclose(static_cast<uint16_t>(stream_at(STREAM_FIRST_FREE) + 2)), RTL_EOF);  // not a record: its token is wrong
  const uint16_t fp = g.open("T.TMP", "w");
  // Marks the stream as temporary by hand, since closing such a stream is a stop with a message
  // and not an ordinary failure result.
  kit::set_stream_istemp(fp, 1);
  EXPECT_EQ(kit::fatal_message([&] { rtl_fclose(fp); }), "fclose of a tmpfile() stream is not modelled");
  // Pins the constant to the same literal text, so the wording can't drift unnoticed.
  EXPECT_STREQ(STDIO_MSG_TMPFILE, "fclose of a tmpfile() stream is not modelled");
}

// ---- Writing -------------------------------------------------------------------

TEST(StdioWrite, The513thByteFlushesTheFull512) {
  // While writing, the level is negative and counts up towards zero: it is the number of pending
  // bytes minus 513. With 512 bytes pending it is -1, and after the flush the one new byte gives
  // -512. The flush happens when the next byte needs room, not when the buffer fills.
  kit::StdioGame g;
  const uint16_t fp = g.open("B.DAT", "wb");
  EXPECT_EQ(rtl_fwrite(g.data(std::string(512, 'x')), 1, 512, fp), 512);
  EXPECT_EQ(g.file("B.DAT"), "");  // the buffer is full, nothing written yet
  EXPECT_EQ(stream_rec(fp).level, -1);
  EXPECT_EQ(rtl_fputc('y', fp), 'y');
  EXPECT_EQ(g.file("B.DAT"), std::string(512, 'x'));
  EXPECT_EQ(stream_rec(fp).level, -512);  // one byte pending
  EXPECT_EQ(rtl_fclose(fp), 0);
  EXPECT_EQ(g.file("B.DAT"), std::string(512, 'x') + "y");
}

TEST(StdioWrite, BufferedTextCountsCrLfInPositionAndOnDisk) {
  kit::StdioGame g;
  const uint16_t fp = g.open("T.TXT", "w");
  for (char c : std::string("A\nB")) rtl_fputc(c, fp);
  // The buffer holds three characters, but the LF will go out as CR LF, so both the position and
  // the pending count are 4. The file is still empty here, so the position can't come from the
  // disk alone.
  EXPECT_EQ(rtl_ftell(fp), 4);
  EXPECT_EQ(fcount(fp), 4);
  EXPECT_EQ(g.file("T.TXT"), "");
  EXPECT_EQ(rtl_fclose(fp), 0);
  EXPECT_EQ(g.file("T.TXT"), "A\r\nB");
}

TEST(StdioWrite, UnbufferedWritesGoStraightOut) {
  const struct {
    const char* mode;
    const char* want;
  } cases[] = {{"w", "\r\na"}, {"wb", "\na"}};
  for (const auto& c : cases) {
    kit::StdioGame g;
    const uint16_t fp = g.open("U.TXT", c.mode);
    // A buffer of 0 makes the stream unbuffered. The file is read below without a close or flush,
    // so the bytes must have been written by the fputc calls themselves.
    rtl_setbuf(fp, 0);
    EXPECT_EQ(stream_rec(fp).bsize, 0);
    EXPECT_EQ(rtl_fputc('\n', fp), '\n');
    EXPECT_EQ(rtl_fputc('a', fp), 'a');
    EXPECT_EQ(g.file("U.TXT"), c.want) << c.mode;
  }
}

TEST(StdioWrite, FwriteSizesAndLargeBlocks) {
  kit::StdioGame g;
  const uint16_t fp = g.open("W.DAT", "wb");
  const uint16_t ab = g.data("ab");
  // The result counts items, not bytes. A product of 10000h doesn't fit in 16 bits, so both ways
  // of reaching it, 100h times 100h and 8000h times 2, give 0 instead of wrapping to an empty
  // write.
  EXPECT_EQ(rtl_fwrite(ab, 0, 7, fp), 7);           // size 0: the count unchanged
  EXPECT_EQ(rtl_fwrite(ab, 0x100, 0x100, fp), 0);   // 10000h bytes refused
  EXPECT_EQ(rtl_fwrite(ab, 0x8000, 2, fp), 0);
  EXPECT_EQ(rtl_fwrite(ab, 1, 2, fp), 2);           // into the buffer
  EXPECT_EQ(g.file("W.DAT"), "");
  // Larger than the buffer: the pending bytes first, then the block itself.
  const std::string big(600, 'z');
  // 3 times 200 is 600 bytes, more than the 512 of the buffer. The "ab" already pending has to go
  // out first, or the file would have the bytes in the wrong order.
  EXPECT_EQ(rtl_fwrite(g.data(big), 3, 200, fp), 200);
  EXPECT_EQ(g.file("W.DAT"), "ab" + big);
  // The result is the last character written. An empty string and a null pointer have none and
  // give 0, which is not the error value.
  EXPECT_EQ(rtl_fputs(g.str("xyz"), fp), 'z');
  EXPECT_EQ(rtl_fputs(g.str(""), fp), 0);
  EXPECT_EQ(rtl_fputs(0, fp), 0);
  EXPECT_EQ(rtl_fclose(fp), 0);
  EXPECT_EQ(g.file("W.DAT"), "ab" + big + "xyz");
}

TEST(StdioWrite, WritesToAReadOnlyStreamFail) {
  kit::StdioGame g;
  g.dir().write("R.DAT", "r");
  const uint16_t fp = g.open("R.DAT", "r");
  // The failure shows twice: in the result and in the error flag, which stays in the record after
  // the call.
  EXPECT_EQ(rtl_fputc('x', fp), RTL_EOF);
  EXPECT_TRUE(stream_rec(fp).flags & STREAM_F_ERROR);
}

TEST(StdioWrite, LineBufferedStreamFlushesAtLineEnds) {
  kit::StdioGame g;
  const uint16_t fp = g.open("L.TXT", "w");
  const uint16_t own = g.data(std::string(64, 0));
  // Taken just before setvbuf, so the drop checked below comes from that call.
  const uint16_t brk = kit::heap_brk();
  EXPECT_EQ(rtl_setvbuf(fp, own, STREAM_IOLBF, 64), 0);
  EXPECT_LT(kit::heap_brk(), brk);  // the library's buffer went back to the heap
  EXPECT_EQ(stream_rec(fp).buffer, own);
  // The library-buffer flag must go when the caller's buffer is installed, as it marks a buffer
  // the library took from the heap. Line buffering is now set in its place.
  EXPECT_EQ(stream_rec(fp).flags & (STREAM_F_LIBBUF | STREAM_F_LINEBUF), STREAM_F_LINEBUF);
  rtl_fputs(g.str("ab"), fp);
  EXPECT_EQ(g.file("L.TXT"), "");
  // The LF pushes out everything up to it, with the "ab" from the earlier call. The "cd" after it
  // stays in the buffer, so the file ends at the line end.
  rtl_fputs(g.str("\ncd"), fp);
  EXPECT_EQ(g.file("L.TXT"), "ab\r\n");
}

// A flush of all streams goes on past a failing one: stream a gets its error flag, b still reaches
// the disk, and the result is 0. A caller that needs to know about a failure has to look at the
// flags of the stream.
TEST(StdioWrite, FflushOfAllGivesZeroEvenWhenOneFails) {
  kit::StdioGame g;
  const uint16_t a = g.open("A.TXT", "w"), b = g.open("B.TXT", "w");
  rtl_fputc('a', a);
  rtl_fputc('b', b);
  rtl_close(static_cast<uint16_t>(stream_rec(a).fd));  // the handle goes away under the stream
  EXPECT_EQ(rtl_fflush(0), 0);
  EXPECT_TRUE(stream_rec(a).flags & STREAM_F_ERROR);
  EXPECT_EQ(g.file("B.TXT"), "b");
  EXPECT_EQ(rtl_fflush(a), 0);  // the buffer was given up: nothing is pending
  // An address inside a record is not a stream, as its token doesn't match, so the flush refuses
  // it.
  EXPECT_EQ(rtl_fflush(static_cast<uint16_t>(stream_at(STREAM_FIRST_FREE) + 1)), RTL_EOF);
}

TEST(StdioWrite, MacroSlowPathsAdjustTheLevelFirst) {
  kit::StdioGame g;
  g.dir().write("M.DAT", "xyz");
  const uint16_t w = g.open("N.DAT", "wb");
  // The slow path takes this 1 back to 0 before it writes. The byte then starts a new buffer, and
  // one pending byte gives level -512, the same as through fputc.
  kit::set_stream_level(w, 1);  // the putc macro raised an idle stream's level
  EXPECT_EQ(rtl__fputc('q', w), 'q');
  EXPECT_EQ(stream_rec(w).level, -512);
  const uint16_t r = g.open("M.DAT", "rb");
  // The mirror case for reading: the slow path raises -1 back to 0, fills the buffer with the
  // three bytes of the file and hands out one, which leaves 2.
  kit::set_stream_level(r, -1);  // the getc macro lowered an empty stream's level
  EXPECT_EQ(rtl__fgetc(r), 'x');
  EXPECT_EQ(stream_rec(r).level, 2);
}

// ---- Reading -------------------------------------------------------------------

TEST(StdioRead, FgetsLinesOfATextFile) {
  kit::StdioGame g;
  g.dir().write("L.TXT", "one\r\ntwo\r\nlast");
  const uint16_t fp = g.open("L.TXT", "r");
  // Filled with # so that a missing terminator would show up in the string read back.
  const uint16_t buf = g.data(std::string(32, '#'));
  const struct {
    int16_t size;
    // The size includes the terminator. Size 3 takes "tw", size 1 takes nothing yet still gives an
    // empty string and the buffer's address, and the next call goes on with "o\n". The last line
    // has no line end and still counts as a line; 0 comes when no character is left.
    const char* want;  // null: the result is 0
  } steps[] = {{20, "one\n"}, {3, "tw"}, {1, ""}, {20, "o\n"}, {20, "last"}, {20, nullptr}};
  for (const auto& s : steps) {
    const uint16_t r = rtl_fgets(buf, s.size, fp);
    if (!s.want) {
      EXPECT_EQ(r, 0);
      continue;
    }
    EXPECT_EQ(r, buf);
    EXPECT_EQ(g.prog().str_at(buf), s.want);
  }
  EXPECT_TRUE(stream_rec(fp).flags & STREAM_F_EOF);
}

TEST(StdioRead, FreadTakesWholeBuffersStraightAndTheRestThroughTheBuffer) {
  kit::StdioGame g;
  std::string bytes;
  // The low byte of i * 7 repeats after 256 steps, so i / 256 is added to make the blocks differ.
  // A block copied from the wrong place then shows in the comparison.
  for (int i = 0; i < 1300; ++i) bytes += static_cast<char>(i * 7 + i / 256);
  g.dir().write("R.DAT", bytes);
  const uint16_t fp = g.open("R.DAT", "rb");
  const uint16_t dst = g.data(std::string(1200, 0));
  EXPECT_EQ(rtl_fread(dst, 1, 1200, fp), 1200);
  EXPECT_EQ(g.bytes_at(dst, 1200), bytes.substr(0, 1200));
  // Two whole buffers, 1024 bytes, go straight to the destination. The remaining 276 bytes of the
  // file fill the buffer, and 176 of them complete the request of 1200, which leaves 100.
  EXPECT_EQ(stream_rec(fp).level, 100);  // 1024 read straight, 276 into the buffer
  EXPECT_EQ(rtl_ftell(fp), 1200);
  // The result counts whole items, but the odd hundredth byte is copied too, as the next check of
  // all 100 bytes shows.
  EXPECT_EQ(rtl_fread(dst, 3, 50, fp), 33);  // 100 bytes left: 33 whole items
  EXPECT_EQ(g.bytes_at(dst, 100), bytes.substr(1200));
  EXPECT_TRUE(stream_rec(fp).flags & STREAM_F_EOF);
  EXPECT_EQ(rtl_fread(dst, 0, 5, fp), 0);
  // The product is 10000h and is refused, as it is for fwrite.
  EXPECT_EQ(rtl_fread(dst, 0x100, 0x100, fp), 0);
}

TEST(StdioRead, TextPositionsCountTheDroppedCr) {
  kit::StdioGame g;
  g.dir().write("P.TXT", "ab\r\ncd\r\n");
  const uint16_t fp = g.open("P.TXT", "r");
  EXPECT_EQ(rtl_fgetc(fp), 'a');
  EXPECT_EQ(rtl_fgetc(fp), 'b');
  EXPECT_EQ(rtl_fgetc(fp), '\n');
  EXPECT_EQ(fcount(fp), 4);  // "cd\n" unread, one LF
  // The handle is already at the end, 8. Taking off the 4 unread bytes gives 4, the start of "cd".
  // Counting the three unread characters without the dropped CR would give 5.
  EXPECT_EQ(rtl_ftell(fp), 4);
  // A seek by 0 from the current position must allow for the read-ahead, or the next read would
  // start at the handle's position, the end of the file.
  EXPECT_EQ(rtl_fseek(fp, 0, 1), 0);
  EXPECT_EQ(rtl_fgetc(fp), 'c');
  EXPECT_EQ(rtl_fseek(fp, 0, 2), 0);
  EXPECT_EQ(rtl_fgetc(fp), RTL_EOF);
  EXPECT_TRUE(stream_rec(fp).flags & STREAM_F_EOF);
  // A position before the start of the file is refused.
  EXPECT_EQ(rtl_fseek(fp, -1, 0), RTL_EOF);
  // Rewind clears the end-of-file flag left by the read above as well as going back to the start.
  rtl_rewind(fp);
  EXPECT_EQ(stream_rec(fp).flags & (STREAM_F_EOF | STREAM_F_ERROR), 0);
  EXPECT_EQ(rtl_fgetc(fp), 'a');
}

TEST(StdioRead, ATerminalReadFlushesTerminalOutputFirst) {
  kit::StdioGame g;
  kit::StderrCapture err;
  const uint16_t con = g.open("CON", "r+");
  // The text is written before the "!" but appears after it, because it waits in the line buffer
  // while standard output writes at once. The read from standard input is what brings it out, so
  // that a prompt without a line end is seen before the program waits.
  rtl_fputs(g.str("ab"), con);  // line-buffered: no line end yet
  EXPECT_EQ(rtl_fputchar('!'), '!');  // standard output: an unbuffered terminal
  EXPECT_EQ(err.text(), "!");
  EXPECT_EQ(rtl_fgetc(stream_at(STREAM_STDIN)), RTL_EOF);  // the console gives no input
  EXPECT_EQ(err.text(), "!ab");
  EXPECT_TRUE(stream_rec(stream_at(STREAM_STDIN)).flags & STREAM_F_EOF);
  EXPECT_EQ(rtl_fgetc(0), RTL_EOF);
}

// ---- A program's files through the streams ---------------------------------------

TEST(StdioFiles, AProgramWritesAndReadsItsFiles) {
  kit::StdioGame g;
  // A text report, a binary table updated in place, and a log appended to.
  uint16_t fp = g.open("REPORT.TXT", "w");
  rtl_fputs(g.str("Pilot\tScore\n"), fp);
  for (char c : std::string("Ace 12\n")) rtl_fputc(c, fp);
  // Two items of two bytes: fwrite translates on a text stream too, so these four bytes become
  // five on disk.
  rtl_fwrite(g.data("end\n"), 2, 2, fp);
  EXPECT_EQ(rtl_fclose(fp), 0);
  EXPECT_EQ(g.file("REPORT.TXT"), "Pilot\tScore\r\nAce 12\r\nend\r\n");

  fp = g.open("TABLE.DAT", "wb");
  // The length is given because the data contains zero bytes; without it the string would end
  // after the first byte.
  const std::string recs("\x01\x00\x0A\x00\x02\x00\x0D\x00", 8);
  EXPECT_EQ(rtl_fwrite(g.data(recs), 4, 2, fp), 2);
  EXPECT_EQ(rtl_fclose(fp), 0);
  fp = g.open("TABLE.DAT", "r+b");
  // Offset 6 is the low byte of the second word in the second four-byte record, so the 0Dh there
  // becomes 7Fh and the rest stays.
  EXPECT_EQ(rtl_fseek(fp, 6, 0), 0);
  EXPECT_EQ(rtl_fputc(0x7F, fp), 0x7F);
  // On a stream open for update, a seek is needed between writing and reading. It also puts the
  // new byte where the read that follows will see it.
  EXPECT_EQ(rtl_fseek(fp, 0, 0), 0);
  const uint16_t back = g.data(std::string(8, 0));
  EXPECT_EQ(rtl_fread(back, 4, 2, fp), 2);
  EXPECT_EQ(rtl_fclose(fp), 0);
  const std::string updated("\x01\x00\x0A\x00\x02\x00\x7F\x00", 8);
  EXPECT_EQ(g.bytes_at(back, 8), updated);
  EXPECT_EQ(g.file("TABLE.DAT"), updated);

  g.dir().write("LOG.TXT", "old\r\n");
  fp = g.open("LOG.TXT", "a");
  rtl_fputs(g.str("new\n"), fp);
  // Five bytes of "old" with its CR LF and five pending for "new".
  EXPECT_EQ(rtl_ftell(fp), 10);  // the end of the file plus the pending line
  EXPECT_EQ(rtl_fclose(fp), 0);
  EXPECT_EQ(g.file("LOG.TXT"), "old\r\nnew\r\n");

  fp = g.open("REPORT.TXT", "r");
  const uint16_t line = g.data(std::string(40, 0));
  EXPECT_EQ(rtl_fgets(line, 40, fp), line);
  EXPECT_EQ(g.prog().str_at(line), "Pilot\tScore\n");
  // The request is for 40, but the seven characters of one line and the four of the next are all
  // that is left. The CRs are dropped and not counted.
  EXPECT_EQ(rtl_fread(line, 1, 40, fp), 11);  // "Ace 12\nend\n"
  EXPECT_EQ(g.bytes_at(line, 11), "Ace 12\nend\n");
  EXPECT_EQ(rtl_fclose(fp), 0);
}

// ---- Buffering control, start and exit ----------------------------------------------

TEST(StdioSetup, SetupioPreparesTheTableAndTheStandardStreams) {
  kit::StdioGame g({.setupio = false});
  const uint16_t rec7 = stream_at(7);
  // Leaves a stale handle number in record 7, and below a stale word in the open-flags table, so
  // the checks prove that the setup overwrites old values and doesn't rely on zeroed memory.
  ds_wr8(static_cast<uint16_t>(rec7 + STREAM_FD), 3);
  ds_wr16(static_cast<uint16_t>(g.prog().var(G_Uopenfd) + 7 * 2), 0x1234);
  rtl_setupio();
  for (uint16_t i = STREAM_FIRST_FREE; i < 20; ++i) {
    EXPECT_EQ(stream_rec(stream_at(i)).fd, -1) << i;
    EXPECT_EQ(stream_rec(stream_at(i)).token, stream_at(i)) << i;
    EXPECT_EQ(g.dos().openfd(i), 0) << i;
  }
  const kit::StreamRec in = stream_rec(stream_at(STREAM_STDIN));
  EXPECT_EQ(in.flags, READ | STREAM_F_TERM | STREAM_F_LINEBUF | STREAM_F_LIBBUF);
  EXPECT_EQ(in.bsize, 512);
  const kit::StreamRec out = stream_rec(rtl_stdout_fp());
  EXPECT_EQ(rtl_stdout_fp(), stream_at(STREAM_STDOUT));
  EXPECT_EQ(out.flags, WRITE | STREAM_F_TERM);
  EXPECT_EQ(out.bsize, 0);
  // An unbuffered stream still has a buffer pointer: it points to the hold byte inside its own
  // record, so no heap block is involved.
  EXPECT_EQ(out.buffer, rtl_stdout_fp() + STREAM_HOLD);
  EXPECT_EQ(ds_rd16(g.prog().var(G_Ustdinbuf_set)), 1);
  EXPECT_EQ(ds_rd16(g.prog().var(G_Ustdoutbuf_set)), 1);
  // Standard input has been given a library buffer, and installing a buffer also installs the
  // flush step for exit.
  EXPECT_EQ(ds_rd32(g.prog().var(G_Uexitbuf)), g.exit_flush_value());
}

TEST(StdioSetup, StandardInputOnAFileLosesTheTerminalFlag) {
  kit::StdioGame g({.setupio = false});
  g.dir().write("IN.TXT", "x");
  const int16_t h = rtl_open(g.str("IN.TXT"), RTL_O_RDONLY, 0);
  // Puts the file's handle into the standard input record before the setup, as a redirection
  // would. The setup then finds that the handle is not a terminal, drops the flag and picks full
  // instead of line buffering.
  ds_wr8(static_cast<uint16_t>(stream_at(STREAM_STDIN) + STREAM_FD), static_cast<uint8_t>(h));
  rtl_setupio();
  EXPECT_EQ(stream_rec(stream_at(STREAM_STDIN)).flags, READ | STREAM_F_LIBBUF);  // fully buffered
  EXPECT_EQ(rtl_fgetc(stream_at(STREAM_STDIN)), 'x');
}

TEST(StdioSetup, SetvbufRefusalsAndFirstCalls) {
  kit::StdioGame g({.setupio = false});
  const uint16_t out = rtl_stdout_fp();
  EXPECT_EQ(rtl_setvbuf(stream_at(STREAM_FIRST_FREE), 0, STREAM_IOFBF, 16), RTL_EOF);  // token not set yet
  // Refused for an unknown mode, and next for a size above 7FFFh. A refused call must change
  // nothing, so the first-call mark is still 0 afterwards.
  EXPECT_EQ(rtl_setvbuf(out, 0, 3, 16), RTL_EOF);
  EXPECT_EQ(rtl_setvbuf(out, 0, STREAM_IOFBF, 0x8000), RTL_EOF);
  EXPECT_EQ(ds_rd16(g.prog().var(G_Ustdoutbuf_set)), 0);
  // Unbuffered mode is accepted and sets the mark for standard output alone. As no buffer is
  // installed, the exit flush pointer stays 0.
  EXPECT_EQ(rtl_setvbuf(out, 0, STREAM_IONBF, 0), 0);
  EXPECT_EQ(ds_rd16(g.prog().var(G_Ustdoutbuf_set)), 1);
  EXPECT_EQ(ds_rd16(g.prog().var(G_Ustdinbuf_set)), 0);
  EXPECT_EQ(ds_rd32(g.prog().var(G_Uexitbuf)), 0u);  // no buffer installed
  const uint16_t brk = kit::heap_brk();
  EXPECT_EQ(rtl_setvbuf(out, 0, STREAM_IOFBF, 100), 0);
  EXPECT_EQ(stream_rec(out).flags, WRITE | STREAM_F_TERM | STREAM_F_LIBBUF);
  // The buffer starts four bytes above the old break, after the header of its heap block. Going
  // back to unbuffered frees the block, so the break returns to where it was, while the terminal
  // flag is kept.
  EXPECT_EQ(stream_rec(out).buffer, brk + 4);
  rtl_setbuf(out, 0);
  EXPECT_EQ(kit::heap_brk(), brk);
  EXPECT_EQ(stream_rec(out).flags, WRITE | STREAM_F_TERM);
}

TEST(StdioExit, ExitStreamsFlushesClosesAndClosesEveryHandle) {
  kit::StdioGame g;
  const uint16_t fp = g.open("E.TXT", "w");
  rtl_fputs(g.str("bye\n"), fp);
  // The handle is saved first, because the exit sets the record's fd to -1.
  const auto h = static_cast<uint16_t>(stream_rec(fp).fd);
  rtl_exit_streams();
  EXPECT_EQ(g.file("E.TXT"), "bye\r\n");
  EXPECT_EQ(stream_rec(fp).fd, -1);
  EXPECT_EQ(stream_rec(fp).flags, 0);
  EXPECT_EQ(dos_handle_at(h), nullptr);
  EXPECT_EQ(dos_handle_at(0), nullptr);
}

TEST(StdioExit, OnlyTheInstalledExitStepsRun) {
  kit::StdioGame g;
  const uint16_t fp = g.open("E.TXT", "w");
  rtl_fputs(g.str("lost"), fp);
  // With this pointer cleared the close step is skipped. The flush step that remains covers four
  // records and this stream is not one of them, so its text is lost, although its handle is closed
  // at the end.
  ds_wr32(g.prog().var(G_Uexitfopen), 0);  // as if no stream had been opened
  rtl_exit_streams();
  EXPECT_EQ(g.file("E.TXT"), "");  // not among the four flushed records, not closed
  EXPECT_EQ(stream_rec(fp).flags & WRITE, WRITE);
  EXPECT_EQ(dos_handle_at(static_cast<uint16_t>(stream_rec(fp).fd)), nullptr);
}

TEST(StdioExit, AnUnknownExitRoutineIsNeededOnlyForAValueInItsSegment) {
  kit::StdioGame g({.setupio = false, .unknown_fns = {F_rtl_Uxfflush, F_rtl_Uxfclose}});
  const std::string not_ported = "function rtl__xfflush of synth is not ported (its address is unknown)";
  // Nothing was installed (0), or a pointer outside the code segment 0200h:
  // no routine's value, so no address is needed.
  ds_wr32(g.prog().var(G_Uexitfopen), make_far(0x0300, 0x0010));
  EXPECT_EQ(kit::fatal_message([] { rtl_exit_streams(); }), "(no fatal)");
  EXPECT_EQ(dos_handle_at(0), nullptr);
  // Now the value lies in the code segment, so it has to be compared with the address of the flush
  // routine. That address is unknown here, which makes it a stop.
  ds_wr32(g.prog().var(G_Uexitbuf), make_far(0x0200, 0x0010));
  EXPECT_EQ(kit::fatal_message([] { rtl_exit_streams(); }), not_ported);
  EXPECT_EQ(kit::fatal_message([] { rtl_setupio(); }), not_ported);  // installing a buffer
}

// ---- Quit request of the host --------------------------------------------------------

// The host's quit request as the pump delivers it; the exit sink's status.
int quit_status() {
  host_test_push_quit();
  try {
    // The loop has a limit so that an ignored quit gives -1 and doesn't hang the test. A stop
    // gives 3, so neither can be taken for the status 0 that the tests expect.
    for (int i = 0; i < 100; ++i) host_pump();
  } catch (const kit::Exit& e) {
    return e.status;
  } catch (const kit::Fatal& e) {
    ADD_FAILURE() << "fatal on quit: " << e.what();
    return 3;
  }
  return -1;
}

TEST(StdioQuit, AStreamKeptOpenAcrossPumpsIsOnDiskAfterQuit) {
  kit::StdioGame g({.headless = true});
  // Unlike the next test, this one sets no quit handler by hand, so the flush has to work with
  // what platform_init has set up.
  platform_init();
  const uint16_t log = g.open("LOG.TXT", "w");
  const uint16_t tab = g.open("TAB.DAT", "wb");
  rtl_fputs(g.str("line 1\n"), log);
  for (int i = 0; i < 5; ++i) host_pump();
  rtl_fputs(g.str("line 2\n"), log);
  rtl_fwrite(g.data("\x01\x02\x03"), 1, 3, tab);
  // Pumping the host several times has not written anything, so the text found later was flushed
  // by the quit.
  EXPECT_EQ(g.file("LOG.TXT"), "");
  EXPECT_EQ(quit_status(), 0);
  EXPECT_EQ(g.file("LOG.TXT"), "line 1\r\nline 2\r\n");
  EXPECT_EQ(g.file("TAB.DAT"), "\x01\x02\x03");
  EXPECT_EQ(dos_handle_at(static_cast<uint16_t>(stream_rec(log).fd)), nullptr);  // handles closed
}

TEST(StdioQuit, AQuitNeverStops) {
  const struct {
    const char* what;
    kit::StdioSpec setup;
  } cases[] = {
      {"no _streams", {.setupio = false, .headless = true, .absent_vars = {G_Ustreams}}},
      {"unknown _exitbuf", {.setupio = false, .headless = true, .unknown_vars = {G_Uexitbuf}}},
      {"unknown exit routine", {.setupio = false, .headless = true, .unknown_fns = {F_rtl_Uxfclose}}},
  };
  // Each setup lacks something the flush would need. The quit must still end with status 0, since
  // a stop at this point would replace the exit the player asked for.
  for (const auto& c : cases) {
    kit::StdioGame g(c.setup);
    host_set_quit_handler(stdio_quit_flush);
    EXPECT_EQ(quit_status(), 0) << c.what;
  }
  {
    // No program runs.
    kit::StdioGame g({.headless = true});
    host_set_quit_handler(stdio_quit_flush);
    // Leaves the program before the quit arrives, so the handler runs with no program data to look
    // into.
    prog_leave();
    EXPECT_EQ(quit_status(), 0) << "no program";
  }
  {
    // No room on the data segment's stack for the text translation: the
    // stream is left as it is rather than the quit becoming a stop.
    kit::StdioGame g({.headless = true});
    host_set_quit_handler(stdio_quit_flush);
    const uint16_t fp = g.open("T.TXT", "w");
    rtl_fputs(g.str("text\n"), fp);
    // Set after the text is in the buffer, so that the lack of stack affects the flush and not the
    // write.
    dg_sp = 0x0100;
    EXPECT_EQ(quit_status(), 0) << "no stack";
    EXPECT_EQ(g.file("T.TXT"), "");
  }
}

// ---- Directory searches ---------------------------------------------------------------

TEST(StdioFind, FindfirstAndFindnextSetErrnoAtTheEnd) {
  kit::StdioGame g;
  g.dir().write("A.DAT", "");
  g.dir().write("B.DAT", "");
  const uint16_t rec = g.data(std::string(FIND_REC_SIZE, 0));
  EXPECT_EQ(rtl_findfirst(g.str("*.DAT"), rec, 0), 0);
  EXPECT_EQ(g.prog().str_at(static_cast<uint16_t>(rec + FIND_NAME)), "A.DAT");
  EXPECT_EQ(rtl_findnext(rec), 0);
  EXPECT_EQ(g.prog().str_at(static_cast<uint16_t>(rec + FIND_NAME)), "B.DAT");
  EXPECT_EQ(rtl_findnext(rec), -1);
  // Running out of matches is reported through errno from DOS error 18, no more files.
  EXPECT_EQ(g.dos().err(), kit::dos_sv(18));
  // Clears the error of the search above, so the 3 below, path not found, must come from the
  // missing directory.
  g.dos().clear_errors();
  EXPECT_EQ(rtl_findfirst(g.str("NONE\\*.*"), rec, 0), -1);
  EXPECT_EQ(g.dos().doserrno(), 3);
}

// ---- Far string and memory functions ---------------------------------------------------

class FarStrings : public ::testing::Test {
 protected:
  static constexpr uint16_t SEG = 0x3000;
  void SetUp() override { mem_init_machine(); }
  static far_ptr put(uint16_t off, const std::string& s) {
    // Runs one past the last character so that the terminator is written as well.
    for (size_t i = 0; i <= s.size(); ++i)
      fp_wr8(SEG, static_cast<uint16_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return make_far(SEG, off);
  }
  // Reads a fixed number of bytes and doesn't stop at a terminator, so the tests can check padding
  // and the bytes after the end. The offset wraps within the segment.
  static std::string get(far_ptr p, uint16_t n) {
    std::string s;
    for (uint16_t i = 0; i < n; ++i) s += static_cast<char>(fp_rd8(far_seg(p), static_cast<uint16_t>(far_off(p) + i)));
    return s;
  }
};

TEST_F(FarStrings, Comparisons) {
  const struct {
    const char *a, *b;
    // Differences of the first unequal bytes, taken as unsigned: FFh against 'a' is 158, where
    // signed characters would give a negative result. Ignoring case compares capitals, so the same
    // pair gives 190. When the first string ends at once, the second byte counts as it stands:
    // -'x', not -'X'.
    int16_t cmp, icmp;
  } cases[] = {
      {"abc", "ABD", 'a' - 'A', -1},  // C minus D
      {"Hello", "hELLO", 'H' - 'h', 0},
      {"", "x", -'x', -'x'},
      {"b", "a", 1, 1},
      {"\xFF", "a", 0xFF - 'a', 0xFF - 'A'},
      {"same", "same", 0, 0},
  };
  for (const auto& c : cases) {
    const far_ptr a = put(0x0100, c.a), b = put(0x0200, c.b);
    EXPECT_EQ(rtl__fstrcmp(a, b), c.cmp) << c.a << " " << c.b;
    EXPECT_EQ(rtl__fstricmp(a, b), c.icmp) << c.a << " " << c.b;
  }
}

TEST_F(FarStrings, CopiesSearchesAndLengths) {
  const far_ptr s = put(0x0100, "hello");
  EXPECT_EQ(rtl__fstrlen(s), 5);
  EXPECT_EQ(rtl__fstrlen(0), 0);
  EXPECT_EQ(rtl__fstrchr(s, 'l'), make_far(SEG, 0x0102));
  // A search for 0 finds the terminator, so the result is the end of the string and not a null
  // pointer.
  EXPECT_EQ(rtl__fstrchr(s, 0), make_far(SEG, 0x0105));
  EXPECT_EQ(rtl__fstrchr(s, 'z'), 0u);

  const far_ptr d = put(0x0200, "########");
  EXPECT_EQ(rtl__fstrncpy(d, put(0x0300, "ab"), 5), d);
  // Two characters are copied and three zeros fill up to n = 5; the sixth byte is untouched. The
  // expected string needs its length because of the zeros in it.
  EXPECT_EQ(get(d, 6), std::string("ab\0\0\0#", 6));
  put(0x0200, "########");
  rtl__fstrncpy(d, put(0x0300, "abcdef"), 3);
  EXPECT_EQ(get(d, 4), "abc#");  // no terminator when the source is as long as n
  // Works as a nested call because both functions return their destination.
  EXPECT_EQ(rtl__fstrcat(rtl__fstrcpy(d, put(0x0300, "ab")), put(0x0400, "cd")), d);
  EXPECT_EQ(get(d, 5), std::string("abcd\0", 5));
  EXPECT_EQ(rtl__fmemset(d, 'z', 3), d);
  EXPECT_EQ(get(d, 4), "zzzd");

  // A string running over the end of its segment goes on at offset 0.
  fp_wr8(SEG, 0xFFFE, 'x');
  fp_wr8(SEG, 0xFFFF, 'y');
  fp_wr8(SEG, 0x0000, 'z');
  fp_wr8(SEG, 0x0001, 0);
  EXPECT_EQ(rtl__fstrlen(make_far(SEG, 0xFFFE)), 3);
}

TEST_F(FarStrings, MemcpyCopiesWordsInAscendingOrder) {
  const far_ptr src = put(0x0100, "ABCDEFG");
  // Overlapping by one byte: each word is read after the previous one was
  // written, so the copy shows its 16-bit steps.
  EXPECT_EQ(rtl__fmemcpy(make_far(SEG, 0x0101), src, 6), make_far(SEG, 0x0101));
  // AB is written at 0101h, which makes the source AABDEFG. The second word read is now BD, giving
  // AABBDFG, and the third is DF, giving AABBDDF. A bytewise copy would repeat A throughout, and
  // one through a temporary buffer would give AABCDEF.
  EXPECT_EQ(get(src, 7), "AABBDDF");
  const far_ptr odd = put(0x0200, "12345");
  // An odd length is two words and one last byte, which must not be left out.
  rtl__fmemcpy(make_far(SEG, 0x0300), odd, 5);
  EXPECT_EQ(get(make_far(SEG, 0x0300), 5), "12345");
}

}  // namespace

}  // namespace test_dos_rtl_stdio
