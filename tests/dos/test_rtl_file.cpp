// The DOS library's low-level file calls: errno through the program's own
// table, open flags in `_openfd`, text mode, and the unmodelled calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/rtl_file.h"
#include "kit/kit_dos.h"

namespace test_dos_rtl_file {

namespace {

namespace fs = std::filesystem;

// A mode bit is named in most opens below, since an open that names neither takes its mode from
// the program's `_fmode`.
constexpr uint16_t BIN = RTL_O_BINARY;
constexpr uint16_t TXT = RTL_O_TEXT;
constexpr uint16_t RW = RTL_O_RDWR;

// Codes from 0 up are DOS codes and go through the table; a small negative code is an errno with
// its sign turned, so -5 stores errno 5 and doserrno -1. The rows sit on both sides of each limit:
// 88 and -48 are the last accepted, while 89 and -49 fall back to code 87. -32768 has no positive
// counterpart in 16 bits and must take the fallback too.
TEST(RtlErrors, DosCodesBecomeErrnoThroughTheProgramsTable) {
  kit::DosGame g;
  const struct {
    int16_t code;
    int16_t doserrno, err;
  } cases[] = {
      {2, 2, kit::dos_sv(2)},
      {88, 88, kit::dos_sv(88)},  // a negative table byte
      {0, 0, kit::dos_sv(0)},
      {89, 87, kit::dos_sv(87)},
      {-5, -1, 5},
      {-48, -1, 48},
      {-49, 87, kit::dos_sv(87)},
      {-32768, 87, kit::dos_sv(87)},
  };
  for (const auto& c : cases) {
    g.clear_errors();
    EXPECT_EQ(rtl_IOerror(c.code), -1) << c.code;
    EXPECT_EQ(g.doserrno(), c.doserrno) << c.code;
    EXPECT_EQ(g.err(), c.err) << c.code;
    // The two entries differ in what they return: rtl_IOerror gives -1, rtl_DOSerror hands back
    // its argument. Errno must read the same after both.
    EXPECT_EQ(rtl_DOSerror(c.code), c.code);
    EXPECT_EQ(g.err(), c.err) << c.code;
  }
}

TEST(RtlOpen, FlagsKeptInOpenfd) {
  kit::DosGame g;
  g.dir().write("OLD.DAT", "old");
  // This bit moves the creation of a new file onto the path that closes and reopens it, which
  // leaves different bits in `_openfd`.
  constexpr uint16_t SHARE = 0x0040;
  const uint16_t C = RTL_O_CREAT, T = RTL_O_TRUNC, X = RTL_O_EXCL;
  const uint16_t RWP = RTL_S_IREAD | RTL_S_IWRITE;
  // The rows run in order against one directory, so they depend on each other: OLD.DAT keeps "old"
  // until the writable truncating row empties it. A row that expects the old contents must stay
  // above that one.
  const struct {
    const char* path;
    uint16_t flags, perm;
    // new1.dat and new2.dat differ only in permission, and just the writable one gains 0x0100.
    // new4.dat and new5.dat differ only in RTL_O_TRUNC, which brings 0x1000.
    uint16_t want_fd;  // expected `_openfd`
    // An open that succeeds can still leave errno set: the rows for new files expect the value for
    // DOS code 2 beside a valid handle. Success is judged by the handle, not by errno.
    int16_t want_errno;
    // Null for devices, which have no host file to compare.
    const char* host;  // the host file and its contents afterwards
    const char* contents;
  } cases[] = {
      // An existing file: writable.
      {"old.dat", RW | BIN, 0, (RW | BIN) | 0x0100, 0, "OLD.DAT", "old"},
      {"old.dat", RW | BIN | C, RWP, (RW | BIN) | 0x0100 | 0x1000, 0, "OLD.DAT", "old"},
      // Truncation on a read-only handle: DOS refuses, the file keeps its bytes.
      {"old.dat", RTL_O_RDONLY | BIN | T, 0, (RTL_O_RDONLY | BIN) | 0x0100 | 0x1000, 0, "OLD.DAT", "old"},
      {"old.dat", RW | BIN | T, 0, (RW | BIN) | 0x0100 | 0x1000, 0, "OLD.DAT", ""},
      // A new file without sharing bits: created at once.
      {"new1.dat", RW | BIN | C, RWP, (RW | BIN) | 0x1000 | 0x0100, kit::dos_sv(2), "NEW1.DAT", ""},
      {"new2.dat", RW | BIN | C, RTL_S_IREAD, (RW | BIN) | 0x1000, kit::dos_sv(2), "NEW2.DAT", ""},
      // ... with sharing bits: created, closed, opened again.
      {"new3.dat", RW | BIN | C | SHARE, RTL_S_IREAD, (RW | BIN | SHARE) | 0x1000, kit::dos_sv(2), "NEW3.DAT", ""},
      {"new4.dat", RW | BIN | C | SHARE, RWP, (RW | BIN | SHARE), kit::dos_sv(2), "NEW4.DAT", ""},
      {"new5.dat", RW | BIN | C | T | SHARE, RWP, (RW | BIN | SHARE) | 0x1000, kit::dos_sv(2), "NEW5.DAT", ""},
      // A device: its failed attribute sets errno though the open works.
      {"NUL", RW | BIN, 0, (RW | BIN) | 0x2000, kit::dos_sv(2), nullptr, nullptr},
      {"con", RW | BIN | T, 0, (RW | BIN) | 0x2000 | 0x1000, kit::dos_sv(2), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    g.clear_errors();
    const int16_t h = rtl_open(g.str(c.path), c.flags, c.perm);
    // Handles 0 to 4 are the standard ones, so an opened file starts at 5. The assertion stops the
    // test on -1, which would otherwise be cast to 65535 and used as an index into `_openfd`.
    ASSERT_GE(h, 5) << c.path;
    EXPECT_EQ(g.openfd(static_cast<uint16_t>(h)), c.want_fd) << c.path;
    EXPECT_EQ(g.err(), c.want_errno) << c.path;
    if (c.host) {
      EXPECT_EQ(g.dir().read(c.host), c.contents) << c.path;
    }
    rtl_close(static_cast<uint16_t>(h));
  }
  // Opening the device name must not create a host file called NUL.
  EXPECT_FALSE(fs::exists(g.dir().path() / "NUL"));

  // Failures.
  g.clear_errors();
  // RTL_O_EXCL together with RTL_O_CREAT refuses a file that is already there. The next opens fail
  // for other reasons: no create flag, a missing folder, and a device name given to create.
  EXPECT_EQ(rtl_open(g.str("old.dat"), RW | C | X, RWP), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_FILE_EXISTS));
  EXPECT_EQ(rtl_open(g.str("missing.dat"), RW, 0), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_FILE_NOT_FOUND));
  EXPECT_EQ(rtl_open(g.str("nosub\\new.dat"), RW | C, RWP), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_PATH_NOT_FOUND));
  EXPECT_EQ(rtl_open(g.str("com1"), RW | C, RWP), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_ACCESS_DENIED));
}

TEST(RtlOpen, ModeFromFmodeAndPermissionThroughNotUmask) {
  kit::DosGameSpec setup;
  setup.fmode = TXT;
  // The program stores the complement of the umask, which is ANDed with the requested permission.
  // Clearing both bits here leaves a permission of 0.
  setup.not_umask = static_cast<uint16_t>(~(RTL_S_IREAD | RTL_S_IWRITE));
  kit::DosGame g(setup);
  g.clear_errors();
  // The mask takes both permissions: errno is set for code 1, the file is made.
  const int16_t h = rtl_open(g.str("m.dat"), RW | RTL_O_CREAT, RTL_S_IREAD | RTL_S_IWRITE);
  ASSERT_GE(h, 5);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_INVALID_FUNCTION));
  EXPECT_EQ(g.doserrno(), DOSERR_INVALID_FUNCTION);
  EXPECT_EQ(g.openfd(static_cast<uint16_t>(h)), RW | TXT | 0x1000);  // text from _fmode, read only
  EXPECT_TRUE(fs::exists(g.dir().path() / "M.DAT"));
  // Flags that name a mode keep it.
  const int16_t b = rtl_open(g.str("m.dat"), RW | BIN, 0);
  // The same `_fmode` is still text, so the binary bit can only come from the flags of this call.
  EXPECT_EQ(g.openfd(static_cast<uint16_t>(b)), RW | BIN | 0x0100);
}

TEST(RtlReadWrite, BinaryTransfersAccessChecksAndAppend) {
  kit::DosGame g;
  g.dir().write("A.DAT", "abcdef");
  const uint16_t buf = g.buf(16, '.');
  // Two handles are open on one file at once, each with its own access and position; the failing
  // transfers below depend on the access given here.
  const auto r = static_cast<uint16_t>(rtl_open(g.str("a.dat"), RTL_O_RDONLY | BIN, 0));
  const auto w = static_cast<uint16_t>(rtl_open(g.str("a.dat"), RTL_O_WRONLY | BIN | RTL_O_APPEND, 0));

  EXPECT_EQ(rtl_read(r, buf, 4), 4);
  EXPECT_EQ(g.bytes_at(buf, 4), "abcd");
  EXPECT_EQ(rtl_read(r, buf, 0), 0);  // touches nothing
  // A count of 0xFFFF is treated like 0. The position stays at 4, which shows that the remaining
  // "ef" was not consumed.
  EXPECT_EQ(rtl_read(r, buf, 0xFFFF), 0);
  EXPECT_EQ(rtl_tell(r), 4);

  g.clear_errors();
  // Counts are unsigned words, so the failure value -1 appears as 0xFFFF.
  EXPECT_EQ(rtl_write(r, buf, 1), 0xFFFF);  // opened read only
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_ACCESS_DENIED));
  EXPECT_EQ(rtl_read(w, buf, 1), 0xFFFF);  // opened write only
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_ACCESS_DENIED));

  // Append: every write goes to the end; the changed flag is set.
  EXPECT_EQ(rtl_lseek(w, 0, 0), 0);
  // The seek to 0 just before would make a plain write replace "ab"; the append flag moves it to
  // offset 6 instead.
  EXPECT_EQ(rtl_write(w, g.str("XY"), 2), 2);
  EXPECT_EQ(g.dir().read("A.DAT"), "abcdefXY");
  EXPECT_TRUE(g.openfd(w) & RTL_O_CHANGED);
  // A zero count separates the two writes. rtl_write returns early and leaves the file alone,
  // while rtl__write passes the zero on, and DOS then cuts the file at the current position. After
  // the seek to 3, "abcdefXY" becomes "abc", even on an append handle.
  EXPECT_EQ(rtl_write(w, buf, 0), 0);  // writes nothing
  EXPECT_EQ(g.dir().read("A.DAT"), "abcdefXY");
  EXPECT_EQ(rtl_lseek(w, 3, 0), 3);
  EXPECT_EQ(rtl__write(w, buf, 0), 0);  // truncates
  EXPECT_EQ(g.dir().read("A.DAT"), "abc");

  // Handles outside `_nfile` or not open.
  g.clear_errors();
  EXPECT_EQ(rtl_read(20, buf, 1), 0xFFFF);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_INVALID_HANDLE));
  EXPECT_EQ(rtl_write(15, buf, 1), 0xFFFF);
  EXPECT_EQ(g.doserrno(), DOSERR_INVALID_HANDLE);
}

TEST(RtlReadWrite, TextModeReadsDropCRAndStopAtCtrlZ) {
  kit::DosGame g;
  // The literal is split because "\x1AC" would be read as one hexadecimal escape. The ^Z is at
  // offset 4 and the "C" at offset 5.
  g.dir().write("T.TXT", "A\r\nB\x1A" "C");
  const auto h = static_cast<uint16_t>(rtl_open(g.str("t.txt"), RTL_O_RDONLY | TXT, 0));
  const uint16_t buf = g.buf(16, '.');
  // Ten bytes are asked for, but the CR is dropped and the ^Z ends the text, so three characters
  // come back.
  EXPECT_EQ(rtl_read(h, buf, 10), 3);
  EXPECT_EQ(g.bytes_at(buf, 3), "A\nB");
  EXPECT_TRUE(g.openfd(h) & RTL_O_EOF);
  // End of file is reported from the flag, although a byte still follows the ^Z.
  EXPECT_EQ(rtl_eof(h), 1);
  EXPECT_EQ(rtl_read(h, buf, 10), 0);
  // Positioned onto the ^Z; a seek clears the end-of-file flag.
  EXPECT_EQ(rtl_tell(h), 4);
  EXPECT_FALSE(g.openfd(h) & RTL_O_EOF);
  EXPECT_EQ(rtl_read(h, buf, 10), 0);  // the ^Z again
  // Seeking past the ^Z makes the "C" readable, since the mark stops a read only when the read
  // meets it.
  EXPECT_EQ(rtl_lseek(h, 5, 0), 5);
  EXPECT_EQ(rtl_read(h, buf, 10), 1);
  EXPECT_EQ(g.bytes_at(buf, 1), "C");
  EXPECT_EQ(rtl_eof(h), 1);

  // A CR that ends a read takes the next byte of the file; at the end of
  // the file it stays.
  g.dir().write("U.TXT", "AB\r\nC\r");
  const auto u = static_cast<uint16_t>(rtl_open(g.str("u.txt"), RTL_O_RDONLY | TXT, 0));
  // The three bytes first read are A, B and CR. The LF is fetched to settle the pair, so the count
  // stays 3 and the next read begins at "C".
  EXPECT_EQ(rtl_read(u, buf, 3), 3);
  EXPECT_EQ(g.bytes_at(buf, 3), "AB\n");
  EXPECT_EQ(rtl_read(u, buf, 2), 2);
  EXPECT_EQ(g.bytes_at(buf, 2), "C\r");
  EXPECT_EQ(rtl_eof(u), 1);
}

TEST(RtlReadWrite, TextModeWritesPutCRBeforeEveryLF) {
  kit::DosGame g;
  const auto h = static_cast<uint16_t>(rtl_open(g.str("w.txt"), RW | TXT | RTL_O_CREAT, RTL_S_IWRITE));
  // Kept to check that the text-mode calls leave the program's stack pointer as they found it,
  // whatever they use below it meanwhile.
  const uint16_t sp = dg_sp;
  // The result counts the caller's bytes, 2, and not the 3 that reach the file. A caller comparing
  // it with the requested length would otherwise see an error.
  EXPECT_EQ(rtl_write(h, g.str("A\n"), 2), 2);
  EXPECT_EQ(g.dir().read("W.TXT"), "A\r\n");
  // Across the 128-byte buffer: a CR that fills it goes out before its LF.
  const std::string long_text = std::string(126, 'x') + "\n" + std::string(200, '\n') + "z";
  // 126 letters, 201 line feeds and a "z" make 328 bytes for the caller but 529 in the file,
  // enough to empty the buffer several times.
  EXPECT_EQ(rtl_write(h, g.str(long_text), static_cast<uint16_t>(long_text.size())), long_text.size());
  std::string want = "A\r\n" + std::string(126, 'x') + "\r\n";
  for (int i = 0; i < 200; ++i) want += "\r\n";
  EXPECT_EQ(g.dir().read("W.TXT"), want + "z");
  EXPECT_EQ(dg_sp, sp);
  // Read back in text mode, byte for byte.
  EXPECT_EQ(rtl_lseek(h, 0, 0), 0);
  const uint16_t buf = g.buf(400);
  uint16_t got = 0;
  std::string back;
  while ((got = rtl_read(h, buf, 100)) != 0 && got != 0xFFFF) back += g.bytes_at(buf, got);
  // Reading in pieces of 100 can split the file between a CR and its LF; the joined pieces must
  // still equal what was written.
  EXPECT_EQ(back, "A\n" + long_text);
  EXPECT_EQ(dg_sp, sp);
}

TEST(RtlCalls, SeekEofCloseAndPathCalls) {
  kit::DosGame g;
  fs::create_directory(g.dir().path() / "Sub");
  g.dir().write("A.DAT", "abc");
  const auto h = static_cast<uint16_t>(rtl_open(g.str("a.dat"), RW | BIN, 0));
  g.clear_errors();
  // Origins run from 0 to 2, so 3 is refused with the invalid function code.
  EXPECT_EQ(rtl_lseek(h, 0, 3), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_INVALID_FUNCTION));
  EXPECT_EQ(rtl_eof(h), 0);
  EXPECT_EQ(rtl_lseek(h, 0, 2), 3);
  EXPECT_EQ(rtl_eof(h), 1);
  // Finding the end of a file needs seeks, so the old position has to be restored afterwards.
  EXPECT_EQ(rtl_tell(h), 3);  // eof keeps the position
  EXPECT_EQ(rtl_eof(0), 0);   // the console
  // A seek on the console succeeds but reports position 0, not the 10 asked for.
  EXPECT_EQ(rtl_lseek(0, 10, 0), 0);
  EXPECT_EQ(rtl_eof(30), -1);

  EXPECT_EQ(rtl_close(h), 0);
  // Closing clears the flag word; the second close then fails because DOS no longer knows the
  // handle.
  EXPECT_EQ(g.openfd(h), 0);
  g.clear_errors();
  EXPECT_EQ(rtl_close(h), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_INVALID_HANDLE));
  EXPECT_EQ(rtl_close(20), -1);

  EXPECT_EQ(rtl_chdir(g.str("sub")), 0);
  EXPECT_EQ(rtl_chdir(g.str("\\")), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_PATH_NOT_FOUND));
  // Both paths are still resolved from the game's directory, although the change to "sub" above
  // returned success.
  EXPECT_EQ(rtl_rename(g.str("a.dat"), g.str("sub\\b.dat")), 0);
  EXPECT_EQ(rtl_rename(g.str("a.dat"), g.str("c.dat")), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_FILE_NOT_FOUND));
  // Function 0 queries the attributes and function 1 sets them, returning the new value. A folder
  // answers with the directory attribute.
  EXPECT_EQ(rtl__chmod(g.str("sub\\b.dat"), 0, 0), DOS_ATTR_ARCHIVE);
  EXPECT_EQ(rtl__chmod(g.str("sub"), 0, 0), DOS_ATTR_DIRECTORY);
  EXPECT_EQ(rtl__chmod(g.str("sub\\b.dat"), 1, 0x21), 0x21);
  EXPECT_EQ(rtl__chmod(g.str("none"), 1, 0x21), -1);
  EXPECT_EQ(rtl_unlink(g.str("sub\\b.dat")), 0);
  EXPECT_EQ(rtl_unlink(g.str("sub\\b.dat")), -1);
  EXPECT_EQ(g.err(), kit::dos_sv(DOSERR_FILE_NOT_FOUND));
}

TEST(RtlCalls, DeviceQueriesAndTheUnmodelledCalls) {
  kit::DosGame g;
  g.dir().write("A.DAT", "abc");
  const auto h = static_cast<uint16_t>(rtl_open(g.str("a.dat"), RW | BIN, 0));
  // The answer for a device is the bit 0x80, not 1, so callers may test it only for nonzero. A
  // file and an unopened handle both give 0.
  EXPECT_EQ(rtl_isatty(0), 0x80);
  EXPECT_EQ(rtl_isatty(4), 0x80);
  EXPECT_EQ(rtl_isatty(h), 0);
  EXPECT_EQ(rtl_isatty(12), 0);
  EXPECT_EQ(rtl_ioctl(1, 0), static_cast<int16_t>(DOS_DEVINFO_CON));
  EXPECT_EQ(rtl_ioctl(h, 1), DOS_DEVINFO_FILE);
  EXPECT_EQ(rtl_ioctl(12, 0), -1);
  // A function outside the supported ones stops the program with a message instead of returning an
  // error the caller might overlook.
  EXPECT_EQ(kit::fatal_message([&] { rtl_ioctl(h, 7); }), "ioctl function 7 is not modelled");
  // Drives count from 0 for A, so 2 is C.
  EXPECT_EQ(rtl_getdisk(), 2);

  // Two bytes more than the record, filled with 0xEE, show that the call writes no further than
  // DFREE_SIZE.
  const uint16_t rec = g.buf(DFREE_SIZE + 2, 0xEE);
  rtl_getdfree(0, rec);
  // The length is given explicitly because the text contains a NUL, at which the string would
  // otherwise end.
  EXPECT_EQ(g.bytes_at(rec, DFREE_SIZE + 2), std::string("\xFF\x7F\xFE\xFF\x00\x02\x40\x00\xEE\xEE", 10));

  // Eight register words in the order the library lays them out. The seventh, the carry flag, goes
  // in as 1 and is expected back as 0; the others come back unchanged.
  const uint16_t in = g.prog().plant_words({0x1234, 2, 3, 4, 5, 6, 1, 0x0202});
  // Filled with 0xEE so that a register word left unwritten would show.
  const uint16_t out = g.buf(REGS_SIZE, 0xEE);
  EXPECT_EQ(rtl___int86(0x2F, in, out), 0x1234);
  EXPECT_EQ(g.bytes_at(out, REGS_SIZE), std::string("\x34\x12\2\0\3\0\4\0\5\0\6\0\0\0\2\2", 16));
  // Interrupt 2Fh returns with its registers, but 21h stops the program, because its DOS services
  // are reached through their own calls.
  EXPECT_EQ(kit::fatal_message([&] { rtl___int86(0x21, in, out); }), "int86(21h) is not modelled");
}

}  // namespace

}  // namespace test_dos_rtl_file
