// Layout tables of the three DOS programs: by one index common to all three,
// the data-segment offset of every shared variable and the file-relative
// code address of every shared routine. Shared code reaches a variable of
// the running program only through its table (`prog_layout`).
//
// Each entry is known, absent (the program has no such variable or routine)
// or unknown (a fact of the DOS program's file that this port does not
// have yet). The index constants are in symbols_layout.h.
#pragma once

#include <cstdint>

#include "core/symbols_layout.h"

inline constexpr uint16_t LAYOUT_VAR_ABSENT = 0xFFFF;
inline constexpr uint32_t LAYOUT_FN_ABSENT = 0xFFFFFFFF;

struct layout_table {
  const char* name;  // "intro", "lm" or "kv"
  uint16_t var_off[LAYOUT_VAR_COUNT];
  uint32_t fn_far[LAYOUT_FN_COUNT];
  bool var_known[LAYOUT_VAR_COUNT];  // false: unknown (var_off holds nothing)
  bool fn_known[LAYOUT_FN_COUNT];
};

extern const layout_table layout_intro;
extern const layout_table layout_lm;
extern const layout_table layout_kv;
extern const char* const layout_g_names[LAYOUT_VAR_COUNT];
extern const char* const layout_f_names[LAYOUT_FN_COUNT];

// The running program's table, null when no program runs.
extern const layout_table* prog_layout;

// The running program's data-segment offset of a shared variable. Stops the
// game when no program runs, when the program has no such variable ("shared
// global %s is not part of %s (symbols_layout)") or when its offset is
// unknown ("shared global %s of %s is not ported (its offset is unknown)").
uint16_t layout_var(int index);
// Whether the running program has the variable (known or unknown offset).
bool layout_has_var(int index);
