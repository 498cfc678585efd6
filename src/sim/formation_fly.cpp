// Formation slot offsets and points.
#include "sim/formation_fly.h"

#include "core/host/host.h"

uint16_t formation_offset(int16_t, int16_t) { host_fatal("formation_offset is not ported"); }
uint16_t formation_offset_of(uint16_t, int16_t) { host_fatal("formation_offset_of is not ported"); }
uint16_t my_formation_offset(uint16_t) { host_fatal("my_formation_offset is not ported"); }
uint16_t formation_point(uint16_t, uint16_t, uint16_t) { host_fatal("formation_point is not ported"); }
