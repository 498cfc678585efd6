// Stand-ins for the clouds that the scene calls before they are built: no
// clouds exist. The clouds' own module replaces them.
#include "world/scene_outside.h"

void clouds_draw(uint16_t) {}
uint16_t point_in_cloud(uint16_t) { return 0; }
uint16_t cloud_blocks_segment(uint16_t, uint16_t) { return 0; }
