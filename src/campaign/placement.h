// Placement of the generated mission's bases: the base of a flight (an
// airfield or a carrier, from its squadron or station or from the
// world-position database) recorded as a place or a ship group.
#pragma once

#include <cstdint>

// The base of flight j of the side, j = the flight count of the reference
// side (of the side itself when it is -1) less one. station: a station id
// or -1 (find one). out: a near 12-byte position, x = -1 when nothing was
// found. Returns out.
uint16_t pick_base(int16_t side, int16_t station, int16_t ref_side, uint16_t out);
