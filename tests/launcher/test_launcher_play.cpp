// What Play starts: argument vector, working folder, environment, and the
// program's own problems.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "kit/kit_launcher.h"
#include "launcher/key_table.h"
#include "launcher/launch_request.h"

namespace {

using Args = std::vector<std::string>;

// Options and values alternate, so pair n has its value at index 2n + 1. With twelve pairs, the
// range value sits at index 1 and the coverage value at index 23; tests that change a value rely
// on those positions.
const Args kDotPairs = {"--dots-range", "12",   "--dots-alt",  "8000", "--dots-size",       "100",
                        "--dots-full",  "4096", "--dots-near", "25",   "--dots-scatter",    "40",
                        "--dots-far",   "2",    "--dots-fade", "60",   "--dots-speckle",    "3",
                        "--dots-far-bright", "60", "--dots-edge", "35", "--dots-cover", "8"};

LaunchRequest Request() {
  LaunchRequest r;
  r.program = "/opt/my games/vrnh-enhanced";
  r.gameFolder = "/home/u/My Game";
  return r;
}

// The expected vector includes the program as element 0. Paths with spaces stay single elements
// with no quoting, because nothing splits them again.
Args Head(const char* scale = "3", const char* aspect = "4:3", const char* ticks = "16") {
  return {"/opt/my games/vrnh-enhanced", "--game-dir", "/home/u/My Game", "--scale", scale, "--aspect", aspect,
          "--frame-ticks", ticks};
}

Args Join(std::initializer_list<Args> parts) {
  Args all;
  for (const Args& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST(LauncherPlay, DefaultArguments) {
  EXPECT_EQ(Request().Arguments(), Join({Head(), kDotPairs}));
  EXPECT_EQ(Request().WorkingFolder(), "/opt/my games");
}

TEST(LauncherPlay, OptionsInTheirPlaces) {
  LaunchRequest r = Request();
  r.scale = 6;
  r.aspect43 = false;
  r.frameTicks = 4;
  r.fullscreen = true;
  r.dots.range = 64;
  r.dots.maxCoverage = 50;
  // The expected list is the default one with two values replaced: index 1 follows --dots-range
  // and index 23 follows --dots-cover.
  Args dots = kDotPairs;
  dots[1] = "64";
  dots[23] = "50";
  EXPECT_EQ(r.Arguments(), Join({Head("6", "1:1", "4"), {"--fullscreen"}, dots}));
}

TEST(LauncherPlay, SmoothDotsOffSendsNoDotValues) {
  LaunchRequest r = Request();
  r.dots.smooth = false;
  // A range that differs from the default shows that turning smoothing off drops the values even
  // when one was changed.
  r.dots.range = 33;
  EXPECT_EQ(r.Arguments(), Join({Head(), {"--no-dots-enh"}}));
}

TEST(LauncherPlay, SizesOnlyWhenNotOneHundred) {
  LaunchRequest r = Request();
  r.dots.smooth = false;
  // Each size is tested on its own: 100 is left out while the other value is still sent.
  r.sizes = {100, 400};
  EXPECT_EQ(r.Arguments(), Join({Head(), {"--no-dots-enh", "--hitbox-size", "400"}}));
  r.sizes = {10, 100};
  EXPECT_EQ(r.Arguments(), Join({Head(), {"--no-dots-enh", "--plane-size", "10"}}));
  r.sizes = {10, 400};
  EXPECT_EQ(r.Arguments(), Join({Head(), {"--no-dots-enh", "--plane-size", "10", "--hitbox-size", "400"}}));
}

TEST(LauncherPlay, KeysComeLast) {
  LaunchRequest r = Request();
  r.sizes = {50, 200};
  std::vector<int> k = keys::DefaultKeys();
  // One binding is emptied and one is changed. The keys left at their defaults don't appear in the
  // argument, and an empty binding is sent as 0x0.
  k[static_cast<size_t>(keys::FindAction("flaps_up"))] = 0;
  k[static_cast<size_t>(keys::FindAction("bail_out"))] = 0x2031;
  r.keysText = keys::KeysArgument(k);
  const Args a = r.Arguments();
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(Args(a.end() - 6, a.end()),
            (Args{"--plane-size", "50", "--hitbox-size", "200", "--keys", "flaps_up=0x0,bail_out=0x2031"}));
}

TEST(LauncherPlay, SoundOffAddsTheDummyAudioDriver) {
  const EnvMap current = {{"HOME", "/home/u"}, {"SDL_AUDIO_DRIVER", "pulse"}, {"LANG", "C.UTF-8"}};
  LaunchRequest r = Request();
  EXPECT_FALSE(r.Environment(current).has_value());  // inherited untouched
  r.sound = false;
  // The expected map replaces the inherited driver and keeps HOME and LANG, so a change to this
  // code must not build the environment from nothing.
  EnvMap want = current;
  want["SDL_AUDIO_DRIVER"] = "dummy";
  EXPECT_EQ(r.Environment(current), want);
  EXPECT_EQ(r.Environment({}), (EnvMap{{"SDL_AUDIO_DRIVER", "dummy"}}));
}

TEST(LauncherPlay, ProgramProblems) {
  kit::TempDir dir;
  LaunchRequest r = Request();
  r.program = dir.str() + "/missing/vrnh-enhanced";
  EXPECT_EQ(r.ProgramProblem(), "The game's program isn't there:\n\n" + r.program);
  // A folder exists at this path, but it doesn't count as a program.
  r.program = dir.str();
  EXPECT_EQ(r.ProgramProblem(), "The game's program isn't there:\n\n" + dir.str());
  r.program = kit::plant_stand_in_game(dir, "vrnh-enhanced");
  EXPECT_EQ(r.ProgramProblem(), "");
  ::chmod(r.program.c_str(), 0644);
  // Mode 0644 has no execute bit for anyone. The expected reason comes from strerror, so it
  // follows the C library's wording.
  EXPECT_EQ(r.ProgramProblem(), std::string("Couldn't start vrnh-enhanced.\n\n") + std::strerror(EACCES));
}
