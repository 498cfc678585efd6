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
