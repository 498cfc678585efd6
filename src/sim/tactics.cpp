// Tactics.
#include "sim/tactics.h"

#include "core/host/host.h"

void point_ahead(uint16_t, int16_t, int32_t) { host_fatal("point_ahead is not ported"); }
