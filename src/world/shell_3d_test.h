// Seam of the mission shell's curve drawers that the game never changes:
// their line calls, so that tests can record them. It starts as the
// graphics library's routine. (The flat bitmap items draw through the
// renderer's graphics table, r3d_capture.h.)
#pragma once

#include <cstdint>

struct shell_3d_seams {
  void (*line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
};
extern shell_3d_seams shell_3d_seam;
shell_3d_seams shell_3d_real_seams();
