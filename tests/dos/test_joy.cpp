// The emulated game port from the host's (fake) gamepad and the programs'
// joystick library: axis counts, calibration, scaling with its dead zone,
// buttons and direction bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/joy.h"
#include "kit/kit.h"
#include "kit/kit_prog.h"

namespace test_dos_joy {

namespace {

// Host axis values and the counts they give: t = v * 200 / 32767, truncated
// toward 0, plus 200 (399 at most).
constexpr int16_t V_FULL = 32767, V_MIN = -32768;

// The members are built in the order clock, host, program, and only then does the constructor body
// pump the host. Later tests rely on that order, since the joystick variables live in the
// program's data segment.
class Joy : public ::testing::Test {
 protected:
  Joy() { host_pump(); }

  // A failed ASSERT in here ends only this helper, not the test that called it. The pump has to
  // come before the presence check, which asks the host and not the fake device.
  void attach() {
    pad = host_test_attach_gamepad();
    ASSERT_GE(pad, 0);
    host_pump();
    ASSERT_TRUE(host_joy_present());
  }
  // Sets all four axes on each call, so leaving out x2 and y2 puts the second stick back at rest.
  // Needs attach() first, because pad is -1 until then.
  void axes(int16_t x1, int16_t y1, int16_t x2 = 0, int16_t y2 = 0) {
    const int16_t v[4] = {x1, y1, x2, y2};
    for (int a = 0; a < 4; ++a) host_test_gamepad_axis(pad, a, v[a]);
    host_pump();
  }
  uint16_t centre(int axis) const { return ds_rd16(static_cast<uint16_t>(prog.var(G_joy_centre) + 2 * axis)); }
  uint16_t scale(int axis) const { return ds_rd16(static_cast<uint16_t>(prog.var(G_joy_scale) + 2 * axis)); }
  // joy_read into two words of the data segment: (result, x, y).
  struct Read {
    int result, x, y;
    bool operator==(const Read&) const = default;
  };
  // The two words are filled with marker values first, so a read that stores nothing is told apart
  // from one that stores 0. Values come back signed: an untouched AAAAh reads as -21846.
  Read read(uint16_t stick) {
    const uint16_t out = prog.plant_words({0xAAAA, 0xBBBB});
    const int r = joy_read(stick, out, static_cast<uint16_t>(out + 2));
    return {r, static_cast<int16_t>(ds_rd16(out)), static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(out + 2)))};
  }
  // Counts are unsigned, so unlike in read() the words are not sign-extended here.
  std::pair<int, int> read_raw(uint16_t stick) {
    const uint16_t out = prog.plant_words({0xAAAA, 0xBBBB});
    joy_read_raw(stick, out, static_cast<uint16_t>(out + 2));
    return {ds_rd16(out), ds_rd16(static_cast<uint16_t>(out + 2))};
  }

  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_KV}};
  int pad = -1;
};

TEST_F(Joy, WithoutAGamepadNothingAnswers) {
  // All bits are set beforehand, so the 0 below must come from the calibration itself.
  ds_wr8(prog.var(G_joy_axis_ok), 0xFF);
  EXPECT_EQ(joy_calibrate(), 0);
  EXPECT_EQ(ds_rd8(prog.var(G_joy_axis_ok)), 0);
  EXPECT_EQ(ds_rd16(prog.var(G_joy_present)), 0);
  // 400 is one more than the highest count a connected axis gives, so a missing axis cannot be
  // mistaken for a stick at full deflection.
  for (int a = 0; a < 4; ++a) EXPECT_EQ(joy_axis_raw(static_cast<uint16_t>(a)), 400);
  EXPECT_EQ(read(0), (Read{0, static_cast<int16_t>(0xAAAA), static_cast<int16_t>(0xBBBB)}));
  EXPECT_EQ(read(1), (Read{0, static_cast<int16_t>(0xAAAA), static_cast<int16_t>(0xBBBB)}));
  EXPECT_EQ(read_raw(0), std::make_pair(0xAAAA, 0xBBBB));
  EXPECT_EQ(joy_dir_bits(0), 0);
  EXPECT_EQ(gameport_in(), 0xFF);
  EXPECT_EQ(joy_button(0), 0);
}

TEST_F(Joy, AtRestBothSticksCalibrateToTheCentre) {
  attach();
  // The old value shows that the mask is replaced and not merged: or-ing 0Fh into A5h would leave
  // AFh.
  ds_wr8(prog.var(G_joy_axis_ok), 0xA5);
  EXPECT_EQ(joy_calibrate(), 3);
  EXPECT_EQ(ds_rd8(prog.var(G_joy_axis_ok)), 0x0F);
  EXPECT_EQ(ds_rd8(prog.var(G_joy_present)), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(prog.var(G_joy_present) + 1)), 1);
  for (int a = 0; a < 4; ++a) {
    EXPECT_EQ(centre(a), 200) << a;
    // The scale maps a full swing from the centre to about 127 in 8.8 fixed point: 32512 / 200 =
    // 162.56, cut to 162.
    EXPECT_EQ(scale(a), 0x7F00 / 200) << a;
  }
  EXPECT_EQ(scale(0), 162);
}

TEST_F(Joy, CountsAndScaledValuesWithTheDeadZone) {
  attach();
  ASSERT_EQ(joy_calibrate(), 3);
  struct row {
    int16_t v;
    uint16_t count;
    int value;  // (count - 200) * 162 >> 8, 0 below 8, at most 127
  };
  // Negative values are scaled by their magnitude and then negated: count 100 gives 100 * 162 =
  // 16200, >> 8 = 63, so -63, where shifting the negative product would give -64. The dead zone
  // edge lies between counts 212 (12 * 162 >> 8 = 7, so 0) and 213 (13 * 162 >> 8 = 8).
  const row rows[] = {
      {0, 200, 0},        {V_FULL, 399, 125}, {V_MIN, 0, -126},  {-1, 200, 0},  // truncated toward 0
      {820, 205, 0},      {1967, 212, 0},     {2130, 213, 8},    {-1967, 188, 0},
      {-2130, 187, -8},   {32600, 398, 125},  {-16384, 100, -63},
  };
  for (const row& r : rows) {
    // Moves x of stick 1 and y of stick 2 only, so swapped axes or sticks would show in the reads
    // below.
    axes(r.v, 0, 0, r.v);
    EXPECT_EQ(joy_axis_raw(0), r.count) << r.v;
    EXPECT_EQ(joy_axis_raw(3), r.count) << r.v;
    EXPECT_EQ(joy_axis(0), r.value) << r.v;
    EXPECT_EQ(read(0), (Read{r.value, r.value, 0})) << r.v;
    EXPECT_EQ(read(1), (Read{0, 0, r.value})) << r.v;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(prog.var(G_joy_tmp_x))), 0) << "the x of the last read";
    EXPECT_EQ(read_raw(0), std::make_pair(int{r.count}, 200)) << r.v;
  }
}

TEST_F(Joy, CalibrationOffCentreAndAtZero) {
  attach();
  // Calibration takes the position at that moment as the centre, so the stick has to be moved
  // before the call.
  axes(-16384, V_MIN);  // counts 100 and 0 while calibrating
  ASSERT_EQ(joy_calibrate(), 3);
  EXPECT_EQ(centre(0), 100);
  EXPECT_EQ(scale(0), 0x7F00 / 100);
  EXPECT_EQ(centre(1), 0);
  // Dividing 7F00h by a centre of 0 is impossible. A scale of 0 is stored instead, and joy_scale
  // then uses the plain difference from the centre.
  EXPECT_EQ(scale(1), 0) << "no scale for a centre of 0";
  struct row {
    int16_t x, y;
    int vx, vy;
  };
  // x: (count - 100) * 325 >> 8, capped at 127; y without a scale: the
  // count itself above 7, capped at 127.
  const row rows[] = {
      {-8192, -31948, (50 * 325 >> 8), 0},  // counts 150 and 5
      {8192, -16384, 127, 100},             // counts 250 and 100
      {-24576, 0, -(50 * 325 >> 8), 127},   // counts 50 and 200
      {-16384, -31457, 0, 8},               // counts 100 and 8
  };
  for (const row& r : rows) {
    // There is no new calibration here, so centres 100 and 0 stay in force. Count 250 gives 150 *
    // 325 >> 8 = 190, which is capped at 127.
    axes(r.x, r.y);
    EXPECT_EQ(read(0), (Read{r.vx, r.vx, r.vy})) << r.x << "," << r.y;
  }
}

TEST_F(Joy, ScaleRuleAtItsEdges) {
  struct row {
    uint16_t m, c, s;
    int value;
  };
  // The dead zone applies to the scaled value, not to the count: a difference of 1 passes with
  // scale 2048 (2048 >> 8 = 8) but not with 1792 (7). With scale 7F00h a difference of 10 makes
  // the product 325120, which no longer fits in 16 bits.
  const row rows[] = {
      {207, 200, 0, 0},   {208, 200, 0, 8},     {327, 200, 0, 127}, {328, 200, 0, 127},
      {193, 200, 0, 0},   {192, 200, 0, -8},    {73, 200, 0, -127}, {72, 200, 0, -127},
      {201, 200, 2048, 8}, {200, 199, 1792, 0}, {210, 200, 0x7F00, 127},
      {190, 200, 0x7F00, -127},
  };
  for (const row& r : rows) EXPECT_EQ(joy_scale(r.m, r.c, r.s), r.value) << r.m << " " << r.c << " " << r.s;
}

TEST_F(Joy, ButtonsReadLowOnThePort) {
  attach();
  host_test_gamepad_button(pad, 0, true);
  host_pump();
  // A pressed button clears its bit: button 0 is bit 4 (FFh to EFh) and button 3 is bit 7 (EFh to
  // 6Fh). joy_button turns this round and gives 1 for pressed.
  EXPECT_EQ(gameport_in(), 0xEF);
  EXPECT_EQ(joy_button(0), 1);
  EXPECT_EQ(joy_button(1), 0);
  host_test_gamepad_button(pad, 3, true);
  host_pump();
  EXPECT_EQ(gameport_in(), 0x6F);
  EXPECT_EQ(joy_button(3), 1);
  // The port has four buttons, 0 to 3, so index 4 reads as not pressed.
  EXPECT_EQ(joy_button(4), 0);
}

TEST_F(Joy, AxisMaskSelectsTheStickAndItsAxes) {
  attach();
  axes(V_FULL, -16384, 16384, 0);  // counts 399, 100, 300, 200
  struct row {
    uint16_t mask, first, second;
  };
  // Bits 0 and 1 select x and y of stick 1, bits 2 and 3 those of stick 2. An axis that is not
  // selected gives 0: mask 4 yields 300 for x and 0 for y.
  const row rows[] = {{3, 399, 100}, {1, 399, 0}, {2, 0, 100}, {0xC, 300, 200},
                      {4, 300, 0},   {8, 0, 200}, {0, 0, 0}};
  for (const row& r : rows) {
    // Starting from 1 proves that the 0 of an unselected axis is really written.
    uint16_t a = 1, b = 1;
    // The call's own result is the second count.
    EXPECT_EQ(gameport_read_axes(r.mask, &a, &b), r.second) << r.mask;
    EXPECT_EQ(a, r.first) << r.mask;
    EXPECT_EQ(b, r.second) << r.mask;
    // Both output pointers may be null; the result is still the second count.
    EXPECT_EQ(gameport_read_axes(r.mask, nullptr, nullptr), r.second) << r.mask;
  }
}

TEST_F(Joy, DirectionBitsFromScaledValues) {
  attach();
  ASSERT_EQ(joy_calibrate(), 3);
  struct row {
    int16_t x, y;
    int vx, vy;
    uint16_t bits;
  };
  // The limits are not symmetric: a direction counts from 30 upwards but only from -31 downwards.
  // Count 248 gives 48 * 162 >> 8 = 30 and sets its bit, while count 152 gives -30 and does not.
  const row rows[] = {
      {-8028, 7865, -31, 30, 4 | 2},  // counts 151 and 248
      {-7865, 7864, -30, 29, 0},      // counts 152 and 247
      {7865, -8028, 30, -31, 8 | 1},
      {0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    axes(0, 0, r.x, r.y);
    // Argument 0 means stick 1, while both 2 here and 1 at the end of the test mean stick 2.
    EXPECT_EQ(joy_dir_bits(2), r.bits) << r.x << "," << r.y;
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(prog.var(G_joy_dir_xy))), r.vx);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(prog.var(G_joy_dir_xy) + 2))), r.vy);
    EXPECT_EQ(joy_dir_bits(0), 0) << "stick 1 is at rest";
  }
  // Clears the presence byte of stick 2 while the gamepad stays attached. Full deflection would
  // otherwise set two bits, so the 0 shows that the byte alone silences the stick.
  ds_wr8(static_cast<uint16_t>(prog.var(G_joy_present) + 1), 0);
  axes(0, 0, V_MIN, V_MIN);
  EXPECT_EQ(joy_dir_bits(1), 0) << "an absent stick";
}

}  // namespace

}  // namespace test_dos_joy
