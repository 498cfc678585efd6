// The TTM tile matrix: a map of tile numbers (`mtx_rows`, one near array
// per map row) drawn from tiles held in the driver's off-screen cache,
// scrolled by whole tiles. The loader fills the variables; this module
// draws, scrolls and closes the matrix. State: the `mtx_*` variables of
// the running program's data segment. Main thread only.
#pragma once

#include <cstdint>

// Pixels between two drawn columns: the DOS code steps 8 pixels per column
// whatever the tile width.
inline constexpr int16_t MTX_COLUMN_STEP = 8;

// mtx_scroll directions.
inline constexpr int16_t MTX_UP = 0, MTX_DOWN = 1, MTX_LEFT = 2, MTX_RIGHT = 3;

// Adapter codes that decide how mtx_close gives the tiles back.
inline constexpr uint8_t MTX_CACHE_ADAPTER_A = 8, MTX_CACHE_ADAPTER_B = 2;
inline constexpr uint8_t MTX_BLOCK_ADAPTER_A = 1, MTX_BLOCK_ADAPTER_B = 3;

void mtx_draw(int16_t x, int16_t y, int16_t w, int16_t h);
void mtx_scroll(int16_t direction, int16_t n);
void mtx_close();
void mtx_free_rows();
void mtx_free_row(int16_t i);
