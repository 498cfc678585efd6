// The side that a service fights on.
#pragma once

#include <cstdint>

inline constexpr uint8_t SIDE_NONE = 255;

// Codes up to 2 (negative ones included) give 1, 3 and 4 give 0, 5 to 7
// give 2, 8 to 10 give 3 to 5, any other SIDE_NONE.
uint8_t service_side(int8_t code);
