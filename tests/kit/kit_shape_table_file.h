// Kit: an independent writer of the 3D library's shape tables (offset
// table of paragraph:byte entries ended by 0; shapes with LODs, parts with
// state slots, variants and children, polygon lists of every kind and
// flag, discs, sprites; tables over 64 KiB) and the places of what it
// wrote, for tests that damage a table. Plain code: the fuzz target and
// the benchmarks use it too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit_mz.h"  // Bytes

namespace kit {

// ---- The writer -------------------------------------------------------------

struct PolyDef {
  uint8_t flags = 0x80;  // bit 7 filled, 5 shaded, 4 bitmap, 0-1 kind
  std::array<uint8_t, 4> colours = {1, 2, 3, 4};  // DAC outline, fill; outline, fill
  uint8_t normal = 0;
  std::vector<uint8_t> verts;  // without the 255 that the writer adds
};
struct DrawDef {
  uint8_t kind = 0;  // 0 polygon list, 1 disc, other sprite
  std::vector<PolyDef> polys;
  std::array<uint8_t, 6> bytes = {};  // +2..+7 of a disc or sprite entry
};
struct PartDef {
  uint8_t state_slot = 255, sort_normal = 255, sort_ref = 255;
  std::vector<std::array<int16_t, 3>> verts;
  int16_t nvariants = 1;  // as written; the writer emits max(1, draws) entries
  std::vector<DrawDef> draws;
  std::vector<PartDef> children;
};
struct LodDef {
  int16_t max_size = 256;
  std::vector<PartDef> parts;
};
struct ShapeDef {
  uint8_t flags = 0, cls = 0, subclass = 0, shift = 0;
  std::vector<uint8_t> variant_counts;  // one per state slot
  std::vector<LodDef> lods = {LodDef{}};
  int16_t radius = 0;
  std::array<int16_t, 3> box_min = {}, box_max = {};
  uint16_t lead = 0;     // bytes between the shape's paragraph and its header
  uint32_t pad = 0;      // filler bytes after the shape's records
};

// Where the writer put things, offsets from the chunk's start.
struct ShapePlace {
  uint32_t segment = 0;  // the shape's paragraph (a multiple of 16)
  uint32_t header = 0;   // segment + lead
  std::vector<uint32_t> parts;       // every part record, in writing order
  std::vector<uint32_t> vert_lists;  // every polygon's vertex list
};
struct TablePlaces {
  std::vector<ShapePlace> shapes;
  uint32_t size = 0;
};

// The table's bytes: the offset table (entry k = paragraph << 16 | lead of
// shape k, then a 0 entry), each shape from a paragraph of its own.
Bytes shape_table(const std::vector<ShapeDef>& shapes, TablePlaces* places = nullptr);
// A plain shape: one LOD of one part with a polygon of four vertices, and
// the given header fields.
ShapeDef simple_shape(int16_t radius = 10, uint8_t shift = 0, uint8_t cls = 0);
// A shape that uses every kind of record: two LODs, parts with state slots
// and variants, children, polygons of every kind and flag, a four-corner
// bitmap polygon, a disc and a sprite.
ShapeDef rich_shape();
// A table of n simple shapes whose radii are base + k.
std::vector<ShapeDef> simple_shapes(int n, int16_t base = 100);

}  // namespace kit
