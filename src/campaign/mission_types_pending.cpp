// The mission-type generators still to come: each stops the shell saying
// so.
#include <cstdint>

#include "campaign/mission_types.h"
#include "core/host/host.h"

void mission_esct(int16_t, int16_t) { host_fatal("mission_esct is not ported"); }
void mission_intr(int16_t, int16_t) { host_fatal("mission_intr is not ported"); }
void mission_anti(int16_t, int16_t) { host_fatal("mission_anti is not ported"); }
void mission_grnd(int16_t, int16_t) { host_fatal("mission_grnd is not ported"); }

// Until the ground-target placement arrives (the sweep calls it when the
// enemy base is not found).
#include "campaign/placement.h"
uint16_t pick_ground_target(int16_t, int8_t, uint16_t, uint16_t) { host_fatal("pick_ground_target is not ported"); }
