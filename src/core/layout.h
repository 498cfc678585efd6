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
  bool var_known[LAYOUT_VAR_COUNT];  // false: unknown (var_off holds FFFFh, not a fact)
  bool fn_known[LAYOUT_FN_COUNT];    // false: unknown (fn_far holds FFFFFFFFh)
};

extern const layout_table layout_intro;
extern const layout_table layout_lm;
extern const layout_table layout_kv;
extern const char* const layout_g_names[LAYOUT_VAR_COUNT];
extern const char* const layout_f_names[LAYOUT_FN_COUNT];

// The running program's table, null when no program runs.
extern const layout_table* prog_layout;

// The running program's data-segment offset of a shared variable. Stops the
// game when the program has no such variable or no program runs ("shared
// global %s is not part of %s (symbols_layout)", "?" for no program or an
// index outside the table) or when its offset is unknown ("shared global %s
// of %s is not ported (its offset is unknown)").
uint16_t layout_var(int index);
// Whether the running program has the variable (known or unknown offset).
bool layout_has_var(int index);
// The stop for an absent variable (never returns).
[[noreturn]] void layout_absent(int index);

// ---- Building tables ----------------------------------------------------------
// An entry as the data file writes it: the offset or address itself, or one
// of these two states. The real tables and synthetic ones (tests) are built
// with the same setters.
inline constexpr uint64_t LAYOUT_ENTRY_ABSENT = uint64_t{1} << 32;
inline constexpr uint64_t LAYOUT_ENTRY_UNKNOWN = (uint64_t{1} << 32) + 1;

// Stops for an index outside the table or a value that no entry can hold
// (FFFFh for a variable, FFFFFFFFh for a routine, or wider): a fault of the
// table's source, reported at compile time for the real tables.
[[noreturn]] void layout_bad_entry(int index, uint64_t entry);

constexpr void layout_set_var(layout_table& t, int index, uint64_t entry) {
  if (index < 0 || index >= LAYOUT_VAR_COUNT ||
      (entry >= LAYOUT_VAR_ABSENT && entry != LAYOUT_ENTRY_ABSENT && entry != LAYOUT_ENTRY_UNKNOWN))
    layout_bad_entry(index, entry);
  t.var_known[index] = entry != LAYOUT_ENTRY_UNKNOWN;
  t.var_off[index] = entry < LAYOUT_VAR_ABSENT ? static_cast<uint16_t>(entry) : LAYOUT_VAR_ABSENT;
}

constexpr void layout_set_fn(layout_table& t, int index, uint64_t entry) {
  if (index < 0 || index >= LAYOUT_FN_COUNT ||
      (entry >= LAYOUT_FN_ABSENT && entry != LAYOUT_ENTRY_ABSENT && entry != LAYOUT_ENTRY_UNKNOWN))
    layout_bad_entry(index, entry);
  t.fn_known[index] = entry != LAYOUT_ENTRY_UNKNOWN;
  t.fn_far[index] = entry < LAYOUT_FN_ABSENT ? static_cast<uint32_t>(entry) : LAYOUT_FN_ABSENT;
}
