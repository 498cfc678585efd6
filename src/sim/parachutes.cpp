#include "sim/parachutes.h"

#include "core/host/host.h"

void parachute_spawn(uint16_t) { host_fatal("parachute_spawn is not ported"); }
int16_t parachute_update(far_ptr) { host_fatal("parachute_update is not ported"); }
void para_load() { host_fatal("para_load is not ported"); }
