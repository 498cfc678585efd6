// The mission shell's career decision (module decision): when a campaign
// ends the player chooses how the career goes on — another campaign of the
// same set, another campaign set, or the end of the career. Which buttons
// appear, where, and with which labels depends on the case (a later
// campaign exists, another set can be joined); the per-case tables, the
// screen strings and the set's 80-byte text are the DOS program's and the
// data modules' own data, read at run time. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells (shell data segment) ------------------------------------------------------
inline constexpr uint16_t LM_DEC_CASE = 0x4EF2;    // i8: set_available + 2 x no_later_campaign
inline constexpr uint16_t LM_DEC_LINES = 0x4EF3;   // far pointer x 4: the text lines, null ends the list
inline constexpr int DEC_LINES = 4;
inline constexpr uint16_t LM_DEC_CHOICE = 0x5FD2;  // u16: the low byte is the result
// Per-case tables (image data): frame heights (u16 per case), the y of
// entries 2-4 (i8 x 3 per case, 0 absent), the labels of entries 2 and 3
// (u16 at +0 and +2 of 4 bytes per case), entry 2's result (u8 per case).
inline constexpr uint16_t LM_DEC_HEIGHTS = 0x0EBC, LM_DEC_YS = 0x0EC4, LM_DEC_LABEL2 = 0x0ED0,
                          LM_DEC_LABEL3 = 0x0ED2, LM_DEC_RESULT2 = 0x0EE0;
// Screen-string indices (u16) of the texts.
inline constexpr uint16_t LM_DEC_STR_FIRST = 0x0EE4, LM_DEC_STR_THIRD = 0x0EE8, LM_DEC_STR_LAST = 0x0EEA;
// The set text file's name parts (base, extension), for make_name with
// the pilot's campaign set.
inline constexpr uint16_t LM_DEC_TEXT_BASE = 0x0EEC, LM_DEC_TEXT_EXT = 0x0EF1;
inline constexpr uint16_t DEC_TEXT_BYTES = 80;

// ---- The screen ------------------------------------------------------------------------
inline constexpr far_ptr LM_DEC_TABLE = make_far(0x4E2A, 0x0011);
inline constexpr int16_t DEC_ENTRIES = 5;
inline constexpr int16_t DEC_SCREEN = 47;
inline constexpr uint16_t DEC_STRINGS_BYTES = 229;
inline constexpr int16_t DEC_ENTRY_ANOTHER = 2, DEC_ENTRY_SET = 3, DEC_ENTRY_END = 4;
// Masks and flags of a present button: shown, focusable, label by
// screen-string index.
inline constexpr uint8_t DEC_MASK_SHOWN = 0x74, DEC_FLAGS_SHOWN = 0x82;
inline constexpr uint8_t DEC_END_CAREER = 0, DEC_ANOTHER_SET = 1, DEC_ANOTHER_CAMPAIGN = 2;
inline constexpr uint8_t DEC_ENGRAVE_C1 = 0xC1, DEC_ENGRAVE_C2 = 0xB1, DEC_ENGRAVE_C3 = 0xC0;
inline constexpr int16_t DEC_LINE_DY = 9;
// A missing set text: the module's assertion.
inline constexpr far_ptr LM_DEC_MODULE = make_far(0x4E2A, 0x0000);
inline constexpr uint16_t DEC_LINE_NO_TEXT = 244;

// Code pointers (program 2, file-relative).
inline constexpr uint32_t FA_DEC_DRAW_TEXT = 0x144E0004, FA_DEC_BTN_CB = 0x144E0082, FA_DEC_FRAME = 0x144E027B;

// Runs the screen; returns 0 end the career, 1 another campaign set, 2
// another campaign (entry 2 gives its case's byte).
uint8_t career_decision(uint8_t no_later_campaign, uint8_t set_available);
void dec_draw_text();
int16_t dec_btn_cb();
void dec_frame();

// The module's code pointers; returns how many were registered.
int decision_codeptrs();
