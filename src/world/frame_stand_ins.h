// Stand-ins for routines of other subsystems that the frame rendering
// calls before they are built: the flak burst's visibility test (anti-
// aircraft fire), and the parachute drawing (going down). Each answers
// "nothing to do".
#pragma once

#include <cstdint>

#include "core/mem.h"

// Inserts a flak burst into the scene when the eye at the near lvec eye
// can see it; the stand-in inserts nothing.
void flak_visible_test(far_ptr item, uint16_t eye);
// Draws a parachutist effect; built by the simulation (sim/parachutes.cpp).
void parachute_draw(far_ptr obj);
