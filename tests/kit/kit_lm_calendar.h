// Kit for the shell's calendar and random generator: the planting of the
// calendar's image facts (epoch, month lengths and names, the two date
// formats, the end-of-war date), the generator's seed table, the names of
// the modules' end-date files, and an independent day count taken from
// std::chrono civil dates, so that tests derive game days without the code
// under test.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/kit_lm.h"

namespace kit {

// Synthetic month names (mixed case, so the upper-casing of the date texts
// shows) and the formats planted at 1F10h (10 bytes) and 1F1Ah.
extern const std::array<const char*, 12> LM_CAL_MONTH_NAMES;
extern const std::array<const char*, 12> LM_CAL_MONTH_SHORT;
inline constexpr char LM_CAL_FORMAT[] = "%s %d, %d";    // name, day, full year
inline constexpr char LM_CAL_FORMAT_SHORT[] = "%s %d/%d";  // short name, day, year byte

// The shell's 32-bit day count of a civil date (month 1-12): its count at
// 1 January 1904 (from the count's rule: 1 + 365 x 6616 + 1653) moved by
// the std::chrono difference of days. Exact from 1 March 1900 to 2099,
// where the count's leap rule (every fourth year) matches the civil one.
int32_t lm_cal_count(int year, unsigned month, unsigned day);

// Plants the epoch (1E52h) so that the civil date is game day 0; returns
// the planted value.
int32_t plant_lm_epoch_at(int year, unsigned month, unsigned day);
void plant_lm_epoch(int32_t epoch);
// The game day of a day_split (month 0-11, day, year byte as the files
// store it: year - 1900, signed) under the planted epoch, counted with
// lm_cal_count: the 16-bit difference.
uint16_t lm_cal_day(uint8_t month0, uint8_t day, int8_t year_byte);
// The 3 bytes of a day_split: month 0-11, day of month, year byte.
std::string lm_day_split(uint8_t month0, uint8_t day, int8_t year_byte);

// The twelve month lengths of a common year at 1E5Ch.
void plant_lm_month_days();
// The month names and short names (strings planted in the data segment,
// their near pointers at 1E68h and 1E80h).
void plant_lm_month_names(LmGame& g);
void plant_lm_date_formats();
void plant_lm_vj_date(uint8_t month0, uint8_t day, int8_t year_byte);

// 56 synthetic seed words (no two alike) and their planting at linear
// 4E910h.
std::array<uint16_t, 56> lm_cal_seed_words();
void plant_lm_seed_table(const std::array<uint16_t, 56>& words);

// The end-date files: base name at 0BDDh, extension at 0BE5h, mode at
// 0BE9h; a module's file holds its end game day as a u16.
inline constexpr char LM_CAL_END_BASE[] = "END";
inline constexpr char LM_CAL_END_EXT[] = "DAT";
void plant_lm_enddate_names();
// The file's path in the game folder (volumes not in use: DAT\ENDm.DAT).
std::string lm_enddate_file(int module);
void write_lm_enddate_file(const LmGame& g, int module, uint16_t day);

// All of the above: epoch at 1 January 1901, months, names, formats, the
// end-of-war date 2 September 1945, the seed words and the end-date names.
void plant_lm_calendar(LmGame& g);

}  // namespace kit
