// What the 3D world, the simulation and the computer pilots call of the
// flight program's shell: the frame step and the operations on it, the
// timers counted down by it, and the orbit camera's minimum distance. The
// routines are the shell's (src/flight/frame_time.cpp); they are declared
// here so that the folders beneath the shell can reach them.
#pragma once

#include <cstdint>

#include "core/mem.h"

// The frame step, i16 in the flight program's data segment: 256 for one
// nominal frame (1/256-frame units).
inline constexpr uint16_t KV_DT = 0x711E;

// (x x dt) >> 8, arithmetic, limited to -32767..32767.
int16_t dt_scale(int16_t x);
// (n x 256) / dt, truncated toward zero; 0 through the divide guard when
// dt is 0.
int16_t steps_to_frames(int16_t n);
// Scales the i16 at var by the frame step in place; the dropped fraction,
// in 1/1024 with the product's sign, goes to the i16 at frac.
void dt_scale_frac(uint16_t var, uint16_t frac);
// Moves the i16 at var toward target by at most dt_scale(rate), with plain
// signed comparisons (no angle wrap); the difference still left.
int16_t approach_dt(uint16_t var, int16_t target, int16_t rate);

// Countdowns in frame-step units, compared with dt as signed numbers of
// their width. _dec: the value less dt, stopping at 0; the new value.
// _expired: 1 (value set to 0) once the value is at most dt, else 0 and
// the value less dt.
int16_t timer16_dec(uint16_t var);
int32_t timer32_dec(uint16_t var);
int16_t timer16_dec_far(far_ptr var);
int16_t timer32_expired(uint16_t var);
int16_t timer16_expired_far(far_ptr var);

// The smallest orbit-camera distance around an object: max(1.5 r, 400)
// with r the world radius of its shape.
int32_t orbit_min_dist(uint16_t obj);
