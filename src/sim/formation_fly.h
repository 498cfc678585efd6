// Formation flying: the slot offsets of the formation table and the
// world points of those slots.
#pragma once

#include <cstdint>

// Every offset lookup copies its 6-byte entry here; the next lookup
// overwrites it.
inline constexpr uint16_t KV_FORM_OFFSET = 0x4020;

// Formation `type`, slot `slot`: copies the svec to KV_FORM_OFFSET and
// returns KV_FORM_OFFSET.
uint16_t formation_offset(int16_t type, int16_t slot);
// The same with the formation type of the plane's flight.
uint16_t formation_offset_of(uint16_t plane, int16_t slot);
// The same for the plane's own slot (its index in its flight).
uint16_t my_formation_offset(uint16_t plane);
// out (lvec) = plane position + the svec at `offset` turned about z by
// the plane's heading (pitch ignored); returns out.
uint16_t formation_point(uint16_t out, uint16_t plane, uint16_t offset);
