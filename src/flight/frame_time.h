// The flight shell's arithmetic on the frame step: scaling by it, the
// countdowns counted down by it, the approach of a value toward a target,
// and the orbit camera's minimum distance. The routines that the world and
// the simulation call are declared in world/flight_services.h; this header
// adds the rest. Main thread only.
#pragma once

#include <cstdint>

#include "core/mem.h"
#include "world/flight_services.h"

// The unscaled frame step (ticks x 256 over the nominal divisor), i16.
inline constexpr uint16_t KV_DT_REAL = 0x711A;

// (x x dt_real) >> 8, arithmetic, limited to -32767..32767.
int16_t dt_scale_real(int16_t x);
// The low 16 bits of x x dt.
int16_t dt_mul(int16_t x);

// The value plus dt: 32-bit, and 16-bit wrapping.
int32_t timer32_inc(uint16_t var);
int32_t timer32_inc2(uint16_t var);
int16_t timer16_inc(uint16_t var);
int16_t timer16_inc_far(far_ptr var);

// The orbit camera never comes closer to an object than this.
inline constexpr int32_t ORBIT_MIN_DIST = 400;
