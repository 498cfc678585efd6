// Tactics of fighters against an air target.
#pragma once

#include <cstdint>

// Moves the lvec at `point` n along `heading` (level), in steps of at
// most 32000.
void point_ahead(uint16_t point, int16_t heading, int32_t n);
