// The tracer tail of a bullet being drawn, reported to the enhanced view:
// on 1 with the tail (old minus new position) before the bullet is drawn,
// on 0 after it. The object records captured meanwhile carry the tracer.
#pragma once

#include <cstdint>

void enh_tracer(int16_t on, int16_t tail_x, int16_t tail_y, int16_t tail_z);
