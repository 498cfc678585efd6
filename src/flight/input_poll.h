// The flight program's per-frame reading of its input devices into the raw
// input record (flight/input_records.h), and its button latches.
#pragma once

#include <cstdint>

// While a tape plays the hat reads 0: the recorder's session mode byte.
inline constexpr uint8_t SESSION_PLAYING = 2;

// Fills the raw record at near offset raw from the devices.
void input_poll(uint16_t raw);
// Refreshes the button block: device buttons, keys, logical buttons and
// the latches of their presses.
void buttons_poll();
// Clears the press latch of logical button n (0-3).
void clear_button_latches(int16_t n);
// The hat position 0-5 for an axis-3 reading.
int16_t hat_position(int16_t reading);
// An axis reading mapped through its calibration entry (low, centre,
// high) at near offset calib to -127..127.
int16_t axis_map(int16_t reading, uint16_t calib);
