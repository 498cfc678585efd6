// The frame's controls record from the raw input: shaping, keyboard
// rudder, axes, mouse flight, absolute throttle sent on change, key
// bindings with their handlers, and the ranges the tape can code.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "kit/kit.h"
#include "kit/kit_flight_input.h"
#include "world/frame_links.h"

namespace test_flight_controls_map {

namespace {

// Feeds hand-made raw input records to controls_map and compares the controls record it fills with
// worked values. Each test builds a Rig, which resets the mapper, writes raw fields, calls map and
// reads the result back. Raw input can be wiped on its own, while state inside the mapper, such as
// the rudder ramp and the last throttle sent, lives on from one map call to the next, so the order
// of frames within a test matters. The last test replaces exact values with random input and
// checks ranges only.
constexpr uint8_t R33_MOUSE = 0x01, R33_KEY_STICK = 0x02, R33_KEY34 = 0x04, R33_KEY33 = 0x08, R33_CTRL = 0x80;
constexpr uint8_t R34_ALT = 0x01, R35_BUTTONS01 = 0x60;

// Global rather than local so that the view hook, a lambda without captures, can read the value
// the test changes between frames.
int16_t g_view = 0;  // what the views report

struct Rig : kit::InputRig {
  Rig() { controls_reset(); }
  // Wipes only the raw record. The rudder ramp and the remembered throttle survive, which lets a
  // test clear the input between frames without restarting the mapper.
  void clear_raw() {
    for (uint16_t i = 0; i < RAW_INPUT_BYTES; ++i) ds_wr8(static_cast<uint16_t>(raw + i), 0);
  }
  void set8(uint16_t off, uint8_t v) { ds_wr8(static_cast<uint16_t>(raw + off), v); }
  void set16(uint16_t off, int16_t v) { ds_wr16(static_cast<uint16_t>(raw + off), static_cast<uint16_t>(v)); }
  // One call stands for one frame. The mapper must also return the record it was given, so that is
  // checked on every frame.
  void map() { EXPECT_EQ(controls_map(controls, raw), controls); }
  // The three axes valid and enabled.
  void axes(int16_t x, int16_t y, int16_t rudder, int16_t throttle) {
    set16(RAW_STICK_X, x);
    set16(RAW_STICK_Y, y);
    set16(RAW_RUDDER, rudder);
    set16(RAW_THROTTLE, throttle);
    for (uint16_t i = 0; i < 3; ++i) {
      set8(static_cast<uint16_t>(RAW_STICK_VALID + i), 1);
      device_enable_set(static_cast<int16_t>(i), 1);
    }
  }
};

// The expected values follow from adding v >> 4, moving 8 towards zero and shifting right by k.
// For 64 with k 2 that is (64 + 4 - 8) >> 2 = 15. The shift rounds down, so -9 already gives -1
// while 9 still gives 0, and -127 would reach -32 without the limit at -31.
TEST(ControlsMap, AxisShapeHasADeadZoneAndStaysInTheCodableRange) {
  struct Case {
    int16_t v, k, want;
  };
  const Case cases[] = {
      {0, 2, 0},    {8, 2, 0},     {-8, 2, 0},    {9, 2, 0},     {-9, 2, -1},  {64, 2, 15},  {-64, 2, -15},
      {127, 2, 31}, {127, 3, 15},  {127, 4, 7},   {-124, 2, -31},
      // Rounding down would give -32, -16 and -8 here: kept at the range.
      {-127, 2, -31}, {-125, 2, -31}, {-127, 3, -15}, {-127, 4, -7}, {-20, 3, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(axis_shape(c.v, c.k), c.want) << c.v << " k " << c.k;
}

TEST(ControlsMap, AxesShapeStickRudderAndThrottleStep) {
  Rig r;
  struct Case {
    int16_t x, y, rudder, throttle;
    int16_t want_x, want_y, want_rudder;
    int8_t want_step;
  };
  // The sticks shape with a shift of 2 and the rudder with 3, so 40 gives (40 + 2 - 8) >> 2 = 8 on
  // the stick but 26 >> 3 = 3 less rounding room on the rudder's wider dead zone. The throttle
  // step has the opposite sign to the raw axis.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {127, -127, 127, 127, 31, -31, 14, -7},  // rudder 127 + 7 - 16 = 118 -> 14
      {8, -8, 16, -16, 0, 0, 0, 1},            // dead zones 8 and 16; throttle -16 -> -9 >> 4
      {-127, 127, -127, -127, -31, 31, -15, 7},  // -119 -> (-119 - 8 + 8) >> 3
      {40, 20, 40, 40, 8, 3, 2, -2},           // rudder 40 + 2 - 16 = 26 -> 2
  };
  for (const Case& c : cases) {
    r.clear_raw();
    r.axes(c.x, c.y, c.rudder, c.throttle);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_STICK_X), c.want_x) << c.x;
    EXPECT_EQ(r.ctl16(CTL_STICK_Y), c.want_y) << c.y;
    EXPECT_EQ(r.ctl16(CTL_RUDDER), c.want_rudder) << c.rudder;
    // The step is a signed value kept in a byte: -7 is stored as 249, so it needs the cast before
    // the comparison.
    EXPECT_EQ(static_cast<int8_t>(r.ctl8(CTL_THROTTLE_STEP)), c.want_step) << c.throttle;
    EXPECT_EQ(r.ctl8(CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
    EXPECT_EQ(r.ctl16(CTL_ZERO6), 0);
    EXPECT_EQ(r.ctl16(CTL_FRAME_LEN), 0);
  }
  // A device switched off in the preferences is not used; the keyboard
  // stick takes precedence over the joystick.
  r.clear_raw();
  r.axes(127, 127, 127, 127);
  // The raw axes stay valid at 127 here, so the zeros below can come only from the preference
  // switches.
  device_enable_set(0, 0);
  device_enable_set(1, 0);
  device_enable_set(2, 0);
  r.map();
  EXPECT_EQ(r.ctl16(CTL_STICK_X), 0);
  EXPECT_EQ(r.ctl16(CTL_RUDDER), 0);
  EXPECT_EQ(r.ctl8(CTL_THROTTLE_STEP), 0);
  device_enable_set(0, 1);
  // The joystick is enabled again and still reads 127 on both axes. The keyboard stick replaces it
  // as a whole: X becomes -15 from -64, and Y becomes 0 because the keyboard's own Y is 0, not 31
  // from the joystick.
  r.set8(RAW_FLAGS33, R33_KEY_STICK);
  r.set16(RAW_KEY_STICK_X, -64);
  r.map();
  EXPECT_EQ(r.ctl16(CTL_STICK_X), -15);
  EXPECT_EQ(r.ctl16(CTL_STICK_Y), 0);
}

// The ramp grows by 40 per frame up to 127 and is then shaped with a dead zone of 8 and a shift of
// 3: 80 gives (80 + 5 - 8) >> 3 = 9. The raw record stays the same while the key is held, so the
// growth comes from the mapper's own state.
TEST(ControlsMap, KeyboardRudderRampsByTheFrameStepAndDropsOnRelease) {
  Rig r;  // frame step 256: 40 per frame
  const std::pair<uint8_t, std::vector<int16_t>> runs[] = {
      {R33_KEY34, {4, 9, 14, 15, 15}},     // 40, 80, 120, 127, 127
      {R33_KEY33, {-5, -10, -15, -15, -15}},  // -40 -> (-40 - 3 + 8) >> 3
  };
  for (const auto& [key, want] : runs) {
    r.clear_raw();
    r.set8(RAW_FLAGS33, key);
    for (size_t i = 0; i < want.size(); ++i) {
      r.map();
      EXPECT_EQ(r.ctl16(CTL_RUDDER), want[i]) << int{key} << " frame " << i;
    }
    // Release must clear the stored ramp as well as the output, otherwise the next press would
    // start from the old deflection.
    r.set8(RAW_FLAGS33, 0);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_RUDDER), 0);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(KV_RUDDER_RAMP)), 0);
  }
}

// In this mode raw 127 maps to 0, 0 to 32 and -127 to 64, and 255 stands for nothing to send. The
// step must stay 0, so the throttle is never driven both ways in one frame.
TEST(ControlsMap, AbsoluteThrottleIsSentOnlyWhenItChanges) {
  Rig r;
  abs_throttle_set(1);
  struct Step {
    bool valid;
    int16_t t;
    uint8_t want;
  };
  const Step steps[] = {
      {true, 0, 32},   {true, 0, 255},  {true, 0, 255},  {true, 127, 0}, {true, -127, 64},
      {false, 0, 255},                   // none this frame forgets the last value
      {true, -127, 64}, {true, -127, 255},
  };
  int i = 0;
  for (const Step& s : steps) {
    r.clear_raw();
    r.axes(0, 0, 0, s.t);
    // Must follow the axes call, which has just marked the throttle valid.
    r.set8(RAW_THROTTLE_VALID, s.valid ? 1 : 0);
    r.map();
    EXPECT_EQ(r.ctl8(CTL_THROTTLE_ABS), s.want) << "step " << i++;
    EXPECT_EQ(r.ctl8(CTL_THROTTLE_STEP), 0);
  }
}

TEST(ControlsMap, BindingsNeedTheirExactModifiersAndHandlersSetTheThrottle) {
  Rig r;
  kit::plant_key_bindings(kit::fi_sample_bindings());
  struct Case {
    uint8_t scan;
    bool alt, ctrl;
    int16_t command;
    uint8_t abs;
    int8_t step;
  };
  // Bindings match only with exactly their modifiers: 0x22 gives 4 with ctrl, 6 with alt, and 0
  // with both or neither. Keys outside the bindings behave differently, as 0x56 gives 97 even with
  // both held. Scans 0x3B to 0x42 run from 24 to 31, but a matching binding wins, so 0x3C with alt
  // gives 9 instead of 25. Handler keys leave the command at 0 and change the throttle fields
  // instead.
  const Case cases[] = {
      {0x22, false, true, 4, 255, 0},  {0x22, true, false, 6, 255, 0},  {0x22, false, false, 0, 255, 0},
      {0x22, true, true, 0, 255, 0},   {0x30, false, false, 11, 255, 0}, {0x30, true, false, 0, 255, 0},
      {0x3C, true, false, 9, 255, 0},  // bound F2
      {0x3C, false, false, 25, 255, 0}, {0x3B, false, true, 24, 255, 0}, {0x42, false, false, 31, 255, 0},
      {0x43, false, false, 0, 255, 0},  {0x55, false, false, 96, 255, 0}, {0x56, true, true, 97, 255, 0},
      {0x03, false, false, 0, 0, 0},    {0x04, false, false, 0, 32, 0},  {0x05, false, false, 0, 64, 0},
      {0x0D, false, false, 0, 255, 8},  {0x0C, false, false, 0, 255, -8}, {0x7F, false, false, 0, 255, 0},
  };
  for (const Case& c : cases) {
    // The planted bindings outlast this reset, so they are set up once before the loop while every
    // case starts with fresh mapper state.
    controls_reset();
    r.clear_raw();
    r.set8(RAW_SCAN, c.scan);
    r.set8(RAW_FLAGS34, c.alt ? R34_ALT : 0);
    r.set8(RAW_FLAGS33, c.ctrl ? R33_CTRL : 0);
    r.map();
    const std::string at = std::to_string(c.scan) + (c.alt ? " alt" : "") + (c.ctrl ? " ctrl" : "");
    EXPECT_EQ(r.ctl16(CTL_COMMAND), c.command) << at;
    EXPECT_EQ(r.ctl8(CTL_THROTTLE_ABS), c.abs) << at;
    EXPECT_EQ(static_cast<int8_t>(r.ctl8(CTL_THROTTLE_STEP)), c.step) << at;
  }
  // Presses of logical buttons 2 and 3; a binding comes after them.
  const std::pair<uint8_t, int16_t> presses[] = {{0x08, 11}, {0x10, 10}};
  for (const auto& [bits, command] : presses) {
    r.clear_raw();
    r.set8(RAW_FLAGS36, bits);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_COMMAND), command);
    // The button bits are still set in the raw record, so this frame has two sources for the
    // command, and the key must win.
    r.set8(RAW_SCAN, 0x55);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_COMMAND), CMD_FLAPS_UP);
  }
}

TEST(ControlsMap, MouseFlightRecentresAndOverridesTheSticks) {
  Rig r;
  r.mouse(true);
  mouse_flight_set(1);
  struct Case {
    int16_t mx, my, want_x, want_y;
  };
  // Offsets from the centre (160, 100) are multiplied by 8 and limited to 127 either way before
  // shaping. All the other stick sources are set to 127, which would show up as 31 if one of them
  // got through.
  const Case cases[] = {
      {170, 100, 19, 0},   // h = 80 -> (80 + 5 - 8) >> 2
      {0, 199, -31, 31},   // -1280 and 792 clamp to -127 and 127
      {160, 99, 0, 0},     // v = -8 shapes to 0 but is a motion: no keyboard stick
  };
  for (const Case& c : cases) {
    r.clear_raw();
    r.axes(127, 127, 0, 0);
    r.set8(RAW_FLAGS33, R33_MOUSE | R33_KEY_STICK);
    r.set16(RAW_KEY_STICK_X, 127);
    r.set16(RAW_MOUSE_X, c.mx);
    r.set16(RAW_MOUSE_Y, c.my);
    // Puts the driver's position and the stored X away from the centre, so the checks for 160,
    // 100, 640 and 400 pass only if the mapper itself recentred the mouse.
    r.mouse_at(1, 1);
    ds_wr16(KV_STORED_X, 7);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_STICK_X), c.want_x) << c.mx;
    EXPECT_EQ(r.ctl16(CTL_STICK_Y), c.want_y) << c.my;
    EXPECT_EQ(ds_rd16(KV_STORED_X), 160);
    EXPECT_EQ(ds_rd16(KV_STORED_Y), 100);
    EXPECT_EQ(ds_rd16(layout_var(G_mouse_x4)), 640);  // the driver's position, 4 units a pixel
    EXPECT_EQ(ds_rd16(layout_var(G_mouse_y4)), 400);
  }
  // At the centre nothing moves: the keyboard stick flies.
  r.clear_raw();
  r.set8(RAW_FLAGS33, R33_MOUSE | R33_KEY_STICK);
  r.set16(RAW_KEY_STICK_X, 127);
  r.set16(RAW_MOUSE_X, 160);
  r.set16(RAW_MOUSE_Y, 100);
  // A marker value: it must still be 7 afterwards, since a mouse at rest is not recentred.
  ds_wr16(KV_STORED_X, 7);
  r.map();
  EXPECT_EQ(r.ctl16(CTL_STICK_X), 31);
  EXPECT_EQ(ds_rd16(KV_STORED_X), 7);
}

TEST(ControlsMap, OutsideViewsHoldTheStickWithBothButtons) {
  Rig r;
  const kit::Keep<frame_shell_hooks> shell(frame_shell);
  frame_shell.view_get = [] { return g_view; };
  // The change lies between views 5 and 6. From 6 on, holding both buttons turns the deflection of
  // 31 into 1 on both axes, even on Y, whose raw value is 0. The buttons themselves are still
  // reported as 3 in each view.
  const std::pair<int16_t, int16_t> views[] = {{0, 31}, {5, 31}, {6, 1}, {22, 1}};
  for (const auto& [v, want] : views) {
    g_view = v;
    r.clear_raw();
    r.axes(127, 0, 0, 0);
    r.set8(RAW_FLAGS35, R35_BUTTONS01);
    r.map();
    EXPECT_EQ(r.ctl16(CTL_STICK_X), want) << v;
    EXPECT_EQ(r.ctl16(CTL_STICK_Y), want == 1 ? 1 : 0) << v;
    EXPECT_EQ(r.ctl16(CTL_BUTTONS), 3);
  }
}

// Every record is codable on the tape, whatever the devices deliver.
TEST(ControlsMap, EveryRecordIsCodable) {
  Rig r;
  kit::plant_key_bindings(kit::fi_sample_bindings());
  r.mouse(true);
  const kit::Keep<frame_shell_hooks> shell(frame_shell);
  // View 9 lies in the range where both buttons hold the stick, so random button bits exercise
  // that path too.
  frame_shell.view_get = [] { return int16_t{9}; };
  std::mt19937 rng(31);
  // Gives -127 to 127. The cast to int comes before the subtraction because the generator's result
  // is unsigned and would wrap below zero.
  auto axis = [&] { return static_cast<int16_t>(static_cast<int>(rng() % 255) - 127); };
  // The mapper is not reset between rounds, so ramps and the remembered throttle meet sudden
  // changes of mode and device. The fixed seed makes a failing round repeatable by its index.
  for (int i = 0; i < 4000; ++i) {
    for (uint16_t b = 0; b < RAW_INPUT_BYTES; ++b) r.set8(b, static_cast<uint8_t>(rng()));
    r.axes(axis(), axis(), axis(), axis());
    r.set16(RAW_KEY_STICK_X, axis());
    r.set16(RAW_KEY_STICK_Y, axis());
    // The valid bytes and switches are drawn after the axes call, which sets them all to 1.
    for (uint16_t d = 0; d < 3; ++d) r.set8(static_cast<uint16_t>(RAW_STICK_VALID + d), rng() & 1);
    for (int16_t d = 0; d < 3; ++d) device_enable_set(d, static_cast<int16_t>(rng() & 1));
    mouse_flight_set(static_cast<int16_t>(rng() & 1));
    abs_throttle_set(static_cast<int16_t>(rng() & 1));
    // Random bytes would seldom hit the three keys that set an absolute throttle, so about a third
    // of the rounds choose one of 0x03 to 0x05 on purpose.
    if (rng() % 3 == 0) r.set8(RAW_SCAN, static_cast<uint8_t>(0x03 + rng() % 3));
    r.map();
    const int16_t x = r.ctl16(CTL_STICK_X), y = r.ctl16(CTL_STICK_Y), rud = r.ctl16(CTL_RUDDER);
    const uint8_t abs = r.ctl8(CTL_THROTTLE_ABS);
    const auto step = static_cast<int8_t>(r.ctl8(CTL_THROTTLE_STEP));
    ASSERT_TRUE(x >= -31 && x <= 31 && y >= -31 && y <= 31) << i << ": " << x << " " << y;
    ASSERT_TRUE(rud >= -15 && rud <= 15) << i << ": " << rud;
    ASSERT_TRUE(abs <= 64 || abs == 255) << i << ": " << int{abs};
    ASSERT_TRUE(step >= -8 && step <= 8) << i << ": " << int{step};
    const int16_t command = r.ctl16(CTL_COMMAND);
    ASSERT_TRUE(command >= 0 && command <= 97) << i << ": " << command;
  }
}

}  // namespace

}  // namespace test_flight_controls_map
