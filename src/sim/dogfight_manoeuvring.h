// Dogfight manoeuvring, defence and pair states of the computer pilots.
#pragma once

#include <cstdint>

// The heading at entry (scratch +2) while the plane is in `defend`, else
// its current heading.
int16_t target_heading(uint16_t plane);
