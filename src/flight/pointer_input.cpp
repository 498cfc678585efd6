// pointer_input and the dialog pointer's position, box and mouse.
#include "flight/pointer_input.h"

#include <algorithm>

#include "core/mem.h"
#include "core/wrap.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "world/fixed_math.h"
#include "sim/fields.h"

namespace {

// Each poll turns the raw input record into the 8-byte pointer record that pointer_input fills.
// Tab, the closed map and the open map are three exclusive sources for the position, button and
// click. slider_drive then adjusts that result, so it must run after them and before the clamp
// that bounds the final point. The position survives between polls in KV_DIALOG_PTR_X and
// KV_DIALOG_PTR_Y, and with the mouse pointer on it is also pushed to the mouse.
constexpr uint8_t SCAN_TAB = 0x0F;
constexpr int16_t JOY_CLICK_LIMIT = 63;
constexpr uint16_t JOY_CLICK_REPEAT = 23;  // ticks between joystick clicks
constexpr int16_t JOY_MAP_SPEED = 40;
constexpr int16_t KEY_MAP_SPEED_MAX = 56;  // reached after KEY_MAP_RAMP_STEPS steps
constexpr uint32_t KEY_MAP_RAMP_STEPS = 200;

bool raw_bit(uint16_t raw, uint16_t byte, unsigned bit) {
  return (ds_rd8(static_cast<uint16_t>(raw + byte)) >> bit & 1) != 0;
}
int16_t raw_i16(uint16_t raw, uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(raw + field)));
}
using namespace fields;  // at, rd, wr: fields of DOS records

bool key_stick_active(uint16_t raw) { return raw_bit(raw, RAW_FLAGS33, 1); }
bool mouse_pointer_on() { return ds_rd16(KV_MOUSE_ON) != 0; }
bool joy_flight() { return ds_rd16(KV_JOY_FLIGHT) != 0; }

// The item under the pointer is a slider.
bool hover_slider() {
  // The far pointer is 0 when no item is hovered and must be tested before its flags are read.
  const far_ptr item = ds_rd32(KV_HOVER_ITEM);
  if (item == 0) return false;
  return (fp_rd8(far_seg(item), static_cast<uint16_t>(far_off(item) + DLG_ITEM_FLAGS)) & DLG_ITEM_SLIDER) != 0;
}

// Both bounds are inclusive and are read from the data segment on each call, so a changed box
// takes effect at once.
int16_t pi_clamp_axis(int16_t v, uint16_t from, uint16_t to) {
  if (v < rd(from)) return rd(from);
  if (v > rd(to)) return rd(to);
  return v;
}

// The open map's path leaves click alone, so it reports CLICK_NONE.
struct ptr_state {
  int16_t x = 0, y = 0, button = 0, click = CLICK_NONE;
};

// The click keys, else the joystick (at most one click per repeat time).
void closed_map_clicks(uint16_t raw, ptr_state& p) {
  const uint8_t c = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN));
  const bool slider = hover_slider();
  // The four table positions give the click codes in order, and the first match wins. Over a
  // slider the left and right keys give no click, but they still keep the joystick branch from
  // running.
  if (c == ds_rd8(KV_CLICK_KEYS)) {
    p.click = slider ? CLICK_NONE : CLICK_LEFT;
  } else if (c == ds_rd8(KV_CLICK_KEYS + 1)) {
    p.click = slider ? CLICK_NONE : CLICK_RIGHT;
  } else if (c == ds_rd8(KV_CLICK_KEYS + 2)) {
    p.click = CLICK_UP;
  } else if (c == ds_rd8(KV_CLICK_KEYS + 3)) {
    p.click = CLICK_DOWN;
  } else if (joy_flight() && !key_stick_active(raw) && timeout_expired(KV_INPUT_SLOT) != 0) {
    // The timeout restarts before the stick is examined, so a centred stick also uses up the
    // interval.
    timeout_start(KV_INPUT_SLOT, JOY_CLICK_REPEAT);
    const int16_t jx = raw_i16(raw, RAW_STICK_X), jy = raw_i16(raw, RAW_STICK_Y);
    if (jy > JOY_CLICK_LIMIT) p.click = CLICK_DOWN;
    if (jy < -JOY_CLICK_LIMIT) p.click = CLICK_UP;
    // These tests come last, so horizontal wins on a diagonal: jx 70 and jy 70 give CLICK_RIGHT. A
    // deflection of exactly 63 gives nothing.
    if (!slider) {
      if (jx > JOY_CLICK_LIMIT) p.click = CLICK_RIGHT;
      if (jx < -JOY_CLICK_LIMIT) p.click = CLICK_LEFT;
    }
  }
  pointer_get(raw, p.x, p.y, p.button);
}

// The open map's pointer, moved by the keyboard stick with a speed that
// grows over 200 steps, or by the joystick at a fixed speed.
void open_map_pointer(uint16_t raw, ptr_state& p) {
  int16_t dx = 0, dy = 0;
  bool joystick = false;
  if (key_stick_active(raw)) {
    dx = raw_i16(raw, RAW_KEY_STICK_X);
    dy = raw_i16(raw, RAW_KEY_STICK_Y);
  } else if (joy_flight()) {
    dx = raw_i16(raw, RAW_STICK_X);
    dy = raw_i16(raw, RAW_STICK_Y);
    joystick = true;
  }
  pointer_get(raw, p.x, p.y, p.button);
  // Releasing the stick arms the reset, so the next movement starts from the current position at
  // the lowest speed.
  if (dx == 0 && dy == 0) {
    ds_wr8(KV_PTR_ACCEL_RESET, 1);
    return;
  }
  if (ds_rd8(KV_PTR_ACCEL_RESET) != 0) {
    ds_wr8(KV_PTR_ACCEL_RESET, 0);
    ds_wr32(KV_MAP_PTR_STEPS, 0);
    // An axis moving upwards starts at the top of its pixel.
    ds_wr32(KV_MAP_PTR_FX, static_cast<uint32_t>(int32_t{p.x} * 256 + (dx > 0 ? 255 : 0)));
    // With y 100 and a positive dy the start is 25855, so adding 1 already shows 101; with a
    // negative dy it is 25600, and subtracting 1 shows 99.
    ds_wr32(KV_MAP_PTR_FY, static_cast<uint32_t>(int32_t{p.y} * 256 + (dy > 0 ? 255 : 0)));
    // Expiring the slot lets the first step happen in this same poll.
    timeout_expire(KV_MAP_PTR_SLOT);
  }
  // Between steps p keeps the position and button just read.
  if (timeout_expired(KV_MAP_PTR_SLOT) == 0) return;
  const uint32_t steps = ds_rd32(KV_MAP_PTR_STEPS) + 1;
  ds_wr32(KV_MAP_PTR_STEPS, steps);
  timeout_start(KV_MAP_PTR_SLOT, 1);
  const int16_t speed = joystick ? JOY_MAP_SPEED
                                 : lerp_map(static_cast<int16_t>(std::min(steps, KEY_MAP_RAMP_STEPS)), 1,
                                            static_cast<int16_t>(KEY_MAP_RAMP_STEPS), 0, KEY_MAP_SPEED_MAX);
  // The product over 8 is in 1/256 pixels: a joystick dx of 64 at speed 40 gives 2560 >> 3 = 320,
  // or 1.25 pixels a step.
  int32_t fx = add32(static_cast<int32_t>(ds_rd32(KV_MAP_PTR_FX)), imul16x16(dx, speed) >> 3);
  int32_t fy = add32(static_cast<int32_t>(ds_rd32(KV_MAP_PTR_FY)), imul16x16(dy, speed) >> 3);
  const auto px = static_cast<int16_t>(sar32(fx, 8)), py = static_cast<int16_t>(sar32(fy, 8));
  const int16_t cx = pi_clamp_axis(px, KV_BOX_X0, KV_BOX_X1);
  const int16_t cy = pi_clamp_axis(py, KV_BOX_Y0, KV_BOX_Y1);
  // At an edge the accumulator is pulled back to the clamped pixel. Otherwise it would run on
  // outside the box and a reversal would seem dead until it had returned.
  if (cx != px) fx = int32_t{cx} * 256;
  if (cy != py) fy = int32_t{cy} * 256;
  ds_wr32(KV_MAP_PTR_FX, static_cast<uint32_t>(fx));
  ds_wr32(KV_MAP_PTR_FY, static_cast<uint32_t>(fy));
  pointer_store(cx, cy);
  int16_t ignore_x = 0, ignore_y = 0;
  // Only the button is wanted here: with the mouse pointer on, the raw record still holds the
  // position from before this step.
  pointer_get(raw, ignore_x, ignore_y, p.button);
  p.x = cx;
  p.y = cy;
}

// Over a slider the horizontal input drags the pointer a pixel per poll
// within the slider's edges.
void slider_drive(uint16_t raw, ptr_state& p) {
  if (!hover_slider()) return;
  int16_t h = 0;
  if (key_stick_active(raw))
    h = raw_i16(raw, RAW_KEY_STICK_X);
  else if (joy_flight())
    h = raw_i16(raw, RAW_STICK_X);
  const far_ptr item = ds_rd32(KV_HOVER_ITEM);
  const far_ptr first = ds_rd32(KV_DLG_ITEM_PTR);
  const auto item_x = static_cast<int16_t>(fp_rd16(far_seg(item), static_cast<uint16_t>(far_off(item) + DLG_ITEM_X)));
  const auto item_w = static_cast<int16_t>(fp_rd16(far_seg(item), static_cast<uint16_t>(far_off(item) + DLG_ITEM_W)));
  const auto origin_x =
      static_cast<int16_t>(fp_rd16(far_seg(first), static_cast<uint16_t>(far_off(first) + DLG_ITEM_X)));
  // Item positions are relative to the dialog's first item. With item x 20, origin 50 and width
  // 100 the edges are 70 and 170, and the drag stops at 71 and 168.
  const int16_t left = add16(item_x, origin_x), right = add16(left, item_w);
  bool moved = false;
  if (h < -JOY_CLICK_LIMIT && p.x > left + 1) {
    p.x = sub16(p.x, 1);
    moved = true;
  } else if (h > JOY_CLICK_LIMIT && p.x < right - 2) {
    p.x = add16(p.x, 1);
    moved = true;
  }
  // Bit 0 makes the movement look like a drag with the button held. An up or down click suppresses
  // it, though the pointer has still moved.
  if (moved && p.click != CLICK_UP && p.click != CLICK_DOWN) p.button = static_cast<int16_t>(p.button | 1);
}

}  // namespace

void pointer_get(uint16_t raw, int16_t& x, int16_t& y, int16_t& button) {
  button = (ds_rd8(static_cast<uint16_t>(raw + RAW_FLAGS35)) & 0x60) != 0 ? 1 : 0;
  if (mouse_pointer_on()) {
    x = raw_i16(raw, RAW_MOUSE_X);
    y = raw_i16(raw, RAW_MOUSE_Y);
  } else {
    x = rd(KV_DIALOG_PTR_X);
    y = rd(KV_DIALOG_PTR_Y);
  }
}

void pointer_store(int16_t x, int16_t y) {
  wr(KV_DIALOG_PTR_X, x);
  wr(KV_DIALOG_PTR_Y, y);
  if (!mouse_pointer_on()) return;
  wr(KV_STORED_X, x);
  wr(KV_STORED_Y, y);
  // The last mouse position is only compared here; mouse_warp is the one that records it.
  if (mouse_active() != 0 && (rd(KV_MOUSE_LAST_X) != x || rd(KV_MOUSE_LAST_Y) != y))
    mouse_set_pos(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

int16_t pointer_clamp(int16_t& x, int16_t& y) {
  const int16_t cx = pi_clamp_axis(x, KV_BOX_X0, KV_BOX_X1);
  const int16_t cy = pi_clamp_axis(y, KV_BOX_Y0, KV_BOX_Y1);
  const int16_t moved = (cx != x || cy != y) ? 1 : 0;
  x = cx;
  y = cy;
  return moved;
}

void mouse_warp(int16_t x, int16_t y, int16_t force) {
  wr(KV_STORED_X, x);
  wr(KV_STORED_Y, y);
  if (mouse_active() == 0) return;
  // A nonzero force sets the mouse even when the point equals the last one recorded.
  if (force == 0 && rd(KV_MOUSE_LAST_X) == x && rd(KV_MOUSE_LAST_Y) == y) return;
  wr(KV_MOUSE_LAST_X, x);
  wr(KV_MOUSE_LAST_Y, y);
  mouse_set_pos(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

uint16_t pointer_input(uint16_t pointer, uint16_t raw) {
  for (uint16_t i = 0; i < POINTER_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(pointer + i), 0);
  ptr_state p;
  // Tab is tested before the map flag, so it gives a click with the map open too, and that poll
  // advances neither the map pointer nor the joystick's repeat timeout.
  if (ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN)) == SCAN_TAB) {
    p.click = (ds_rd8(static_cast<uint16_t>(raw + RAW_FLAGS33)) & 0x60) != 0 ? CLICK_UP : CLICK_DOWN;
    pointer_get(raw, p.x, p.y, p.button);
  } else if (ds_rd8(KV_MAP_OPEN) == 0) {
    closed_map_clicks(raw, p);
  } else {
    open_map_pointer(raw, p);
  }
  slider_drive(raw, p);
  pointer_clamp(p.x, p.y);
  wr(KV_DIALOG_PTR_X, p.x);
  wr(KV_DIALOG_PTR_Y, p.y);
  if (mouse_pointer_on()) mouse_warp(p.x, p.y, 0);
  wr(static_cast<uint16_t>(pointer + PTR_X), p.x);
  wr(static_cast<uint16_t>(pointer + PTR_Y), p.y);
  wr(static_cast<uint16_t>(pointer + PTR_BUTTON), p.button);
  wr(static_cast<uint16_t>(pointer + PTR_CLICK), p.click);
  return pointer;
}
