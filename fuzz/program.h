// A synthetic program "fuzz" for the targets that run DOS routines on a data
// segment with a heap: every layout variable at its own 16-byte place, the
// target's arrays placed over that, the data segment zeroed and the DOS
// arena laid anew from the PSP to the program's end at every input.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/chunk.h"
#include "dos/far_heap.h"
#include "dos/near_heap.h"

inline constexpr uint16_t FUZZ_DGROUP = 0x1000;
inline constexpr uint16_t FUZZ_PROG_END = 0x2000;  // the program block ends here
inline constexpr uint16_t FUZZ_VARS_AT = 0x0800;   // variable i at FUZZ_VARS_AT + 10h i

// Enters the program. place(table) sets the target's own places; it runs
// once, with the machine's start-up, when the layout is first built.
template <class Place>
void fuzz_enter_program(Place place) {
  static const auto table = [&] {
    auto t = std::make_unique<layout_table>();
    t->name = "fuzz";
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i)
      layout_set_var(*t, i, FUZZ_VARS_AT + 0x10u * static_cast<unsigned>(i));
    place(*t);
    mem_init_machine();
    return t;
  }();
  prog_layout = table.get();
  cur_dgroup = FUZZ_DGROUP;
  dg_sp = 0;
  std::memset(mem_range(seg_lin(FUZZ_DGROUP, 0), 0x10000), 0, 0x10000);
  dos_arena_reset(SEG_PSP, FUZZ_PROG_END, "FUZZ");
}

// What a loader may leave behind: the DOS arena's free paragraphs and the
// near heap's break, equal before a call and after a failure or a free.
struct fuzz_memory_state {
  uint32_t dos_free;
  uint16_t brk;
  bool operator==(const fuzz_memory_state&) const = default;
};
inline fuzz_memory_state fuzz_memory() { return {dos_alloc(DOS_ALLOC_QUERY, 0, 0), ds_rd16(HEAP_BRK_OFF)}; }

// No chunk file left open in the running program's slots.
inline bool fuzz_no_chunk_open() {
  for (int i = 0; i < CHUNK_SLOTS; ++i)
    if (ds_rd16(static_cast<uint16_t>(layout_var(G_chunk_slots) + i * CHUNK_SLOT_BYTES)) != 0) return false;
  return true;
}
