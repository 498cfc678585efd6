#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"
#include "kit/kit_launcher.h"

namespace test_host_host_window {

namespace {

constexpr uint64_t MS = 1'000'000;

// Tick k is due k * 5041e9 / 1193182 ns after the clock start.
uint64_t tick_due(uint64_t k) {
  return (k / 1193182) * 5041'000'000'000ull + (k % 1193182) * 5041'000'000'000ull / 1193182;
}

int g_ticks = 0;
void count_tick() { ++g_ticks; }

bool g_changed = true;
uint32_t g_colour = 0x00336699;
int g_w = 320, g_h = 200;
bool test_source(uint32_t* frame) {
  for (int i = 0; i < g_w * g_h; ++i) frame[i] = g_colour;
  return g_changed;
}
// test_source as the host's frame source, filling w x h pixels.
void use_test_source(int w, int h) {
  g_w = w;
  g_h = h;
  host_set_frame_source(test_source, w, h);
}

}  // namespace

TEST(HostClock, TicksFollowThePitRate) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  g_ticks = 0;
  host_set_tick_handler(count_tick);
  kit::FakeClock::advance(400 * MS);
  host_pump();
  // Ticks 1..94 are due by 400 ms (tick 95 is due at 401.4 ms).
  EXPECT_EQ(g_ticks, 94);
  EXPECT_LT(tick_due(94), 400 * MS);
  EXPECT_GT(tick_due(95), 400 * MS);
  EXPECT_EQ(host_test_ticks_run(), 94u);
}

TEST(HostClock, LongGapDeliversAtMost118TicksAndRebases) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  g_ticks = 0;
  host_set_tick_handler(count_tick);
  kit::FakeClock::advance(2000 * MS);
  host_pump();
  EXPECT_EQ(g_ticks, 118);
  // The backlog is dropped: the emulated clock now stands at tick 118.
  EXPECT_EQ(host_ns(), tick_due(118));
  const uint64_t period_ns = tick_due(119) - tick_due(118);
  kit::FakeClock::advance(period_ns - 1);
  host_pump();
  EXPECT_EQ(g_ticks, 118);
  kit::FakeClock::advance(1);
  host_pump();
  EXPECT_EQ(g_ticks, 119);
}

TEST(HostClock, IdlePumpSleepsUntilTheNextTickAtMost1ms) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  uint64_t before = kit::FakeClock::slept();
  host_pump();  // nothing due at time 0: sleeps until tick 1 (4.2 ms away) but 1 ms at most
  EXPECT_EQ(kit::FakeClock::slept() - before, 1 * MS);
  kit::FakeClock::set(1'000'000'000 + tick_due(1) - 300'000);
  before = kit::FakeClock::slept();
  host_pump();
  EXPECT_EQ(kit::FakeClock::slept() - before, 300'000u);
  before = kit::FakeClock::slept();
  host_pump();  // a pump that delivered a tick does not sleep
  EXPECT_EQ(kit::FakeClock::slept(), before);
  EXPECT_GE(host_wait_until_ns(50 * MS), 50 * MS);
  EXPECT_LT(host_ns(), 51 * MS);
}

TEST(HostPresent, RefreshIntervalFromTheDisplayRate) {
  struct Case {
    int hz;
    uint64_t ns;
  };
  for (Case c : {Case{60, 15'166'666}, Case{240, 4'000'000}, Case{0, 15'166'666}, Case{20, 15'166'666},
                 Case{21, 1'000'000'000 / 21 - 1'500'000}, Case{144, 1'000'000'000 / 144 - 1'500'000}}) {
    static int rate;
    rate = c.hz;
    host_test_set_display_rate([] { return rate; });
    EXPECT_EQ(host_test_refresh_interval_ns(), c.ns) << c.hz;
  }
  // A reset forgets the test's rate: without a window, the fallback (a
  // later test's frames are composed at the platform's moments).
  host_test_reset();
  EXPECT_EQ(host_test_refresh_interval_ns(), 15'166'666u);
}

TEST(HostPresent, ComposesAtTheIntervalAndShowsOnlyChanges) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  host_test_set_display_rate([] { return 60; });
  g_changed = true;
  use_test_source(320, 200);
  kit::FakeClock::advance(16 * MS);
  host_pump();
  EXPECT_EQ(host_test_composed(), 1u);
  EXPECT_EQ(host_test_presented(), 1u);
  int w, h;
  const uint32_t* f = host_test_frame(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(f[319 + 199 * 320], g_colour);

  kit::FakeClock::advance(5 * MS);  // inside the interval: no composition
  host_pump();
  EXPECT_EQ(host_test_composed(), 1u);

  g_changed = false;
  kit::FakeClock::advance(16 * MS);
  host_pump();
  EXPECT_EQ(host_test_composed(), 2u);
  EXPECT_EQ(host_test_presented(), 1u);

  host_test_push_exposed();  // the window asks to be shown again
  kit::FakeClock::advance(16 * MS);
  host_pump();
  EXPECT_EQ(host_test_presented(), 2u);
}

TEST(HostPresent, FrameSizeIsClamped) {
  kit::HeadlessHost host;
  host_set_frame_source(test_source, 0, 9999);
  int w, h;
  host_test_frame(&w, &h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 2048);
}

// SDL3's names of the driver switches win over SDL2's when both are set:
// the launcher's sound-off switch must silence a user's SDL_AUDIODRIVER.
TEST(HostInit, Sdl3DriverSwitchesWinOverSdl2Ones) {
  struct Case {
    const char *video, *video2, *audio, *audio2;
    bool starts, headless;
  };
  const Case cases[] = {
      {"dummy", "no-such-driver", "dummy", "no-such-driver", true, true},
      {"dummy", "x11", "dummy", "alsa", true, true},
      // SDL2's dummy drivers would start; the drivers asked for under SDL3's
      // names do not exist.
      {"no-such-driver", "dummy", "dummy", "dummy", false, false},
      {"dummy", "dummy", "no-such-driver", "dummy", false, true},
      // Only SDL2's names: nothing is left of the failed starts' switches.
      {nullptr, "dummy", nullptr, "dummy", true, true},
  };
  kit::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.video ? c.video : "-") + " / " + (c.video2 ? c.video2 : "-") + ", " +
                 (c.audio ? c.audio : "-") + " / " + (c.audio2 ? c.audio2 : "-"));
    kit::EnvOverride v("SDL_VIDEO_DRIVER", c.video), v2("SDL_VIDEODRIVER", c.video2);
    kit::EnvOverride a("SDL_AUDIO_DRIVER", c.audio), a2("SDL_AUDIODRIVER", c.audio2);
    kit::catch_fatal_and_exit();
    host_test_reset();
    kit::StderrCapture err;
    const bool ok = host_init(dir.str().c_str(), 1, false, true);
    EXPECT_EQ(host_test_headless(), c.headless);
    if (!c.starts) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(err.text().rfind("SDL_Init failed: ", 0), 0u) << err.text();
      EXPECT_NE(err.text().find("no-such-driver"), std::string::npos) << err.text();
      host_shutdown();
      continue;
    }
    ASSERT_TRUE(ok) << err.text();
    EXPECT_STREQ(host_test_video_driver(), "dummy");
    EXPECT_STREQ(host_test_audio_driver(), "dummy");
    host_shutdown();
  }
}

TEST(HostExit, QuitRequestEndsTheProcessWithStatus0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::HeadlessHost host;
        host_test_set_exit_sink(nullptr);
        host_test_push_quit();
        host_pump();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST(HostExit, FatalPrintsAndExits3WithoutAMessageBoxWhenHeadless) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kit::HeadlessHost host;
        host_test_set_fatal_sink(nullptr);
        host_fatal("boom %d", 7);
      },
      ::testing::ExitedWithCode(3), "^fatal: boom 7\n$");
}

TEST(HostExit, FatalMessageIsCutAt1023Characters) {
  kit::catch_fatal_and_exit();
  std::string longer(2000, 'x');
  try {
    host_fatal("%s", longer.c_str());
  } catch (const kit::Fatal& f) {
    EXPECT_EQ(std::string(f.what()), std::string(1023, 'x'));
  }
}

// The clean-up a stop owes: what is registered runs once, newest first,
// before the stop goes on; what was taken off does not run.
TEST(HostExit, FatalRunsTheRegisteredCleanUpOnceNewestFirst) {
  kit::catch_fatal_and_exit();
  std::string ran;
  auto note = [](void* p) { *static_cast<std::string*>(p) += '!'; };
  host_stop_cleanup a{note, &ran}, b{[](void* p) { *static_cast<std::string*>(p) += 'b'; }, &ran},
      gone{[](void* p) { *static_cast<std::string*>(p) += 'x'; }, &ran};
  host_stop_cleanup_push(&a);
  host_stop_cleanup_push(&gone);
  host_stop_cleanup_push(&b);
  host_stop_cleanup_pop(&gone);
  EXPECT_EQ(kit::fatal_message([] { host_fatal("first"); }), "first");
  EXPECT_EQ(ran, "b!");
  EXPECT_EQ(kit::fatal_message([] { host_fatal("second"); }), "second");
  EXPECT_EQ(ran, "b!");  // each piece left the list as it ran
}

TEST(HostFiles, GamePathFindsPlainNamesIgnoringCase) {
  kit::HeadlessHost host;
  const auto& dir = host.game_dir();
  dir.write("KV.EXE", "abc");
  dir.write("sub/inner.txt", "x");
  dir.write("readme.TXT", "1");
  dir.write("README.txt", "22");

  auto p = host_game_path("kv.exe", false);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, dir.str() + "/KV.EXE");
  EXPECT_EQ(host_game_file_size("Kv.Exe"), 3);
  // Exact spelling first; otherwise the byte-wise smallest of the matches.
  EXPECT_EQ(*host_game_path("readme.TXT", false), dir.str() + "/readme.TXT");
  EXPECT_EQ(*host_game_path("Readme.txt", false), dir.str() + "/README.txt");

  EXPECT_FALSE(host_game_path("missing.dat", false));
  EXPECT_EQ(*host_game_path("missing.dat", true), dir.str() + "/missing.dat");
  EXPECT_EQ(host_game_file_size("missing.dat"), -1);
  dir.write("EMPTY.DAT", "");  // there, with 0 bytes
  EXPECT_EQ(host_game_file_size("empty.dat"), 0);
  EXPECT_STREQ(host_game_dir(), dir.str().c_str());

  for (const char* bad : {"sub/inner.txt", "../x", "..", ".", "", "C:KV.EXE", "sub\\inner.txt", "/etc/passwd"}) {
    EXPECT_FALSE(host_game_path(bad, true)) << bad;
    EXPECT_EQ(host_game_file_size(bad), -1) << bad;
  }
}

TEST(RealWindow, SizeFollowsScaleAndAspect) {
  struct Case {
    int scale;
    bool aspect43;
    int w, h;
  };
  for (Case c : {Case{3, true, 960, 720}, Case{3, false, 960, 600}, Case{0, true, 960, 720},
                 Case{0, false, 960, 600}, Case{2, true, 640, 480}}) {
    kit::WindowHost host(c.scale, c.aspect43);
    if (!host.available()) GTEST_SKIP() << "no display";
    int w = 0, h = 0;
    ASSERT_TRUE(host_test_window_size(&w, &h));
    EXPECT_EQ(w, c.w) << c.scale;
    EXPECT_EQ(h, c.h) << c.scale;
  }
}

TEST(RealWindow, ShowsTheFrameAndFollowsItsAspect) {
  kit::FakeClock clock;
  kit::WindowHost host(3, true);
  if (!host.available()) GTEST_SKIP() << "no display";
  g_changed = true;
  g_colour = 0x00C08040;
  use_test_source(320, 200);
  kit::FakeClock::advance(100 * MS);
  host_pump();
  ASSERT_EQ(host_test_presented(), 1u);
  std::vector<uint32_t> px(960 * 720);
  ASSERT_TRUE(host_test_read_window(px.data(), 960, 720));
  EXPECT_EQ(px[360 * 960 + 480] & 0xFFFFFF, 0xC08040u);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xC08040u);

  // Same aspect ratio: the window keeps its size.
  use_test_source(640, 400);
  int w = 0, h = 0;
  host_test_window_size(&w, &h);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  // A wider frame widens the window at its height: 720 * 852 / 480.
  use_test_source(852, 400);
  for (int i = 0; i < 10; ++i) host_pump();
  host_test_window_size(&w, &h);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(w, 720 * 852 / 480);
}

}  // namespace test_host_host_window
