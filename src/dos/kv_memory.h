// The flight program's memory helpers (its module mem.c): near blocks with
// the allocation-log guard, far blocks of DOS memory, and the mission
// arena, a block of the near heap filled from its bottom (and, unused,
// from its top). All sizes and pointers are 16-bit near values unless a
// name says far. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// Variables of the flight program's data segment.
inline constexpr uint16_t KV_MEM_LOG_SWITCH = 0x1F44;  // u16: the allocation log; must stay 0
inline constexpr uint16_t KV_ARENA_BASE = 0x1FDA;      // u16: near offset of the arena block
inline constexpr uint16_t KV_ARENA_SIZE = 0x1FDC;      // u16: bytes
inline constexpr uint16_t KV_ARENA_BOTTOM = 0x1FDE;    // u16: bytes taken from the bottom
inline constexpr uint16_t KV_ARENA_TOP = 0x1FE0;       // u16: start of what the top end took
// mem_delete's assertion line for a null block.
inline constexpr uint16_t MEM_DELETE_NULL_LINE = 104;

// A zeroed near block of n bytes (0 taken as 1); 0 for FFFFh or when the
// block would reach the stack reserve. module and line name the caller for
// its own failure report.
uint16_t mem_new(uint16_t n, uint16_t flag, far_ptr module, uint16_t line);
// Frees a near block; 0 stops the program with the assertion report of
// the caller's module at line 104.
void mem_delete(uint16_t p, uint16_t flag, far_ptr module, uint16_t line);
// A zeroed block of n bytes of DOS memory as seg:0000, 0 when none is free;
// n = FFFFFFFFh returns the largest free size instead (nothing zeroed).
far_ptr mem_far_new(uint32_t n, uint16_t flags);
// Frees such a block; 0 is ignored.
void mem_far_delete(far_ptr p);

// The mission arena: one near block of n bytes rounded up to even, nothing
// taken.
void arena_init(uint16_t n);
// Frees the block; the arena is empty (top FFFFh).
void arena_done();
// base + bottom, the bottom raised by n rounded up to even; the bytes are
// zeroed. No check against the top (the arena is sized for a mission).
// arena_alloc(0) is the current fill point, a mark.
uint16_t arena_alloc(uint16_t n);
// The bottom set back to a mark.
void arena_release(uint16_t p);

// Routines of the module that nothing calls: a zeroing allocation as
// mem_new without the log check, a plain free, and the log file's removal
// (stops: the allocation log is not modelled).
uint16_t mem_calloc(uint16_t n);
void mem_free_raw(uint16_t p);
[[noreturn]] void mem_log_reset();
// The top end of the arena: taken downward from the top; the top set back
// to a mark; the bottom emptied; the top emptied.
uint16_t arena_alloc_top(uint16_t n);
void arena_release_top(uint16_t p);
void kv_arena_reset_24d3();
void arena_reset_top();
