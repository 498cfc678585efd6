// The frame's controls record (flight/input_records.h) from the raw input:
// shaped stick, rudder and throttle, the fire buttons, and the command of
// the frame from the key-binding table of the flight program's image.
#pragma once

#include <cstdint>

// The key-binding table: 10-byte rows of i16 modifiers (8 Alt, 4 Ctrl),
// i16 scan code (0 ends the table), i16 value, u32 far handler (0: the
// value is the frame's command; else the handler gets (value, controls)).
inline constexpr uint32_t KEY_BINDINGS_LIN = 0x3B230;
inline constexpr uint16_t BIND_MODS = 0, BIND_SCAN = 2, BIND_VALUE = 4, BIND_HANDLER = 6;
inline constexpr uint16_t BIND_ROW_BYTES = 10;
static_assert(BIND_HANDLER + 4 == BIND_ROW_BYTES);
inline constexpr int16_t BIND_ALT = 8, BIND_CTRL = 4;

// The two binding handlers, at file-relative addresses of the flight
// program.
inline constexpr uint32_t BIND_THROTTLE_ABS_ADDR = 0x5F2C'055B;
inline constexpr uint32_t BIND_THROTTLE_REL_ADDR = 0x5F2C'056B;

// Keyboard rudder before shaping; the last absolute throttle (-1 none).
inline constexpr uint16_t KV_RUDDER_RAMP = 0x4EEC;
inline constexpr uint16_t KV_LAST_ABS_THROTTLE = 0x4EEE;
// The input timeout slot that controls_reset restarts.
inline constexpr uint16_t KV_INPUT_SLOT = 0x014E;

// Builds the controls record at near offset controls from the raw record
// at near offset raw; returns controls.
uint16_t controls_map(uint16_t controls, uint16_t raw);
// Mission start: the input slot, the keyboard rudder and the last throttle.
void controls_reset();
// The shaping of an axis value v (-127..127) with a dead zone of 8 and a
// divisor of 2^k: -31..31 for k 2, -15..15 for k 3, -7..7 for k 4.
int16_t axis_shape(int16_t v, int16_t k);
// Binding handlers: the controls' absolute throttle, or its step, = value.
void bind_throttle_abs(int16_t value, uint16_t controls);
void bind_throttle_rel(int16_t value, uint16_t controls);
// Registers the binding handlers; returns how many.
int input_codeptrs();
