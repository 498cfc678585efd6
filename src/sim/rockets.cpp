// Rockets: the table, firing, flight, hits and the flame.
#include "sim/rockets.h"

#include "core/host/host.h"

void rockets_load(uint16_t) { host_fatal("rockets_load is not ported"); }
const char* rockets_fault(const std::vector<uint8_t>&, uint32_t) { host_fatal("rockets_fault is not ported"); }
int16_t rocket_fire(uint16_t, uint16_t, uint16_t, uint16_t) { host_fatal("rocket_fire is not ported"); }
void rocket_update(far_ptr) { host_fatal("rocket_update is not ported"); }
int16_t rocket_draw(far_ptr) { host_fatal("rocket_draw is not ported"); }
