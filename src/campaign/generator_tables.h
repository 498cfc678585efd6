// The mission generator's weight and altitude tables, read once from one
// file when the shell loads its data.
#pragma once

#include <cstdint>

inline constexpr uint16_t LM_GT_BASE = 0x22CE, LM_GT_EXT = 0x22D5, LM_GT_MODE = 0x22D9;
inline constexpr uint16_t LM_TIME_WEIGHTS = 0x671E;     // 10 x 9 u16
inline constexpr uint16_t LM_WEATHER_WEIGHTS = 0x66BE;  // 12 x 4 u16
inline constexpr uint16_t LM_SKILL_WEIGHTS = 0x6646;    // 5 x 4 u16
inline constexpr uint16_t LM_QUOTA_DEFAULTS = 0x65CE;   // 10 x 6 u16
inline constexpr uint16_t LM_GEN_ROWS = 0x6556;         // 5 x 12 u16
inline constexpr uint16_t LM_BAND_ALTITUDES = 0x652E;   // 5 x 2 i32
inline constexpr uint16_t LM_CLASS_ALTITUDES = 0x651E;  // 4 i32

void tables_load();
