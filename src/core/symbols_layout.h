// Index constants of the shared variables (G_...) and shared routines
// (F_...) of the layout tables, one per row of layout_data.def and equal to
// the row's index, so that the constants, the names and the tables cannot
// drift apart. The spelling rule of the constants is told in the data file.
#pragma once

inline constexpr int LAYOUT_VAR_COUNT = 330;
inline constexpr int LAYOUT_FN_COUNT = 685;

#define LAYOUT_VAR(index, constant, name, intro, lm, kv) inline constexpr int constant = index;
#define LAYOUT_FN(index, constant, name, intro, lm, kv) inline constexpr int constant = index;
#include "core/layout_data.def"
