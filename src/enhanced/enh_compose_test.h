// Test seams of the composition; nothing in the game program calls these.
#pragma once

#include <cstdint>

// The interpolation factor of the last composed frame (last_x: -1 before
// the first frame and after enh_compose_reset, 1 for a frame drawn as
// captured or not enhanced).
double enh_compose_test_last_t();

// Resolves the renderer's planes and region as they stand into dest as an
// enhanced frame (steps 6 and 7 of a composition, without rendering), so
// that tests can plant the planes and wire lines.
void enh_compose_test_resolve(const uint32_t* frame, const uint8_t* tags, const uint32_t* palette, uint32_t* dest);
