// What the computer pilots are told when a bullet hits an object: the
// hit counter of a plane (gunnery.cpp).
#pragma once

#include <cstdint>

void ai_was_hit(uint16_t object);
