// Spotting and elements: what computer pilots have seen, and the small
// queries on a flight's lead.
#pragma once

#include <cstdint>

// The flight's first member in list order that is alive and lacks +26
// bit 6, or 0.
uint16_t flight_leader(uint16_t flight);
// Nonzero when the plane is its flight's leader (0 when there is none).
int16_t plane_in_formation(uint16_t plane);

// Clears the flight's elements and builds them again; reassign nonzero
// gives the members their pair roles again.
void elements_rebuild(uint16_t flight, int16_t reassign);
// The plane's spotted set in plane_list order: enemies fill the near list
// out from the front, the others from the back; returns the enemies'
// number and writes the others' number through friends when not 0.
int16_t spotted_split(uint16_t out, uint16_t plane, uint16_t friends);
