#include "sim/debris.h"

#include "core/host/host.h"

void debris_spawn(uint16_t, int16_t) { host_fatal("debris_spawn is not ported"); }
int16_t debris_update(far_ptr) { host_fatal("debris_update is not ported"); }
