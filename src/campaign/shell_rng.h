// The mission shell's random generator: an additive lagged generator with
// a draw counter that wraps at 1024, reseeded from the program's own seed
// table, so that a 10-bit seed rebuilds the same mission.
#pragma once

#include <cstdint>

inline constexpr uint16_t LM_RNG_LAG = 0x551E;      // 56 x u16
inline constexpr uint16_t LM_RNG_COUNTER = 0x558E;  // u16, 0..1023
inline constexpr uint16_t LM_RNG_K = 0x5590;        // u8
inline constexpr uint16_t LM_RNG_J = 0x5591;        // u8
inline constexpr uint32_t LM_RNG_SEED_TABLE = 0x4E910;  // linear: 56 u16
inline constexpr int LM_RNG_WORDS = 56;

uint16_t lm_rng_next();
void lm_rng_seed(uint16_t seed);
void rng_seed_time();
uint16_t rng_count();
int16_t rng_below(int16_t n);
int16_t rng_range(int16_t lo, int16_t hi);
int32_t rng_below_long(int32_t n);
int32_t rng_range_long(int32_t lo, int32_t hi);
int16_t rng_pick_weighted(uint16_t weights, int16_t count);

// Watches every bounded draw (bound, result) while set; the missions
// self-test sets it.
using rng_trace_fn = void (*)(int32_t bound, int32_t result);
extern rng_trace_fn sd_rng_trace;
