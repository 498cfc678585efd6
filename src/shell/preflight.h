// The mission shell's preflight module: for now its small list screen that
// asks the player for one entry of a list of services (which service to
// fly for), of nations, or of the installed data modules, and answers the
// entry's code, FFh when the player cancels. The main menu, the new-pilot,
// ace and fly-menu screens use it. The list is the shell's one list box
// bound to the chooser's hotspot table; the names are the shell's strings.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_FF_KIND = 0x4F6A;    // u8: kind of list, read by the title callbacks
inline constexpr uint16_t LM_FF_COUNT = 0x4F3C;   // u16: entries
inline constexpr uint16_t LM_FF_CODES = 0x4F3E;   // u16 x 11: each entry's code
inline constexpr uint16_t LM_FF_TEXTS = 0x4F54;   // u16 x 11: near pointers to the entries' 30-byte texts
inline constexpr uint16_t LM_FF_RESULT = 0x0FA2;  // u8: the chosen code, FFh after Esc
// Image data: the name parts of the names' string table (base,
// extension) and the module names (a near text pointer per module).
inline constexpr uint16_t LM_FF_STRINGS_BASE = 0x0FB9, LM_FF_STRINGS_EXT = 0x0FC1;
inline constexpr uint16_t LM_FF_MODULE_NAMES = 0x0FA3;
inline constexpr int16_t FF_MAX = 11;
inline constexpr uint16_t FF_TEXT_BYTES = 30;
inline constexpr uint16_t FF_TEXTS_BYTES = FF_MAX * FF_TEXT_BYTES;  // 330, from the data-segment stack
static_assert(LM_FF_COUNT + 2 == LM_FF_CODES && LM_FF_CODES + 2 * FF_MAX == LM_FF_TEXTS);
static_assert(LM_FF_TEXTS + 2 * FF_MAX <= LM_FF_KIND);

// The kinds of list.
inline constexpr int16_t FF_SERVICES = 0;          // available services, names loaded here
inline constexpr int16_t FF_SERVICES_LOADED = 1;   // the same from the caller's string table
inline constexpr int16_t FF_SERVICES_VIEW = 2;     // as 0, other titles
inline constexpr int16_t FF_NATIONS = 3;           // available nations
inline constexpr int16_t FF_MODULES = 4;           // installed data modules
inline constexpr int16_t FF_SERVICES_LOADED2 = 5;  // as 1, other titles
// Codes run 0-11; names are strings 133 + service and 144 + nation of
// group 0.
inline constexpr int16_t FF_CODES = 12;
inline constexpr int16_t FF_SERVICE_NAMES = 133, FF_NATION_NAMES = 144;
inline constexpr uint8_t FF_CANCELLED = 0xFF;

// ---- The hotspot table -----------------------------------------------------------------
inline constexpr far_ptr LM_FF_TABLE = make_far(0x4E6F, 0x0000);
inline constexpr int16_t FF_ENTRIES = 9;
inline constexpr int16_t FF_E_LIST = 3, FF_E_OK = 8;
inline constexpr uint8_t FF_E_UP = 5;
inline constexpr int16_t FF_ROWS = 5;
inline constexpr int16_t FF_SCREEN = 48;
inline constexpr uint16_t FF_STRINGS_BYTES = 228;
inline constexpr uint16_t FF_RESULT_OK = 1, FF_RESULT_CANCEL = 2;

// Titles and subtitles: screen strings; the engraving's colours; rivets.
inline constexpr int16_t FF_TITLE_DEFAULT_A = 6, FF_TITLE_DEFAULT_B = 7;
inline constexpr int16_t FF_SUBTITLE = 13, FF_SUBTITLE_NATIONS = 12;
inline constexpr uint8_t FF_ENGRAVE_C1 = 0xC1, FF_ENGRAVE_C2 = 0xB1, FF_ENGRAVE_C3 = 0xC0;
inline constexpr uint8_t FF_TITLE_FLAGS = 3;
inline constexpr int16_t FF_ROW_DX = 5;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_FF_DRAW_TITLE = 0x16120170, FA_FF_DRAW_SUBTITLE = 0x161202DD,
                          FA_FF_BTN_CB = 0x1612031F, FA_FF_DRAW_ROW = 0x16120347, FA_FF_FRAME = 0x16120367;

// The chooser: the chosen entry's code, FFh on cancel (and for OK on an
// empty list, which has no entry to answer).
uint8_t fly_for_choose(int16_t kind);
void ff_draw_title();
void ff_draw_subtitle();
int16_t ff_btn_cb();
void ff_draw_row(int16_t row, int16_t y);
void ff_frame();

// The module's code pointers; returns how many were registered.
int preflight_codeptrs();
