// Calibration of the devices: the calibration menu's buttons by the device
// labels (none, one run at once, a menu), each code's sequence, the stick's
// three steps with the closing prompt, Esc at the first and at later steps,
// the two-step mean, the hat, a quit box that cannot be shown, and the two
// waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "dos/kbd.h"
#include "flight/input_devices.h"
#include "flight/prefs_dialog.h"
#include "kit/kit.h"
#include "kit/kit_prefs.h"
#include "kit/kit_seam.h"
#include "kit/kit_view_input.h"

namespace test_flight_calibration {

namespace {

using kit::PrefsStep;
using Boxes = std::vector<std::vector<std::string>>;

constexpr uint16_t SENTINEL = 0x7777;
// The calibration store: entry 0 (stick x, y), entry 1 (rudder, throttle),
// the hat's span and rest.
constexpr uint16_t CAL_STICK_X = 0x4F60, CAL_STICK_Y = 0x4F66, CAL_RUDDER = 0x4F6C, CAL_THROTTLE = 0x4F72;
constexpr uint16_t CAL_HAT_SPAN = 0x4F76, CAL_HAT_REST = 0x4F5E;

std::vector<int> axis(uint16_t at) {
  std::vector<int> v;
  for (uint16_t k = 0; k < 3; ++k) v.push_back(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(at + 2 * k))));
  return v;
}
std::vector<int> untouched() { return {SENTINEL, SENTINEL, SENTINEL}; }

// One prompt answered: the centre's press, then a held button.
std::vector<PrefsStep> answered(int prompts) {
  std::vector<PrefsStep> s;
  for (int i = 0; i < prompts; ++i) {
    s.push_back(PrefsStep::idle());
    s.push_back(PrefsStep::press());
    s.push_back(PrefsStep::held());
  }
  return s;
}
std::vector<PrefsStep> operator+(std::vector<PrefsStep> a, const std::vector<PrefsStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The preferences game with the store filled with sentinels; the stick
// and the game port's axes answer from lists, in order of the calls.
class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint16_t at = 0x4F5E; at < 0x4F78; at = static_cast<uint16_t>(at + 2)) ds_wr16(at, SENTINEL);
    g_.plant_items({});
    g_.rec().on("joy_read", [this] {
      const auto x = static_cast<uint16_t>(kit::seam_last_arg(g_.rec(), "joy_read", 1));
      const auto y = static_cast<uint16_t>(kit::seam_last_arg(g_.rec(), "joy_read", 2));
      const auto [sx, sy] = stick_.at(stick_next_++);
      ds_wr16(x, static_cast<uint16_t>(sx));
      ds_wr16(y, static_cast<uint16_t>(sy));
    });
    g_.rec().on("joy_axis_raw", [this] { g_.rec().result("joy_axis_raw", port_.at(port_next_++)); });
  }
  void run(int16_t t, int16_t steps, int16_t mode, int16_t axes, std::vector<PrefsStep> script) {
    g_.restart(std::move(script));
    stick_next_ = port_next_ = 0;
    const uint16_t sp = dg_sp;
    kv_calibrate(t, steps, mode, axes);
    EXPECT_EQ(dg_sp, sp);
    EXPECT_TRUE(g_.done());
  }

  kit::PrefsGame g_;
  std::vector<std::pair<int, int>> stick_;
  std::vector<int> port_;
  size_t stick_next_ = 0, port_next_ = 0;
};

TEST_F(CalibrationTest, StickThreeStepsSortedWithTheClosingPrompt) {
  stick_ = {{10, -5}, {-120, 110}, {127, -127}};
  const uint64_t t0 = kit::FakeClock::now();
  run(45, 3, 0, 3, answered(4));
  EXPECT_EQ(g_.boxes(), (Boxes{{"T45", "T46"}, {"T47", "T48"}, {"T49", "T50"}, {"T45", "T46"}}));
  EXPECT_EQ(g_.rec().of("joy_detect").size(), 1u);
  EXPECT_EQ(g_.rec().of("joy_read").size(), 3u);
  EXPECT_EQ(axis(CAL_STICK_X), (std::vector<int>{-120, 10, 127}));
  EXPECT_EQ(axis(CAL_STICK_Y), (std::vector<int>{-127, -5, 110}));
  EXPECT_EQ(axis(CAL_RUDDER), untouched());
  // Every button taken plays sound 15 and pauses over a tenth of a second.
  EXPECT_EQ(g_.rec().of("sx_play"), std::vector<std::string>(4, "sx_play 15 0 0 0"));
  EXPECT_GT(kit::FakeClock::now() - t0, 4 * 100'000'000ull);
  // Each step's box is closed and the quit check follows.
  EXPECT_EQ(g_.rec().of("quit_box_close").size(), 4u);
  EXPECT_EQ(g_.rec().of("quit_check").size(), 3u);
}

TEST_F(CalibrationTest, EscEndsWithoutChange) {
  struct Case {
    const char* what;
    std::vector<PrefsStep> script;
    Boxes boxes;
  };
  const std::vector<Case> cases = {
      {"Esc at the first step", {PrefsStep::esc()}, {{"T45", "T46"}}},
      {"Esc in the first step's corners", {PrefsStep::press(), PrefsStep::esc()}, {{"T45", "T46"}}},
      {"Esc at a later step",
       answered(1) + std::vector<PrefsStep>{PrefsStep::esc()} + answered(1),
       {{"T45", "T46"}, {"T47", "T48"}, {"T45", "T46"}}},
      {"Esc in a later step's corners",
       answered(1) + std::vector<PrefsStep>{PrefsStep::press(), PrefsStep::esc()} + answered(1),
       {{"T45", "T46"}, {"T47", "T48"}, {"T45", "T46"}}},
      {"Esc at the closing prompt", answered(3) + std::vector<PrefsStep>{PrefsStep::esc()},
       {{"T45", "T46"}, {"T47", "T48"}, {"T49", "T50"}, {"T45", "T46"}}},
  };
  for (const Case& c : cases) {
    stick_ = {{1, 2}, {3, 4}, {5, 6}};
    run(45, 3, 0, 3, c.script);
    EXPECT_EQ(g_.boxes(), c.boxes) << c.what;
    EXPECT_EQ(axis(CAL_STICK_X), untouched()) << c.what;
    EXPECT_EQ(axis(CAL_STICK_Y), untouched()) << c.what;
  }
  // Other modes end at once on Esc, at any step.
  port_ = {100, 200};
  run(57, 3, 1, 1, answered(1) + std::vector<PrefsStep>{PrefsStep::esc()});
  EXPECT_EQ(g_.boxes(), (Boxes{{"T57", "T58"}, {"T59", "T60"}}));
  EXPECT_EQ(axis(CAL_RUDDER), untouched());
}

TEST_F(CalibrationTest, TwoStepsStoreLowMeanHigh) {
  // Throttle (mode 1, second axis) from game-port axis 3: 301 then 100.
  port_ = {301, 100};
  run(63, 2, 1, 2, answered(2));
  EXPECT_EQ(g_.boxes(), (Boxes{{"T63", "T64"}, {"T65", "T66"}}));
  EXPECT_EQ(g_.rec().of("joy_axis_raw"), (std::vector<std::string>{"joy_axis_raw 3", "joy_axis_raw 3"}));
  EXPECT_EQ(axis(CAL_THROTTLE), (std::vector<int>{100, 200, 301}));
  EXPECT_EQ(axis(CAL_RUDDER), untouched());
  // The hat (mode 2): span and rest from the sorted samples.
  port_ = {80, 50};
  run(68, 2, 2, 2, answered(2));
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(CAL_HAT_SPAN)), 30);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(CAL_HAT_REST)), 80);
  // Both axes of the second entry from axes 2 and 3.
  port_ = {10, 20, 30, 40, 5, 60};
  run(45, 3, 1, 3, answered(3));
  EXPECT_EQ(axis(CAL_RUDDER), (std::vector<int>{5, 10, 30}));
  EXPECT_EQ(axis(CAL_THROTTLE), (std::vector<int>{20, 40, 60}));
}

TEST_F(CalibrationTest, NoQuitBoxNoWaitNoChange) {
  g_.rec().result("quit_box", 0);
  stick_ = {{1, 2}};
  run(45, 3, 0, 3, {});
  EXPECT_EQ(g_.rec().of("input_poll").size(), 0u);
  EXPECT_EQ(axis(CAL_STICK_X), untouched());
  // A conflict message without a box waits for nothing either.
  g_.restart({});
  calib_slider(39, 42);
  EXPECT_TRUE(g_.done());
  EXPECT_EQ(g_.rec().of("quit_check").size(), 1u);
}

TEST_F(CalibrationTest, WaitsTakeOnlyTheirButtons) {
  // The centre waits for a latched press (held buttons do not count) and
  // clears its latch; a quit request answers 0.
  ds_wr8(0x4F7B - 2, 1);  // logical button 2's latch
  g_.restart({PrefsStep::held(), {0, 0, 0, 0x01}, {0, 0, 0, 0x08}});
  EXPECT_EQ(calib_center(), 1);
  EXPECT_TRUE(g_.done());
  EXPECT_EQ(ds_rd8(0x4F7B - 2), 0);
  g_.restart({PrefsStep::idle()});
  g_.rec().on("input_poll", [] { ds_wr8(KV_QUIT_REQUEST, 1); });
  EXPECT_EQ(calib_center(), 0);
  EXPECT_EQ(calib_corners(), 0);
  ds_wr8(KV_QUIT_REQUEST, 0);
}

TEST_F(CalibrationTest, EachButtonsPressAnswersTheCentre) {
  // Raw byte +36 bits 1-4 are presses of logical buttons 0-3; the press
  // taken clears that button's latch (4F7Bh - n) and no other.
  constexpr uint16_t LATCH0 = 0x4F7B;
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    for (int k = 0; k < 4; ++k) ds_wr8(static_cast<uint16_t>(LATCH0 - k), 1);
    g_.restart({PrefsStep::idle(), {0, 0, 0, static_cast<uint8_t>(0x02 << n)}});
    EXPECT_EQ(calib_center(), 1);
    EXPECT_TRUE(g_.done());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LATCH0 - k)), k == n ? 0 : 1) << k;
  }
}

TEST_F(CalibrationTest, CornersTakeAHeldButton) {
  // Byte +35 above 31, or logical button 3 held (+36 bit 0).
  for (const PrefsStep& s : {PrefsStep{0, 0, 0x20, 0}, PrefsStep{0, 0, 0, 0x01}}) {
    g_.restart({PrefsStep::idle(), {0, 0, 31, 0x02}, s});
    EXPECT_EQ(calib_corners(), 1);
    EXPECT_TRUE(g_.done());
    EXPECT_EQ(g_.rec().of("sx_play").size(), 1u);
  }
}

TEST_F(CalibrationTest, MenuButtonsByLabelAndTheirSequences) {
  struct Case {
    const char* what;
    int first, second, third;  // labels
    std::vector<std::string> buttons;  // empty: no menu
    std::vector<int> codes;
    int choose;  // the code chosen in the menu
    Boxes boxes;  // the first prompt of the sequence run (Esc there)
  };
  const std::vector<Case> cases = {
      {"nothing to calibrate", 24, 30, 34, {}, {}, 0, {}},
      {"stick 25 at once", 25, 30, 34, {}, {}, 0, {{"T45", "T46"}}},
      {"stick 26 at once", 26, 30, 34, {}, {}, 0, {{"T51", "T52"}}},
      {"stick 27 and its hat", 27, 30, 34, {"T27", "T67", "T22"}, {101, 106, 100}, 106, {{"T68", "T69"}}},
      {"second and third", 24, 32, 36, {"T32", "T36", "T22"}, {103, 104, 100}, 104, {{"T63", "T64"}}},
      {"31 and 35 give one button", 24, 31, 35, {}, {}, 0, {{"T45", "T46"}}},
      {"stick and 31", 25, 31, 34, {"T25", "T31", "T22"}, {101, 105, 100}, 105, {{"T45", "T46"}}},
      {"second 32, third 35", 24, 32, 35, {"T32", "T31", "T22"}, {103, 105, 100}, 103, {{"T57", "T58"}}},
      {"cancel", 25, 32, 34, {"T25", "T32", "T22"}, {101, 103, 100}, 100, {}},
  };
  for (const Case& c : cases) {
    g_.plant_items({});
    far_wr16(far_add(kit::prefs_item(4), 14), static_cast<uint16_t>(c.first));
    far_wr16(far_add(kit::prefs_item(6), 14), static_cast<uint16_t>(c.second));
    far_wr16(far_add(kit::prefs_item(8), 14), static_cast<uint16_t>(c.third));
    std::vector<PrefsStep> script;
    if (!c.buttons.empty()) script.push_back(PrefsStep::cmd(c.choose));
    if (!c.boxes.empty()) script.push_back(PrefsStep::esc());
    g_.restart(script);
    const uint16_t sp = dg_sp;
    devices_dialog();
    EXPECT_EQ(dg_sp, sp) << c.what;
    EXPECT_TRUE(g_.done()) << c.what;
    if (c.buttons.empty()) {
      EXPECT_TRUE(g_.menus().empty()) << c.what;
    } else {
      EXPECT_EQ(g_.menus(), (std::vector<kit::PrefsMenu>{{{"T44"}, c.buttons, c.codes}})) << c.what;
    }
    EXPECT_EQ(g_.boxes(), c.boxes) << c.what;
    // The picture behind is drawn again at the end (and before a menu and
    // a sequence).
    const size_t redraws = c.first == 24 && c.second == 30 ? 0u
                           : 1u + (c.buttons.empty() ? 0u : 1u) + (c.boxes.empty() ? 0u : 1u);
    EXPECT_EQ(g_.rec().of("vcr_refresh_screen").size(), redraws) << c.what;
  }
}

}  // namespace

}  // namespace test_flight_calibration
