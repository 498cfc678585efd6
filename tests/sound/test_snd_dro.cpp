// The DRO self-test: directory and banks, the DRO reader, index lines,
// comparison and report lines, stop reasons, and the whole run in the game
// program.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/kit.h"
#include "kit/kit_dro.h"
#include "kit/kit_player.h"
#include "sound/snd_player.h"
#include "sound/snd_test.h"

namespace test_sound_snd_dro {

namespace {

using kit::Bytes;
using kit::DroWrite;

// Converts player ticks to whole milliseconds, rounding to nearest: tick 17 is 287.29 and gives
// 287, tick 105 is 1774.43 and gives 1774. Both the reference files and the expected report lines
// depend on this rounding.
uint32_t at_tick(int t) { return static_cast<uint32_t>(std::floor(t * 16.89934980581336 + 0.5)); }

// The track header already takes the first body byte, so the loop appends from the second. The
// body must not be empty, because that first byte is read unconditionally.
Bytes with_body(uint8_t chan, std::initializer_list<int> body) {
  Bytes b = kit::track_header(chan, 1, 0, 127, 64, static_cast<uint8_t>(*body.begin()));
  for (auto it = body.begin() + 1; it != body.end(); ++it)
    b.push_back(static_cast<uint8_t>(*it));
  return b;
}

// The resource as the player reads it: 84h, no extra header, the list.
Bytes snd_file(const std::vector<Bytes>& tracks) {
  Bytes b = {0x84, 0};
  const Bytes l = kit::device_list(tracks);
  b.insert(b.end(), l.begin(), l.end());
  return b;
}

// Two channels: channel 0 plays note 60 at tick 1 for 16 ticks, channel 1
// note 64 at tick 3 for 8 ticks.
Bytes song() {
  // A body alternates delays and events. A delay of 0 before the first event lands on tick 1, so
  // channel 1 with its delay of 2 starts on tick 3. The note-offs follow 10h = 16 and 8 ticks
  // later, on ticks 17 and 11.
  return snd_file({with_body(0, {0x00, 0x90, 60, 0x7F, 0x10, 0x80, 60, 0x00, 0x00, 0xFC}),
                   with_body(1, {0x02, 0x90, 64, 0x7F, 0x08, 0x80, 64, 0x00, 0x00, 0xFC})});
}

// The song's writes by the driver's rules on the kit image with the default
// patch 0 (FM: carrier level only; total level 10, so level 63 gives 10).
std::vector<DroWrite> song_writes() {
  std::vector<DroWrite> w;
  for (auto [r, v] : kit::reset_writes(true))
    w.push_back({0, r, v});
  auto patch = [&](uint32_t ms, int voice) {
    // Operators are numbered in groups of six, three modulators and then their three carriers.
    // Voice 0 uses operators 0 and 3, voice 1 uses 1 and 4, and voice 3 would start the next group
    // with 6 and 9.
    const int mod = (voice / 3) * 6 + voice % 3, rm = kit::opl_op_offset(mod), rc = kit::opl_op_offset(mod + 3);
    for (auto [r, v] : std::vector<std::pair<int, int>>{
             {0xBD, 0}, {0x08, 0}, {0x40 + rm, 10}, {0xC0 + voice, 0}, {0x60 + rm, 0xF4}, {0x80 + rm, 0x25},
             {0x20 + rm, 0x21}, {0xE0 + rm, 0}, {0xBD, 0}, {0x08, 0}, {0x40 + rc, 10}, {0x60 + rc, 0xF4},
             {0x80 + rc, 0x25}, {0x20 + rc, 0x21}, {0xE0 + rc, 0}})
      w.push_back({ms, r, v});
  };
  auto key = [&](uint32_t ms, int voice, int note, bool on) {
    // The pitch table has four steps to a note number, so note 60 is step 240.
    const auto [block, f] = kit::opl_step_block_fnum(note * 4);
    w.push_back({ms, 0xA0 + voice, f & 0xFF});
    // Register B0h holds key-on in bit 5, the block in bits 2 to 4 and the top two bits of the
    // frequency number. Shifting 8 | block left by 2 puts key-on at 20h. A note-off repeats the
    // pitch and clears just that bit.
    w.push_back({ms, 0xB0 + voice, (((on ? 8 : 0) | block) << 2 | f >> 8) & 0xFF});
    w.push_back({ms, 0x40 + kit::opl_op_offset((voice / 3) * 6 + voice % 3 + 3), 10});
  };
  // A voice gets its patch right before its first note. The calls follow time and not channel, so
  // the note on voice 1 ends before the one on voice 0.
  patch(at_tick(1), 0);
  key(at_tick(1), 0, 60, true);
  patch(at_tick(3), 1);
  key(at_tick(3), 1, 64, true);
  key(at_tick(11), 1, 64, false);
  key(at_tick(17), 0, 60, false);
  return w;
}

// Ends at tick 17, then 88 release ticks.
constexpr int SONG_TICKS = 17 + 88;

// The player's state is global, so it is reset both before and after a test. The environment
// points the self-test at a temporary directory, and verbose output is turned off so that a
// setting from outside can't change the text compared.
struct DroTest : ::testing::Test {
  kit::DroDir d;
  void SetUp() override {
    player_test_reset();
    kit::setenv_for_test("VRNH_DRO_DIR", d.dir().str().c_str());
    kit::setenv_for_test("VRNH_TEST_VERBOSE", nullptr);
    d.bank("SXCODE", kit::adl_image(), kit::patch_file(kit::patch_bank({kit::Patch{}}), 3));
  }
  void TearDown() override { player_test_reset(); }
  // The capture must exist while the self-test runs; its text is taken afterwards, together with
  // the exit status.
  std::pair<int, std::string> run() {
    kit::StdoutCapture out;
    const int status = snd_test_dro();
    return {status, out.text()};
  }
  // SetUp makes the SXCODE bank and no other. SHELL and TTD share it, while SIM and SIM1 need SX
  // and SX1 and so are reported as missing in these runs.
  static std::string tail(int identical, int tested, const std::string& shell_line) {
    return shell_line + "SIM: driver/patch of SX missing\nSIM1: driver/patch of SX1 missing\n" +
           "VRNH_TEST=dro: " + std::to_string(identical) + "/" + std::to_string(tested) +
           " sounds identical to the reference DROs\n";
  }
};

// The song ends on tick 17, but its reference length is that of tick 105, 1774 ms. If the 88
// release ticks were left out of the length, the writes would still match and the sound would fail
// on length alone.
TEST_F(DroTest, IdenticalSongCountsReleaseTicksInLength) {
  d.sound("SHELL", 7, "song", song(), kit::dro_file(song_writes(), at_tick(SONG_TICKS)));
  d.index(kit::dro_index_text("SHELL", 7, "song", 5, 0));
  // With this variable set, the report is expected to hold a line for a sound that matches, not
  // just the counts.
  kit::setenv_for_test("VRNH_TEST_VERBOSE", "");
  const auto [status, out] = run();
  EXPECT_EQ(status, 0);
  const size_t n = song_writes().size();
  char ok[160];
  std::snprintf(ok, sizeof ok, "  SHELL     7 song       OK: %zu writes (ref %zu), 1774 ms (ref 1774), stop end\n", n, n);
  EXPECT_EQ(out, tail(1, 1, std::string(ok) + "SHELL (SXCODE): 1/1 sounds identical\nTTD   (SXCODE): 0/0 sounds identical\n"));
}

TEST_F(DroTest, FirstDifferenceReported) {
  auto w = song_writes();
  const size_t i = w.size() - 1;
  // The last write is the carrier level of voice 0 at note-off: register 43h, value 0Ah, on tick
  // 17 = 287 ms. Flipping bit 0 makes the reference 0Bh. Write numbers in the report start at 0,
  // so the last of 218 is 217.
  w[i].value ^= 1;
  d.sound("SHELL", 7, "song", song(), kit::dro_file(w, at_tick(SONG_TICKS)));
  d.index(kit::dro_index_text("SHELL", 7, "song", 5, 0));
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  char line[300];
  std::snprintf(line, sizeof line,
                "  SHELL     7 song       MISMATCH: %zu writes (ref %zu), 1774 ms (ref 1774), stop end; first "
                "difference at write %zu: 287 ms 43=0A, ref 287 ms 43=0B\n",
                w.size(), w.size(), i);
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_NE(out.find("SHELL (SXCODE): 0/1 sounds identical\n"), std::string::npos);
}

// The writes are the same and the reference is one millisecond longer. That is enough for a
// mismatch, and since no write differs the line ends after the stop reason.
TEST_F(DroTest, LengthOffByOneIsMismatchWithoutNote) {
  d.sound("SHELL", 7, "song", song(), kit::dro_file(song_writes(), at_tick(SONG_TICKS) + 1));
  d.index(kit::dro_index_text("SHELL", 7, "song", 5, 0));
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("MISMATCH: 218 writes (ref 218), 1774 ms (ref 1775), stop end\n"), std::string::npos) << out;  // 176 reset, 2 x 15 patch, 4 x 3 key
}

TEST_F(DroTest, MissingBadAndRefusedFiles) {
  // The file loses half of its last pair, so it is shorter than its pair count says. The 25-byte
  // file is one byte shorter than the header itself.
  Bytes short_pairs = kit::dro_file(song_writes(), 1);
  short_pairs.pop_back();
  d.sound("SHELL", 1, "short", song(), short_pairs);
  d.sound("SHELL", 2, "tiny", song(), Bytes(25, 0));
  // A name of "-" leaves the name out of the path, giving 0003.snd. At 8001h bytes the sound is
  // refused for its size before its reference is compared.
  d.sound("SHELL", 3, "-", Bytes(0x8001, 0), kit::dro_file({}, 0));
  // A name with ../ is put into the path unchanged and simply isn't found. The last line has too
  // few fields and is skipped, so five sounds are counted and not six.
  d.index(kit::dro_index_text("SHELL", 1, "short", 5, 0) + kit::dro_index_text("SHELL", 2, "tiny", 5, 0) +
          kit::dro_index_text("SHELL", 3, "-", 5, 0) + kit::dro_index_text("SHELL", 4, "gone", 5, 0) +
          kit::dro_index_text("SHELL", 5, "../x", 5, 0) + "SHELL 1 2\n");
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  const std::string dir = d.dir().str();
  EXPECT_NE(out.find("  " + dir + "/SHELL/0001_short.dro: bad DRO\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  " + dir + "/SHELL/0002_tiny.dro: bad DRO\n"), std::string::npos);
  EXPECT_NE(out.find("  SHELL: too large " + dir + "/SHELL/0003.snd\n"), std::string::npos);
  EXPECT_NE(out.find("  SHELL: missing " + dir + "/SHELL/0004_gone.snd\n"), std::string::npos);
  EXPECT_NE(out.find("  SHELL: missing " + dir + "/SHELL/0005_../x.snd\n"), std::string::npos);
  EXPECT_NE(out.find("SHELL (SXCODE): 0/5 sounds identical\n"), std::string::npos);
}

// SHELL and TTD both use this bank, so both are reported and neither gets a count line. A run in
// which nothing was tested ends with status 1 even though no sound differed.
TEST_F(DroTest, DriverTooLargeSkipsBank) {
  d.bank("SXCODE", Bytes(0x3001, 0), kit::patch_file(kit::patch_bank({})));
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "SHELL: driver/patch of SXCODE too large\nTTD: driver/patch of SXCODE too large\n"
                 "SIM: driver/patch of SX missing\nSIM1: driver/patch of SX1 missing\n"
                 "VRNH_TEST=dro: 0/0 sounds identical to the reference DROs\n");
}

// An index without entries also counts as failure, with 0/0 and status 1. When the index itself
// can't be found, the message goes to standard error.
TEST_F(DroTest, EmptyIndexAndNoDirectory) {
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, tail(0, 0, "SHELL (SXCODE): 0/0 sounds identical\nTTD   (SXCODE): 0/0 sounds identical\n"));
  kit::setenv_for_test("VRNH_DRO_DIR", (d.dir().str() + "/none").c_str());
  kit::StderrCapture err;
  EXPECT_EQ(snd_test_dro(), 1);
  EXPECT_EQ(err.text(),
            "VRNH_TEST=dro: work/sound/index.txt not found (run python tools/vrnhsnd.py all, or set VRNH_DRO_DIR)\n");
}

// The references are empty, so both sounds mismatch by design; length and stop reason are what is
// checked.
TEST_F(DroTest, StopsAtCapOrAfterTwoPasses) {
  // Never ends: 80 waits of 240 ticks.
  Bytes body = {0x00, 0xBF, 0x01, 0x00};
  // 80 waits of 240 ticks make 19200 ticks, more than the cap of 17752. Tick 17752 lies at 299997
  // ms, the last one within 300 seconds.
  for (int i = 0; i < 80; ++i)
    body.push_back(0xF8);
  body.push_back(0x00);
  body.push_back(0xFC);
  Bytes t = kit::track_header(0, 1, 0, 127, 64, body[0]);
  t.insert(t.end(), body.begin() + 1, body.end());
  d.sound("SHELL", 1, "long", snd_file({t}), kit::dro_file({}, 0));
  // Loops every 20 ticks (flag bit 1).
  d.sound("SHELL", 2, "loop", snd_file({with_body(0, {0x00, 0x90, 60, 0x7F, 0x14, 0x80, 60, 0, 0, 0xFC})}),
          kit::dro_file({}, 0));
  d.index(kit::dro_index_text("SHELL", 1, "long", 5, 0) + kit::dro_index_text("SHELL", 2, "loop", 5, 2));
  const auto [status, out] = run();
  EXPECT_EQ(status, 1);
  // 17752 + 88 ticks; 474 ticks (the first past 8 s) + 88.
  EXPECT_NE(out.find(std::to_string(at_tick(17752 + 88)) + " ms (ref 0), stop cap\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::to_string(at_tick(474 + 88)) + " ms (ref 0), stop passes\n"), std::string::npos) << out;
}

// The header is 26 bytes: version at 8, pair count at 12, length in ms at 16, the short and long
// delay codes at 23 and 24, and the map's size at 25. The register map and then the pairs follow
// it.
TEST(DroRead, DelayCodesAndBadFiles) {
  // Map {20h, 40h}, short code 2, long code 3.
  Bytes b = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L', 2, 0, 0, 0};
  b.resize(26, 0);
  b[23] = 2;
  b[24] = 3;
  b[25] = 2;
  b.push_back(0x20);
  b.push_back(0x40);
  // Seven pairs, of which 2,0 and 3,0 and 3,1 are delays and the other four are writes. A delay
  // lasts its value plus one, in units of 1 ms for the short code and 256 ms for the long one, so
  // 3,1 adds 512.
  for (int x : {0, 1, 2, 0, 1, 5, 3, 0, 0, 7, 3, 1, 1, 9})
    b.push_back(static_cast<uint8_t>(x));
  kit::put32(b, 12, 7);
  kit::put32(b, 16, 999);
  std::vector<dro_write> w;
  uint32_t len = 0;
  ASSERT_TRUE(dro_read(b.data(), b.size(), &w, &len));
  EXPECT_EQ(len, 999u);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0].ms, 0u);
  EXPECT_EQ(w[1].ms, 1u);        // short 0: +1 ms
  EXPECT_EQ(w[1].reg, 0x40);
  EXPECT_EQ(w[2].ms, 1u + 256);  // long 0: +256 ms
  EXPECT_EQ(w[3].ms, 1u + 256 + 512);
  Bytes bad = b;
  // This is the code of the last pair. The map has entries 0 and 1 and the delay codes are 2 and
  // 3, which makes 4 the first code without a meaning.
  bad[b.size() - 2] = 4;  // a code beyond the map and the delay codes
  EXPECT_FALSE(dro_read(bad.data(), bad.size(), &w, &len));
  bad = b;
  bad[8] = 1;
  EXPECT_FALSE(dro_read(bad.data(), bad.size(), &w, &len));
  EXPECT_FALSE(dro_read(b.data(), b.size() - 1, &w, &len));
  EXPECT_FALSE(dro_read(b.data(), 25, &w, &len));
}

TEST(DroIndex, Lines) {
  dro_index_entry e;
  // The second field isn't kept. The flags are read as hexadecimal, so "a" gives 10, and fields
  // after them are ignored. The next two lines show that six fields are enough and five are not.
  ASSERT_TRUE(dro_index_line("SIM1 3 12 boom 7 a 0 x", &e));
  EXPECT_STREQ(e.label, "SIM1");
  EXPECT_EQ(e.number, 12);
  EXPECT_STREQ(e.name, "boom");
  EXPECT_EQ(e.priority, 7);
  EXPECT_EQ(e.flags, 0xAu);
  EXPECT_TRUE(dro_index_line("SIM 3 12 boom 7 2", &e));
  EXPECT_FALSE(dro_index_line("SIM 3 12 boom 7", &e));
  // Either outcome is accepted for a label that is too long, refusing the line or cutting the
  // label, as long as no more than 7 characters are stored.
  EXPECT_TRUE(dro_index_line("TOOLONGLABEL 3 12 b 7 2", &e) == false || std::strlen(e.label) <= 7);
}

TEST(DroEndToEnd, GameProgramRunsTheSelfTest) {
  kit::DroDir d;
  d.bank("SXCODE", kit::adl_image(), kit::patch_file(kit::patch_bank({kit::Patch{}})));
  d.sound("SHELL", 7, "song", song(), kit::dro_file(song_writes(), at_tick(SONG_TICKS)));
  d.index(kit::dro_index_text("SHELL", 7, "song", 5, 0));
  auto r = kit::run_game({}, {{"VRNH_TEST", "dro"}, {"VRNH_DRO_DIR", d.dir().str()}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("VRNH_TEST=dro: 1/1 sounds identical to the reference DROs\n"), std::string::npos) << r.out;
  auto w = song_writes();
  // Write 40 lies among the 176 reset writes, before any note. Only the reference file changes,
  // while the sound and its index line stay as in the run that passed.
  w[40].value ^= 0x10;
  d.sound("SHELL", 7, "song", song(), kit::dro_file(w, at_tick(SONG_TICKS)));
  r = kit::run_game({}, {{"VRNH_TEST", "dro"}, {"VRNH_DRO_DIR", d.dir().str()}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("first difference at write 40"), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_sound_snd_dro
