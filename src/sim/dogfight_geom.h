// Ground clearance and the other geometry of the dogfight states.
#pragma once

#include <cstdint>

// 1 when other sits on plane's tail.
int16_t can_dogfight(uint16_t plane, uint16_t other);
// Altitude below the ground-clearance base + 3000 + extra (base: the
// ground height below, less 3000 when it is 2000 or less).
int16_t too_low(uint16_t plane, int16_t extra);
