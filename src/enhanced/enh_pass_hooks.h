// The enhanced view's second render pass and its far-dot and ground-dot
// notifications, as the frame rendering calls them. Tests may install a
// fake pass through enh_pass_hooks_set.
#pragma once

#include <cstdint>

// Nonzero when a second pass of the scene is to run now (the machine state
// saved and the pass flag raised); 0 without one.
int16_t enh_pass_begin();
// Ends the second pass: the saved machine state back, the pass flag down.
void enh_pass_end();
// 1 before and 0 after a far dot is drawn.
void enh_far_dot(int16_t on);
// Nonzero when the enhanced view draws the ground dots itself (it is
// handed the near offset of the dots' colour table); 0 otherwise.
int16_t enh_ground_dots(uint16_t colours);

// Tests: a fake pass in place of the real one; null entries put the real
// ones back.
struct enh_pass_fake {
  int16_t (*begin)() = nullptr;
  void (*end)() = nullptr;
  int16_t (*ground_dots)(uint16_t colours) = nullptr;
};
void enh_pass_hooks_set(const enh_pass_fake& fake);
