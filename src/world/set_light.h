// The light direction of the 3D library: set from a pitch and a heading,
// kept in the renderer's near-light block and copied to the data segment
// for the shadow code.
#pragma once

#include <cstdint>

// Where the data segment keeps the light vector's three words.
inline constexpr uint16_t KV_LIGHT_COPY = 0x6492;
inline constexpr uint16_t LM_LIGHT_COPY = 0x76E8;
// The vector that the light's matrix turns: length 512 along the forward axis.
inline constexpr int16_t LIGHT_LENGTH = 512;

// The matrix of (pitch, 0, heading) in the renderer's scratch, the vector
// (0, 512, 0) turned by it into the light vector, and its copy.
void set_light(uint16_t pitch, uint16_t heading);
