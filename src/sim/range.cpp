// Engine power, remaining range and the reach of home.
#include "sim/range.h"

#include "core/host/host.h"

int16_t engine_power_of(uint16_t) { host_fatal("engine_power_of is not ported"); }
int32_t range_left(uint16_t) { host_fatal("range_left is not ported"); }
int16_t can_reach_home(uint16_t) { host_fatal("can_reach_home is not ported"); }
