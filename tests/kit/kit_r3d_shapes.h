// Kit: the renderer's test shapes, written through the shape-table writer
// (a cube with face normals, a ring of many faces with three LODs). Plain
// code: the fuzz target and the benchmarks use it too.
#pragma once

#include <array>
#include <cstdint>

#include "kit/kit_shape_table_file.h"

namespace kit {

// A cube of half-size h: corners 0..7 (bit 0 +x, bit 1 +y, bit 2 +z), face
// normals of length 2048 at entries 8..13 (-x, +x, -y, +y, -z, +z), one
// part with one polygon list of six faces in the order front (-y), back,
// left, right, bottom, top; each face's flags and colours from the table.
struct CubeFaces {
  std::array<uint8_t, 6> flags = {0x81, 0x81, 0x81, 0x81, 0x81, 0x81};
  std::array<uint8_t, 4> colours = {1, 2, 3, 4};
};
ShapeDef cube_shape(int16_t h, uint8_t shift = 0, const CubeFaces& faces = {});
// A ring of n quadrilaterals (a band round the z axis of radius r, height
// 2 r / 8) with three LODs of n, n / 4 and n / 16 faces (thresholds 10,
// 40, 256), every face of kind 1 with its normal.
ShapeDef ring_shape(int n, int16_t r, uint8_t shift = 0);

}  // namespace kit
