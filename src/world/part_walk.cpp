// part_walk, part_walk_, part_list and part_sort.
#include "world/part_walk.h"

#include <utility>

#include "core/layout.h"
#include "core/wrap.h"
#include "world/part_draw.h"
#include "world/r3d_assert.h"
#include "world/r3d_internal.h"
#include "world/r3d_state.h"
#include "world/shape_table.h"
#include "world/sprite_draw.h"
#include "world/vec_math.h"

namespace {

// Both message fields are 0, so r3d_fail ends in r3d_assert for either program.
constexpr r3d_fail_row FAIL_NO_VERTS = {0x2538, 169, 0, 0x39B6, 169, 0};


// The high word of the shape's far pointer. Part offsets in the lists mean nothing without this
// segment.
uint16_t shape_seg(uint32_t s) { return static_cast<uint16_t>(lin_rd32(s + R3D_SHAPE) >> 16); }
uint8_t part8(uint16_t seg, uint16_t part, uint16_t field) { return fp_rd8(seg, static_cast<uint16_t>(part + field)); }
uint16_t part16(uint16_t seg, uint16_t part, uint16_t field) { return fp_rd16(seg, static_cast<uint16_t>(part + field)); }

// The part is hidden by its state byte.
bool hidden(uint32_t s, uint16_t seg, uint16_t part) {
  // The state block lies in the data segment, the part record in the shape's segment. A part with
  // no state block or no slot cannot be hidden; otherwise a state byte of 255 hides it.
  const uint16_t state = lin_rd16(s + R3D_STATE_PTR);
  const uint8_t slot = part8(seg, part, PART_STATE_SLOT);
  return state != 0 && slot != PART_NONE && ds_rd8(static_cast<uint16_t>(state + slot)) == 255;
}

// The sort key of a part that is not the own part.
int32_t sort_key(uint32_t s, uint16_t seg, uint16_t part) {
  // The key is the dot product of the part's sort normal and the object's relative position, moved
  // by a reference vertex if the part names one. With normal (0, 2, 0), relative y -50 and
  // reference y 10 the key is 2 * -40 = -80. A part without a normal gets 0, the same key as the
  // own part.
  const uint8_t normal = part8(seg, part, PART_SORT_NORMAL);
  if (normal == PART_NONE) return 0;
  const uint16_t verts = part16(seg, part, PART_VERTS);
  if (verts == 0 && seg == 0) r3d_fail(FAIL_NO_VERTS);
  const uint8_t ref = part8(seg, part, PART_SORT_REF);
  // A negative vertex shift scales the reference down to the units of the relative position: shift
  // -2 gives k = 2 and turns 100 into 25. Otherwise the reference is used unshifted.
  const int k = -r3d::rd16(s, R3D_VTX_SHIFT);
  int32_t key = 0;
  for (uint16_t c = 0; c < SVEC_SIZE; c += 2) {
    int16_t v = r3d::rd16(s, R3D_OBJ_REL16 + c);
    if (ref != PART_NONE) {
      const int16_t r = s16(fp_rd16(seg, static_cast<uint16_t>(verts + SVEC_SIZE * ref + c)));
      v = static_cast<int16_t>(v + (k > 0 ? r >> (k & 31) : r));
    }
    const int16_t m = s16(fp_rd16(seg, static_cast<uint16_t>(verts + SVEC_SIZE * normal + c)));
    // Adding as unsigned makes an overflowing sum wrap instead of being undefined.
    key = static_cast<int32_t>(static_cast<uint32_t>(key) + static_cast<uint32_t>(int32_t{m} * v));
  }
  return key;
}

// Builds a group from consecutive part records, with own last. With first 100, n 2 and own 60 the
// list is 100, 114, 60. Entries that would reach end are left out, and the count returned covers
// only those written, so callers must use it instead of n.
int16_t list_into(uint16_t own, int16_t n, uint16_t first, uint16_t* list, const uint16_t* end) {
  int16_t k = 0;
  for (; k < n && list + k < end; ++k) list[k] = static_cast<uint16_t>(first + PART_SIZE * k);
  if (own != 0 && list + k < end) list[k++] = own;
  return k;
}

// Draws the variant of the part's geometry that its state selects.
void draw_part(uint32_t s, uint16_t seg, uint16_t part) {
  // draw_polys takes its vertex table and cache size from these two fields, so they must be set
  // before a drawer is called.
  lin_wr16(s + R3D_PART_VERTS, part16(seg, part, PART_VERTS));
  lin_wr16(s + R3D_PART_NVERTS, part8(seg, part, PART_NVERTS));
  const uint16_t state = lin_rd16(s + R3D_STATE_PTR);
  const uint8_t slot = part8(seg, part, PART_STATE_SLOT);
  int16_t v = 0;
  if (state != 0 && slot != PART_NONE) {
    v = ds_rd8(static_cast<uint16_t>(state + slot));
    const int16_t count = s16(part16(seg, part, PART_NVARIANTS));
    // States beyond the last variant wrap round: state 7 with 3 variants selects variant 1. A part
    // without a state uses variant 0.
    if (count >= 1 && v >= count) v = static_cast<int16_t>(v % count);
  }
  // A draw entry has its kind in the first byte and its payload two bytes on. Any kind other than
  // disc or polygons goes to sprite_draw.
  const auto entry = static_cast<uint16_t>(part16(seg, part, PART_DRAWS) + DRAW_SIZE * v);
  const far_ptr payload = make_far(seg, static_cast<uint16_t>(entry + 2));
  const uint8_t kind = fp_rd8(seg, entry);
  if (kind == DRAW_KIND_DISC) {
    disc_draw(payload);
  } else if (kind != DRAW_KIND_POLYS) {
    sprite_draw(payload);
  } else {
    ds_wr8(layout_var(G_drv_clip_on), 0);
    switch (lin_rd8(s + R3D_DRAW_MODE)) {
      case R3D_MODE_16S: part_draw16s(payload); break;
      case R3D_MODE_32A:
      case R3D_MODE_32B: part_draw32(payload); break;
      case R3D_MODE_16:
        // Shadow mode is looked at only in the 16-bit mode; the other modes keep their usual
        // drawer, and an unknown mode draws nothing.
        if (ds_rd16(layout_var(G_shadow_mode)) != 0)
          part_draw_shadow(payload);
        else
          part_draw16(payload);
        break;
      default: break;
    }
  }
}

}  // namespace

int16_t part_list(uint16_t own, int16_t n, uint16_t first, uint16_t* list) {
  return list_into(own, n, first, list, list + PART_LIST_MAX);
}

int16_t part_sort(uint16_t own, int16_t n, uint16_t* list) {
  const uint32_t s = r3d_state();
  const uint16_t seg = shape_seg(s);
  if (n <= 0) return 0;
  if (n == 1) return hidden(s, seg, list[0]) ? 0 : 1;
  // The visible entries are packed in place. m never passes k, so nothing is overwritten before it
  // is read, and the order is kept.
  int16_t m = 0;
  for (int16_t k = 0; k < n; ++k)
    if (!hidden(s, seg, list[k])) list[m++] = list[k];
  const uint16_t shape = static_cast<uint16_t>(lin_rd32(s + R3D_SHAPE));
  if ((fp_rd8(seg, static_cast<uint16_t>(shape + SHAPE_FLAGS)) & SHAPE_F_SORT_PARTS) == 0) return m;
  int32_t keys[PART_LIST_MAX];
  // With key 0, the own part is drawn after parts with positive keys and before those with
  // negative ones. The keys array limits the group to PART_LIST_MAX entries.
  for (int16_t k = 0; k < m; ++k) keys[k] = list[k] == own ? 0 : sort_key(s, seg, list[k]);
  // Largest key first: each place takes the first of the largest later keys
  // when that is larger than its own.
  for (int16_t j = 0; j + 1 < m; ++j) {
    // Keys 5, 0, -3, 9 become 9, 0, -3, 5, then 9, 5, -3, 0, then 9, 5, 0, -3. The swaps can
    // change the order of entries with equal keys.
    int16_t best = -1;
    for (int16_t k = static_cast<int16_t>(j + 1); k < m; ++k)
      if (keys[k] > keys[j] && (best < 0 || keys[k] > keys[best])) best = k;
    if (best >= 0) {
      std::swap(keys[j], keys[best]);
      std::swap(list[j], list[best]);
    }
  }
  return m;
}

void part_walk(uint16_t own, int16_t n, uint16_t* list) { part_walk_(own, n, list, list + PART_LIST_MAX); }

void part_walk_(uint16_t own, int16_t n, uint16_t* list, uint16_t* end) {
  const uint32_t s = r3d_state();
  const uint16_t seg = shape_seg(s);
  // The sort also shrinks n to the visible entries. A hidden part is gone before its children are
  // read, so its whole subtree is skipped.
  n = part_sort(own, n, list);
  for (int16_t i = 0; i < n; ++i) {
    const uint16_t c = list[i];
    const int16_t children = s16(part16(seg, c, PART_NCHILDREN));
    // The own part is in its own group so that its geometry takes its place in the depth order. It
    // must be drawn here, not expanded, or the walk would recurse into the same group without end.
    if (c == own || children <= 0) {
      draw_part(s, seg, c);
      continue;
    }
    // The child group starts just behind this group's remaining entries, so the recursion leaves
    // them intact. The space is reused for the next child once the call returns.
    uint16_t* sub = list + n;
    const int16_t k = list_into(c, children, part16(seg, c, PART_CHILDREN), sub, end);
    part_walk_(c, k, sub, end);
  }
}
