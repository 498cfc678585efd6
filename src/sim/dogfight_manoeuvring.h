// Dogfight manoeuvring, defence and pair states of the computer pilots:
// the entries that the wingman orders use.
#pragma once

#include <cstdint>

// Enters `cross` with scratch +0 = mate, +2 = 50000 (i32) and the plane's
// target set to target.
void cross_enter(uint16_t plane, uint16_t mate, uint16_t target);
// Enters `bank` with scratch +0 = side.
void bank_enter(uint16_t plane, int16_t side);
