// The intro's main routine.
#include "core/host/host.h"
#include "dos/mains.h"

// Will run the intro sequence and end it with the code of the mission shell.
int intro_main(int, uint16_t) { host_fatal("intro_main is not ported"); }
