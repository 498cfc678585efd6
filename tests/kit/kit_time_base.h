// Kit for the flight program's time base: slider records holding a planted
// value, a shape-table slot array to watch the detail sizes, and one
// visibility class that reports the detail it was last given.
#pragma once

#include <cstdint>

#include "kit/kit_synth.h"

namespace kit {

// Slider i's record (073Ch + 32 i): lo, hi, range and target position.
void set_slider(int16_t slider, int16_t lo, int16_t hi, int16_t range, int16_t target);
// A slider whose value is v: lo 0, hi 255, range 255 and target v, so that
// position and value coincide under any mapping of the two ranges.
void set_slider_value(int16_t slider, int16_t v);

// Planted filler of the shape-table slots' scale and cap fields.
inline constexpr uint16_t TB_SLOT_FILL = 0xEEEE;
// n shape-table slots, every byte TB_SLOT_FILL's, installed as the slot
// array; returns its offset.
uint16_t plant_shape_slots(SynthFlight& f, int16_t n);

// One valid visibility class of threshold 1 whose key follows the detail
// (the line 0..255 to 0..255), installed as the whole class table; returns
// its entry. After flt_set_detail(d), its key reads d (clamped to 0..255)
// and its hidden byte is 1 only for d = 0.
uint16_t plant_detail_probe(SynthFlight& f);

}  // namespace kit
