// The view record from the raw input (function keys, zoom keys, hat, looking
// with a button or the mouse) and the dialog pointer record (click keys,
// joystick clicks, the open map's accelerated pointer, the slider drive,
// the pointer box and the mouse).
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "dos/kv_shell_services.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "flight/pointer_input.h"
#include "flight/view_input.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "kit/kit_view_input.h"

namespace test_flight_view_input {

namespace {

using kit::RawIn;

int16_t rd(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }
void wr(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }

constexpr uint8_t F1 = 0x3B, F3 = 0x3D, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44, TAB = 0x0F;

struct ViewOut {
  int16_t cmd, mode, x, y;
  bool operator==(const ViewOut&) const = default;
};
void PrintTo(const ViewOut& v, std::ostream* os) { *os << v.cmd << "/" << v.mode << "/" << v.x << "/" << v.y; }

struct PtrOut {
  int16_t x, y, button, click;
  bool operator==(const PtrOut&) const = default;
};
void PrintTo(const PtrOut& p, std::ostream* os) { *os << p.x << "," << p.y << " b" << p.button << " c" << p.click; }

// A synthetic flight program with the view input's image data, the view
// number the views report, and a raw, a view and a pointer record.
class ViewInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::plant_view_input_data();
    raw_ = kit::vi_block(f_, RAW_INPUT_BYTES);
    view_ = kit::vi_block(f_, VIEW_REC_BYTES);
    ptr_ = kit::vi_block(f_, POINTER_REC_BYTES);
    set_view(0);
  }
  void set_view(int16_t v) { rec_.result("view_get", v); }

  ViewOut view(const RawIn& r, int16_t mouse_look = 0) {
    kit::write_raw(raw_, r);
    for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(view_ + i), 0xAA);
    EXPECT_EQ(view_input(view_, raw_, mouse_look), view_);
    return {rd(view_ + VIEW_CMD), rd(view_ + VIEW_LOOK_MODE), rd(view_ + VIEW_LOOK_X), rd(view_ + VIEW_LOOK_Y)};
  }
  PtrOut pointer(const RawIn& r) {
    kit::write_raw(raw_, r);
    for (uint16_t i = 0; i < POINTER_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(ptr_ + i), 0xAA);
    EXPECT_EQ(pointer_input(ptr_, raw_), ptr_);
    return {rd(ptr_ + PTR_X), rd(ptr_ + PTR_Y), rd(ptr_ + PTR_BUTTON), rd(ptr_ + PTR_CLICK)};
  }
  void dialog_pointer(int16_t x, int16_t y) {
    wr(KV_DIALOG_PTR_X, x);
    wr(KV_DIALOG_PTR_Y, y);
  }

  kit::SynthFlight f_;
  kit::SeamRecorder rec_;
  uint16_t raw_ = 0, view_ = 0, ptr_ = 0;
};

TEST_F(ViewInputTest, FunctionKeysStoreRecallAndPickViews) {
  struct Case {
    uint8_t scan, f33, f34;
    int16_t cmd;
  };
  const uint8_t C = kit::RAW33_CTRL, A = kit::RAW34_ALT;
  const Case cases[] = {
      {F3, C, 0, 3},  {F1, C, 0, 1},  {F10, C, 0, 10},  // store a preset
      {F3, 0, A, 13}, {F1, 0, A, 11}, {F10, 0, A, 20},  // recall it
      {F3, 0, 0, 23}, {F1, 0, 0, 21}, {F7, 0, 0, 27},
      {F8, 0, 0, 42}, {F3, C, A, 23}, {F8, C, A, 42},  // both held: as neither
      {F9, 0, 0, 0},  {F10, 0, 0, 0}, {F9, C, A, 0},
  };
  for (const Case& c : cases) {
    RawIn r;
    r.scan = c.scan;
    r.flags33 = c.f33;
    r.flags34 = c.f34;
    EXPECT_EQ(view(r), (ViewOut{c.cmd, 0, 0, 0})) << std::hex << int{c.scan} << " " << int{c.f33} << int{c.f34};
  }
  ds_wr8(KV_RADIO_MENU_SHOWN,
         1);  // the function keys then belong to the radio menu
  RawIn r;
  r.scan = F3;
  EXPECT_EQ(view(r).cmd, 0);
}

TEST_F(ViewInputTest, ZoomKeysLookFromTheSecondFrameInOutsideViews) {
  set_view(8);
  RawIn zoom_in;
  zoom_in.zoom = 127;
  RawIn zoom_out;
  zoom_out.zoom = -127;
  EXPECT_EQ(view(zoom_in), (ViewOut{0, 2, 0, 0}));
  EXPECT_EQ(view(zoom_in), (ViewOut{0, 3, 0, 7}));
  EXPECT_EQ(view(zoom_out), (ViewOut{0, 3, 0, -7}));
  EXPECT_EQ(view(RawIn{}), (ViewOut{0, 0, 0, 0}));  // released: the next press starts over
  EXPECT_EQ(view(zoom_out), (ViewOut{0, 2, 0, 0}));

  // A zoom key with Ctrl, or in a cockpit view, does not zoom and lets
  // the function keys through.
  RawIn ctrl = zoom_in;
  ctrl.flags33 = kit::RAW33_CTRL;
  ctrl.scan = F3;
  EXPECT_EQ(view(ctrl), (ViewOut{3, 0, 0, 0}));
  EXPECT_EQ(rd(KV_ZOOM_HELD), 0);
  set_view(5);
  RawIn cockpit = zoom_in;
  cockpit.scan = F8;
  EXPECT_EQ(view(cockpit), (ViewOut{42, 0, 0, 0}));
  EXPECT_EQ(view(cockpit), (ViewOut{42, 0, 0, 0}));
}

TEST_F(ViewInputTest, HatPicksViewsInCockpitsAndLooksOutside) {
  wr(KV_HAT_VIEWS, 1);
  for (const int16_t v : {int16_t{0}, int16_t{5}}) {
    set_view(v);
    for (uint8_t h = 1; h <= 4; ++h) {
      RawIn r;
      r.hat = h;
      r.hat_changed = h;
      EXPECT_EQ(view(r), (ViewOut{static_cast<int16_t>(100 + h), 0, 0, 0})) << v << " " << int{h};
    }
    RawIn held;  // held, not new
    held.hat = 2;
    EXPECT_EQ(view(held).cmd, 0);
    RawIn rest;  // back at rest: no table entry
    rest.hat = 5;
    rest.hat_changed = 5;
    EXPECT_EQ(view(rest).cmd, 0);
  }
  set_view(6);
  const ViewOut looks[] = {{0, 2, 0, 7}, {0, 2, 7, 0}, {0, 2, 0, -8}, {0, 2, -8, 0}};
  for (uint8_t h = 1; h <= 4; ++h) {
    RawIn r;
    r.hat = h;
    r.hat_changed = h;
    r.flags35 = kit::RAW35_BUTTON0 | kit::RAW35_BUTTON1;  // the button look does not add to it
    EXPECT_EQ(view(r), looks[h - 1]) << int{h};
  }
  // A function key takes the place of the hat; hat views off: nothing.
  RawIn both;
  both.hat = 1;
  both.scan = F1;
  EXPECT_EQ(view(both), (ViewOut{21, 0, 0, 0}));
  wr(KV_HAT_VIEWS, 0);
  both.scan = 0;
  EXPECT_EQ(view(both), (ViewOut{0, 0, 0, 0}));
}

TEST_F(ViewInputTest, LookWithButtonOneFromKeyboardStickOrEnabledJoystick) {
  set_view(2);
  RawIn keys;
  keys.flags33 = kit::RAW33_KEY_STICK;
  keys.flags35 = kit::RAW35_BUTTON1;
  keys.key_x = 127;
  keys.key_y = -127;
  keys.stick_x = -127;
  EXPECT_EQ(view(keys), (ViewOut{0, 2, 7, -7}));
  keys.flags35 |= kit::RAW35_BUTTON0;
  EXPECT_EQ(view(keys), (ViewOut{0, 3, 7, -7}));

  RawIn joy;
  joy.flags35 = kit::RAW35_BUTTON1;
  joy.stick_x = 80;
  joy.stick_y = 8;                              // inside the dead zone
  EXPECT_EQ(view(joy), (ViewOut{0, 2, 0, 0}));  // the stick is not enabled
  wr(KV_DEVICE_ENABLE, 1);
  EXPECT_EQ(view(joy), (ViewOut{0, 2, 4, 0}));
  joy.flags35 = 0;
  EXPECT_EQ(view(joy), (ViewOut{0, 0, 0, 0}));
}

TEST_F(ViewInputTest, MouseLookRecentresTheMouse) {
  kit::vi_set_mouse_present(true);
  set_view(8);
  wr(KV_MOUSE_FLIGHT, 1);
  RawIn r;
  r.flags33 = kit::RAW33_MOUSE;
  r.mouse_x = 170;
  r.mouse_y = 100;
  EXPECT_EQ(view(r), (ViewOut{0, 0, 0, 0}));  // not asked for
  EXPECT_EQ(view(r, 1), (ViewOut{0, 0, 4, 0}));
  EXPECT_EQ(rd(KV_STORED_X), 160);
  EXPECT_EQ(rd(KV_STORED_Y), 100);
  EXPECT_EQ(kit::vi_mouse_x(), 160);
  EXPECT_EQ(kit::vi_mouse_y(), 100);

  r.mouse_x = 300;
  r.mouse_y = 0;
  EXPECT_EQ(view(r, 1), (ViewOut{0, 0, 7, -7}));  // clamped to the axis range

  // At the centre, without mouse flight, or with the mouse inactive: nothing.
  r.mouse_x = 160;
  r.mouse_y = 100;
  wr(KV_STORED_X, 1);
  EXPECT_EQ(view(r, 1), (ViewOut{0, 0, 0, 0}));
  EXPECT_EQ(rd(KV_STORED_X), 1);
  r.mouse_x = 0;
  r.flags33 = 0;
  EXPECT_EQ(view(r, 1), (ViewOut{0, 0, 0, 0}));
  r.flags33 = kit::RAW33_MOUSE;
  wr(KV_MOUSE_FLIGHT, 0);
  EXPECT_EQ(view(r, 1), (ViewOut{0, 0, 0, 0}));
}

TEST_F(ViewInputTest, ClickKeysTabAndJoystickClicks) {
  dialog_pointer(30, 40);
  const uint8_t keys[4] = {0x47, 0x49, 0x4F, 0x51};
  for (int16_t i = 0; i < 4; ++i) {
    RawIn r;
    r.scan = keys[i];
    EXPECT_EQ(pointer(r), (PtrOut{30, 40, 0, static_cast<int16_t>(i + 1)})) << i;
  }
  RawIn tab;
  tab.scan = TAB;
  tab.flags35 = kit::RAW35_BUTTON1;
  EXPECT_EQ(pointer(tab), (PtrOut{30, 40, 1, 4}));
  for (uint8_t shift : {kit::RAW33_LSHIFT, kit::RAW33_RSHIFT}) {
    tab.flags33 = shift;
    EXPECT_EQ(pointer(tab).click, 3);
  }

  // The joystick gives clicks only when it flies and the keyboard stick is
  // idle.
  struct Case {
    int16_t x, y, click;
  };
  const Case joy[] = {{0, 100, 4}, {0, -100, 3}, {100, 0, 2}, {-100, 0, 1}, {63, -63, 0}, {64, 64, 2}};
  RawIn r;
  for (const Case& c : joy) {
    r.stick_x = c.x;
    r.stick_y = c.y;
    wr(KV_JOY_FLIGHT, 0);
    EXPECT_EQ(pointer(r).click, 0);
    wr(KV_JOY_FLIGHT, 1);
    EXPECT_EQ(pointer(r).click, c.click) << c.x << " " << c.y;
    EXPECT_EQ(ds_rd16(KV_INPUT_SLOT + TIMEOUT_DURATION), 23);
    r.flags33 = kit::RAW33_KEY_STICK;
    EXPECT_EQ(pointer(r).click, 0);
    r.flags33 = 0;
  }

  // With the timer running, a held joystick clicks once per 23 ticks.
  kit::vi_run_timer(true);
  kit::vi_set_ticks(1000);
  r.stick_x = 0;
  r.stick_y = 100;
  timeout_expire(KV_INPUT_SLOT);
  std::vector<int16_t> clicks;
  for (uint32_t t : {1000u, 1001u, 1023u, 1024u, 1025u}) {
    kit::vi_set_ticks(t);
    clicks.push_back(pointer(r).click);
  }
  EXPECT_EQ(clicks, (std::vector<int16_t>{4, 0, 0, 4, 0}));
}

TEST_F(ViewInputTest, PositionFromMouseOrDialogPointerKeptInTheBox) {
  RawIn r;
  r.mouse_x = 200;
  r.mouse_y = 120;
  r.flags35 = kit::RAW35_BUTTON0;
  dialog_pointer(400, -5);
  EXPECT_EQ(pointer(r), (PtrOut{310, 0, 1, 0}));
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 310);
  EXPECT_EQ(rd(KV_DIALOG_PTR_Y), 0);

  // With the mouse pointer on, the mouse's position, put back as stored
  // pointer and (when it moved) into the mouse.
  kit::vi_set_mouse_present(true);
  mouse_flag_set(1);
  r.mouse_x = 330;
  EXPECT_EQ(pointer(r), (PtrOut{310, 120, 1, 0}));
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 310);
  EXPECT_EQ(rd(KV_STORED_X), 310);
  EXPECT_EQ(rd(KV_MOUSE_LAST_X), 310);
  EXPECT_EQ(kit::vi_mouse_x(), 310);
  EXPECT_EQ(kit::vi_mouse_y(), 120);

  int16_t x = -1, y = 191;
  EXPECT_EQ(pointer_clamp(x, y), 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 190);
  x = 310;
  y = 0;
  EXPECT_EQ(pointer_clamp(x, y), 0);
}

TEST_F(ViewInputTest, StoreAndWarpMoveTheMouseOnlyWhenItDiffers) {
  kit::vi_set_mouse_present(true);
  pointer_store(50, 60);  // mouse pointer off: the dialog pointer alone
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), 50);
  EXPECT_EQ(rd(KV_STORED_X), 0);
  EXPECT_EQ(kit::vi_mouse_x(), 0);

  mouse_flag_set(1);
  wr(KV_MOUSE_LAST_X, 50);
  wr(KV_MOUSE_LAST_Y, 60);
  pointer_store(50, 60);
  EXPECT_EQ(rd(KV_STORED_Y), 60);
  EXPECT_EQ(kit::vi_mouse_x(), 0);  // where it was last put: not moved
  pointer_store(70, 60);
  EXPECT_EQ(kit::vi_mouse_x(), 70);

  mouse_warp(50, 60, 0);  // equal to the last position
  EXPECT_EQ(kit::vi_mouse_x(), 70);
  EXPECT_EQ(rd(KV_STORED_X), 50);
  mouse_warp(50, 60, 1);
  EXPECT_EQ(kit::vi_mouse_x(), 50);
  mouse_warp(80, 90, 0);
  EXPECT_EQ(kit::vi_mouse_x(), 80);
  EXPECT_EQ(rd(KV_MOUSE_LAST_Y), 90);

  kit::vi_set_mouse_present(false);  // without a mouse: the stored pointer only
  mouse_warp(5, 6, 1);
  EXPECT_EQ(rd(KV_STORED_X), 5);
  EXPECT_EQ(rd(KV_MOUSE_LAST_X), 80);
}

TEST_F(ViewInputTest, OpenMapPointerAcceleratesWithTheKeyboard) {
  ds_wr8(KV_MAP_OPEN, 1);
  ds_wr8(KV_PTR_ACCEL_RESET, 1);
  dialog_pointer(100, 50);
  RawIn keys;
  keys.flags33 = kit::RAW33_KEY_STICK;
  keys.key_x = 8;
  keys.key_y = -8;
  auto fx = [] { return static_cast<int32_t>(ds_rd32(KV_MAP_PTR_FX)); };
  auto fy = [] { return static_cast<int32_t>(ds_rd32(KV_MAP_PTR_FY)); };

  EXPECT_EQ(pointer(keys), (PtrOut{100, 50, 0, 0}));  // speed 0 at the first step
  EXPECT_EQ(fx(),
            100 * 256 + 255);  // the moving-up axis starts at its pixel's top
  EXPECT_EQ(fy(), 50 * 256);
  EXPECT_EQ(ds_rd8(KV_PTR_ACCEL_RESET), 0);
  int32_t last = fx();
  for (int step = 2; step <= 201; ++step) {
    pointer(keys);
    const int32_t d = fx() - last;
    last = fx();
    if (step >= 200)
      EXPECT_EQ(d, 56) << step;  // (8 x 56) >> 3
    else
      EXPECT_LT(d, 56) << step;
  }
  EXPECT_EQ(ds_rd32(KV_MAP_PTR_STEPS), 201u);
  EXPECT_EQ(rd(KV_DIALOG_PTR_X), fx() >> 8);
  EXPECT_EQ(rd(KV_DIALOG_PTR_Y), fy() >> 8);

  // Letting go restarts the ramp; the joystick moves at 40 from the start.
  EXPECT_EQ(pointer(RawIn{}).x, rd(KV_DIALOG_PTR_X));
  EXPECT_EQ(ds_rd8(KV_PTR_ACCEL_RESET), 1);
  wr(KV_JOY_FLIGHT, 1);
  RawIn joy;
  joy.stick_x = -8;
  const int16_t x0 = rd(KV_DIALOG_PTR_X);
  pointer(joy);
  EXPECT_EQ(fx(), x0 * 256 - 40);
  EXPECT_EQ(ds_rd32(KV_MAP_PTR_STEPS), 1u);

  // With the timer running, a step every other tick.
  kit::vi_run_timer(true);
  kit::vi_set_ticks(500);
  timeout_start(KV_MAP_PTR_SLOT, 1);
  std::vector<uint32_t> steps;
  for (uint32_t t = 500; t <= 504; ++t) {
    kit::vi_set_ticks(t);
    pointer(joy);
    steps.push_back(ds_rd32(KV_MAP_PTR_STEPS));
  }
  EXPECT_EQ(steps, (std::vector<uint32_t>{1, 1, 2, 2, 3}));
}

TEST_F(ViewInputTest, OpenMapPointerStopsAtTheBox) {
  ds_wr8(KV_MAP_OPEN, 1);
  ds_wr8(KV_PTR_ACCEL_RESET, 1);
  wr(KV_JOY_FLIGHT, 1);
  dialog_pointer(308, 2);
  RawIn joy;
  joy.stick_x = 127;
  joy.stick_y = -127;  // 635/256 pixels a step
  EXPECT_EQ(pointer(joy), (PtrOut{310, 0, 0, 0}));
  EXPECT_EQ(ds_rd32(KV_MAP_PTR_FX),
            310u * 256);  // a clamped axis restarts at the edge
  EXPECT_EQ(ds_rd32(KV_MAP_PTR_FY), 0u);
  joy.stick_x = -127;
  joy.stick_y = 0;
  EXPECT_EQ(pointer(joy).x, (310 * 256 - 635) >> 8);
}

TEST_F(ViewInputTest, SliderDriveWithinTheItemsEdges) {
  kit::plant_hover_item(f_, 100, 20, 50, DLG_ITEM_SLIDER);  // edges 120 and 170
  struct Case {
    int16_t from, input;
    uint8_t scan;
    PtrOut out;
  };
  const Case cases[] = {
      {150, -64, 0, {149, 40, 1, 0}},    {150, -63, 0, {150, 40, 0, 0}},    {121, -100, 0, {121, 40, 0, 0}},
      {122, -100, 0, {121, 40, 1, 0}},   {150, 64, 0, {151, 40, 1, 0}},     {167, 100, 0, {168, 40, 1, 0}},
      {168, 100, 0, {168, 40, 0, 0}},    {150, 100, 0x4F, {151, 40, 0, 3}},  // a click up keeps the button
      {150, 100, 0x47, {151, 40, 1, 0}},  // left and right keys are withheld over a slider
  };
  for (const Case& c : cases) {
    dialog_pointer(c.from, 40);
    RawIn r;
    r.flags33 = kit::RAW33_KEY_STICK;
    r.key_x = c.input;
    r.scan = c.scan;
    EXPECT_EQ(pointer(r), c.out) << c.from << " " << c.input;
  }
  // The joystick drives it when it flies; over a slider its x gives no click.
  wr(KV_JOY_FLIGHT, 1);
  dialog_pointer(150, 40);
  RawIn joy;
  joy.stick_x = 100;
  EXPECT_EQ(pointer(joy), (PtrOut{151, 40, 1, 0}));
  // Not a slider: nothing moves.
  kit::plant_hover_item(f_, 100, 20, 50, 0x02);
  dialog_pointer(150, 40);
  EXPECT_EQ(pointer(joy), (PtrOut{150, 40, 0, 2}));
}

}  // namespace

}  // namespace test_flight_view_input
