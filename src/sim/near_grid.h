// The near-object grid, proximity tests and the world bounds.
#pragma once

#include <cstdint>

// Objects higher than this are not kept inside the world.
inline constexpr int32_t WORLD_CLAMP_ALT = 100000000;
// x and y of a clamped object stay within -WORLD_EDGE..WORLD_EDGE.
inline constexpr int32_t WORLD_EDGE = 12676800;

// Unless the object's altitude exceeds WORLD_CLAMP_ALT, clamps its x and
// y to the world.
void clamp_world(uint16_t obj);
