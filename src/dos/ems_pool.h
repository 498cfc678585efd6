// The flight program's EMS-backed pools: four pools, each one EMS handle
// that grows and shrinks with its entries (up to 32, placed one after
// another in 16-byte steps), and the helpers that map a pool into the page
// frame and give a far pointer to an entry. The records live at fixed
// offsets of the flight program's data segment. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Pool record p at KV_POOLS + POOL_REC_BYTES p.
inline constexpr uint16_t KV_POOLS = 0x615C;
inline constexpr int POOL_COUNT = 4;
inline constexpr int POOL_ENTRIES = 32;
inline constexpr uint16_t POOL_HANDLE = 0;      // u16 EMS handle, 0 = none
inline constexpr uint16_t POOL_CAPACITY = 2;    // i32 bytes, a multiple of POOL_GRAIN
inline constexpr uint16_t POOL_USED = 6;        // i32 bytes
inline constexpr uint16_t POOL_BITS = 10;       // u32, bit i - 1 set while entry i lives
inline constexpr uint16_t POOL_ENTRY_OFS = 12;  // + 2i: u16 entry i's offset in paragraphs (i = 1..32)
inline constexpr uint16_t POOL_ENTRY_SIZE = 76; // + 2i: u16 entry i's size in bytes
inline constexpr uint16_t POOL_REC_BYTES = 142;
static_assert(POOL_ENTRY_OFS + 2 * POOL_ENTRIES + 2 == POOL_ENTRY_SIZE + 2);
static_assert(POOL_ENTRY_SIZE + 2 * POOL_ENTRIES + 2 == POOL_REC_BYTES);
static_assert(KV_POOLS + POOL_COUNT * POOL_REC_BYTES <= 0x10000);

inline constexpr uint32_t POOL_GRAIN = 0x4000;  // capacity step: one EMS page
inline constexpr uint16_t POOL_ENTRY_ALIGN = 16;

// The pool that pool_map left mapped (i16, -1 = none) and the frame
// pointer it got (offset, then segment).
inline constexpr uint16_t KV_POOL_MAPPED = 0x207E;
inline constexpr uint16_t KV_POOL_FRAME = 0x6158;
static_assert(KV_POOL_FRAME + 4 == KV_POOLS);

// The page frame's linear range, read by pool_peek from the board, and
// the end of the addressable memory.
inline constexpr uint32_t POOL_PEEK_FRAME_END = 0xF0000;
inline constexpr uint32_t POOL_PEEK_LIMIT = 0x110000;
static_assert(POOL_PEEK_LIMIT == MEM_SIZE);

// pool_entry_id: pool in the high byte, entry 1..32 in the low byte.
inline constexpr uint16_t pool_entry_id(int pool, int entry) {
  return static_cast<uint16_t>((pool << 8) | entry);
}

// A new entry of bytes (rounded up to 16, in 16 bits) in the pool: its id,
// or 0 when all 32 entries live, EMS refuses the room or the pool number
// is not 0..3 (the pool then as it was). The entry goes after the end of
// every live entry.
uint16_t kv_pool_alloc_1d32(int16_t pool, uint16_t bytes);
// Frees an entry. The pool's used count drops to the end of its highest
// live entry; when that gives bytes back, the handle shrinks to them or,
// at 0, is released. An id outside the pools does nothing.
void kv_pool_free_1d32(uint16_t id);
// The entry as (frame segment + entry offset):0000, mapping the pool's
// first four pages without saving the mapping unless this pool is the one
// mapped last; 0 for an id outside the pools.
far_ptr pool_map(uint16_t id);
// The same after lib_ems_map (pool handle, 0), which saves the previous
// mapping; pool_unmap puts it back. The mapped-pool word stays.
far_ptr pool_map_save(uint16_t id);
void pool_unmap(uint16_t id);
// The size in bytes of a live entry (its 16-byte rounding included); 0 for
// an id outside the pools or an entry that does not live.
uint16_t pool_entry_size(uint16_t id);
// Copies n bytes at a far address into a host buffer: a range inside the
// page frame from the id's pool on the board (at the address's offset in
// the frame; 0 without a handle), a range ending beyond POOL_PEEK_LIMIT
// gives 0, anything else from the emulated memory. 1 on success.
int pool_peek(uint16_t id, far_ptr addr, void* buffer, uint32_t n);
// Zeroes the four pool records.
void emm_pools_clear();
