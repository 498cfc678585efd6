// Shape lookup, the header accessors and the flat directory.
#include "world/shape_access.h"

#include "core/prog.h"
#include "dos/ems_pool.h"
#include "dos/far_heap.h"
#include "world/r3d_assert.h"
#include "world/r3d_state.h"
#include "world/shape_table.h"

namespace {

// Finds a shape's far pointer by id and reads or writes header fields through it. sa_entry_of
// serves every lookup: it uses the flat directory once shape_cache_build has stored one, and
// otherwise walks the table slots. The header accessors go through sha_need, which ends in
// r3d_fail for an id without a shape, while shape_ptr and shape_set_ptr tolerate one.
bool is_kv() { return prog_current_id() != PROG_LM; }

uint16_t slot_word(int16_t i, uint16_t field) { return ds_rd16(static_cast<uint16_t>(ts_slot(i) + field)); }

void note_table(uint16_t i) { lin_wr16(r3d_state() + R3D_SHAPE_TABLE, i); }

// The far address of a slot's table, its pool mapped when it lies in one.
far_ptr table_of(int16_t i) {
  const uint16_t seg = slot_word(i, TSLOT_SEG), off = slot_word(i, TSLOT_OFF);
  // In the flight program a segment of 0 marks a pooled table, and the offset word then holds the
  // pool's handle.
  if (seg == 0 && is_kv()) return pool_map(off);
  return make_far(seg, off);
}

// The id's entry in the directory (when it covers the id) or in its
// table's offset table, pools mapped as the lookup needs; 0 past all.
far_ptr sa_entry_of(int16_t id, bool note) {
  const ts_vars& v = ts_vars_now();
  const far_ptr dir = ds_rd32(v.dir);
  const auto uid = static_cast<uint16_t>(id);
  if (dir != 0 && uid < ds_rd16(v.dir_count)) {
    if (is_kv()) {
      const uint8_t i = lin_rd8(far_lin(ds_rd32(v.table_index)) + uid);
      if (note) note_table(i);
      // The directory entry points into the pool, so the pool has to be mapped before the caller
      // follows it.
      if (slot_word(static_cast<int16_t>(i), TSLOT_SEG) == 0) pool_map(slot_word(static_cast<int16_t>(i), TSLOT_OFF));
    }
    // The address is normalised because entries can lie beyond 64 KiB: id 20000 is 80000 bytes in,
    // more than a 16-bit offset can hold.
    const uint32_t lin = far_lin(dir) + 4u * uid;
    return make_far(static_cast<uint16_t>(lin >> 4), static_cast<uint16_t>(lin & 15));
  }
  // Ids run on from slot to slot, so each slot passed takes its count off. With counts 10 and 5,
  // id 12 leaves 2 in slot 1, whose entry is 8 bytes into the offset table. Slots with a count of
  // 0 or less hold no ids.
  uint16_t rest = uid;
  const auto n = static_cast<int16_t>(ds_rd16(v.slot_count));
  for (int16_t i = 0; i < n; ++i) {
    const auto c = static_cast<int16_t>(slot_word(i, TSLOT_COUNT));
    if (c > 0 && rest < static_cast<uint16_t>(c)) {
      if (note) note_table(static_cast<uint16_t>(i));
      const far_ptr t = table_of(i);
      return make_far(far_seg(t), static_cast<uint16_t>(far_off(t) + 4u * rest));
    }
    if (c > 0) rest = static_cast<uint16_t>(rest - c);
  }
  return 0;
}

far_ptr sha_need(int16_t id, const r3d_fail_row& row) {
  const far_ptr p = shape_ptr(id);
  if (p == 0) r3d_fail(row);
  return p;
}
far_ptr field(far_ptr p, uint16_t off) { return make_far(far_seg(p), static_cast<uint16_t>(far_off(p) + off)); }

}  // namespace

far_ptr shape_ptr(int16_t id) {
  const far_ptr e = sa_entry_of(id, true);
  return e == 0 ? 0 : far_rd32(e);
}

// Leaves the renderer's note of the current table alone. While the directory covers the id, only
// the directory entry changes and the table's own offset table keeps the old pointer, so the
// replacement is gone after shape_cache_free.
void shape_set_ptr(int16_t id, far_ptr p) {
  const far_ptr e = sa_entry_of(id, false);
  if (e != 0) far_wr32(e, p);
}

uint8_t shape_flags(int16_t id) { return far_rd8(field(sha_need(id, R3D_FAIL_FLAGS), SHAPE_FLAGS)); }
uint8_t shape_class(int16_t id) { return far_rd8(field(sha_need(id, R3D_FAIL_CLASS), SHAPE_CLASS)); }
void shape_set_class(int16_t id, uint8_t v) { far_wr8(field(sha_need(id, R3D_FAIL_SET_CLASS), SHAPE_CLASS), v); }
uint8_t shape_subclass(int16_t id) { return far_rd8(field(sha_need(id, R3D_FAIL_SUBCLASS), SHAPE_SUBCLASS)); }
uint8_t shape_shift(int16_t id) { return far_rd8(field(sha_need(id, R3D_FAIL_SHIFT), SHAPE_SHIFT)); }
uint16_t shape_nslots(int16_t id) { return far_rd16(field(sha_need(id, R3D_FAIL_NSLOTS), SHAPE_NSLOTS)); }

uint8_t shape_nvariants(int16_t id, int16_t slot) {
  const far_ptr p = sha_need(id, R3D_FAIL_NVARIANTS_ID);
  if (slot < 0 || static_cast<uint16_t>(slot) >= far_rd16(field(p, SHAPE_NSLOTS))) r3d_fail(R3D_FAIL_NVARIANTS_SLOT);
  // The header holds the counts as an offset within the shape's own segment, one byte per slot.
  const uint16_t counts = far_rd16(field(p, SHAPE_VARCOUNTS));
  return fp_rd8(far_seg(p), static_cast<uint16_t>(counts + slot));
}

int16_t shape_radius(int16_t id) {
  return static_cast<int16_t>(far_rd16(field(sha_need(id, R3D_FAIL_RADIUS), SHAPE_RADIUS)));
}
void shape_set_radius(int16_t id, int16_t v) {
  far_wr16(field(sha_need(id, R3D_FAIL_SET_RADIUS), SHAPE_RADIUS), static_cast<uint16_t>(v));
}

int32_t shape_radius_world(int16_t id) {
  const far_ptr p = sha_need(id, R3D_FAIL_RADIUS_WORLD);
  const uint8_t shift = far_rd8(field(p, SHAPE_SHIFT));
  const auto r = static_cast<int16_t>(far_rd16(field(p, SHAPE_RADIUS)));
  // C++ leaves a shift by 32 or more undefined for a 32-bit value.
  if (shift >= 32) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(r)) << shift);
}

void shape_box(int16_t id, uint16_t min, uint16_t max) {
  const far_ptr p = sha_need(id, R3D_FAIL_BOX);
  for (uint16_t k = 0; k < 6; k += 2) {
    if (min != 0) ds_wr16(static_cast<uint16_t>(min + k), far_rd16(field(p, static_cast<uint16_t>(SHAPE_BOX_MIN + k))));
    if (max != 0) ds_wr16(static_cast<uint16_t>(max + k), far_rd16(field(p, static_cast<uint16_t>(SHAPE_BOX_MAX + k))));
  }
}

int16_t shape_count() {
  const ts_vars& v = ts_vars_now();
  if (ds_rd32(v.dir) != 0) return static_cast<int16_t>(ds_rd16(v.dir_count));
  uint16_t sum = 0;
  const auto n = static_cast<int16_t>(ds_rd16(v.slot_count));
  for (int16_t i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + slot_word(i, TSLOT_COUNT));
  return static_cast<int16_t>(sum);
}

// Fills the directory through shape_ptr, which must still walk the tables at that point. The
// directory's address is therefore stored only at the end, when every entry is valid. If either
// allocation fails, both pointers become 0 and lookups go on walking the slots.
void shape_cache_build() {
  const ts_vars& v = ts_vars_now();
  const auto n = static_cast<int16_t>(ds_rd16(v.slot_count));
  uint16_t total = 0;
  for (int16_t i = 0; i < n; ++i) total = static_cast<uint16_t>(total + slot_word(i, TSLOT_COUNT));
  ds_wr16(v.dir_count, total);
  far_ptr dir = dos_alloc(4u * total, 0, 0);
  far_ptr index = 0;
  if (dir != 0) {
    for (uint16_t k = 0; k < total; ++k) lin_wr32(far_lin(dir) + 4u * k, shape_ptr(static_cast<int16_t>(k)));
    index = dos_alloc(total, 0, 0);
    if (index == 0) {
      dos_free(dir);
      dir = 0;
    } else {
      uint32_t at = far_lin(index);
      for (int16_t i = 0; i < n; ++i)
        for (auto c = static_cast<int16_t>(slot_word(i, TSLOT_COUNT)); c > 0; --c) lin_wr8(at++, static_cast<uint8_t>(i));
    }
  }
  ds_wr32(v.dir, dir);
  ds_wr32(v.table_index, index);
}

// Clearing both pointers sends later lookups back to the slot walk.
void shape_cache_free() {
  const ts_vars& v = ts_vars_now();
  if (ds_rd32(v.dir) != 0) dos_free(ds_rd32(v.dir));
  if (ds_rd32(v.table_index) != 0) dos_free(ds_rd32(v.table_index));
  ds_wr32(v.dir, 0);
  ds_wr32(v.table_index, 0);
}
