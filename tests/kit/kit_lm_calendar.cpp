/*
 * Supplies dates to the tests in two forms: facts planted in the program's memory and small
 * end-date files. Day counts come from std::chrono, moved to the shell's own numbering, and a game
 * day is such a count less the planted epoch. The epoch therefore has to be planted before
 * lm_cal_day is called, and replanting it shifts the results of later calls. plant_lm_calendar
 * plants the whole set but writes no end-date file; that is left to the test.
 */
#include "kit/kit_lm_calendar.h"

#include <chrono>

#include "campaign/calendar.h"
#include "campaign/data_files.h"
#include "campaign/shell_rng.h"
#include "core/mem.h"

namespace kit {

namespace {

void kcal_put_str(uint16_t off, const char* s) {
  uint16_t at = off;
  for (; *s; ++s) ds_wr8(at++, static_cast<uint8_t>(*s));
  ds_wr8(at, 0);
}

}  // namespace

const std::array<const char*, 12> LM_CAL_MONTH_NAMES = {"January", "February", "March",     "April",
                                                        "May",     "June",     "July",      "August",
                                                        "September", "October", "November", "December"};
const std::array<const char*, 12> LM_CAL_MONTH_SHORT = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int32_t lm_cal_count(int year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // A day past the end of its month is not refused: std::chrono carries it over, so 30 February
  // 1942 counts as 2 March.
  const sys_days d{year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
  const sys_days anchor{std::chrono::year{1904} / January / 1};
  return 2416494 + static_cast<int32_t>((d - anchor).count());
}

void plant_lm_epoch(int32_t epoch) { ds_wr32(LM_DATE_EPOCH, static_cast<uint32_t>(epoch)); }

int32_t plant_lm_epoch_at(int year, unsigned month, unsigned day) {
  const int32_t e = lm_cal_count(year, month, day);
  plant_lm_epoch(e);
  return e;
}

// The subtraction is unsigned and cut to 16 bits, so dates before the epoch wrap. With the epoch
// at 1 January 1901, 2 September 1945 is day 16315 and 31 December 1900 is day 65535.
uint16_t lm_cal_day(uint8_t month0, uint8_t day, int8_t year_byte) {
  const auto epoch = static_cast<uint32_t>(ds_rd32(LM_DATE_EPOCH));
  const auto count = static_cast<uint32_t>(lm_cal_count(1900 + year_byte, month0 + 1u, day));
  return static_cast<uint16_t>(count - epoch);
}

// The braces make a string of exactly three characters, so the zero byte of January is kept and
// does not end it.
std::string lm_day_split(uint8_t month0, uint8_t day, int8_t year_byte) {
  return std::string{static_cast<char>(month0), static_cast<char>(day), static_cast<char>(year_byte)};
}

void plant_lm_month_days() {
  constexpr uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(LM_MONTH_DAYS + i), days[i]);
}

// Each table is twelve 2-byte pointers, 24 bytes, so the long names end at 1E7Fh, right before the
// short ones.
void plant_lm_month_names(LmGame& g) {
  for (uint16_t i = 0; i < 12; ++i) {
    ds_wr16(static_cast<uint16_t>(LM_MONTH_NAMES + 2 * i), g.str(LM_CAL_MONTH_NAMES[i]));
    ds_wr16(static_cast<uint16_t>(LM_MONTH_SHORT + 2 * i), g.str(LM_CAL_MONTH_SHORT[i]));
  }
}

void plant_lm_date_formats() {
  // The long format takes 10 bytes with its NUL, exactly the gap from 1F10h to 1F1Ah; one more
  // character stops the build here.
  static_assert(sizeof LM_CAL_FORMAT <= LM_DATE_FORMAT_SHORT - LM_DATE_FORMAT);
  kcal_put_str(LM_DATE_FORMAT, LM_CAL_FORMAT);
  kcal_put_str(LM_DATE_FORMAT_SHORT, LM_CAL_FORMAT_SHORT);
}

void plant_lm_vj_date(uint8_t month0, uint8_t day, int8_t year_byte) {
  ds_wr8(LM_VJ_DATE + DS_MONTH, month0);
  ds_wr8(LM_VJ_DATE + DS_DAY, day);
  ds_wr8(LM_VJ_DATE + DS_YEAR, static_cast<uint8_t>(year_byte));
}

// The start value is fixed and the 32-bit arithmetic wraps, so every call returns the same words.
// The upper half of each state is used.
std::array<uint16_t, 56> lm_cal_seed_words() {
  std::array<uint16_t, 56> w{};
  uint32_t x = 0x2F6B1D37u;
  for (auto& v : w) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<uint16_t>(x >> 16);
  }
  return w;
}

// This table is addressed linearly, not through the data segment like the other facts.
void plant_lm_seed_table(const std::array<uint16_t, 56>& words) {
  for (uint32_t i = 0; i < words.size(); ++i) lin_wr16(LM_RNG_SEED_TABLE + 2 * i, words[i]);
}

void plant_lm_enddate_names() {
  static_assert(sizeof LM_CAL_END_BASE <= LM_ENDDATE_EXT - LM_ENDDATE_BASE);
  kcal_put_str(LM_ENDDATE_BASE, LM_CAL_END_BASE);
  kcal_put_str(LM_ENDDATE_EXT, LM_CAL_END_EXT);
  kcal_put_str(LM_ENDDATE_MODE, "rb");
}

std::string lm_enddate_file(int module) {
  return std::string(LM_CAL_END_EXT) + "/" + LM_CAL_END_BASE + std::to_string(module) + "." + LM_CAL_END_EXT;
}

// Low byte first: day 16315 (3FBBh) is stored as BBh, 3Fh.
void write_lm_enddate_file(const LmGame& g, int module, uint16_t day) {
  g.dir().write(lm_enddate_file(module), std::string{static_cast<char>(day & 0xFF), static_cast<char>(day >> 8)});
}

void plant_lm_calendar(LmGame& g) {
  plant_lm_epoch_at(1901, 1, 1);
  plant_lm_month_days();
  plant_lm_month_names(g);
  plant_lm_date_formats();
  // Months count from 0, so 8 is September.
  plant_lm_vj_date(8, 2, 45);
  plant_lm_seed_table(lm_cal_seed_words());
  plant_lm_enddate_names();
}

}  // namespace kit
