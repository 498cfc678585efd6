// Hit boxes: a travelled segment or a point tested against an object's
// list of axis-aligned boxes in its own frame, and the enlargement level
// that bullets set before their object test. Records are near offsets in
// the flight program's data segment. Main thread only.
#pragma once

#include <cstdint>

#include "world/scene_outside.h"  // segment_hits_boxes, which the scene calls too

inline constexpr uint16_t KV_HIT_ENLARGE = 0x51FA;  // i16: 0 none, 1 x1.5, 2 x2, 3 x4
inline constexpr uint16_t KV_HIT_POINT = 0x51EE;    // lvec: world position of the last hit

// box_list (8 bytes).
inline constexpr uint16_t BOXL_COUNT = 0;   // i8: 0 or less, no boxes
inline constexpr uint16_t BOXL_SHIFT = 1;   // i8: box units are object units >> shift
inline constexpr uint16_t BOXL_RADIUS = 2;  // u32: bounding radius around the object
inline constexpr uint16_t BOXL_BOXES = 6;   // u16: near pointer to the boxes
inline constexpr uint16_t BOXL_SIZE = 8;
static_assert(BOXL_BOXES + 2 == BOXL_SIZE);
// box (12 bytes): minimum svec, maximum svec.
inline constexpr uint16_t BOX_MIN = 0;
inline constexpr uint16_t BOX_MAX = 6;
inline constexpr uint16_t BOX_SIZE = 12;
static_assert(BOX_MAX + 6 == BOX_SIZE);
// The scratch copy of a list that is enlarged, shifted or scaled.
inline constexpr uint16_t HIT_SCRATCH_BOXES = 22;
inline constexpr uint16_t HIT_SCRATCH_BYTES = HIT_SCRATCH_BOXES * BOX_SIZE;
static_assert(HIT_SCRATCH_BYTES == 264);

// Set while the object test tries an entry of the plane part of the object
// list: the box test then scales boxes by the enhanced view's hit-box size.
extern uint8_t hit_aircraft_flag;

// Stores the enlargement level that the next box test passing its sphere
// test uses and clears.
void hitbox_set_enlarge(int16_t level);
// 1 when the world point (near lvec) lies in one of the boxes of list
// placed at pos (near lvec) with the orientation block orient, else 0.
int16_t point_in_boxes(uint16_t list, uint16_t pos, uint16_t orient, uint16_t point);
