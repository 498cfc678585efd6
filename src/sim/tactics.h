// Tactics of fighters against an air target.
#pragma once

#include <cstdint>

// Moves the lvec at `point` n along `heading` (level), in steps of at
// most 32000.
void point_ahead(uint16_t point, int16_t heading, int32_t n);

// Alert 6 on the victim when the plane's target lies within 6999 and its
// +249 has run out (then +249 = 2500).
void alert_victim(uint16_t plane, uint16_t victim);
