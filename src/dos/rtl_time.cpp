// Time and date of the DOS programs' C library.
#include "dos/rtl_time.h"

#include "core/layout.h"
#include "core/mem.h"
#include "dos/dos_time.h"
#include "dos/rtl_conv.h"
#include "dos/rtl_stdlib.h"

namespace {

// Character-type bits of `_ctype_1`: upper and lower case letters.
constexpr uint8_t RT_CTYPE_UPPER = 0x04;
constexpr uint8_t RT_CTYPE_LOWER = 0x08;

// The library's defaults without an acceptable TZ.
constexpr int32_t TZ_DEFAULT_SECONDS = 18000;
constexpr int16_t TZ_DEFAULT_DAYLIGHT = 1;
constexpr uint16_t TZ_NAME_BYTES = 4;
constexpr uint16_t TZ_NAME_LEN = 3;
constexpr int32_t SECONDS_PER_HOUR = 3600;

// time(): 1970-01-01 to 1980-01-01, four years, one year, one day.
constexpr uint32_t SECONDS_TO_1980 = 315532800;
constexpr uint32_t SECONDS_PER_4_YEARS = 126230400;
constexpr uint32_t SECONDS_PER_YEAR = 31536000;
constexpr uint32_t SECONDS_PER_DAY = 86400;
constexpr int DOS_EPOCH_YEAR = 1980;
constexpr int FEB = 2, APR = 4, MAY = 5, SEP = 9, OCT = 10;
// Day of year (from 0) of 28 February.
constexpr int FEB_28 = 58;
constexpr int DST_HOUR = 2;
// From 1987 on daylight time starts on the first Sunday of April.
constexpr int DST_RULE_YEAR = 1986;
constexpr int THURSDAY = 4;  // 1970-01-01, counting Sunday as 0

// The DOS clock has no moment without a date: when the host cannot convert
// its time, the start of the DOS epoch stands in.
dos_local_tm local_now() {
  dos_local_tm tm{};
  if (!dos_local_time(dos_time_now(), &tm)) tm = {DOS_EPOCH_YEAR, 1, 1, 0, 0, 0};
  if (tm.second > 59) tm.second = 59;
  return tm;
}

bool is_letter(uint8_t c) {
  return (ds_rd8(static_cast<uint16_t>(layout_var(G_Uctype_1) + c)) & (RT_CTYPE_UPPER | RT_CTYPE_LOWER)) != 0;
}
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

uint8_t rt_at(uint16_t s, unsigned i) { return ds_rd8(static_cast<uint16_t>(s + i)); }

// TZ as the library accepts it: three letters, then a digit or a sign and
// a digit.
bool tz_acceptable(uint16_t tz) {
  if (tz == 0) return false;
  for (unsigned i = 0; i < TZ_NAME_LEN; ++i)
    if (!is_letter(rt_at(tz, i))) return false;
  const uint8_t c = rt_at(tz, TZ_NAME_LEN);
  if (is_digit(c)) return true;
  return (c == '+' || c == '-') && is_digit(rt_at(tz, TZ_NAME_LEN + 1));
}

void copy_name(uint16_t dst, uint16_t src) {
  for (unsigned i = 0; i < TZ_NAME_LEN; ++i) ds_wr8(static_cast<uint16_t>(dst + i), rt_at(src, i));
  ds_wr8(static_cast<uint16_t>(dst + TZ_NAME_LEN), 0);
}

// Days from 1970-01-01 to the first of January of year (1970-2099).
int32_t days_to_year(int year) { return 365 * (year - 1970) + (year - 1969) / 4; }

// Whether the hour of day k' (counted as in a common year) is daylight
// time under the library's rule; the month comes from _YDays.
bool is_dst(int year, int kp, int hour) {
  const uint16_t ydays = layout_var(G_UYDays);
  auto yd = [ydays](int month) { return static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(ydays + 2 * month))); };
  int month = 1;
  while (month < 12 && kp >= yd(month)) ++month;
  if (month < APR || month > OCT) return false;
  if (month >= MAY && month <= SEP) return true;

  const bool leap = (year & 3) == 0;
  // The Sunday on or before day k' (common-year count) of this year.
  auto sunday_before = [&](int day) {
    const int32_t actual = days_to_year(year) + day + (leap && day > FEB_28 ? 1 : 0);
    return day - static_cast<int>((actual + THURSDAY) % 7);
  };
  if (month == APR) {
    const int last = year > DST_RULE_YEAR ? yd(APR - 1) + 6 : yd(APR) - 1;  // 7 or 30 April
    const int start = sunday_before(last);
    return kp > start || (kp == start && hour >= DST_HOUR);
  }
  const int end = sunday_before(yd(OCT) - 1);  // 31 October
  return kp < end || (kp == end && hour < DST_HOUR);
}

}  // namespace

void rtl_getdate(uint16_t rec) {
  const dos_local_tm tm = local_now();
  ds_wr16(static_cast<uint16_t>(rec + DATE_OFF_YEAR), static_cast<uint16_t>(tm.year));
  ds_wr8(static_cast<uint16_t>(rec + DATE_OFF_DAY), static_cast<uint8_t>(tm.day));
  ds_wr8(static_cast<uint16_t>(rec + DATE_OFF_MON), static_cast<uint8_t>(tm.month));
}

void rtl_gettime(uint16_t rec) {
  const dos_local_tm tm = local_now();
  ds_wr8(static_cast<uint16_t>(rec + TIME_OFF_MIN), static_cast<uint8_t>(tm.minute));
  ds_wr8(static_cast<uint16_t>(rec + TIME_OFF_HOUR), static_cast<uint8_t>(tm.hour));
  ds_wr8(static_cast<uint16_t>(rec + TIME_OFF_HUND), 0);
  ds_wr8(static_cast<uint16_t>(rec + TIME_OFF_SEC), static_cast<uint8_t>(tm.second));
}

void rtl_tzset() {
  const uint16_t tz = rtl_getenv(layout_var(G_Utz_TZ));
  const uint16_t names = layout_var(G_tzname);
  const uint16_t zone = layout_var(G_timezone);
  const uint16_t daylight = layout_var(G_daylight);
  if (!tz_acceptable(tz)) {
    ds_wr16(daylight, static_cast<uint16_t>(TZ_DEFAULT_DAYLIGHT));
    ds_wr32(zone, static_cast<uint32_t>(TZ_DEFAULT_SECONDS));
    ds_wr16(names, layout_var(G_Utz_EST));
    ds_wr16(static_cast<uint16_t>(names + 2), layout_var(G_Utz_EDT));
    return;
  }
  const uint16_t name0 = ds_rd16(names);
  const uint16_t name1 = ds_rd16(static_cast<uint16_t>(names + 2));
  for (uint16_t i = 0; i < TZ_NAME_BYTES; ++i) ds_wr8(static_cast<uint16_t>(name1 + i), 0);
  copy_name(name0, tz);
  ds_wr32(zone, static_cast<uint32_t>(rtl_atol(static_cast<uint16_t>(tz + TZ_NAME_LEN))) *
                    static_cast<uint32_t>(SECONDS_PER_HOUR));
  ds_wr16(daylight, 0);
  unsigned i = TZ_NAME_LEN;
  while (rt_at(tz, i) != 0 && !is_letter(rt_at(tz, i)) && i < 0xFFFF) ++i;
  if (rt_at(tz, i) == 0 || !is_letter(rt_at(tz, i + 1)) || !is_letter(rt_at(tz, i + 2))) return;
  copy_name(name1, static_cast<uint16_t>(tz + i));
  ds_wr16(daylight, 1);
}

int32_t rtl_time(uint16_t out) {
  const dos_local_tm tm = local_now();
  rtl_tzset();
  const int y = tm.year;
  const bool leap = (y & 3) == 0;
  uint32_t t = SECONDS_TO_1980 + static_cast<uint32_t>((y - DOS_EPOCH_YEAR) >> 2) * SECONDS_PER_4_YEARS +
               static_cast<uint32_t>(y & 3) * SECONDS_PER_YEAR + ds_rd32(layout_var(G_timezone));
  if (!leap) t += SECONDS_PER_DAY;

  const uint16_t days = layout_var(G_UDays);
  int k = 0;
  for (int m = 1; m < tm.month; ++m) k += ds_rd8(static_cast<uint16_t>(days + m - 1));
  k += tm.day - 1;
  if (tm.month > FEB && leap) ++k;
  int32_t h = tm.hour + 24 * k;
  if (ds_rd16(layout_var(G_daylight)) != 0) {
    const int kp = leap && k > FEB_28 ? k - 1 : k;
    if (is_dst(y, kp, tm.hour)) --h;
  }
  t += static_cast<uint32_t>(h) * 3600u + static_cast<uint32_t>(tm.minute) * 60u + static_cast<uint32_t>(tm.second);
  if (out != 0) ds_wr32(out, t);
  return static_cast<int32_t>(t);
}
