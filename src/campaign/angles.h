// The mission shell's angle and distance routines on world positions
// ({s32 x, s32 y, s32 altitude}, passed as far pointers unless stated):
// plane distance, elevation and bearing between two positions, projection
// along a bearing, and binary angles (10000h a turn) against degrees.
// Bearings: 0 along +y, 4000h along -x, 8000h along -y, C000h along +x.
#pragma once

#include <cstdint>

#include "core/mem.h"

uint32_t dist(far_ptr a, far_ptr b);
uint16_t pitch(far_ptr a, far_ptr b);
uint16_t heading(far_ptr a, far_ptr b);
int16_t heading_deg(far_ptr a, far_ptr b);
// Writes the destination's x and y (a near offset); its altitude is left.
void project(far_ptr a, uint16_t h, int32_t d, uint16_t dest);
// Rotates the near vector {i16 x, i16 y} in place; returns it.
uint16_t rotate2(uint16_t v, uint16_t angle);
int32_t fixmul14(int32_t a, int16_t b);
int16_t ang_to_deg(uint16_t angle);
uint16_t deg_to_ang(int16_t degrees);
int16_t deg_norm(int16_t degrees);

// The compass bearing in whole degrees 0-359 from a to b (near pointers
// to {i32 x, i32 y}): +y is 0, +x is 90. The flight-plan texts and the
// shell's flight map use it.
uint16_t fm_bearing(uint16_t a, uint16_t b);
