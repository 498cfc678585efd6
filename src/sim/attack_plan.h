// Ground and ship attack planning: the predicates on a plane's load and
// type that the flight states ask.
#pragma once

#include <cstdint>

// Nonzero for a plane of AI class 0 that carries no ordnance (+27 bit 6
// clear).
int16_t is_pure_fighter(uint16_t plane);
