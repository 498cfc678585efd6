// Seams of the mission shell's 3D support that the game never changes: the
// line and rotated-sprite calls, so that tests can record them. Each
// starts as the graphics library's routine.
#pragma once

#include <cstdint>

struct shell_3d_seams {
  void (*line)(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void (*sprite_rotated)(uint16_t frame, int16_t x, int16_t y, int16_t angle, int16_t w, int16_t h, int16_t px,
                         int16_t py);
};
extern shell_3d_seams shell_3d_seam;
shell_3d_seams shell_3d_real_seams();
