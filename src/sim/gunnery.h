// Gunnery of the computer pilots: aim solutions, shot ratings and firing.
#pragma once

#include <cstdint>

// Rates the 12-byte aim solution at the near offset solution (+2, +3 the
// direction errors / 16, 80h outside -126..125; +8 i32 the distance)
// against the accuracy and the least rating: 0 no shot, 1 a clean shot,
// 2 a scattered shot.
int16_t shot_quality(uint16_t solution, int16_t accuracy, int16_t least);
