// The data volumes and the file layer, read from volumes that the kit's
// independent writer builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/far_heap.h"
#include "dos/rtl_stdio.h"
#include "dos/volume.h"
#include "kit/kit_enh.h"
#include "kit/kit_volume.h"

namespace test_dos_volume {

namespace {

using kit::VolFile;
using kit::VolGame;
using kit::VolGameSpec;
using kit::VolumeSpec;

VolumeSpec vol(std::vector<VolFile> files, uint16_t flags = 0xF001) {
  VolumeSpec s;
  s.flags = flags;
  s.files = std::move(files);
  return s;
}

// vol_init with the arguments each program's main routine passes.
void init_as(int id) {
  if (id == PROG_INTRO) vol_init(0, 0x4000, 1);
  if (id == PROG_LM) vol_init(0, 0x4000, 0x0FFF);
  if (id == PROG_KV) vol_init(0, 0, 0);
}

std::string digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

// Runs f; the exit code it left with through the program's error exit.
template <class F>
int error_exit(F&& f) {
  error_exit_clear();
  const auto code = kit::exit_code_of(std::forward<F>(f));
  EXPECT_TRUE(code.has_value());
  EXPECT_TRUE(error_exit_taken());
  return code.value_or(-1);
}

// Reports of the volume layer's stops, as each program prints them. The
// data segment lies above the intro's module name, which would otherwise
// fall inside its software stack.
constexpr uint16_t REPORT_DGROUP = 0x1800;

VolGameSpec reporting(int id) {
  VolGameSpec s;
  s.id = id;
  s.dgroup_para = REPORT_DGROUP;
  return s;
}

// Runs f, which must leave through the program's error exit; what it printed.
template <class F>
std::string error_report(VolGame& g, F&& f) {
  g.plant_reports();
  kit::StderrCapture err;
  EXPECT_EQ(error_exit(std::forward<F>(f)), 0);
  return err.text();
}

// The assertion report of the running program: INTRO and LM print the
// module's full name and their default text; the flight program prints
// the base name and the text it was given.
std::string assert_report(int id, uint16_t line, const std::string& kv_text = "") {
  const std::string head = kit::VOL_REPORT_HEAD;
  if (id == PROG_KV) return head + kit::VOL_REPORT_HEAD2 + "VOLS:" + std::to_string(line) + ":" + kv_text + "\n";
  return head + kit::VOL_REPORT_MODULE + ":" + std::to_string(line) + ":" + kit::VOL_REPORT_DEFAULT + "\n";
}

// ---- Name hash ----------------------------------------------------------------

TEST(VolumeHash, FollowsTheFormatAndTheKitsWriter) {
  const uint16_t zero[4] = {0, 0, 0, 0};
  // No rotation: 13 XORs of the cycled characters.
  uint8_t f[VOL_ENTRY_NAME_LEN];
  vol_basename("a", f);
  EXPECT_EQ(vol_name_hash(f, zero), 'A');  // 13 times 'A': odd
  vol_basename("DIR\\AB", f);
  EXPECT_EQ(vol_name_hash(f, zero), 'A');  // 7 A, 6 B
  vol_basename("\xC1", f);  // sign-extended
  EXPECT_EQ(vol_name_hash(f, zero), static_cast<uint16_t>(0xFFFFFFC1u % 65599u));
  // 65536..65598 become 0..62 in 16 bits.
  vol_basename("\xFF", f);
  EXPECT_EQ(vol_name_hash(f, zero), static_cast<uint16_t>(0xFFFFFFFFu % 65599u));

  const uint16_t keys[4] = {5, 31, 32 + 9, 0xFFFF};
  for (const char* name : {"COMMON.PAL", "x.bmp", "A\\B\\LONGNAME.TTM", "\x80\x81.Z", "ABCDEFGHIJKLMNOP"}) {
    vol_basename(name, f);
    EXPECT_EQ(vol_name_hash(f, keys), kit::vol_hash(name, keys)) << name;
  }
}

// ---- Opening and reading entries -------------------------------------------------

class VolumeRead : public ::testing::Test {
 protected:
  VolGame g;
  const std::string alpha = "alpha bytes 0123456789";
  const std::string beta = digits(25);
  void SetUp() override {
    g.volume("DATA1.KSV", vol({{"ALPHA.TXT", alpha}, {"beta.bin", beta}, {"EMPTY.DAT", ""}}));
    init_as(PROG_KV);
  }
};

TEST_F(VolumeRead, FindsEntriesByTheirDosNameAndReadsThem) {
  ASSERT_EQ(g.vol_count(), 1);
  EXPECT_EQ(ds_rd16(g.var(G_vol_active)), 1);
  EXPECT_EQ(g.volume_name(0), "DATA1.KSV");
  for (const char* name : {"ALPHA.TXT", "alpha.txt", "C:\\KESTROM\\VRNH\\ALPHA.TXT", "SUB\\DIR\\Alpha.Txt"}) {
    const uint16_t h = g.open(name);
    ASSERT_EQ(h, g.slot(0)) << name;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(h + SLOT_STREAM)), 0);
    EXPECT_EQ(my_filelength(h), static_cast<int32_t>(alpha.size()));
    EXPECT_EQ(g.read(h, 1, 5), "alpha");
    EXPECT_EQ(my_ftell(h), 5);
    EXPECT_EQ(g.read_chars(h), alpha.substr(5));
    EXPECT_EQ(my_feof(h), 1);
    EXPECT_EQ(my_rewind(h), 0);
    EXPECT_EQ(my_feof(h), 0);
    EXPECT_EQ(g.read(h, 1, 100), alpha) << "a read is cut at the entry's end";
    EXPECT_EQ(my_fwrite(g.str("x"), 1, 1, h), 0);
    EXPECT_EQ(my_fputc('x', h), -1);
    EXPECT_EQ(my_fclose(h), 0);
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(h + SLOT_IN_USE)), 0);
    EXPECT_EQ(ds_rd8(g.var(G_vol_open_files)), 0);
  }
  const uint16_t e = g.open("EMPTY.DAT");
  ASSERT_NE(e, 0);
  EXPECT_EQ(my_fgetc(e), -1);
  EXPECT_EQ(my_feof(e), 1);
  EXPECT_EQ(g.open("MISSING.TXT"), 0);
  EXPECT_EQ(g.open("NODOT"), 0);
  EXPECT_EQ(ds_rd16(g.var(G_vol_last_subdir)), 0);
}

TEST_F(VolumeRead, ReadsWholeItemsBeforeTheEntrysEnd) {
  const uint16_t h = g.open("BETA.BIN");
  ASSERT_NE(h, 0);
  EXPECT_EQ(g.read(h, 10, 3), beta.substr(0, 20));  // 25 bytes left: 2 items
  EXPECT_EQ(my_ftell(h), 20);
  EXPECT_EQ(g.read(h, 10, 1), "");
  EXPECT_EQ(g.read(h, 1, 10), beta.substr(20));
  EXPECT_EQ(my_fgetc(h), -1);
  // Items of FFFFh bytes: the item count drops while the 16-bit product
  // (FFFFh x n is -n in 16 bits) is more than what is left, to none.
  my_fseek(h, 5, 0);
  EXPECT_EQ(my_fread(g.str("x"), 0xFFFF, 0x8001, h), 0);
  EXPECT_EQ(my_ftell(h), 5);
  // A far read: the same cut.
  my_rewind(h);
  const far_ptr far_buf = make_far(0x3000, 0);
  for (uint32_t i = 0; i < 30; ++i) far_wr8(far_buf + i, 0xEE);
  EXPECT_EQ(my_hread(far_buf, 10, 3, h), 2);
  EXPECT_EQ(my_ftell(h), 20);
  std::string got;
  for (uint32_t i = 0; i < 30; ++i) got += static_cast<char>(far_rd8(far_buf + i));
  EXPECT_EQ(got, beta.substr(0, 20) + std::string(10, '\xEE'));
  // Reads continue where the volume's stream stands without a seek, and
  // after one into another entry.
  const uint16_t a = g.open("ALPHA.TXT");
  EXPECT_EQ(g.read(a, 1, 3), "alp");
  EXPECT_EQ(g.read(h, 1, 2), beta.substr(20, 2));
  EXPECT_EQ(g.read(a, 1, 3), "ha ");
}

TEST_F(VolumeRead, SeeksAreClampedToTheEntry) {
  const uint16_t h = g.open("BETA.BIN");
  ASSERT_NE(h, 0);
  struct Case {
    int32_t start, offset;
    uint16_t whence;
    int32_t pos;
  };
  const Case cases[] = {
      {7, 0, 2, 25},   {7, 30, 0, 25},  {7, 3, 0, 3},    {10, -3, 1, 7},  {10, 4, 1, 14},
      {10, 20, 1, 25}, {7, 3, 2, 22},   {7, 25, 2, 0},   {7, 26, 2, 0},   {7, 9, 7, 9},
      {3, -10, 1, 25},  // wraps past 0 to a large position: clamped to the size
  };
  for (const Case& c : cases) {
    my_fseek(h, c.start, 0);
    EXPECT_EQ(my_fseek(h, c.offset, c.whence), 0);
    EXPECT_EQ(my_ftell(h), c.pos) << c.start << " " << c.offset << " " << c.whence;
  }
  my_fseek(h, 12, 0);
  EXPECT_EQ(my_fgetc(h), beta[12]);
}

// ---- Where a name is found ----------------------------------------------------------

TEST(VolumeOrder, LooseFilesWinOverVolumeEntries) {
  VolGameSpec setup;
  setup.data_prefix = "DATA\\";
  VolGame g(setup);
  g.volume("V.KSV", vol({{"BARE.TXT", "in volume"}, {"PREFIX.TXT", "in volume"}, {"ONLY.TXT", "in volume"}}));
  g.file("BARE.TXT", "bare loose");
  g.file("DATA/PREFIX.TXT", "prefixed loose");
  g.file("PREFIX.TXT", "bare, after the prefix");
  init_as(PROG_LM);
  ASSERT_EQ(g.vol_count(), 1);
  const uint16_t bare = g.open("bare.txt");
  const uint16_t pre = g.open("PREFIX.TXT");
  const uint16_t only = g.open("ONLY.TXT");
  ASSERT_EQ(bare, g.slot(0));
  ASSERT_EQ(pre, g.slot(1));
  ASSERT_EQ(only, g.slot(2));
  EXPECT_NE(ds_rd16(static_cast<uint16_t>(bare + SLOT_STREAM)), 0);
  EXPECT_EQ(g.read(bare, 1, 100), "bare loose");
  EXPECT_EQ(g.read(pre, 1, 100), "prefixed loose");
  EXPECT_EQ(g.read(only, 1, 100), "in volume");
  EXPECT_EQ(ds_rd8(g.var(G_vol_open_files)), 3);
  // The stream functions of a loose file.
  EXPECT_EQ(my_filelength(bare), 10);
  EXPECT_EQ(my_fseek(bare, 5, 0), 0);
  EXPECT_EQ(my_ftell(bare), 5);
  EXPECT_EQ(my_fgetc(bare), 'l');
  EXPECT_EQ(my_rewind(bare), 0);
  EXPECT_EQ(g.read_chars(bare), "bare loose");
  EXPECT_EQ(my_feof(bare), STREAM_F_EOF);
  EXPECT_EQ(my_fclose(bare), 0);
  EXPECT_EQ(ds_rd8(g.var(G_vol_open_files)), 2);
  // A loose file is written through its slot.
  const uint16_t w = g.open("NEW.TXT", "wb");
  ASSERT_EQ(w, g.slot(0));
  EXPECT_EQ(my_fwrite(g.str("abc"), 1, 3, w), 3);
  EXPECT_EQ(my_fputc('d', w), 'd');
  EXPECT_EQ(my_fclose(w), 0);
  EXPECT_EQ(g.dir().read("DATA/NEW.TXT"), "abcd");
}

TEST(VolumeOrder, TheCurrentVolumeIsSearchedFirst) {
  VolGame g({PROG_LM});
  g.volume("A.KSV", vol({{"SAME.DAT", "from A"}}));
  g.volume("B.KSV", vol({{"SAME.DAT", "from B"}, {"ONLY.DAT", "only B"}}));
  init_as(PROG_LM);
  ASSERT_EQ(g.vol_count(), 2);
  EXPECT_EQ(g.volume_name(1), "B.KSV");
  uint16_t h = g.open("SAME.DAT");
  EXPECT_EQ(g.read(h, 1, 20), "from A");
  my_fclose(h);
  h = g.open("ONLY.DAT");
  EXPECT_EQ(g.read(h, 1, 20), "only B");
  EXPECT_EQ(g.vol_cur(), 1);
  my_fclose(h);
  h = g.open("SAME.DAT");
  EXPECT_EQ(g.read(h, 1, 20), "from B");
  // One volume stream at a time: A's was closed when B was selected.
  EXPECT_EQ(g.volume_stream(0), 0);
  EXPECT_NE(g.volume_stream(1), 0);
}

TEST(VolumeOrder, AHashCollisionEndsTheSearchOfItsVolume) {
  VolGame g({PROG_LM});
  VolumeSpec a = vol({});
  const std::string other = kit::vol_colliding_name("TARGET.DAT", a.keys);
  a.files = {{other, "the other"}, {"TARGET.DAT", "behind the collision"}};
  g.volume("A.KSV", a);
  g.volume("B.KSV", vol({{"TARGET.DAT", "from B"}}));
  init_as(PROG_LM);
  const uint16_t h = g.open("TARGET.DAT");
  ASSERT_NE(h, 0);
  EXPECT_EQ(g.read(h, 1, 30), "from B");
  my_fclose(h);
  EXPECT_EQ(g.read(g.open(other), 1, 30), "the other");
}

TEST(VolumeOrder, ExtensionFolderIsTheLastPlace) {
  VolGame g({PROG_LM});
  g.volume("A.KSV", vol({{"IN.DAT", "x"}}));
  g.file("BMP/X.BMP", "folder x");
  g.file("BMP/DIR/Y.BMP", "folder y");
  init_as(PROG_LM);
  uint16_t h = g.open("X.BMP");
  ASSERT_NE(h, 0);
  EXPECT_NE(ds_rd16(static_cast<uint16_t>(h + SLOT_STREAM)), 0);
  EXPECT_EQ(g.read(h, 1, 30), "folder x");
  EXPECT_EQ(g.prog().str_at(ds_rd16(g.var(G_vol_last_subdir))), "BMP\\X.BMP");
  h = g.open("DIR\\Y.BMP");
  EXPECT_EQ(g.read(h, 1, 30), "folder y");
  EXPECT_EQ(g.prog().str_at(g.var(G_vol_subdir_buf)), "BMP\\DIR\\Y.BMP");
  // A path longer than the folder buffer is not tried.
  const std::string long_name = std::string(56, 'L') + ".BMP";
  g.file("BMP/" + long_name, "long");
  EXPECT_EQ(g.open(long_name), 0);
}

TEST(VolumeOrder, FlightProgramSortsItsVolumeNames) {
  VolGame g({PROG_KV});
  for (const char* n : {"M1.KSV", "M2.KSV", "SIM1.KSV", "COMMON1.KSV"}) g.volume(n, vol({{"X.DAT", n}}));
  init_as(PROG_KV);
  ASSERT_EQ(g.vol_count(), 4);
  EXPECT_EQ(g.volume_name(0), "M2.KSV");
  EXPECT_EQ(g.volume_name(1), "M1.KSV");
  EXPECT_EQ(g.volume_name(2), "COMMON1.KSV");
  EXPECT_EQ(g.volume_name(3), "SIM1.KSV");
  EXPECT_EQ(g.read(g.open("X.DAT"), 1, 20), "M2.KSV");
}

TEST(VolumeOrder, FlightProgramDropsNamesWithItsExclusionText) {
  VolGame g({PROG_KV});
  for (const char* n : {"M1.KSV", "sim1.ksv", "SIM2.KSV", "COMMON1.KSV"}) g.volume(n, vol({{"X.DAT", n}}));
  ds_wr16(KV_VOL_EXCLUDE, g.str("sim"));
  init_as(PROG_KV);
  ASSERT_EQ(g.vol_count(), 2);
  EXPECT_EQ(g.volume_name(0), "M1.KSV");
  EXPECT_EQ(g.volume_name(1), "COMMON1.KSV");
  EXPECT_EQ(g.prog().str_at(ds_rd16(KV_VOL_EXCLUDE)), "sim") << "the program's text is left alone";
}

TEST(VolumeOrder, NameComparison) {
  VolGame g;
  struct Case {
    const char *a, *b;
    int sign;
  };
  const Case cases[] = {{"M1", "A9", -1}, {"A9", "M1", 1},  {"M1", "M2", 1}, {"M2", "M1", -1}, {"M", "MA", 1},
                        {"A", "B", -1},   {"SIM", "SI", 1}, {"X", "X", 0},   {"\xC0", "A", 1}};
  for (const Case& c : cases) {
    const int r = vol_name_cmp(g.str(c.a), g.str(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

// ---- Which volumes a program opens -----------------------------------------------

TEST(VolumeSelect, MasksOfThePrograms) {
  struct Case {
    int id;
    uint16_t flags;
    int16_t opened;
  };
  const Case cases[] = {{PROG_INTRO, 0x4001, 1}, {PROG_LM, 0x4010, 1}, {PROG_KV, 0x4001, 0}, {PROG_KV, 0x4010, 0},
                        {PROG_KV, 0x8001, 1},    {PROG_INTRO, 0x4000, 0}, {PROG_LM, 0x0FFF, 0}};
  for (const Case& c : cases) {
    VolGame g({c.id});
    g.volume("V.KSV", vol({{"X.DAT", "x"}}, c.flags));
    init_as(c.id);
    EXPECT_EQ(g.vol_count(), c.opened) << c.id << " " << c.flags;
  }
  VolGame g({PROG_INTRO});
  g.volume("V.KSV", vol({{"X.DAT", "x"}}, 0x2001));
  vol_init(0, 0, 0);  // no mask given: 2001h in the intro
  EXPECT_EQ(g.vol_count(), 1);
}

TEST(VolumeSelect, AtMostTenVolumes) {
  for (int id : {PROG_LM, PROG_KV}) {
    VolGame g({id});
    for (int i = 0; i < 12; ++i) {
      const std::string n = "V" + std::string(1, static_cast<char>('A' + i)) + ".KSV";
      g.volume(n, vol({{"X" + std::to_string(i) + ".DAT", n}}));
    }
    init_as(id);
    ASSERT_EQ(g.vol_count(), 10);
    EXPECT_EQ(g.volume_name(9), "VJ.KSV");
    EXPECT_EQ(g.open("X10.DAT"), 0);
  }
  // The flight program counts only names that pass its exclusion text.
  VolGame g({PROG_KV});
  for (int i = 0; i < 12; ++i) g.volume("V" + std::string(1, static_cast<char>('A' + i)) + ".KSV", vol({{"X.DAT", "x"}}));
  g.volume("VAX.KSV", vol({{"X.DAT", "x"}}));
  ds_wr16(KV_VOL_EXCLUDE, g.str("X"));
  init_as(PROG_KV);
  ASSERT_EQ(g.vol_count(), 10);
  EXPECT_EQ(g.volume_name(1), "VB.KSV");
  EXPECT_EQ(g.volume_name(9), "VJ.KSV");
}

TEST(VolumeSelect, SlotLimits) {
  for (int id : {PROG_INTRO, PROG_KV}) {
    VolGame g({id});
    VolumeSpec s = vol({});
    for (int i = 0; i < 11; ++i) s.files.push_back({"F" + std::to_string(i) + ".DAT", "f"});
    g.volume("V.KSV", s);
    init_as(id);
    const int slots = id == PROG_KV ? VOL_SLOTS_KV : VOL_SLOTS;
    std::vector<uint16_t> open;
    for (int i = 0; i < slots; ++i) open.push_back(g.open("F" + std::to_string(i) + ".DAT"));
    for (int i = 0; i < slots; ++i) EXPECT_EQ(open[static_cast<size_t>(i)], g.slot(i));
    EXPECT_EQ(g.open("F10.DAT"), 0) << "all slots busy";
    my_fclose(open[1]);
    EXPECT_EQ(g.open("F10.DAT"), g.slot(1));
    // A value that is no slot in use is taken as a stream.
    EXPECT_EQ(vol_rec_of(static_cast<uint16_t>(g.slot(0) + 1)), 0);
    EXPECT_EQ(vol_rec_of(g.slot(slots)), 0);
  }
}

// ---- Without volumes: the handle is the stream ------------------------------------------

TEST(VolumeNone, HandlesAreStreams) {
  VolGame g;
  g.file("LOOSE.DAT", "loose file");
  init_as(PROG_KV);
  EXPECT_EQ(g.vol_count(), 0);
  EXPECT_EQ(ds_rd16(g.var(G_vol_active)), 0);
  const uint16_t h = g.open("LOOSE.DAT");
  ASSERT_EQ(h, stream_at(STREAM_FIRST_FREE));
  EXPECT_EQ(my_filelength(h), 10);
  EXPECT_EQ(g.read(h, 1, 5), "loose");
  EXPECT_EQ(my_ftell(h), 5);
  EXPECT_EQ(my_fseek(h, -4, 2), 0);
  EXPECT_EQ(g.read_chars(h), "file");
  EXPECT_EQ(my_feof(h), STREAM_F_EOF);
  const far_ptr far_buf = make_far(0x3000, 0);
  my_rewind(h);
  EXPECT_EQ(my_hread(far_buf, 2, 5, h), 5);
  EXPECT_EQ(far_rd8(far_buf + 9), 'e');
  EXPECT_EQ(my_hread(far_buf, 1, 1, h), 0) << "nothing left";
  EXPECT_EQ(my_fclose(h), 0);
  EXPECT_EQ(g.open("MISSING.DAT"), 0);
}

// ---- Loose files: the data prefix's road ----------------------------------------------

// The data prefix's road is tried only when prefix + name and the
// terminator fit the layer's 80-byte temporary: a path of 79 bytes opens
// the file under the prefix; one of 80 or 81 bytes is not tried there and
// the bare name answers. The check of a loose file takes the same roads:
// the file under the prefix is one the name may reach only at 79 bytes.
TEST(VolumeLoose, TheDataPrefixIsTriedWhenItsPathFitsEightyBytes) {
  const std::string prefix = "C:\\KESTROM\\VRNH\\P\\";  // 18 bytes, the folder P of the game folder
  for (const size_t path : {79u, 80u, 81u}) {
    SCOPED_TRACE(path);
    VolGame g({.data_prefix = prefix});
    const std::string name = std::string(path - prefix.size() - 4, 'N') + ".DAT";
    ASSERT_EQ(prefix.size() + name.size(), path);
    g.file("P/" + name, "under the prefix");
    g.file(name, "bare");
    init_as(PROG_KV);
    ASSERT_EQ(g.vol_count(), 0);
    const bool fits = path == 79;
    const uint16_t h = g.open(name);
    ASSERT_NE(h, 0);
    EXPECT_EQ(g.read(h, 1, 100), fits ? "under the prefix" : "bare");
    const uint16_t under = g.open("P\\" + name), bare = g.open("C:\\KESTROM\\VRNH\\" + name);
    ASSERT_EQ(g.read(under, 1, 100), "under the prefix");
    ASSERT_EQ(g.read(bare, 1, 100), "bare");
    EXPECT_EQ(vol_real_file_is(g.str(name), under), fits);
    EXPECT_TRUE(vol_real_file_is(g.str(name), bare));
  }
}

// ---- A read that fails -------------------------------------------------------------------

// A read of an entry that fails (the disk stops answering at the read that
// refills the volume stream's buffer) is no end of the entry and moves its
// position as the layer's readers do: my_fgetc and my_fread by what they
// read, nothing; my_hread by the count asked. The disk answering again,
// the next read gives the entry's bytes from that position. my_hread reads
// around the stream's buffer and leaves the stream usable: its next read
// is on the same stream, whose position the volume's follows. A buffered
// read that failed leaves the run-time stream failing (as the DOS
// library's did) until the volume's stream is opened anew, here by a read
// of another volume's entry in between.
TEST(VolumeFailedRead, TheNextReadGivesTheBytesAtTheEntrysPosition) {
  std::string entry(1200, '\0');
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = static_cast<char>(i * 7 + 3);
  // The stream reads 512 bytes from the entry's 17-byte header: the first
  // 495 bytes of the entry come in the open's own read.
  constexpr size_t FIRST = 512 - VOL_ENTRY_HDR;
  struct Case {
    const char* what;
    std::function<int32_t(VolGame&, uint16_t)> fail;  // the read that fails: what it gives
    int32_t gives;
    size_t next;       // where the next read starts in the entry
    bool same_stream;  // the next read is on the same stream
  };
  const Case cases[] = {
      {"my_fgetc", [](VolGame&, uint16_t h) { return int32_t{my_fgetc(h)}; }, -1, FIRST, false},
      {"my_fread", [](VolGame& g, uint16_t h) { return static_cast<int32_t>(g.read(h, 1, 10).size()); }, 0, FIRST,
       false},
      {"my_hread", [](VolGame&, uint16_t h) { return int32_t{my_hread(make_far(0x3000, 0), 1, 10, h)}; }, 0,
       FIRST + 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VolGame g;
    g.volume("A.KSV", vol({{"OTHER.DAT", "other volume"}}));
    g.volume("V.KSV", vol({{"X.DAT", "x"}, {"E.DAT", entry}}));
    init_as(PROG_KV);
    ASSERT_EQ(g.vol_count(), 2);
    const uint16_t h = g.open("E.DAT");
    ASSERT_NE(h, 0);
    ASSERT_EQ(g.read(h, 1, FIRST), entry.substr(0, FIRST));
    {
      const kit::ServeReads none(0);
      EXPECT_EQ(c.fail(g, h), c.gives);
    }
    EXPECT_EQ(my_ftell(h), static_cast<int32_t>(c.next));
    EXPECT_EQ(my_feof(h), 0);
    if (!c.same_stream) {
      EXPECT_EQ(my_fgetc(h), -1);  // the stream still failing
      EXPECT_EQ(my_feof(h), 0);
      const uint16_t other = g.open("OTHER.DAT");
      ASSERT_EQ(g.read(other, 1, 100), "other volume");
      my_fclose(other);
    }
    EXPECT_EQ(g.read(h, 1, 20), entry.substr(c.next, 20));
    EXPECT_EQ(my_fgetc(h), static_cast<uint8_t>(entry[c.next + 20]));
  }
}

// ---- Start, end and the critical-error handler -------------------------------------------

TEST(VolumeLife, InitHooksInterrupt24hAndShutdownUndoesEverything) {
  VolGame g;
  g.volume("V1.KSV", vol({{"X.DAT", "x"}}, 0x8001));
  g.volume("V2.KSV", vol({{"Y.DAT", "y"}}, 0x8001));
  const uint32_t old_vector = 0x1234'5678;
  lin_wr32(IVT_INT24, old_vector);
  const uint16_t largest = dos_mem_largest();
  init_as(PROG_KV);
  ASSERT_EQ(g.vol_count(), 2);
  EXPECT_EQ(lin_rd32(IVT_INT24), codeptr_far_shared(F_vol_int24));
  EXPECT_EQ(ds_rd32(g.var(G_vol_old_int24)), old_vector);
  EXPECT_LT(dos_mem_largest(), largest);
  init_as(PROG_KV);  // once only
  EXPECT_EQ(g.vol_count(), 2);
  vol_shutdown();
  EXPECT_EQ(lin_rd32(IVT_INT24), old_vector);
  EXPECT_EQ(g.vol_count(), 0);
  EXPECT_EQ(ds_rd32(g.var(G_vol_table)), 0u);
  EXPECT_EQ(ds_rd8(g.var(G_vol_inited)), 0);
  EXPECT_EQ(dos_mem_largest(), largest);
}

TEST(VolumeLife, CriticalErrorHandler) {
  VolGame g;
  ds_wr8(g.var(G_vol_in_open), 1);
  EXPECT_EQ(vol_int24(), 3);
  EXPECT_EQ(ds_rd8(g.var(G_vol_crit_error)), 1);
  EXPECT_EQ(ds_rd8(g.var(G_vol_reopen_flag)), 1);
  ds_wr8(g.var(G_vol_in_open), 0);
  EXPECT_EQ(vol_int24(), 1);
  // Registered: as the running program's shared routine, and the flight
  // program's comparison at its address.
  const uint32_t kv_int24 = layout_kv.fn_far[F_vol_int24];
  EXPECT_NE(codeptr_lookup_near(far_seg(kv_int24), far_off(kv_int24)), nullptr);
  EXPECT_NE(codeptr_lookup_near(0, 0x0FDE), nullptr);
}

TEST(VolumeLife, FeaturesNotCarriedOutStop) {
  VolGame g;
  g.volume("V.KSV", vol({{"X.DAT", "x"}}));
  EXPECT_EQ(kit::fatal_message([] { vol_init(1, 0, 0); }), VOL_MSG_SET_LOG);
  init_as(PROG_KV);
  EXPECT_EQ(kit::fatal_message([&] { g.open("DIR\\"); }), VOL_MSG_EMPTY_NAME);
  ds_wr16(g.var(G_vol_log), 1);
  EXPECT_EQ(kit::fatal_message([&] { g.open("X.DAT"); }), VOL_MSG_FOPEN_LOG);
}

TEST(VolumeLife, AVolumeThatCannotBeOpenedAgainEndsTheProgram) {
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    VolGame g(reporting(id));
    g.volume("A.KSV", vol({{"X.DAT", "x"}}));
    init_as(id);
    ASSERT_EQ(g.vol_count(), 1);
    std::filesystem::remove(g.dir().path() / "A.KSV");
    // INTRO and LM through fatal_error with their own format, KV's line 993.
    EXPECT_EQ(error_report(g, [&] { g.open("X.DAT"); }),
              id == PROG_KV ? assert_report(id, 993, "A.KSV") : std::string("no A.KSV\n"))
        << id;
  }
}

// ---- Damaged volumes -----------------------------------------------------------------

TEST(VolumeDamage, IntroAndShellSkipWhatTheyCannotUse) {
  VolGame g({PROG_LM});
  VolumeSpec bad_magic = vol({{"A.DAT", "a"}});
  bad_magic.magic = "Kestrom Volume Fil";
  g.volume("A.KSV", bad_magic);
  VolumeSpec empty = vol({});
  g.volume("B.KSV", empty);
  g.file("C.KSV", std::string("Kestrom Volume File\0\0\x01\xF0", 24));  // ends inside its keys
  g.file("D.KSV", "");
  g.volume("E.KSV", vol({{"E.DAT", "e"}}));
  init_as(PROG_LM);
  ASSERT_EQ(g.vol_count(), 1);
  EXPECT_EQ(g.volume_name(0), "E.KSV");
}

TEST(VolumeDamage, FlightProgramStopsForABadVolume) {
  VolGame g(reporting(PROG_KV));
  VolumeSpec bad = vol({{"A.DAT", "a"}});
  bad.magic = "Another File";
  g.volume("A.KSV", bad);
  EXPECT_EQ(error_report(g, [] { init_as(PROG_KV); }), assert_report(PROG_KV, 705, "A.KSV"));
}

TEST(VolumeDamage, AnIndexThatCannotBeReadStopsEveryProgram) {
  // The index ends before its count of entries.
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    VolGame g(reporting(id));
    VolumeSpec s = vol({{"A.DAT", "a"}, {"B.DAT", "b"}});
    s.count = 200;
    std::string bytes = kit::volume_build(s);
    bytes.resize(36 + 4 * 50);
    g.file("A.KSV", bytes);
    const uint16_t line = id == PROG_INTRO ? 722 : id == PROG_LM ? 918 : 705;
    EXPECT_EQ(error_report(g, [&] { init_as(id); }), assert_report(id, line, "A.KSV")) << id;
  }
}

TEST(VolumeDamage, AnIndexWithoutRoomStopsEveryProgram) {
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    VolGame g(reporting(id));
    VolumeSpec s = vol({{"A.DAT", "a"}});
    s.count = 0xFFFF;  // 256 KiB of index
    g.volume("A.KSV", s);
    // Leave less than that in the arena.
    const far_ptr hog = dos_alloc(dos_alloc(DOS_ALLOC_QUERY, 0, 0) - 0x10000, 0, 0);
    ASSERT_NE(hog, 0u);
    // The vectors (but for the hooked INT 24h) are left alone.
    std::vector<uint8_t> vectors(mem, mem + 0x400);
    const uint16_t line = id == PROG_INTRO ? 721 : id == PROG_LM ? 917 : 705;
    EXPECT_EQ(error_report(g, [&] { init_as(id); }), assert_report(id, line, "A.KSV")) << id;
    std::vector<uint8_t> after(mem, mem + 0x400);
    for (uint32_t i = IVT_INT24; i < IVT_INT24 + 4; ++i) vectors[i] = after[i] = 0;
    EXPECT_TRUE(after == vectors) << id;
    dos_free(hog);
  }
}

TEST(VolumeDamage, NoRoomForTheVolumeTableStopsEveryProgram) {
  for (int id : {PROG_INTRO, PROG_LM, PROG_KV}) {
    VolGame g(reporting(id));
    g.volume("A.KSV", vol({{"A.DAT", "a"}}));
    const far_ptr hog = dos_alloc(dos_alloc(DOS_ALLOC_QUERY, 0, 0), 0, 0);
    ASSERT_NE(hog, 0u);
    const uint16_t line = id == PROG_INTRO ? 773 : id == PROG_LM ? 969 : 705;
    EXPECT_EQ(error_report(g, [&] { init_as(id); }), assert_report(id, line, "A.KSV")) << id;
    dos_free(hog);
  }
}

TEST(VolumeDamage, EntriesOutsideTheFileAreNotFound) {
  VolGame g({PROG_LM});
  std::string bytes = kit::volume_build(vol({{"A.DAT", "a"}, {"B.DAT", "b"}, {"C.DAT", "c"}}));
  bytes[36 + 4 + 2] = '\xFF';  // B's distance: far past the end, and C's with it
  bytes[36 + 4 + 3] = '\xFF';
  g.file("A.KSV", bytes);
  // 65535 entries of distance 0FFFFh; only the last has the name's hash:
  // its header would lie past 4 GiB.
  VolumeSpec z = vol({});
  z.count = 0xFFFF;
  const uint16_t target = kit::vol_hash("FAR.DAT", z.keys);
  std::string index;
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    const uint16_t h = i == 0xFFFE ? target : static_cast<uint16_t>(target + 1);
    index += {static_cast<char>(h & 0xFF), static_cast<char>(h >> 8), '\xFF', '\xFF'};
  }
  g.file("Z.KSV", kit::volume_build(z) + index);
  init_as(PROG_LM);
  ASSERT_EQ(g.vol_count(), 2);
  EXPECT_EQ(g.read(g.open("A.DAT"), 1, 9), "a");
  EXPECT_EQ(g.open("B.DAT"), 0);
  EXPECT_EQ(g.open("C.DAT"), 0);
  EXPECT_EQ(g.open("FAR.DAT"), 0);
  EXPECT_EQ(ds_rd8(g.var(G_vol_open_files)), 1);
}

TEST(VolumeDamage, StoredSizesAreCheckedBeforeUse) {
  VolGame g({PROG_LM});
  VolumeSpec s = vol({{"NEG.DAT", "negative"}, {"BIG.DAT", "short"}});
  s.files[0].stored_size = -5;
  s.files[1].stored_size = 1000;  // more than the file holds
  g.volume("A.KSV", s);
  init_as(PROG_LM);
  const uint16_t neg = g.open("NEG.DAT");
  ASSERT_NE(neg, 0);
  EXPECT_EQ(g.read(neg, 1, 4), "");
  EXPECT_EQ(my_fgetc(neg), -1);
  EXPECT_EQ(my_feof(neg), 1);
  my_fseek(neg, 3, 0);
  EXPECT_EQ(g.read(neg, 1, 4), "");
  const uint16_t big = g.open("BIG.DAT");
  ASSERT_NE(big, 0);
  EXPECT_EQ(g.read(big, 1, 100), std::string("short\0\0", 7)) << "to the end of the file";
  EXPECT_EQ(my_hread(make_far(0x3000, 0), 1, 100, big), 0) << "a far read of bytes the file lacks";
  EXPECT_EQ(my_fgetc(big), -1);
  my_fseek(big, 2, 0);
  EXPECT_EQ(g.read(big, 1, 2), "or") << "the volume's position follows the short reads";
}

}  // namespace

}  // namespace test_dos_volume
