// The flight program's four sliders (its module 3AA6): their records in the
// data segment, the rounding map between knob positions and values, the
// values of the target and drawn positions, and the start-up that loads the
// slider bitmap set and the knobs' back-page buffers. Sliders 0-2 are the
// time scale, world detail and aircraft detail; slider 3 is the recorder's
// seek slider. The knob's drawing lives with the dialog items. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/mem.h"

// slider_rec: 32 bytes per slider, slider i at KV_SLIDER_TABLE + 32 i.
inline constexpr uint16_t KV_SLIDER_TABLE = 0x073C;
inline constexpr int16_t SLIDER_COUNT = 4;
inline constexpr uint16_t SLIDER_COMMAND = 0;        // i16: dlg_result when the knob is released
inline constexpr uint16_t SLIDER_LABEL = 2;          // i16: first string-pool group entry, -1 none
inline constexpr uint16_t SLIDER_TRACK_FRAME = 4;    // i16: frame indices in the bitmap set
inline constexpr uint16_t SLIDER_SECOND_FRAME = 6;   // i16
inline constexpr uint16_t SLIDER_KNOB_FRAME = 8;     // i16
inline constexpr uint16_t SLIDER_LABEL_Y = 10;       // i8: offsets from the item's rectangle
inline constexpr uint16_t SLIDER_TRACK_X = 11;       // i8
inline constexpr uint16_t SLIDER_TRACK_Y = 12;       // i8
inline constexpr uint16_t SLIDER_SECOND_X = 13;      // i8
inline constexpr uint16_t SLIDER_SECOND_Y = 14;      // i8
inline constexpr uint16_t SLIDER_KNOB_Y = 15;        // i8
inline constexpr uint16_t SLIDER_TRAVEL_X = 16;      // i8: knob travel start
inline constexpr uint16_t SLIDER_TRAVEL_MARGIN = 17; // i8: knob travel right margin
inline constexpr uint16_t SLIDER_LO = 18;            // i16: value at position 0
inline constexpr uint16_t SLIDER_HI = 20;            // i16: value at position range
inline constexpr uint16_t SLIDER_RANGE = 22;         // i16: knob positions minus one
inline constexpr uint16_t SLIDER_TARGET = 24;        // i16: target position
inline constexpr uint16_t SLIDER_DRAWN = 26;         // i16: position the knob is drawn at
inline constexpr uint16_t SLIDER_BUF = 28;           // far: back-page pixels under the knob
inline constexpr uint16_t SLIDER_REC_SIZE = 32;
static_assert(SLIDER_BUF + 4 == SLIDER_REC_SIZE);

// u16: near pointer to the slider bitmap set; the knob buffers are sized
// for its largest frame.
inline constexpr uint16_t KV_SLIDER_BITMAP_SET = 0x44F6;

// Slider 0 (time scale) after loading: lo 80, hi 20.
inline constexpr int16_t SLIDER0_LO = 80;
inline constexpr int16_t SLIDER0_HI = 20;

// The module's assertion reports: the set does not load, a knob buffer is
// not allocated.
inline constexpr uint32_t SLIDERS_MODULE = 0x3AA6'0000;  // file-relative far address of the module name
inline constexpr uint16_t SLIDERS_LINE_LOAD = 99;
inline constexpr uint16_t SLIDERS_LINE_ALLOC = 91;

// The record of slider i.
inline uint16_t slider_rec(int16_t i) {
  return static_cast<uint16_t>(KV_SLIDER_TABLE + static_cast<uint16_t>(i) * SLIDER_REC_SIZE);
}

// v mapped from [a0, a1] to [b0, b1]. A narrower output range rounds away
// from b0 (ldiv_sat of the product plus or minus |a1 - a0| - 1); otherwise
// the linear map, b0 when a0 = a1.
int16_t slider_map(int16_t v, int16_t a0, int16_t a1, int16_t b0, int16_t b1);

// The values of the target and of the drawn position ([0, range] to
// [lo, hi]).
int16_t slider_value(int16_t i);
int16_t slider_drawn_value(int16_t i);
// The target position for the value ([lo, hi] to [0, range]); 1 when the
// target changed, else 0. The value is not limited to [lo, hi].
int16_t slider_set(int16_t i, int16_t value);
// 1 when the drawn position equals the target.
int16_t slider_settled(int16_t i);
void slider_range(int16_t i, int16_t lo, int16_t hi);
int16_t slider_lo(int16_t i);
int16_t slider_hi(int16_t i);

// The knob buffer of slider i: far DOS memory of the driver's size for
// the largest width x height among the set's frames, so that any knob
// frame a record names fits; none stops with the report of line 91.
void slider_alloc(int16_t i);
// Loads the slider bitmap set from the near file name (plane form; none
// stops with the report of line 99), allocates the four knob buffers and
// gives slider 0 lo 80 and hi 20.
void sliders_load(uint16_t name);

// ---- The sliders as dialog items ---------------------------------------------

// Item flags of a slider item: the knob stands at the target and nothing
// moves it; a drag moves the knob only to the right of the target.
inline constexpr uint8_t SLIDER_ITEM_FIXED = 0x40;
inline constexpr uint8_t SLIDER_ITEM_FROM_TARGET = 0x10;

// Frame n of the slider bitmap set; 0 for a negative index or one past the
// set's end.
uint16_t slider_set_frame(int16_t n);
// Frame 7 of the slider bitmap set.
uint16_t slider_bitmaps();
// The label (first string-pool group, engraved 193, 177, 192 with font
// KV 3F2Eh, centred in cur_rect at y + its offset) and the track and second
// frames of the slider record at rec.
void slider_frame(uint16_t rec);
// Moves the knob of the slider record at rec by the current item's flags,
// its state and the pointer, puts back the back-page pixels under its last
// place (unless a full redraw), saves those under the new place and draws
// it; the item's parameter word becomes the knob's x. 1 when the knob was
// released in the item (the target is then the new position), else 0.
int16_t slider_knob(uint16_t rec);
// The item callback body of slider i: its frame on a full redraw, then
// the knob; a release sets dlg_result to the slider's command.
int16_t slider_draw(int16_t i);
