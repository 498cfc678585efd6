// The mission shell's modal screen loop (module menu): every screen and
// dialog runs as a loop that samples keyboard, joystick and mouse into a
// few cells of the shell's data segment, handles the global hot keys, the
// quit request, Esc and keyboard navigation between hotspots, and calls
// the screen's frame callback until a callback stores a non-zero menu
// result. Also the centred message box (the Alt+V text and the quit
// question) and small waits. Main thread only; every sample pumps the host.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- The sample and the loop (shell data segment) ---------------------------------
inline constexpr uint16_t LM_KEY_SCAN = 0x6016;    // u8: scan code of the last sample, 0 none
inline constexpr uint16_t LM_KEY_CHAR = 0x6017;    // u8: its character
inline constexpr uint16_t LM_PRESS_PREV = 0x2031;  // u16: press state of the sample before
inline constexpr uint16_t LM_PRESS = 0x2033;       // u16: Enter, Space, a stick or mouse button held
inline constexpr uint16_t LM_SPACE_OFF = 0x2030;   // u8: Space is no press (a text field is active)
inline constexpr uint16_t LM_NAV_ON = 0x2035;      // u8: keyboard navigation between hotspots
inline constexpr uint16_t LM_NAV_SCANS = 0x2024;   // u8 x 6: navigation scan codes
inline constexpr uint16_t LM_NAV_DIRS = 0x202A;    // u8 x 6: their directions 0-3
inline constexpr int NAV_KEYS = 6;
inline constexpr uint16_t LM_JOY_TIMER = 0x6010;   // countdown-timer record: joystick repeat
inline constexpr uint16_t LM_MENU_RESULT = 0x600E; // u16: 0 while the loop runs, 2 Esc
inline constexpr uint16_t LM_JOY_ON = 0x43B6;      // u8: joystick in use
inline constexpr uint16_t LM_MOUSE_ON = 0x43B7;    // u8: mouse in use
inline constexpr uint16_t LM_ALT_V_TEXT = 0x2036;  // the text of Alt+V / Ctrl+V
inline constexpr uint16_t LM_QUIT_TEXT = 0x2071;   // the quit question
static_assert(LM_NAV_SCANS + NAV_KEYS == LM_NAV_DIRS);
static_assert(LM_PRESS_PREV + 2 == LM_PRESS);

// Scan codes the loop knows.
inline constexpr uint8_t SCAN_ESC = 0x01, SCAN_TAB = 0x0F, SCAN_BACK_TAB = 0x29, SCAN_CTRL = 0x1D,
                         SCAN_LSHIFT = 0x2A, SCAN_RSHIFT = 0x36, SCAN_ALT = 0x38, SCAN_ENTER = 0x1C,
                         SCAN_SPACE = 0x39, SCAN_UP = 0x48, SCAN_DOWN = 0x50, SCAN_LEFT = 0x4B,
                         SCAN_RIGHT = 0x4D, SCAN_YES = 0x15, SCAN_NO = 0x31;
inline constexpr uint8_t SCAN_HOT_Q = 0x10, SCAN_HOT_X = 0x2D, SCAN_HOT_T = 0x14, SCAN_HOT_J = 0x24,
                         SCAN_HOT_D = 0x20, SCAN_HOT_S = 0x1F, SCAN_HOT_M = 0x32, SCAN_HOT_C = 0x2E,
                         SCAN_HOT_V = 0x2F;

inline constexpr uint16_t JOY_REPEAT_TICKS = 45;
inline constexpr int16_t SND_NAV = 25;
inline constexpr uint16_t MENU_RESULT_ESC = 2;
inline constexpr uint16_t MENU_DELAY_TICKS = 13;  // timer ticks per step of menu_delay

// The message box: height, top, margin, growth, colours.
// Named apart from the flight program's message lines (flight/messages.h),
// so that the two headers may share a batched translation unit.
inline constexpr int16_t MENU_MSG_H = 20, MENU_MSG_Y = 170, MENU_MSG_MARGIN = 10, MENU_MSG_GROW = 3,
                         MENU_MSG_TEXT_DY = 7;
inline constexpr uint8_t MENU_MSG_TEXT_COL = 0xC5, MENU_MSG_ENGRAVE_C1 = 0xC7, MENU_MSG_ENGRAVE_C2 = 0xB3,
                         MENU_MSG_ENGRAVE_C3 = 0xC0;

inline constexpr far_ptr LM_MOD_MENU = make_far(0x4EAE, 0x0000);
inline constexpr uint16_t MENU_LINE_NO_BUFFER = 157;

// Code pointers (program 2).
inline constexpr uint32_t LM_MENU_NAV_OFF_FN = 0x2E250008;
inline constexpr uint32_t LM_MENU_NAV_ON_FN = 0x2E250012;

void menu_poll();
uint16_t menu_run(far_ptr frame);
void menu_set_result(uint16_t r);
uint16_t menu_get_result();
int16_t menu_hotkey(uint8_t scan);
int16_t menu_message(uint16_t text, int16_t yes_no);
int16_t menu_busy();
void menu_flush();
uint16_t menu_delay(int16_t n);
uint16_t menu_wait_timer();
void menu_key_nav();
void menu_nav_on();
void menu_nav_off();
