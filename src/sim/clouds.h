// The flight program's clouds: the world is cut into square cells, and each
// cell's cloud (or none), its kind and its place inside the cell follow from
// a byte hash of the cell's corner and the game's random table, so every
// walk over the same cells finds the same clouds. Three cloud kinds, each a
// 52-byte record with the head of a world object, an orientation block and
// a hit-box list read once at program start. Clouds are solid for sight
// (point and segment tests) and are handed to the effect pool for drawing.
// Walks share one state and never nest. Main thread only.
//
// point_in_cloud, cloud_blocks_segment and clouds_draw are declared in
// world/scene_outside.h and sun_in_cloud in world/sky_clock.h, where the
// 3D world beneath the simulation calls them; their bodies live here.
#pragma once

#include <cstdint>

#include "world/scene_outside.h"  // point_in_cloud, cloud_blocks_segment, clouds_draw
#include "world/sky_clock.h"      // sun_in_cloud

// ---- Cell parameters (set by clouds_init) -------------------------------------
inline constexpr uint16_t KV_CLOUD_SHIFT = 0x3ECA;    // u16: 18 with clouds, 0 without
inline constexpr uint16_t KV_CLOUD_SIZE = 0x3EC6;     // i32: 1 << shift
inline constexpr uint16_t KV_CLOUD_MASK = 0x3EC2;     // i32: size - 1
inline constexpr uint16_t KV_CLOUD_HALF = 0x3EBA;     // i32: mask >> 1
inline constexpr uint16_t KV_CLOUD_QUARTER = 0x3EBE;  // i32: mask >> 2
inline constexpr uint16_t KV_CLOUD_KINDS = 0x3D74;    // 32 bytes: kinds 0 (none) to 3
inline constexpr uint16_t CLOUD_KIND_SLOTS = 32;
inline constexpr uint16_t CLOUD_SHIFT_ON = 18;

// ---- Cloud records ----------------------------------------------------------------
inline constexpr uint16_t CLOUD_KINDS = 3;
inline constexpr uint16_t KV_CLOUD_RECORDS = 0x3E1E;  // kind 1; kinds 2 and 3 follow
inline constexpr uint16_t CLOUD_REC_SIZE = 52;
static_assert(KV_CLOUD_RECORDS + CLOUD_REC_SIZE == 0x3E52 && KV_CLOUD_RECORDS + 2 * CLOUD_REC_SIZE == 0x3E86);
inline constexpr uint16_t CLOUD_CLASS = 0x880D;
inline constexpr uint16_t KV_CLOUD_ORIENTS = 0x3D9A;  // orient_block (42 bytes) per kind
inline constexpr uint16_t KV_CLOUD_BOXES = 0x3D94;    // u16 per kind: near pointer to the box list
inline constexpr uint16_t KV_CLOUD_SHAPE_BASE = 0x474D;  // i16: shape id base; kind k draws base + k
inline constexpr int32_t CLOUD_ALTITUDE = 50000;

// ---- The walk's state ---------------------------------------------------------------
inline constexpr uint16_t KV_CELL_X = 0x3D50;       // i32: the current cell
inline constexpr uint16_t KV_CELL_Y = 0x3D54;       // i32
inline constexpr uint16_t KV_CELL_SALT = 0x3D58;    // 4 bytes of the program's image, hashed too
inline constexpr uint16_t KV_CELL_LAST_X = 0x3D5C;  // i32
inline constexpr uint16_t KV_CELL_LAST_Y = 0x3D60;  // i32
inline constexpr uint16_t KV_CELL_FIRST = 0x3D68;   // lvec: the walk's first cell
inline constexpr uint16_t CELL_HASH_BYTES = 12;     // current x, y and the four image bytes
static_assert(KV_CELL_X + CELL_HASH_BYTES == KV_CELL_LAST_X);

// ---- Data of the flight program's image --------------------------------------------
inline constexpr uint16_t KV_CLOUD_WEIGHTS_2 = 0x0120;  // 4 x i16: weather kind 2
inline constexpr uint16_t KV_CLOUD_WEIGHTS_1 = 0x0128;  // 4 x i16: weather kind 1
inline constexpr uint16_t KV_CLOUD_FILE_NAME = 0x0130;  // the box-list file name
inline constexpr uint16_t KV_CLOUD_FILE_DIGIT = 0x0135; // its byte that takes '0'..'2'
inline constexpr uint16_t CLOUD_WEIGHTS = 4;

// The drawing's skip of the eye's own cloud: the scene's range cull sets
// the byte and records that cloud's x and y (world/scene_effects.h).
inline constexpr uint16_t KV_EYE_IN_CLOUD = 0x5BE5;   // u8: the eye is inside a cloud
inline constexpr int16_t CLOUD_PALFX = 6;             // the cloud palette effect
inline constexpr int16_t CLOUD_EYE_SKIP_LEVEL = 0x3000;
inline constexpr uint16_t CLOUD_DRAW_RANGE = 500;      // the effects' range, units of 1024
inline constexpr uint16_t CLOUD_DRAW_CELLS = 5;        // nx = ny: a walk of 6 x 6 cells
inline constexpr uint16_t CLOUD_SEGMENT_MAX_CELLS = 14;
inline constexpr uint16_t CLOUD_BLOCKED = 0x51EE;     // the hit point of the box test
inline constexpr uint16_t CLOUD_FX_HEAD = 24;         // record bytes copied into the effect template

// Reads the three box lists at program start ('0'..'2' into the name).
void clouds_load_boxes();
// The cell parameters, kind table and records for the mission's weather.
void clouds_init();
// Starts a walk of (nx + 1) x (ny + 1) cells from the cell-aligned near lvec
// first; an empty walk when clouds are not active.
void cell_iter_begin(uint16_t first, uint16_t nx, uint16_t ny);
// The walk's next cloud record, 0 at its end.
uint16_t cell_iter_next();
void clouds_nop();
void clouds_nop2();
