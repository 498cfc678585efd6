// Target queries.
#include "sim/targets.h"

#include "core/host/host.h"

int16_t plane_is_down(uint16_t) { host_fatal("plane_is_down is not ported"); }
