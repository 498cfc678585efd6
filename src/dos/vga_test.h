// Test seam of the VGA composition: what it hands the enhanced view's
// composition. Nothing in the game program calls this.
#pragma once

#include <cstdint>

using vga_enh_compose_fn = int (*)(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette,
                                   uint16_t page, int changed, uint32_t* dest);
// Replaces enh_compose inside `compose`; null restores it.
void vga_test_set_enh_compose(vga_enh_compose_fn fn);
