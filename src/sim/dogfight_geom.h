// Geometry tests of the dogfight states.
#pragma once

#include <cstdint>

// 1 when other sits on plane's tail.
int16_t can_dogfight(uint16_t plane, uint16_t other);
