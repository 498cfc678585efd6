// Ship brains: stand-ins until the routines are built.
#include "sim/ship_brains.h"

#include "core/host/host.h"

void ship_classes_register() { host_fatal("ship_classes_register is not ported"); }
void ship_brain_init(uint16_t) { host_fatal("ship_brain_init is not ported"); }
int16_t ship_keep_station(uint16_t) { host_fatal("ship_keep_station is not ported"); }
int16_t ship_follow_waypoints(uint16_t) { host_fatal("ship_follow_waypoints is not ported"); }
int16_t ship_stop(uint16_t) { host_fatal("ship_stop is not ported"); }
void ship_steer(uint16_t, uint16_t, int16_t) { host_fatal("ship_steer is not ported"); }
uint16_t ship_group_marker(uint16_t) { host_fatal("ship_group_marker is not ported"); }
