// The flight program's EMS-backed pools over its EMS library.
#include "dos/ems_pool.h"

#include <algorithm>
#include <cstring>

#include "core/ems.h"
#include "dos/ems_lib.h"

namespace {

// Carves blocks out of one EMS handle per pool and names each by an id of pool and entry number. A
// pool's record in the data segment holds its handle, a bit per live entry, the used and reserved
// bytes, and each entry's offset and size. Allocation appends at the used mark and grows the
// handle when needed; freeing lowers the mark and shrinks or releases the handle. The mapping
// calls turn an id into a far pointer into the page frame.
uint16_t ep_rec(int pool) { return static_cast<uint16_t>(KV_POOLS + POOL_REC_BYTES * pool); }
uint16_t ep_field(int pool, uint16_t f) { return static_cast<uint16_t>(ep_rec(pool) + f); }

uint16_t handle_of(int pool) { return ds_rd16(ep_field(pool, POOL_HANDLE)); }
uint32_t ep_rd32(int pool, uint16_t f) { return ds_rd32(ep_field(pool, f)); }
void wr32(int pool, uint16_t f, uint32_t v) { ds_wr32(ep_field(pool, f), v); }

uint16_t entry_ofs_off(int pool, int entry) { return ep_field(pool, static_cast<uint16_t>(POOL_ENTRY_OFS + 2 * entry)); }
uint16_t entry_size_off(int pool, int entry) {
  return ep_field(pool, static_cast<uint16_t>(POOL_ENTRY_SIZE + 2 * entry));
}

uint32_t round_grain(uint32_t bytes) { return (bytes + POOL_GRAIN - 1) / POOL_GRAIN * POOL_GRAIN; }

int pool_of(uint16_t id) { return id >> 8; }
int ep_entry_of(uint16_t id) { return id & 0xFF; }
bool valid_pool(int pool) { return pool >= 0 && pool < POOL_COUNT; }
// Entries count from 1, so id 0 is never valid and can stand for a failed allocation.
bool valid_id(uint16_t id) {
  return valid_pool(pool_of(id)) && ep_entry_of(id) >= 1 && ep_entry_of(id) <= POOL_ENTRIES;
}

// pool_map's memory of the mapped pool is forgotten when that pool changes.
void forget_if_mapped(int pool) {
  // The stored FFFFh reads as -1 here, which equals no pool number.
  if (static_cast<int16_t>(ds_rd16(KV_POOL_MAPPED)) == pool) ds_wr16(KV_POOL_MAPPED, 0xFFFF);
}

far_ptr entry_ptr(uint16_t frame_seg, uint16_t id) {
  // Offsets are kept in 16-byte paragraphs and can be added to the segment: frame E000h with
  // offset 40h gives E040:0000, 400h bytes in.
  return make_far(static_cast<uint16_t>(frame_seg + ds_rd16(entry_ofs_off(pool_of(id), ep_entry_of(id)))), 0);
}

// The end of the highest live entry: where the next entry may start
// without lying over a live one.
uint32_t live_end(int pool) {
  const uint32_t bits = ep_rd32(pool, POOL_BITS);
  uint32_t end = 0;
  for (int i = 1; i <= POOL_ENTRIES; ++i)
    if (bits & (1u << (i - 1)))
      end = std::max(end, uint32_t{ds_rd16(entry_ofs_off(pool, i))} * 16 + ds_rd16(entry_size_off(pool, i)));
  return end;
}

}  // namespace

uint16_t kv_pool_alloc_1d32(int16_t pool, uint16_t bytes) {
  if (!valid_pool(pool)) return 0;
  // The handle may be resized or first created below, so the next pool_map has to map again.
  forget_if_mapped(pool);
  const uint16_t size = static_cast<uint16_t>((bytes + POOL_ENTRY_ALIGN - 1) & ~(POOL_ENTRY_ALIGN - 1));
  const uint32_t bits = ep_rd32(pool, POOL_BITS);
  // Must precede the search for a clear bit, which would otherwise run past bit 31.
  if (bits == 0xFFFFFFFFu) return 0;
  int entry = 1;
  while (bits & (1u << (entry - 1))) ++entry;
  const uint32_t used = ep_rd32(pool, POOL_USED);
  const uint32_t need = used + size;
  // EMS is grown before the entry, its bit and the used mark are written, so a refusal leaves them
  // as they were.
  if (need > ep_rd32(pool, POOL_CAPACITY)) {
    const uint16_t handle = handle_of(pool);
    if (handle != 0) {
      if (lib_ems_realloc(handle, need) == 0) return 0;
    } else {
      const uint16_t fresh = lib_ems_alloc(need);
      if (fresh == 0) return 0;
      ds_wr16(ep_field(pool, POOL_HANDLE), fresh);
    }
    wr32(pool, POOL_CAPACITY, round_grain(need));
  }
  ds_wr16(entry_ofs_off(pool, entry), static_cast<uint16_t>(used / 16));
  ds_wr16(entry_size_off(pool, entry), size);
  wr32(pool, POOL_BITS, bits | (1u << (entry - 1)));
  wr32(pool, POOL_USED, need);
  return pool_entry_id(pool, entry);
}

void kv_pool_free_1d32(uint16_t id) {
  if (!valid_id(id)) return;
  const int pool = pool_of(id);
  const int entry = ep_entry_of(id);
  forget_if_mapped(pool);
  // The bit has to go before live_end runs, or the freed entry would still count as live.
  wr32(pool, POOL_BITS, ep_rd32(pool, POOL_BITS) & ~(1u << (entry - 1)));
  ds_wr16(entry_size_off(pool, entry), 0);
  ds_wr16(entry_ofs_off(pool, entry), 0);
  // The bytes go back down to the end of the highest live entry. Freed in
  // the reverse order of their allocation, that is the freed entry's size;
  // in any other order the room of a lower freed entry stays counted until
  // the entries above it go, so that no later entry lies over a live one.
  const uint32_t used = live_end(pool);
  // With entries of 100h, 200h and 100h bytes, freeing the second leaves the mark at 400h and
  // returns here; freeing the third then drops it to 100h. A repeated free of the same id also
  // ends here.
  if (used >= ep_rd32(pool, POOL_USED)) return;
  wr32(pool, POOL_USED, used);
  const uint16_t handle = handle_of(pool);
  // With handle and capacity both 0, the next allocation takes a fresh handle.
  if (used == 0) {
    lib_ems_free(handle);
    wr32(pool, POOL_CAPACITY, 0);
    ds_wr16(ep_field(pool, POOL_HANDLE), 0);
  } else if (round_grain(used) != ep_rd32(pool, POOL_CAPACITY)) {
    lib_ems_realloc(handle, used);
    wr32(pool, POOL_CAPACITY, round_grain(used));
  }
}

far_ptr pool_map(uint16_t id) {
  if (!valid_id(id)) return 0;
  const int pool = pool_of(id);
  // Entries of one pool share a mapping, so moving between them needs no EMS call.
  if (static_cast<int16_t>(ds_rd16(KV_POOL_MAPPED)) != pool) {
    ds_wr16(KV_POOL_MAPPED, static_cast<uint16_t>(pool));
    ds_wr32(KV_POOL_FRAME, lib_ems_map_nosave(handle_of(pool)));
  }
  return entry_ptr(ds_rd16(static_cast<uint16_t>(KV_POOL_FRAME + 2)), id);
}

// Leaves KV_POOL_MAPPED alone, since pool_unmap brings the earlier mapping back; call it before
// the next pool_map.
far_ptr pool_map_save(uint16_t id) {
  if (!valid_id(id)) return 0;
  return entry_ptr(far_seg(lib_ems_map(handle_of(pool_of(id)), 0)), id);
}

uint16_t pool_entry_size(uint16_t id) {
  if (!valid_id(id) || (ep_rd32(pool_of(id), POOL_BITS) & (1u << (ep_entry_of(id) - 1))) == 0) return 0;
  return ds_rd16(entry_size_off(pool_of(id), ep_entry_of(id)));
}

void pool_unmap(uint16_t id) {
  if (!valid_id(id)) return;
  lib_ems_restore_map(handle_of(pool_of(id)));
}

int pool_peek(uint16_t id, far_ptr addr, void* buffer, uint32_t n) {
  const uint32_t lin = far_lin(addr);
  // Summed in 64 bits so that a large n cannot wrap below the limits.
  const uint64_t end = uint64_t{lin} + n;
  if (lin >= EMS_FRAME_LIN && end <= POOL_PEEK_FRAME_END) {
    const uint16_t handle = valid_pool(pool_of(id)) ? handle_of(pool_of(id)) : 0;
    if (handle == 0) return 0;
    // Reads from the pool's handle instead of the frame, taking the distance from the frame start
    // as the offset in the handle.
    return ems_peek(handle, lin - EMS_FRAME_LIN, buffer, n) ? 1 : 0;
  }
  if (end > POOL_PEEK_LIMIT) return 0;
  if (n != 0) std::memcpy(buffer, mem_range(lin, n), n);
  return 1;
}

// Zeroes the records and nothing else: EMS handles noted in them are not released, and
// KV_POOL_MAPPED keeps its value.
void emm_pools_clear() {
  for (int p = 0; p < POOL_COUNT; ++p)
    for (uint16_t b = 0; b < POOL_REC_BYTES; ++b) ds_wr8(ep_field(p, b), 0);
}
