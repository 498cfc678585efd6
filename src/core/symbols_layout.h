// Index constants of the shared variables and routines of the layout tables.
#pragma once

inline constexpr int LAYOUT_VAR_COUNT = 328;
inline constexpr int LAYOUT_FN_COUNT = 685;
