// The viewer's small 3D scene manager: one render view with its eye, one
// model (the vehicle, shape-table slot 0) and one static scene (an
// airfield or a carrier deck, slot 1) read from a file of 20-byte object
// records. Scene objects are ordered once by their shapes' priority byte
// and, before each picture, the unprioritized rest by distance from the
// eye, farthest first. Mission shell only; main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Mission shell data segment ---------------------------------------------
inline constexpr uint16_t LM_V3_STATE_AIR = 0x1B38;    // u8[]: the model's state bytes, aircraft mode
inline constexpr uint16_t LM_V3_STATE_SHIP = 0x1B3D;   // u8[]: the model's state bytes, ship mode
inline constexpr uint16_t LM_V3_STATE_SCENE = 0x1B3E;  // u8[]: every scene object's state bytes
inline constexpr uint16_t LM_V3_SCENE_SIDE = 0x1B3F;   // u8: the side when the scene was loaded
inline constexpr uint16_t LM_V3_MODEL_LOADED = 0x1B45; // u8
inline constexpr uint16_t LM_V3_AIRCRAFT = 0x528E;     // u8: the model stands on a surface and casts a shadow
inline constexpr uint16_t LM_V3_SIDE = 0x528F;         // u8
inline constexpr uint16_t LM_V3_DISTANCES = 0x5290;    // far: one i32 per object
inline constexpr uint16_t LM_V3_HEIGHT = 0x5294;       // i16: the model's height above its surface
inline constexpr uint16_t LM_V3_COUNT = 0x5296;        // i16: scene objects n
inline constexpr uint16_t LM_V3_INSTANCES = 0x5298;    // u16: n shape instances
inline constexpr uint16_t LM_V3_ORDER = 0x529A;        // u16: n instance pointers in drawing order
inline constexpr uint16_t LM_V3_SCENE_TABLE = 0x529C;  // u32: the scene's shape table
inline constexpr uint16_t LM_V3_VIEW = 0x52A0;         // u16: render view
inline constexpr uint16_t LM_V3_EYE = 0x52A2;          // u16: the eye's instance
inline constexpr uint16_t LM_V3_MODEL = 0x52A4;        // u16: the model's instance
inline constexpr uint16_t LM_V3_PRIORITIZED = 0x52A6;  // i16: leading objects of non-zero priority

// File name texts (base and extension for make_name) and the objects
// file's open mode.
inline constexpr uint16_t LM_V3_MODEL_EXT = 0x1B46;
inline constexpr uint16_t LM_V3_SHADE_BASE = 0x1B4A, LM_V3_SHADE_EXT = 0x1B51;
inline constexpr uint16_t LM_V3_OBJECTS_DECK = 0x1B55;   // objects of scene kind 1
inline constexpr uint16_t LM_V3_OBJECTS_FIELD = 0x1B59;  // objects of scene kind 0
inline constexpr uint16_t LM_V3_SHAPES_DECK1 = 0x1B5E;   // shapes of kind 1, side 1
inline constexpr uint16_t LM_V3_SHAPES_DECK = 0x1B65;    // shapes of kind 1, other sides
inline constexpr uint16_t LM_V3_SHAPES_FIELD = 0x1B6C;   // shapes of kind 0
inline constexpr uint16_t LM_V3_SHAPES_EXT = 0x1B71, LM_V3_OBJECTS_EXT = 0x1B75;
inline constexpr uint16_t LM_V3_OBJECTS_MODE = 0x1B79;

// The module text of the scene loader's assertions and their lines.
inline constexpr far_ptr LM_MOD_VIEW3D = make_far(0x4E87, 0x0000);
inline constexpr uint16_t V3_LINE_NO_SHAPES = 231;
inline constexpr uint16_t V3_LINE_NO_OBJECTS = 237;

// The scene file's object record.
inline constexpr uint16_t V3R_SHAPE = 0;   // u16: shape index (the instance's id is this + 1)
inline constexpr uint16_t V3R_ANGLES = 2;  // i16 x 3
inline constexpr uint16_t V3R_POS = 8;     // i32 x 3
inline constexpr uint16_t V3R_BYTES = 20;
static_assert(V3R_POS + 12 == V3R_BYTES);

// Scene kinds of view3d_load_scene.
inline constexpr uint8_t V3_SCENE_FIELD = 0, V3_SCENE_DECK = 1, V3_SCENE_NONE = 2;
inline constexpr uint8_t V3_SHADOW_COLOUR_FIELD = 2, V3_SHADOW_COLOUR_DECK = 40;
inline constexpr int16_t V3_SHADOW_LOD = 4;
inline constexpr int16_t V3_ZOOM_SHIFT = 7;
inline constexpr uint16_t V3_SHADE_BYTES = 256;

// The code-pointer registry's address of cmp_priority.
inline constexpr uint32_t FA_V3_CMP_PRIORITY = 0x21D40150;

void view3d_init(uint8_t side, uint8_t aircraft);
void view3d_done();
// 0 when the type's shape file is missing (no model loaded).
int16_t view3d_load_model(int8_t type, int16_t height);
void view3d_unload_model();
void view3d_set_window();
int16_t view3d_distance();
void view3d_load_scene(uint8_t kind);
void view3d_unload_scene();
void view3d_sort_scene();
void view3d_draw_scene();
void view3d_draw_model();
// rtl_qsort's comparison: a and b are near pointers to instance pointers.
int16_t cmp_priority(uint16_t a, uint16_t b);
int view3d_codeptrs();
