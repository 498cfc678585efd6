// Ground clearance and the other geometry of the dogfight states.
#pragma once

#include <cstdint>

// Altitude below the ground-clearance base + 3000 + extra (base: the
// ground height below, less 3000 when it is 2000 or less).
int16_t too_low(uint16_t plane, int16_t extra);
