// Small services of the flight program's shell and recorder that its main
// routine and its preference files use: the axis calibration blocks, the
// tick timeouts, the joystick and mouse switches, and the existence test of
// a file. They work on fixed places of the flight program's data segment.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_CALIB_BLOCKS = 0x4F60;  // 6 words per axis calibration block
inline constexpr uint16_t CALIB_BLOCK_BYTES = 12;
inline constexpr uint16_t KV_SIM_TICKS = 0x18D2;     // i32: the simulation tick counter
inline constexpr uint16_t KV_JOY_FLIGHT = 0x0B20;    // u16: the joystick flies the aircraft
inline constexpr uint16_t KV_MOUSE_ON = 0x0B1E;      // u16: the mouse is on

// The preferences dialog's 25 items (22 bytes each) in the flight program's
// far data; word +16 of some items holds a setting for the whole flight
// program, which the preference files load and save.
inline constexpr uint32_t LIN_PREFS_ITEMS = 0x3B755;
inline constexpr uint32_t prefs_setting_lin(int item) {
  return LIN_PREFS_ITEMS + 22u * static_cast<uint32_t>(item) + 16u;
}
inline constexpr uint32_t LIN_PREFS_DEVICE1 = prefs_setting_lin(4);   // i16: first device (stick) 0-4
inline constexpr uint32_t LIN_PREFS_DEVICE2 = prefs_setting_lin(6);   // i16: second device 0-2
inline constexpr uint32_t LIN_PREFS_DEVICE3 = prefs_setting_lin(8);   // i16: third device (throttle) 0-3
inline constexpr uint32_t LIN_PREFS_JOYSTICK = prefs_setting_lin(12); // i16: joystick on
inline constexpr uint32_t LIN_PREFS_MOUSE = prefs_setting_lin(14);    // i16: mouse on
inline constexpr uint32_t LIN_PREFS_SOUND = prefs_setting_lin(16);    // i16: sound on
inline constexpr uint32_t LIN_PREFS_GROUND = prefs_setting_lin(22);   // i16: ground detail on
static_assert(LIN_PREFS_DEVICE1 == 0x3B7BD && LIN_PREFS_SOUND == 0x3B8C5 && LIN_PREFS_GROUND == 0x3B949);

// A timeout record: the tick count at its start and its length in ticks.
inline constexpr uint16_t TIMEOUT_START = 0;     // i32
inline constexpr uint16_t TIMEOUT_DURATION = 4;  // u16
inline constexpr uint16_t TIMEOUT_BYTES = 6;

// The offset of calibration block n.
uint16_t calib_ptr(uint16_t n);

// Starts the timeout at near offset rec now, for duration ticks.
void timeout_start(uint16_t rec, uint16_t duration);
// 1 when more than its duration has passed since its start (unsigned
// 32-bit difference), or whenever no timer routine is installed (the tick
// counter then stands still); else 0.
int16_t timeout_expired(uint16_t rec);
// Makes the next test find the timeout expired.
void timeout_expire(uint16_t rec);

void joy_flight_set(int16_t value);
void mouse_flag_set(int16_t value);

// 1 when the file named at near offset name opens for reading (it is closed
// again), else 0.
int16_t kv_file_exists(uint16_t name);
