// World bounds.
#include "sim/near_grid.h"

#include "core/host/host.h"

void clamp_world(uint16_t) { host_fatal("clamp_world is not ported"); }
