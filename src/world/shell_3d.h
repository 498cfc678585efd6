// The mission shell's own 3D support: its flat bitmap items and the
// reports of its 3D library.
#pragma once

#include <cstdint>

// Draws the bitmap item at far pointer item as a rotated, scaled sprite.
void bm_draw_item_flat(uint32_t item);
