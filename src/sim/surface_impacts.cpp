#include "sim/surface_impacts.h"

#include "core/host/host.h"

void impacts_update() { host_fatal("impacts_update is not ported"); }
