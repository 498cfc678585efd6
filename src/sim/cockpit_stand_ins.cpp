// Stand-ins of the cockpit and landing-signal-officer loaders: nothing is
// loaded yet, so nothing is freed.
#include "sim/cockpit_stand_ins.h"

void cockpit_load(far_ptr) {}
void cockpit_unload() {}
void lso_load() {}
void lso_free() {}
void cockpit_leave() {}
