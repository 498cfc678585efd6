// Parking on carrier decks and airfields.
#include "sim/parking.h"

#include "core/host/host.h"

void park_on_carrier(uint16_t, int16_t) { host_fatal("park_on_carrier is not ported"); }
void park_on_airfield(uint16_t, int16_t) { host_fatal("park_on_airfield is not ported"); }
void fm_reinit(uint16_t, int16_t) { host_fatal("fm_reinit is not ported"); }
