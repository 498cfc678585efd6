// The recorder's debugging switches: the frame trace with its hashes of the
// random generators, and the scripted pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/vcr_trace.h"
#include "kit/kit.h"
#include "kit/kit_synth.h"
#include "kit/kit_vcr_play.h"

namespace test_flight_vcr_trace {

namespace {

constexpr uint16_t PLAYER_AT = 0x3B09, CLOCK_AT = 0x3F36, RNG_SIM_AT = 0x4454, RNG_GENERAL_AT = 0x43DE;
constexpr uint16_t END_STATE_AT = 0x4E74;

TEST(VcrFnv1a, KnownValues) {
  // The empty text returns the hash's starting value unchanged, the same 0x811C9DC5 the trace test
  // below starts its own calculation from.
  const std::pair<std::string, uint32_t> cases[] = {
      {"", 0x811C9DC5u}, {"a", 0xE40C292Cu}, {"foobar", 0xBF9CF968u}};
  for (const auto& [text, hash] : cases)
    EXPECT_EQ(vcr_fnv1a(reinterpret_cast<const uint8_t*>(text.data()), text.size()), hash) << text;
}

TEST(VcrDebugLog, LinesWithAndWithoutThePlayer) {
  kit::TempDir dir;
  const std::string file = dir.str() + "/vcr.log";
  kit::setenv_for_test("VRNH_VCR_LOG", file.c_str());
  kit::SynthFlight f;
  // With no player pointer there is no position to read, so the line is cut down to the tag, the
  // frame and a note.
  ds_wr16(PLAYER_AT, 0);
  vcr_debug_log("R", 7);
  // A player: x -5, y 70000, altitude 1234; pitch -1, roll 2, heading 32768.
  const uint16_t player = f.plant(std::vector<uint8_t>(24, 0));
  // The position is three 32-bit values at offsets 4, 8 and 12, and the attitude three 16-bit
  // words from offset 16.
  ds_wr32(static_cast<uint16_t>(player + 4), static_cast<uint32_t>(-5));
  ds_wr32(static_cast<uint16_t>(player + 8), 70000);
  ds_wr32(static_cast<uint16_t>(player + 12), 1234);
  // The trace prints the attitude words unsigned, so a pitch of -1 is expected as 65535, while the
  // position keeps its sign and shows -5.
  ds_wr16(static_cast<uint16_t>(player + 16), 0xFFFF);
  ds_wr16(static_cast<uint16_t>(player + 18), 2);
  ds_wr16(static_cast<uint16_t>(player + 20), 0x8000);
  ds_wr16(PLAYER_AT, player);
  ds_wr32(CLOCK_AT, 4321);
  ds_wr8(END_STATE_AT, 3);
  // The simulation generator's 114 traced bytes all 1 (the hook after them
  // is not hashed), the general one's all 0.
  for (uint16_t i = 0; i < 118; ++i) {
    // The 0xEE bytes would change the hash if it ran past byte 113. The general generator's 118
    // bytes end exactly where this block begins (0x43DE + 118 = 0x4454), so filling both in one
    // loop overwrites nothing.
    ds_wr8(static_cast<uint16_t>(RNG_SIM_AT + i), i < 114 ? 1 : 0xEE);
    ds_wr8(static_cast<uint16_t>(RNG_GENERAL_AT + i), 0);
  }
  // FNV-1a by its rule over 114 equal bytes.
  auto fnv = [](uint8_t byte) {
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < 114; ++i) h = (h ^ byte) * 16777619u;
    return h;
  };
  // A frame number above the signed 32-bit range, which must not come out negative.
  vcr_debug_log("P", 4000000000u);
  char want[200];
  std::snprintf(want, sizeof want,
                "R 7 (no player)\nP 4000000000 clk=4321 pos=-5,70000,1234 att=65535,2,32768 rng=%08x,%08x end=3\n",
                fnv(1), fnv(0));
  // Both calls land in one file, in order: the second adds to the log instead of starting it over.
  // The simulation generator's hash stands before the general one's.
  EXPECT_EQ(dir.read("vcr.log"), want);
}

TEST(VcrDebugLog, NothingWithoutTheSwitchAndTheSwitchIsReadOnce) {
  kit::TempDir dir;
  kit::setenv_for_test("VRNH_VCR_LOG", nullptr);
  kit::SynthFlight f;
  // The first call finds the switch unset and remembers that, which is why setting the variable on
  // the next line has no effect until vcr_switches_reset.
  vcr_debug_log("R", 1);
  kit::setenv_for_test("VRNH_VCR_LOG", (dir.str() + "/late.log").c_str());
  vcr_debug_log("R", 2);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "late.log"));
  vcr_switches_reset();
  vcr_debug_log("R", 3);
  EXPECT_EQ(dir.read("late.log"), "R 3 (no player)\n");
}

TEST(VcrMouseParse, EntriesUpToTheFirstMalformedOne) {
  // Parsing stops at a bad entry and does not skip it: in the second case the valid 5:6,7 behind
  // x:3,4 is not counted. A trailing comma, a space before the semicolon or a coordinate of 99999
  // spoils its entry, but a semicolon at the very end is allowed.
  const std::pair<const char*, int> cases[] = {
      {"1.5:100,60;3:200,120,1", 2},
      {"1:1,2;x:3,4;5:6,7", 1},
      {"1:1,2;2:3;4:5,6", 1},
      {"1:1,2,;2:3,4", 0},
      {"1:1,2;", 1},
      {"0.25:-3,7,0.5", 1},
      {"1:1,2 ;2:3,4", 0},
      {"", 0},
      {"1:99999,2", 0},
  };
  for (const auto& [text, n] : cases) {
    VcrMouseEntry e[VCR_MOUSE_MAX];
    EXPECT_EQ(vcr_mouse_parse(text, e, VCR_MOUSE_MAX), n) << text;
  }
  VcrMouseEntry e[VCR_MOUSE_MAX];
  // The third entry is earlier in time than the others and still comes out third: entries keep the
  // order of the text.
  ASSERT_EQ(vcr_mouse_parse("1.5:100,60;3:200,120,1;0.25:-3,7,0.5", e, VCR_MOUSE_MAX), 3);
  EXPECT_DOUBLE_EQ(e[0].time_s, 1.5);
  EXPECT_EQ(e[0].x, 100);
  EXPECT_EQ(e[0].y, 60);
  // An entry without a third number is held for 0.3 seconds.
  EXPECT_DOUBLE_EQ(e[0].hold_s, 0.3);
  EXPECT_DOUBLE_EQ(e[1].hold_s, 1.0);
  EXPECT_EQ(e[2].x, -3);
  EXPECT_DOUBLE_EQ(e[2].hold_s, 0.5);
  // At most 64 entries.
  std::string many;
  // 70 valid entries against room for 64: the surplus is dropped without spoiling the ones that
  // fit.
  for (int i = 0; i < 70; ++i) many += std::to_string(i) + ":1,1;";
  EXPECT_EQ(vcr_mouse_parse(many.c_str(), e, VCR_MOUSE_MAX), 64);
}

TEST(VcrDebugMouse, TheScriptedPointerOverTime) {
  kit::setenv_for_test("VRNH_MOUSE", "1.5:100,60;3:200,120,1");
  kit::FakeClock clock;
  kit::SynthFlight f;
  // Three 16-bit words, x, y and button. The 9s are a pattern that shows whether the call wrote to
  // them.
  const uint16_t rec = f.plant({9, 0, 9, 0, 9, 0});
  struct Case {
    uint64_t ms;
    int16_t x, y, button;
  };
  // The button is down from an entry's time until its hold has run out: 1500 + 300 ms gives
  // pressed at 1799 and released at 1800. The position stays at the last entry's point after that,
  // however late it gets.
  const Case cases[] = {
      {1000, 9, 9, 9},     {1499, 9, 9, 9},    // before the first entry: left alone
      {1500, 100, 60, 1},  {1799, 100, 60, 1}, {1800, 100, 60, 0}, {2999, 100, 60, 0},
      {3000, 200, 120, 1}, {3999, 200, 120, 1}, {4000, 200, 120, 0}, {90000, 200, 120, 0},
  };
  for (const Case& c : cases) {
    // The fake clock counts in nanoseconds, so the milliseconds are multiplied by a million.
    kit::FakeClock::set(c.ms * 1'000'000ull);
    vcr_debug_mouse(rec);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(rec)), c.x) << c.ms;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + 2))), c.y) << c.ms;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(rec + 4))), c.button) << c.ms;
  }
}

}  // namespace

}  // namespace test_flight_vcr_trace
