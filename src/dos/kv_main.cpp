// The flight program's main routine.
#include "core/host/host.h"
#include "dos/mains.h"

// Will check the gate word, fly the mission handed over by the shell and end
// with the code of the mission shell.
int kv_main(int, uint16_t) { host_fatal("kv_main is not ported"); }
