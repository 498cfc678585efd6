// The self-test dispatcher run by the real runner, and the volumes and
// chunks tests against volume files written by the kit's own writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test.h"
#include "dos/dev_test_entries.h"
#include "dos/packed.h"
#include "dos/platform.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_chunk.h"
#include "kit/kit_dev_test.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_volume.h"

namespace test_dos_dev_test {

namespace {

using namespace kit;

// The upper tests as this test sets them; the entries come back at the end.
struct Entries {
  // The initializer runs before the constructor's body, so the old entries are saved before they
  // are cleared. The destructor puts them back, so that no test passes its fake entries on to the
  // next.
  DevTestEntries saved = dev_test_entries;
  Entries() { dev_test_entries = DevTestEntries{}; }
  ~Entries() { dev_test_entries = saved; }
};

struct DevTest : ::testing::Test {
  FakeClock clock;
  HeadlessHost host;
  AtProgramStart start{dev_test_program_start};
  Entries entries;
  void SetUp() override {
    mem_init_machine();
    platform_init();
  }
  const TempDir& dir() const { return host.game_dir(); }
  void volume(const std::string& name, const VolumeSpec& v) const { dir().write(name, volume_build(v)); }
  DevTestRun run(int id, const char* test) const { return dev_test_run(dir(), id, test); }
};

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// This checksum comes from zlib and not from the code under test, so a mistake in dev_crc32 cannot
// hide by appearing on both sides of a comparison.
uint32_t zlib_crc(const Bytes& b) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

// The size and checksum describe the bytes really delivered, which for a short chunk are fewer
// than its header promises. A status text must bring its own leading space.
std::string chunk_line(const std::string& entry, const std::string& path, int occurrence, const Bytes& data,
                       const char* status = "") {
  char line[160];
  std::snprintf(line, sizeof line, "CHUNK C.KSV %s %s %d %u %08x%s\n", entry.c_str(), path.c_str(), occurrence,
                static_cast<unsigned>(data.size()), zlib_crc(data), status);
  return line;
}

// Only entries with something to report get a line. ONE.DAT and the empty NIL.DAT are the two with
// the right bytes and appear only in the total, and neither another copy nor a missing entry
// changes the exit status from 0.
TEST_F(DevTest, VolumesInTheMissionShellReportOtherCopiesAndMissingEntriesAndEndWithZero) {
  VolumeSpec a;
  a.files = {{"ONE.DAT", "first entry"}, {"TWO.DAT", "the volume's copy"}, {"NIL.DAT", ""}};
  volume("A.KSV", a);
  // Only the flight program may use this volume: the shell does not open it.
  VolumeSpec b;
  b.flags = 0x8001;
  b.files = {{"KVONLY.DAT", "flight data"}};
  volume("B.KSV", b);
  // The file layer prefers loose files: another copy.
  dir().write("TWO.DAT", "a loose copy");

  const DevTestRun r = run(PROG_LM, "volumes");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "VOL A.KSV TWO.DAT: another copy opened\n"
            "VOL B.KSV KVONLY.DAT: not found\n"
            "volumes: 4 entries, 2 opened with the right bytes, 1 another copy, 1 not found\n");
}

// The flight program opens its volumes as its main routine does: the
// word DS:1EBCh names the exclusion text at DS:0583h (planted here).
TEST_F(DevTest, VolumesInTheFlightProgramLeaveOutTheVolumesItsExclusionTextNames) {
  // The hook does the common start-up first and then adds the text, so the program finds both in
  // place when its main routine opens the volumes.
  AtProgramStart kv{[] {
    dev_test_program_start();
    const char text[] = "SKIP";
    // sizeof counts the closing NUL too, so five bytes are planted and the text ends where it
    // should.
    for (uint16_t i = 0; i < sizeof text; ++i)
      ds_wr8(static_cast<uint16_t>(KV_VOL_EXCLUDE_TEXT + i), static_cast<uint8_t>(text[i]));
  }};
  VolumeSpec a, b;
  a.files = {{"KEPT.DAT", "kept"}};
  b.files = {{"LEFT.DAT", "left out"}};
  volume("A.KSV", a);
  // The volume's name begins with the planted text, which is what keeps it closed. Its entry is
  // still listed and counted, as not found.
  volume("SKIP1.KSV", b);
  const DevTestRun r = run(PROG_KV, "volumes");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "VOL SKIP1.KSV LEFT.DAT: not found\n"
            "volumes: 2 entries, 1 opened with the right bytes, 0 another copy, 1 not found\n");
}

TEST_F(DevTest, VolumesWithoutVolumeFilesListNothing) {
  const DevTestRun r = run(PROG_INTRO, "volumes");
  EXPECT_EQ(r.status, 0);
  // Having nothing to check is not a failure: the totals line is still printed and the status is
  // 0.
  EXPECT_EQ(r.out, "volumes: 0 entries, 0 opened with the right bytes, 0 another copy, 0 not found\n");
}

TEST_F(DevTest, ChunksDecompressEveryPackedLeafByOccurrenceAndSkipOtherCopies) {
  const Bytes d1 = sample_bytes(3000, 1), d2 = sample_bytes(700, 2), d3 = sample_bytes(90, 3);
  // A long run first, for the run-length pieces.
  Bytes runs(1200, 7);
  // The 700 bytes of d2 fill the buffer exactly from 500 to 1200. This leaves 500 equal bytes in
  // front for long runs and mixed data behind them; a longer d2 would write past the end.
  std::copy(d2.begin(), d2.end(), runs.begin() + 500);
  // Two BIN: leaves under one parent test the count of occurrences, and the three packing methods
  // all appear in one file. The INF: leaf has a packed body as well, but its path is not among
  // those tested, so no line is expected for it.
  const Bytes pic = chunk_file({chunk_box("BMP:", {chunk_leaf("INF:", packed_body(PK_STORED, 4, bytes_of("abcd"))),
                                                   chunk_leaf("BIN:", packed_body(PK_LZW, 3000, lzw_encode(d1))),
                                                   chunk_leaf("BIN:", packed_body(PK_RLE, 1200, rle_encode(runs))),
                                                   chunk_leaf("VGA:", packed_body(PK_STORED, 90, d3))})});
  const Bytes tune = chunk_file({chunk_leaf("TT3:", packed_body(PK_LZW, 700, lzw_encode(d2)))});
  // A record that runs past its parent's end: the entry is not tested.
  Bytes broken = chunk_file({chunk_leaf("TT3:", packed_body(PK_STORED, 90, d3))});
  // Taking off the last byte makes the chunk's header claim one byte more than the entry holds.
  broken.resize(broken.size() - 1);
  VolumeSpec c;
  // OTHER.TTM has a good tune in the volume but is skipped, because the loose file written below
  // is what the program would open. BROKEN.TTM and PLAIN.TXT leave no trace in the output, not
  // even in the count of skipped chunks.
  c.files = {{"PIC.BMP", text(pic)},       {"OTHER.TTM", text(tune)}, {"BROKEN.TTM", text(broken)},
             {"PLAIN.TXT", "not chunks"}, {"TUNE.TTM", text(tune)}};
  volume("C.KSV", c);
  dir().write("OTHER.TTM", "another copy");

  const DevTestRun r = run(PROG_INTRO, "chunks");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 0);
  // Occurrences are counted per path: the second BIN: is number 2, and the VGA: after it starts
  // again at 1. Three chunks from the picture and one from the tune make the four in the total.
  EXPECT_EQ(r.out, chunk_line("PIC.BMP", "BMP:BIN:", 1, d1) + chunk_line("PIC.BMP", "BMP:BIN:", 2, runs) +
                       chunk_line("PIC.BMP", "BMP:VGA:", 1, d3) +
                       "SKIP C.KSV OTHER.TTM (1 packed chunks: another copy)\n" +
                       chunk_line("TUNE.TTM", "TT3:", 1, d2) +
                       "chunks: 4 packed chunks decompressed, 0 failed or short, 1 skipped\n");
}

TEST_F(DevTest, AChunkThatDeliversFewerBytesThanItsHeaderSaysIsShortAndFailsTheTest) {
  const Bytes d = sample_bytes(64, 4);
  Bytes body = packed_body(PK_STORED, 64, d);
  // The collected size is the header's; the chunk ends 10 bytes early.
  body.resize(body.size() - 10);
  VolumeSpec c;
  c.files = {{"CUT.SNG", text(chunk_file({chunk_box("SSM:", {chunk_leaf("SNG:", body)})}))}};
  volume("C.KSV", c);
  const DevTestRun r = run(PROG_INTRO, "chunks");
  // A short chunk makes the whole run fail, unlike a skipped one, which leaves the status at 0.
  EXPECT_EQ(r.status, 1);
  const Bytes got(d.begin(), d.end() - 10);
  EXPECT_EQ(r.out, chunk_line("CUT.SNG", "SSM:SNG:", 1, got, " SHORT") +
                       "chunks: 0 packed chunks decompressed, 1 failed or short, 0 skipped\n");
}

TEST(DevTestLeaves, TheWalkCollectsKnownPathsWithBodiesOverFourBytesAndRefusesBadRecords) {
  // Only SCR:BIN: qualifies. SCR:VGA: has a body of exactly four bytes, which is not over four;
  // OVL:VGA:XXX: is not a known path; and the top-level BMP: leaf is left out too.
  const Bytes ok = chunk_file({chunk_box("SCR:", {chunk_leaf("BIN:", packed_body(PK_STORED, 9, bytes_of("123456789"))),
                                                  chunk_leaf("VGA:", bytes_of("1234"))}),
                               chunk_box("OVL:", {chunk_box("VGA:", {chunk_leaf("XXX:", bytes_of("12345"))})}),
                               chunk_leaf("BMP:", packed_body(PK_STORED, 2, bytes_of("zz")))});
  std::vector<dev_leaf> leaves;
  ASSERT_TRUE(dev_is_chunk_file(ok));
  ASSERT_TRUE(dev_chunk_leaves(ok, &leaves));
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].path, "SCR:BIN:");
  EXPECT_EQ(leaves[0].unpacked, 9u);

  // The bad records are a tag without its colon, a tag with the byte 0x7F, a header that claims
  // 100 bytes with none behind it, and a header cut off after six bytes. The 0x7F tag is written
  // as two literals because the hex escape would otherwise take in the digit 3.
  for (const Bytes& bad : {chunk_file({chunk_leaf("TT3;", bytes_of("123456"))}),
                           chunk_file({chunk_leaf("T\x7F" "3:", bytes_of("123456"))}),
                           chunk_header("TT3:", 100), Bytes{'T', 'T', '3', ':', 1, 0}}) {
    EXPECT_FALSE(dev_chunk_leaves(bad, &leaves));
    // On the first round the vector still holds the leaf found above, so this also shows that a
    // refused file clears the old result.
    EXPECT_TRUE(leaves.empty());
  }
  // Seven bytes are too few for a chunk header, which takes eight: four for the tag and four for
  // the size. The next case is long enough but has a control character in its tag.
  EXPECT_FALSE(dev_is_chunk_file(bytes_of("TT3:123")));
  EXPECT_FALSE(dev_is_chunk_file(bytes_of("T\x01T:12345")));
}

TEST(DevTestCrc, TheCrcIsZlibsOverPieces) {
  const Bytes d = sample_bytes(1000, 9);
  // The result of the first 300 bytes is passed in as the start value for the other 700, and must
  // equal the checksum of all 1000 taken at once.
  EXPECT_EQ(dev_crc32(dev_crc32(0, d.data(), 300), d.data() + 300, 700), zlib_crc(d));
  EXPECT_EQ(dev_crc32(0, nullptr, 0), 0u);
}

// The driver's start-up state and the palette tables, as the program's
// data would bring them; the tags at spare places below the variables.
void loaders_program_start() {
  dev_test_program_start();
  vga_init();
  gfx_driver_reset();
  ds_wr8(layout_var(G_gfx_bios_mode), 0xFF);
  set_blk8(DRV_HW_PRESENT, 1);
  // The tags lie 16 bytes apart. Each takes nine bytes, eight characters and a NUL, so the first
  // does not run into the second.
  constexpr uint16_t VGA_TAG = 0x3200, AMG_TAG = 0x3210;
  for (const auto& [at, tag] : {std::pair<uint16_t, const char*>{VGA_TAG, "PAL:VGA:"}, {AMG_TAG, "PAL:AMG:"}})
    for (uint16_t i = 0; i <= 8; ++i) ds_wr8(static_cast<uint16_t>(at + i), i < 8 ? static_cast<uint8_t>(tag[i]) : 0);
  // Both tables hold words, so the adapter number is doubled to get the offset. The size is 768
  // bytes: 256 colours of three components.
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_size_tab) + 2 * ADAPTER_VGA), 768);
  ds_wr16(static_cast<uint16_t>(layout_var(G_pal_tag_tab) + 2 * ADAPTER_VGA), VGA_TAG);
  ds_wr16(layout_var(G_pal_tag_amg), AMG_TAG);
}

TEST_F(DevTest, LoadersReportWhatEachLoaderBuiltAndFailWhenOneFails) {
  AtProgramStart loaders{loaders_program_start};
  Bytes vga(768);
  // The remainder keeps each value from 0 to 63, the range of a VGA palette component.
  for (size_t i = 0; i < vga.size(); ++i) vga[i] = static_cast<uint8_t>(i * 11 % 64);
  FontSpec font;
  font.kind = 2;
  font.count = 2;
  // Each glyph is 8 by 8 pixels, which at a byte per pixel makes the 64 bytes given here.
  font.glyphs = {Bytes(64, 1), Bytes(64, 2)};  // a byte per pixel
  // One buffer holds the pixels of both frames, 1200 and 120 bytes. The values run from 1 to 15
  // and avoid 0.
  Bytes px(200 * 6 + 40 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 15 + 1);
  VolumeSpec v;
  // BAD.PAL is there to fail. HID.BMP is hidden by the loose file below and NOTES.TXT has no
  // loader, so neither adds a line or a count to the output.
  v.files = {{"COL.PAL", text(pal_file(vga, {}))},
             {"BAD.PAL", "not a palette"},
             {"F.FNT", text(fnt_file(font))},
             {"TWO.BMP", text(bmp_plane_file({{200, 6}, {40, 3}}, px, HiPlane::None))},
             {"SKY.SCR", text(scr_plane_file(320, 200, Bytes(64000, 3), HiPlane::None))},
             {"HID.BMP", "hidden by a loose file"},
             {"NOTES.TXT", "skipped"}};
  volume("D.KSV", v);
  dir().write("HID.BMP", "the loose file");

  const DevTestRun r = run(PROG_LM, "loaders");
  // The one bad palette decides the status, although the remaining files load and are still
  // reported after it.
  EXPECT_EQ(r.status, 1);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", zlib_crc(vga));
  // The pattern leaves open the number in front of the palette's checksum and the kind of the
  // bitmap, and fixes everything else. Dots and brackets are escaped so that they match only
  // themselves.
  const std::regex want(std::string("gfx_init: 8\n"
                                    "PAL COL\\.PAL: [0-9a-f]{8} crc ") +
                        crc +
                        "\n"
                        "PAL BAD\\.PAL: failed\n"
                        "FNT F\\.FNT: slot 2 kind 2 w 8 h 8 first 65 count 2\n"
                        "BMP TWO\\.BMP: 2 frames, kind -?[0-9]+, 200x6\n"
                        "SCR SKY\\.SCR: loaded\n"
                        "loaders: PAL 2 \\(1 failed\\), FNT 1 \\(0 failed\\), BMP 1 \\(0 failed\\), SCR 1\n");
  EXPECT_TRUE(std::regex_match(r.out, want)) << r.out;
}

// ---- The dispatcher and the upper tests ------------------------------------------------

struct KvOnlyCase {
  int id;
  const char* test;
  const char* line;
};

TEST_F(DevTest, UpperTestsOutsideTheFlightProgramPrintTheRunLineAndEndWithFour) {
  for (const KvOnlyCase& c : {KvOnlyCase{PROG_LM, "fm", "VRNH_TEST=fm: run KV (--start 3)\n"},
                              KvOnlyCase{PROG_INTRO, "ballistics", "VRNH_TEST=ballistics: run KV (--start 3)\n"},
                              KvOnlyCase{PROG_LM, "ai", "VRNH_TEST=ai: run KV (--start 3)\n"}}) {
    // The entries are empty here, yet the run ends with a hint and not with a fatal message, so
    // the check for the right program must come before the entry is called.
    const DevTestRun r = run(c.id, c.test);
    EXPECT_TRUE(r.exited) << c.test;
    EXPECT_EQ(r.status, 4) << c.test;
    EXPECT_EQ(r.out, c.line);
  }
}

TEST_F(DevTest, UpperTestsChosenWhereTheyWouldRunAreNotPorted) {
  catch_fatal_and_exit();
  for (const auto& [id, test] : std::vector<std::pair<int, const char*>>{
           {PROG_KV, "fm"}, {PROG_KV, "ai"}, {PROG_INTRO, "missions"}}) {
    // A lambda cannot capture structured bindings in C++17, so the pair is copied into plain
    // variables first.
    const int prog = id;
    const char* name = test;
    const std::string m = fatal_message([&] { run(prog, name); });
    EXPECT_NE(m.find("is not ported"), std::string::npos) << test << ": " << m;
  }
}

// The entries are plain functions without arguments, so the result they should give has to reach
// upper_entry through a global.
int g_upper_result = 0;
int upper_entry() { return g_upper_result; }

TEST_F(DevTest, AnUpperResultIsTheStatusAndANegativeOneIsOne) {
  dev_test_entries.sim_world_b = upper_entry;
  dev_test_entries.shell_data = upper_entry;
  // Results from 0 up pass through unchanged, so 4 stays 4. Every negative one becomes 1, as both
  // -1 and -7 show.
  for (const auto& [result, status] : std::vector<std::pair<int, int>>{{0, 0}, {4, 4}, {-1, 1}, {-7, 1}}) {
    g_upper_result = result;
    EXPECT_EQ(run(PROG_KV, "ai").status, status) << result;
    EXPECT_EQ(run(PROG_LM, "missions").status, status) << result;
  }
}

TEST_F(DevTest, AVideoTestThatDeclinesLetsTheProgramRun) {
  // For the video entry -1 is not an error as it is for the entries above: it means that the test
  // declines and the program's main routine goes on.
  g_upper_result = -1;
  dev_test_entries.video = upper_entry;
  const DevTestRun r = run(PROG_INTRO, "pictures");
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, DEV_TEST_MAIN_RAN);
}

TEST_F(DevTest, NoTestOrAnUnknownNameLetsTheProgramRun) {
  // Names must match exactly: another case, a trailing space or a missing last letter all count as
  // unknown, and so do an empty and an unset name. None of them prints anything.
  for (const char* t : {static_cast<const char*>(nullptr), "", "dro", "AI", "ai ", "volume"}) {
    const DevTestRun r = run(PROG_INTRO, t);
    // Streaming a null character pointer is undefined, so the unset case gets a text of its own.
    EXPECT_FALSE(r.exited) << (t ? t : "(unset)");
    EXPECT_EQ(r.status, DEV_TEST_MAIN_RAN);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

}  // namespace test_dos_dev_test
