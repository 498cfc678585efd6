/*
 * Writes a small synthetic world straight into the data segment and DOS memory, so that near-list
 * and proximity code runs on known records. The constructor plants the grid, masks, shapes and
 * misc chunk, then installs an empty object list through set_objects, which builds fresh blocks
 * and repoints the globals each time. Planes take two steps: add_plane plants a record and
 * remembers its offset, and list_planes publishes the remembered offsets. After the searching code
 * has run, near_entries reads its result list back.
 */
#include "kit/kit_near.h"

#include <stdexcept>

#include "dos/far_heap.h"
#include "kit/kit_shape_table.h"
#include "kit/kit_shape_table_file.h"

namespace kit {

namespace {

// Places of the flight program's data (from the data layout).
constexpr uint16_t GRID_SHIFT_AT = 0x0C2E, GRID_HALF_AT = 0x0C30, GRID_ORIGIN_AT = 0x0C4C;
constexpr uint16_t MARK_MASKS_AT = 0x18C2, TEST_MASKS_AT = 0x0C7A;
constexpr uint16_t OBJ_LIST_AT = 0x06F3, FIRST_SEARCHED_AT = 0x5132, SEARCH_END_AT = 0x512E;
constexpr uint16_t MACRO_TABLE_AT = 0x36AE, MACRO_COUNT_AT = 0x36B2, MACRO_REF_AT = 0x36B4;
constexpr uint16_t MISC_CHUNK_AT = 0x18D6;
constexpr uint16_t PLANE_LIST_AT = 0x475B, PLANE_COUNT_AT = 0x4776, PLAYER_AT = 0x3B09;
constexpr uint16_t GROUP_MACRO_ID = 0x8000, GROUP_CLASS_MACRO = 0x1000;
constexpr size_t NEAR_PLANE_BYTES = 98;  // the world_object header: all the near lists and proximity read
constexpr uint32_t PLAIN_BYTES = 32, GROUP_BYTES = 64, ITEM_BYTES = 22, MACRO_BYTES = 18;

// Asks for n + 1 bytes, so a request for nothing still has a nonzero size. The n bytes are cleared
// because the writers below fill in only some fields and rely on zero in the rest. A failed
// allocation throws instead of returning a null pointer.
far_ptr near_far_block(uint32_t n) {
  const far_ptr p = dos_alloc(n + 1, 0, 0);
  if (p == 0) throw std::runtime_error("kit: no DOS memory for a near-world block");
  for (uint32_t i = 0; i < n; ++i) lin_wr8(far_lin(p) + i, 0);
  return p;
}
void wr16(uint32_t lin, int32_t v) { lin_wr16(lin, static_cast<uint16_t>(v)); }
void wr32(uint32_t lin, int32_t v) { lin_wr32(lin, static_cast<uint32_t>(v)); }

}  // namespace

std::array<uint8_t, 8> near_mark_masks() {
  std::array<uint8_t, 8> m{};
  // Stops before bit 7: 3 << 7 is 180h, which does not fit a byte, so entry 7 stays 0. Entry 6 is
  // C0h.
  for (int b = 0; b < 7; ++b) m[static_cast<size_t>(b)] = static_cast<uint8_t>(3u << b);
  return m;
}
std::array<uint8_t, 8> near_test_masks() {
  std::array<uint8_t, 8> m{};
  for (int b = 0; b < 8; ++b) m[static_cast<size_t>(b)] = static_cast<uint8_t>(1u << b);
  return m;
}

NearWorld::NearWorld(SynthFlight& f, uint8_t k, int32_t ox, int32_t oy) : f_(f) {
  ds_wr8(GRID_SHIFT_AT, k);
  // Half a grid cell: shift 4 gives cells of 16 and a half of 8. Shift 0 is handled apart because
  // k - 1 would be a negative shift count.
  ds_wr32(GRID_HALF_AT, k == 0 ? 0 : 1u << (k - 1));
  ds_wr32(GRID_ORIGIN_AT, static_cast<uint32_t>(ox));
  ds_wr32(GRID_ORIGIN_AT + 4, static_cast<uint32_t>(oy));
  const auto mark = near_mark_masks(), test = near_test_masks();
  for (uint16_t i = 0; i < 8; ++i) {
    ds_wr8(static_cast<uint16_t>(MARK_MASKS_AT + i), mark[i]);
    ds_wr8(static_cast<uint16_t>(TEST_MASKS_AT + i), test[i]);
  }
  // The position in this list is the shape id, so the order must match the NEAR_SHAPE_ constants.
  std::vector<ShapeDef> shapes = {simple_shape(NEAR_PLAIN_RADIUS, 0, 1), simple_shape(20, 0, 1),
                                  simple_shape(20, 0, 1), simple_shape(20, 0, 0), simple_shape(20, 0, 1)};
  shapes[NEAR_SHAPE_LAYER].subclass = 2;
  install_tables({shape_table(shapes)});
  // The misc chunk: 4 header bytes, then class word and shape per type.
  const far_ptr misc = near_far_block(4 + 4 * static_cast<uint32_t>(shapes.size()));
  // With shape id 1 this is byte 8 of the chunk. The other shapes keep class word 0 from the
  // cleared block.
  wr16(far_lin(misc) + 4 + 4 * NEAR_SHAPE_AA, NEAR_AA_CLASS_WORD);
  ds_wr32(MISC_CHUNK_AT, misc);
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(MACRO_REF_AT + i), 0);
  set_objects({});
}

// Works in two passes: the first adds up the block sizes, the second fills the blocks with running
// offsets. Both must use the same empty-items test and the same record sizes, or records would
// overrun their block.
void NearWorld::set_objects(const std::vector<NearObject>& objects) {
  objects_.clear();
  // One block for the records (32 bytes a plain object, 64 a group), one
  // for every group's members, the macro table (one macro per group, its
  // origin the reference point: macro distance 0) and the list.
  uint32_t bytes = 0, member_bytes = 0;
  uint16_t groups = 0;
  for (const NearObject& o : objects) {
    bytes += o.items.empty() ? PLAIN_BYTES : GROUP_BYTES;
    member_bytes += ITEM_BYTES * static_cast<uint32_t>(o.items.size());
    groups = static_cast<uint16_t>(groups + (o.items.empty() ? 0 : 1));
  }
  const far_ptr recs = near_far_block(bytes), members = near_far_block(member_bytes);
  const far_ptr table = near_far_block(MACRO_BYTES * (groups + 1u));
  const far_ptr list = near_far_block(4 * static_cast<uint32_t>(objects.size() + 1));
  ds_wr32(MACRO_TABLE_AT, table);
  ds_wr16(MACRO_COUNT_AT, groups);
  uint32_t rec_off = 0, member_off = 0;
  uint16_t g = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    const NearObject& o = objects[i];
    // Both record sizes are multiples of 16, so each record starts on a paragraph with offset 0. A
    // plain object followed by a group puts the third record at segment + 6.
    const far_ptr rec = make_far(static_cast<uint16_t>(far_seg(recs) + rec_off / 16), 0);
    const uint32_t at = far_lin(rec);
    wr32(at + 4, o.x);
    wr32(at + 8, o.y);
    if (o.items.empty()) {
      wr16(at + 2, o.shape);
      rec_off += PLAIN_BYTES;
    } else {
      wr16(at, GROUP_CLASS_MACRO | o.kind);
      // The low bits carry the macro's index: the third group gets 8002h and its macro lies 36
      // bytes into the table.
      wr16(at + 2, GROUP_MACRO_ID | g);
      // A group record has room for 46 state bytes (64 - 18); more would run into the next record.
      for (size_t s = 0; s < o.states.size(); ++s) lin_wr8(at + 18 + static_cast<uint32_t>(s), o.states[s]);
      // Members are 22 bytes each and packed, so a group's first one may need an offset: after
      // three items, member_off 66 gives segment + 4, offset 2.
      const far_ptr first = make_far(static_cast<uint16_t>(far_seg(members) + member_off / 16),
                                     static_cast<uint16_t>(member_off % 16));
      for (size_t m = 0; m < o.items.size(); ++m) {
        const uint32_t it = far_lin(first) + ITEM_BYTES * static_cast<uint32_t>(m);
        wr16(it + 2, o.items[m].shape);
        wr32(it + 4, o.items[m].dx);
        wr32(it + 8, o.items[m].dy);
      }
      const uint32_t mac = far_lin(table) + MACRO_BYTES * g;
      wr16(mac, static_cast<int32_t>(o.items.size()));
      wr32(mac + 14, static_cast<int32_t>(first));
      member_off += ITEM_BYTES * static_cast<uint32_t>(o.items.size());
      rec_off += GROUP_BYTES;
      ++g;
    }
    wr32(far_lin(list) + 4 * static_cast<uint32_t>(i), static_cast<int32_t>(rec));
    objects_.push_back(rec);
  }
  ds_wr32(OBJ_LIST_AT, list);
  ds_wr16(FIRST_SEARCHED_AT, 0);
  // The end index is exclusive, so an empty list leaves both bounds at 0.
  ds_wr16(SEARCH_END_AT, static_cast<uint16_t>(objects.size()));
}

// Returns the record's data-segment offset. The plane is not in the plane list until list_planes
// runs.
uint16_t NearWorld::add_plane(int32_t x, int32_t y, int32_t alt, uint8_t type) {
  const uint16_t p = f_.plant(std::vector<uint8_t>(NEAR_PLANE_BYTES, 0));
  ds_wr32(static_cast<uint16_t>(p + 4), static_cast<uint32_t>(x));
  ds_wr32(static_cast<uint16_t>(p + 8), static_cast<uint32_t>(y));
  ds_wr32(static_cast<uint16_t>(p + 12), static_cast<uint32_t>(alt));
  ds_wr8(static_cast<uint16_t>(p + 25), type);
  planes_.push_back(p);
  return p;
}

void NearWorld::list_planes() {
  // Offsets go in low byte first: 1234h becomes 34h, 12h. The two extra bytes leave a zero word
  // after the last plane and keep the buffer nonempty when there are none.
  std::vector<uint8_t> words(2 * planes_.size() + 2, 0);
  for (size_t i = 0; i < planes_.size(); ++i) {
    words[2 * i] = static_cast<uint8_t>(planes_[i]);
    words[2 * i + 1] = static_cast<uint8_t>(planes_[i] >> 8);
  }
  ds_wr16(PLANE_LIST_AT, f_.plant(words));
  ds_wr16(PLANE_COUNT_AT, static_cast<uint16_t>(planes_.size()));
  ds_wr16(PLAYER_AT, planes_.empty() ? 0 : planes_[0]);
}

std::vector<far_ptr> near_entries() {
  constexpr uint16_t NEAR_LIST_AT = 0x18B0, NEAR_COUNT_AT = 0x18BA;
  std::vector<far_ptr> r;
  const uint16_t list = ds_rd16(NEAR_LIST_AT);
  // The count is read as signed, so a negative value yields no entries.
  for (int i = 0; i < static_cast<int16_t>(ds_rd16(NEAR_COUNT_AT)); ++i)
    r.push_back(ds_rd32(static_cast<uint16_t>(list + 4 * i)));
  return r;
}

}  // namespace kit
