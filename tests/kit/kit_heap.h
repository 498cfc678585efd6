// Kit for the run-time library's heaps and string functions: a synthetic
// program with a compact layout and room for a near heap, the character
// class table, and an independent reader of the near heap's blocks that
// checks the heap format's invariants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_prog.h"

namespace kit {

// Where the compact layout puts the character class table _ctype_1 (its
// EOF entry at 03FFh, the characters from 0400h).
inline constexpr uint16_t RTL_CTYPE_AT = 0x0400;
// The break at which heap_reset starts the near heap by default: above the
// compact layout's variables and what a test plants.
inline constexpr uint16_t RTL_HEAP_START = 0x8000;

// A synthetic program for the run-time library: variables from 1000h every
// 10h (all below 2500h), _ctype_1 at RTL_CTYPE_AT, a full 64 KiB data
// segment, the software stack's top at stack_top (0 = 10000h).
SynthSpec rtl_spec(uint16_t stack_top = 0);

// Plants a character class table with only the case bits: A-Z upper
// (CTYPE_UPPER), a-z lower (CTYPE_LOWER), every other character neither.
void plant_ctype_letters(const SynthProgram& p);
// Marks one character's class byte.
void set_ctype(const SynthProgram& p, uint8_t c, uint8_t bits);

// An empty near heap with the break at brk, and errno 0.
void heap_reset(uint16_t brk = RTL_HEAP_START);
uint16_t heap_brk();
uint16_t ds_errno();
void set_ds_errno(uint16_t v);

// The blocks from __first to __last as their headers say.
struct HeapBlock {
  uint16_t at;    // block offset (data at at + 4)
  uint16_t size;  // without the used bit
  bool used;
  bool operator==(const HeapBlock&) const = default;
};
std::vector<HeapBlock> heap_blocks();
// The members of the free ring from __rover along next_free.
std::vector<uint16_t> heap_ring();

// Checks the near heap against its format: sizes even and at least 8,
// blocks tiling __first to the break with correct prev links, no two free
// blocks adjacent, __last the top block and in use, and the free ring
// circular, doubly linked, entered at __rover and holding exactly the free
// blocks. Returns "" or the first violation found.
std::string heap_check();

}  // namespace kit
