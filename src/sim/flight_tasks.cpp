// Flight task states.
#include "sim/flight_tasks.h"

#include "core/host/host.h"

void path_enter(uint16_t, uint16_t, uint16_t, uint16_t) { host_fatal("path_enter is not ported"); }
