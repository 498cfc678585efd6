// World building from the mission script.
#include "sim/scenario_build.h"

#include "core/host/host.h"

void scenario_build() { host_fatal("scenario_build is not ported"); }
void scenario_free() { host_fatal("scenario_free is not ported"); }
int16_t flight_cmp(uint16_t, uint16_t) { host_fatal("flight_cmp is not ported"); }
int16_t flight_covers(uint16_t, uint16_t) { host_fatal("flight_covers is not ported"); }
void flight_link(uint16_t) { host_fatal("flight_link is not ported"); }
