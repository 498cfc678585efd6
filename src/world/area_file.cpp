// Loading an area: the world file's statics and groups into far tables,
// the object list, the world bounds and the near-object grid, the dating of
// groups, the ground targets at the mission's attack positions and the
// visibility classes of the detail file.
#include "world/area_file.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/mem.h"
#include "core/prog.h"
#include "core/wrap.h"
#include "dos/chunk.h"
#include "dos/dos_path.h"
#include "dos/error_exits.h"
#include "dos/file_bytes.h"
#include "dos/kv_memory.h"
#include "dos/res_name.h"
#include "world/fixed_math.h"
#include "world/flt_classes.h"
#include "world/macros.h"
#include "world/shape_access.h"
#include "world/shape_attr.h"
#include "world/target_list.h"

// ground_targets copies GT_COPY_SIZE bytes out of an expanded item and uses the same size as the
// stride of the copies, so the two sizes may not drift apart.
static_assert(GT_COPY_SIZE == MACRO_ITEM_SIZE, "a ground-target copy is a macro item");

namespace {

// A position is three 32-bit coordinates, at offsets 0, 4 and 8.
constexpr uint16_t AF_LVEC_BYTES = 12;
constexpr uint16_t NAME_BYTES = 10;
constexpr uint16_t NAME_AREA_CHAR1 = 2, NAME_AREA_CHAR2 = 3;   // taken from the area name
constexpr uint16_t NAME_TARGET_CHAR1 = 7, NAME_TARGET_CHAR2 = 8;  // placed in the target-file name
// The bounds start inside out, low at the greatest int32 and high at the least, so that the first
// object placed replaces both.
constexpr uint32_t BOUND_LOW_START = 0x7FFFFFFF, BOUND_HIGH_START = 0x80000000;
// Marks an object-list index that has not been found yet; real indices stay at or below 0x7FFF.
constexpr uint16_t NONE = 0xFFFF;

// Near offsets wrap at 64 KiB, as 16-bit address arithmetic does.
uint16_t at(uint16_t base, uint32_t off) { return u16(base + off); }
int16_t rd(uint16_t p) { return static_cast<int16_t>(ds_rd16(p)); }
// Gives the far pointer with the smallest offset: linear 0x12345 becomes 1234:0005. With the
// offset at most 15, adding a field offset to the pointer does not carry out of the offset word.
far_ptr lin_far(uint32_t lin) { return make_far(u16(lin >> 4), u16(lin & 15)); }

// Element i of a far table of `size`-byte elements; tables may pass 64 KiB.
uint32_t element_lin(uint16_t var, uint32_t i, uint32_t size) { return far_lin(ds_rd32(var)) + i * size; }

uint16_t le16(const std::vector<uint8_t>& b, size_t p) { return u16(b[p] | b[p + 1] << 8); }

// Ids fall into three ranges: statics below GROUP_ID_FIRST, ordinary groups up to GROUP_ID_FIELD,
// and field groups from there on. Of these, ordinary groups alone are dated.
bool ordinary_group(uint16_t id) { return id >= GROUP_ID_FIRST && id < GROUP_ID_FIELD; }

// ---- Reading chunks into host memory ------------------------------------------

struct ChunkBytes {
  // Tells a missing chunk from one that is present but empty, since bytes is empty in both cases.
  bool found = false;
  uint32_t size = 0;            // as the chunk announces
  std::vector<uint8_t> bytes;   // what the file holds of it
};

// A short file can hold less than the chunk announces, so callers check against bytes.size() and
// not against size.
ChunkBytes read_chunk(uint16_t h, uint16_t tag) {
  ChunkBytes c;
  if (chunk_find(h, tag, 1) < 0) return c;
  c.found = true;
  c.size = static_cast<uint32_t>(chunk_size(h));
  c.bytes = file_read_bytes(h, c.size);
  return c;
}

std::string ds_text(uint16_t p) { return dos_path_copy(p); }

// The record length of a group-chunk record by its id (u16 at +2).
uint16_t group_record_bytes(uint16_t id) { return id >= GROUP_ID_FIELD ? GROUP_REC_FIELD : GROUP_REC_ORDINARY; }

// Walks the group chunk's records, calling each(offset, length) for every
// record inside the chunk; a record count that is missing or a record
// that runs past the chunk gives the fault ("" when none).
template <class F>
std::string walk_group_chunk(const ChunkBytes& c, const std::string& path, const char* which, F&& each) {
  if (c.bytes.size() < 2) return path + ": " + which + ": the record count is missing";
  // The count is taken from the file and not trusted for bounds; the two tests in the loop compare
  // each record with the bytes really held.
  const uint16_t n = le16(c.bytes, 0);
  size_t p = 2;
  for (uint16_t k = 0; k < n; ++k) {
    const std::string rec = path + ": " + which + ": record " + std::to_string(k) + " of " + std::to_string(n);
    const std::string chunk = " runs past the chunk's " + std::to_string(c.bytes.size()) + " bytes";
    // The head must be inside the chunk before the id can be read, and the id decides the full
    // length that the second test needs.
    if (p + GROUP_REC_HEAD > c.bytes.size()) return rec + chunk;
    const uint16_t len = group_record_bytes(le16(c.bytes, p + WOBJ_ID));
    if (p + len > c.bytes.size()) return rec + " (" + std::to_string(len) + " bytes)" + chunk;
    // Earlier records have already been handed over when a later one gives a fault, so a caller
    // that places records needs the whole chunk checked beforehand.
    each(p, len);
    p += len;
  }
  return "";
}

void or_fatal(const std::string& fault) {
  // The text goes through "%s" because it contains a file path, in which a percent sign would
  // otherwise be read as a format.
  if (!fault.empty()) host_fatal("%s", fault.c_str());
}

// The date state of a group at the record's position.
int16_t date_state(const uint8_t* pos) {
  // target_at_date takes a near offset, so the host bytes are first copied to the emulated stack.
  // Restoring dg_sp releases them.
  const uint16_t saved = dg_sp;
  const uint16_t v = stk_alloc(AF_LVEC_BYTES);
  for (uint16_t i = 0; i < AF_LVEC_BYTES; ++i) ds_wr8(at(v, i), pos[i]);
  const int16_t s = target_at_date(v, ds_rd16(KV_MISSION_DAY));
  dg_sp = saved;
  return s;
}

// ---- Checking the world file before its tables are allocated --------------------

struct WorldCount {
  uint32_t statics = 0, groups = 0;
};

// Counts one record as the handler would place it; a group whose macro
// index lies beyond the macro table gives the fault.
std::string count_record(const uint8_t* r, WorldCount& n, const std::string& path, const std::string& where, size_t k) {
  const uint16_t id = u16(r[WOBJ_ID] | r[WOBJ_ID + 1] << 8);
  if (id < GROUP_ID_FIRST) {
    ++n.statics;
    return "";
  }
  // The macro index is the id under GROUP_MACRO_MASK. It is tested for field groups too, and
  // before dating, so even a group that the date would drop must have an index in range.
  const uint16_t cap = ds_rd16(KV_MACRO_CAPACITY);
  if ((id & GROUP_MACRO_MASK) >= cap) {
    char text[160];
    std::snprintf(text, sizeof text, "%s record %zu: group id %04Xh: macro index %u is not below the macro table's %u",
                  where.c_str(), k, id, id & GROUP_MACRO_MASK, cap);
    return path + ": " + text;
  }
  // A dropped group takes no table slot, just as in place_group. The two must follow the same rule
  // or the totals compared later would not describe what gets placed.
  if (ordinary_group(id) && date_state(r + WOBJ_POS) == DATE_DROPPED) return "";
  ++n.groups;
  return "";
}

// The header chunk's bytes and where its 256 counts begin; "" or the fault.
std::string header_fault(const ChunkBytes& c, const std::string& path, size_t* counts_at) {
  if (!c.found) return path + ": the world file has no header chunk";
  // The first byte says how many two-byte entries precede the counts. With 3 there, the counts
  // begin at 1 + 2 * 3 = 7. An empty chunk needs at least that first byte, so it is reported as
  // too short.
  const size_t need = c.bytes.empty() ? 1 : 1 + 2 * size_t{c.bytes[0]} + WORLD_HEADER_BYTES;
  if (c.bytes.size() < need)
    return path + ": the header chunk holds " + std::to_string(c.bytes.size()) + " bytes, its counts need " +
           std::to_string(need);
  *counts_at = need - WORLD_HEADER_BYTES;
  return "";
}

}  // namespace

// A dry run of wd3_read_objects that places nothing. It returns the first fault as text, or ""
// when the records fit the tables area_load is about to allocate. The placing code has no bounds
// checks of its own and relies on this result.
std::string world_file_fault(uint16_t path) {
  const std::string text = ds_text(path);
  const uint16_t h = chunk_open(path);
  if (h == 0) return "";  // the loader's assertion report
  const ChunkBytes header = read_chunk(h, KV_HEADER_TAG);
  const ChunkBytes precount = read_chunk(h, KV_PRECOUNT_TAG);
  std::array<ChunkBytes, WORLD_OBJECT_CHUNKS> objects;
  for (int d = 0; d < WORLD_OBJECT_CHUNKS; ++d) {
    // The object chunks' tags differ in one digit, which is patched into the tag in the data
    // segment before each search.
    ds_wr8(KV_OBJECT_TAG_DIGIT, static_cast<uint8_t>('0' + d));
    objects[size_t(d)] = read_chunk(h, KV_OBJECT_TAG);
  }
  const ChunkBytes groups = read_chunk(h, KV_GROUP_TAG);
  chunk_close(h);

  // From here on this local hides the helper at(); it is the offset of the counts inside the
  // header chunk.
  size_t at = 0;
  std::string fault = header_fault(header, text, &at);
  if (!fault.empty()) return fault;
  uint32_t t = 0;
  // The sum is kept in 32 bits because the 16-bit counts together can pass 65535.
  for (uint16_t i = 0; i < WORLD_COUNTS; ++i) t += le16(header.bytes, at + 2u * i);
  const uint32_t w = uint32_t{le16(header.bytes, at + 2u * WORLD_COUNT_GROUPS)} +
                     le16(header.bytes, at + 2u * WORLD_COUNT_FIELDS);
  // This returns before any record is dated, which lets area_load ask for the fault text before
  // the target lists are loaded.
  if (t > 0x7FFF)
    return text + ": the header announces " + std::to_string(t) + " objects, more than an object-list index reaches";

  // Found in the same way as area_read_groups finds it, since area_load subtracts that number when
  // it sizes the group table and the object list.
  uint32_t dropped = 0;
  if (precount.found) {
    fault = walk_group_chunk(precount, text, "group chunk (pre-count)", [&](size_t p, uint16_t) {
      if (ordinary_group(le16(precount.bytes, p + WOBJ_ID)) &&
          date_state(precount.bytes.data() + p + WOBJ_POS) == DATE_DROPPED)
        ++dropped;
    });
    if (!fault.empty()) return fault;
  }
  WorldCount n;
  for (int d = 0; d < WORLD_OBJECT_CHUNKS && fault.empty(); ++d) {
    const std::string where = "object chunk " + std::to_string(d);
    const ChunkBytes& c = objects[size_t(d)];
    // Only whole records count; a remainder shorter than WOBJ_SIZE is ignored here and by
    // wd3_read_objects alike.
    for (size_t k = 0; k < c.bytes.size() / WOBJ_SIZE && fault.empty(); ++k)
      fault = count_record(c.bytes.data() + k * WOBJ_SIZE, n, text, where, k);
  }
  if (!fault.empty()) return fault;
  if (groups.found) {
    size_t k = 0;
    std::string record_fault;
    fault = walk_group_chunk(groups, text, "group chunk", [&](size_t p, uint16_t) {
      // The callback cannot stop the walk, so the first record's fault is kept and later records
      // are passed over. A fault of the walk itself takes precedence.
      if (record_fault.empty()) record_fault = count_record(groups.bytes.data() + p, n, text, "group chunk", k);
      ++k;
    });
    if (fault.empty()) fault = record_fault;
    if (!fault.empty()) return fault;
  }
  // Without this test the unsigned w - dropped below would wrap to a huge room.
  if (dropped > w)
    return text + ": the pre-count drops " + std::to_string(dropped) + " groups of the " + std::to_string(w) +
           " the header announces";
  // These are the element counts area_load allocates. With t = 100, w = 30 and dropped = 5 there
  // is room for 70 statics, 25 groups and 95 list entries.
  const uint32_t room_statics = t - w, room_groups = w - dropped, room_entries = t - dropped;
  if (n.statics > room_statics || n.groups > room_groups || n.statics + n.groups > room_entries) {
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  ": the header announces %u statics and %u groups (%u of them dropped by date), the file places %u "
                  "statics and %u groups",
                  room_statics, w, dropped, n.statics, n.groups);
    return text + msg;
  }
  return "";
}

namespace {

// ---- Placing -------------------------------------------------------------------

void grow_bounds(int32_t x, int32_t y, int32_t z, int16_t r) {
  // Widens the bounds to hold a cube of half-side r around the point: x = 1000 with r = 50 reaches
  // from 950 to 1050. The bounds are never narrowed.
  const int32_t p[3] = {x, y, z};
  for (uint16_t a = 0; a < 3; ++a) {
    const uint16_t lo = at(KV_WORLD_LOW, 4 * a), hi = at(KV_WORLD_HIGH, 4 * a);
    // The arithmetic is unsigned so that a coordinate near the end of the range wraps, where
    // signed overflow would be undefined.
    const int32_t low = s32(static_cast<uint32_t>(p[a]) - static_cast<uint32_t>(int32_t{r}));
    const int32_t high = s32(static_cast<uint32_t>(p[a]) + static_cast<uint32_t>(int32_t{r}));
    if (low < s32(ds_rd32(lo))) ds_wr32(lo, static_cast<uint32_t>(low));
    if (high > s32(ds_rd32(hi))) ds_wr32(hi, static_cast<uint32_t>(high));
  }
}

// Adds a far pointer at the end of the object list. The capacity is not tested here;
// world_file_fault has compared the totals beforehand.
void append(far_ptr p) {
  const uint16_t n = ds_rd16(KV_OBJ_COUNT);
  lin_wr32(element_lin(KV_OBJ_LIST, n, 4), p);
  ds_wr16(KV_OBJ_COUNT, u16(n + 1));
}

// Copies from a near offset to a linear address, for entries that lie outside the data segment.
void copy_to_far(uint32_t dst, uint16_t src, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) lin_wr8(dst + i, ds_rd8(at(src, i)));
}

// Fills the next static entry from the record at near offset r. For a static the id is itself the
// shape number.
void place_static(uint16_t r, int16_t id) {
  const uint16_t i = ds_rd16(KV_STATICS_PLACED);
  ds_wr16(KV_STATICS_PLACED, u16(i + 1));
  const uint32_t s = element_lin(KV_STATIC_TABLE, i, SI_SIZE);
  // An unturned object gets its own flag in place of the one for objects with angles; the angles
  // are stored in either case.
  const bool level = ds_rd16(at(r, WOBJ_PITCH)) == 0 && ds_rd16(at(r, WOBJ_HEADING)) == 0;
  lin_wr8(s + SI_KIND, CW_STATIC);
  lin_wr8(s + SI_FLAGS, level ? CW_HI_LEVEL : CW_HI_ANGLES);
  lin_wr16(s + SI_SHAPE, u16(id));
  copy_to_far(s + SI_POS, at(r, WOBJ_POS), AF_LVEC_BYTES);
  lin_wr16(s + SI_PITCH, ds_rd16(at(r, WOBJ_PITCH)));
  lin_wr16(s + SI_ROLL, ds_rd16(at(r, WOBJ_ROLL)));
  lin_wr16(s + SI_HEADING, ds_rd16(at(r, WOBJ_HEADING)));
  lin_wr16(s + SI_ZERO, 0);
  // This is the index that append will give the object, so it must be read before append raises
  // the count.
  const uint16_t n = ds_rd16(KV_OBJ_COUNT);
  // The test for NONE keeps the first index found; later statics with the same property do not
  // replace it.
  if (ds_rd16(KV_FIRST_CLASS1) == NONE && shape_class_cached(u16(id)) == 1) ds_wr16(KV_FIRST_CLASS1, n);
  if (ds_rd16(KV_FIRST_LAYER0) == NONE && shape_layer_cached(u16(id)) == 0) ds_wr16(KV_FIRST_LAYER0, n);
  const auto radius = static_cast<int16_t>(shape_radius_world(id));
  grow_bounds(s32(ds_rd32(at(r, WOBJ_POS))), s32(ds_rd32(at(r, WOBJ_POS + 4))), s32(ds_rd32(at(r, WOBJ_POS + 8))),
              radius);
  append(lin_far(s));
}

// For example, state 3 gives KIND_DAMAGED and state 6 gives KIND_OTHER. DATE_DROPPED does not get
// here, because place_group returns first.
uint8_t kind_by_date(int16_t s) {
  if (s >= 1 && s <= 5) return KIND_DAMAGED;
  if (s == 0) return KIND_INTACT;
  if (s == -1) return KIND_NONE;
  return KIND_OTHER;
}

// The items lie in one fixed area that macro_expand fills again for each group, so such a pointer
// is good only until the next expansion.
far_ptr expanded_item(int16_t k) { return lin_far(MACRO_EXPAND_LIN + uint32_t(uint16_t(k)) * MACRO_ITEM_SIZE); }

// Expands the group and grows the bounds by every item; with a match
// record, sets its count to the index of the first item whose shape has
// both a layer and a class (the item count when none has).
void expand_group(far_ptr g, uint16_t match) {
  const int16_t n = macro_expand(g);
  // The item count doubles as "not found yet", which is safe because k stays below it. With 6
  // items and the first match at item 4, the stored count is 4.
  int16_t targets = n;
  for (int16_t k = 0; k < n; ++k) {
    const far_ptr item = expanded_item(k);
    const uint16_t shape = far_rd16(item + MITEM_SHAPE);
    if (match != 0 && targets == n && shape_layer_cached(shape) != 0 && shape_class_cached(shape) != 0) targets = k;
    grow_bounds(s32(far_rd32(item + MITEM_X)), s32(far_rd32(item + MITEM_Y)), s32(far_rd32(item + MITEM_Z)),
                static_cast<int16_t>(shape_radius_world(static_cast<int16_t>(shape))));
  }
  if (match != 0) ds_wr16(at(match, MATCH_COUNT), u16(targets));
}

// Returns 1 when the record took a slot in the group table and 0 when the date dropped it. Field
// groups are stored as they are: not dated, not expanded, not matched to attack positions and
// without effect on the world bounds.
int16_t place_group(uint16_t r, uint16_t id) {
  // The slot is only looked up here. The count goes up on the two paths that keep the group, so a
  // dropped group leaves its slot to the next one.
  const uint16_t i = ds_rd16(KV_GROUPS_PLACED);
  const uint32_t g = element_lin(KV_GROUP_TABLE, i, GE_SIZE);
  const far_ptr gp = lin_far(g);
  if (id >= GROUP_ID_FIELD) {
    ds_wr16(KV_GROUPS_PLACED, u16(i + 1));
    lin_wr8(g + GE_KIND, CW_STATIC);
    lin_wr8(g + GE_FLAGS, CW_HI_FIELD);
    lin_wr16(g + GE_ID, id);
    copy_to_far(g + GE_POS, at(r, WOBJ_POS), AF_LVEC_BYTES);
    copy_to_far(g + GE_LEAD_IN, at(r, FIELD_LEAD_IN), AF_LVEC_BYTES);
    copy_to_far(g + GE_EXTENT, at(r, FIELD_EXTENT), AF_LVEC_BYTES);
    append(gp);
    return 1;
  }
  const int16_t s = target_at_date(at(r, WOBJ_POS), ds_rd16(KV_MISSION_DAY));
  if (s == DATE_DROPPED) return 0;
  ds_wr16(KV_GROUPS_PLACED, u16(i + 1));
  lin_wr8(g + GE_KIND, kind_by_date(s));
  lin_wr8(g + GE_FLAGS, CW_HI_GROUP);
  lin_wr16(g + GE_ID, id);
  copy_to_far(g + GE_POS, at(r, WOBJ_POS), AF_LVEC_BYTES);
  // In an ordinary group's record, the word at the offset of a static's pitch supplies the group's
  // heading.
  lin_wr16(g + GE_HEADING, ds_rd16(at(r, WOBJ_PITCH)));
  for (uint16_t b = 0; b < GE_STATE_BYTES; ++b) lin_wr8(g + GE_STATE + b, 0);
  // Zero means that no attack position is near. The loop ends at the first one within
  // ATTACK_RANGE, so a group serves at most one position; a later group near the same position
  // replaces the earlier one in its match record.
  uint16_t match = 0;
  const int16_t n = rd(KV_ATTACK_COUNT);
  for (int16_t k = 0; k < n && match == 0; ++k) {
    if (ldist3(at(r, WOBJ_POS), at(ds_rd16(KV_ATTACK_POSITIONS), uint32_t(uint16_t(k)) * AF_LVEC_BYTES)) > ATTACK_RANGE)
      continue;
    match = at(ds_rd16(KV_MATCHES), uint32_t(uint16_t(k)) * MATCH_SIZE);
    ds_wr32(at(match, MATCH_GROUP), gp);
  }
  // The expansion receives just the pointer to the group entry, so the entry must be filled in
  // before this call.
  expand_group(gp, match);
  append(gp);
  return 1;
}

// ---- The steps after reading ------------------------------------------------------

// The object-list entry i when it is a placed ordinary group, else 0.
far_ptr placed_group(uint16_t i) {
  // A zero table pointer, as area_free2 leaves it, means that no group exists, and the address
  // tests below would have no base.
  if (i >= ds_rd16(KV_OBJ_COUNT) || ds_rd32(KV_GROUP_TABLE) == 0) return 0;
  const far_ptr p = lin_rd32(element_lin(KV_OBJ_LIST, i, 4));
  const uint32_t first = far_lin(ds_rd32(KV_GROUP_TABLE));
  const uint32_t lin = far_lin(p);
  // The object list also points at statics. An entry counts as a group when it lies inside the
  // used part of the group table and on an element boundary. Linear addresses are compared because
  // different far pointers can name the same byte.
  if (lin < first || lin >= first + uint32_t{ds_rd16(KV_GROUPS_PLACED)} * GE_SIZE || (lin - first) % GE_SIZE != 0)
    return 0;
  return ordinary_group(far_rd16(p + GE_ID)) ? p : 0;
}

// Measures over the first two coordinates; the third has no influence on which group is nearest.
uint32_t far_dist2(far_ptr a, far_ptr b) {
  auto axis = [&](uint16_t o) { return lmag_diff(s32(far_rd32(a + o)), s32(far_rd32(b + o))); };
  return ldist2v(axis(GE_POS), axis(GE_POS + 4));
}

// Gives each ordinary group without a draw type the type of the nearest group that has one. It
// compares the groups pairwise, so the work grows with the square of their number.
void nearest_kind_fill() {
  const uint16_t first = ds_rd16(KV_FIRST_GROUP), end = ds_rd16(KV_GROUPS_END);
  for (uint16_t i = first; i < end; ++i) {
    const far_ptr g = placed_group(i);
    if (g == 0 || (far_rd16(g) & CW_DRAW_TYPE) != 0) continue;
    // If no group has a type, kind stays 0 and the OR below leaves the word unchanged.
    uint32_t best = 0x7FFFFFFF;
    uint16_t kind = 0;
    for (uint16_t j = first; j < end; ++j) {
      const far_ptr o = placed_group(j);
      if (o == 0 || (far_rd16(o) & CW_DRAW_TYPE) == 0) continue;
      const uint32_t d = far_dist2(g, o);
      // At equal distance the earlier group in the list wins. A group filled in an earlier round
      // has a type by now and can pass it on, so the result depends on the list order.
      if (d < best) {
        best = d;
        kind = far_rd16(o) & CW_DRAW_TYPE;
      }
    }
    far_wr16(g, far_rd16(g) | kind);
  }
}

// A null pointer is accepted for a block of zero bytes, so an area without statics or groups still
// loads.
far_ptr far_block(uint32_t n, const std::string& path, const char* what) {
  const far_ptr p = mem_far_new(n, 0);
  if (p == 0 && n != 0) host_fatal("area_load: %s: no DOS memory for the %s (%u bytes)", path.c_str(), what, n);
  return p;
}

// Works in two passes: the first adds up the match records' counts to size the three tables, the
// second expands the matched groups again and fills them. Copies, pointers and references share
// one slot number.
void ground_targets(uint16_t counts, int16_t n, const std::string& path) {
  int32_t c = 0;
  const uint16_t matches = ds_rd16(KV_MATCHES);
  for (int16_t j = 0; j < n; ++j) {
    const uint16_t m = at(matches, uint32_t(uint16_t(j)) * MATCH_SIZE);
    ds_wr16(at(counts, 2u * uint16_t(j)), ds_rd16(at(m, MATCH_COUNT)));
    c += rd(at(m, MATCH_COUNT));
  }
  // The pointers are cleared before the early return, so an area without ground targets leaves
  // zeros here and area_load returns 0.
  ds_wr32(KV_GT_REFS, 0);
  ds_wr32(KV_GT_COPIES, 0);
  ds_wr32(KV_GT_PTRS, 0);
  ds_wr16(KV_GT_COUNT, u16(c));
  if (c <= 0) return;
  ds_wr32(KV_GT_COPIES, far_block(uint32_t(c) * GT_COPY_SIZE, path, "ground-target copies"));
  ds_wr32(KV_GT_PTRS, far_block(uint32_t(c) * 4, path, "ground-target pointers"));
  ds_wr32(KV_GT_REFS, far_block(uint32_t(c) * GTREF_SIZE, path, "ground-target references"));
  uint32_t slot = 0;
  for (int16_t j = 0; j < n; ++j) {
    const uint16_t m = at(matches, uint32_t(uint16_t(j)) * MATCH_SIZE);
    // A position that no group matched still has the zeros of the cleared match block, so its
    // group pointer must not be expanded.
    if (rd(at(m, MATCH_COUNT)) == 0) continue;
    const far_ptr g = ds_rd32(at(m, MATCH_GROUP));
    // The group is expanded a second time because the groups placed after it have reused the
    // expansion area.
    const int16_t items = macro_expand(g);
    // Every slot was counted above; a count above the items stops at them.
    for (int16_t k = 0; k < items && slot < uint32_t(c); ++k) {
      const far_ptr item = expanded_item(k);
      if (shape_layer_cached(far_rd16(item + MITEM_SHAPE)) != 0) break;
      const uint32_t copy = element_lin(KV_GT_COPIES, slot, GT_COPY_SIZE);
      // The item is copied out because the next position's expansion overwrites it; the stored
      // pointer therefore leads to the copy.
      for (uint16_t b = 0; b < GT_COPY_SIZE; ++b) lin_wr8(copy + b, far_rd8(item + b));
      lin_wr32(element_lin(KV_GT_PTRS, slot, 4), lin_far(copy));
      const uint32_t ref = element_lin(KV_GT_REFS, slot, GTREF_SIZE);
      // The reference keeps the group and the item's number within it, which leads from a copied
      // target back to its source.
      lin_wr32(ref + GTREF_GROUP, g);
      lin_wr16(ref + GTREF_ITEM, u16(k));
      ++slot;
    }
  }
}

// The number of halvings that bring v to 0 or -1.
int16_t halvings_to_zero(int32_t v) {
  // For example 5, 2, 1, 0 takes three halvings, and so does -5, -3, -2, -1. A negative value
  // shifted right settles at -1 and never reaches 0, hence the two end values.
  int16_t n = 0;
  while (v != 0 && v != -1) {
    v >>= 1;
    ++n;
  }
  return n;
}

void size_grid() {
  // Unsigned subtraction wraps where the signed difference could overflow. When nothing was
  // placed, the starting bounds give a difference of 1, which leads to the smallest cell below.
  const int32_t dx = s32(ds_rd32(at(KV_WORLD_HIGH, 0)) - ds_rd32(at(KV_WORLD_LOW, 0)));
  const int32_t dy = s32(ds_rd32(at(KV_WORLD_HIGH, 4)) - ds_rd32(at(KV_WORLD_LOW, 4)));
  const int32_t m = dx > dy ? dx : dy;
  // If m / GRID_CELL_DIVISOR is 100, n is 50, which takes 6 halvings. The shift is then 7, half a
  // cell is 64 and a cell is 128, the first power of two above 100. With n = 0 the defaults give a
  // cell of 2.
  const int32_t n = (m / GRID_CELL_DIVISOR) >> 1;
  int16_t k = 1;
  uint32_t half = 1;
  if (n != 0 && n != -1) {
    const int16_t bits = halvings_to_zero(n);
    k = static_cast<int16_t>(bits + 1);
    half = uint32_t{1} << bits;
  }
  ds_wr16(KV_GRID_SHIFT, u16(k));
  ds_wr32(KV_GRID_HALF, half);
  const uint32_t cell = uint32_t{1} << k;
  // The origin lies one cell below the low bounds on the first two axes, so objects at the edge do
  // not fall into the outermost cell. The third axis gets no margin.
  ds_wr32(at(KV_GRID_ORIGIN, 0), ds_rd32(at(KV_WORLD_LOW, 0)) - cell);
  ds_wr32(at(KV_GRID_ORIGIN, 4), ds_rd32(at(KV_WORLD_LOW, 4)) - cell);
  ds_wr32(at(KV_GRID_ORIGIN, 8), ds_rd32(at(KV_WORLD_LOW, 8)));
}

// Fits the handler to the argument list of codeptr calls: the first word is the record's near
// offset. Without an argument nothing is placed and the result is 0.
uint32_t object_record_entry(const uint16_t* a, unsigned n) {
  return n < 1 ? 0 : u16(object_record_handler(a[0]));
}

}  // namespace

// ---- Routines -------------------------------------------------------------------

int16_t object_record_handler(uint16_t record) {
  // The record must lie in the data segment and be padded to a field group's length, because
  // place_group reads that far for field ids.
  const uint16_t id = ds_rd16(at(record, WOBJ_ID));
  if (id < GROUP_ID_FIRST) {
    place_static(record, static_cast<int16_t>(id));
    return 1;
  }
  return place_group(record, id);
}

// The counts are held in near memory and shared until wd3_close. While they are held, the path is
// not looked at, so a header must be closed before another area's can be opened.
uint16_t wd3_open(uint16_t path) {
  const uint16_t have = ds_rd16(KV_WORLD_HEADER);
  if (have != 0) return have;
  const uint16_t h = chunk_open(path);
  if (h == 0) assert_fail(AREA_MODULE, AREA_LINE_HEADER_OPEN, path);
  const ChunkBytes c = read_chunk(h, KV_HEADER_TAG);
  chunk_close(h);
  size_t counts_at = 0;
  or_fatal(header_fault(c, ds_text(path), &counts_at));
  const uint16_t b = mem_new(WORLD_HEADER_BYTES, 0, AREA_MODULE, AREA_LINE_HEADER_NEW);
  if (b == 0) assert_fail0(AREA_MODULE, AREA_LINE_HEADER_NEW);
  // header_fault has shown that WORLD_HEADER_BYTES bytes follow counts_at, so the index stays
  // inside the chunk.
  for (uint16_t i = 0; i < WORLD_HEADER_BYTES; ++i) ds_wr8(at(b, i), c.bytes[counts_at + i]);
  ds_wr16(KV_WORLD_HEADER, b);
  return b;
}

// May be called again after the block is gone; the zero pointer makes the call do nothing, and
// makes wd3_open read a file again.
void wd3_close() {
  const uint16_t b = ds_rd16(KV_WORLD_HEADER);
  if (b == 0) return;
  mem_delete(b, 0, AREA_MODULE, AREA_LINE_HEADER_DELETE);
  ds_wr16(KV_WORLD_HEADER, 0);
}

// Counts the ordinary groups that the mission day drops, from the pre-count chunk. A file that
// does not open, or has no such chunk, gives 0. A damaged chunk ends the program.
int16_t area_read_groups(uint16_t path) {
  const uint16_t h = chunk_open(path);
  if (h == 0) return 0;
  const ChunkBytes c = read_chunk(h, KV_PRECOUNT_TAG);
  chunk_close(h);
  if (!c.found) return 0;
  int16_t dropped = 0;
  // Records are measured as the object reader measures them and only
  // ordinary groups are dated, so that both count the same groups.
  or_fatal(walk_group_chunk(c, ds_text(path), "group chunk (pre-count)", [&](size_t p, uint16_t) {
    if (ordinary_group(le16(c.bytes, p + WOBJ_ID)) && date_state(c.bytes.data() + p + WOBJ_POS) == DATE_DROPPED)
      ++dropped;
  }));
  return dropped;
}

// Feeds the records to the handler in file order, first the numbered object chunks and then the
// group chunk; the object list gets the same order. area_load must have set the handler, the
// tables and the counters before this.
void wd3_read_objects(uint16_t path) {
  const uint16_t h = chunk_open(path);
  if (h == 0) assert_fail(AREA_MODULE, AREA_LINE_OBJECTS_OPEN, path);
  const far_ptr handler = ds_rd32(KV_RECORD_HANDLER);
  const uint16_t saved = dg_sp;
  // Room for a field group's record: an object chunk's 26 bytes are
  // followed by zeros.
  const uint16_t r = stk_alloc(FIELD_REC_SIZE);
  auto pass = [&](const uint8_t* rec, uint16_t len) {
    // The same stack buffer serves each record in turn, so it is rewritten to its full length and
    // no bytes of the previous record remain.
    for (uint16_t i = 0; i < FIELD_REC_SIZE; ++i) ds_wr8(at(r, i), i < len ? rec[i] : 0);
    codeptr_call(handler, r);
  };
  for (int d = 0; d < WORLD_OBJECT_CHUNKS; ++d) {
    ds_wr8(KV_OBJECT_TAG_DIGIT, static_cast<uint8_t>('0' + d));
    const ChunkBytes c = read_chunk(h, KV_OBJECT_TAG);
    for (size_t k = 0; k < c.bytes.size() / WOBJ_SIZE; ++k) pass(c.bytes.data() + k * WOBJ_SIZE, WOBJ_SIZE);
  }
  const ChunkBytes g = read_chunk(h, KV_GROUP_TAG);
  chunk_close(h);
  if (g.found)
    or_fatal(walk_group_chunk(g, ds_text(path), "group chunk", [&](size_t p, uint16_t len) {
      pass(g.bytes.data() + p, len);
    }));
  dg_sp = saved;
}

// Loads an area in a fixed order: counts, dating, check, tables, placing, then the steps that need
// the placed objects. It fills counts for the n attack positions and returns the far pointer to
// the ground-target copies, which is 0 when there are none.
uint32_t area_load(uint16_t name, uint16_t positions, uint16_t counts, int16_t n) {
  // The match records live in a stack block of fixed size, so the number of positions has to be
  // limited before anything is indexed by it.
  if (n < 0 || n > ATTACK_MAX) host_fatal("area_load: %d attack positions, at most %d", n, ATTACK_MAX);
  const uint16_t saved = dg_sp;
  // 1. The target file's name from the template and the area name.
  const uint16_t local = stk_alloc(NAME_BYTES);
  for (uint16_t i = 0; i < NAME_BYTES; ++i) ds_wr8(at(local, i), ds_rd8(at(KV_TARGET_TEMPLATE, i)));
  ds_wr8(at(local, NAME_TARGET_CHAR1), ds_rd8(at(name, NAME_AREA_CHAR1)));
  const uint8_t c2 = ds_rd8(at(name, NAME_AREA_CHAR2));
  // In a name with a single letter before the dot, the dot lands here; the zero ends the file name
  // at that point.
  ds_wr8(at(local, NAME_TARGET_CHAR2), c2 == '.' ? 0 : c2);
  for (int16_t j = 0; j < n; ++j) ds_wr16(at(counts, 2u * uint16_t(j)), 0);

  // 2-3. The header's counts.
  const uint16_t path = res_name(name, KV_KIND_WORLD);
  const std::string text = ds_text(path);
  const uint16_t header = wd3_open(path);
  uint32_t t = 0;
  for (uint16_t i = 0; i < WORLD_COUNTS; ++i) t += ds_rd16(at(header, 2u * i));
  const uint32_t w = uint32_t{ds_rd16(at(header, 2u * WORLD_COUNT_GROUPS))} + ds_rd16(at(header, 2u * WORLD_COUNT_FIELDS));
  // Here the call supplies the fatal text; list indices above 0x7FFF must not reach the 16-bit
  // variables set next.
  if (t > 0x7FFF) or_fatal(world_file_fault(path));
  // The list is laid out as statics, ordinary groups, then field groups. With t = 100 and w = 30,
  // of which 20 are ordinary, the groups run from 70 up to but not including 90; 5 dropped ones
  // bring the end to 85.
  ds_wr16(KV_FIRST_GROUP, u16(t - w));
  ds_wr16(KV_GROUPS_END, u16(t - w + ds_rd16(at(header, 2u * WORLD_COUNT_GROUPS))));

  // 4. Target lists and the groups that the date drops.
  target_load(local);
  const auto dropped = static_cast<uint16_t>(area_read_groups(path));
  ds_wr16(KV_GROUPS_END, u16(ds_rd16(KV_GROUPS_END) - dropped));
  // The last point at which a bad file can be refused before memory is taken. It dates groups, so
  // it has to follow target_load.
  or_fatal(world_file_fault(path));

  // 5. The tables.
  ds_wr32(KV_STATIC_TABLE, far_block((t - w) * SI_SIZE, text, "static table"));
  ds_wr32(KV_GROUP_TABLE, far_block((w - dropped) * GE_SIZE, text, "group table"));
  ds_wr32(KV_OBJ_LIST, far_block((t - dropped) * 4, text, "object list"));
  ds_wr32(KV_DEPTH_BLOCK, far_block(DEPTH_BLOCK_BYTES, text, "depth list"));
  ds_wr16(KV_DEPTH_COUNT, 0);
  ds_wr16(KV_OBJ_COUNT, 0);
  ds_wr16(KV_STATICS_PLACED, 0);
  ds_wr16(KV_GROUPS_PLACED, 0);
  ds_wr16(KV_FIRST_LAYER0, NONE);
  ds_wr16(KV_FIRST_CLASS1, NONE);
  for (uint16_t a = 0; a < 3; ++a) {
    ds_wr32(at(KV_WORLD_LOW, 4 * a), BOUND_LOW_START);
    ds_wr32(at(KV_WORLD_HIGH, 4 * a), BOUND_HIGH_START);
  }

  // 6. The handler and the attack positions.
  ds_wr32(KV_RECORD_HANDLER, codeptr_far(KV_RECORD_HANDLER_STUB));
  // KV_MATCHES points into this stack frame, so the records are valid until dg_sp is restored at
  // the end; ground_targets must run before that.
  const uint16_t matches = stk_alloc(MATCH_BLOCK);
  for (uint16_t i = 0; i < MATCH_BLOCK; ++i) ds_wr8(at(matches, i), 0);
  ds_wr16(KV_MATCHES, matches);
  ds_wr16(KV_ATTACK_POSITIONS, positions);
  ds_wr16(KV_ATTACK_COUNT, u16(n));
  ds_wr16(KV_GT_COUNT, 0);

  // 7-9. Objects, the kinds of undated groups, the target lists' memory.
  wd3_read_objects(path);
  // This needs the complete set of groups, because the nearest one with a draw type may come later
  // in the file.
  nearest_kind_fill();
  // The target lists are kept up to here because place_group still dates groups while the objects
  // are read.
  target_free();
  // Without a static of layer 0, the index falls to the first group, the entry just after the
  // statics.
  if (ds_rd16(KV_FIRST_LAYER0) == NONE) ds_wr16(KV_FIRST_LAYER0, ds_rd16(KV_FIRST_GROUP));

  // 10-11. Ground targets; the scene's sizes; the header block.
  ground_targets(counts, n, text);
  ds_wr16(KV_DEPTH_CAPACITY, u16(DEPTH_CAPACITY));
  ds_wr16(KV_DEPTH_RESERVE, u16(DEPTH_RESERVE));
  // Dropping the header here makes the next area_load read its own file's counts.
  wd3_close();

  // 12-13. The grid, the visibility classes.
  size_grid();
  flt_load(res_name(name, KV_KIND_DETAIL));
  flt_set_detail(AREA_DETAIL);
  ds_wr16(KV_REBUILD_DIST, u16(REBUILD_DIST));
  dg_sp = saved;
  return ds_rd32(KV_GT_COPIES);
}

// Clears the state bytes of the placed ordinary groups and leaves the tables allocated. It has to
// come before area_free2, after which no group can be found.
void area_free() {
  const uint16_t first = ds_rd16(KV_FIRST_GROUP), end = ds_rd16(KV_GROUPS_END);
  for (uint16_t i = first; i < end; ++i) {
    const far_ptr g = placed_group(i);
    if (g == 0) continue;
    const uint32_t lin = far_lin(g);
    for (uint16_t b = 0; b < GE_STATE_BYTES; ++b) lin_wr8(lin + GE_STATE + b, 0);
  }
}

// Releases the far tables of area_load and ground_targets. Pointers and counts go to zero
// together, so placed_group finds nothing afterwards.
void area_free2() {
  for (const uint16_t var :
       {KV_STATIC_TABLE, KV_GROUP_TABLE, KV_OBJ_LIST, KV_DEPTH_BLOCK, KV_GT_REFS, KV_GT_COPIES, KV_GT_PTRS}) {
    mem_far_delete(ds_rd32(var));
    ds_wr32(var, 0);
  }
  ds_wr16(KV_DEPTH_COUNT, 0);
  ds_wr16(KV_OBJ_COUNT, 0);
  ds_wr16(KV_GROUPS_PLACED, 0);
  ds_wr16(KV_STATICS_PLACED, 0);
}

namespace {

// The initialiser runs for its side effect before main. wd3_read_objects reaches the handler
// through a code pointer, so the routine must be registered before an area is loaded.
[[maybe_unused]] const bool world_load_codeptrs = [] {
  codeptr_register(PROG_KV, KV_RECORD_HANDLER_FN, object_record_entry);
  return true;
}();

}  // namespace
