// Gunnery of computer pilots and station gunners, and the nearest-enemy
// queries.
#pragma once

#include <cstdint>

// The nearest plane that is not down among the planes of the side other
// than `side`, from the position (near lvec); 0 when none. When `out` is
// nonzero the ldist2 distance (7FFFFFFFh when none) goes to the i32 there.
uint16_t nearest_in_list(uint16_t pos, int16_t side, uint16_t out);
