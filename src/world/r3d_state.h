// The renderer's state blocks: fixed linear addresses inside the 3D
// library's code segment of the running DOS program. `r3d_near_light`
// holds the light vector and the near plane; `r3d_state` the camera, the
// placed object, the polygon being built and its per-vertex work arrays.
// Everything in them that the code does not set (the shading table among
// it) comes with the program's image. Main thread only, not reentrant.
#pragma once

#include <cstdint>

inline constexpr uint32_t KV_R3D_STATE = 0x297A0;
inline constexpr uint32_t LM_R3D_STATE = 0x42946;
inline constexpr uint32_t KV_R3D_NEAR_LIGHT = 0x297A0;
inline constexpr uint32_t LM_R3D_NEAR_LIGHT = 0x41830;

// ---- r3d_near_light fields ----------------------------------------------------
inline constexpr uint32_t R3D_LIGHT_VEC = 8;        // svec, length 512, toward the light (world axes)
inline constexpr uint32_t R3D_NEAR_DIST = 0x0E;     // i16: near-plane distance, 1 << n
inline constexpr uint32_t R3D_NEAR_SHIFT = 0x10;    // i16: zoom shift minus n

// ---- r3d_state fields -----------------------------------------------------------
inline constexpr uint32_t R3D_VCACHE_OFF = 0x9A2;   // u16: vertex table whose vertices are cached
inline constexpr uint32_t R3D_VCACHE_SEG = 0x9A4;   // u16: its segment
inline constexpr uint32_t R3D_PART_VERTS = 0x9A6;   // u16: current part's vertex table offset
inline constexpr uint32_t R3D_PART_NVERTS = 0x9A8;  // u16: entries in it
inline constexpr uint32_t R3D_SIZE_SHIFT = 0x9AA;   // i16: size shift, then the drawers' vertex shift
inline constexpr uint32_t R3D_VTX_SHIFT = 0x9AC;    // i16: 0, or -k (vertices >> k) in the 16-bit frame
inline constexpr uint32_t R3D_FRAME_SHIFT = 0x9AE;  // i16: g, world units >> g = 16-bit frame
inline constexpr uint32_t R3D_DRAW_MODE = 0x9B0;    // u8: R3D_MODE_*
inline constexpr uint32_t R3D_FLAG_9B1 = 0x9B1;     // u8: cleared with the force-clip flag
inline constexpr uint32_t R3D_FORCE_CLIP = 0x9B2;   // u8: clip every shape against the rectangle
inline constexpr uint32_t R3D_NEED_CLIP = 0x9B3;    // u8: the current shape needs 2D clipping
inline constexpr uint32_t R3D_BACKFACE = 0x9B5;     // u8: polygon seen from behind (normal reversed)
inline constexpr uint32_t R3D_EYE_MAT = 0x9B6;      // mat3: world to eye axes
inline constexpr uint32_t R3D_OBJ_EYE_MAT = 0x9C9;  // mat3: object to eye axes
inline constexpr uint32_t R3D_OBJ_MAT = 0x9DC;      // mat3: world to object axes
inline constexpr uint32_t R3D_OBJ_REL = 0x9EF;      // lvec: object minus eye, world axes
inline constexpr uint32_t R3D_OBJ_EYE = 0x9FB;      // lvec: object in eye axes (x right, y depth, z up)
inline constexpr uint32_t R3D_OBJ_DEPTH_L = 0x9FF;  //   its y
inline constexpr uint32_t R3D_OBJ_REL16 = 0xA07;    // svec: eye relative to the object, object axes, 16-bit frame
inline constexpr uint32_t R3D_OBJ_EYE16 = 0xA0D;    // svec: +9FBh in the 16-bit frame
inline constexpr uint32_t R3D_EYE_POS = 0xA13;      // lvec: eye position
inline constexpr uint32_t R3D_EYE_ANGLES = 0xA1F;   // angles3: eye orientation with the view's direction
inline constexpr uint32_t R3D_SHAPE_TABLE = 0xA25;  // u16: slot of the last looked-up shape
inline constexpr uint32_t R3D_SHAPE = 0xA27;        // far pointer: current shape (offset, segment)
inline constexpr uint32_t R3D_STATE_PTR = 0xA2B;    // u16: near pointer to the instance's state bytes
inline constexpr uint32_t R3D_RADIUS = 0xA2D;       // i32: radius in world units
inline constexpr uint32_t R3D_MAX_COORD = 0xA31;    // i32: largest |eye-axis coordinate|
inline constexpr uint32_t R3D_NEAR_DEPTH = 0xA35;   // i32: nearest depth of the object's box
inline constexpr uint32_t R3D_APP_SIZE = 0xA39;     // i16: apparent size, pixels 0..256
inline constexpr uint32_t R3D_OBJ_LIGHT = 0xA3B;    // svec: light vector in object axes
inline constexpr uint32_t R3D_DEPTH = 0xA41;        // i32: depth, not below the near plane
inline constexpr uint32_t R3D_DEPTH16 = 0xA45;      // i16: the same in the 16-bit frame
inline constexpr uint32_t R3D_DEFAULT_NEAR = 0xA47; // i16: 1 << zoom shift
inline constexpr uint32_t R3D_ZOOM = 0xA49;         // i16: zoom shift
inline constexpr uint32_t R3D_CENTRE_X = 0xA4B;     // i16: window x + width / 2
inline constexpr uint32_t R3D_CENTRE_Y = 0xA4D;     // i16: window y + height / 2
inline constexpr uint32_t R3D_POLY_N = 0xA4F;       // i16: vertex count of the polygon being built
inline constexpr uint32_t R3D_POLY_REFS = 0xA51;    // u16[20]: vertex references (entry x 2)
inline constexpr uint32_t R3D_VSTATE = 0xA79;       // u16[255]: per vertex, low byte R3D_V_*
inline constexpr uint32_t R3D_POLY_X = 0xC77;       // i16[20]: screen x (clip input and output)
inline constexpr uint32_t R3D_POLY_Y = 0xC9F;       // i16[20]: screen y
inline constexpr uint32_t R3D_CLIP_X = 0xCC7;       // i16[20]: x work array of the 2D clip
inline constexpr uint32_t R3D_CLIP_Y = 0xCEF;       // i16[20]: y work array
inline constexpr uint32_t R3D_VX = 0xD17;           // i16[255]: eye x (low words in the 32-bit path)
inline constexpr uint32_t R3D_VY = 0xF15;           // i16[255]: eye y, the depth
inline constexpr uint32_t R3D_VZ = 0x1113;          // i16[255]: eye z
inline constexpr uint32_t R3D_PX = 0x1311;          // i16[255]: projected x before centring
inline constexpr uint32_t R3D_PY = 0x150F;          // i16[255]: projected y before centring
inline constexpr uint32_t R3D_POLY_X_HI = 0x170D;   // i16[20]: high words of +C77h
inline constexpr uint32_t R3D_POLY_Y_HI = 0x1735;   //   of +C9Fh
inline constexpr uint32_t R3D_CLIP_X_HI = 0x175D;   //   of +CC7h
inline constexpr uint32_t R3D_CLIP_Y_HI = 0x1785;   //   of +CEFh
inline constexpr uint32_t R3D_VX_HI = 0x17AD;       // i16[255]: high words of +D17h
inline constexpr uint32_t R3D_VY_HI = 0x19AB;       //   of +F15h
inline constexpr uint32_t R3D_VZ_HI = 0x1BA9;       //   of +1113h
inline constexpr uint32_t R3D_PX_HI = 0x1DA7;       //   of +1311h
inline constexpr uint32_t R3D_PY_HI = 0x1FA5;       //   of +150Fh
inline constexpr uint32_t R3D_LIGHT_MAT = 0x21A3;   // mat3: view direction matrix (scratch)
inline constexpr uint32_t R3D_VIEW_KIND = 0x21B5;   //   its kind byte
inline constexpr uint32_t R3D_SCRATCH_ANG = 0x21B6; // 3 x i16: angles or vectors (scratch)
inline constexpr uint32_t R3D_NORMAL = 0x21BC;      // svec: polygon normal for lighting and facing
inline constexpr uint32_t R3D_SCRATCH_VEC = 0x21C2; // svec: rotated vertex or eye-to-vertex vector
inline constexpr uint32_t R3D_SHADES = 0x21EC;      // u16: near pointer to the shade-class table, 0 none
inline constexpr uint32_t R3D_XLAT = 0x21EE;        // u16: near pointer to the colour translation, 0 none
inline constexpr uint32_t R3D_SHADING = 0x21F8;     // u8[8][32]: colour offsets for levels -16..15
inline constexpr uint32_t R3D_SHADING_END = 0x22F8;

// Array lengths.
inline constexpr int R3D_MAX_VERTS = 255;  // per-vertex arrays
inline constexpr int R3D_MAX_POLY = 20;    // polygon and clip arrays
inline constexpr int R3D_SHADE_CLASSES = 8;
inline constexpr int R3D_SHADE_LEVELS = 32;
// The shading lookup's base: level -16 of class 0 lies at +21F8h.
inline constexpr uint32_t R3D_SHADING_BASE = 0x2208;
static_assert(R3D_SHADING_BASE - 16 == R3D_SHADING);
static_assert(R3D_SHADING + R3D_SHADE_CLASSES * R3D_SHADE_LEVELS == R3D_SHADING_END);
static_assert(R3D_POLY_REFS + 2 * R3D_MAX_POLY == R3D_VSTATE);
static_assert(R3D_VSTATE + 2 * R3D_MAX_VERTS == R3D_POLY_X);
static_assert(R3D_CLIP_Y + 2 * R3D_MAX_POLY == R3D_VX);
static_assert(R3D_PY + 2 * R3D_MAX_VERTS == R3D_POLY_X_HI);
static_assert(R3D_POLY_X_HI + 8 * R3D_MAX_POLY == R3D_VX_HI);
static_assert(R3D_PY_HI + 2 * R3D_MAX_VERTS == R3D_LIGHT_MAT);

// Vertex states (+A79h).
inline constexpr uint8_t R3D_V_NEW = 0;
inline constexpr uint8_t R3D_V_TRANSFORMED = 1;
inline constexpr uint8_t R3D_V_PROJECTED = 2;
inline constexpr uint8_t R3D_V_BEHIND = 3;

// Draw modes (+9B0h).
inline constexpr uint8_t R3D_MODE_16 = 0;
inline constexpr uint8_t R3D_MODE_32A = 1;
inline constexpr uint8_t R3D_MODE_32B = 2;
inline constexpr uint8_t R3D_MODE_16S = 3;

// The running program's blocks (the mission shell's, else the flight
// program's).
uint32_t r3d_state();
uint32_t r3d_near_light();
