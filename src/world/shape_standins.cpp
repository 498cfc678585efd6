// Stand-ins for the shape-table queries.
#include "world/shape_standins.h"

int32_t shape_radius_world(int16_t) { return 0; }
