// Fuzz target: a shape table made of arbitrary bytes, as the loaders read
// it into a paragraph-aligned block. The check before relocation must
// either refuse it or accept a table whose every shape, once relocated,
// can be walked (header, variant counts, LODs, parts and their children,
// vertex tables, draw entries, polygons and vertex lists) without one read
// leaving the block or its shape's segment, and whose part trees have no
// cycle.
//
// With VRNH_FUZZ_SEEDS=DIR in the environment the target writes a few
// valid tables into DIR as a starting corpus and ends.
#include <cstring>
#include <set>
#include <string>

#include "common.h"
#include "core/mem.h"
#include "kit/kit_shape_table_file.h"
#include "world/shape_internal.h"
#include "world/shape_table.h"

namespace {

constexpr uint16_t BLOCK_SEG = 0x2000;
constexpr uint32_t BLOCK_LIN = uint32_t{BLOCK_SEG} * 16;
constexpr uint32_t MAX_BYTES = 0x30000;

// Reads of one relocated shape through its far pointer's segment, each
// checked against the block.
class walker {
 public:
  walker(far_ptr shape, uint32_t size) : seg_(far_seg(shape)), size_(size) {}

  void shape(uint16_t hdr) {
    const uint16_t nslots = w16(hdr, SHAPE_NSLOTS);
    const uint16_t counts = w16(hdr, SHAPE_VARCOUNTS);
    for (uint16_t k = 0; k < nslots; ++k) b8(static_cast<uint16_t>(counts + k));
    const uint16_t nlods = w16(hdr, SHAPE_NLODS);
    fuzz_check(nlods >= 1, "an accepted shape has a LOD");
    const uint16_t lods = w16(hdr, SHAPE_LODS);
    for (uint16_t l = 0; l < nlods; ++l) {
      const auto lod = static_cast<uint16_t>(lods + LOD_SIZE * l);
      parts(static_cast<int16_t>(w16(lod, LOD_NPARTS)), w16(lod, LOD_PARTS));
    }
  }

 private:
  uint16_t seg_;
  uint32_t size_;
  std::set<uint16_t> path_, done_;

  void in(uint16_t off, uint32_t n) {
    const uint32_t lin = seg_lin(seg_, 0) + off;
    fuzz_check(uint32_t{off} + n <= 0x10000, "a read stays inside its shape's segment");
    fuzz_check(lin >= BLOCK_LIN && lin + n <= BLOCK_LIN + size_, "a read stays inside the table");
  }
  uint8_t b8(uint16_t off) {
    in(off, 1);
    return fp_rd8(seg_, off);
  }
  uint16_t w16(uint16_t rec, uint16_t field) {
    const auto off = static_cast<uint16_t>(rec + field);
    in(off, 2);
    return fp_rd16(seg_, off);
  }

  void parts(int16_t n, uint16_t first) {
    fuzz_check(n >= 0, "part counts are not negative");
    for (int16_t i = 0; i < n; ++i) part(static_cast<uint16_t>(first + PART_SIZE * i));
  }

  void part(uint16_t p) {
    fuzz_check(path_.count(p) == 0, "the part tree has no cycle");
    if (done_.count(p) != 0) return;
    w16(p, PART_CHILDREN);  // the whole record
    const uint8_t nverts = b8(static_cast<uint16_t>(p + PART_NVERTS));
    const uint16_t verts = w16(p, PART_VERTS);
    for (uint16_t k = 0; k < nverts; ++k) w16(static_cast<uint16_t>(verts + 6 * k), SVEC_LAST);
    const auto nvar = static_cast<int16_t>(w16(p, PART_NVARIANTS));
    const uint16_t draws = w16(p, PART_DRAWS);
    for (int16_t v = 0; v < (nvar > 1 ? nvar : 1); ++v) draw(static_cast<uint16_t>(draws + DRAW_SIZE * v));
    path_.insert(p);
    parts(static_cast<int16_t>(w16(p, PART_NCHILDREN)), w16(p, PART_CHILDREN));
    path_.erase(p);
    done_.insert(p);
  }

  void draw(uint16_t d) {
    w16(d, DRAW_SIZE - 2);  // the whole entry
    if (b8(d) != DRAW_KIND_POLYS) return;
    const uint16_t n = w16(d, DRAW_NPOLYS), first = w16(d, DRAW_POLYS);
    for (uint16_t i = 0; i < n; ++i) {
      const auto poly = static_cast<uint16_t>(first + POLY_SIZE * i);
      b8(poly);
      const uint16_t list = w16(poly, POLY_VERTS);
      int k = 0;
      while (b8(static_cast<uint16_t>(list + k)) != POLY_LIST_END) {
        ++k;
        fuzz_check(k <= POLY_MAX_VERTS, "vertex lists end within 20 entries");
      }
    }
  }

  static constexpr uint16_t SVEC_LAST = 4;
};

}  // namespace

void fuzz_write_seeds(const std::string& dir) {
  const kit::Bytes simple = kit::shape_table(kit::simple_shapes(3));
  const kit::Bytes rich = kit::shape_table({kit::rich_shape(), kit::simple_shape(), kit::rich_shape()});
  std::vector<kit::ShapeDef> big = kit::simple_shapes(2);
  big[0].pad = 0x10010;
  big[1].lead = 6;
  fuzz_write_seed(dir, "simple", "", fuzz_view(simple));
  fuzz_write_seed(dir, "rich", "", fuzz_view(rich));
  fuzz_write_seed(dir, "big", "", fuzz_view(kit::shape_table(big)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > MAX_BYTES) return 0;
  std::memset(mem_range(BLOCK_LIN, MAX_BYTES), 0, MAX_BYTES);
  if (size != 0) std::memcpy(mem_range(BLOCK_LIN, static_cast<uint32_t>(size)), data, size);
  const auto n = static_cast<uint32_t>(size);
  if (!shape_table_fault(BLOCK_LIN, n).empty()) return 0;
  // Relocation by the rule: the block's far address added to each entry.
  for (uint32_t k = 0;; ++k) {
    const uint32_t e = lin_rd32(BLOCK_LIN + 4 * k);
    if (e == 0) break;
    const far_ptr shape = e + (uint32_t{BLOCK_SEG} << 16);
    walker(shape, n).shape(far_off(shape));
  }
  return 0;
}
