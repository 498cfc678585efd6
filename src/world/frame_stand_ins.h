// Routines of other subsystems that the frame rendering calls: the flak
// burst's visibility test (anti-aircraft fire, built by the simulation),
// the sun-glare test and sun direction (spotting; stand-ins until built),
// and the parachute drawing (going down). The stand-ins answer "nothing to
// do".
#pragma once

#include <cstdint>

#include "core/mem.h"

// Inserts a flak burst into the scene when the eye at the near lvec eye
// can see it; built by the simulation (sim/flak.cpp).
void flak_visible_test(far_ptr item, uint16_t eye);
// Nonzero when the plane at the near lvec pos is lost in the sun's glare
// seen from eye; the stand-in: never dazzled.
int16_t kv_sun_glare_583c(uint16_t pos, uint16_t eye, uint32_t dist, int16_t sun, uint16_t player);
// The sun's direction for the glare test; the stand-in: 0.
int16_t sun_dir();
// Draws a parachutist effect; built by the simulation (sim/parachutes.cpp).
void parachute_draw(far_ptr obj);
