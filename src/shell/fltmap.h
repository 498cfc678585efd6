// The mission shell's flight map (module fltmap): the picture of the
// mission's area with a symbol for every flight, ship group and target
// place the player may know of, and the player's route drawn waypoint by
// waypoint on request, each step closed by a popup with the waypoint's
// text and the bearing, distance and height from the previous one. The
// briefing and the preflight screen open it: fmap_prepare collects the
// symbols and waypoints from the mission model, fltmap_show runs the
// screen, fmap_release frees the lists. The bearing routine itself lives
// with the flight-plan texts (campaign/angles.h). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The map block and its lists (shell data segment) --------------------------------
inline constexpr uint16_t LM_FM_BLOCK = 0x0E10;  // 4 words: symbols, count, waypoints, count
inline constexpr uint16_t FMB_SYMBOLS = 0, FMB_SYMBOL_N = 2, FMB_WAYPOINTS = 4, FMB_WAYPOINT_N = 6, FMB_BYTES = 8;
static_assert(FMB_WAYPOINT_N + 2 == FMB_BYTES);

// A symbol: kind, heading (1/256 turn), x, y, height, type/class/kind.
inline constexpr uint16_t FMS_KIND = 0, FMS_HEADING = 1, FMS_X = 2, FMS_Y = 6, FMS_HEIGHT = 10, FMS_WHAT = 14;
inline constexpr uint16_t FM_SYMBOL_BYTES = 16;
static_assert(FMS_WHAT + 2 == FM_SYMBOL_BYTES);
// A waypoint: x, y, height, far pointer to its text (0 none).
inline constexpr uint16_t FMW_X = 0, FMW_Y = 4, FMW_HEIGHT = 8, FMW_TEXT = 12;
inline constexpr uint16_t FM_WAYPOINT_BYTES = 16;
static_assert(FMW_TEXT + 4 == FM_WAYPOINT_BYTES);

// Symbol kinds: 0 the player's flight; each pair below is (friendly for a
// player on side 0, other) and swaps for a player on another side.
inline constexpr uint8_t FMK_PLAYER = 0, FMK_FLIGHT = 1, FMK_SHIPS = 3, FMK_PLACE = 5;

// ---- Cells ---------------------------------------------------------------------------
inline constexpr uint16_t LM_FM_WAYPOINTS = 0x4270;  // u16: the waypoint list being shown
inline constexpr uint16_t LM_FM_SYMBOL_SET = 0x4272; // u16: the symbol bitmap
inline constexpr uint16_t LM_FM_AREA = 0x4274;       // u8: the area shown
inline constexpr uint16_t LM_FM_AREA_NAME = 0x4275;  // u16: near copy of the area's name
inline constexpr uint16_t LM_FM_CAP_HEIGHT = 0x4277; // u16: near caption texts of the popups
inline constexpr uint16_t LM_FM_CAP_BEARING = 0x4279;
inline constexpr uint16_t LM_FM_CAP_DIST = 0x427B;
static_assert(LM_FM_CAP_DIST + 2 == 0x427D);
inline constexpr uint16_t LM_FM_ROUTE_ON = 0x05B6;   // u8: 1 while the route is shown
inline constexpr uint16_t LM_FM_ESC = 0x05B7;        // u8: Esc pressed during the route
inline constexpr uint16_t LM_FM_POPUP_BUF = 0x05B8;  // far: background under a popup
inline constexpr uint16_t LM_FM_POPUP_SIZE = 0x05BC; // u16: its size
static_assert(LM_FM_ESC + 1 == LM_FM_POPUP_BUF && LM_FM_POPUP_BUF + 4 == LM_FM_POPUP_SIZE);
inline constexpr uint16_t LM_FM_TIMER = 0x2E3F;      // countdown-timer record of the route's pace

// Image data: popup formats (thousands, height, bearing, distance), the
// distance's singular and plural texts, the area picture's name format
// and extension, the symbol bitmap's and area table's names.
inline constexpr uint16_t LM_FM_FMT_THOUSANDS = 0x05D2, LM_FM_FMT_HEIGHT = 0x05D6, LM_FM_FMT_BEARING = 0x05E6,
                          LM_FM_FMT_DIST = 0x05F0, LM_FM_ONE = 0x05FE, LM_FM_PLURAL = 0x05FF;
inline constexpr uint16_t LM_FM_AREA_FMT = 0x0601, LM_FM_AREA_EXT = 0x0605;
inline constexpr uint16_t LM_FM_SYM_BASE = 0x05C7, LM_FM_SYM_EXT = 0x05CE;
inline constexpr uint16_t LM_FM_AREAS_BASE = 0x0609, LM_FM_AREAS_EXT = 0x0610;

// ---- The screen ----------------------------------------------------------------------
inline constexpr far_ptr LM_FM_TABLE = make_far(0x4BDB, 0x000F);
inline constexpr int16_t FM_ENTRIES = 5, FM_E_ROUTE = 3;
inline constexpr int16_t FM_SCREEN = 27;
inline constexpr uint16_t FM_STRINGS_BYTES = 57;
inline constexpr int16_t FM_STR_HEIGHT = 2, FM_STR_DIST = 3, FM_STR_BEARING = 4;
inline constexpr uint16_t FM_RESULT_ROUTE = 1, FM_RESULT_CLOSE = 2;
// The picture's corner, the projection (x 147 / 25,344,000 about the
// centre 99, 89).
inline constexpr int16_t FM_PIC_X = 26, FM_PIC_Y = 16;
inline constexpr int32_t FM_PROJ_MUL = 147, FM_PROJ_DIV = 25344000, FM_CENTRE_X = 99, FM_CENTRE_Y = 89;
// The route: colour, pace per pixel, distance unit, height unit.
inline constexpr uint8_t FM_ROUTE_COL = 0xA4;
inline constexpr uint16_t FM_PIXEL_TICKS = 15, FM_POPUP_TICKS = 1420;
inline constexpr uint32_t FM_DIST_UNIT = 21128;
inline constexpr int32_t FM_HEIGHT_UNIT = 4;
// The popup: box, text inset and width, extra heights, bottom limit,
// colours, line spacing.
inline constexpr int16_t FM_POP_X = 180, FM_POP_Y = 98, FM_POP_W = 120, FM_POP_TEXT_W = 110, FM_POP_INSET = 5;
inline constexpr int16_t FM_POP_PLAIN = 10, FM_POP_HEIGHT_ONLY = 9, FM_POP_DIST = 23, FM_POP_BOTH = 32;
inline constexpr int16_t FM_POP_BOTTOM = 197, FM_POP_LINE_DY = 7, FM_POP_LINE_H = 7;
inline constexpr uint8_t FM_POP_TEXT_COL = 0xC5;
inline constexpr uint8_t FM_AREA_TEXT_COL = 0xCC;
inline constexpr int16_t FM_AREA_DX = 3, FM_AREA_DY = 3;
// Lines of the module's assertions (its name is not ported).
inline constexpr uint16_t FM_LINE_NO_AREAS = 878, FM_LINE_NO_AREA = 881;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FM_DRAW_AREA_NAME = 0x06C700C5, FA_FM_BTN_CB = 0x06C700FD, FA_FM_FRAME = 0x06C7026B;

// A map point (x, y) on the screen.
struct fm_point {
  int16_t x, y;
  bool operator==(const fm_point&) const = default;
};
fm_point fm_project(int32_t x, int32_t y);
// The popup's height and top for a text of the given flowed height.
int16_t fm_popup_height(int16_t text_h, uint32_t distance, int32_t height);
int16_t fm_popup_top(int16_t box_h);

uint16_t fmap_prepare(int16_t ready_made);
void fltmap_show(uint16_t symbols, int16_t symbol_count, uint16_t waypoints, int16_t waypoint_count, uint8_t area);
void fmap_release(int16_t ready_made);
void fm_popup(far_ptr text, uint16_t bearing, uint32_t distance, int32_t height);
bool fm_poll_skip();
void fm_draw_area_name();
int16_t lm_fm_btn_cb_06c7();
void lm_fm_frame_06c7();

// The module's code pointers; returns how many were registered.
int fltmap_codeptrs();
