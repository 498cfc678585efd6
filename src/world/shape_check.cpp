// The check of a loaded shape table before its relocation: the offset
// table ends inside the chunk, and every record that a shape reaches
// (header, LOD table, parts, children, variant counts, draw entries,
// polygons, vertex tables and lists) lies inside the chunk and inside the
// segment of its shape; LOD counts are at least 1, vertex lists end within
// 20 entries and the part tree has no cycle.
#include <set>
#include <string>

#include "world/shape_internal.h"
#include "world/shape_table.h"

namespace {

// Deepest nesting of child parts walked.
constexpr int MAX_PART_DEPTH = 256;

class table_check {
 public:
  table_check(uint32_t lin, uint32_t size) : lin_(lin), size_(size) {}

  std::string run() {
    uint32_t k = 0;
    for (;; ++k) {
      const uint32_t at = 4 * k;
      if (at + 4 > size_ || at + 4 > 0x10000) return "the offset table has no 0 entry inside the chunk";
      const uint32_t e = lin_rd32(lin_ + at);
      if (e == 0) break;
    }
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t e = lin_rd32(lin_ + 4 * i);
      base_ = (e >> 16) * 16;
      done_.clear();
      if (!shape(static_cast<uint16_t>(e))) return "shape " + std::to_string(i) + ": " + fault_;
    }
    return "";
  }

 private:
  uint32_t lin_, size_;
  uint32_t base_ = 0;  // the shape's segment, from the chunk's start
  std::set<uint16_t> done_, path_;
  std::string fault_;

  bool fail(const char* what) {
    fault_ = what;
    return false;
  }
  bool in(uint16_t off, uint32_t n) const { return uint32_t{off} + n <= 0x10000 && base_ + off + n <= size_; }
  uint8_t rd8(uint16_t off) const { return lin_rd8(lin_ + base_ + off); }
  uint16_t rd16(uint16_t off) const { return lin_rd16(lin_ + base_ + off); }
  uint16_t at(uint16_t rec, uint16_t field) const { return rd16(static_cast<uint16_t>(rec + field)); }

  bool shape(uint16_t hdr) {
    if (!in(hdr, SHAPE_HDR_SIZE)) return fail("the header lies outside the chunk");
    const uint16_t nslots = at(hdr, SHAPE_NSLOTS);
    if (nslots != 0 && !in(at(hdr, SHAPE_VARCOUNTS), nslots)) return fail("the variant counts lie outside the chunk");
    const uint16_t nlods = at(hdr, SHAPE_NLODS);
    if (nlods == 0) return fail("no LOD entry");
    const uint16_t lods = at(hdr, SHAPE_LODS);
    if (!in(lods, uint32_t{nlods} * LOD_SIZE)) return fail("the LOD table lies outside the chunk");
    for (uint16_t l = 0; l < nlods; ++l) {
      const auto lod = static_cast<uint16_t>(lods + LOD_SIZE * l);
      if (!parts(static_cast<int16_t>(at(lod, LOD_NPARTS)), at(lod, LOD_PARTS), 0)) return false;
    }
    return true;
  }

  bool parts(int16_t n, uint16_t first, int depth) {
    if (n < 0) return fail("a negative part count");
    if (depth > MAX_PART_DEPTH) return fail("the part tree is too deep");
    if (!in(first, uint32_t(n) * PART_SIZE)) return fail("a part lies outside the chunk");
    for (int16_t i = 0; i < n; ++i)
      if (!part(static_cast<uint16_t>(first + PART_SIZE * i), depth)) return false;
    return true;
  }

  bool part(uint16_t p, int depth) {
    if (path_.count(p) != 0) return fail("the part tree has a cycle");
    if (done_.count(p) != 0) return true;
    const uint8_t nverts = rd8(static_cast<uint16_t>(p + PART_NVERTS));
    if (!in(at(p, PART_VERTS), uint32_t{nverts} * 6)) return fail("a vertex table lies outside the chunk");
    // Variant 0 is drawn whatever the count says.
    const auto nvar = static_cast<int16_t>(at(p, PART_NVARIANTS));
    const uint32_t ndraws = nvar > 1 ? static_cast<uint32_t>(nvar) : 1;
    const uint16_t draws = at(p, PART_DRAWS);
    if (!in(draws, ndraws * DRAW_SIZE)) return fail("the draw entries lie outside the chunk");
    for (uint32_t v = 0; v < ndraws; ++v)
      if (!draw(static_cast<uint16_t>(draws + DRAW_SIZE * v))) return false;
    path_.insert(p);
    const bool ok = parts(static_cast<int16_t>(at(p, PART_NCHILDREN)), at(p, PART_CHILDREN), depth + 1);
    path_.erase(p);
    if (ok) done_.insert(p);
    return ok;
  }

  bool draw(uint16_t d) {
    if (rd8(d) != DRAW_KIND_POLYS) return true;
    const uint16_t n = at(d, DRAW_NPOLYS), first = at(d, DRAW_POLYS);
    if (!in(first, uint32_t{n} * POLY_SIZE)) return fail("a polygon lies outside the chunk");
    for (uint16_t i = 0; i < n; ++i) {
      const uint16_t list = at(static_cast<uint16_t>(first + POLY_SIZE * i), POLY_VERTS);
      for (int k = 0;; ++k) {
        if (k > POLY_MAX_VERTS) return fail("a vertex list has more than 20 entries");
        const auto b = static_cast<uint16_t>(list + k);
        if (!in(b, 1) || b < list) return fail("a vertex list runs outside the chunk");
        if (rd8(b) == POLY_LIST_END) break;
      }
    }
    return true;
  }
};

}  // namespace

std::string shape_table_fault(uint32_t lin, uint32_t size) { return table_check(lin, size).run(); }
