// Routines of the clouds, the ordnance, the anti-aircraft fire, the hit
// boxes, the parachutes and the computer pilots' sight that the scene calls, declared here for the 3D world
// beneath the simulation that builds them.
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
// Inserts a flak burst into the scene when the eye at the near lvec eye
// can see it (sim/flak.cpp).
void flak_visible_test(far_ptr item, uint16_t eye);
// Draws a parachutist effect (sim/parachutes.cpp).
void parachute_draw(far_ptr obj);
// The hit point (51EEh) where the segment start..end meets the box list
// placed by the orientation block and position, else 0 (near pointers).
uint16_t segment_hits_boxes(uint16_t start, uint16_t end, uint16_t orient, uint16_t pos, uint16_t list);
// 1 when the viewer plane, at the near lvec eye, is dazzled by the sun
// looking at the near lvec pos dist away; sun is the near svec of sun_dir
// (0: no sun). Built by the computer pilots' sight (sim/sight.cpp).
int16_t kv_sun_glare_583c(uint16_t pos, uint16_t eye, uint32_t dist, int16_t sun, uint16_t viewer);
// The sun's direction for the glare test (near svec), 0 when the sun is down.
int16_t sun_dir();
