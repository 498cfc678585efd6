// The mission shell's briefing (module brief): the screen that presents
// the mission just generated or loaded (title, date, weather, the briefing
// text with the enemy's names put in, the officer's picture or the
// historical overview) and leads on to the preflight screen, the realism
// screen, the flight map, the flight or back. The briefing and the
// preflight screen call each other until one ends with the choice to fly
// or to go back; the outcome is the fly flag DS:43D6h. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) --------------------------------------------------------
inline constexpr uint16_t LM_BR_CHOICE = 0x43EC;     // u8: the pressed entry, 8 (fly) on entry
inline constexpr uint16_t LM_FLY_FLAG = 0x43D6;      // u8: 1 fly, 0 back
inline constexpr uint16_t LM_BR_SELECTOR = 0x08F8;   // i16: ready-made number or text variant, -1 none
inline constexpr uint16_t LM_BR_ENEMY_SIDE = 0x43EB; // i8: the enemy's side for the text substitution
inline constexpr uint16_t LM_BR_WEATHER = 0x43D7;    // 4 far pointers: the weather names, 15 bytes each
inline constexpr uint16_t LM_BR_MAP_BLOCK = 0x43E7;  // u16: the flight map's block
static_assert(LM_BR_WEATHER + 4 * 4 == LM_BR_MAP_BLOCK);
static_assert(LM_BR_MAP_BLOCK + 4 == LM_BR_ENEMY_SIDE);
inline constexpr int BR_WEATHERS = 4;
inline constexpr uint16_t BR_WEATHER_BYTES = 15;
inline constexpr int16_t BR_WEATHER_FIRST = 9;  // strings 9-12 of group 0
inline constexpr int16_t BR_SIDE_GROUP = 11;    // the enemy's names: side, side + 2
inline constexpr int16_t BR_NO_SELECTOR = -1;

// Image data: name parts (base, extension) of the weather names' table, the
// briefing texts' table (loaded and reloaded), the officer's picture.
inline constexpr uint16_t LM_BR_WEATHER_BASE = 0x0907, LM_BR_WEATHER_EXT = 0x090F;
inline constexpr uint16_t LM_BR_TEXTS_BASE = 0x0913, LM_BR_TEXTS_EXT = 0x0919;
inline constexpr uint16_t LM_BR_TEXTS2_BASE = 0x091D, LM_BR_TEXTS2_EXT = 0x0923;
inline constexpr uint16_t LM_BR_OFFICER_BASE = 0x08FA, LM_BR_OFFICER_EXT = 0x0903;

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_BR_TABLE = make_far(0x4CF1, 0x0000);
inline constexpr int16_t BR_ENTRIES = 11;
inline constexpr int16_t BR_SCREEN = 21;
inline constexpr uint16_t BR_STRINGS_BYTES = 353;
// Entries: 3 the officer (generated), 9 and 10 the overview (ready-made);
// buttons 4 back, 5 realism, 6 map, 7 preflight, 8 fly.
inline constexpr uint8_t BR_E_OFFICER = 3, BR_E_OVERVIEW_A = 9, BR_E_OVERVIEW_B = 10;
inline constexpr uint8_t BR_BACK = 4, BR_REALISM = 5, BR_MAP = 6, BR_PREFLIGHT = 7, BR_FLY = 8;
inline constexpr uint8_t BR_MASK_SHOWN = 0x40, BR_MASK_HIDDEN = 0;
// Screen strings: 0 the date's head, 1 the weather's head, 7 the title
// bar, 8 + type the generated mission's title.
inline constexpr int16_t BR_STR_DATE = 0, BR_STR_WEATHER = 1, BR_STR_BAR = 7, BR_STR_TYPE0 = 8;
// The text's rectangle, flowing set-up and places.
inline constexpr int16_t BR_TEXT_X = 100, BR_TEXT_Y = 64, BR_TEXT_W = 204, BR_TEXT_H = 90;
inline constexpr uint16_t BR_FLOW_ENGRAVE = 0xFFFD;  // -3
inline constexpr uint16_t BR_FLOW_LINE_H = 8;
inline constexpr int16_t BR_TITLE_DY = 3, BR_DATE_DY = 15, BR_WEATHER_DX = 5, BR_WEATHER_DY = 3, BR_OFFICER_D = 2;
inline constexpr uint8_t BR_C1 = 0xC1, BR_C2 = 0xB1, BR_C3 = 0xC0;
inline constexpr uint16_t BR_LINE_BYTES = 128;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_BR_SUBST = 0x0C1D0000, FA_BR_DRAW_TEXT = 0x0C1D0031, FA_BR_DRAW_OVERVIEW = 0x0C1D00C7,
                          FA_BR_DRAW_OFFICER = 0x0C1D0106, FA_BR_DRAW_TITLE = 0x0C1D016A,
                          FA_BR_DRAW_WEATHER = 0x0C1D026D, FA_BR_DRAW_LABEL = 0x0C1D02EF, FA_BR_BTN_CB = 0x0C1D031F,
                          FA_BR_DRAW_BG = 0x0C1D033D, FA_BR_FRAME = 0x0C1D0396;

// Runs the briefing (selector: a ready-made mission's number, or -1).
void briefing(int16_t selector);
// Start-up: the table's default links (called once by dialogs_init).
void brief_init();
// The choice of the generated mission's text variant and of the enemy's
// side, as briefing makes them before the screen opens.
void brief_pick_variant();
void brief_pick_enemy();
far_ptr brief_subst(int16_t code);
void brief_draw_text();
void brief_draw_overview();
void brief_draw_officer();
void brief_draw_title();
void brief_draw_weather();
void brief_draw_label();
int16_t brief_btn_cb();
void brief_draw_bg();
void brief_frame();

// The module's code pointers; returns how many were registered.
int brief_codeptrs();
