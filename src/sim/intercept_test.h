// Test seam of the intercept launch: the routines of other modules it
// places its planes with. Nothing in the game calls this.
#pragma once

#include <cstdint>

struct intercept_calls {
  void (*point_ahead)(uint16_t point, int16_t heading, int32_t n);
  uint16_t (*formation_offset)(int16_t type, int16_t slot);
  void (*path_enter)(uint16_t plane, uint16_t pos, uint16_t angles, uint16_t next_state);
};

// Installs the table (no member may be null); returns the one replaced.
intercept_calls intercept_calls_set(const intercept_calls& calls);
// The table of the game's routines.
intercept_calls intercept_calls_default();
