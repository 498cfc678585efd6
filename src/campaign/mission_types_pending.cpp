// The mission-type generators still to come: each stops the shell saying
// so.
#include <cstdint>

#include "campaign/mission_types.h"
#include "core/host/host.h"

void mission_cap(int16_t, int16_t) { host_fatal("mission_cap is not ported"); }
void mission_fswp(int16_t, int16_t) { host_fatal("mission_fswp is not ported"); }
void mission_scrm(int16_t, int16_t) { host_fatal("mission_scrm is not ported"); }
void mission_anti(int16_t, int16_t) { host_fatal("mission_anti is not ported"); }
void mission_grnd(int16_t, int16_t) { host_fatal("mission_grnd is not ported"); }
