// The flight program's sound-effects manager.
#pragma once

#include <cstdint>

// Loads the driver, the effect table and the bank and starts the
// manager: 1 when started, 0 when not (skip nonzero: 0 at once).
int16_t sx_init(uint16_t driver_file, uint16_t table_file, uint16_t bank_file, int16_t driver_no, int16_t skip);

// Stops the effects and closes the sound driver.
void sx_shutdown();

// Effect requests: type 0..37, position and velocity near offsets of lvecs
// in the flight program's data segment, own nonzero for the player's own
// sounds. 1 when queued, else 0.
int16_t sx_play(int16_t type, uint16_t position, uint16_t velocity, int16_t own);
int16_t sx_play_ex(int16_t type, uint16_t position, int16_t pitch, uint16_t velocity, uint16_t options, int16_t own);
