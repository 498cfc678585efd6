// The flight program's input devices: its variables for the joystick axes,
// buttons, hat and mouse pointer, the device words the preferences set,
// the joystick detection and calibration, and the small mouse services of
// the dialogs and the map. Everything lives at fixed offsets of the flight
// program's data segment.
#pragma once

#include <cstdint>

// ---- Button block (u8 each) --------------------------------------------------
// Latch of a press of logical button i (0-3): KV_BTN_LATCH0 - i.
inline constexpr uint16_t KV_BTN_LATCH0 = 0x4F7B;
// Logical button i held: KV_BTN_LOGICAL0 - i.
inline constexpr uint16_t KV_BTN_LOGICAL0 = 0x4F7F;
// Two spare button bytes, never set by the flight program.
inline constexpr uint16_t KV_BTN_SPARE_A = 0x4F81;
inline constexpr uint16_t KV_BTN_SPARE_B = 0x4F80;
inline constexpr uint16_t KV_BTN_MOUSE_LEFT = 0x4F83;
inline constexpr uint16_t KV_BTN_MOUSE_RIGHT = 0x4F82;
// Joystick button i held: KV_BTN_JOY0 - i.
inline constexpr uint16_t KV_BTN_JOY0 = 0x4F87;
// Keys Space, Enter, Backspace, G held: KV_BTN_KEY0 - i.
inline constexpr uint16_t KV_BTN_KEY0 = 0x4F8B;
// Bits 0-3: logical button i was held at the previous poll.
inline constexpr uint16_t KV_BTN_HELD_BITS = 0x4FA7;

// ---- Joystick ------------------------------------------------------------------
inline constexpr uint16_t KV_AXIS_STICK = 0x4F5B;     // u8 joystick 1 present
inline constexpr uint16_t KV_AXIS_RUDDER = 0x4F5C;    // u8 axis 2 present
inline constexpr uint16_t KV_AXIS_THROTTLE = 0x4F5D;  // u8 axis 3 present
inline constexpr uint16_t KV_HAT_REST = 0x4F5E;       // i16 axis-3 reading at rest
inline constexpr uint16_t KV_HAT_SPAN = 0x4F76;       // i16 its span
inline constexpr int16_t HAT_SPAN_MIN = 20;
// joy_calib: (low, centre, high) i16 per axis.
inline constexpr uint16_t KV_JOY_CALIB = 0x4F60;
inline constexpr uint16_t CALIB_STICK_X = 0x4F60;
inline constexpr uint16_t CALIB_STICK_Y = 0x4F66;
inline constexpr uint16_t CALIB_RUDDER = 0x4F6C;
inline constexpr uint16_t CALIB_THROTTLE = 0x4F72;
inline constexpr uint16_t CALIB_LOW = 0, CALIB_CENTRE = 2, CALIB_HIGH = 4;
inline constexpr uint16_t CALIB_AXIS_BYTES = 6;
// Words derived from the throttle axis at rest by the detection.
inline constexpr uint16_t KV_THROTTLE_REST_B81 = 0x0B81;
inline constexpr uint16_t KV_THROTTLE_REST_B83 = 0x0B83;
// The values of the last device read, reused between reads (i16).
inline constexpr uint16_t KV_LAST_STICK_X = 0x4F94;
inline constexpr uint16_t KV_LAST_RUDDER = 0x4F96;
inline constexpr uint16_t KV_LAST_STICK_Y = 0x4F98;
inline constexpr uint16_t KV_LAST_THROTTLE = 0x4F9A;
inline constexpr uint16_t KV_LAST_HAT = 0x4FA0;
inline constexpr uint16_t KV_LAST_VALID = 0x4FA4;  // u8 x 3: stick, rudder, throttle
inline constexpr uint16_t KV_HAT_SEEN = 0x4FA2;    // i16 hat of the previous poll
// The joystick is read at most once per this many ticks (its slot runs 11).
inline constexpr uint16_t KV_JOY_SLOT = 0x0B85;
inline constexpr uint16_t JOY_READ_TICKS = 11;

// ---- Pointer and mouse ---------------------------------------------------------
inline constexpr uint16_t KV_MOUSE_LAST_X = 0x4F8C;  // i16 where the mouse was last put
inline constexpr uint16_t KV_MOUSE_LAST_Y = 0x4F8E;
inline constexpr uint16_t KV_POINTER_B_X = 0x4F90;   // i16 second pair, (160, 100) after reset
inline constexpr uint16_t KV_POINTER_B_Y = 0x4F92;
inline constexpr uint16_t KV_STORED_X = 0x4F9C;      // i16 the stored pointer position
inline constexpr uint16_t KV_STORED_Y = 0x4F9E;
// input_reset clears this many bytes from KV_MOUSE_LAST_X (up to the held bits).
inline constexpr uint16_t INPUT_RESET_BYTES = 28;
inline constexpr uint16_t KV_MOUSE_ENABLE = 0x4F5A;  // u8 the mouse may be used
inline constexpr uint16_t KV_DIALOG_PTR_X = 0x0B22;  // i16 the dialog pointer
inline constexpr uint16_t KV_DIALOG_PTR_Y = 0x0B24;
// The pointer box: x from, x to, y from, y to (i16).
inline constexpr uint16_t KV_BOX_X0 = 0x0B16, KV_BOX_X1 = 0x0B18, KV_BOX_Y0 = 0x0B1A, KV_BOX_Y1 = 0x0B1C;
inline constexpr int16_t SCREEN_CENTRE_X = 160, SCREEN_CENTRE_Y = 100;

// ---- Device words (i16, set by the preferences) ----------------------------------
// KV_JOY_FLIGHT (0B20h) and KV_MOUSE_ON (0B1Eh): dos/kv_shell_services.h.
inline constexpr uint16_t KV_DEVICE_ENABLE = 0x0B26;  // + 2n: stick, rudder, throttle axes
inline constexpr uint16_t KV_MOUSE_FLIGHT = 0x0B2C;
inline constexpr uint16_t KV_ABS_THROTTLE = 0x0B2E;
inline constexpr uint16_t KV_HAT_VIEWS = 0x0B30;

// ---- Map mode (u8) -----------------------------------------------------------------
inline constexpr uint16_t KV_PTR_ACCEL_RESET = 0x4EEA;
inline constexpr uint16_t KV_MAP_OPEN = 0x4EEB;

// Program start: the keyboard handler, the floppy motor, the mouse driver
// and the joysticks.
void input_init();
// Calibrates the joysticks and sets the axis flags and the hat's rest.
void joy_detect();
// Mission start: the joystick's read slot, the pointer variables and the
// mouse put at the screen's centre.
void input_reset();
// mode 0 or 1: the three words at near `samples` (low, centre, high) go to
// calibration entry `mode`, its first axis when bit 0 of axes is set, else
// its second. Other modes: the hat's span (at least 20) and rest.
void calib_set(int16_t mode, int16_t axes, uint16_t samples);

int16_t joy_flight_get();
void joy_flight_toggle();
int16_t mouse_flag_get();
// Flips mouse_on when the mouse may be used; while it is then on, the
// stored pointer (and the mouse) take the dialog pointer. Returns mouse_on.
int16_t mouse_flag_toggle();
void device_enable_set(int16_t n, int16_t value);
void mouse_flight_set(int16_t value);
void hat_views_set(int16_t value);
int16_t hat_views_get();
void abs_throttle_set(int16_t value);
int16_t abs_throttle_get();
void mouse_enable_set(int16_t on);
void mouse_enable_toggle();
// 1 with a mouse driver present (the enable byte is kept for the
// preferences, nothing here reads it).
int16_t mouse_active();
void map_mode_on();
void map_mode_off();

// Routines of the flight program that nothing calls.
void cursor_box_init();
void mouse_shutdown_w();
// The mouse position into the near words x and y; 0 without a mouse.
int16_t mouse_pos(uint16_t x, uint16_t y);
int16_t kv_mouse_button(int16_t n);
