// Game days: 16-bit day numbers counted from the program's epoch, the
// 3-byte dates of the data files, weekdays and date texts.
#pragma once

#include <cstdint>

#include "core/mem.h"

inline constexpr far_ptr LM_MOD_DATES = make_far(0x4EA2, 0x0000);  // module text of the reports

// `day_split`: u8 month 0-11, s8 day of month 1-31, s8 year - 1900.
inline constexpr uint16_t DS_MONTH = 0, DS_DAY = 1, DS_YEAR = 2, DAY_SPLIT_BYTES = 3;

inline constexpr uint16_t LM_DATE_EPOCH = 0x1E52;       // s32
inline constexpr uint16_t LM_VJ_DATE = 0x1E59;          // day_split
inline constexpr uint16_t LM_MONTH_DAYS = 0x1E5C;       // 12 x s8 (February set by every conversion)
inline constexpr uint16_t LM_MONTH_NAMES = 0x1E68;      // 12 x near pointer
inline constexpr uint16_t LM_MONTH_SHORT = 0x1E80;      // 12 x near pointer
inline constexpr uint16_t LM_DATE_FORMAT = 0x1F10;      // month name, day, full year
inline constexpr uint16_t LM_DATE_FORMAT_SHORT = 0x1F1A;  // short name, day, year byte

uint16_t date_make(far_ptr split);
far_ptr lm_date_split(uint16_t day, far_ptr out);
uint16_t date_weekday(uint16_t day);
far_ptr date_text(uint16_t day, uint16_t buf);
far_ptr date_text_short(uint16_t day, uint16_t buf);
uint16_t date_vj_day();
