// The mission shell's campaign sets and its campaign list of the historical
// missions (module campset): the data modules that hold a campaign open to
// a service from a day on, the player's pick of one (which becomes the
// active module), and the list of the campaigns that have historical
// missions for a side. Both pickers are the shell's list box bound into a
// small screen of their own. All state is fixed cells of the shell's data
// segment; the two hotspot tables are the shell's far data. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "shell/roster.h"

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_CSET_COUNT = 0x0754;    // u16: campaign sets found by cset_scan
inline constexpr uint16_t LM_CSET_MODULES = 0x0742;  // u16 x 9: their module numbers
inline constexpr uint16_t CSET_MAX = 9;               // modules 0-8
static_assert(LM_CSET_MODULES + 2 * CSET_MAX == LM_CSET_COUNT);
inline constexpr uint16_t LM_CSET_FLAG = 0x4344;      // u8: 0 adds the pilot's line to the prompt
// The description file of a set: make_name(base, module, extension), its
// open mode; the prompt's first line format (rank name, pilot's name,
// screen string 0; all far texts).
inline constexpr uint16_t LM_CSET_DESC_BASE = 0x0764, LM_CSET_DESC_EXT = 0x0769, LM_CSET_DESC_MODE = 0x076D;
inline constexpr uint16_t LM_CSET_PROMPT_FMT = 0x075A;
inline constexpr uint16_t CSET_DESC_BYTES = 80;  // the row text: the file's first 80 bytes

inline constexpr uint16_t LM_CAMP_COUNT = 0x4BB2;   // u16: campaigns listed by camp_choose
inline constexpr uint16_t LM_CAMP_HIST = 0x4BB4;    // u16 x n: their historical record indices
inline constexpr uint16_t LM_CAMP_NAMES = 0x4C7C;   // u16 x n: their near name texts
inline constexpr uint16_t CAMP_MAX = (LM_CAMP_NAMES - LM_CAMP_HIST) / 2;  // 100: the index list's room
inline constexpr uint16_t LM_CAMP_RESULT = 0x0E0A;  // u8: camp_choose's result

// No set / cancelled: CSET_NONE (FFh) of the roster's header.

// ---- The screens -------------------------------------------------------------------
inline constexpr far_ptr LM_CSET_TABLE = make_far(0x4C88, 0x0010);  // 8 hotspots
inline constexpr far_ptr LM_CAMP_TABLE = make_far(0x4DE4, 0x0000);  // 8 hotspots
inline constexpr int16_t CSET_ENTRIES = 8, CAMP_ENTRIES = 8;
inline constexpr int16_t CSET_LIST_ENTRY = 2, CSET_OK_ENTRY = 7;
inline constexpr uint8_t CSET_UP_ENTRY = 4;
inline constexpr int16_t CSET_ROWS = 5;
// camp_choose's list shows as many rows as the sets' list.
inline constexpr int16_t CAMP_ROWS = CSET_ROWS;
inline constexpr int16_t CSET_SCREEN = 44, CAMP_SCREEN = 43;
inline constexpr uint16_t CSET_STRINGS_BYTES = 129, CAMP_STRINGS_BYTES = 42;
inline constexpr uint16_t CSET_RESULT_OK = 1, CSET_RESULT_CANCEL = 2;
// Prompt: the x shift, the line spacing, the screen strings of both forms.
inline constexpr int16_t CSET_PROMPT_DX = -20, CSET_PROMPT_DY = 8;
inline constexpr int16_t CSET_STR_PILOT = 0, CSET_STR_PILOT_1 = 1, CSET_STR_PILOT_2 = 2, CSET_STR_PLAIN_1 = 3,
                         CSET_STR_PLAIN_2 = 4;
inline constexpr uint16_t CSET_LINE_BYTES = 128;  // the prompt's formatted first line
inline constexpr int16_t CSET_ROW_DX = 5, CAMP_ROW_DX = 5;
inline constexpr uint8_t CSET_ENGRAVE_C1 = 0xC1, CSET_ENGRAVE_C2 = 0xB1, CSET_ENGRAVE_C3 = 0xC0;
inline constexpr uint8_t CAMP_TITLE_FLAGS = 3;
// A missing description file: the assertion's line.
inline constexpr uint16_t CSET_LINE_NO_DESC = 137;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_CSET_DRAW_PROMPT = 0x0A410003, FA_CSET_BTN_CB = 0x0A4100E7,
                          FA_CSET_DRAW_ROW = 0x0A41010F, FA_CSET_FRAME = 0x0A4101A0;
inline constexpr uint32_t FA_CAMP_DRAW_TITLE = 0x12A70008, FA_CAMP_BTN_CB = 0x12A7004B,
                          FA_CAMP_DRAW_ROW = 0x12A70073, FA_CAMP_FRAME = 0x12A700EC;

// ---- Campaign sets ------------------------------------------------------------------
// Lists the modules (the base data 0 first, then the installed ones in
// iteration order) that hold a campaign open to the service starting on or
// after the day; non-zero when a listed module differs from `module`
// (FFh: none).
uint8_t cset_scan(int16_t service, uint16_t day, uint8_t module);
// The player's pick among the listed sets, made the active module. FFh,
// with the active module left as it was, when the list is empty (nothing
// is shown) or the pick is cancelled.
uint8_t cset_choose(uint8_t flag);

// ---- Campaigns with historical missions --------------------------------------------
// The historical record index of the campaign picked among those with
// historical missions of the side (the historical and campaign tables
// open); FFh when cancelled.
uint8_t camp_choose(uint16_t side);
// Start-up: the default links of camp_choose's table (once, dialogs_init).
void camp_init();

// Hotspot callbacks, row drawings and frame steps.
void cset_draw_prompt();
int16_t cset_btn_cb();
void cset_draw_row(int16_t row, int16_t y);
void cset_frame();
void camp_draw_title();
int16_t camp_btn_cb();
void camp_draw_row(int16_t row, int16_t y);
void camp_frame();

// The module's code pointers; returns how many were registered.
int campset_codeptrs();
