// The TTM engine's random generator (an additive generator over the 56
// words of `rnd_tab` with the indices `rnd_j` and `rnd_k`) and the tap-mask
// tables of the dissolve wipes' shift registers (`lfsr_taps32`,
// `lfsr_taps16`). The tables start from the running program's data (intro
// and mission shell). Main thread only.
#pragma once

#include <cstdint>

inline constexpr int16_t RND_TAB_WORDS = 56;
inline constexpr int LFSR_TAP_ENTRIES = 31;  // entry i: a register of i + 2 bits
inline constexpr uint16_t LFSR_TAP_BYTES = 4;

// rnd_tab[rnd_k] += rnd_tab[rnd_j]; the new value; both indices advance,
// from 55 back to 0.
uint16_t ttm_rand();
// Steps the generator n times (nothing for n <= 0).
void ttm_rand_skip(int16_t n);
// Steps it by the time of day in seconds taken as a signed 16-bit count.
void rnd_randomize();

// Entry i of lfsr_taps32, and the low word of entry i of lfsr_taps16.
uint32_t lfsr_tap32(int i);
uint16_t lfsr_tap16(int i);
