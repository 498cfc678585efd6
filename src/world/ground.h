// Ground queries: the walkable tops of the area's ground objects, read
// from the area's ground grid (GID) chunk, and the query that finds the
// object, region and ground height under a point. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/mem.h"

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_GID_BLOCK = 0x36C6;  // far: the loaded GID block, 0 when none
inline constexpr uint16_t KV_GID_COUNT = 0x36CA;  // i16: entries of its table
inline constexpr uint16_t KV_GQ_LAYER = 0x7108;   // byte: layer of the shape under test
inline constexpr uint16_t KV_GQ_SHIFT = 0x7109;   // byte: its size shift
inline constexpr uint16_t KV_GID_TAG = 0x3660;    // text: tag path of the GID chunk

inline constexpr uint16_t GID_ID_MASK = 0x1FFF;
// Descriptor.
inline constexpr uint16_t GDESC_HALF_X = 0, GDESC_HALF_Y = 2, GDESC_FLAGS = 4, GDESC_REGIONS = 5,
                          GDESC_FIRST = 6, GDESC_SIZE = 8;
static_assert(GDESC_FIRST + 2 == GDESC_SIZE);
inline constexpr uint8_t GDESC_WHOLE_BOX = 0x01;  // the first region, untested
inline constexpr uint8_t GDESC_SLOPED = 0x02;     // 10-byte sloped regions
// Region record.
inline constexpr uint16_t GREG_EDGES = 0, GREG_COUNT = 2, GREG_SCALE = 3, GREG_HEIGHT = 4, GREG_SLOPE = 6,
                          GREG_FLAT_SIZE = 6, GREG_SLOPED_SIZE = 10;
// Edge and slope records.
inline constexpr uint16_t GEDGE_A = 0, GEDGE_B = 1, GEDGE_PX = 2, GEDGE_PY = 4, GEDGE_SIZE = 6;
static_assert(GEDGE_PY + 2 == GEDGE_SIZE);
// Query result.
inline constexpr uint16_t GQ_OBJECT = 0, GQ_HEIGHT = 4, GQ_REGION = 8, GQ_SIZE = 12;
static_assert(GQ_REGION + 4 == GQ_SIZE);
inline constexpr int GQ_SLOPE_SHIFT = 12;

// Reads the GID chunk of the file named at near offset path into the
// block at 36C6h and relocates its table; a missing file or chunk loads
// nothing. The chunk is checked whole first (table, descriptors, regions,
// edge lists and slope records inside it, edge counts not negative); a bad
// one stops the game naming file, entry and field.
void gid_load(uint16_t path);
void gid_free();
// The checks gid_load makes of a GID chunk's bytes: "" when it may be
// loaded, else the fault (entry and field).
std::string gid_chunk_fault(const std::vector<uint8_t>& chunk);
// result: near offset of the 12-byte result; point: far pointer of an
// lvec; list: far pointer of n far object pointers. 1 when found. An
// object whose shape id & 1FFFh has no table entry has no ground.
int16_t ground_query(uint16_t result, uint32_t point, uint32_t list, int16_t n);
int16_t ground_query_obj(uint16_t result, far_ptr point, far_ptr descriptor, far_ptr object);
// region: far pointer of a region record.
int16_t point_in_region(far_ptr region, int16_t x, int16_t y);
int16_t gid_slope_height(far_ptr region, int16_t x, int16_t y);
// The offset of region k within the descriptor's segment.
uint16_t gid_region(far_ptr descriptor, int16_t k);
// Writes the object's angles (angles3 at near offset out) by the
// orientation form of its class word; other forms leave out unchanged.
void obj_angles(far_ptr object, uint16_t out);
