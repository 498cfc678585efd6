// Element pools: fixed-size elements in one block, each on one of two
// doubly linked lists (free, used), for the flight program's planes,
// ships, ordnance, effects and sound-effect tokens. The 14-byte header
// lies in the flight program's data segment; the storage lies there too
// (near pools, handles are near offsets) or in a block of DOS memory (far
// pools, handles are far pointers). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// `elem_pool`, the header.
inline constexpr uint16_t POOL_FREE_COUNT = 0;  // i16
inline constexpr uint16_t POOL_USED_COUNT = 2;  // i16
inline constexpr uint16_t POOL_ELEM_SIZE = 4;   // u16: bytes of user data, even
inline constexpr uint16_t POOL_SEG = 6;         // u16: segment of the storage
inline constexpr uint16_t POOL_STORAGE = 8;     // u16: offset of the storage in it
inline constexpr uint16_t POOL_FREE_HEAD = 10;  // u16: first free element, FFFFh none
inline constexpr uint16_t POOL_USED_HEAD = 12;  // u16: first used element (newest), FFFFh none
inline constexpr uint16_t POOL_HEADER_SIZE = 14;
static_assert(POOL_USED_HEAD + 2 == POOL_HEADER_SIZE);

// The link before each element's user data: offsets of elements in the
// storage segment.
inline constexpr uint16_t POOL_LINK_NEXT = 0;  // u16
inline constexpr uint16_t POOL_LINK_PREV = 2;  // u16
inline constexpr uint16_t POOL_LINK_SIZE = 4;
static_assert(POOL_LINK_PREV + 2 == POOL_LINK_SIZE);
inline constexpr uint16_t POOL_NONE = 0xFFFF;

// Fills the header and chains the n elements onto the free list in
// storage order; the used list empty.
void pool_init(uint16_t header, uint16_t storage_off, uint16_t storage_seg, uint16_t n, uint16_t even_size);

// A far pool: header from the near heap, n x (even size + 4) zeroed bytes
// of DOS memory. 0 when either allocation fails or when that byte count
// passes FFFFh (the DOS program formed it in 16 bits and would have handed
// out a short block); nothing is left allocated then.
uint16_t kv_pool_create(uint16_t n, uint16_t size);
// The same with the storage from the near heap.
uint16_t pool_create_near(uint16_t n, uint16_t size);
void pool_destroy(uint16_t header);
void pool_destroy_near(uint16_t header);

// The first free element moved to the front of the used list; its handle,
// or 0 when the free count is 0. The _zero forms clear the user data.
far_ptr pool_alloc_zero(uint16_t header);
far_ptr kv_pool_alloc_3546(uint16_t header);
far_ptr pool_alloc2(uint16_t header);
uint16_t pool_alloc_zero_near(uint16_t header);

// An element back to the front of the free list. The far form takes any
// far pointer to the user part (its offset is renormalised to the storage
// segment); pool_free2 takes the offset in the storage segment. Debug
// builds stop when the handle is not on the used list.
void kv_pool_free_3546(uint16_t header, far_ptr handle);
void pool_free2(uint16_t header, uint16_t handle);

// The used element after the given one (newest first), the first for 0,
// 0 after the last.
far_ptr pool_next(uint16_t header, far_ptr handle);
uint16_t pool_next_near(uint16_t header, uint16_t handle);

int16_t pool_field0(uint16_t header);  // the free count
int16_t pool_misc(uint16_t header);    // the used count
