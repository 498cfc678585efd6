// Ground shadows of objects: the instance projected along the light onto
// the ground plane and drawn there flattened in the shadow colour.
// Main thread only.
#pragma once

#include <cstdint>

// The shift of the projection's fixed-point factor.
inline constexpr int SHADOW_T_SHIFT = 12;

// The lvec at world projected along the light copy onto z = 0 into out:
// 1, or 0 (out untouched) when the light's z is 0 or below.
int16_t shadow_pos(uint16_t world, uint16_t out);
// Draws the instance's shadow with LOD entry lod.
void shadow_draw(uint16_t inst, int16_t lod);
void set_shadow_colour(uint8_t colour);
