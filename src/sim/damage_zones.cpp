// The zone test and the damage module's per-mission set-up.
#include "sim/damage_zones.h"

#include "core/host/host.h"

int16_t plane_hit_zone(uint16_t, uint16_t, int32_t) { host_fatal("plane_hit_zone is not ported"); }
void damage_reset() { host_fatal("damage_reset is not ported"); }
void damage_nop() {}
