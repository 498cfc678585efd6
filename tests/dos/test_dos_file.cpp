// DOS file services: the handle table and its devices, transfers between
// host files and `mem`, and the path calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/rtl_start.h"
#include "kit/kit_dos.h"
#include "kit/kit_enh.h"
#include "kit/kit_sim_runtime.h"

namespace test_dos_dos_file {

namespace {

namespace fs = std::filesystem;

far_ptr ds_far(uint16_t off) { return make_far(cur_dgroup, off); }

uint16_t open_ok(kit::DosGame& g, const std::string& path, uint16_t access) {
  uint16_t h = 0;
  EXPECT_EQ(dos_open(g.str(path), access, &h), 1) << path;
  return h;
}

TEST(DosHandles, EveryProgramStartsWithTheFiveStandardDevices) {
  kit::DosGame g;
  g.dir().write("A.DAT", "a");
  uint16_t info = 0;
  for (uint16_t h = 0; h < 3; ++h) {
    ASSERT_EQ(dos_ioctl_info(h, &info), 1);
    EXPECT_EQ(info, DOS_DEVINFO_CON);
  }
  for (uint16_t h = 3; h < 5; ++h) {
    ASSERT_EQ(dos_ioctl_info(h, &info), 1);
    EXPECT_EQ(info, DOS_DEVINFO_DEVICE);
  }
  const uint16_t h = open_ok(g, "a.dat", 0);
  EXPECT_EQ(h, 5);
  ASSERT_EQ(dos_ioctl_info(h, &info), 1);
  EXPECT_EQ(info, DOS_DEVINFO_FILE);

  // The run-time start of the next program closes what this one left open.
  const uint16_t h2 = open_ok(g, "a.dat", 0);
  rtl_c0_start();
  EXPECT_EQ(dos_ioctl_info(h2, &info), 0);
  EXPECT_EQ(info, DOSERR_INVALID_HANDLE);
  EXPECT_EQ(open_ok(g, "a.dat", 0), 5);

  // The stream layer's shutdown closes every handle, the devices too.
  dos_close_all();
  for (uint16_t h3 = 0; h3 < DOS_HANDLES; ++h3) EXPECT_FALSE(dos_handle_at(h3)) << h3;
}

TEST(DosHandles, BadHandlesAndAFullTable) {
  kit::DosGame g;
  g.dir().write("A.DAT", "keep");
  uint16_t r = 0;
  uint32_t pos = 0;
  for (uint16_t bad : {uint16_t{7}, uint16_t{20}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(dos_read(bad, ds_far(0), 1, &r), 0);
    EXPECT_EQ(r, DOSERR_INVALID_HANDLE);
    EXPECT_EQ(dos_write(bad, ds_far(0), 1, &r), 0);
    EXPECT_EQ(r, DOSERR_INVALID_HANDLE);
    EXPECT_EQ(dos_lseek(bad, 0, 0, &pos, &r), 0);
    EXPECT_EQ(r, DOSERR_INVALID_HANDLE);
    EXPECT_EQ(dos_close(bad, &r), 0);
    EXPECT_EQ(r, DOSERR_INVALID_HANDLE);
  }
  for (int i = 5; i < DOS_HANDLES; ++i) open_ok(g, "A.DAT", 0);
  EXPECT_EQ(dos_open(g.str("A.DAT"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_TOO_MANY_OPEN);
  EXPECT_EQ(dos_open(g.str("NUL"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_TOO_MANY_OPEN);
  // A create that finds no free entry leaves the file alone.
  EXPECT_EQ(dos_creat(g.str("A.DAT"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_TOO_MANY_OPEN);
  EXPECT_EQ(g.dir().read("A.DAT"), "keep");
}

TEST(DosDevices, DeviceNamesAreExactlyThreeCharacters) {
  kit::DosGame g;
  uint16_t info = 0, r = 0;
  const struct {
    const char* name;
    uint16_t info;
  } devices[] = {{"nul", DOS_DEVINFO_DEVICE}, {"NUL", DOS_DEVINFO_DEVICE}, {"Prn", DOS_DEVINFO_DEVICE},
                 {"aux", DOS_DEVINFO_DEVICE}, {"con", DOS_DEVINFO_CON}};
  for (const auto& d : devices) {
    const uint16_t h = open_ok(g, d.name, 2);
    ASSERT_EQ(dos_ioctl_info(h, &info), 1);
    EXPECT_EQ(info, d.info) << d.name;
    // Devices read nothing, stay at position 0 and take every write.
    EXPECT_EQ(dos_read(h, ds_far(g.buf(4)), 4, &r), 1);
    EXPECT_EQ(r, 0);
    uint32_t pos = 99;
    EXPECT_EQ(dos_lseek(h, 100, 0, &pos, &r), 1);
    EXPECT_EQ(pos, 0u);
    if (d.info != DOS_DEVINFO_CON) {
      EXPECT_EQ(dos_write(h, ds_far(g.str("gone")), 4, &r), 1);
      EXPECT_EQ(r, 4);
    }
  }
  // NUL.TXT is an ordinary file name.
  EXPECT_EQ(dos_open(g.str("NUL.TXT"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);
  ASSERT_EQ(dos_creat(g.str("nul.txt"), 0, &r), 1);
  ASSERT_EQ(dos_write(r, ds_far(g.str("kept")), 4, &r), 1);
  EXPECT_TRUE(fs::exists(g.dir().path() / "NUL.TXT"));
  EXPECT_FALSE(fs::exists(g.dir().path() / "NUL"));
}

TEST(DosDevices, TheConsoleWritesToStandardError) {
  kit::DosGame g;
  kit::StderrCapture cap;
  uint16_t r = 0;
  ASSERT_EQ(dos_write(1, ds_far(g.str("hello\r\n")), 7, &r), 1);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(cap.text(), "hello\r\n");
}

TEST(DosFiles, OpenCreateAndAttributes) {
  kit::DosGame g;
  fs::create_directory(g.dir().path() / "Sub");
  g.dir().write("Sub/Old.Dat", "old contents");
  uint16_t r = 0;
  // A directory is not a file, but has the directory attribute.
  EXPECT_EQ(dos_open(g.str("sub"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);
  ASSERT_EQ(dos_getattr(g.str("SUB"), &r), 1);
  EXPECT_EQ(r, DOS_ATTR_DIRECTORY);
  ASSERT_EQ(dos_getattr(g.str("sub\\old.dat"), &r), 1);
  EXPECT_EQ(r, DOS_ATTR_ARCHIVE);
  EXPECT_EQ(dos_getattr(g.str("sub\\none.dat"), &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_open(g.str("a\\b\\c\\d\\e\\f\\g\\h\\i"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);

  // Creating a new name makes it in upper case; an existing one is emptied
  // in its own spelling.
  ASSERT_EQ(dos_creat(g.str("new.dat"), 0, &r), 1);
  EXPECT_TRUE(fs::exists(g.dir().path() / "NEW.DAT"));
  ASSERT_EQ(dos_creat(g.str("SUB\\OLD.DAT"), 0, &r), 1);
  EXPECT_EQ(g.dir().read("Sub/Old.Dat"), "");
  EXPECT_FALSE(fs::exists(g.dir().path() / "Sub" / "OLD.DAT"));
  EXPECT_EQ(dos_creat(g.str("nosub\\new.dat"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_creat(g.str("\\"), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_creat(g.str("sub"), 0, &r), 0);  // a folder cannot be emptied
  EXPECT_EQ(r, DOSERR_ACCESS_DENIED);
  // A component of 70 characters stands for its first 63.
  const std::string c70(70, 'q');
  ASSERT_EQ(dos_creat(g.str(c70), 0, &r), 1);
  EXPECT_TRUE(fs::exists(g.dir().path() / std::string(63, 'Q')));
}

TEST(DosFiles, ReadWriteSeekMoveBytesBetweenFilesAndMem) {
  kit::DosGame g;
  uint16_t h = 0, r = 0;
  uint32_t pos = 0;
  ASSERT_EQ(dos_creat(g.str("f.bin"), 0, &h), 1);
  ASSERT_EQ(dos_write(h, ds_far(g.str("0123456789")), 10, &r), 1);
  EXPECT_EQ(r, 10);
  // Reading right after writing, and writing right after reading.
  ASSERT_EQ(dos_lseek(h, 2, 0, &pos, &r), 1);
  const uint16_t buf = g.buf(8, '.');
  ASSERT_EQ(dos_read(h, ds_far(buf), 3, &r), 1);
  EXPECT_EQ(g.bytes_at(buf, 3), "234");
  ASSERT_EQ(dos_write(h, ds_far(g.str("ab")), 2, &r), 1);
  ASSERT_EQ(dos_read(h, ds_far(buf), 2, &r), 1);
  EXPECT_EQ(g.bytes_at(buf, 2), "78");
  ASSERT_EQ(dos_write(h, ds_far(g.str("XYZ")), 3, &r), 1);
  EXPECT_EQ(g.dir().read("F.BIN"), "01234ab78XYZ");

  const struct {
    int32_t off;
    uint16_t whence;
    uint32_t want;
  } seeks[] = {{3, 0, 3}, {4, 1, 7}, {-2, 2, 10}, {5, 2, 17}, {-17, 1, 0}};
  for (const auto& s : seeks) {
    ASSERT_EQ(dos_lseek(h, s.off, s.whence, &pos, &r), 1);
    EXPECT_EQ(pos, s.want);
    EXPECT_EQ(r, static_cast<uint16_t>(s.want));
  }
  EXPECT_EQ(dos_lseek(h, 0, 3, &pos, &r), 0);
  EXPECT_EQ(r, DOSERR_INVALID_FUNCTION);
  EXPECT_EQ(dos_lseek(h, -1, 0, &pos, &r), 0);  // before the start
  EXPECT_EQ(r, DOSERR_INVALID_FUNCTION);

  // A short read at the end of the file; then a read-only open.
  ASSERT_EQ(dos_lseek(h, -3, 2, &pos, &r), 1);
  ASSERT_EQ(dos_read(h, ds_far(buf), 8, &r), 1);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(g.bytes_at(buf, 3), "XYZ");
  const uint16_t ro = open_ok(g, "F.BIN", 0);
  EXPECT_EQ(dos_write(ro, ds_far(buf), 3, &r), 0);
  EXPECT_EQ(r, DOSERR_ACCESS_DENIED);
  EXPECT_EQ(g.dir().read("F.BIN"), "01234ab78XYZ");
}

// A read the host reports as failed is a failed read (read fault), never
// the end of the file: the kernel's memory file of this process, whose
// first page is never mapped, answers every read there with an I/O error.
// It is counted with the read-failure server's refusals; a short read at
// the end of a file and a seek that is refused are not.
TEST(DosFiles, AReadTheHostFailsIsAReadFaultAndCounted) {
  kit::DosGame g;
  g.dir().write("SHORT.DAT", "ab");
  std::error_code ec;
  fs::create_symlink("/proc/self/mem", g.dir().path() / "BAD.DAT", ec);
  ASSERT_FALSE(ec) << ec.message();
  uint16_t r = 0;
  uint32_t pos = 0;
  const uint16_t buf = g.buf(8, '.');
  const uint64_t before = dos_read_faults();
  const uint16_t bad = open_ok(g, "BAD.DAT", 0);
  EXPECT_EQ(dos_read(bad, ds_far(buf), 4, &r), 0);
  EXPECT_EQ(r, DOSERR_READ_FAULT);
  EXPECT_EQ(dos_read_faults(), before + 1);

  const uint16_t h = open_ok(g, "SHORT.DAT", 0);
  ASSERT_EQ(dos_read(h, ds_far(buf), 4, &r), 1);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(dos_lseek(h, -1, 0, &pos, &r), 0);
  EXPECT_EQ(dos_read_faults(), before + 1);
  {
    const kit::ServeReads none(0);
    EXPECT_EQ(dos_lseek(h, 0, 0, &pos, &r), 0);
    EXPECT_EQ(r, DOSERR_READ_FAULT);
    EXPECT_EQ(dos_read(h, ds_far(buf), 4, &r), 0);
    EXPECT_EQ(r, DOSERR_READ_FAULT);
  }
  EXPECT_EQ(dos_read_faults(), before + 3);
}

TEST(DosFiles, AZeroLengthWriteTruncatesAtTheCurrentPosition) {
  kit::DosGame g;
  g.dir().write("T.DAT", "0123456789");
  const uint16_t h = open_ok(g, "t.dat", 2);
  uint16_t r = 0;
  const uint16_t buf = g.buf(4);
  ASSERT_EQ(dos_read(h, ds_far(buf), 4, &r), 1);
  ASSERT_EQ(dos_write(h, ds_far(buf), 0, &r), 1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g.dir().read("T.DAT"), "0123");
  // Writing goes on from there.
  ASSERT_EQ(dos_write(h, ds_far(g.str("x")), 1, &r), 1);
  ASSERT_EQ(dos_close(h, &r), 1);
  EXPECT_EQ(g.dir().read("T.DAT"), "0123x");

  // A file opened read-only refuses the truncation and keeps its bytes.
  const uint16_t ro = open_ok(g, "t.dat", 0);
  ASSERT_EQ(dos_read(ro, ds_far(buf), 2, &r), 1);
  EXPECT_EQ(dos_write(ro, ds_far(buf), 0, &r), 0);
  EXPECT_EQ(r, DOSERR_ACCESS_DENIED);
  EXPECT_EQ(g.dir().read("T.DAT"), "0123x");
  // The handle still reads on from where it was.
  ASSERT_EQ(dos_read(ro, ds_far(buf), 4, &r), 1);
  EXPECT_EQ(g.bytes_at(buf, r), "23x");
}

TEST(DosFiles, AZeroLengthWriteCutsTheHandlesOwnFileAfterARename) {
  kit::DosGame g;
  g.dir().write("OLD.DAT", "0123456789");
  const uint16_t h = open_ok(g, "old.dat", 2);
  uint16_t r = 0;
  uint32_t pos = 0;
  ASSERT_EQ(dos_lseek(h, 3, 0, &pos, &r), 1);
  // The open file moves away and a new file takes its name.
  ASSERT_EQ(dos_rename(g.str("old.dat"), g.str("moved.dat"), &r), 1);
  g.dir().write("OLD.DAT", "newcomer");
  ASSERT_EQ(dos_write(h, ds_far(0), 0, &r), 1);
  EXPECT_EQ(g.dir().read("MOVED.DAT"), "012");
  EXPECT_EQ(g.dir().read("OLD.DAT"), "newcomer");
  // Removed from the folder, the open file is still cut without a stop.
  ASSERT_EQ(dos_unlink(g.str("moved.dat"), &r), 1);
  ASSERT_EQ(dos_lseek(h, 1, 0, &pos, &r), 1);
  EXPECT_EQ(dos_write(h, ds_far(0), 0, &r), 1);
  ASSERT_EQ(dos_lseek(h, 0, 2, &pos, &r), 1);
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(g.dir().read("OLD.DAT"), "newcomer");
}

TEST(DosFiles, TransfersIntoVideoMemoryOrPastMemStop) {
  kit::DosGame g;
  g.dir().write("A.DAT", std::string(300, 'a'));
  const uint16_t h = open_ok(g, "a.dat", 2);
  uint16_t r = 0;
  const struct {
    uint16_t seg, off, count;
    std::string msg;
  } cases[] = {
      {0xA000, 0x0000, 100, "DOS transfer into video memory A000:0000"},
      {0xAFFF, 0x000F, 1, "DOS transfer into video memory AFFF:000F"},
      {0x9FFF, 0x0000, 0x20, "DOS transfer into video memory 9FFF:0000"},  // reaches into it
      {0xFFFF, 0xFFF0, 0x100, "DOS transfer beyond memory FFFF:FFF0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::fatal_message([&] { dos_read(h, make_far(c.seg, c.off), c.count, &r); }), c.msg);
    EXPECT_EQ(kit::fatal_message([&] { dos_write(h, make_far(c.seg, c.off), c.count, &r); }), c.msg);
    EXPECT_EQ(kit::fatal_message([&] { dos_write(1, make_far(c.seg, c.off), c.count, &r); }), c.msg);
  }
  // Counts too large for any buffer do not wrap past the checks.
  const struct {
    far_ptr at;
    uint32_t count;
    std::string msg;
  } huge[] = {
      {make_far(0xB000, 0), 0xFFFFFFF0, "DOS transfer beyond memory B000:0000"},
      {make_far(0xB000, 0), MEM_SIZE - 0xB0000 + 1, "DOS transfer beyond memory B000:0000"},
      {make_far(0x0000, 0x0010), 0xFFFFFFFF, "DOS transfer into video memory 0000:0010"},
      {make_far(0xB000, 0), MEM_SIZE - 0xB0000, "(no fatal)"},
  };
  for (const auto& c : huge) EXPECT_EQ(kit::fatal_message([&] { dos_transfer_check(c.at, c.count); }), c.msg);
  // The last bytes below the window and the last bytes of mem are fine.
  EXPECT_EQ(kit::fatal_message([&] { dos_read(h, make_far(0x9FFF, 0), 0x10, &r); }), "(no fatal)");
  EXPECT_EQ(kit::fatal_message([&] { dos_read(h, make_far(0xFFFF, 0xFFF0), 0x10, &r); }), "(no fatal)");
  EXPECT_EQ(r, 0x10);
}

// A write-protected folder refuses every change but reads; a folder whose
// entries are fixed refuses only creating, removing and renaming files,
// while its files can still be emptied and written.
TEST(DosFiles, AFolderThatRefusesWritesRefusesEveryChangeButReads) {
  for (const bool entries_only : {false, true}) {
    kit::DosGame g;
    fs::create_directory(g.dir().path() / "Ro");
    g.dir().write("Ro/A.DAT", "kept");
    g.dir().write("B.DAT", "b");
    kit::RefuseWrites refusal;
    if (entries_only)
      refusal.entries(g.dir().path() / "Ro");
    else
      refusal.on(g.dir().path() / "Ro");
    uint16_t r = 0;
    // (call, the refused file's folder, whether a folder of fixed entries
    // takes it): every change in Ro, and a rename into or out of it, is
    // access denied; the file stays as it was.
    struct Case {
      const char* what;
      int (*call)(kit::DosGame&, uint16_t*);
      bool entry_kept;
    };
    const Case cases[] = {
        {"create", [](kit::DosGame& d, uint16_t* res) { return dos_creat(d.str("ro\\a.dat"), 0, res); }, true},
        {"create new", [](kit::DosGame& d, uint16_t* res) { return dos_creat(d.str("ro\\new.dat"), 0, res); }, false},
        {"open to write", [](kit::DosGame& d, uint16_t* res) { return dos_open(d.str("ro\\a.dat"), 2, res); }, true},
        {"unlink", [](kit::DosGame& d, uint16_t* res) { return dos_unlink(d.str("ro\\a.dat"), res); }, false},
        {"rename out",
         [](kit::DosGame& d, uint16_t* res) { return dos_rename(d.str("ro\\a.dat"), d.str("c.dat"), res); }, false},
        {"rename in",
         [](kit::DosGame& d, uint16_t* res) { return dos_rename(d.str("b.dat"), d.str("ro\\c.dat"), res); }, false},
        {"replace in",
         [](kit::DosGame& d, uint16_t* res) { return dos_replace(d.str("b.dat"), d.str("ro\\a.dat"), res); }, false},
    };
    for (const Case& c : cases) {
      const bool taken = entries_only && c.entry_kept;
      EXPECT_EQ(c.call(g, &r), taken ? 1 : 0) << c.what << entries_only;
      if (taken)
        EXPECT_EQ(dos_close(r, &r), 1) << c.what;
      else
        EXPECT_EQ(r, DOSERR_ACCESS_DENIED) << c.what << entries_only;
    }
    EXPECT_EQ(g.dir().read("Ro/A.DAT"), entries_only ? "" : "kept");  // emptied by the create
    EXPECT_FALSE(fs::exists(g.dir().path() / "Ro" / "NEW.DAT"));
    EXPECT_EQ(g.dir().read("B.DAT"), "b");
    // Reading stays, and so do changes outside the folder.
    const uint16_t h = open_ok(g, "ro\\a.dat", 0);
    EXPECT_EQ(dos_close(h, &r), 1);
    EXPECT_EQ(dos_creat(g.str("d.dat"), 0, &r), 1);
    EXPECT_EQ(dos_close(r, &r), 1);
    // Lifted, the folder takes changes again.
    refusal.off();
    EXPECT_EQ(dos_unlink(g.str("ro\\a.dat"), &r), 1);
  }
}

// A replacing file whose data cannot be flushed to the disk does not take
// the old one's place: both stay as they were.
TEST(DosFiles, AReplaceWhoseFlushFailsLeavesBothFiles) {
  kit::DosGame g;
  g.dir().write("NEW.DA$", "new");
  g.dir().write("OLD.DAT", "old");
  uint16_t r = 0;
  {
    kit::FailFlushes failing;
    EXPECT_EQ(dos_replace(g.str("new.da$"), g.str("old.dat"), &r), 0);
    EXPECT_EQ(r, DOSERR_WRITE_FAULT);
  }
  EXPECT_EQ(g.dir().read("OLD.DAT"), "old");
  EXPECT_EQ(g.dir().read("NEW.DA$"), "new");
  EXPECT_EQ(dos_replace(g.str("new.da$"), g.str("old.dat"), &r), 1);
  EXPECT_EQ(g.dir().read("OLD.DAT"), "new");
  EXPECT_FALSE(fs::exists(g.dir().path() / "NEW.DA$"));
}

TEST(DosFiles, UnlinkRenameAndChdir) {
  kit::DosGame g;
  fs::create_directory(g.dir().path() / "Sub");
  g.dir().write("A.DAT", "a");
  g.dir().write("B.DAT", "b");
  uint16_t r = 0;

  struct Rename {
    std::string from, to;
    uint16_t error;
  };
  const Rename renames[] = {
      {"missing.dat", "c.dat", DOSERR_FILE_NOT_FOUND},
      {"sub", "c.dat", DOSERR_FILE_NOT_FOUND},
      {"a.dat", "b.dat", DOSERR_ACCESS_DENIED},
      {"a.dat", "nosub\\c.dat", DOSERR_ACCESS_DENIED},
      {"a.dat", "com1", DOSERR_ACCESS_DENIED},
      {"a.dat", "c?.dat", DOSERR_PATH_NOT_FOUND},
      {"a.dat", "sub\\c.dat", 0},
  };
  for (const Rename& c : renames) {
    EXPECT_EQ(dos_rename(g.str(c.from), g.str(c.to), &r), c.error == 0 ? 1 : 0) << c.from << " " << c.to;
    if (c.error) {
      EXPECT_EQ(r, c.error) << c.from << " " << c.to;
    }
  }
  EXPECT_EQ(g.dir().read("Sub/C.DAT"), "a");
  EXPECT_FALSE(fs::exists(g.dir().path() / "A.DAT"));

  EXPECT_EQ(dos_unlink(g.str("sub"), &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_unlink(g.str("a.dat"), &r), 0);
  EXPECT_EQ(r, DOSERR_FILE_NOT_FOUND);
  ASSERT_EQ(dos_unlink(g.str("b.dat"), &r), 1);
  EXPECT_FALSE(fs::exists(g.dir().path() / "B.DAT"));

  // chdir only checks; relative paths still start at the game folder.
  g.dir().write("ROOT.DAT", "r");
  ASSERT_EQ(dos_chdir(g.str("sub"), &r), 1);
  uint16_t info = 0;
  EXPECT_EQ(dos_getattr(g.str("root.dat"), &info), 1);
  for (const char* bad : {"\\", "C:\\KESTROM\\VRNH", "nosub", "root.dat"}) {
    EXPECT_EQ(dos_chdir(g.str(bad), &r), 0) << bad;
    EXPECT_EQ(r, DOSERR_PATH_NOT_FOUND) << bad;
  }
}

}  // namespace

}  // namespace test_dos_dos_file
