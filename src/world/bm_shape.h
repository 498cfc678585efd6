// Bitmap shapes: shapes drawn as pre-rendered pictures chosen by the view
// angles, with their size cap and multiplier.
#pragma once

#include <cstdint>

// The size cap on a sprite's size factor, in each program's data segment.
inline constexpr uint16_t KV_BM_SIZE_CAP = 0x23BC;
inline constexpr uint16_t LM_BM_SIZE_CAP = 0x3B0A;
// The cap's value after a reset.
inline constexpr int16_t BM_SIZE_CAP_DEFAULT = 512;

// The flight program's size cap (DGROUP 23BCh): v, or back to 512.
void bm_set_size_cap(int16_t v);
void bm_reset_size_cap();
