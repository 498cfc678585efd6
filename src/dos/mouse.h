// The emulated INT 33h mouse driver and the programs' mouse library.
#pragma once

#include <cstdint>

// Clears the driver's event handler and mask (program start and end).
void int33_unhook();
// The host's mouse callback: x 0-319, y 0-199, buttons bit 0 left, bit 1 right.
void int33_host_event(int x, int y, int buttons);
// The programs' mouse shutdown.
int mouse_shutdown();
// The handler the programs install in the driver (a shared code pointer).
void mouse_event_handler(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);
