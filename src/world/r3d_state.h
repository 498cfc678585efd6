// The renderer's state blocks: fixed linear addresses inside the 3D
// library's code segment of the running DOS program, and the fields of
// them that the shape tables and the light set-up write.
#pragma once

#include <cstdint>

inline constexpr uint32_t KV_R3D_STATE = 0x297A0;
inline constexpr uint32_t LM_R3D_STATE = 0x42946;
inline constexpr uint32_t KV_R3D_NEAR_LIGHT = 0x297A0;
inline constexpr uint32_t LM_R3D_NEAR_LIGHT = 0x41830;

// r3d_state fields.
inline constexpr uint32_t R3D_SHAPE_TABLE = 0xA25;  // u16: slot of the last looked-up shape
inline constexpr uint32_t R3D_LIGHT_MAT = 0x21A3;   // mat3 scratch of set_light
// r3d_near_light fields.
inline constexpr uint32_t R3D_LIGHT_VEC = 8;        // svec, length 512, toward the light

// The running program's blocks (the mission shell's, else the flight
// program's).
uint32_t r3d_state();
uint32_t r3d_near_light();

// Camera fields of the flight program's block (the sky's projection reads
// them; cam_begin_frame sets them).
inline constexpr uint32_t R3D_EYE_MAT = 0x9B6;   // mat3: world to eye axes
inline constexpr uint32_t R3D_EYE_ROLL = 0xA21;  // u16: the eye's roll
inline constexpr uint32_t R3D_ZOOM = 0xA49;      // i16: zoom shift
