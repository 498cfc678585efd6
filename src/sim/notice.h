// Attack notice and radio sighting calls of the computer pilots.
#pragma once

#include <cstdint>

// 1 when the plane under attack notices the attacker, else 0.
int16_t ai_spot_reaction(uint16_t plane, uint16_t attacker);
