// The flight program's four sliders: their records in the data segment and
// the mapping of knob positions to values. Main thread only.
#pragma once

#include <cstdint>

// The value of slider i's target position, in its [lo, hi].
int16_t slider_value(int16_t slider);
