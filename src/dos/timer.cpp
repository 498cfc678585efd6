// The emulated programmable interval timer and the programs' timer routine.
#include "dos/timer.h"

// Will clear the hooked state and the BIOS divider; nothing can be hooked yet.
void timer_unhook() {}

// Will remove the program's routine and reprogram the timer to the BIOS rate.
int timer_restore() { return 0; }

// Will run the program's timer routine or advance the BIOS tick count every
// 13th tick.
void timer_host_tick() {}
