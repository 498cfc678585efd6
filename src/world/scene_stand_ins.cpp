// Stand-ins for the clouds and the ordnance drawing that the scene calls
// before they are built: no clouds exist and ordnance draws nothing. The
// clouds' own module replaces the first three, the ordnance module
// ordnance_draw.
#include "world/scene_outside.h"

void clouds_draw(uint16_t) {}
uint16_t point_in_cloud(uint16_t) { return 0; }
uint16_t cloud_blocks_segment(uint16_t, uint16_t) { return 0; }
void ordnance_draw(far_ptr) {}
