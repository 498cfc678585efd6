// The shape drawer's four-corner bitmap: the sprite's frame drawn onto the
// quadrilateral of the four screen corners at the near arrays xs, ys (the
// mission shell); in the flight program the DOS program's assertion.
#pragma once

#include <cstdint>

void bitmap4_draw(int16_t sprite, uint16_t xs, uint16_t ys);
