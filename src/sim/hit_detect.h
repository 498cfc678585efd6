// Hit detection against the world's objects: ordnance segments against
// planes, ships and ground objects, and the surface questions of the
// impact code (land, ground objects and ship decks under a point).
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The near list (sim/near_grid.h) gives the ground objects; the ordnance
// step's removal list (sim/ordnance.h) takes items whose target died.
inline constexpr int32_t GROUND_OBJECT_TOP = 876;     // new positions this high skip the ground objects
inline constexpr int16_t GROUND_OBJECT_MAX = 10;      // ground objects tried per segment
inline constexpr int32_t SHIP_DECK_TOP = 1800;        // ship_under: start altitude of the downward test
inline constexpr int32_t SHIP_NEAR = 4999;            // ship_under: x and y reach
inline constexpr int32_t GROUND_HEIGHT_TOP = 55040;   // ground_height_at: nothing above this
inline constexpr uint16_t SHAPE_CUBE_BOX = 0x20;      // shape header byte +0: the box is a cube

// Object modes of segment_hits_object.
inline constexpr int16_t HIT_PLANES = 0;
inline constexpr int16_t HIT_SHIPS = 1;
inline constexpr int16_t HIT_ALL = -1;

// The first object of the chosen part of the object list whose boxes the
// segment from prev (near lvec) to item_pos (far lvec, inside the item)
// meets; the hit point goes to the item's position and to out (near lvec)
// and, with a damage, a damage event names item and object. 0 when none.
uint16_t segment_hits_object(uint16_t prev, far_ptr item_pos, int16_t mode, far_ptr item, int16_t damage,
                             uint16_t out);
// Bits of point (near lvec) outside min..max (near svecs): 1 x below,
// 2 x above, 4 y below, 8 y above, 10h z below, 20h z above.
uint16_t outcode(uint16_t point, uint16_t min, uint16_t max);
// Writes the shape's bounding box to min and max (near svecs, 0 not
// wanted); the cube's half side for a cube shape, else 0.
int16_t kv_shape_box(int16_t shape, uint16_t min, uint16_t max);
// The ground object (far) of the near list that the segment old_pos..new_pos
// (far lvecs) meets, 0 when none.
far_ptr segment_hits_ground_object(far_ptr new_pos, far_ptr old_pos);
// Copies to out (near array of far pointers) at most max of the n ground
// objects of list (far array of far pointers) within range of point (far
// lvec) in x and y; the number copied.
int16_t collect_objects_near(far_ptr list, int16_t n, far_ptr point, uint16_t out, int16_t max, int32_t range);
// The same over a near array of near object pointers, copying near ones.
int16_t collect_planes_near(uint16_t list, int16_t n, uint16_t point, uint16_t out, int16_t max, int32_t range);
// The ship whose deck lies under point (near lvec), the deck point to out
// (near lvec); 0 when none.
uint16_t ship_under(uint16_t point, uint16_t out);
// Nonzero where the area's land covers the point (far lvec).
uint8_t ground_under(far_ptr point);
// Nonzero when a ground object of the near list stands under the point
// (far lvec); the ground query's result record goes to out (near).
uint8_t ground_height_at(uint16_t out, far_ptr point);
