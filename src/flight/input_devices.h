// The flight program's input devices as the view, pointer and quit input
// use them: the device words, the pointer words, the map mode bytes, the
// mouse's presence and the shaping of an axis value. KV data-segment
// offsets.
#pragma once

#include <cstdint>

// Device words (i16), set by the preferences.
inline constexpr uint16_t KV_DEVICE_ENABLE = 0x0B26;  // 3 words: stick, rudder, throttle axes
inline constexpr uint16_t KV_MOUSE_FLIGHT = 0x0B2C;   // the mouse flies the aircraft
inline constexpr uint16_t KV_HAT_VIEWS = 0x0B30;      // the hat picks views

// Pointer words (i16): where the mouse was last put, and the stored
// pointer position that stands in for the mouse when there is none.
inline constexpr uint16_t KV_MOUSE_LAST_X = 0x4F8C;
inline constexpr uint16_t KV_MOUSE_LAST_Y = 0x4F8E;
inline constexpr uint16_t KV_STORED_PTR_X = 0x4F9C;
inline constexpr uint16_t KV_STORED_PTR_Y = 0x4F9E;

// Map mode (u8): the pointer acceleration restarts; the in-flight map is open.
inline constexpr uint16_t KV_MAP_ACCEL_RESET = 0x4EEA;
inline constexpr uint16_t KV_MAP_OPEN = 0x4EEB;

// The input's timeout slot.
inline constexpr uint16_t KV_INPUT_SLOT = 0x014E;

// 1 with a mouse driver present, else 0.
int16_t mouse_active();
// The shaping of an axis value v (-127..127) to a smaller range: 0 within
// -8..8, else (v + (v >> 4) - 8) >> k above and (v + (v >> 4) + 8) >> k
// below (arithmetic shifts); k = 4 gives -8..7.
int16_t axis_shape(int16_t v, int16_t k);
