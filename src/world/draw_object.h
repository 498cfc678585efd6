// Drawing one object of the scene: the capture key for the enhanced view,
// the dispatch by draw type to shapes, effects, far dots, ordnance,
// parachutes and shadows, and the shape instance filled from an object.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// draw_object in the flight program (file-relative), and the overlay stub
// whose far pointer the frame stores at 36CCh.
inline constexpr uint32_t KV_DRAW_OBJECT_FN = 0x5440'0269;
inline constexpr uint32_t KV_DRAW_OBJECT_STUB = 0x3D32'0070;
// The shadow's detail argument: DGROUP 5CE0h.
inline constexpr uint16_t KV_SHADOW_LOD = 0x5CE0;
// Record arena bounds for the capture key: its size marker.
inline constexpr uint16_t KV_ARENA_SIZE_MARK = 0x710E;

inline constexpr uint32_t FNV_BASIS = 0x811C9DC5, FNV_PRIME = 0x01000193;

void draw_object(far_ptr obj);
void draw_entry_default(far_ptr obj);
// The routine at 36CCh, or draw_entry_default when it is 0.
void draw_entry(far_ptr obj);
// Fills the 22-byte shape_instance at near inst from the object; inst.
uint16_t fill_record(uint16_t inst, far_ptr obj);
// fill_record into 3666h; 3666h.
uint16_t draw_record(far_ptr obj);
// Nonzero when the sight line from the eye to a's position passes through
// b's hit boxes placed at c's position.
uint16_t seg_hits(far_ptr a, far_ptr b, far_ptr c);
// (v + 40) x 256 for v in 351..32727, else 100000.
int32_t dist_limit(int16_t v);
// The capture key of an object for the enhanced view.
uint32_t scene_capture_key(far_ptr obj);
