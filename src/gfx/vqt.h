// The VQT picture decoder: pictures coded as a quadtree of one-colour,
// palette and raw leaves, decoded into memory frames or straight onto the
// screen.
#pragma once

#include <cstdint>

// Draws a frame kept coded (its pixel pointer is the coded data) at x, y;
// flags bit 0 flips vertically, bit 1 horizontally. Draws nothing while
// the decoder is busy.
void vqt_draw(uint16_t frame, int16_t x, int16_t y, uint16_t flags);
