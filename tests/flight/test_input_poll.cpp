// The flight program's input poll and its devices: axis calibration, the
// hat, the joystick's read interval, button presses one per poll, the
// keyboard stick, the special keys, the pointer, and the device words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/input_devices.h"
#include "flight/input_poll.h"
#include "flight/vcr_session.h"
#include "flight/input_records.h"
#include "kit/kit_dev.h"
#include "kit/kit_flight_input.h"
#include "kit/kit_seam.h"

namespace test_flight_input_poll {

namespace {

using namespace kit::scan;

// Bits of the raw record's bytes at RAW_FLAGS33 and RAW_FLAGS36. The two press bits sit next to
// each other, so that byte shifted right by one reads 1 for logical button 0 and 2 for button 1.
constexpr uint8_t R33_MOUSE = 0x01, R33_KEY_STICK = 0x02, R33_CTRL = 0x80;
constexpr uint8_t R36_PRESS0 = 0x02, R36_PRESS1 = 0x04;

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

TEST(InputPoll, AxisMapFollowsTheCalibration) {
  kit::InputRig r;
  r.calibrate(CALIB_RUDDER, 20, 200, 380);
  struct Case {
    int16_t reading, want;
  };
  // Each side of the centre is scaled on its own and the division drops the fraction, so equal
  // distances need not mirror: 290 gives 90 x 127 / 180 = 63, while 110 gives -127 + 63 = -64.
  // Readings outside 20 to 380 are held at -127 or 127.
  const Case cases[] = {
      {200, 0},   {20, -127}, {0, -127},  {-300, -127}, {380, 127}, {399, 127}, {30000, 127},
      {110, -64},  // -127 + 90 x 127 / 180
      {290, 63},  {38, -115},
  };
  for (const Case& c : cases) EXPECT_EQ(axis_map(c.reading, CALIB_RUDDER), c.want) << c.reading;
}

TEST(InputPoll, HatFromTheThrottleAxis) {
  kit::InputRig r;
  struct Case {
    int16_t rest, span, reading, want;
  };
  // The position is 5 less the rounded number of thirds of the span below rest. For 233: 3 x (300
  // - 233) = 201, plus half the span makes 301, divided by 200 is 1, so 5 - 1 = 4.
  const Case cases[] = {
      {300, 200, 300, 5}, {300, 200, 233, 4}, {300, 200, 100, 2}, {300, 200, 0, 0},
      {300, 10, 300, 5},  // span below 20 divides by 20
      {300, 10, 280, 2},  // (60 + 5) / 20 = 3
  };
  for (const Case& c : cases) {
    ds_wr16(KV_HAT_REST, static_cast<uint16_t>(c.rest));
    ds_wr16(KV_HAT_SPAN, static_cast<uint16_t>(c.span));
    EXPECT_EQ(hat_position(c.reading), c.want) << c.span << " " << c.reading;
  }
  // The rest of 300 and span of 10 are still set from the last case. A session being played must
  // give 0 here, and the mode byte is put back afterwards.
  ds_wr8(KV_VCR_SESSION_MODE, SESSION_PLAYING);
  EXPECT_EQ(hat_position(0), 0);
  ds_wr8(KV_VCR_SESSION_MODE, 0);
}

TEST(InputPoll, CalibSetFillsEntriesAndTheHat) {
  kit::InputRig r;
  // The samples are the low, centre and high readings, in the order in which an axis stores them.
  const uint16_t samples = r.prog().plant_words({100, 210, 330});
  const std::pair<int16_t, uint16_t> targets[] = {
      {0, CALIB_STICK_X}, {1, CALIB_RUDDER}};
  for (const auto& [mode, first] : targets) {
    calib_set(mode, 1, samples);
    calib_set(mode, 2, samples);  // bit 0 clear: the entry's second axis
    // An axis is three words, so the second axis of an entry starts 6 bytes after the first. The
    // two calls above must have filled both.
    for (uint16_t axis : {first, static_cast<uint16_t>(first + 6)}) {
      EXPECT_EQ(rd(axis), 100);
      EXPECT_EQ(rd(static_cast<uint16_t>(axis + 2)), 210);
      EXPECT_EQ(rd(static_cast<uint16_t>(axis + 4)), 330);
    }
  }
  // Mode 2 sets the hat instead of an axis entry: the span is the high sample less the low one,
  // 330 - 100 = 230, and the rest is the high sample.
  calib_set(2, 0, samples);
  EXPECT_EQ(rd(KV_HAT_SPAN), 230);
  EXPECT_EQ(rd(KV_HAT_REST), 330);
  // Here the span would be 105 - 100 = 5, and it is stored as 20, the same lower bound that
  // hat_position divides by. Mode 3 reaches the hat words as mode 2 does.
  const uint16_t narrow = r.prog().plant_words({100, 0, 105});
  calib_set(3, 0, narrow);
  EXPECT_EQ(rd(KV_HAT_SPAN), 20);
  EXPECT_EQ(rd(KV_HAT_REST), 105);
}

TEST(InputPoll, TwoPressesComeOutInTwoPollsAndAKeyDelaysThem) {
  kit::InputRig r;
  r.mouse(true);
  for (bool with_key : {false, true}) {
    // The second round starts with both buttons still down from the first. Releasing them and
    // polling once makes the next press a new one.
    r.mouse_buttons(0);
    input_poll(r.raw);
    r.mouse_buttons(3);  // left and right: logical buttons 0 and 1
    if (with_key) kit::key_tap(SC_A);
    std::vector<int> presses;
    for (int i = 0; i < 4; ++i) {
      input_poll(r.raw);
      presses.push_back(r.raw8(RAW_FLAGS36) >> 1);
      EXPECT_EQ(r.raw8(RAW_FLAGS35), 0x66) << i;  // mouse buttons and logical buttons 0, 1 held
    }
    // Both buttons go down together, but a poll reports one press, the lower button first. A key
    // waiting in the queue takes the first poll for itself, so the presses move back by one poll
    // and none is lost.
    const std::vector<int> want = with_key ? std::vector<int>{0, 1, 2, 0} : std::vector<int>{1, 2, 0, 0};
    EXPECT_EQ(presses, want) << (with_key ? "with a key" : "");
  }
  // Held keys stand for logical buttons: Space is button 0.
  r.mouse_buttons(0);
  input_poll(r.raw);
  kit::key_down(0x39);
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_FLAGS34) & 0x20, 0x20);
  EXPECT_EQ(r.raw8(RAW_FLAGS35), 0x20);
  input_poll(r.raw);  // the key came in the first poll
  EXPECT_EQ(r.raw8(RAW_FLAGS36), R36_PRESS0);
  clear_button_latches(0);
  kit::key_up(0x39);
}

TEST(InputPoll, ClearedLatchesReportNothing) {
  kit::InputRig r;
  r.mouse(true);
  input_poll(r.raw);
  // buttons_poll notes the press without reporting it, and the clear then drops it. The button
  // stays down through the next input_poll, which shows that a held button does not count as a new
  // press.
  r.mouse_buttons(2);
  buttons_poll();
  clear_button_latches(1);
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_FLAGS36) & (R36_PRESS0 | R36_PRESS1), 0);
}

TEST(InputPoll, SpecialKeys) {
  kit::InputRig r;
  // left_scan is the scan code the record still holds after the poll, 0 when the poll consumed the
  // key. calls lists the recorded outside calls in order, joined by commas.
  struct Case {
    std::vector<uint8_t> mods;
    uint8_t scan;
    int16_t launch;
    uint8_t quit, left_scan;
    const char* calls;
  };
  const Case cases[] = {
      {{SC_CTRL}, 0x10, 0, 1, 0, ""},
      {{SC_ALT}, 0x10, 0, 1, 0, ""},
      {{SC_ALT}, 0x2D, 0, 1, 0, ""},
      {{SC_CTRL}, 0x2D, 0, 0, 0x2D, ""},  // X needs Alt alone
      {{}, 0x10, 0, 0, 0x10, ""},
      {{SC_CTRL}, 0x24, 0, 0, 0x24, "toggle_joystick"},
      {{SC_ALT}, 0x20, 0, 0, 0x20, "toggle_mouse"},
      {{SC_ALT}, 0x14, 0, 0, 0x14, "screenshot_name,iff_write 77"},
      {{SC_CTRL, SC_ALT}, 0x44, 0, 0, 0x44, "screenshot_name,iff_write 77"},
      {{SC_ALT}, 0x44, 0, 0, 0x44, ""},
      {{SC_ALT}, 0x1F, 0, 0, 0x1F, "toggle_sound"},
      {{SC_ALT}, 0x1F, 3, 0, 0, "toggle_sound"},
  };
  for (const Case& c : cases) {
    kit::SeamRecorder rec;
    // The made-up result 77 lets the log show that the value returned by screenshot_name is what
    // iff_write receives.
    rec.result("screenshot_name", 77);
    // All cases share one rig, so the quit byte and the launch mode are set again for each case,
    // or one case would leak into the next.
    ds_wr8(KV_QUIT_REQUEST, 0);
    ds_wr16(KV_LAUNCH_MODE, static_cast<uint16_t>(c.launch));
    for (uint8_t m : c.mods) kit::key_down(m);
    kit::key_tap(c.scan);
    // The modifiers are already up when the poll runs. The cases pass only if the poll uses the
    // shift state queued with the key, not the keyboard's present state.
    for (uint8_t m : c.mods) kit::key_up(m);
    input_poll(r.raw);
    std::string calls;
    for (const std::string& l : rec.log()) calls += (calls.empty() ? "" : ",") + l;
    const std::string at = std::to_string(c.scan) + " with " + std::to_string(c.mods.size()) + " modifiers";
    EXPECT_EQ(ds_rd8(KV_QUIT_REQUEST), c.quit) << at;
    EXPECT_EQ(r.raw8(RAW_SCAN), c.left_scan) << at;
    EXPECT_EQ(calls, c.calls) << at;
  }
  // The queue's shift state: Ctrl into +33 bit 7, Alt into +34 bit 0.
  kit::key_down(SC_CTRL);
  kit::key_tap(SC_B);
  kit::key_up(SC_CTRL);
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_SCAN), SC_B);
  EXPECT_EQ(r.raw8(RAW_FLAGS33) & 0xE0, R33_CTRL);
  EXPECT_EQ(r.raw8(RAW_FLAGS34) & 1, 0);
}

TEST(InputPoll, KeyboardStickAndPointer) {
  kit::InputRig r;
  kit::plant_sample_cursor_tables();
  kit::key_down_e0(SC_UP);
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_KEY_STICK_X), 0);
  EXPECT_EQ(r.raw16(RAW_KEY_STICK_Y), -127);
  EXPECT_EQ(r.raw8(RAW_FLAGS33) & R33_KEY_STICK, R33_KEY_STICK);
  // A joystick away from its centre keeps the keyboard stick off.
  ds_wr8(KV_AXIS_STICK, 1);
  // The Up key is still held here. A last stick value of 8 is already enough to silence the
  // keyboard stick, whose Y falls from -127 to 0.
  ds_wr16(KV_LAST_STICK_X, 8);
  timeout_start(KV_JOY_SLOT, JOY_READ_TICKS);  // between reads: the last values
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_STICK_X), 8);
  EXPECT_EQ(r.raw8(RAW_FLAGS33) & R33_KEY_STICK, 0);
  EXPECT_EQ(r.raw16(RAW_KEY_STICK_Y), 0);
  kit::key_up_e0(SC_UP);

  // The pointer: the mouse, or the stored position without one.
  ds_wr16(KV_STORED_X, 12);
  ds_wr16(KV_STORED_Y, 34);
  r.mouse_at(56, 78);
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_MOUSE_X), 12);
  EXPECT_EQ(r.raw16(RAW_MOUSE_Y), 34);
  EXPECT_EQ(r.raw8(RAW_FLAGS33) & R33_MOUSE, 0);
  r.mouse(true);
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_MOUSE_X), 56);
  EXPECT_EQ(r.raw16(RAW_MOUSE_Y), 78);
  EXPECT_EQ(r.raw8(RAW_FLAGS33) & R33_MOUSE, R33_MOUSE);
  r.mouse(true, false);  // the enable byte does not stop a present mouse
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_MOUSE_X), 56);
}

TEST(InputPoll, ZoomAndHeldKeys) {
  kit::InputRig r;
  const std::pair<uint8_t, int8_t> zooms[] = {{0x1A, 127}, {0x1B, -127}};
  // The key 0x34 is held along with each zoom key to show that the two do not disturb each other:
  // it sets bit 2 of the flags and leaves bits 3 and 4 clear. With both keys up, the zoom returns
  // to 0 on the next poll.
  for (const auto& [key, want] : zooms) {
    kit::key_down(key);
    kit::key_down(0x34);
    input_poll(r.raw);
    EXPECT_EQ(static_cast<int8_t>(r.raw8(RAW_ZOOM)), want);
    EXPECT_EQ(r.raw8(RAW_FLAGS33) & 0x1C, 0x04);
    kit::key_up(key);
    kit::key_up(0x34);
  }
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_ZOOM), 0);
}

TEST(InputPoll, JoystickIsReadEveryTwelveTicksAndTheHatOnChange) {
  kit::InputRig r({.gamepad = true});
  r.pad_axes(0, 0, 0, 0);
  joy_detect();
  EXPECT_EQ(ds_rd8(KV_AXIS_STICK), 1);
  EXPECT_NE(ds_rd8(KV_AXIS_RUDDER), 0);
  EXPECT_NE(ds_rd8(KV_AXIS_THROTTLE), 0);
  // Detection takes the throttle axis as it stands, here centred, as the hat's rest and derives
  // two more words from it, 11/8 and 1/4 of the count, both rounded down.
  const uint16_t rest = joy_axis_raw(3);
  EXPECT_EQ(ds_rd16(KV_HAT_REST), rest);
  EXPECT_EQ(ds_rd16(KV_THROTTLE_REST_B81), rest * 11 >> 3);
  EXPECT_EQ(ds_rd16(KV_THROTTLE_REST_B83), rest >> 2);
  input_reset();
  // Stick calibrated as the library's values, rudder and throttle as counts.
  r.calibrate(CALIB_STICK_X, -127, 0, 127);
  r.calibrate(CALIB_STICK_Y, -127, 0, 127);
  r.calibrate(CALIB_RUDDER, 0, 200, 399);
  r.calibrate(CALIB_THROTTLE, 0, 200, 400);
  ds_wr16(KV_HAT_REST, 399);
  ds_wr16(KV_HAT_SPAN, 399);

  // The poll at tick 5000 reads the joystick and starts the interval. Polls at 5001 and 5011 must
  // repeat those values although the pad has moved, and 5012, twelve ticks later, is the first to
  // see the new position.
  r.set_ticks(5000);
  r.pad_axes(32767, -32768, 32767, 0);
  input_poll(r.raw);
  const int16_t x = joy_axis(0), y = joy_axis(1);
  ASSERT_GT(x, 100);
  EXPECT_EQ(r.raw16(RAW_STICK_X), x);
  EXPECT_EQ(r.raw16(RAW_STICK_Y), y);
  EXPECT_EQ(r.raw16(RAW_RUDDER), 127);
  EXPECT_EQ(r.raw16(RAW_THROTTLE), 0);
  EXPECT_EQ(r.raw8(RAW_STICK_VALID) + r.raw8(RAW_RUDDER_VALID) + r.raw8(RAW_THROTTLE_VALID), 3);
  // Count 200 of 399 at rest 399: 5 - (597 + 199) / 399 = 4.
  EXPECT_EQ(r.raw8(RAW_HAT), 4);
  // This byte carries the new hat position only in the poll where it changed. The repeated polls
  // below read 0 here while RAW_HAT keeps 4.
  EXPECT_EQ(r.raw8(RAW_HAT_CHANGED), 4);

  r.pad_axes(0, 0, 0, -32768);  // count 0: hat 5 - (1197 + 199) / 399 = 2
  for (uint32_t t : {5001u, 5011u}) {
    r.set_ticks(t);
    input_poll(r.raw);
    EXPECT_EQ(r.raw16(RAW_STICK_X), x) << t;
    EXPECT_EQ(r.raw16(RAW_RUDDER), 127) << t;
    EXPECT_EQ(r.raw8(RAW_HAT), 4) << t;
    EXPECT_EQ(r.raw8(RAW_HAT_CHANGED), 0) << t;
  }
  r.set_ticks(5012);
  input_poll(r.raw);
  EXPECT_EQ(r.raw16(RAW_STICK_X), 0);
  EXPECT_EQ(r.raw16(RAW_RUDDER), 0);
  EXPECT_EQ(r.raw16(RAW_THROTTLE), -127);
  EXPECT_EQ(r.raw8(RAW_HAT), 2);
  EXPECT_EQ(r.raw8(RAW_HAT_CHANGED), 2);

  // Joystick buttons are logical buttons and +34 bits 1-4.
  r.pad_button(0, true);
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_FLAGS34) & 0x1E, 0x02);
  EXPECT_EQ(r.raw8(RAW_FLAGS35) & 0x20, 0x20);
  EXPECT_EQ(r.raw8(RAW_FLAGS36), R36_PRESS0);
  r.pad_button(0, false);
}

TEST(InputDevices, ResetAndMouseWords) {
  kit::InputRig r;
  r.mouse(true);
  ds_wr16(KV_MOUSE_LAST_X, 9);
  ds_wr8(KV_BTN_HELD_BITS, 0xF);
  input_reset();
  EXPECT_EQ(rd(KV_POINTER_B_X), 160);
  EXPECT_EQ(rd(KV_POINTER_B_Y), 100);
  EXPECT_EQ(rd(KV_STORED_X), 160);
  EXPECT_EQ(rd(KV_STORED_Y), 100);
  EXPECT_EQ(rd(KV_MOUSE_LAST_X), 160);
  EXPECT_EQ(ds_rd8(KV_BTN_HELD_BITS), 0);
  // The words at G_mouse_x4 and G_mouse_y4 hold the pointer position times four: 160 x 4 = 640
  // here, and 40 x 4 = 160 after the toggle below.
  EXPECT_EQ(ds_rd16(layout_var(G_mouse_x4)), 640);

  // mouse_on flips only with a mouse; when on, the pointer follows the
  // dialog pointer.
  ds_wr16(KV_DIALOG_PTR_X, 30);
  ds_wr16(KV_DIALOG_PTR_Y, 40);
  mouse_flag_set(0);
  EXPECT_EQ(mouse_flag_toggle(), 1);
  EXPECT_EQ(rd(KV_STORED_X), 30);
  EXPECT_EQ(rd(KV_MOUSE_LAST_Y), 40);
  EXPECT_EQ(ds_rd16(layout_var(G_mouse_y4)), 160);
  EXPECT_EQ(mouse_flag_toggle(), 0);
  r.mouse(false);
  ds_wr16(KV_DIALOG_PTR_X, 50);
  EXPECT_EQ(mouse_flag_toggle(), 0);
  // Setting the flag needs no mouse, unlike flipping it, so the toggle leaves it at 1. The stored
  // pointer still ends at the dialog pointer's 50, but the last mouse position keeps the 30 from
  // the earlier toggle, when a mouse was there.
  mouse_flag_set(1);
  EXPECT_EQ(mouse_flag_toggle(), 1);
  EXPECT_EQ(rd(KV_STORED_X), 50);
  EXPECT_EQ(rd(KV_MOUSE_LAST_X), 30);

  // The enable byte needs a driver; the mouse is active with a driver.
  mouse_enable_set(1);
  EXPECT_EQ(ds_rd8(KV_MOUSE_ENABLE), 0);
  EXPECT_EQ(mouse_active(), 0);
  ds_wr8(layout_var(G_mouse_present), 1);
  // A positive value is stored as 1, and -1 further down leaves the byte at 0. mouse_active looks
  // at the driver's presence, so it stays 1 after the enable byte is toggled off.
  mouse_enable_set(5);
  EXPECT_EQ(ds_rd8(KV_MOUSE_ENABLE), 1);
  mouse_enable_toggle();
  EXPECT_EQ(ds_rd8(KV_MOUSE_ENABLE), 0);
  EXPECT_EQ(mouse_active(), 1);
  mouse_enable_set(-1);
  EXPECT_EQ(ds_rd8(KV_MOUSE_ENABLE), 0);

  // The joystick switch flips only with a joystick.
  joy_flight_set(0);
  ds_wr8(layout_var(G_joy_present), 0);
  joy_flight_toggle();
  EXPECT_EQ(joy_flight_get(), 0);
  ds_wr8(layout_var(G_joy_present), 1);
  joy_flight_toggle();
  EXPECT_EQ(joy_flight_get(), 1);

  // Opening the map sets both bytes to 1, hence the sum of 2. Closing it clears only KV_MAP_OPEN.
  map_mode_on();
  EXPECT_EQ(ds_rd8(KV_PTR_ACCEL_RESET) + ds_rd8(KV_MAP_OPEN), 2);
  map_mode_off();
  EXPECT_EQ(ds_rd8(KV_MAP_OPEN), 0);
  EXPECT_EQ(ds_rd8(KV_PTR_ACCEL_RESET), 1);
  cursor_box_init();
  EXPECT_EQ(rd(KV_BOX_X1), 310);
  EXPECT_EQ(rd(KV_BOX_Y1), 190);
}

TEST(InputDevices, InitInstallsTheKeyboardAndFindsNoJoystick) {
  kit::InputRig r;
  // The handler is removed and two axis bytes are planted first, so the installed flag and the
  // zero axes checked below must come from input_init itself. The recorder starts after this setup
  // and logs only what input_init calls.
  kbd_restore();
  ds_wr8(KV_AXIS_STICK, 1);
  ds_wr8(KV_AXIS_THROTTLE, 8);
  kit::SeamRecorder rec;
  input_init();
  EXPECT_EQ(rec.log(), std::vector<std::string>{"floppy_off"});
  EXPECT_EQ(ds_rd8(layout_var(G_kbd_installed)), 1);
  EXPECT_EQ(ds_rd8(KV_AXIS_STICK) + ds_rd8(KV_AXIS_RUDDER) + ds_rd8(KV_AXIS_THROTTLE), 0);
  // Without axes the joystick is neither read nor its buttons.
  input_poll(r.raw);
  EXPECT_EQ(r.raw8(RAW_STICK_VALID), 0);
  EXPECT_EQ(r.raw8(RAW_FLAGS34) & 0x1E, 0);
}

}  // namespace

}  // namespace test_flight_input_poll
