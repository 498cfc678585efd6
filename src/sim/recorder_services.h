// What the simulation calls of the flight recorder, declared here so that
// the folders beneath the flight shell can reach it; the recorder's routine
// is in src/flight/module_flags.cpp.
#pragma once

#include <cstdint>

inline constexpr uint16_t KV_MODULE_FLAGS = 0x0BDC;  // u16

// flags | the word, unchanged, for nonzero flags; with 0 the word is
// cleared and its old value returned.
uint16_t module_flags(uint16_t flags);
