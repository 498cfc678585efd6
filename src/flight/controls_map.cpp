// The controls record of a frame from its raw input (14 steps, in order).
#include "flight/controls_map.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/frame_links.h"
#include "sim/fields.h"

namespace {

using namespace fields;  // at, rd, wr: fields of DOS records

constexpr int16_t AXIS_MAX = 127;
constexpr int16_t DEAD_ZONE = 8;
constexpr int16_t RUDDER_DEAD = 16;
constexpr int16_t KEY_RUDDER_RATE = 40;
constexpr int16_t ABS_THROTTLE_MAX = 64;
constexpr int16_t MOUSE_GAIN = 8;
constexpr int16_t LAST_OUTSIDE_COCKPIT = 5;  // views above are outside views

// Raw record bits.
constexpr uint8_t R33_MOUSE = 0x01, R33_KEY_STICK = 0x02, R33_KEY34 = 0x04, R33_KEY33 = 0x08, R33_CTRL = 0x80;
constexpr uint8_t R34_ALT = 0x01;
constexpr unsigned R35_LOGICAL0 = 5, R35_LOGICAL1 = 6;
constexpr uint8_t R36_PRESS2 = 0x08, R36_PRESS3 = 0x10;

constexpr uint16_t SC_F1 = 0x3B, SC_F8 = 0x42, SC_FLAPS_UP = 0x55, SC_FLAPS_DOWN = 0x56;
constexpr int16_t F_KEY_TO_COMMAND = 35;  // F1-F8 (3Bh-42h) give 24-31

constexpr int16_t S2 = 2, S3 = 3, S4 = 4;

int16_t clamp_axis(int32_t v) { return static_cast<int16_t>(v < -AXIS_MAX ? -AXIS_MAX : v > AXIS_MAX ? AXIS_MAX : v); }

// The first binding row of this scan code and exact modifiers applies; 1
// when one did.
bool apply_binding(uint16_t controls, uint8_t scan, int16_t mods) {
  for (uint32_t row = KEY_BINDINGS_LIN;; row += BIND_ROW_BYTES) {
    const auto sc = static_cast<int16_t>(lin_rd16(row + BIND_SCAN));
    if (sc == 0) return false;
    if (sc != scan || static_cast<int16_t>(lin_rd16(row + BIND_MODS)) != mods) continue;
    const auto value = static_cast<int16_t>(lin_rd16(row + BIND_VALUE));
    const far_ptr handler = lin_rd32(row + BIND_HANDLER);
    if (handler == 0)
      wr(at(controls, CTL_COMMAND), value);
    else
      codeptr_call(handler, value, controls);
    return true;
  }
}

}  // namespace

// The DOS shaping rounds negative values down, so -127..-125 would give
// -32 for k = 2 (and -16, -8 for k = 3, 4), which the tape's stick,
// rudder and look tables cannot code. The result is kept to the symmetric
// range the controls record states.
int16_t axis_shape(int16_t v, int16_t k) {
  if (v >= -DEAD_ZONE && v <= DEAD_ZONE) return 0;
  const unsigned n = static_cast<unsigned>(k) & 15;
  const int32_t w = int32_t{v} + (int32_t{v} >> 4) + (v > 0 ? -DEAD_ZONE : DEAD_ZONE);
  const int32_t s = w >> n, lim = AXIS_MAX >> n;
  return static_cast<int16_t>(s < -lim ? -lim : s > lim ? lim : s);
}

uint16_t controls_map(uint16_t controls, uint16_t raw) {
  const uint8_t r33 = ds_rd8(at(raw, RAW_FLAGS33)), r35 = ds_rd8(at(raw, RAW_FLAGS35));
  const uint8_t r36 = ds_rd8(at(raw, RAW_FLAGS36));

  // 1-2. A clear record with no absolute throttle; the fire buttons.
  for (uint16_t i = 0; i < CONTROLS_BYTES; ++i) ds_wr8(at(controls, i), 0);
  ds_wr8(at(controls, CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
  const auto buttons = static_cast<uint16_t>((r35 >> R35_LOGICAL0 & 1) | (r35 >> R35_LOGICAL1 & 1) << 1);
  ds_wr16(at(controls, CTL_BUTTONS), buttons);

  // 3. Keyboard rudder.
  int32_t ramp = rd(KV_RUDDER_RAMP);
  if (r33 & R33_KEY34)
    ramp = ramp + dt_scale(KEY_RUDDER_RATE) > AXIS_MAX ? AXIS_MAX : ramp + dt_scale(KEY_RUDDER_RATE);
  else if (r33 & R33_KEY33)
    ramp = ramp - dt_scale(KEY_RUDDER_RATE) < -AXIS_MAX ? -AXIS_MAX : ramp - dt_scale(KEY_RUDDER_RATE);
  else
    ramp = 0;
  wr(KV_RUDDER_RAMP, static_cast<int16_t>(ramp));

  // 4. Presses of logical buttons 2 and 3.
  if (r36 & R36_PRESS2) wr(at(controls, CTL_COMMAND), CMD_BOMBS);
  if (r36 & R36_PRESS3) wr(at(controls, CTL_COMMAND), CMD_STATION);

  // 6. Mouse flight: the displacement from the screen's centre.
  bool mouse_moved = false;
  if ((r33 & R33_MOUSE) && rd(KV_MOUSE_FLIGHT) != 0) {
    const int16_t h = clamp_axis(int32_t{rd(at(raw, RAW_MOUSE_X))} * MOUSE_GAIN - SCREEN_CENTRE_X * MOUSE_GAIN);
    const int16_t v = clamp_axis(int32_t{rd(at(raw, RAW_MOUSE_Y))} * MOUSE_GAIN - SCREEN_CENTRE_Y * MOUSE_GAIN);
    if (h != 0 || v != 0) {
      mouse_moved = true;
      wr(KV_STORED_X, SCREEN_CENTRE_X);
      wr(KV_STORED_Y, SCREEN_CENTRE_Y);
      wr(KV_MOUSE_LAST_X, SCREEN_CENTRE_X);
      wr(KV_MOUSE_LAST_Y, SCREEN_CENTRE_Y);
      mouse_set_pos(SCREEN_CENTRE_X, SCREEN_CENTRE_Y);
      wr(at(controls, CTL_STICK_X), axis_shape(h, S2));
      wr(at(controls, CTL_STICK_Y), axis_shape(v, S2));
    }
  }

  // 7. Joystick stick.
  const bool key_stick = (r33 & R33_KEY_STICK) != 0;
  if (!mouse_moved && !key_stick && ds_rd8(at(raw, RAW_STICK_VALID)) != 0 && rd(KV_DEVICE_ENABLE) != 0) {
    wr(at(controls, CTL_STICK_X), axis_shape(rd(at(raw, RAW_STICK_X)), S2));
    wr(at(controls, CTL_STICK_Y), axis_shape(rd(at(raw, RAW_STICK_Y)), S2));
  }

  // 8. Rudder axis, with a dead zone of 16.
  if (ds_rd8(at(raw, RAW_RUDDER_VALID)) != 0 && rd(static_cast<uint16_t>(KV_DEVICE_ENABLE + 2)) != 0) {
    const int16_t r = rd(at(raw, RAW_RUDDER));
    const int32_t r16 = int32_t{r} >> 4;
    const int32_t shaped = r > RUDDER_DEAD ? r + r16 - RUDDER_DEAD : r < -RUDDER_DEAD ? r + r16 + RUDDER_DEAD : 0;
    wr(KV_RUDDER_RAMP, static_cast<int16_t>(shaped));
  }

  // 9. Throttle axis: an absolute lever, or steps.
  if (ds_rd8(at(raw, RAW_THROTTLE_VALID)) != 0 && rd(static_cast<uint16_t>(KV_DEVICE_ENABLE + 4)) != 0) {
    const int16_t t = rd(at(raw, RAW_THROTTLE));
    if (rd(KV_ABS_THROTTLE) != 0)
      ds_wr8(at(controls, CTL_THROTTLE_ABS),
             static_cast<uint8_t>(lerp_map(t, AXIS_MAX, -AXIS_MAX, 0, ABS_THROTTLE_MAX)));
    else
      ds_wr8(at(controls, CTL_THROTTLE_STEP), static_cast<uint8_t>(-axis_shape(t, S4)));
  }

  // 10. Keyboard stick.
  if (key_stick && !mouse_moved) {
    wr(at(controls, CTL_STICK_X), axis_shape(rd(at(raw, RAW_KEY_STICK_X)), S2));
    wr(at(controls, CTL_STICK_Y), axis_shape(rd(at(raw, RAW_KEY_STICK_Y)), S2));
  }

  // 11. Key bindings; unbound F1-F8; the two flaps keys.
  const uint8_t scan = ds_rd8(at(raw, RAW_SCAN));
  const auto mods = static_cast<int16_t>(((ds_rd8(at(raw, RAW_FLAGS34)) & R34_ALT) ? BIND_ALT : 0) +
                                         ((r33 & R33_CTRL) ? BIND_CTRL : 0));
  if (!apply_binding(controls, scan, mods) && scan >= SC_F1 && scan <= SC_F8)
    wr(at(controls, CTL_COMMAND), static_cast<int16_t>(scan - F_KEY_TO_COMMAND));
  if (scan == SC_FLAPS_UP) wr(at(controls, CTL_COMMAND), CMD_FLAPS_UP);
  if (scan == SC_FLAPS_DOWN) wr(at(controls, CTL_COMMAND), CMD_FLAPS_DOWN);

  // 12. Outside views: both buttons and a stick hold it at (1, 1).
  if (buttons == 3 && (rd(at(controls, CTL_STICK_X)) != 0 || rd(at(controls, CTL_STICK_Y)) != 0) &&
      fr_view_get() > LAST_OUTSIDE_COCKPIT) {
    wr(at(controls, CTL_STICK_X), 1);
    wr(at(controls, CTL_STICK_Y), 1);
  }

  // 13. An absolute throttle is sent only when it changes.
  const uint8_t abs = ds_rd8(at(controls, CTL_THROTTLE_ABS));
  if (abs == CTL_THROTTLE_NONE) {
    wr(KV_LAST_ABS_THROTTLE, -1);
  } else if (abs == rd(KV_LAST_ABS_THROTTLE)) {
    ds_wr8(at(controls, CTL_THROTTLE_ABS), CTL_THROTTLE_NONE);
  } else {
    wr(KV_LAST_ABS_THROTTLE, abs);
    ds_wr8(at(controls, CTL_THROTTLE_STEP), 0);
  }

  // 14. Rudder.
  wr(at(controls, CTL_RUDDER), axis_shape(rd(KV_RUDDER_RAMP), S3));
  return controls;
}

void controls_reset() {
  timeout_start(KV_INPUT_SLOT, 0);
  wr(KV_RUDDER_RAMP, 0);
  wr(KV_LAST_ABS_THROTTLE, -1);
}

void bind_throttle_abs(int16_t value, uint16_t controls) {
  ds_wr8(at(controls, CTL_THROTTLE_ABS), static_cast<uint8_t>(value));
}

void bind_throttle_rel(int16_t value, uint16_t controls) {
  ds_wr8(at(controls, CTL_THROTTLE_STEP), static_cast<uint8_t>(value));
}

int input_codeptrs() {
  codeptr_register(PROG_KV, BIND_THROTTLE_ABS_ADDR, codeptr_thunk<bind_throttle_abs>);
  codeptr_register(PROG_KV, BIND_THROTTLE_REL_ADDR, codeptr_thunk<bind_throttle_rel>);
  return 2;
}

namespace {
[[maybe_unused]] const int input_codeptrs_registered = input_codeptrs();
}  // namespace
