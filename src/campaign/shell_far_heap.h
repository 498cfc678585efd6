// The mission shell's far heap: blocks of up to 16 bytes from up to ten
// pools of 256 cells of 16 bytes, larger ones straight from the DOS arena.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr uint16_t LM_POOL_FREE = 0x4F6E;   // i16 per pool: free cells
inline constexpr uint16_t LM_POOL_BLOCK = 0x4F82;  // far pointer per pool: its block, 0 = unused
inline constexpr uint16_t LM_POOL_HEAD = 0x4FAA;   // far pointer per pool: first free cell
inline constexpr int LM_POOL_COUNT = 10;
inline constexpr uint16_t LM_POOL_CELL_BYTES = 16;
inline constexpr uint16_t LM_POOL_CELLS = 256;
inline constexpr uint16_t LM_POOL_BLOCK_BYTES = LM_POOL_CELL_BYTES * LM_POOL_CELLS;

far_ptr far_alloc(uint32_t length);
void far_free(far_ptr p);
far_ptr lm_pool_create(uint16_t cell_size, uint16_t count);
