// The flight-model self-test run inside a synthetic flight program on the
// kit's .FMD files: every check passes, the half-step line in mode 3 and
// the inequality in mode 4; a missing type; the mission shell's run hint;
// the trace interval.
#include <gtest/gtest.h>

#include <string>

#include "core/mem.h"
#include "core/prog.h"
#include "dos/dev_test_entries.h"
#include "kit/kit.h"
#include "kit/kit_fmd.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/fm_test.h"

namespace test_sim_fm_selftest {

namespace {

// The search resumes one character after each hit, so overlapping occurrences count too; an empty
// result is 0.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Holds a flight program with the type files, altitude limits and reset flight-model globals
// already in place. Set the environment variables before run(), because the self-test reads them
// while it runs. status keeps -99 if the entry ends without returning, which no test accepts.
struct SelfTest {
  kit::SynthFlight f;
  int status = -99;
  kit::Stop stop;
  explicit SelfTest(const kit::FlightSpec& setup = {}) : f(setup) {
    kit::write_fmd_files(f.dir());
    kit::plant_alt_limits();
    fm_reset_globals();
  }
  void run() {
    stop = f.run([&] { status = dev_test_entries.sim_world_a(); });
  }
};

// Each of the three types is flown in modes 3 and 4 with ten checks per flight, hence 60 ok lines.
// The half-step comparison yields one line per type in each mode: equality in mode 3, inequality
// in mode 4.
TEST(FmSelfTest, EveryCheckPassesOnTheKitsTypes) {
  kit::setenv_for_test("VRNH_TEST", "fm");
  kit::setenv_for_test("VRNH_FMD", nullptr);
  kit::setenv_for_test("VRNH_FM_EVERY", "100");
  SelfTest t;
  ASSERT_NE(dev_test_entries.sim_world_a, nullptr);
  t.run();
  const std::string& out = t.stop.console;
  EXPECT_EQ(t.stop.fatal, "");
  EXPECT_EQ(t.status, 0) << out;
  EXPECT_EQ(count(out, "  FAIL: "), 0) << out;
  EXPECT_EQ(count(out, "  ok: "), 3 * 2 * 10) << out;
  EXPECT_EQ(count(out, "half-step split: one frame at 100h == two frames at 80h (0 bytes differ)"), 3) << out;
  EXPECT_EQ(count(out, "AI model: one frame at 100h != two at 80h (no split, "), 3) << out;
  EXPECT_NE(out.find("alt bands DS:1442: 0 3000 6000 9000 12000 15000 18000 21000 24000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("F4U.FMD: stall AoA 2400, thrust 600, engines 1, gear height 8, Vne 11000, ceiling 60000\n"), std::string::npos);
  EXPECT_NE(out.find("--- B17_D, flight model mode 4 ---\n"), std::string::npos);
  EXPECT_NE(out.find("VRNH_TEST=fm: 0 failure(s)\n"), std::string::npos);
  // The run must leave this data-segment word and the stack pointer as they were for the program
  // around it.
  EXPECT_EQ(ds_rd16(KV_MAIN_WORD), KV_MAIN_WORD_VALUE);
  EXPECT_TRUE(t.stop.sp_kept);
}

// The list starts with a blank and names an unknown type first, so it also shows that leading
// blanks are skipped and that F4U is still flown after the failure. The status is 4 with a single
// failure, so it is not the failure count.
TEST(FmSelfTest, AMissingTypeCountsAFailure) {
  kit::setenv_for_test("VRNH_TEST", "fm");
  kit::setenv_for_test("VRNH_FMD", " NOSUCH_TYPE_LONG F4U");
  kit::setenv_for_test("VRNH_FM_EVERY", "1000");
  SelfTest t;
  t.run();
  const std::string& out = t.stop.console;
  EXPECT_EQ(t.status, 4);
  EXPECT_NE(out.find("NOSUCH_T.FMD not found\n"), std::string::npos) << out;  // cut to 8 characters
  EXPECT_NE(out.find("--- F4U, flight model mode 3 ---\n"), std::string::npos);
  EXPECT_NE(out.find("VRNH_TEST=fm: 1 failure(s)\n"), std::string::npos);
}

// Uses a bare SynthFlight, since under this program id the entry prints its hint and returns 4
// before any type file is needed.
TEST(FmSelfTest, InTheMissionShellOnlyTheRunHint) {
  kit::setenv_for_test("VRNH_TEST", "fm");
  kit::FlightSpec setup;
  setup.id = PROG_LM;
  kit::SynthFlight f(setup);
  int status = -99;
  const kit::Stop s = f.run([&] { status = sim_world_a_dev_test(); });
  EXPECT_EQ(status, 4);
  EXPECT_EQ(s.console, "VRNH_TEST=fm: run KV (--start 3)\n");
  EXPECT_TRUE(s.sp_kept);
}

TEST(FmSelfTest, OtherTestsAreNotChosenAndBallisticsIsTheOther) {
  // No arena of the fixture's: the self-test makes its own.
  kit::SynthFlight f{{.arena_bytes = 0}};
  // "fmx" shows that the whole value must match, not just its first letters; -1 means that no test
  // was chosen.
  for (const char* v : {"", "fmx", "ai"}) {
    kit::setenv_for_test("VRNH_TEST", v);
    EXPECT_EQ(sim_world_a_dev_test(), -1) << v;
  }
  kit::setenv_for_test("VRNH_TEST", "ballistics");
  const kit::Stop s = f.run([] { sim_world_a_dev_test(); });
  EXPECT_EQ(s.console, "MEC files not found\n");
}

// Unset and empty both give the default of 8, while numbers below 1 are raised to 1.
TEST(FmSelfTest, TraceInterval) {
  const std::pair<const char*, int> cases[] = {{nullptr, 8}, {"", 8}, {"0", 1}, {"-5", 1}, {"3", 3}};
  for (auto [v, n] : cases) {
    kit::setenv_for_test("VRNH_FM_EVERY", v);
    EXPECT_EQ(fm_trace_every(), n) << (v ? v : "unset");
  }
}

// An interval of 0 acts as 1. The leading newline in the pattern counts only lines that begin with
// the phase name, and frame 777 is no multiple of the default 8.
TEST(FmSelfTest, EveryFrameIsTracedWithAnIntervalOfZero) {
  kit::setenv_for_test("VRNH_TEST", "fm");
  kit::setenv_for_test("VRNH_FMD", "F4U");
  kit::setenv_for_test("VRNH_FM_EVERY", "0");
  SelfTest t;
  t.run();
  const std::string& out = t.stop.console;
  // Frames 0..1499 of the cruise phase, in both modes.
  EXPECT_EQ(count(out, "\ncruise "), 2 * 1500) << out.substr(0, 2000);
  EXPECT_NE(out.find("\ncruise   777  pos "), std::string::npos);
}

}  // namespace

}  // namespace test_sim_fm_selftest
