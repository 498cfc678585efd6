// The flight program's input devices: detection, calibration, device words
// and the mouse services of its shell.
#include "flight/input_devices.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/joy.h"
#include "dos/kbd.h"
#include "dos/kv_shell_services.h"
#include "dos/mouse.h"
#include "flight/kv_seam.h"

namespace {

// The segment accessors take unsigned words; the casts keep the bit pattern, so -1 goes out as
// FFFFh and reads back as -1.
void wr16(uint16_t off, int16_t v) { ds_wr16(off, static_cast<uint16_t>(v)); }
int16_t rd16(uint16_t off) { return static_cast<int16_t>(ds_rd16(off)); }

bool mouse_driver() { return ds_rd8(layout_var(G_mouse_present)) != 0; }

// The box the pointer is kept in: the screen less a cursor's width.
constexpr int16_t BOX_X_MAX = 310, BOX_Y_MAX = 190;
// Bit 2 stands for axis 2 and bit 3 for axis 3 in the calibration's result byte.
constexpr uint8_t AXIS_OK_RUDDER = 4, AXIS_OK_THROTTLE = 8;
constexpr uint16_t THROTTLE_AXIS = 3;

}  // namespace

void input_init() {
  kbd_install(0);
  kv_seam().floppy_off();
  mouse_init();
  joy_detect();
}

void joy_detect() {
  joy_calibrate();
  ds_wr8(KV_AXIS_STICK, ds_rd8(layout_var(G_joy_present)));
  const uint8_t ok = ds_rd8(layout_var(G_joy_axis_ok));
  // The masked bit is stored as it is, so a present rudder reads 4 and a present throttle 8. Test
  // these flags against zero, not against 1.
  ds_wr8(KV_AXIS_RUDDER, ok & AXIS_OK_RUDDER);
  ds_wr8(KV_AXIS_THROTTLE, ok & AXIS_OK_THROTTLE);
  if (ds_rd8(KV_AXIS_THROTTLE) == 0) return;
  const uint16_t b = joy_axis_raw(THROTTLE_AXIS);
  ds_wr16(KV_HAT_REST, b);
  // Eleven eighths of the resting reading: 80 gives 110. The product is formed in 32 bits before
  // the shift, so it does not wrap at 16.
  ds_wr16(KV_THROTTLE_REST_B81, static_cast<uint16_t>(b * 11u >> 3));
  // A quarter of the reading, held at 10 or more: 43 gives 10, 44 gives 11, 100 gives 25.
  ds_wr16(KV_THROTTLE_REST_B83, b < 44 ? uint16_t{10} : static_cast<uint16_t>(b >> 2));
}

void input_reset() {
  timeout_start(KV_JOY_SLOT, 0);
  // The 28 bytes run from 4F8Ch to 4FA7h, so the last device values, the hat of the previous poll
  // and the held bits go to 0 too. Both pointer pairs lie in this range, so the centre must be
  // written after the loop. With the held bits gone, a button still down at the next buttons_poll
  // counts as a new press.
  for (uint16_t i = 0; i < INPUT_RESET_BYTES; ++i) ds_wr8(static_cast<uint16_t>(KV_MOUSE_LAST_X + i), 0);
  wr16(KV_POINTER_B_X, SCREEN_CENTRE_X);
  wr16(KV_POINTER_B_Y, SCREEN_CENTRE_Y);
  if (mouse_active() == 0) return;
  wr16(KV_STORED_X, SCREEN_CENTRE_X);
  wr16(KV_STORED_Y, SCREEN_CENTRE_Y);
  wr16(KV_MOUSE_LAST_X, SCREEN_CENTRE_X);
  wr16(KV_MOUSE_LAST_Y, SCREEN_CENTRE_Y);
  mouse_set_pos(SCREEN_CENTRE_X, SCREEN_CENTRE_Y);
}

void calib_set(int16_t mode, int16_t axes, uint16_t samples) {
  const int16_t low = rd16(samples), centre = rd16(static_cast<uint16_t>(samples + 2));
  const int16_t high = rd16(static_cast<uint16_t>(samples + 4));
  if (mode == 0 || mode == 1) {
    uint16_t at = calib_ptr(static_cast<uint16_t>(mode));
    // An entry holds two axes of three words each, so the second starts 6 bytes on. Only bit 0 of
    // axes counts: 1 picks the first axis, 2 the second.
    if ((axes & 1) == 0) at = static_cast<uint16_t>(at + CALIB_AXIS_BYTES);
    wr16(static_cast<uint16_t>(at + CALIB_LOW), low);
    wr16(static_cast<uint16_t>(at + CALIB_CENTRE), centre);
    wr16(static_cast<uint16_t>(at + CALIB_HIGH), high);
    return;
  }
  // The difference is taken in 32 bits so that far-apart samples cannot wrap before the clamp.
  // Samples of 10 and 25 give 15, which is raised to 20. The centre sample plays no part here.
  const int32_t span = int32_t{high} - low;
  wr16(KV_HAT_SPAN, static_cast<int16_t>(span < HAT_SPAN_MIN ? HAT_SPAN_MIN : span > INT16_MAX ? INT16_MAX : span));
  // hat_position measures downwards from this word, so the rest is the high sample.
  wr16(KV_HAT_REST, high);
}

// ---- Device words -------------------------------------------------------------------

int16_t joy_flight_get() { return rd16(KV_JOY_FLIGHT); }

void joy_flight_toggle() {
  if (ds_rd8(layout_var(G_joy_present)) != 0) wr16(KV_JOY_FLIGHT, joy_flight_get() != 0 ? 0 : 1);
}

int16_t mouse_flag_get() { return rd16(KV_MOUSE_ON); }

int16_t mouse_flag_toggle() {
  if (mouse_active()) wr16(KV_MOUSE_ON, mouse_flag_get() != 0 ? 0 : 1);
  // This part runs whenever the word is nonzero, even if no driver was there to let it flip. The
  // stored pointer then still follows the dialog pointer.
  if (mouse_flag_get() != 0) {
    const int16_t x = rd16(KV_DIALOG_PTR_X), y = rd16(KV_DIALOG_PTR_Y);
    wr16(KV_STORED_X, x);
    wr16(KV_STORED_Y, y);
    if (mouse_active()) {
      wr16(KV_MOUSE_LAST_X, x);
      wr16(KV_MOUSE_LAST_Y, y);
      mouse_set_pos(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    }
  }
  return mouse_flag_get();
}

void device_enable_set(int16_t n, int16_t value) {
  // There is no range check: n must be 0 to 2, as 3 would land on KV_MOUSE_FLIGHT at 0B2Ch.
  wr16(static_cast<uint16_t>(KV_DEVICE_ENABLE + 2 * static_cast<uint16_t>(n)), value);
}
void mouse_flight_set(int16_t value) { wr16(KV_MOUSE_FLIGHT, value); }
void hat_views_set(int16_t value) { wr16(KV_HAT_VIEWS, value); }
int16_t hat_views_get() { return rd16(KV_HAT_VIEWS); }
void abs_throttle_set(int16_t value) { wr16(KV_ABS_THROTTLE, value); }
int16_t abs_throttle_get() { return rd16(KV_ABS_THROTTLE); }

void mouse_enable_set(int16_t on) {
  // Zero and negative values both switch off. Without a driver the byte keeps its value.
  if (mouse_driver()) ds_wr8(KV_MOUSE_ENABLE, on > 0 ? 1 : 0);
}

void mouse_enable_toggle() {
  if (mouse_driver()) ds_wr8(KV_MOUSE_ENABLE, ds_rd8(KV_MOUSE_ENABLE) != 0 ? 0 : 1);
}

int16_t mouse_active() { return mouse_driver() ? 1 : 0; }

void map_mode_on() {
  // Opening the map also raises the pointer reset byte; map_mode_off leaves that byte alone.
  ds_wr8(KV_PTR_ACCEL_RESET, 1);
  ds_wr8(KV_MAP_OPEN, 1);
}

void map_mode_off() { ds_wr8(KV_MAP_OPEN, 0); }

// ---- Uncalled routines ----------------------------------------------------------------

// Nothing calls it, so the box words keep what the image holds.
void cursor_box_init() {
  wr16(KV_BOX_X0, 0);
  wr16(KV_BOX_X1, BOX_X_MAX);
  wr16(KV_BOX_Y0, 0);
  wr16(KV_BOX_Y1, BOX_Y_MAX);
}

void mouse_shutdown_w() { mouse_shutdown(); }

int16_t mouse_pos(uint16_t x, uint16_t y) { return static_cast<int16_t>(mouse_get_pos(x, y)); }

int16_t kv_mouse_button(int16_t n) { return static_cast<int16_t>(mouse_button(static_cast<uint16_t>(n))); }
