// The ground grid and the ground queries.
#include "world/ground.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/wrap.h"
#include "dos/chunk.h"
#include "dos/dos_path.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "world/orient.h"
#include "world/shape_attr.h"
#include "world/shape_table.h"
#include "world/vec_math.h"

namespace {

// Finds the height of the ground under a point from a chunk of descriptors, regions, edges and
// slopes. gid_load checks the bytes, loads the chunk and relocates its table; ground_query then
// walks a list of objects, looks each shape id up in that table and hands the candidate to
// ground_query_obj. That one brings the point into the object's scale and heading, picks a region
// and works out the height. The block pointer is shared state, and while it is 0 ground_query
// finds nothing.
uint16_t grou_at(uint16_t base, uint32_t off) { return u16(base + off); }
far_ptr fadd(far_ptr p, uint32_t n) { return make_far(far_seg(p), u16(far_off(p) + n)); }
int8_t rd_i8(far_ptr p) { return static_cast<int8_t>(far_rd8(p)); }
int16_t rd_i16(far_ptr p) { return static_cast<int16_t>(far_rd16(p)); }

far_ptr block() { return ds_rd32(KV_GID_BLOCK); }

// ---- Checking a chunk before it is loaded ----------------------------------------

// The first fault of a GID chunk, thrown as its text.
struct GidCheck {
  const std::vector<uint8_t>& b;
  uint32_t u32at(size_t p) const { return b[p] | b[p + 1] << 8 | b[p + 2] << 16 | uint32_t{b[p + 3]} << 24; }
  uint16_t u16at(size_t p) const { return u16(b[p] | b[p + 1] << 8); }
  uint32_t records = 0;  // where records may begin: past the entries that relocation rewrites
  // The record of n bytes at offset off of the segment that starts base
  // bytes into the block must lie inside the block, past the rewritten
  // table entries.
  bool inside(uint32_t base, uint16_t off, uint32_t n, unsigned entry, const char* what, std::string& fault) const {
    if (uint64_t{base} + off >= records && uint64_t{base} + off + n <= b.size()) return true;
    char text[200];
    std::snprintf(text, sizeof text,
                  "GID entry %u: the %s at %04Xh (%u bytes) lies outside the %zu-byte chunk's records (from %u)",
                  entry, what, off, n, b.size(), records);
    fault = text;
    return false;
  }
  std::string descriptor(unsigned entry, uint32_t e) const {
    std::string fault;
    // The high half of an entry is a segment relative to the block, in 16-byte steps: entry
    // 0002:0010h gives base 32 and a descriptor at byte 48.
    const uint32_t base = (e >> 16) * 16;
    if (!inside(base, u16(e), GDESC_SIZE, entry, "descriptor", fault)) return fault;
    const size_t d = base + u16(e);
    const uint8_t flags = b[d + GDESC_FLAGS], regions = b[d + GDESC_REGIONS];
    // ground_query passes over a descriptor without regions, so its other fields need no check.
    if (regions == 0) return "";
    const bool sloped = (flags & GDESC_SLOPED) != 0;
    const bool whole = (flags & GDESC_WHOLE_BOX) != 0;
    const uint16_t stride = sloped ? GREG_SLOPED_SIZE : GREG_FLAT_SIZE;
    // With the whole-box flag the query reads the first region only and never its edges, so the
    // check stops there too.
    const unsigned read = whole ? 1 : regions;
    for (unsigned k = 0; k < read; ++k) {
      const uint16_t r = u16(u16at(d + GDESC_FIRST) + k * stride);
      if (!inside(base, r, stride, entry, "region record", fault)) return fault;
      const size_t rp = base + r;
      if (!whole) {
        const auto edges = static_cast<int8_t>(b[rp + GREG_COUNT]);
        // The count is a signed byte, as point_in_region reads it: FFh is -1 edges, not 255.
        if (edges < 0)
          return "GID entry " + std::to_string(entry) + ": region " + std::to_string(k) + " has " +
                 std::to_string(edges) + " edges";
        if (!inside(base, u16at(rp + GREG_EDGES), uint32_t(edges) * GEDGE_SIZE, entry, "edge list", fault)) return fault;
      }
      if (sloped && !inside(base, u16at(rp + GREG_SLOPE), GEDGE_SIZE, entry, "slope record", fault)) return fault;
    }
    return "";
  }
  std::string table(uint32_t* count) {
    // The table has no stored length and ends at its first zero entry: a zero at byte 12 means 3
    // entries.
    size_t end = 0;
    while (end + 4 <= b.size() && u32at(end) != 0) end += 4;
    if (end + 4 > b.size()) return "the GID table has no end inside the " + std::to_string(b.size()) + "-byte chunk";
    *count = static_cast<uint32_t>(end / 4);
    if (*count > 0x7FFF) return "the GID table has " + std::to_string(*count) + " entries, more than its count holds";
    // Set before the first descriptor call, because inside() tests against it. A record below this
    // offset would be changed when gid_load adds the block address to the entries.
    records = static_cast<uint32_t>(end);
    for (uint32_t i = 0; i < *count; ++i) {
      const std::string fault = descriptor(i, u32at(4 * size_t{i}));
      if (!fault.empty()) return fault;
    }
    return "";
  }
};

}  // namespace

std::string gid_chunk_fault(const std::vector<uint8_t>& chunk) {
  uint32_t n = 0;
  return GidCheck{chunk}.table(&n);
}

namespace {

uint32_t gid_entries(const std::vector<uint8_t>& chunk) {
  uint32_t n = 0;
  GidCheck{chunk}.table(&n);
  return n;
}

}  // namespace

void gid_load(uint16_t path) {
  // Only the block is cleared here. The old count may stay, because ground_query tests the block
  // before it reads the count.
  ds_wr32(KV_GID_BLOCK, 0);
  const uint16_t h = chunk_open(path);
  if (h == 0) return;
  if (chunk_find(h, KV_GID_TAG, 1) < 0) {
    chunk_close(h);
    return;
  }
  const auto size = static_cast<uint32_t>(chunk_size(h));
  const std::vector<uint8_t> bytes = file_read_bytes(h, size);
  chunk_close(h);
  const std::string text = dos_path_copy(path);
  if (bytes.size() != size)
    host_fatal("%s: the GID chunk announces %u bytes, the file holds %zu", text.c_str(), size, bytes.size());
  const std::string fault = gid_chunk_fault(bytes);
  if (!fault.empty()) host_fatal("%s: %s", text.c_str(), fault.c_str());
  const uint32_t n = gid_entries(bytes);
  const far_ptr b = ts_load_chunk(path, KV_GID_TAG);
  if (b == 0) host_fatal("gid_load: %s: no DOS memory for the GID chunk (%u bytes)", text.c_str(), size);
  const uint32_t lin = far_lin(b);
  // Adds the block's far address to each entry, segment and offset together: a block at 2000:0000h
  // turns entry 0010:0008h into 2010:0008h. It must run exactly once per load.
  for (uint32_t i = 0; i < n; ++i) lin_wr32(lin + 4 * i, b + lin_rd32(lin + 4 * i));
  // Stored only after the relocation, since a nonzero block tells the queries that the table holds
  // usable far pointers.
  ds_wr32(KV_GID_BLOCK, b);
  ds_wr16(KV_GID_COUNT, u16(n));
}

void gid_free() {
  mem_far_delete(block());
  ds_wr32(KV_GID_BLOCK, 0);
  ds_wr16(KV_GID_COUNT, 0);
}

// With the first region at 0040h, region 2 lies at 004Ch when flat (2 x 6) and at 0054h when
// sloped (2 x 10). The caller keeps k below the region count.
uint16_t gid_region(far_ptr descriptor, int16_t k) {
  const uint16_t stride = (far_rd8(fadd(descriptor, GDESC_FLAGS)) & GDESC_SLOPED) != 0 ? GREG_SLOPED_SIZE : GREG_FLAT_SIZE;
  return u16(far_rd16(fadd(descriptor, GDESC_FIRST)) + uint32_t(uint16_t(k)) * stride);
}

// Each edge is a half-plane: A and B give the direction pointing out of the region, PX and PY a
// point on the edge. The point is outside as soon as one product sum is positive, so a region is
// the common part of its half-planes. With A = 1, B = 0 and PX = 50, x = 60 gives 10 and is
// outside, while x = 50 gives 0 and still counts as inside. A region without edges contains
// nothing.
int16_t point_in_region(far_ptr region, int16_t x, int16_t y) {
  const int8_t n = rd_i8(fadd(region, GREG_COUNT));
  if (n <= 0) return 0;
  far_ptr e = make_far(far_seg(region), far_rd16(fadd(region, GREG_EDGES)));
  for (int8_t k = 0; k < n; ++k, e = fadd(e, GEDGE_SIZE)) {
    const auto dx = static_cast<int16_t>(x - rd_i16(fadd(e, GEDGE_PX)));
    const auto dy = static_cast<int16_t>(y - rd_i16(fadd(e, GEDGE_PY)));
    if (int32_t{dy} * rd_i8(fadd(e, GEDGE_B)) + int32_t{dx} * rd_i8(fadd(e, GEDGE_A)) > 0) return 0;
  }
  return 1;
}

// The height grows against the direction (A, B), measured from the slope record's point. With A =
// 64, B = 0, PX = 100, x = 36 and scale 128, u is 64 x 64 = 4096, the product 524288, and the
// shift by 12 leaves 128 to add to the base height.
int16_t gid_slope_height(far_ptr region, int16_t x, int16_t y) {
  if (block() == 0) return 0;
  const int16_t base = rd_i16(fadd(region, GREG_HEIGHT));
  const far_ptr s = make_far(far_seg(region), far_rd16(fadd(region, GREG_SLOPE)));
  const int8_t a = rd_i8(fadd(s, GEDGE_A)), b = rd_i8(fadd(s, GEDGE_B));
  if (a == 0 && b == 0) return base;
  int32_t u = 0;
  if (a != 0) u += int32_t{a} * static_cast<int16_t>(rd_i16(fadd(s, GEDGE_PX)) - x);
  if (b != 0) u += int32_t{b} * static_cast<int16_t>(rd_i16(fadd(s, GEDGE_PY)) - y);
  if (u == 0) return base;
  // Multiplied unsigned so that an overflow wraps; the shift then works on the signed value and
  // rounds down, so a product of -1 lowers the height by 1.
  const int32_t scaled = s32(static_cast<uint32_t>(u) * far_rd8(fadd(region, GREG_SCALE))) >> GQ_SLOPE_SHIFT;
  return static_cast<int16_t>(base + scaled);
}

void obj_angles(far_ptr object, uint16_t out) {
  const uint16_t form = far_rd16(object) & 0x0E00;
  if (form == 0x0600) {
    ds_wr16(grou_at(out, ANG_HEADING), far_rd16(fadd(object, 12)));
  } else if (form == 0x0200) {
    ds_wr16(grou_at(out, ANG_HEADING), far_rd16(fadd(object, 16)));
  } else if (form > 0x0600 && (form & 0x0A00) == 0x0800) {
    for (uint16_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(grou_at(out, i), far_rd8(fadd(object, 16 + i)));
  }
}

// Expects the shift and layer bytes of the object's shape to be set already, as ground_query does
// before each call. The result is written only when a region is found.
int16_t ground_query_obj(uint16_t result, far_ptr point, far_ptr descriptor, far_ptr object) {
  const int s = ds_rd8(KV_GQ_SHIFT) & 31;
  const int32_t dx = s32(far_rd32(point) - far_rd32(fadd(object, 4))) >> s;
  // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart. Passing the
  // test also bounds dx to 16 bits, which the vector below relies on; dy is treated alike.
  if ((dx < 0 ? -int64_t{dx} : dx) > rd_i16(fadd(descriptor, GDESC_HALF_X))) return 0;
  const int32_t dy = s32(far_rd32(fadd(point, 4)) - far_rd32(fadd(object, 8))) >> s;
  if ((dy < 0 ? -int64_t{dy} : dy) > rd_i16(fadd(descriptor, GDESC_HALF_Y))) return 0;
  const uint16_t saved = dg_sp;
  const uint16_t angles = stk_alloc(ANGLES3_SIZE);
  const uint16_t v = stk_alloc(SVEC_SIZE);
  // obj_angles writes nothing for some forms, and the heading must then read as 0.
  for (uint16_t i = 0; i < ANGLES3_SIZE; ++i) ds_wr8(grou_at(angles, i), 0);
  obj_angles(object, angles);
  ds_wr16(grou_at(v, SVEC_X), u16(dx));
  ds_wr16(grou_at(v, SVEC_Y), u16(dy));
  ds_wr16(grou_at(v, SVEC_Z), 0);
  const uint16_t heading = ds_rd16(grou_at(angles, ANG_HEADING));
  // Turning by the negative heading brings the point into the object's own axes, in which the
  // regions are stored: heading 4000h turns by C000h.
  if (heading != 0) vrot_z(v, u16(0u - heading));
  const auto x = static_cast<int16_t>(ds_rd16(grou_at(v, SVEC_X))), y = static_cast<int16_t>(ds_rd16(grou_at(v, SVEC_Y)));
  dg_sp = saved;

  const uint8_t flags = far_rd8(fadd(descriptor, GDESC_FLAGS));
  far_ptr region = 0;
  if ((flags & GDESC_WHOLE_BOX) != 0) {
    region = make_far(far_seg(descriptor), gid_region(descriptor, 0));
  } else {
    const uint8_t n = far_rd8(fadd(descriptor, GDESC_REGIONS));
    for (int16_t k = 0; k < n && region == 0; ++k) {
      const far_ptr r = make_far(far_seg(descriptor), gid_region(descriptor, k));
      if (point_in_region(r, x, y)) region = r;
    }
    if (region == 0) return 0;
  }
  ds_wr32(grou_at(result, GQ_OBJECT), object);
  ds_wr32(grou_at(result, GQ_REGION), region);
  int32_t height = 0;
  // On a layer other than 0 the object and region are still reported, with height 0.
  if (ds_rd8(KV_GQ_LAYER) == 0) {
    const int16_t h = (flags & GDESC_SLOPED) != 0 ? gid_slope_height(region, x, y) : rd_i16(fadd(region, GREG_HEIGHT));
    // Undoes the scaling of the coordinates: a region height of 100 with shift 3 adds 800 to the
    // object's own z.
    height = s32((static_cast<uint32_t>(int32_t{h}) << s) + far_rd32(fadd(object, 12)));
  }
  ds_wr32(grou_at(result, GQ_HEIGHT), static_cast<uint32_t>(height));
  return 1;
}

int16_t ground_query(uint16_t result, uint32_t point, uint32_t list, int16_t n) {
  const far_ptr b = block();
  if (b == 0) return 0;
  // Cleared only once a block is known to exist; without one the caller's result stays as it was.
  for (uint16_t i = 0; i < GQ_SIZE; ++i) ds_wr8(grou_at(result, i), 0);
  const uint16_t count = ds_rd16(KV_GID_COUNT);
  for (int16_t k = 0; k < n; ++k) {
    const far_ptr obj = far_rd32(fadd(list, 4u * uint16_t(k)));
    const uint16_t id = far_rd16(fadd(obj, 2)) & GID_ID_MASK;
    if (id >= count) continue;
    const far_ptr desc = lin_rd32(far_lin(b) + 4u * id);
    if (far_rd8(fadd(desc, GDESC_REGIONS)) == 0) continue;
    // These two bytes are inputs of ground_query_obj and must match this object's shape, so they
    // are set anew for each candidate.
    ds_wr8(KV_GQ_SHIFT, shape_shift_cached(id));
    ds_wr8(KV_GQ_LAYER, shape_layer_cached(id));
    // The first object that answers wins, so the order of the list decides between overlapping
    // ones.
    if (ground_query_obj(result, point, desc, obj)) return 1;
  }
  return 0;
}
