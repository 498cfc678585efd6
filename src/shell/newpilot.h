// The new-pilot screen and the award ceremony (module newpilot). A career
// begins here: the service and the campaign set are chosen, the pilot is
// named and may change the start date, the starting rank and the service,
// then the campaign is chosen and the pilot joins the roster. The same
// module shows the ceremony of a capture, a wound, a medal or a promotion
// with its animation, and loads the ceremony animations' names from the
// data modules at start-up. Cells, tables and texts are the mission
// shell's own data (program 2). Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- New-pilot cells (shell data segment) -------------------------------------------
inline constexpr uint16_t LM_NW_DATES = 0x4478;        // 33 x day_split: service s, start k at +9s+3k
inline constexpr uint16_t NW_DATE_COUNT = 33, NW_DATE_BYTES = 3, NW_DATES_BYTES = 99;
inline constexpr uint16_t NW_STARTS = 3;               // start dates offered per service
inline constexpr uint16_t LM_NW_STRINGS = 0x44DB;      // 53 far pointers: the strings of group 0
inline constexpr int16_t NW_STRING_COUNT = 53;
inline constexpr uint16_t LM_NW_INTRO_STRING = 0x4507;  // far pointer: the 12th of them, the introduction
static_assert(LM_NW_STRINGS + 4 * 11 == LM_NW_INTRO_STRING);
inline constexpr uint16_t LM_NW_FIRST_RANK = 0x45AF;   // i8: the service's first rank
inline constexpr uint16_t LM_NW_OUTCOME = 0x45B0;      // u8: 6 service, 7 cancelled, 8 accepted, else a button
inline constexpr uint16_t LM_NW_RANK_CHOICE = 0x45B1;  // i8: rank counted from the first rank
inline constexpr uint16_t LM_NW_TEXT_LIST = 0x45B2;    // u16 x 2: the introduction's buffer, then 0
inline constexpr uint16_t LM_NW_START_CHOICE = 0x45B6;  // i8: start date 0-2
inline constexpr uint16_t LM_NW_RANK_COUNTS = 0x1DB4;  // u8[11]: ranks that may be chosen, by service
inline constexpr uint16_t NW_TEXT_BYTES = 300;
// The labels' shared text buffer.
inline constexpr uint16_t LM_NW_LABEL_TEXT = 0x411A;
inline constexpr uint16_t NW_LABEL_MAX = 127;
// File names (base, extension): the start dates of set s, the strings of
// the introduction, the realism record of a new career, the strings of
// set s.
inline constexpr uint16_t LM_NW_DATES_BASE = 0x09EA, LM_NW_DATES_EXT = 0x09EF;
inline constexpr uint16_t LM_NW_INTRO_NAME = 0x09F3;
inline constexpr uint16_t LM_NW_REALISM_NAME = 0x0A00;
inline constexpr uint16_t LM_NW_SET_STRINGS_BASE = 0x0A0A, LM_NW_SET_STRINGS_EXT = 0x0A12;

// The hotspot table: 9 entries (1, 2 title and text; 3-6 the start date,
// the name, the rank and the service; 8 accept).
inline constexpr far_ptr LM_NW_TABLE = make_far(0x4D39, 0x0000);
inline constexpr int16_t NW_ENTRIES = 9;
inline constexpr int16_t NW_E_START = 3, NW_E_NAME = 4, NW_E_RANK = 5, NW_E_SERVICE = 6, NW_E_ACCEPT = 8;
inline constexpr uint8_t NW_SERVICE = 6, NW_CANCELLED = 7, NW_ACCEPTED = 8;
inline constexpr int16_t NW_SCREEN = 28;
inline constexpr uint16_t NW_SCREEN_STRINGS = 67;
inline constexpr int16_t NW_TITLE_STRING = 3;
// Group-0 strings of the set: start dates 100 + 3s + k, ranks 51 + r,
// services 133 + s.
inline constexpr int16_t NW_STR_DATES = 100, NW_STR_RANKS = 51, NW_STR_SERVICES = 133;

// ---- The award ceremony --------------------------------------------------------------
// Table DS:45BCh: for side 0-2 and mode 0-3 a record of the animation's
// base name and four arguments of the player.
inline constexpr uint16_t AW_NAME = 0;        // char[9]
inline constexpr uint16_t AW_NAME_BYTES = 9;
inline constexpr uint16_t AW_ARGS = 9;        // i16[4]: intro end, variants, variant length, final frame
inline constexpr uint16_t AW_REC_BYTES = 17;
static_assert(AW_ARGS + 4 * 2 == AW_REC_BYTES, "the ceremony record");
inline constexpr uint16_t AW_MODES = 4, AW_SIDES = 3;
inline constexpr uint16_t AW_SIDE_BYTES = AW_MODES * AW_REC_BYTES;  // 68
inline constexpr uint16_t LM_AW_TABLE = 0x45BC;
inline constexpr uint16_t AW_TABLE_BYTES = AW_SIDES * AW_SIDE_BYTES;  // 204
// A ceremony file holds records of a side byte and that side's four records.
inline constexpr uint16_t AW_FILE_REC_BYTES = 1 + AW_SIDE_BYTES;
static_assert(AW_FILE_REC_BYTES == 69);
inline constexpr uint16_t LM_AW_TEXT = 0x45B8;  // far pointer: the ceremony's text
// Names: the ceremony files (base, extension), the animations' extension,
// the medal's second animation (whole base).
inline constexpr uint16_t LM_AW_FILE_BASE = 0x0A4A, LM_AW_FILE_EXT = 0x0A4F;
inline constexpr uint16_t LM_AW_TTM_EXT = 0x0A53;
inline constexpr uint16_t LM_AW_MEDAL_TTM = 0x0A57;
inline constexpr uint16_t LM_AW_MEDAL = 0x0500;  // i8: the medal awarded (the rank reached follows)
inline constexpr far_ptr LM_AW_HS_TABLE = make_far(0x4D46, 0x0000);
inline constexpr int16_t AW_ENTRIES = 4;
inline constexpr int16_t AW_SCREEN = 53;
inline constexpr uint16_t AW_SCREEN_STRINGS = 54;
inline constexpr uint16_t AW_TITLE_BYTES = 50;
inline constexpr uint8_t AW_CAPTURED = 0, AW_WOUNDED = 1, AW_MEDAL = 2, AW_PROMOTED = 3;
// The medal's second animation: all of it up to frame 25.
inline constexpr int16_t AW_MEDAL_FINAL_FRAME = 25;
// The window's rivets and the text box's inset.
inline constexpr int16_t AW_RIVETS = 17, AW_RIVET_DY = 20, AW_RIVET_LEFT_DX = 3, AW_RIVET_RIGHT_DX = 6;
inline constexpr int16_t AW_TEXT_INSET = 3;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_NW_DRAW_PANEL = 0x0ED90008, FA_NW_DRAW_TITLE = 0x0ED90017, FA_NW_BTN_CB = 0x0ED90040,
                          FA_NW_ON_OK = 0x0ED9006A, FA_NW_SUBST = 0x0ED90223, FA_NW_SLOT_CB = 0x0ED9023F,
                          FA_NW_DRAW_TEXT = 0x0ED90272, FA_NW_FRAME = 0x0ED902D2;
inline constexpr uint32_t FA_AW_DRAW_WINDOW = 0x0F35000C, FA_AW_DRAW_TEXT = 0x0F35004E;

// The new-pilot screen: 1 when a pilot joined the roster.
uint8_t pilot_new();
// Start-up: the table's default links (dialogs_init).
void nw_init();
void award_ceremony(int8_t side, int8_t mode, far_ptr text);
// Start-up: the ceremony table from every data module's ceremony file.
void aw_load_ttms();

void nw_draw_panel();
void nw_draw_title();
int16_t nw_btn_cb();
void nw_on_ok(int16_t k);
uint16_t nw_subst(int16_t letter, far_ptr entry);
int16_t nw_slot_cb();
void nw_draw_text();
void nw_frame();
void aw_draw_window();
void aw_draw_text();

// The module's code pointers; returns how many were registered.
int newpilot_codeptrs();
