// Temporary stand-ins for routines of other rows that this branch calls;
// removed when their branches are merged.
#include "campaign/mission_build.h"
#include "core/host/host.h"

void mission_reset() { host_fatal("mission_reset is not ported"); }
uint8_t mission_setup(int8_t) { host_fatal("mission_setup is not ported"); }
int8_t enemy_service(int8_t) { host_fatal("enemy_service is not ported"); }
void add_flight(int8_t, int16_t, int16_t) { host_fatal("add_flight is not ported"); }
