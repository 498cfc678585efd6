// Gunnery of computer pilots and station gunners, and the nearest-enemy
// queries.
#pragma once

#include <cstdint>

// The nearest plane that is not down among the planes of the side other
// than `side`, from the position (near lvec); 0 when none. When `out` is
// nonzero the ldist2 distance (7FFFFFFFh when none) goes to the i32 there.
uint16_t nearest_in_list(uint16_t pos, int16_t side, uint16_t out);
// Rates the 12-byte aim solution at the near offset solution (+2, +3 the
// direction errors / 16, 80h outside -126..125; +8 i32 the distance)
// against the accuracy and the least rating: 0 no shot, 1 a clean shot,
// 2 a scattered shot.
int16_t shot_quality(uint16_t solution, int16_t accuracy, int16_t least);
