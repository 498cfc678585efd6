// The mission shell's campaign selection (module campsel): pages through
// the campaigns of the pilot's campaign set that are open to his service
// and start on or after his next-mission day, in order of their start
// days, showing each one's name, start date and introduction; choosing one
// leads to the squadron card, whose pick completes the choice. The same
// screen with a single button shows one text (a campaign's end text) for
// the pilot's campaign. All state is fixed cells of the shell's data
// segment; the hotspot table is the shell's far data. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment ----------------------------------
inline constexpr uint16_t LM_CS_CAMPAIGNS = 0x0A64;  // u16: campaigns of the loaded set
inline constexpr uint16_t LM_CS_LIST = 0x0A66;       // near: byte list of eligible ids, FFh after the last
inline constexpr uint16_t LM_CS_ELIGIBLE = 0x4A26;   // u16: eligible campaigns
inline constexpr uint16_t LM_CS_SHOWN = 0x4A24;      // i16: the campaign shown
inline constexpr uint16_t LM_CS_DATE = 0x4A22;       // u16: its start day, or end day on the text screen
inline constexpr uint16_t LM_CS_TEXT = 0x4A1E;       // far: the text shown
inline constexpr uint16_t LM_CS_FONT_DATE = 0x4A1C;  // u16: font slot of the date
inline constexpr uint16_t LM_CS_FONT_NAME = 0x4A1A;  // u16: font slot of the name
// The fonts' file names (make_name base, extension): selection, text screen.
inline constexpr uint16_t LM_CS_FONT_DATE_BASE = 0x0A68, LM_CS_FONT_DATE_EXT = 0x0A71;
inline constexpr uint16_t LM_CS_FONT_NAME_BASE = 0x0A75, LM_CS_FONT_NAME_EXT = 0x0A7E;
inline constexpr uint16_t LM_CS_TXT_FONT_DATE_BASE = 0x0A82, LM_CS_TXT_FONT_DATE_EXT = 0x0A8B;
inline constexpr uint16_t LM_CS_TXT_FONT_NAME_BASE = 0x0A8F, LM_CS_TXT_FONT_NAME_EXT = 0x0A98;
inline constexpr uint8_t CS_NO_CAMPAIGN = 0xFF;  // the list's places after the last eligible one

// ---- The screen ----------------------------------------------------------------------
inline constexpr far_ptr LM_CS_TABLE = make_far(0x4DB0, 0x0010);  // 9 hotspots
inline constexpr int16_t CS_ENTRIES = 9;
inline constexpr int16_t CS_E_FRAME = 0, CS_E_PREV = 1, CS_E_NEXT = 2, CS_E_CANCEL = 3, CS_E_CHOOSE = 4;
inline constexpr int16_t CS_E_SIDE1_FIRST = 5, CS_E_SIDE0_FIRST = 7;  // two entries each
// Screens by the pilot's side: non-zero 15, else 16.
inline constexpr int16_t CS_SCREEN_SIDE1 = 15, CS_SCREEN_SIDE0 = 16;
inline constexpr uint16_t CS_STRINGS_BYTES = 136;
inline constexpr uint8_t CS_MASK_SHOWN = 0x40;
// The buttons' mask and flags when shown, the cancel button's x.
inline constexpr uint8_t CS_BTN_MASK = 0x74, CS_BTN_FLAGS = 0x82;
inline constexpr int16_t CS_CANCEL_X = 164, CS_TEXT_CANCEL_X = 125;
// Screen strings of the labels: the cancel button's from the career
// screens and its own, the text screen's frame and button.
inline constexpr uint16_t CS_STR_CANCEL_CAREER = 7, CS_STR_CANCEL = 4, CS_STR_TEXT_FRAME = 1, CS_STR_TEXT_BUTTON = 6;
// Drawing: colour, places, flowed text.
inline constexpr uint8_t CS_TEXT_COL = 0xC3;
inline constexpr int16_t CS_NAME_DY = 4, CS_UNDERLINE_DY = 14, CS_DATE_DY = 17;
inline constexpr uint16_t CS_FLOW_LINE_H = 8;
inline constexpr uint16_t CS_DATE_BYTES = 40;
inline constexpr uint8_t CS_ENGRAVE_C1 = 0xC1, CS_ENGRAVE_C2 = 0xB1, CS_ENGRAVE_C3 = 0xC0;
// No eligible campaign: the assertion's line.
inline constexpr uint16_t CS_LINE_NONE = 270;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_CS_DRAW_PROMPT = 0x0FA10002, FA_CS_BTN_CB = 0x0FA10039, FA_CS_DRAW_HEADER = 0x0FA1005B,
                          FA_CS_DRAW_TEXT = 0x0FA10112, FA_CS_CMP = 0x0FA10192, FA_CS_FRAME = 0x0FA102C8;

// Flag 1 from the new pilot, 0 from the career screens (the cancel button
// then reads string 7). Non-zero (the squadron card's result) when a
// campaign and a squadron were chosen; the pilot is then stored. 0 when
// cancelled.
uint8_t campsel_run(uint8_t flag);
// Shows the far text for the pilot's campaign (its table loaded) with one
// button; returns when it is pressed.
void campsel_show_text(far_ptr text);
// rtl_qsort's comparison of two near campaign-id bytes: start day of a
// minus that of b, as 16-bit values.
int16_t cs_cmp(uint16_t a, uint16_t b);

// Hotspot callbacks and the frame step.
void cs_draw_prompt();
int16_t cs_btn_cb();
void cs_draw_header();
void cs_draw_text();
void cs_frame();

// The module's code pointers; returns how many were registered.
int campsel_codeptrs();
