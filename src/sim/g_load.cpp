// The player's g-load.
#include "sim/g_load.h"

#include "core/host/host.h"

void g_load_reset() { host_fatal("g_load_reset is not ported"); }
void g_load_update() { host_fatal("g_load_update is not ported"); }
