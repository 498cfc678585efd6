// The emulated programmable interval timer and the programs' timer routine.
#pragma once

// Forgets the installed routine on the host side (program start and end).
void timer_unhook();
// Removes the program's timer routine: 1 when it was installed, else 0.
int timer_restore();
// The host's tick callback.
void timer_host_tick();
