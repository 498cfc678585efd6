// Spotting and elements: what computer pilots have seen, and the small
// queries on a flight's lead.
#pragma once

#include <cstdint>

// The flight's first member in list order that is alive and lacks +26
// bit 6, or 0.
uint16_t flight_leader(uint16_t flight);
// Nonzero when the plane is its flight's leader (0 when there is none).
int16_t plane_in_formation(uint16_t plane);
