// The enhanced view's start-up settings, frame geometry, tag store, timing
// report and the plain scaling composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh.h"

namespace test_enhanced_enh_settings {

namespace {

// These tests drive the enhanced view through its global settings and check what comes out. A test
// starts from enh_reset or kit::enh_start, so that nothing carries over from the one before, then
// makes the set-up calls and compares globals, frame sizes, report text or composed pixels.
// enh_init runs before the later set-up calls, because their results depend on whether the view is
// on. The timing tests replace the clock and capture stderr, so periods are exact to the
// nanosecond.
struct Frame {
  int w, h, side, w43;
  bool operator==(const Frame&) const = default;
};
Frame frame_size() {
  Frame f{};
  enh_frame_size(&f.w, &f.h, &f.side, &f.w43);
  return f;
}

// ---- Set-up calls ----------------------------------------------------------

TEST(EnhSettings, ScaleAndSupersamplingAreClamped) {
  struct Case {
    // Results stay within 1 to 8 for the scale and 1 to 4 for supersampling: {20, 9} gives 8 and
    // 4, {-3, 0} gives 1 and 1, and {4, 2} passes unchanged.
    int res_scale, aa, scale, aa_out;
  } cases[] = {{0, 2, 1, 2}, {20, 9, 8, 4}, {-3, 0, 1, 1}, {4, 2, 4, 2}, {8, 4, 8, 4}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    enh_reset();
    enh_init(true, c.res_scale, c.aa, false);
    EXPECT_TRUE(enh_enabled());
    EXPECT_EQ(enh_scale, c.scale) << c.res_scale;
    EXPECT_EQ(enh_aa, c.aa_out) << c.aa;
  }
}

TEST(EnhSettings, FrameSizes) {
  enh_reset();
  EXPECT_EQ(frame_size(), (Frame{320, 200, 0, 320}));  // before the set-up: the game's own
  kit::enh_start();
  EXPECT_EQ(frame_size(), (Frame{1280, 800, 0, 1280}));
  kit::enh_start(true, true);
  // Widening happens at the base size and is scaled afterwards: 320 + 2 * 53 = 426, times 4 is
  // 1704. Widening 1280 by a third directly would give 1706 instead.
  EXPECT_EQ(frame_size(), (Frame{1704, 800, 212, 1280}));
  EXPECT_TRUE(enh_wide);
  kit::enh_start(true, true, 1);
  EXPECT_EQ(frame_size(), (Frame{426, 200, 53, 320}));
  // --classic --res-scale 4 --widescreen
  kit::enh_start(false, true, 4);
  // The call before left widescreen on, so this also shows that a classic start drops the wide
  // flag and ignores the scale of 4.
  EXPECT_EQ(frame_size(), (Frame{320, 200, 0, 320}));
  EXPECT_FALSE(enh_enabled());
  EXPECT_EQ(enh_scale, 1);
  EXPECT_EQ(enh_aa, 1);
  EXPECT_FALSE(enh_wide);
}

TEST(EnhSettings, SecondPassAndDetail) {
  struct Case {
    bool on;
    int view_dist;
    bool lod, haze;
    // With the view on, the distance is held to 1 to 8 and the second pass is needed when the
    // distance exceeds 1 or the detail is on. Haze keeps its setting even without a pass, as in
    // the first row. Classic forces distance 1 and everything else off.
    int dist_out;
    bool lod_out, haze_out, pass_out;
  } cases[] = {
      {true, 1, false, true, 1, false, true, false},  // --view-dist 1 --no-lod-enh
      {true, 1, true, true, 1, true, true, true},     // --view-dist 1
      {true, 3, false, false, 3, false, false, true},
      {true, 20, true, true, 8, true, true, true},
      {true, 0, false, true, 1, false, true, false},
      {false, 5, true, true, 1, false, false, false},  // --classic
  };
  for (const Case& c : cases) {
    enh_reset();
    enh_init(c.on, 4, 2, false);
    enh_init_stage2(c.view_dist, c.lod, c.haze);
    EXPECT_EQ(enh_view_dist, c.dist_out) << c.view_dist;
    EXPECT_EQ(enh_lod_on(), c.lod_out) << c.view_dist;
    EXPECT_EQ(enh_haze, c.haze_out) << c.view_dist;
    EXPECT_EQ(enh_pass_on(), c.pass_out) << c.view_dist << " lod " << c.lod;
  }
}

// The order matches the arguments of enh_init_dots after its first, so an expected list can be
// read straight against the call. Keep both in step when adding a value.
std::vector<int> dots_values() {
  return {enh_dots_range,   enh_dots_alt,  enh_dots_size,    enh_dots_full,
          enh_dots_near,    enh_dots_scatter, enh_dots_far, enh_dots_fade,
          enh_dots_speckle, enh_dots_far_bright, enh_dots_edge, enh_dots_cover};
}

TEST(EnhSettings, DotsValuesAreClampedEvenWhenClassic) {
  for (bool on : {true, false}) {
    enh_reset();
    enh_init(on, 4, 2, false);
    // Below every range (--dots-far 7 aside); --dots-cover 0, --dots-alt -5.
    enh_init_dots(true, 0, -5, 9, -1, 4, -1, 7, -1, -1, -1, 4, 0);
    EXPECT_EQ(dots_values(), (std::vector<int>{1, 0, 10, 0, 5, 0, 3, 0, 0, 0, 5, 1}));
    // The dots need both switches: their own is true here, yet they stay off when the view is
    // classic.
    EXPECT_EQ(enh_dots_on(), on);
    // One step above each upper limit, so 65 must come back as 64 and 30001 as 30000.
    enh_init_dots(true, 65, 30001, 401, 16385, 101, 101, 4, 101, 41, 101, 101, 51);
    EXPECT_EQ(dots_values(),
              (std::vector<int>{64, 30000, 400, 16384, 100, 100, 3, 100, 40, 100, 100, 50}));
    // Values in range pass unchanged and are stored even though the dots are switched off.
    enh_init_dots(false, 12, 8000, 100, 4096, 25, 40, 2, 60, 3, 60, 35, 8);
    EXPECT_EQ(dots_values(),
              (std::vector<int>{12, 8000, 100, 4096, 25, 40, 2, 60, 3, 60, 35, 8}));
    EXPECT_FALSE(enh_dots_on());
  }
}

TEST(EnhSettings, PlaneAndHitboxSizes) {
  struct Case {
    bool on;
    int plane, hitbox;
    double scale;
    int hitbox_out;
  } cases[] = {
      {true, 150, 5, 1.0, 10},  {true, 5, 500, 0.10, 400}, {true, 50, 200, 0.50, 200},
      {true, 100, 100, 1.0, 100}, {false, 50, 200, 1.0, 100},
  };
  // The plane size is a percentage held to 10 to 100, so 5 gives 0.10 and 150 gives 1.0. The
  // hitbox is held to 10 to 400. Classic ignores both and keeps 1.0 and 100.
  for (const Case& c : cases) {
    enh_reset();
    enh_init(c.on, 4, 2, false);
    enh_init_planes(c.plane, c.hitbox);
    EXPECT_DOUBLE_EQ(enh_plane_scale(), c.scale) << c.plane;
    EXPECT_EQ(enh_hitbox_size, c.hitbox_out) << c.hitbox;
  }
}

TEST(EnhSettings, TagStoreIsZeroedAtSetUpAndOnVideoClear) {
  kit::enh_start();
  ASSERT_NE(enh_vtag, nullptr);
  enh_vtag[0] = 1;
  // Marking the first and last bytes catches a clear that stops short of the full size.
  enh_vtag[ENH_VTAG_BYTES - 1] = 2;
  enh_vram_cleared();
  EXPECT_EQ(enh_vtag[0], 0);
  EXPECT_EQ(enh_vtag[ENH_VTAG_BYTES - 1], 0);
  enh_vtag[12345] = 1;
  // No enh_reset here: a repeated enh_init must itself zero the tags.
  enh_init(true, 4, 2, false);
  EXPECT_EQ(enh_vtag[12345], 0);
  // Classic: no tag buffer, and clearing the video memory is harmless.
  kit::enh_start(false);
  EXPECT_EQ(enh_vtag, nullptr);
  enh_vram_cleared();
}

// ---- Timing report -----------------------------------------------------------

// Times a few events over more than two seconds with the switch as given.
std::string prof_run(const char* env) {
  kit::FakeClock clock;
  kit::setenv_for_test("VRNH_ENH_PROF", env);
  // The variable has to be set before the reset, since a later change goes unnoticed until the
  // next one.
  enh_reset();
  kit::StderrCapture err;
  enh_prof(ENH_PROF_SCENE, 1'000'000);
  kit::FakeClock::advance(1'000'000'000);
  enh_prof(ENH_PROF_SCENE, 2'000'000);
  kit::FakeClock::advance(1'500'000'000);
  // By now 2.5 seconds have passed, so a report would be due if the switch were on.
  enh_prof(ENH_PROF_COMPOSE, 3'000'000);
  return err.text();
}

TEST(EnhProf, SwitchedOffPrintsNothing) {
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile in this loop.
  for (const char* env : {static_cast<const char*>(nullptr), "0", "", "0x"}) {
    EXPECT_EQ(prof_run(env), "") << (env ? env : "(unset)");
  }
}

TEST(EnhProf, ReportsMeansAndCountsEveryTwoSeconds) {
  kit::FakeClock clock;
  kit::setenv_for_test("VRNH_ENH_PROF", "1");
  enh_reset();
  kit::StderrCapture err;
  enh_prof(ENH_PROF_SCENE, 1'500'000);  // the period starts here
  kit::FakeClock::advance(1'000'000'000);
  enh_prof(ENH_PROF_SCENE, 2'500'000);
  enh_prof(ENH_PROF_RENDER, 12'345'678);
  kit::FakeClock::advance(999'999'999);  // 1,999,999,999 ns: not yet
  enh_prof(ENH_PROF_COMPOSE, 3'333'333);
  EXPECT_EQ(err.text(), "");
  kit::FakeClock::advance(1);
  // The event that completes the two seconds is counted in the report it triggers: compose is
  // (3.333333 + 1.0) / 2 = 2.17 ms over 2 events.
  enh_prof(ENH_PROF_COMPOSE, 1'000'000);
  EXPECT_EQ(err.text(),
            "[enh prof] scene 2.00ms x2 pass 0.00ms x0 copy 0.00ms x0 render 12.35ms x1 "
            "resolve 0.00ms x0 compose 2.17ms x2\n");
  // Counters start again with the next period.
  kit::FakeClock::advance(2'000'000'000);
  enh_prof(ENH_PROF_PASS, 500'000);
  // The captured text still holds the first report, so the comparison starts after its newline.
  EXPECT_EQ(err.text().substr(err.text().find('\n') + 1),
            "[enh prof] scene 0.00ms x0 pass 0.50ms x1 copy 0.00ms x0 render 0.00ms x0 "
            "resolve 0.00ms x0 compose 0.00ms x0\n");
}

TEST(EnhProf, SwitchIsReadOnce) {
  kit::FakeClock clock;
  kit::setenv_for_test("VRNH_ENH_PROF", nullptr);
  enh_reset();
  kit::StderrCapture err;
  enh_prof(ENH_PROF_SCENE, 1);
  kit::setenv_for_test("VRNH_ENH_PROF", "yes");
  for (int i = 0; i < 3; ++i) {
    // Each pass lasts a full period, so a switch read again would print here.
    kit::FakeClock::advance(2'000'000'000);
    enh_prof(ENH_PROF_SCENE, 1);
  }
  EXPECT_EQ(err.text(), "");
}

TEST(EnhProf, ClockSteppingBackStartsANewPeriod) {
  kit::FakeClock clock;
  kit::setenv_for_test("VRNH_ENH_PROF", "1");
  enh_reset();
  kit::StderrCapture err;
  enh_prof(ENH_PROF_SCENE, 1'000'000);
  // After this step back of 0.5 s the period restarts but the counters stay. The next report comes
  // 2 s later, only 1.5 s after the original start, and covers all 4 events.
  kit::FakeClock::set(kit::FakeClock::now() - 500'000'000);
  enh_prof(ENH_PROF_SCENE, 1'000'000);
  kit::FakeClock::advance(1'000'000'000);
  enh_prof(ENH_PROF_SCENE, 1'000'000);
  EXPECT_EQ(err.text(), "");
  kit::FakeClock::advance(1'000'000'000);
  enh_prof(ENH_PROF_SCENE, 1'000'000);
  EXPECT_EQ(err.text(),
            "[enh prof] scene 1.00ms x4 pass 0.00ms x0 copy 0.00ms x0 render 0.00ms x0 "
            "resolve 0.00ms x0 compose 0.00ms x0\n");
}

// ---- Composition (plain scaler) ---------------------------------------------

// A 320x200 picture whose every pixel differs (00RRGGBBh).
std::vector<uint32_t> numbered_picture() {
  std::vector<uint32_t> p(320 * 200);
  // 263 is odd, so the products stay distinct modulo 2^24 even where they wrap: 63999 * 263 =
  // 16831737 becomes 54521.
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = i * 263u % 0x1000000u;
  return p;
}

TEST(EnhCompose, ScalesIntoTheFourThreeRectangleWithBlackBars) {
  for (bool wide : {false, true}) {
    kit::enh_start(true, wide, 3);
    const Frame f = frame_size();
    const std::vector<uint32_t> pic = numbered_picture();
    const std::vector<uint8_t> tags(320 * 200, 1);
    const std::vector<uint32_t> pal(256, 0x123456);
    // White never occurs in the picture or the bars, so an unwritten pixel shows up as wrong.
    std::vector<uint32_t> dest(static_cast<size_t>(f.w) * f.h, 0xFFFFFFFFu);
    ASSERT_EQ(enh_compose(pic.data(), tags.data(), pal.data(), 0xA000, 1, dest.data()), 1);
    int wrong = 0;
    for (int y = 0; y < f.h; ++y) {
      for (int x = 0; x < f.w; ++x) {
        // Wide at scale 3 gives 159 + 960 + 159 = 1278 columns: x = 158 is bar, 159 to 161 show
        // source column 0, and 162 starts column 1.
        const bool bar = x < f.side || x >= f.side + f.w43;
        const uint32_t want = bar ? 0 : pic[(y / 3) * 320 + (x - f.side) / 3];
        // Every wrong pixel is counted, but only the first four are reported, to keep a failure
        // readable.
        if (dest[static_cast<size_t>(y) * f.w + x] != want && ++wrong < 5)
          ADD_FAILURE() << "wide " << wide << " pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(EnhCompose, WritesOnlyWhenChangedOrNeverWritten) {
  kit::enh_start(true, false, 1);
  std::vector<uint32_t> pic = numbered_picture();
  const std::vector<uint8_t> tags(320 * 200, 0);
  const std::vector<uint32_t> pal(256, 0);
  std::vector<uint32_t> dest(320 * 200, 0xFFFFFFFFu);
  // The first call writes even when the picture is said to be unchanged.
  EXPECT_EQ(enh_compose(pic.data(), tags.data(), pal.data(), 0, 0, dest.data()), 1);
  EXPECT_EQ(dest, pic);
  pic[0] = 0xABCDEF;
  // With the changed flag 0 and a frame already written, the call returns 0 and leaves dest alone,
  // so pixel 0 keeps its old value of 0.
  EXPECT_EQ(enh_compose(pic.data(), tags.data(), pal.data(), 0, 0, dest.data()), 0);
  EXPECT_NE(dest[0], 0xABCDEFu);
  EXPECT_EQ(enh_compose(pic.data(), tags.data(), pal.data(), 0, 1, dest.data()), 1);
  EXPECT_EQ(dest, pic);
}

}  // namespace

}  // namespace test_enhanced_enh_settings
