// The bullet class: flight, hit tests and the tracer.
#include "sim/bullet_fly.h"

#include "core/host/host.h"

void bullet_update(far_ptr) { host_fatal("bullet_update is not ported"); }
int16_t bullet_draw(far_ptr) { host_fatal("bullet_draw is not ported"); }
