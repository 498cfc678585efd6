// Temporary stand-ins for routines of other files of the same work, so
// that spotting links before they arrive; deleted when they do.
#include "sim/targets.h"

void alert_flight(uint16_t) {}
