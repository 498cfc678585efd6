// The horizon and sky fill: before any object of a frame is drawn, the 3D
// window (the driver's clip rectangle) is painted with sky and ground on
// either side of the horizon line placed from the eye's pitch and roll,
// the sky side in colour bands parallel to the horizon, the celestial
// routine called between sky and ground so that the ground covers what lies
// below the horizon. The variables are the flight program's; the zoom shift
// and projection centre come from the renderer's state block. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Flight program data segment --------------------------------------------
inline constexpr uint16_t SKY_BAND_ROWS = 0x031A;   // i16 band thickness
inline constexpr uint16_t SKY_BAND_COUNT = 0x031C;  // i16 bands (0 none)
inline constexpr uint16_t SKY_BAND_STEP = 0x031E;   // i16 colour step between bands
inline constexpr uint16_t SKY_BANDS_ON = 0x0320;    // u16 bands switch
inline constexpr uint16_t SKY_SPAN_BUF = 0x0322;    // far pointer: the span work buffer
inline constexpr uint16_t SKY_SHOWN = 0x3FFA;       // i16 the last frame showed sky
inline constexpr uint16_t SKY_CELESTIAL = 0x3FFC;   // far code pointer, 0 none
inline constexpr uint16_t HZ_Y1 = 0x4000;           // i16 first point of the line (screen)
inline constexpr uint16_t HZ_X1 = 0x4002;
inline constexpr uint16_t HZ_Y2 = 0x4004;           // i16 second point
inline constexpr uint16_t HZ_X2 = 0x4006;
inline constexpr uint16_t HZ_DIR_X = 0x4008;        // i16 direction terms
inline constexpr uint16_t HZ_DIR_Y = 0x400A;
inline constexpr uint16_t SKY_GROUND_COLOUR = 0x400C;  // u8
inline constexpr uint16_t SKY_COLOUR = 0x400E;         // i16 sky colour base

inline constexpr uint16_t SKY_SPAN_BUF_BYTES = 1920;
// The buffer as the row fill uses it: four word columns of 240 rows; the
// column fill builds its span list (at most 479 rows) over the whole buffer.
inline constexpr uint16_t SKY_COLUMN_ROWS = 240;
inline constexpr uint16_t SKY_COL_LEFT = 0;
inline constexpr uint16_t SKY_COL_RIGHT = 2 * SKY_COLUMN_ROWS;
inline constexpr uint16_t SKY_COL_EDGE = 4 * SKY_COLUMN_ROWS;
inline constexpr uint16_t SKY_COL_SPARE = 6 * SKY_COLUMN_ROWS;
static_assert(SKY_COL_SPARE + 2 * SKY_COLUMN_ROWS == SKY_SPAN_BUF_BYTES);

inline constexpr int16_t HZ_SIN_LIMIT = 14999;  // beyond: all ground or all sky
inline constexpr uint8_t SKY_REST = 15;         // the sky beyond the bands: sky + 15

// ---- Interfaces ---------------------------------------------------------------
// Paints the window: sky and ground colours, the eye's pitch and roll
// (16-bit angles), the far code pointer of the celestial routine or 0.
void draw_sky(int16_t sky, int16_t ground, int16_t pitch, int16_t roll, far_ptr celestial);
// Places the line for angles a (pitch) and b (roll): 1 all sky, -1 all
// ground, 0 a line crosses (its points and direction terms stored).
int16_t horizon_line(int16_t a, int16_t b);
void horizon_fill_rows();
void horizon_fill_cols();
// The band offset record: 031Ah x 16384 / d (0 for d = 0), stepping from
// that toward (031Ch + 1) times it over 031Ch steps.
void band_dda(uint16_t rec, int16_t d);
// Below 85 no bands; below 170 thickness 4, 7 bands, step 2; else 2, 15, 1.
void sky_set_detail(int16_t detail);
void sky_invalidate();
// Nonzero when the 1920-byte far span buffer was allocated into 0322h.
int16_t sky_alloc();
