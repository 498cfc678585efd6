// The mission-type generators still to come: each stops the shell saying
// so.
#include <cstdint>

#include "campaign/mission_types.h"
#include "core/host/host.h"

void mission_esct(int16_t, int16_t) { host_fatal("mission_esct is not ported"); }
void mission_intr(int16_t, int16_t) { host_fatal("mission_intr is not ported"); }
