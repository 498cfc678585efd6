// What the computer pilots are told when a bullet hits an object; the
// stand-in (ai_stand_ins.cpp) does nothing until the pilots react to hits.
#pragma once

#include <cstdint>

void ai_was_hit(uint16_t object);
