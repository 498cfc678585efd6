// The launch of a held flight.
#include "sim/intercept.h"

#include "core/host/host.h"

void launch_intercept(uint16_t, uint16_t) { host_fatal("launch_intercept is not ported"); }
