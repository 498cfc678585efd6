// The twelve ground-dot settings of the enhanced view, in the order of the
// game program's --dots-* options and of enh_init_dots' arguments: the
// option, its default and its range. One table for the game program (its
// defaults and clamps) and the launcher (its graphics page).
#pragma once

struct ground_dot_option {
  const char* option;
  int def, min, max;
};

enum ground_dot_index {
  DOTS_RANGE, DOTS_ALT, DOTS_SIZE, DOTS_FULL, DOTS_NEAR, DOTS_SCATTER,
  DOTS_FAR, DOTS_FADE, DOTS_SPECKLE, DOTS_FAR_BRIGHT, DOTS_EDGE, DOTS_COVER,
  DOTS_OPTION_COUNT
};

inline constexpr ground_dot_option ground_dot_options[DOTS_OPTION_COUNT] = {
    {"--dots-range", 12, 1, 64},       {"--dots-alt", 8000, 0, 30000},  {"--dots-size", 100, 10, 400},
    {"--dots-full", 4096, 0, 16384},   {"--dots-near", 25, 5, 100},     {"--dots-scatter", 40, 0, 100},
    {"--dots-far", 2, 0, 3},           {"--dots-fade", 60, 0, 100},     {"--dots-speckle", 3, 0, 40},
    {"--dots-far-bright", 60, 0, 100}, {"--dots-edge", 35, 5, 100},     {"--dots-cover", 8, 1, 50},
};

// The value clamped to the option's range.
constexpr int ground_dot_clamp(ground_dot_index i, int v) {
  const ground_dot_option& o = ground_dot_options[i];
  return v < o.min ? o.min : v > o.max ? o.max : v;
}
