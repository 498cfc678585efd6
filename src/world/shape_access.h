// Shape lookup by id and the header accessors of the 3D library: a far
// pointer per shape id through the flight program's flat directory or a
// walk over the table slots (an EMS-held table's pool mapped on every
// lookup), replacement of a shape's entry, the counts and the flat
// directory with its table index. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The shape's far pointer, or 0; records the slot of the table that holds
// it in the renderer's state. Ids count as unsigned.
far_ptr shape_ptr(int16_t id);
void shape_set_ptr(int16_t id, far_ptr p);

// Header fields; each stops the program when no table holds the id.
uint8_t shape_flags(int16_t id);
uint8_t shape_class(int16_t id);
void shape_set_class(int16_t id, uint8_t v);
uint8_t shape_subclass(int16_t id);
uint8_t shape_shift(int16_t id);
uint16_t shape_nslots(int16_t id);
uint8_t shape_nvariants(int16_t id, int16_t slot);
int16_t shape_radius(int16_t id);
void shape_set_radius(int16_t id, int16_t v);
// radius << shift, 0 for a shift of 32 or more.
int32_t shape_radius_world(int16_t id);
// Copies the box's two svecs to the near addresses (0 skips one).
void shape_box(int16_t id, uint16_t min, uint16_t max);

int16_t shape_count();
void shape_cache_build();
void shape_cache_free();
