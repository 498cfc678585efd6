// The mission shell's realism screen (module realism): sixteen realism
// options (fourteen on or off, options 10 and 11 graded 0-2) with preset
// buttons, a restore button and a live realism percentage, edited in place
// in the 16-byte realism block that the flight program reads. In a career
// the block is the current pilot's (stored in the pilot record and the
// career realism file); otherwise it lives in the realism files of the game
// folder. The weights, presets, file names, screen strings and the hotspot
// table are the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "dos/shell_files.h"

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_REAL_IN_CAREER = 0x4356;  // u8: the block belongs to the current pilot
inline constexpr uint16_t LM_REAL_BLOCK = LM_REAL_SINGLE;     // i8[16]: the realism block (4357h)
inline constexpr uint16_t LM_REAL_RESTORE = 0x4346;    // i8[16]: the block as the screen opened
inline constexpr uint16_t LM_REAL_PILOT = LM_REAL_CAREER;     // i8[16]: the current pilot's block (47A9h)
inline constexpr uint16_t LM_REAL_WEIGHTS = 0x07C2;    // i8[16]: weight of each option
inline constexpr uint16_t LM_REAL_PRESETS = 0x07D2;    // i8[16 x n]: preset rows
inline constexpr uint16_t LM_REAL_LOAD_NAME = 0x0802;  // text: realism file read outside a career
inline constexpr uint16_t LM_REAL_SAVE_CAREER_NAME = 0x080C;  // text: written in a career
inline constexpr uint16_t LM_REAL_SAVE_NAME = 0x0816;  // text: written outside a career
inline constexpr uint16_t LM_REAL_PERCENT_TEXT = 0x411A;  // text buffer of the percentage
// The title bar's service (the first flight's byte 0) and day word.
inline constexpr uint16_t LM_REAL_TITLE_SERVICE = 0x62C5;
inline constexpr uint16_t LM_REAL_TITLE_DAY = 0x6277;
static_assert(LM_REAL_RESTORE + REALISM_BYTES == LM_REAL_IN_CAREER);
static_assert(LM_REAL_IN_CAREER + 1 == LM_REAL_BLOCK);

// ---- The hotspot table -----------------------------------------------------------------
inline constexpr far_ptr LM_REAL_TABLE = make_far(0x4C95, 0x0000);
inline constexpr int16_t REAL_ENTRIES = 32, REAL_FOCUS = 31;
inline constexpr int16_t REAL_FIRST_OPTION = 5, REAL_LAST_OPTION = 14;  // on/off buttons, +16 the option
inline constexpr int16_t REAL_CHECK_STEP = 12;                         // a button's check box is 12 further on
inline constexpr int16_t REAL_GRADED_A_ENTRY = 27, REAL_GRADED_B_ENTRY = 28;  // labels of options 10, 11
inline constexpr int16_t REAL_PERCENT_ENTRY = 29;

// ---- Options, strings and drawing ------------------------------------------------------
inline constexpr int REAL_OPTIONS = 16;
inline constexpr int16_t REAL_GRADED_A = 10, REAL_GRADED_B = 11;  // options graded 0, 1, 2
inline constexpr int16_t REAL_GRADES = 3;
inline constexpr int16_t REAL_KIND0_OFF = 6;      // forced off (counted on) in mission kind 0
inline constexpr int16_t REAL_OPTION_FLOOR = 7;   // on: 20 + 80 x share, off: 20 x share
inline constexpr uint8_t REAL_KIND_FORCING = 0;   // the mission kind that forces option 6
inline constexpr int16_t REAL_STR_GRADED_A = 15, REAL_STR_GRADED_B = 12;  // first label of each grade row
inline constexpr int16_t REAL_STR_PERCENT = 18, REAL_STR_TITLE = 19;
inline constexpr int16_t REAL_SCREEN = 51;
inline constexpr uint16_t REAL_STRINGS_BYTES = 342;
inline constexpr int16_t REAL_PERCENT_X = 222, REAL_PERCENT_Y = 154, REAL_PERCENT_W = 22, REAL_PERCENT_H = 10;
inline constexpr int16_t REAL_CHECK_FRAME = 8;  // the check mark: ninth frame of the UI parts set
inline constexpr uint8_t REAL_PANEL_FILL = 184, REAL_VALUE_TEXT = 204;
inline constexpr uint8_t REAL_PERCENT_C1 = 193, REAL_PERCENT_C2 = 177, REAL_PERCENT_C3 = 192;
inline constexpr uint8_t REAL_MASK_DRAW = 3, REAL_MASK_DRAWN = 0x40;
inline constexpr uint16_t REAL_RESULT_ACCEPT = 1;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_REAL_PRESET_CB = 0x0A8D01CA, FA_REAL_TOGGLE_CB = 0x0A8D01EE,
                          FA_REAL_ACCEPT_CB = 0x0A8D0298, FA_REAL_RESTORE_CB = 0x0A8D02B0,
                          FA_REAL_DRAW_VALUE = 0x0A8D02D6, FA_REAL_DRAW_CHECK = 0x0A8D0339,
                          FA_REAL_DRAW_PERCENT = 0x0A8D0377, FA_REAL_DRAW_FRAME = 0x0A8D040F,
                          FA_REAL_FRAME = 0x0A8D0785, FA_REAL_DRAW_BG = 0x0A8D07A6;

// Loads the block (the pilot's in a career, else the realism file), runs the
// screen and stores the block again. The screen has no cancel.
void realism_run();
// block := preset row n; byte 6 := 0 in mission kind 0. The platform's
// realism loader reaches it as shell_real_apply_preset.
void real_apply_preset(uint16_t block, int16_t n);
// Check boxes and graded labels in line with the block; they and the
// percentage are drawn again at the next dispatch.
void real_refresh();
// The realism percentage of a block in a mission kind (the weights read
// from the image): 20 + 80 g / T with option 7 on, 20 g / T without it,
// each product a signed 16-bit value; weights summing to 0 give 0 (20).
int16_t real_percent(uint16_t block, uint8_t kind);

int16_t real_preset_cb();
int16_t real_toggle_cb();
int16_t real_accept_cb();
int16_t real_restore_cb();
void real_draw_value();
void real_draw_check();
void real_draw_percent();
void real_draw_frame();
void real_frame();
void real_draw_bg();

// The module's code pointers; returns how many were registered.
int realism_codeptrs();
