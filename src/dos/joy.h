// The emulated PC game port and the programs' joystick library.
//
// The port's four axis timers and four buttons come from the host's first
// gamepad: the left stick is stick 1 (axes 0 and 1), the right stick stick 2
// (axes 2 and 3). Raw counts run 0-399 around a centre near 200; 400 means
// the axis timed out. The library calibrates the centres and scales counts
// to -127..127 with a dead zone, on its variables in the program's data
// segment.
#pragma once

#include <cstdint>

inline constexpr uint16_t JOY_COUNT_CENTRE = 200;
inline constexpr uint16_t JOY_COUNT_MAX = 399;
inline constexpr uint16_t JOY_TIMED_OUT = 400;

// The port byte: bits 0-3 always 1, bits 4-7 the buttons (0 = pressed).
uint8_t gameport_in();
// Raw count of one axis 0-3 from the host's gamepad.
uint16_t gameport_axis(int axis);
// Raw counts of one stick: mask bits 0-1 select stick 1, otherwise stick 2;
// an axis whose mask bit is clear reads 0. Returns the second count; each
// output may be null.
uint16_t gameport_read_axes(uint16_t mask, uint16_t* first, uint16_t* second);

// Calibrates both sticks; returns the presence bits (stick 2 << 1 | stick 1).
int joy_calibrate();
// Scaled values of stick 0 (first) or any other (second) into the near
// outputs x and y; returns x. Nothing when the stick is absent.
int16_t joy_read(uint16_t stick, uint16_t x, uint16_t y);
// Raw counts into the near outputs when the stick is present.
void joy_read_raw(uint16_t stick, uint16_t x, uint16_t y);
// Direction bits of a stick: 4 left, 8 right, 1 up, 2 down; 0 when absent.
uint16_t joy_dir_bits(uint16_t stick);
// 1 while button n (0-3) is pressed.
int joy_button(uint16_t n);
// Scaled value and raw count of axis n (0-3).
int16_t joy_axis(uint16_t n);
uint16_t joy_axis_raw(uint16_t n);
// The scaled value of count m for centre c and scale s.
int16_t joy_scale(uint16_t m, uint16_t c, uint16_t s);
