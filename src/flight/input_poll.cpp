// The flight program's input poll: joysticks (read at most every 12
// ticks), keys, the key queue, the keyboard stick, the special keys, the
// pointer and one press of a logical button per poll.
#include "flight/input_poll.h"

#include "core/mem.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/kv_main.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/input_devices.h"
#include "flight/input_records.h"
#include "flight/kv_seam.h"
#include "flight/vcr_session.h"
#include "world/fixed_math.h"
#include "sim/fields.h"

namespace {

using namespace fields;  // at, rd, wr: fields of DOS records
// Reduces any nonzero byte to exactly 1, so that callers can shift the result into a flag
// position.
uint8_t bit(uint16_t off) { return ds_rd8(off) != 0 ? 1 : 0; }
void set_bits(uint16_t off, uint8_t bits) { ds_wr8(off, static_cast<uint8_t>(ds_rd8(off) | bits)); }

constexpr int16_t IP_AXIS_MAX = 127;
constexpr int BUTTONS = 4;
// Keys that stand for logical buttons 0-3: Space, Enter, Backspace, G.
constexpr uint16_t BUTTON_KEYS[BUTTONS] = {0x39, 0x1C, 0x0E, 0x22};
constexpr uint16_t RUDDER_AXIS = 2, IP_THROTTLE_AXIS = 3;

// Raw +33 bits.
constexpr uint8_t IP_R33_MOUSE = 0x01, IP_R33_KEY_STICK = 0x02, IP_R33_KEY34 = 0x04, IP_R33_KEY33 = 0x08, R33_KEY35 = 0x10;
constexpr unsigned R33_SHIFT_POS = 5;
// The key word's shift-state bits.
constexpr uint8_t KEY_SHIFTS = 0x07, KEY_CTRL = 0x04, KEY_ALT = 0x08;

// Cursor-key tables: keyboard stick x and y for direction bits 0-10.
constexpr uint16_t KV_KEY_STICK_X = 0x0B8B, KV_KEY_STICK_Y = 0x0BA1;
// Each table has 11 words: 0B8Bh plus 22 bytes is 0BA1h, where the y table begins. A larger index
// into the x table would read y values.
constexpr uint8_t KEY_DIRS_LAST = 10;
constexpr int16_t KEY_STICK_MAX_JOY = 7;  // a joystick farther out than this keeps the keyboard stick off

constexpr uint16_t IP_SC_ESC = 0x01, IP_SC_Q = 0x10, SC_T = 0x14, IP_SC_S = 0x1F, IP_SC_D = 0x20, IP_SC_J = 0x24, SC_X = 0x2D;
constexpr uint16_t IP_SC_F10 = 0x44, SC_ZOOM_IN = 0x1A, SC_ZOOM_OUT = 0x1B;
constexpr uint16_t SC_HELD33 = 0x33, SC_HELD34 = 0x34, SC_HELD35 = 0x35;
constexpr int16_t LAUNCH_KEEPS_SOUND_KEY = 3;

void screenshot() { kv_seam().iff_write(kv_seam().screenshot_name()); }

// Reads the joysticks into the last-read values.
void read_joysticks() {
  const bool stick = ds_rd8(KV_AXIS_STICK) != 0, rudder = ds_rd8(KV_AXIS_RUDDER) != 0;
  const bool throttle = ds_rd8(KV_AXIS_THROTTLE) != 0;
  const uint16_t valid = KV_LAST_VALID;
  if (stick) {
    joy_read(0, KV_LAST_STICK_X, KV_LAST_STICK_Y);
    // joy_read leaves raw readings in the two words, and they are mapped in place. Each raw value
    // must be mapped just once.
    wr(KV_LAST_STICK_X, axis_map(rd(KV_LAST_STICK_X), CALIB_STICK_X));
    wr(KV_LAST_STICK_Y, axis_map(rd(KV_LAST_STICK_Y), CALIB_STICK_Y));
  }
  ds_wr8(valid, stick ? 1 : 0);
  bool hat = false;
  int16_t throttle_raw = 0;
  if (rudder && throttle) {
    joy_read_raw(1, KV_LAST_RUDDER, KV_LAST_THROTTLE);
    // The raw throttle reading is kept before the word is overwritten with its mapped value,
    // because the hat is worked out from the same axis 3 reading.
    throttle_raw = rd(KV_LAST_THROTTLE);
    wr(KV_LAST_RUDDER, axis_map(rd(KV_LAST_RUDDER), CALIB_RUDDER));
    wr(KV_LAST_THROTTLE, axis_map(throttle_raw, CALIB_THROTTLE));
    hat = true;
  } else if (rudder) {
    wr(KV_LAST_RUDDER, axis_map(static_cast<int16_t>(joy_axis_raw(RUDDER_AXIS)), CALIB_RUDDER));
  } else if (throttle) {
    throttle_raw = static_cast<int16_t>(joy_axis_raw(IP_THROTTLE_AXIS));
    wr(KV_LAST_THROTTLE, axis_map(throttle_raw, CALIB_THROTTLE));
    hat = true;
  }
  ds_wr8(at(valid, 1), rudder ? 1 : 0);
  ds_wr8(at(valid, 2), throttle ? 1 : 0);
  if (hat) wr(KV_LAST_HAT, hat_position(throttle_raw));
}

void poll_joysticks(uint16_t raw) {
  // With no axis present the record keeps the zeros input_poll has just put there, valid flags
  // included.
  if ((ds_rd8(KV_AXIS_STICK) | ds_rd8(KV_AXIS_RUDDER) | ds_rd8(KV_AXIS_THROTTLE)) == 0) return;
  if (timeout_expired(KV_JOY_SLOT)) {
    timeout_start(KV_JOY_SLOT, JOY_READ_TICKS);
    read_joysticks();
  }
  // The copy is made on every poll, whether or not the slot had expired, so frames between two
  // reads repeat the last values instead of dropping to 0.
  ds_wr16(at(raw, RAW_STICK_X), ds_rd16(KV_LAST_STICK_X));
  ds_wr16(at(raw, RAW_STICK_Y), ds_rd16(KV_LAST_STICK_Y));
  ds_wr16(at(raw, RAW_RUDDER), ds_rd16(KV_LAST_RUDDER));
  ds_wr16(at(raw, RAW_THROTTLE), ds_rd16(KV_LAST_THROTTLE));
  for (uint16_t i = 0; i < 3; ++i) ds_wr8(at(raw, RAW_STICK_VALID + i), ds_rd8(at(KV_LAST_VALID, i)));
  ds_wr8(at(raw, RAW_HAT), static_cast<uint8_t>(ds_rd16(KV_LAST_HAT)));
}

// The keys with Ctrl or Alt that the poll handles itself; consumed keys
// leave the record as if none had come.
void special_keys(uint16_t raw, uint8_t shifts) {
  const uint16_t sc = ds_rd8(at(raw, RAW_SCAN));
  const bool ctrl = (shifts & KEY_CTRL) != 0, alt = (shifts & KEY_ALT) != 0;
  bool consumed = false;
  if (ctrl || alt) {
    if (sc == IP_SC_Q) {
      ds_wr8(KV_QUIT_REQUEST, 1);
      consumed = true;
    } else if (sc == IP_SC_J) {
      // The joystick, mouse and screenshot keys are not consumed: they act here and their scan
      // code still reaches the rest of the frame.
      kv_seam().toggle_joystick();
    }
  }
  if (ctrl && !alt && sc == IP_SC_ESC) {
    ds_wr8(KV_QUIT_REQUEST, 1);
    consumed = true;
  }
  if (alt && !ctrl) {
    if (sc == IP_SC_D) {
      kv_seam().toggle_mouse();
    } else if (sc == SC_X) {
      ds_wr8(KV_QUIT_REQUEST, 1);
      consumed = true;
    } else if (sc == SC_T) {
      screenshot();
    } else if (sc == IP_SC_S) {
      kv_seam().toggle_sound();
      if (rd(KV_LAUNCH_MODE) == LAUNCH_KEEPS_SOUND_KEY) consumed = true;
    }
  }
  if (ctrl && alt && sc == IP_SC_F10) screenshot();
  // Zeroing the scan code must come before input_poll looks up the character and tests for a key.
  // A consumed key then also leaves room for a button press in the same poll.
  if (consumed) ds_wr8(at(raw, RAW_SCAN), 0);
}

}  // namespace

int16_t axis_map(int16_t r, uint16_t calib) {
  const int16_t low = rd(at(calib, CALIB_LOW)), centre = rd(at(calib, CALIB_CENTRE));
  const int16_t high = rd(at(calib, CALIB_HIGH));
  // The comparisons run in this order so that an axis whose low or high equals its centre never
  // reaches lerp_map with an empty range. With 10, 50 and 110 as low, centre and high, a reading
  // of 10 or less gives -127, 50 gives 0, and 30 lies halfway to the low end, at about -63.
  if (r <= low) return -IP_AXIS_MAX;
  if (r < centre) return lerp_map(r, low, centre, -IP_AXIS_MAX, 0);
  if (r == centre) return 0;
  if (r < high) return lerp_map(r, centre, high, 0, IP_AXIS_MAX);
  return IP_AXIS_MAX;
}

int16_t hat_position(int16_t r) {
  if (ds_rd8(KV_VCR_SESSION_MODE) == SESSION_PLAYING) return 0;
  const int32_t span = rd(KV_HAT_SPAN);
  // The lower limit also keeps the division below from dividing by zero.
  const int32_t divisor = span < HAT_SPAN_MIN ? HAT_SPAN_MIN : span;
  // Each third of the span below the rest lowers the position by one, and half a span is added to
  // round. With rest 100 and span 60, a reading of 100 gives 30 / 60 = 0 and position 5; 80 gives
  // 90 / 60 = 1 and position 4; 0 gives 330 / 60 = 5 and position 0.
  const int32_t n = (int32_t{rd(KV_HAT_REST)} - r) * 3 + span / 2;
  return static_cast<int16_t>(5 - n / divisor);
}

void buttons_poll() {
  const bool joy = (ds_rd8(KV_AXIS_STICK) | ds_rd8(KV_AXIS_RUDDER) | ds_rd8(KV_AXIS_THROTTLE)) != 0;
  for (int i = 0; i < BUTTONS; ++i)
    ds_wr8(static_cast<uint16_t>(KV_BTN_JOY0 - i), joy && joy_button(static_cast<uint16_t>(i)) ? 1 : 0);
  const bool mouse = mouse_active() != 0;
  ds_wr8(KV_BTN_MOUSE_LEFT, mouse && mouse_button(0) ? 1 : 0);
  ds_wr8(KV_BTN_MOUSE_RIGHT, mouse && mouse_button(1) ? 1 : 0);
  for (int i = 0; i < BUTTONS; ++i)
    ds_wr8(static_cast<uint16_t>(KV_BTN_KEY0 - i), key_held(BUTTON_KEYS[i]) ? 1 : 0);
  uint8_t held = ds_rd8(KV_BTN_HELD_BITS);
  for (int i = 0; i < BUTTONS; ++i) {
    // A logical button is down when any of its sources is: the joystick button or key of the same
    // number, and for 0 and 1 also the left or right mouse button.
    bool down = bit(static_cast<uint16_t>(KV_BTN_JOY0 - i)) || bit(static_cast<uint16_t>(KV_BTN_KEY0 - i));
    if (i == 0) down = down || bit(KV_BTN_MOUSE_LEFT);
    if (i == 1) down = down || bit(KV_BTN_MOUSE_RIGHT);
    ds_wr8(static_cast<uint16_t>(KV_BTN_LOGICAL0 - i), down ? 1 : 0);
    const auto mask = static_cast<uint8_t>(1u << i);
    // Only the change from up to down sets the latch; holding a button does not set it again. The
    // latch outlives the release, until input_poll hands the press on or clear_button_latches
    // drops it.
    if (down && (held & mask) == 0) ds_wr8(static_cast<uint16_t>(KV_BTN_LATCH0 - i), 1);
    held = static_cast<uint8_t>(down ? held | mask : held & ~mask);
  }
  ds_wr8(KV_BTN_HELD_BITS, held);
}

void clear_button_latches(int16_t n) {
  // A number outside 0 to 3 is ignored. The held bit stays, so a button still down must be
  // released before it can latch again.
  if (n >= 0 && n < BUTTONS) ds_wr8(static_cast<uint16_t>(KV_BTN_LATCH0 - n), 0);
}

void input_poll(uint16_t raw) {
  // 1. The record and the buttons.
  for (uint16_t i = 0; i < RAW_CLEARED_BYTES; ++i) ds_wr8(at(raw, i), 0);
  // This comes first because the flag bytes below and the latches used in step 9 are taken from
  // the button block it refreshes.
  buttons_poll();
  uint8_t b34 = 0, b35 = 0;
  // Joystick buttons 0-3 take bits 1-4 and the first three keys bits 5-7; joystick button 2 gives
  // 08h. Bit 0 stays free for Alt, which is known only after the key queue is read.
  for (int i = 0; i < BUTTONS; ++i) b34 = static_cast<uint8_t>(b34 | bit(static_cast<uint16_t>(KV_BTN_JOY0 - i)) << (1 + i));
  for (int i = 0; i < 3; ++i) b34 = static_cast<uint8_t>(b34 | bit(static_cast<uint16_t>(KV_BTN_KEY0 - i)) << (5 + i));
  // The fourth key, G, opens the next byte, since the previous one is full.
  b35 = static_cast<uint8_t>(bit(static_cast<uint16_t>(KV_BTN_KEY0 - 3)) | bit(KV_BTN_MOUSE_LEFT) << 1 |
                             bit(KV_BTN_MOUSE_RIGHT) << 2 | bit(KV_BTN_SPARE_A) << 3 | bit(KV_BTN_SPARE_B) << 4);
  for (int i = 0; i < 3; ++i) b35 = static_cast<uint8_t>(b35 | bit(static_cast<uint16_t>(KV_BTN_LOGICAL0 - i)) << (5 + i));
  ds_wr8(at(raw, RAW_FLAGS34), b34);
  ds_wr8(at(raw, RAW_FLAGS35), b35);
  ds_wr8(at(raw, RAW_FLAGS36), bit(static_cast<uint16_t>(KV_BTN_LOGICAL0 - 3)));

  // 2. Joysticks.
  poll_joysticks(raw);

  // 3. Keys held.
  uint8_t b33 = 0;
  if (key_held(SC_HELD33)) b33 |= IP_R33_KEY33;
  if (key_held(SC_HELD34)) b33 |= IP_R33_KEY34;
  if (key_held(SC_HELD35)) b33 |= R33_KEY35;
  // Zoom in wins when both keys are held. The byte is signed: -127 is stored as 81h.
  if (key_held(SC_ZOOM_IN))
    ds_wr8(at(raw, RAW_ZOOM), static_cast<uint8_t>(IP_AXIS_MAX));
  else if (key_held(SC_ZOOM_OUT))
    ds_wr8(at(raw, RAW_ZOOM), static_cast<uint8_t>(-IP_AXIS_MAX));

  // 4. The key queue: scan code and shift state.
  const uint16_t k = key_queue_read();
  const auto shifts = static_cast<uint8_t>(k);
  ds_wr8(at(raw, RAW_SCAN), static_cast<uint8_t>(k >> 8));
  // Shift bits 0-2 move to bits 5-7, so Ctrl (04h) becomes 80h.
  b33 = static_cast<uint8_t>(b33 | (shifts & KEY_SHIFTS) << R33_SHIFT_POS);
  if (shifts & KEY_ALT) set_bits(at(raw, RAW_FLAGS34), 1);

  // 5. Keyboard stick, while the joystick is near its centre.
  const int16_t jx = rd(at(raw, RAW_STICK_X)), jy = rd(at(raw, RAW_STICK_Y));
  // Both axes must be within 7 of the centre. Without a joystick they are 0 from the clearing, so
  // the keyboard stick is then open. This test needs the joystick step to have run.
  if (jx >= -KEY_STICK_MAX_JOY && jx <= KEY_STICK_MAX_JOY && jy >= -KEY_STICK_MAX_JOY && jy <= KEY_STICK_MAX_JOY) {
    const uint8_t d = kbd_dir_bits(0) & 15;
    if (d <= KEY_DIRS_LAST) {
      ds_wr16(at(raw, RAW_KEY_STICK_X), ds_rd16(static_cast<uint16_t>(KV_KEY_STICK_X + 2 * d)));
      ds_wr16(at(raw, RAW_KEY_STICK_Y), ds_rd16(static_cast<uint16_t>(KV_KEY_STICK_Y + 2 * d)));
      // The flag is set for any index in the table, 0 included.
      b33 |= IP_R33_KEY_STICK;
    }
  }
  // The byte must be stored before the pointer step, which ORs the mouse bit into the record and
  // not into b33.
  ds_wr8(at(raw, RAW_FLAGS33), b33);

  // 6-7. Special keys; the key's character.
  special_keys(raw, shifts);
  // The scan code is read back from the record, since special_keys may have zeroed it.
  ds_wr8(at(raw, RAW_CHAR), key_name_char(ds_rd8(at(raw, RAW_SCAN))));

  // 8. Pointer.
  if (mouse_active()) {
    set_bits(at(raw, RAW_FLAGS33), IP_R33_MOUSE);
    mouse_get_pos(at(raw, RAW_MOUSE_X), at(raw, RAW_MOUSE_Y));
  } else {
    ds_wr16(at(raw, RAW_MOUSE_X), ds_rd16(KV_STORED_X));
    ds_wr16(at(raw, RAW_MOUSE_Y), ds_rd16(KV_STORED_Y));
  }

  // 9. With no key: one press of a logical button, else a changed hat.
  if (ds_rd8(at(raw, RAW_SCAN)) != 0) return;
  for (int i = 0; i < BUTTONS; ++i) {
    const auto latch = static_cast<uint16_t>(KV_BTN_LATCH0 - i);
    if (ds_rd8(latch) != 0) {
      // Only this latch is cleared. When several are set, the lowest button goes first and the
      // others follow on later polls, one each.
      ds_wr8(latch, 0);
      // Bit 0 already tells that logical button 3 is held, so presses use bits 1-4: button 0 gives
      // 02h, button 3 gives 10h.
      set_bits(at(raw, RAW_FLAGS36), static_cast<uint8_t>(2u << i));
      return;
    }
  }
  const uint8_t hat = ds_rd8(at(raw, RAW_HAT));
  // The position seen is updated only here, so a change held back by a key or a press is still
  // reported later, once, with the hat's position at that time.
  if (hat != static_cast<uint8_t>(ds_rd16(KV_HAT_SEEN))) {
    ds_wr8(at(raw, RAW_HAT_CHANGED), hat);
    ds_wr16(KV_HAT_SEEN, hat);
  }
}
