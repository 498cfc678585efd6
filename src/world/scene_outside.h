// Routines of the clouds, the ordnance and the hit boxes that the scene
// calls, declared here for the 3D world beneath the simulation that builds
// them.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Spawns the cloud effects around the eye (near lvec).
void clouds_draw(uint16_t eye);
// The cloud record the point (near lvec) lies in, 0 none.
uint16_t point_in_cloud(uint16_t point);
// 51EEh when a cloud blocks the segment a..b (near lvecs), else 0.
uint16_t cloud_blocks_segment(uint16_t a, uint16_t b);
// Draws one ordnance item (far).
void ordnance_draw(far_ptr item);
// The hit point (51EEh) where the segment start..end meets the box list
// placed by the orientation block and position, else 0 (near pointers).
uint16_t segment_hits_boxes(uint16_t start, uint16_t end, uint16_t orient, uint16_t pos, uint16_t list);
