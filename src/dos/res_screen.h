// Screen pictures and the tile matrix: `scr_load` draws a full-screen SCR
// resource (VQT-coded, or 4-bit planes in bands) onto the graphics
// driver's write page; `bmp_mtx_load` loads the tile set into the driver's
// off-screen cache and the tile map into the `mtx_*` variables. Main
// thread only.
#pragma once

#include <cstdint>

// scr_load_planes results.
inline constexpr int16_t SCR_FAILED = 0;
inline constexpr int16_t SCR_LOW_NIBBLES = 1;
inline constexpr int16_t SCR_WITH_VGA = 5;
inline constexpr int16_t SCR_WITH_AMG = 6;
inline constexpr uint16_t SCR_W = 320, SCR_H = 200;
inline constexpr uint16_t SCR_BAND_ROWS = 128;

inline constexpr const char* MTX_MSG_ROOM = "bmp_mtx_load: the room of mtx_rows is not ported";

// Draws the picture (file name or open chunk handle); the second argument
// is not used.
void scr_load(uint16_t file_or_handle, uint16_t ignored = 0);
// Draws the plane form; SCR_FAILED, SCR_LOW_NIBBLES, SCR_WITH_VGA or
// SCR_WITH_AMG.
int16_t scr_load_planes(uint16_t file_or_handle);
// Loads the tile set and the map of the file: 1, or 0.
int16_t bmp_mtx_load(uint16_t name);

// The graphics library's EGA register reset, which the plane form calls
// first; set by the graphics library (null: nothing to reset).
extern void (*scr_ega_restore)();
