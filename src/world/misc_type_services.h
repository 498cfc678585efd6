// What the 3D world reads of the area's misc object types, whose table the
// simulation loads (src/sim/misc_types.cpp, declared again in
// sim/misc_types.h): a type's shape and its class.
#pragma once

#include <cstdint>

uint16_t objtype_shape(int16_t t);
uint16_t objtype_class(int16_t t);
