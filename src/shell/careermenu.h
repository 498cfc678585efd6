// The mission shell's career menu (module careermenu): the entry to
// careers. New career (a new pilot), continue a roster pilot's career, the
// best careers, or back. Entering a career opens the campaign tables, draws
// the career's mission seed, switches to the career music and runs the
// flight deck; a mission chosen there is handed to the flight program,
// which ends the shell. The menu's hotspot table and texts are the DOS
// program's own data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) and the hotspot table -------------------------------
inline constexpr far_ptr LM_CM_TABLE = make_far(0x4BB1, 0x0000);  // 5 hotspots: the window, buttons 1-4
inline constexpr int16_t CM_ENTRIES = 5;
inline constexpr uint16_t LM_CM_CHOICE = 0x5FD2;    // u16: the button pressed; 4 before each run
inline constexpr uint16_t LM_CM_SEED = 0x42C1;      // u16: the career's mission seed
inline constexpr uint16_t LM_CM_FLY_FLAG = 0x43D6;  // u8: the flight deck chose to fly
inline constexpr uint16_t LM_CM_CAMPAIGN = 0x4790;  // i16: the current pilot's campaign, negative none

// The choices.
inline constexpr uint16_t CM_NEW = 1, CM_CONTINUE = 2, CM_BEST = 3, CM_BACK = 4;
// Screen 45 with its 918-byte strings block; the requesters' messages and
// their button label (screen strings).
inline constexpr int16_t CM_SCREEN = 45;
inline constexpr uint16_t CM_STRINGS_BYTES = 918;
inline constexpr int16_t CM_MSG_NO_PILOT = 6, CM_MSG_NO_BEST = 7, CM_MSG_LABEL = 8;
// Music: the shell's and the career's.
inline constexpr int16_t CM_MUSIC_MENU = 1002, CM_MUSIC_CAREER = 1010;
// fly_mission's argument for a career mission.
inline constexpr uint16_t CM_FLY_CAREER = 1;
// The window's two columns of rivets.
inline constexpr int16_t CM_RIVETS = 14, CM_RIVET_DY = 18, CM_RIVET_LEFT_DX = 3, CM_RIVET_RIGHT_DX = 6;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_CM_DRAW_WINDOW = 0x0607000D, FA_CM_BTN_CB = 0x0607004F, FA_CM_FRAME = 0x0607006D;

// Runs the menu until the player leaves it or leaves the flight deck
// without flying; a mission flown does not return.
void career_menu_run();
// Start-up: the table's default links (called once by dialogs_init).
void career_init();
void career_frame();
int16_t career_btn_cb();
void career_draw_window();

// The module's code pointers; returns how many were registered.
int careermenu_codeptrs();
