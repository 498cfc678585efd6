// The flight program's flowing-text layouter for its boxes of running text
// (the in-flight map's route information box): breaks a text into words,
// wraps them between a left and a right edge, honours forced line breaks
// ('$'), glues ',' and '.' to the word before, turns '%' escapes into texts
// through a callback (or, in tl_draw, into dialog hot spots) and either
// draws, plain or engraved, or only measures with the same pen moves. It
// uses the current font and keeps its state in the flight program's data
// segment (tl_state below); the pen is a pair of i16 (x, y) the caller
// passes by near pointer. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// ---- tl_state (KV data-segment offsets) ------------------------------------------
inline constexpr uint16_t KV_TL_WORD = 0x51FC;      // char[20]: the word being laid out and its NUL
inline constexpr uint16_t KV_TL_RIGHT = 0x5210;     // i16: a word whose end passes it wraps
inline constexpr uint16_t KV_TL_LEFT = 0x5212;      // i16: x at which a new line starts
inline constexpr uint16_t KV_TL_DRAW = 0x5214;      // u8: 0 measures only
inline constexpr uint16_t KV_TL_LINE_H = 0x5215;    // i16
inline constexpr uint16_t KV_TL_ENGRAVED = 0x5217;  // i16: nonzero draws engraved
inline constexpr uint16_t TL_WORD_BYTES = 20;
inline constexpr uint16_t TL_STATE_END = 0x5219;
static_assert(KV_TL_WORD + TL_WORD_BYTES == KV_TL_RIGHT);
static_assert(KV_TL_ENGRAVED + 2 == TL_STATE_END);
// The longest word tl_word holds; a longer word or callback text is laid
// out in pieces of this many characters.
inline constexpr int TL_WORD_MAX = TL_WORD_BYTES - 1;

// Engraved text's colours.
inline constexpr uint8_t TL_ENGRAVE_A = 199, TL_ENGRAVE_B = 179, TL_ENGRAVE_C = 192;

// tl_draw's fixed set-up: line height, text flags and the font word.
inline constexpr int16_t TL_DRAW_LINE_H = 11;
inline constexpr uint8_t TL_DRAW_TEXT_FLAGS = 1;
inline constexpr uint16_t TL_DRAW_FONT = 0x3F2E;  // u16: font slot of the alerts and buttons
// A hot spot's item: event mask, its +16 word, the margins around the label.
inline constexpr uint8_t TL_HOT_MASK = 0x43;
inline constexpr uint16_t TL_HOT_EXTRA = 1;
inline constexpr int16_t TL_HOT_PAD_W = 4, TL_HOT_ADVANCE = 5, TL_HOT_DY = 3;
// A hot spot names an item of a dialog, which holds at most 40 of them;
// an escape beyond them is left out.
inline constexpr int TL_HOT_MAX_ITEM = 40;

// The escape, the forced break, the field separator and the glued marks.
inline constexpr char TL_ESCAPE = '%', TL_BREAK = '$', TL_FIELD = '|';

// Sets the engraved flag, the line height and the draw flag.
void tl_init(int16_t engraved, int16_t line_h, uint8_t draw);
// The line height (changes nothing).
int16_t tl_reset();
// Puts one near word on the page at the pen (px, py: near i16 cells):
// leading ',' and '.' first, then a wrap when the rest would pass the
// right edge, leading blanks skipped at the left edge.
void tl_measure(uint16_t word, uint16_t px, uint16_t py);
// Lays out a near text word by word; a '$' in the last word is written
// over with a NUL and breaks the line. The DOS program's form that lays
// out tl_word itself is this routine with text KV_TL_WORD.
void tl_wrap(uint16_t text, uint16_t px, uint16_t py);
// Lays out count segments of a '|' text (its first field skipped) inside
// cur_rect; callback(c) -> far text for each "%c" (0: none).
void tl_format(far_ptr text, int8_t count, far_ptr callback);
// The height tl_format would take with the same state and cur_rect,
// measured without drawing (a started line counts as a line).
int16_t tl_format_height(far_ptr text, int8_t count, far_ptr callback);
// count NUL-separated strings copied into one, blank-separated, each "%c"
// replaced by callback(c)'s far text; returns out.
far_ptr tl_align(far_ptr out, far_ptr text, int8_t count, far_ptr callback);
// Lays out a 0-ended list of near texts from (x, y) to the right edge;
// "%c" calls callback(c, near item (c - 'a' + first)) -> near text: a text
// is laid out, 0 makes the item a hot spot at the pen. Returns the number
// of lines used.
int16_t tl_draw(uint16_t items, int16_t first, far_ptr callback, uint16_t texts, int16_t x, int16_t y,
                int16_t right);
// A far string copy; returns dst.
far_ptr tl_line_width(far_ptr dst, far_ptr src);
