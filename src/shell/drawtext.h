// The mission shell's flowed text (module drawtext): briefings, messages,
// career notes and dialog texts word-wrapped into a box. Words are laid
// left to right and wrapped at the right margin, "$" forces a new line,
// "%" and a letter insert a text of a substitution routine or, in the
// form with buttons, place a hotspot entry inline as a button. With
// drawing off the same routines only move the pen, so that screens size
// their boxes first. The settings live in the shell's data segment; the
// pen (x, y: i16, y the top of the line) belongs to the caller and is
// passed as near pointers to its two cells. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- Cells of the mission shell's data segment --------------------------------
inline constexpr uint16_t LM_FLOW_RIGHT = 0x6004;    // i16: last usable x
inline constexpr uint16_t LM_FLOW_LEFT = 0x6006;     // i16: x where a line starts
inline constexpr uint16_t LM_FLOW_DRAW = 0x6008;     // u8: 0 only measures
inline constexpr uint16_t LM_FLOW_LINE_H = 0x6009;   // u16: line height in pixels
inline constexpr uint16_t LM_FLOW_ENGRAVE = 0x600B;  // u16: non-zero draws engraved
static_assert(LM_FLOW_LINE_H + 2 == LM_FLOW_ENGRAVE);
// The word being collected: the shell's 128-byte I/O buffer, which the
// font slot words follow.
inline constexpr uint16_t LM_FLOW_WORD = 0x419A;
inline constexpr uint16_t FLOW_WORD_BYTES = 128;
static_assert(LM_FLOW_WORD + FLOW_WORD_BYTES == 0x421A);
// The longest collected word: a word or substituted text reaching it is
// laid as it stands and collecting goes on with an empty buffer.
inline constexpr int FLOW_WORD_MAX = FLOW_WORD_BYTES - 1;

// Engraved words' colours (text_engrave's c1, c2, c3).
inline constexpr uint8_t FLOW_ENGRAVE_C1 = 0xC7, FLOW_ENGRAVE_C2 = 0xB3, FLOW_ENGRAVE_C3 = 0xC0;

// The special characters.
inline constexpr char FLOW_SUBST = '%', FLOW_BREAK = '$';

// flow_text_buttons' set-up: the font slot word, the line height and the
// text's stack copy (at most FLOW_COPY_BYTES - 1 characters are copied).
inline constexpr uint16_t FLOW_BTN_FONT = 0x421E;
inline constexpr int16_t FLOW_BTN_LINE_H = 11;
inline constexpr uint16_t FLOW_COPY_BYTES = 300;
// An inline button: its place against entry 0, its size around the label
// and the pen's advance past it; word +16 and the event mask it gets. Only
// entries 0..FLOW_BTN_ENTRIES - 1 of a table become buttons.
inline constexpr int16_t FLOW_BTN_DX = 1, FLOW_BTN_DY = 3, FLOW_BTN_PAD_W = 4, FLOW_BTN_ADVANCE = 5;
inline constexpr uint16_t FLOW_BTN_WORD16 = 1;
inline constexpr uint8_t FLOW_BTN_MASK = 3;
inline constexpr int FLOW_BTN_ENTRIES = 40;

// The module's assertion: a "%" at the very end of a text with buttons.
inline constexpr far_ptr LM_MOD_DRAWTEXT = make_far(0x4EAC, 0x0000);
inline constexpr uint16_t FLOW_LINE_SUBST_AT_END = 291;

// Sets the engraved word, the line height and the drawing flag.
void flow_setup(uint16_t engrave, uint16_t line_height, uint8_t draw);
// The line height.
uint16_t flow_line_h();
// Lays one near word at the pen (px, py: near i16 cells): leading ',' and
// '.' each by itself where the pen stands, then a new line when the rest
// passes the right margin (even at the left margin), leading spaces of the
// rest skipped at the left margin. Returns the width of the rest as laid.
int16_t flow_word(uint16_t word, uint16_t px, uint16_t py);
// Lays the word buffer (cut after its first space, else tab, else newline,
// each word keeping its separator; "$" in a rest without separators breaks
// the line) and empties it.
void flow_emit(uint16_t px, uint16_t py);
// Lays count consecutive NUL-terminated far strings into the current
// rectangle, "%" letters through subst (a far code pointer: letter -> far
// text, 0 none; a null subst leaves "%" as text). Returns the height used
// in pixels (a started line counts), modulo 256.
uint8_t flow_text(far_ptr text, int16_t count, far_ptr subst);
// Lays a 0-terminated list of near texts from (x, y) to the right margin
// in the small font, engraved, line height 11. "%" and a letter call
// callback(letter, far entry of the table (first + letter - 'a')) -> near
// text: a text is laid, 0 makes the entry an inline button. Returns the
// number of lines used. A "%" ending a text stops the shell (line 291).
int16_t flow_text_buttons(far_ptr table, int16_t first, far_ptr callback, uint16_t list, int16_t x, int16_t y,
                          int16_t right);
