/*
 * Serialises shape descriptions into the byte layout of a shape table and supplies ready-made
 * descriptions to feed it. Each shape starts on a paragraph boundary and is written by its own
 * writer, which appends records to the shared buffer and links them by 16-bit offsets from that
 * paragraph. A record is reserved first and its links are filled in once the data they point to
 * has been placed, so parents lie before their children. Places are noted along the way as offsets
 * from the table's start, which lets a test find and alter a given record.
 */
#include "kit/kit_shape_table_file.h"
#include "kit/kit_bytes.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

namespace {

// ---- The writer -------------------------------------------------------------

// One shape's records, offsets from its paragraph.
class ShapeWriter {
 public:
  // The buffer is shared with the shapes before this one; seg is where this shape's paragraph
  // starts in it.
  ShapeWriter(Bytes& out, uint32_t seg, ShapePlace& place) : out_(out), seg_(seg), place_(place) {}

  // Reserves n zeroed bytes at the end and returns their offset in the segment. Callers keep
  // offsets, not pointers, because growing the vector may move its storage. A shape may fill the
  // segment exactly, with its last byte at 0xFFFF.
  uint16_t alloc(size_t n) {
    const size_t at = out_.size() - seg_;
    if (at + n > 0x10000) throw std::length_error("shape_table: a shape passes its 64 KiB segment");
    out_.resize(out_.size() + n, 0);
    return static_cast<uint16_t>(at);
  }
  void w8(uint16_t off, uint8_t v) { out_[seg_ + off] = v; }
  // Low byte first; a negative value keeps its two's complement form, so -2 is written as FE FF.
  void w16(uint16_t off, int v) {
    out_[seg_ + off] = static_cast<uint8_t>(v);
    out_[seg_ + off + 1] = static_cast<uint8_t>(static_cast<unsigned>(v) >> 8);
  }

  void shape(const ShapeDef& s) {
    // 26 bytes: 14 for the fields up to the radius, then three words for each corner of the box.
    const uint16_t h = alloc(26);
    w8(h, s.flags);
    w8(h + 1, s.cls);
    w8(h + 2, s.subclass);
    w8(h + 3, s.shift);
    w16(h + 4, static_cast<int>(s.variant_counts.size()));
    w16(h + 8, static_cast<int>(s.lods.size()));
    w16(h + 12, s.radius);
    for (int k = 0; k < 3; ++k) {
      w16(static_cast<uint16_t>(h + 14 + 2 * k), s.box_min[static_cast<size_t>(k)]);
      w16(static_cast<uint16_t>(h + 20 + 2 * k), s.box_max[static_cast<size_t>(k)]);
    }
    const uint16_t counts = alloc(s.variant_counts.size());
    for (size_t k = 0; k < s.variant_counts.size(); ++k) w8(static_cast<uint16_t>(counts + k), s.variant_counts[k]);
    w16(h + 6, counts);
    const uint16_t lods = alloc(6 * s.lods.size());
    w16(h + 10, lods);
    for (size_t l = 0; l < s.lods.size(); ++l) {
      const auto at = static_cast<uint16_t>(lods + 6 * l);
      w16(at, s.lods[l].max_size);
      w16(at + 2, static_cast<int>(s.lods[l].parts.size()));
      w16(at + 4, parts(s.lods[l].parts));
    }
  }

 private:
  Bytes& out_;
  uint32_t seg_;
  ShapePlace& place_;

  // Reserves the whole row of sibling records before filling the first, because readers step
  // through them 14 bytes apart. Their vertices, draws and children follow behind the row. An
  // empty list reserves nothing and returns the current end.
  uint16_t parts(const std::vector<PartDef>& ps) {
    const uint16_t first = alloc(14 * ps.size());
    for (size_t i = 0; i < ps.size(); ++i) {
      const auto at = static_cast<uint16_t>(first + 14 * i);
      // Noted before the part is filled, so a part is listed ahead of its descendants, and these
      // ahead of its next sibling.
      place_.parts.push_back(seg_ + at);
      part(at, ps[i]);
    }
    return first;
  }

  void part(uint16_t at, const PartDef& p) {
    w8(at, p.state_slot);
    w8(at + 1, p.sort_normal);
    w8(at + 2, p.sort_ref);
    w8(at + 3, static_cast<uint8_t>(p.verts.size()));
    const uint16_t verts = alloc(6 * p.verts.size());
    for (size_t k = 0; k < p.verts.size(); ++k)
      for (size_t c = 0; c < 3; ++c) w16(static_cast<uint16_t>(verts + 6 * k + 2 * c), p.verts[k][c]);
    w16(at + 4, verts);
    w16(at + 6, p.nvariants);
    // At least one entry is reserved. For a part without draws it stays zero, which reads as a
    // polygon list of length 0.
    const size_t nd = std::max<size_t>(1, p.draws.size());
    const uint16_t draws = alloc(8 * nd);
    w16(at + 8, draws);
    for (size_t d = 0; d < p.draws.size(); ++d) draw(static_cast<uint16_t>(draws + 8 * d), p.draws[d]);
    w16(at + 10, static_cast<int>(p.children.size()));
    w16(at + 12, parts(p.children));
  }

  void draw(uint16_t at, const DrawDef& d) {
    w8(at, d.kind);
    if (d.kind != 0) {
      // The six bytes fill +2 to +7; the byte at +1 stays zero.
      for (size_t k = 0; k < 6; ++k) w8(static_cast<uint16_t>(at + 2 + k), d.bytes[k]);
      return;
    }
    w16(at + 2, static_cast<int>(d.polys.size()));
    const uint16_t polys = alloc(8 * d.polys.size());
    w16(at + 4, polys);
    for (size_t i = 0; i < d.polys.size(); ++i) {
      const auto p = static_cast<uint16_t>(polys + 8 * i);
      const PolyDef& q = d.polys[i];
      w8(p, q.flags);
      for (size_t c = 0; c < 4; ++c) w8(static_cast<uint16_t>(p + 1 + c), q.colours[c]);
      w8(p + 5, q.normal);
      const uint16_t list = alloc(q.verts.size() + 1);
      place_.vert_lists.push_back(seg_ + list);
      for (size_t k = 0; k < q.verts.size(); ++k) w8(static_cast<uint16_t>(list + k), q.verts[k]);
      w8(static_cast<uint16_t>(list + q.verts.size()), 255);
      w16(p + 6, list);
    }
  }
};

PolyDef poly(uint8_t flags, std::vector<uint8_t> verts, uint8_t normal = 4) {
  PolyDef p;
  p.flags = flags;
  p.verts = std::move(verts);
  p.normal = normal;
  return p;
}

}  // namespace

// The offset table takes one entry more than there are shapes, and that last entry stays 0 as the
// end mark.
Bytes shape_table(const std::vector<ShapeDef>& shapes, TablePlaces* places) {
  Bytes out(4 * (shapes.size() + 1), 0);
  TablePlaces pl;
  for (size_t k = 0; k < shapes.size(); ++k) {
    // Rounds up to the next paragraph: two shapes need a 12-byte offset table, so the first shape
    // starts at 16.
    out.resize((out.size() + 15) & ~size_t{15}, 0);
    ShapePlace place;
    place.segment = static_cast<uint32_t>(out.size());
    place.header = place.segment + shapes[k].lead;
    out.resize(place.header, 0);
    ShapeWriter w(out, place.segment, place);
    w.shape(shapes[k]);
    out.resize(out.size() + shapes[k].pad, 0xA5);
    // A shape at byte 16 with a lead of 6 gets the entry 0x00010006: paragraph 1, byte 6.
    put32(out, 4 * k, (place.segment / 16) << 16 | shapes[k].lead);
    pl.shapes.push_back(place);
  }
  pl.size = static_cast<uint32_t>(out.size());
  if (places) *places = pl;
  return out;
}

ShapeDef simple_shape(int16_t radius, uint8_t shift, uint8_t cls) {
  ShapeDef s;
  s.radius = radius;
  s.shift = shift;
  s.cls = cls;
  s.box_min = {static_cast<int16_t>(-radius), -2, -3};
  s.box_max = {radius, 2, 3};
  PartDef p;
  // Vertex 4, (0, 0, 64), is no corner of the polygon; it is the normal that poly() names by
  // default.
  p.verts = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 64}};
  DrawDef d;
  d.polys = {poly(0x81, {0, 1, 2, 3})};
  p.draws = {d};
  s.lods[0].parts = {p};
  return s;
}

ShapeDef rich_shape() {
  ShapeDef s = simple_shape(300, 2, 7);
  s.flags = 0x60;
  s.subclass = 3;
  // One count per state slot, matching the parts below: the body in slot 0 has 3 variants, the
  // wheel in slot 1 has 2.
  s.variant_counts = {3, 2};
  s.lead = 6;
  PartDef body;
  body.state_slot = 0;
  body.sort_normal = 4;
  body.sort_ref = 0;
  body.verts = {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}, {0, 50, 0}, {0, 0, 64}, {25, 25, 25}};
  body.nvariants = 3;
  DrawDef polys;  // every kind (bits 0-1), filled or not, shaded, a bitmap polygon
  polys.polys = {poly(0x80, {0, 1, 2}), poly(0x21, {0, 2, 3}), poly(0xA2, {1, 2, 3}), poly(0x03, {0, 1, 3}),
                 poly(0x90, {0, 1, 2, 3}), poly(0xA0, std::vector<uint8_t>(20, 1))};
  DrawDef disc;
  disc.kind = 1;
  disc.bytes = {40, 0, 5, 9, 10, 0};
  DrawDef sprite;
  sprite.kind = 2;
  sprite.bytes = {3, 0, 1, 2, 128, 5};
  body.draws = {polys, disc, sprite};
  PartDef wheel;
  wheel.state_slot = 1;
  wheel.verts = {{1, 1, 1}, {2, 2, 2}, {0, 0, 64}};
  wheel.nvariants = 2;
  DrawDef w0;
  // The wheel has just three vertices, so its normal is vertex 2 instead of the default 4.
  w0.polys = {poly(0x81, {0, 1, 0}, 2)};
  wheel.draws = {w0, disc};
  PartDef hub = simple_shape().lods[0].parts[0];
  wheel.children = {hub, hub};
  body.children = {wheel};
  s.lods = {LodDef{32, {simple_shape().lods[0].parts[0]}}, LodDef{256, {body, simple_shape().lods[0].parts[0]}}};
  return s;
}

std::vector<ShapeDef> simple_shapes(int n, int16_t base) {
  std::vector<ShapeDef> out;
  // The radius and the class both vary with k, so a test can tell which shape it got.
  for (int k = 0; k < n; ++k) out.push_back(simple_shape(static_cast<int16_t>(base + k), 0, static_cast<uint8_t>(k)));
  return out;
}

}  // namespace kit
