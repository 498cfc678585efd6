// Flight lead queries.
#include "sim/elements.h"

#include "core/host/host.h"

uint16_t flight_leader(uint16_t) { host_fatal("flight_leader is not ported"); }
int16_t plane_in_formation(uint16_t) { host_fatal("plane_in_formation is not ported"); }
