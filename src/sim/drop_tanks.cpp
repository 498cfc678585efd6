// The drop tank's release and fall.
#include "sim/drop_tanks.h"

#include "core/host/host.h"

void drop_tank_release(uint16_t) { host_fatal("drop_tank_release is not ported"); }
int16_t drop_tank_update(far_ptr) { host_fatal("drop_tank_update is not ported"); }
