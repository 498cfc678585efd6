// Torpedo table queries.
#include "sim/torpedoes.h"

#include "core/host/host.h"

int16_t torp_speed_limit(int16_t) { host_fatal("torp_speed_limit is not ported"); }
