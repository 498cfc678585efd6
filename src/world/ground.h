// Ground queries: the walkable tops of the area's ground objects, read
// from the area's ground grid (GID) chunk, and the query that finds the
// object, region and ground height under a point.
#pragma once

#include <cstdint>

// Reads the GID chunk of the file named at near offset path into the
// block at 36C6h and relocates its table; a missing chunk loads nothing.
void gid_load(uint16_t path);
void gid_free();
// result: near offset of the 12-byte result; point: far pointer of an
// lvec; list: far pointer of n far object pointers. 1 when found.
int16_t ground_query(uint16_t result, uint32_t point, uint32_t list, int16_t n);
