// Temporary stand-ins for routines of other rows that this branch calls;
// removed when their branches are merged.
#include "campaign/angles.h"
#include "campaign/mission_build.h"
#include "core/host/host.h"

uint32_t dist(far_ptr, far_ptr) { host_fatal("dist is not ported"); }
uint16_t heading(far_ptr, far_ptr) { host_fatal("heading is not ported"); }
void project(far_ptr, uint16_t, int32_t, uint16_t) { host_fatal("project is not ported"); }
void mission_reset() { host_fatal("mission_reset is not ported"); }
uint8_t mission_setup(int8_t) { host_fatal("mission_setup is not ported"); }
int8_t enemy_service(int8_t) { host_fatal("enemy_service is not ported"); }
void add_flight(int8_t, int16_t, int16_t) { host_fatal("add_flight is not ported"); }
