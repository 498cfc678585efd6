// The emulated keyboard and the programs' keyboard routine.
#pragma once

#include <cstdint>

// Forgets the installed routine on the host side (program start and end).
void kbd_unhook();
// Removes the program's keyboard routine: 1 when it was installed, else 0.
int kbd_restore();
// The host's callbacks: one scan-code byte, and the loss of keyboard focus.
void kbd_host_byte(uint8_t byte);
void kbd_host_focus_lost();
