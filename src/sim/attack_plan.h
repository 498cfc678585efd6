// The attack plans of computer pilots and their predicates on a plane's
// kind and load.
#pragma once

#include <cstdint>

// AI class 0 and no ordnance (+27 bit 6).
int16_t is_pure_fighter(uint16_t plane);
// A fixed gun group still holds rounds.
int16_t fixed_guns_loaded(uint16_t plane);
