// The mission shell's data files: roster, best lists, hand-off and result
// records, and each data module's end date.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_DATAFILE = make_far(0x4DE1, 0x0000);  // module text of the reports

inline constexpr uint16_t LM_ENDDATE_BASE = 0x0BDD;  // base name (the module number follows)
inline constexpr uint16_t LM_ENDDATE_EXT = 0x0BE5;
inline constexpr uint16_t LM_ENDDATE_MODE = 0x0BE9;
inline constexpr uint16_t LM_MODULE_END_DAY = 0x0B6C;  // u16 cache

// The module's end game day; read again from its file when force is set or
// nothing is cached.
uint16_t enddate_get(int16_t module, int16_t force);
