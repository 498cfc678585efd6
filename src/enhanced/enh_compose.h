// The composition's pieces that the rest of the enhanced view and its tests
// reach: the colour mix of two palette colours, one sample's colour, the
// band body of the resolve and the snapshot choice. Private to the
// enhanced view; enh_compose itself is declared in enhanced.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enhanced/enh_snapshot.h"

// p blended toward q by v (0..255, 255 reaching q exactly), per channel,
// rounded; colours 00RRGGBBh.
uint32_t mix(uint32_t p, uint32_t q, uint32_t v);
// The colour of the sample at index of the renderer's planes through the
// palette, with this thread's one-entry colour cache.
uint32_t sample(std::size_t index, const uint32_t* palette);
// Parallel-for body of the resolve: output rows 32 band up to 32 more.
void compose_band(int band, void* args);

// The ready snapshot drawn into page with the highest sequence number, or null.
enh_snapshot* enh_snap_for_page(uint16_t page);
// The ready snapshot whose sequence number is snap's minus 1, or null.
enh_snapshot* enh_snap_before(const enh_snapshot* snap);
