#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_stdlib.h"
#include "startup.h"

namespace test_core_startup {

namespace {

std::string usage_text() {
  const std::string exe = VRNH_GAME_EXE_FOR_TESTS;
  return "usage: " + exe +
         " [--game-dir DIR] [--scale N] [--fullscreen] [--aspect 4:3|1:1] [--frame-ticks N]\n"
         "          [--start 1|2|3] [--intro-args S] [--lm-args S] [--kv-args S] [--check [KV_FLAT]]\n"
         "          [--classic] [--res-scale N] [--aa N] [--widescreen] [--view-dist N]\n"
         "          [--no-lod-enh] [--no-haze-enh] [--no-dots-enh] [--dots-range N] [--dots-alt N]\n"
         "          [--dots-size N] [--dots-full N] [--dots-near N] [--dots-scatter N]\n"
         "          [--dots-far N] [--dots-fade N] [--dots-speckle N] [--dots-far-bright N]\n"
         "          [--dots-edge N] [--dots-cover N] [--dots-debug] [--plane-size N] [--hitbox-size N]\n"
         "          [--keys NAME=CODE,...]\n";
}

// Parses in this process; returns the status (-1 = go on).
int parse(std::vector<std::string> args, game_options* o) {
  args.insert(args.begin(), "vrnh-enhanced");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return cmdline_parse(static_cast<int>(args.size()), argv.data(), o);
}

}  // namespace

TEST(CommandLine, BadArgumentsPrintUsageAndExit2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--start", "0"}, {"--start", "4"}, {"--aspect", "16:9"}, {"--scale"},
      {"word"},         {"--keys"},       {"--game-dir"},       {"--aspect=4:3"},
      {"--start", "0", "--keys", "bad"}, {"--start", "4294967297"}, {"--start", "-4294967295"},
  };
  for (const auto& args : cases) {
    auto r = kit::run_game(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err, usage_text()) << args[0];
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, RefusedKeysListComesFirst) {
  auto r = kit::run_game({"--keys", "bad", "--start", "0"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "bad --keys list: bad\n" + usage_text());
}

TEST(CommandLine, DroSelfTestOnlyAfterAGoodCommandLine) {
  auto bad = kit::run_game({"--start", "9"}, {{"VRNH_TEST", "dro"}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, usage_text());
  auto good = kit::run_game({"--scale", "2"}, {{"VRNH_TEST", "dro"}, {"VRNH_DRO_DIR", "/nonexistent"}});
  EXPECT_EQ(good.err,
            "VRNH_TEST=dro: work/sound/index.txt not found (run python tools/vrnhsnd.py all, or set VRNH_DRO_DIR)\n");
  EXPECT_EQ(good.status, 1);
}

TEST(CommandLine, ValuesDefaultsAndOverrides) {
  game_options o;
  ASSERT_EQ(parse({}, &o), -1);
  EXPECT_EQ(o.game_dir, "Game");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.aspect43);
  EXPECT_EQ(o.start, 1);
  EXPECT_FALSE(o.check);

  game_options p;
  ASSERT_EQ(parse({"--scale", "--fullscreen", "--aspect", "1:1", "--start", "2", "--start", "3", "--lm-args",
                   "-x y", "--game-dir", "/g", "--dots-alt", "abc", "--no-haze-enh", "--classic",
                   "--hitbox-size", "-7"},
                  &p),
            -1);
  EXPECT_EQ(p.scale, 0);  // the value is taken whatever it looks like
  EXPECT_FALSE(p.fullscreen);
  EXPECT_FALSE(p.aspect43);
  EXPECT_EQ(p.start, 3);
  EXPECT_EQ(p.tails[1], "-x y");
  EXPECT_EQ(p.game_dir, "/g");
  EXPECT_EQ(p.dots[DOTS_ALT], 0);
  EXPECT_FALSE(p.haze_enh);
  EXPECT_TRUE(p.lod_enh);
  EXPECT_TRUE(p.classic);
  EXPECT_EQ(p.hitbox_size, -7);  // not limited here; the receivers clamp
}

TEST(CommandLine, NumbersAreAtoisDigitsSaturatedToTheIntRange) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      // What atoi defines: leading blanks, a sign, the digits up to the first other character.
      {"42", 42}, {" \t-17x", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"--fullscreen", 0},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      // Beyond the int range: its end.
      {"2147483648", INT_MAX}, {"4294967297", INT_MAX}, {"99999999999999999999999", INT_MAX},
      {"-2147483649", INT_MIN}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(cmdline_int(c.text), c.value) << '"' << c.text << '"';

  // Out of range, a setting still lands at the end of its range.
  game_options o;
  ASSERT_EQ(parse({"--dots-alt", "99999999999", "--dots-near", "-99999999999", "--res-scale", "4294967297"}, &o), -1);
  EXPECT_EQ(o.dots[DOTS_ALT], INT_MAX);
  EXPECT_EQ(o.dots[DOTS_NEAR], INT_MIN);
  EXPECT_EQ(o.res_scale, INT_MAX);
  enh_reset();
  enh_init(true, o.res_scale, o.aa, false);
  const int* d = o.dots;
  enh_init_dots(true, d[DOTS_RANGE], d[DOTS_ALT], d[DOTS_SIZE], d[DOTS_FULL], d[DOTS_NEAR], d[DOTS_SCATTER],
                d[DOTS_FAR], d[DOTS_FADE], d[DOTS_SPECKLE], d[DOTS_FAR_BRIGHT], d[DOTS_EDGE], d[DOTS_COVER]);
  EXPECT_EQ(enh_dots_alt, 30000);  // altitude 0-30000
  EXPECT_EQ(enh_dots_near, 5);     // near 5-100
  EXPECT_EQ(enh_scale, 8);         // res-scale 1-8
  enh_reset();
}

TEST(CommandLine, CheckTakesAFileOnlyWhenOneFollows) {
  game_options a;
  ASSERT_EQ(parse({"--check", "--scale", "2"}, &a), -1);
  EXPECT_TRUE(a.check);
  EXPECT_EQ(a.kv_flat, std::nullopt);
  EXPECT_EQ(a.scale, 2);
  game_options b;
  ASSERT_EQ(parse({"--check", "kv.flat"}, &b), -1);
  EXPECT_EQ(b.kv_flat, "kv.flat");
  game_options c;
  ASSERT_EQ(parse({"--check"}, &c), -1);
  EXPECT_TRUE(c.check);
  EXPECT_EQ(c.kv_flat, std::nullopt);
  // An empty argument does not begin with '-': it is the file.
  game_options d;
  ASSERT_EQ(parse({"--check", "", "--scale", "2"}, &d), -1);
  EXPECT_EQ(d.kv_flat, "");
  EXPECT_EQ(d.scale, 2);
}

TEST(CommandLine, ParseTimeEffectsActAtOnce) {
  struct Case {
    const char* value;
    int ticks;
  };
  // Both settings are the process's: put back for the tests after this one.
  const kit::OnLeave pacing = kit::keep_setting(host_frame_ticks, host_set_frame_ticks);
  const kit::Keep<int> wire(enh_wire, 0);
  for (Case c : {Case{"0", 1}, Case{"-3", 1}, Case{"7", 7}, Case{"x", 1}}) {
    game_options o;
    ASSERT_EQ(parse({"--frame-ticks", c.value}, &o), -1);
    EXPECT_EQ(host_frame_ticks(), c.ticks) << c.value;
  }
  game_options o;
  ASSERT_EQ(parse({"--dots-debug"}, &o), -1);
  EXPECT_EQ(enh_wire, 2);
}

TEST(CommandLine, CheckReportFailsWithItsMessage) {
  kit::TempDir dir;
  auto r = kit::run_game({"--check", "--game-dir", dir.str()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "INTRO.EXE not found in the game folder " + dir.str() + "\n");
}

TEST(StartUp, UnsupportedFolderStopsWithStatus3) {
  kit::TempDir dir;
  auto r = kit::run_game({"--game-dir", dir.str()});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "fatal: INTRO.EXE not found in the game folder " + dir.str() + "\n");
}

// The whole program on the probe release: the intro reports the gate word
// and the memory figure it starts with and hands over to the mission shell,
// which ends the chain in its own way.
TEST(StartUp, ExitStatusTraceAndGateWordOfTheWholeProgram) {
  kit::TempDir dir;
  kit::write_probe_release(dir);
  char gate[64];
  std::snprintf(gate, sizeof gate, "gate %04X figure 9C00\n", GATE_FIRST_START);
  struct Case {
    const char* shell_end;
    int status;
    int last_code;
  };
  // An error exit ends the game as a fatal error; codes 0 and 4 and above
  // end it normally.
  for (const Case& c : {Case{"fatal", 3, 0}, Case{"0", 0, 0}, Case{"7", 0, 7}}) {
    SCOPED_TRACE(c.shell_end);
    auto r = kit::run_game_probe({"--game-dir", dir.str()},
                                 {{"KIT_PROBE_SHELL_END", c.shell_end}, {"VRNH_TRACE", "1"}});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out.rfind(gate, 0), 0u) << r.out;
    const std::string quit = "[prog] LM.EXE exit(" + std::to_string(c.last_code) + ")\n[gcd] quit (exit code " +
                             std::to_string(c.last_code) + ")\n";
    ASSERT_GE(r.err.size(), quit.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - quit.size()), quit) << r.err;
    EXPECT_NE(r.err.find("[prog] INTRO.EXE exit(2)\n"), std::string::npos) << r.err;
  }
  // Without the trace nothing goes to standard error: the status comes from
  // the program's own exit, not from a stop of the platform.
  auto quiet = kit::run_game_probe({"--game-dir", dir.str()}, {{"KIT_PROBE_SHELL_END", "fatal"}});
  EXPECT_EQ(quiet.status, 3);
  EXPECT_EQ(quiet.err, "");
}

TEST(StartUp, SdlFailureEndsWithStatus1) {
  auto r = kit::run_game({}, {{"SDL_VIDEO_DRIVER", "no-such-driver"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("SDL_Init failed: ", 0), 0u) << r.err;

  // A scale too large for a window is refused as 100 is, also where
  // 320 times it leaves an int (from 6710887 on) and would wrap into a
  // small window.
  kit::TempDir dir;
  auto too_large = kit::run_game({"--game-dir", dir.str(), "--scale", "100"});
  EXPECT_EQ(too_large.status, 1);
  EXPECT_EQ(too_large.err.rfind("window/renderer failed: ", 0), 0u) << too_large.err;
  for (const char* scale : {"6710887", "13421772", "2147483647"}) {
    auto w = kit::run_game({"--game-dir", dir.str(), "--scale", scale});
    EXPECT_EQ(w.status, 1) << scale;
    EXPECT_EQ(w.err, too_large.err) << scale;
  }
}

namespace {
std::vector<std::pair<int, std::string>> g_runs;
std::vector<int> g_codes;
int fake_runner(int id, const char* tail) {
  g_runs.emplace_back(id, tail);
  int code = g_codes.front();
  g_codes.erase(g_codes.begin());
  return code;
}
}  // namespace

TEST(Chain, RunsWhileTheCodeNamesAProgram) {
  game_options o;
  o.tails[0] = "i";
  o.tails[1] = "l";
  o.tails[2] = "k";
  g_runs.clear();
  g_codes = {2, 3, 2, 0};
  EXPECT_EQ(chain_run(o, fake_runner), 0);
  std::vector<std::pair<int, std::string>> want = {{1, "i"}, {2, "l"}, {3, "k"}, {2, "l"}};
  EXPECT_EQ(g_runs, want);

  o.start = 2;
  g_runs.clear();
  g_codes = {4};
  EXPECT_EQ(chain_run(o, fake_runner), 4);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0].first, 2);

  g_runs.clear();
  g_codes = {1, -1};
  EXPECT_EQ(chain_run(o, fake_runner), -1);
  EXPECT_EQ(g_runs.size(), 2u);
}

}  // namespace test_core_startup
