// The near heap of the DOS programs' C library (the malloc family).
//
// The heap lives in the running program's data segment between its static
// data and the software stack, in the library's own block format, so that
// blocks of the DOS code and of these routines mix freely. Its state is the
// program's variables __first, __last and __rover (through the layout
// table), the break word and errno at fixed offsets; pointers are 16-bit
// data-segment offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// The break, a fixed data-segment offset of the library in every program:
// the first byte above the last block.
inline constexpr uint16_t HEAP_BRK_OFF = 0x009C;
inline constexpr uint16_t HEAP_ENOMEM = 8;  // errno (DS_ERRNO): not enough memory

// A block at an even offset. The header is size and prev; the ring links
// exist only in a free block, where the user data would be.
struct dos_heap_block {
  uint16_t size;       // bytes including the header; bit 0 set while in use
  uint16_t prev;       // the physically preceding block (not set for the first)
  uint16_t prev_free;  // free ring, previous member
  uint16_t next_free;  // free ring, next member
};
static_assert(sizeof(dos_heap_block) == 8);
inline constexpr uint16_t HEAP_HDR = offsetof(dos_heap_block, prev_free);  // 4: data starts here
inline constexpr uint16_t HEAP_MIN_BLOCK = sizeof(dos_heap_block);
inline constexpr uint16_t HEAP_OFF_PREV = offsetof(dos_heap_block, prev);
inline constexpr uint16_t HEAP_OFF_PREV_FREE = offsetof(dos_heap_block, prev_free);
inline constexpr uint16_t HEAP_OFF_NEXT_FREE = offsetof(dos_heap_block, next_free);
inline constexpr uint16_t HEAP_USED = 1;
inline constexpr uint16_t HEAP_MAX_REQUEST = 65530;
// Room kept between the break and the software stack.
inline constexpr uint16_t HEAP_STACK_GAP = 512;

// A near pointer (block + 4), or 0 when n is 0 or above 65530, or when no
// room is left (errno = 8).
uint16_t rtl_malloc(uint16_t n);
// A zeroed block of count x size bytes; 0 when the full product is 0 or
// above 65530.
uint16_t rtl_calloc(uint16_t count, uint16_t size);
// p below 4 (null) is ignored.
void rtl_free(uint16_t p);
uint16_t rtl_realloc(uint16_t p, uint16_t n);
// Set the break: 0, or -1 with errno = 8.
int16_t rtl_brk(uint16_t addr);
int16_t rtl___brk(uint16_t addr);
// Move the break: the old break, or FFFFh (-1) with errno = 8.
uint16_t rtl_sbrk(int16_t incr);
uint16_t rtl___sbrk(int32_t incr);
// The release step and the removal from the free ring.
void free_inner(uint16_t block);
void free_unlink(uint16_t block);
