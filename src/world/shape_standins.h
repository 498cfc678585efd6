// Stand-ins for the shape-table queries until the shape tables are ported:
// each gives the value that keeps its callers on their plain path.
#pragma once

#include <cstdint>

// The bounding radius of a shape in world units: 0 for every shape until
// the shape tables are loaded (the orbit camera's distance then stays at
// its minimum).
int32_t shape_radius_world(int16_t shape);
