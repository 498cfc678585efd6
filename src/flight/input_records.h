// The three per-frame records of the flight program's input, kept on its
// data-segment stack by the flight loop: the raw device reading, the
// frame's controls (what the simulation step consumes and the tape
// stores) and the view record. Field offsets are from the record's start.
#pragma once

#include <cstdint>

// raw_input: refilled by input_poll every frame (bytes 0-36 cleared first).
inline constexpr uint16_t RAW_INPUT_BYTES = 38;
inline constexpr uint16_t RAW_CLEARED_BYTES = 37;
inline constexpr uint16_t RAW_STICK_X = 0;       // i16 joystick 1, -127..127
inline constexpr uint16_t RAW_RUDDER = 2;        // i16 -127..127
inline constexpr uint16_t RAW_STICK_Y = 4;       // i16 -127..127
inline constexpr uint16_t RAW_THROTTLE = 6;      // i16 -127..127
inline constexpr uint16_t RAW_KEY_STICK_X = 8;   // i16 from the cursor-key table
inline constexpr uint16_t RAW_KEY_STICK_Y = 12;  // i16
inline constexpr uint16_t RAW_MOUSE_X = 16;      // i16 mouse or stored pointer position
inline constexpr uint16_t RAW_MOUSE_Y = 18;      // i16
inline constexpr uint16_t RAW_STICK_VALID = 20;  // u8
inline constexpr uint16_t RAW_RUDDER_VALID = 21;
inline constexpr uint16_t RAW_THROTTLE_VALID = 22;
inline constexpr uint16_t RAW_ZOOM = 26;       // i8 127 / -127 while a zoom key is held
inline constexpr uint16_t RAW_SCAN = 27;       // u8 key taken from the queue (0 none)
inline constexpr uint16_t RAW_CHAR = 28;       // u8 its character
inline constexpr uint16_t RAW_HAT = 29;        // u8 hat position 0-5
inline constexpr uint16_t RAW_HAT_CHANGED = 30;  // u8 hat position when it changed at this poll
inline constexpr uint16_t RAW_FLAGS33 = 33;    // u8 mouse/keyboard stick/keys 34h,33h,35h/shift bits 0-2
inline constexpr uint16_t RAW_FLAGS34 = 34;    // u8 Alt, joystick buttons 0-3, Space/Enter/Backspace
inline constexpr uint16_t RAW_FLAGS35 = 35;    // u8 G, mouse buttons, spare, logical buttons 0-2 held
inline constexpr uint16_t RAW_FLAGS36 = 36;    // u8 logical button 3 held, a press of logical button 0-3

// controls_rec: built by controls_map.
inline constexpr uint16_t CONTROLS_BYTES = 20;
inline constexpr uint16_t CTL_STICK_X = 0;     // i16 -31..31
inline constexpr uint16_t CTL_STICK_Y = 2;     // i16 -31..31
inline constexpr uint16_t CTL_RUDDER = 4;      // i16 -15..15
inline constexpr uint16_t CTL_ZERO6 = 6;       // i16 0
inline constexpr uint16_t CTL_THROTTLE_ABS = 8;   // u8 0-64, 255 none this frame
inline constexpr uint16_t CTL_THROTTLE_STEP = 9;  // i8
inline constexpr uint16_t CTL_BUTTONS = 14;    // u16 bit 0 fire, bit 1 logical button 1
inline constexpr uint16_t CTL_COMMAND = 16;    // i16 command of the frame (0 none)
inline constexpr uint16_t CTL_FRAME_LEN = 18;  // u16 frame length in units of 4 timer ticks
inline constexpr uint8_t CTL_THROTTLE_NONE = 255;

// view_rec: built by view_input.
inline constexpr uint16_t VIEW_REC_BYTES = 8;
inline constexpr uint16_t VIEW_CMD = 0;        // i16 view command 0-42 (0 none)
inline constexpr uint16_t VIEW_LOOK_MODE = 2;  // i16 bit 1 look active, bit 0 button 0 held; 2/3 zoom keys
inline constexpr uint16_t VIEW_LOOK_X = 4;     // i16 about -8..7
inline constexpr uint16_t VIEW_LOOK_Y = 6;     // i16

// Commands of the controls record (their effects are the simulation step's).
inline constexpr int16_t CMD_UNJAM = 2;
inline constexpr int16_t CMD_AUTOPILOT = 3;
inline constexpr int16_t CMD_GEAR = 4;
inline constexpr int16_t CMD_FLAPS_CYCLE = 5;
inline constexpr int16_t CMD_DIVE_BRAKES = 6;
inline constexpr int16_t CMD_BRAKE_TOGGLE = 7;
inline constexpr int16_t CMD_DROP_TANK = 8;
inline constexpr int16_t CMD_RADIO_MENU = 9;
inline constexpr int16_t CMD_STATION = 10;
inline constexpr int16_t CMD_BOMBS = 11;
inline constexpr int16_t CMD_ROCKETS = 12;
inline constexpr int16_t CMD_BAIL_OUT = 13;
inline constexpr int16_t CMD_RADIO_F1 = 24;  // F1-F8: 24-31
inline constexpr int16_t CMD_FLAPS_UP = 96;
inline constexpr int16_t CMD_FLAPS_DOWN = 97;
