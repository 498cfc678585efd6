// Stand-ins for the clouds, the ordnance drawing and the hit-box test that
// the scene calls before they are built: no clouds exist, ordnance draws
// nothing and no sight line hits a box. The clouds' own module replaces
// the first three, the ordnance module ordnance_draw, and the hit
// detection segment_hits_boxes.
#include "world/scene_outside.h"

void clouds_draw(uint16_t) {}
uint16_t point_in_cloud(uint16_t) { return 0; }
uint16_t cloud_blocks_segment(uint16_t, uint16_t) { return 0; }
uint16_t segment_hits_boxes(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
