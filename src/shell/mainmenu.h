// The mission shell's main menu (module mainmenu): the home screen that the
// shell's main routine runs after start-up and after a return from a
// flight. Six buttons on a riveted window; each choice runs another screen
// and comes back, or hands a mission to the flight program, which ends the
// shell. The menu's hotspot table, the file-name parts and the texts are
// the DOS program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) and the hotspot table -------------------------------
inline constexpr far_ptr LM_MM_TABLE = make_far(0x4B87, 0x0000);  // 7 hotspots: the window, buttons 1-6
inline constexpr int16_t MM_ENTRIES = 7;
inline constexpr uint16_t LM_MM_CHOICE = 0x4224;  // u8: the button clicked, focused when the menu opens
inline constexpr uint16_t LM_MM_SUB = 0x4225;     // u8: the sub-choice of button 4, FFh none
inline constexpr uint8_t MM_SUB_NONE = 0xFF;
// Names of the sub-menu's string table and of the credits animation
// (base, extension), for make_name.
inline constexpr uint16_t LM_MM_CREDITS_BASE = 0x04E8, LM_MM_CREDITS_EXT = 0x04F0;
inline constexpr uint16_t LM_MM_OTHER_BASE = 0x04F4, LM_MM_OTHER_EXT = 0x04FC;

// The choices of the loop.
inline constexpr uint8_t MM_FLY = 1, MM_CAREER = 2, MM_VIEWER = 3, MM_OTHER = 4, MM_CARRIER = 5, MM_LEAVE = 6;
// Sub-choices of button 4 and the viewer chooser's answers.
inline constexpr uint8_t MM_SUB_PREFS = 0, MM_SUB_TRAINING = 1, MM_SUB_CREDITS = 2;
inline constexpr int16_t MM_VIEW_AIRCRAFT = 0, MM_VIEW_SHIPS = 1;
inline constexpr int16_t MM_CHOOSE_SERVICE = 2, MM_CHOOSE_NATION = 3;
// Mission kinds handed to the flight program.
inline constexpr uint8_t MM_KIND_TRAINING = 4, MM_KIND_CARRIER = 3;

// Screen 11 with its 135-byte strings block; the string of button 7's
// label; the sub-menu's three options (group 0, ids 97-99).
inline constexpr int16_t MM_SCREEN = 11;
inline constexpr uint16_t MM_STRINGS_BYTES = 135;
inline constexpr int16_t MM_BTN7_STRING = 7;
inline constexpr uint16_t MM_OTHER_OPTIONS = 3;
inline constexpr int16_t MM_OTHER_FIRST_ID = 97;
inline constexpr int16_t MM_SHELL_MUSIC = 1002;
// The credits: the whole script, frame 461 when skipped.
inline constexpr int16_t MM_CREDITS_FINAL_FRAME = 461;
// The window's two columns of rivets.
inline constexpr int16_t MM_RIVETS = 18, MM_RIVET_DY = 18, MM_RIVET_LEFT_DX = 3, MM_RIVET_RIGHT_DX = 6;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_MM_CREDITS = 0x04DF0002, FA_MM_BTN_CB = 0x04DF004E, FA_MM_OTHER_PICK = 0x04DF006C,
                          FA_MM_OTHER_CB = 0x04DF007C, FA_MM_BTN7_CB = 0x04DF00E8,
                          FA_MM_DRAW_WINDOW = 0x04DF0117, FA_MM_FRAME = 0x04DF0159;

// Runs the menu until the leave choice.
void main_menu();
// Start-up: the table's default links (called once by dialogs_init).
void mm_init();
void mm_frame();
void mm_draw_window();
int16_t mm_btn_cb();
int16_t mm_btn7_cb();
int16_t mm_other_cb();
void mm_other_pick(int16_t i);
void mm_credits();

// The module's code pointers; returns how many were registered.
int mainmenu_codeptrs();
