// view_input: the frame's view record from its raw input record.
#include "flight/view_input.h"

#include <algorithm>

#include "core/mem.h"
#include "core/wrap.h"
#include "flight/controls_map.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/pointer_input.h"

namespace {

constexpr uint8_t SCAN_F1 = 0x3B, SCAN_F7 = 0x41, SCAN_F8 = 0x42, SCAN_F10 = 0x44;
constexpr int16_t VIEW_CMD_F8 = 42;
constexpr int16_t VI_LAST_COCKPIT_VIEW = 5;
constexpr int16_t LOOK_ACTIVE = 2, LOOK_BUTTON0 = 1;
constexpr int16_t HAT_LOOK_UP = 7, HAT_LOOK_DOWN = -8;

bool vi_raw_bit(uint16_t raw, uint16_t byte, unsigned bit) {
  return (ds_rd8(static_cast<uint16_t>(raw + byte)) >> bit & 1) != 0;
}
int16_t vi_raw_i16(uint16_t raw, uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(raw + field)));
}
void put(uint16_t view, uint16_t field, int16_t v) {
  ds_wr16(static_cast<uint16_t>(view + field), static_cast<uint16_t>(v));
}
int16_t get(uint16_t view, uint16_t field) {
  return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(view + field)));
}

bool ctrl_held(uint16_t raw) { return vi_raw_bit(raw, RAW_FLAGS33, 7); }
bool alt_held(uint16_t raw) { return vi_raw_bit(raw, RAW_FLAGS34, 0); }
bool vi_key_stick_active(uint16_t raw) { return vi_raw_bit(raw, RAW_FLAGS33, 1); }

// The displacement of the mouse from the screen's centre, eight times its
// pixels, limited to an axis range.
int16_t mouse_offset(int16_t pos, int32_t centre8) {
  return static_cast<int16_t>(std::clamp<int32_t>(int32_t{pos} * 8 - centre8, -127, 127));
}

// The view command of a function key, 0 for F9 and F10.
int16_t function_key_view(uint8_t scan, bool ctrl, bool alt) {
  if (ctrl != alt) return static_cast<int16_t>(scan - (ctrl ? 58 : 48));  // store or recall a preset
  if (scan <= SCAN_F7) return static_cast<int16_t>(scan - 38);
  return scan == SCAN_F8 ? VIEW_CMD_F8 : 0;
}

}  // namespace

uint16_t view_input(uint16_t view, uint16_t raw, int16_t mouse_look) {
  for (uint16_t i = 0; i < VIEW_REC_BYTES; ++i) ds_wr8(static_cast<uint16_t>(view + i), 0);
  const int16_t v = kv_seam().view_get();
  const bool ctrl = ctrl_held(raw), alt = alt_held(raw);

  // Zoom keys in an outside view: look mode 2 at once, 3 with the look
  // value from the second frame on.
  const auto zoom = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(raw + RAW_ZOOM)));
  if (v > VI_LAST_COCKPIT_VIEW && !ctrl && !alt && zoom != 0) {
    put(view, VIEW_LOOK_MODE, 2);
    if (ds_rd16(KV_ZOOM_HELD) != 0) {
      put(view, VIEW_LOOK_MODE, 3);
      put(view, VIEW_LOOK_Y, axis_shape(zoom, 4));
    }
    ds_wr16(KV_ZOOM_HELD, 1);
    return view;
  }
  ds_wr16(KV_ZOOM_HELD, 0);

  // View keys, else the hat.
  const uint8_t scan = ds_rd8(static_cast<uint16_t>(raw + RAW_SCAN));
  bool skip_button_look = false;
  if (ds_rd8(KV_RADIO_MENU_SHOWN) == 0 && scan >= SCAN_F1 && scan <= SCAN_F10) {
    put(view, VIEW_CMD, function_key_view(scan, ctrl, alt));
  } else if (ds_rd16(KV_HAT_VIEWS) != 0) {
    if (v >= 0 && v <= VI_LAST_COCKPIT_VIEW) {
      // The table holds positions 1-4 only; position 5 is the hat at rest.
      const uint8_t h = ds_rd8(static_cast<uint16_t>(raw + RAW_HAT_CHANGED));
      if (h >= 1 && h <= 4)
        put(view, VIEW_CMD, static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(KV_HAT_VIEW_TABLE + 2 * (h - 1)))));
    } else {
      const uint8_t h = ds_rd8(static_cast<uint16_t>(raw + RAW_HAT));
      const uint16_t look_field = (h == 2 || h == 4) ? VIEW_LOOK_X : VIEW_LOOK_Y;
      if (h >= 1 && h <= 4) {
        put(view, look_field, h <= 2 ? HAT_LOOK_UP : HAT_LOOK_DOWN);
        put(view, VIEW_LOOK_MODE, static_cast<int16_t>(get(view, VIEW_LOOK_MODE) | LOOK_ACTIVE));
        skip_button_look = look_field == VIEW_LOOK_X;
      }
    }
  }

  // Looking with logical button 1 held: the keyboard stick, else the
  // joystick when its stick is enabled.
  if (!skip_button_look && vi_raw_bit(raw, RAW_FLAGS35, 6) && get(view, VIEW_LOOK_X) == 0 && get(view, VIEW_LOOK_Y) == 0) {
    int16_t x = 0, y = 0;
    if (vi_key_stick_active(raw)) {
      x = vi_raw_i16(raw, RAW_KEY_STICK_X);
      y = vi_raw_i16(raw, RAW_KEY_STICK_Y);
    } else if (ds_rd16(KV_DEVICE_ENABLE) != 0) {
      x = vi_raw_i16(raw, RAW_STICK_X);
      y = vi_raw_i16(raw, RAW_STICK_Y);
    }
    int16_t mode = static_cast<int16_t>(get(view, VIEW_LOOK_MODE) | LOOK_ACTIVE);
    put(view, VIEW_LOOK_X, axis_shape(x, 4));
    put(view, VIEW_LOOK_Y, axis_shape(y, 4));
    mode = static_cast<int16_t>(vi_raw_bit(raw, RAW_FLAGS35, 5) ? mode | LOOK_BUTTON0 : mode & ~LOOK_BUTTON0);
    put(view, VIEW_LOOK_MODE, mode);
  }

  // Mouse looking: the mouse's displacement from the centre, which it is
  // put back to.
  if (mouse_look != 0 && ds_rd16(KV_MOUSE_FLIGHT) != 0 && get(view, VIEW_LOOK_X) == 0 && get(view, VIEW_LOOK_Y) == 0 &&
      vi_raw_bit(raw, RAW_FLAGS33, 0)) {
    const int16_t h = mouse_offset(vi_raw_i16(raw, RAW_MOUSE_X), 1280);
    const int16_t w = mouse_offset(vi_raw_i16(raw, RAW_MOUSE_Y), 800);
    if (h != 0 || w != 0) {
      mouse_warp(160, 100, 1);
      put(view, VIEW_LOOK_X, axis_shape(h, 4));
      put(view, VIEW_LOOK_Y, axis_shape(w, 4));
    }
  }
  return view;
}
