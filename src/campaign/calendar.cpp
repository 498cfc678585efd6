// Game days of the mission shell: the count of a day_split from the
// program's epoch and its inverse, weekdays and date texts (module 4EA2).
#include "campaign/calendar.h"

#include "core/mem.h"
#include "dos/error_exits.h"
#include "dos/rtl_printf.h"
#include "dos/rtl_string.h"

namespace {

inline constexpr uint16_t DATE_MAKE_LINE = 62;
inline constexpr uint16_t DATE_SPLIT_LINE = 95;
inline constexpr uint16_t FEBRUARY = LM_MONTH_DAYS + 1;
inline constexpr int32_t YEAR_BYTE_TO_COUNT = 6612;  // count's year number of year byte 0
inline constexpr int32_t COUNT_TO_YEAR_BYTE = 44;    // (count's year + 44) mod 256 = year byte

int32_t epoch() { return static_cast<int32_t>(ds_rd32(LM_DATE_EPOCH)); }

uint8_t month_days(uint16_t m) { return ds_rd8(static_cast<uint16_t>(LM_MONTH_DAYS + m)); }

// Every conversion sets February first: 29 days in a year number that is a
// multiple of 4 (no century rule).
void set_february(int32_t year_number) { ds_wr8(FEBRUARY, (year_number & 3) == 0 ? 29 : 28); }

}  // namespace

uint16_t date_make(far_ptr split) {
  const uint32_t at = far_lin(split);
  const uint8_t month = lin_rd8(at + DS_MONTH);
  const auto day = static_cast<int8_t>(lin_rd8(at + DS_DAY));
  const auto year_byte = static_cast<int8_t>(lin_rd8(at + DS_YEAR));
  set_february(year_byte);
  if (month > 11 || day < 1 || day > static_cast<int8_t>(month_days(month))) assert_fail0(LM_MOD_DATES, DATE_MAKE_LINE);
  uint32_t doy = static_cast<uint32_t>(day);
  for (uint16_t m = 0; m < month; ++m) doy += static_cast<uint32_t>(static_cast<int8_t>(month_days(m)));
  const int32_t n = static_cast<int16_t>(year_byte + YEAR_BYTE_TO_COUNT);
  const int32_t leap_days = (n - 1) >= 0 ? (n - 1) / 4 : -((4 - n) / 4);  // floor
  const uint32_t count = doy + 365u * static_cast<uint32_t>(n) + static_cast<uint32_t>(leap_days);
  return static_cast<uint16_t>(count - (static_cast<uint32_t>(epoch()) & 0xFFFFu));
}

far_ptr lm_date_split(uint16_t day, far_ptr out) {
  const int64_t e = int64_t{day} + epoch();
  if (e < 0 || e > INT32_MAX) assert_fail0(LM_MOD_DATES, DATE_SPLIT_LINE);
  // e >= 0: the division is a floor.
  const auto f = static_cast<int32_t>(4 * e / 1461);
  auto doy = static_cast<int16_t>(static_cast<uint32_t>(e) - 365u * static_cast<uint32_t>(f) -
                                  static_cast<uint32_t>((f - 1) / 4));
  if (e <= 365) doy = static_cast<int16_t>(doy + 1);
  set_february(f);
  // Take whole months from January on while days remain; the month that
  // took the last of them is the date's. The last month ends the walk.
  uint8_t month = 255;
  int16_t rest = doy;
  while (rest > 0 && month != 11) {
    month = static_cast<uint8_t>(month + 1);
    rest = static_cast<int16_t>(rest - static_cast<int8_t>(month_days(month)));
  }
  const uint8_t len = month_days(static_cast<uint16_t>(month == 255 ? 0xFFFF : month));
  const uint32_t at = far_lin(out);
  lin_wr8(at + DS_MONTH, month);
  lin_wr8(at + DS_DAY, static_cast<uint8_t>(rest + static_cast<int8_t>(len)));
  lin_wr8(at + DS_YEAR, static_cast<uint8_t>(static_cast<uint32_t>(f) + COUNT_TO_YEAR_BYTE));
  return out;
}

uint16_t date_weekday(uint16_t day) { return static_cast<uint16_t>((static_cast<uint32_t>(epoch()) + day + 1u) % 7u); }

namespace {

// Splits the day on the software stack, prints it with the format (the
// month's name from the table, the day, the year byte plus year_add) and
// upper-cases the text in place, character by character through the
// library's toupper.
far_ptr date_print(uint16_t day, uint16_t buf, uint16_t names, uint16_t format, int16_t year_add) {
  {
    StackMark mark;
    const uint16_t split = stk_alloc(DAY_SPLIT_BYTES);
    lm_date_split(day, make_far(cur_dgroup, split));
    const uint8_t month = ds_rd8(static_cast<uint16_t>(split + DS_MONTH));
    const auto mday = static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(split + DS_DAY)));
    const auto year = static_cast<int16_t>(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(split + DS_YEAR))) + year_add);
    rtl_sprintf(buf, format, {ds_rd16(static_cast<uint16_t>(names + 2 * month)), mday, year});
  }
  for (uint16_t at = buf; ds_rd8(at) != 0; ++at) ds_wr8(at, static_cast<uint8_t>(rtl_toupper(ds_rd8(at))));
  return make_far(cur_dgroup, buf);
}

}  // namespace

far_ptr date_text(uint16_t day, uint16_t buf) { return date_print(day, buf, LM_MONTH_NAMES, LM_DATE_FORMAT, 1900); }

far_ptr date_text_short(uint16_t day, uint16_t buf) {
  return date_print(day, buf, LM_MONTH_SHORT, LM_DATE_FORMAT_SHORT, 0);
}

uint16_t date_vj_day() { return date_make(make_far(cur_dgroup, LM_VJ_DATE)); }
