// Time and date of the DOS programs' C library: the host's local date and
// time as the DOS calls give them, the time zone from TZ, and time() as the
// DOS library computed it (its own time zone and daylight rules).
#pragma once

#include <cstddef>
#include <cstdint>

// The library's date record.
struct dos_date_rec {
  uint16_t da_year;
  uint8_t da_day;  // 1-31
  uint8_t da_mon;  // 1-12
};
static_assert(sizeof(dos_date_rec) == 4);
// The library's time record.
struct dos_time_rec {
  uint8_t ti_min;
  uint8_t ti_hour;
  uint8_t ti_hund;  // always 0
  uint8_t ti_sec;
};
static_assert(sizeof(dos_time_rec) == 4);
inline constexpr uint16_t DATE_OFF_YEAR = offsetof(dos_date_rec, da_year);
inline constexpr uint16_t DATE_OFF_DAY = offsetof(dos_date_rec, da_day);
inline constexpr uint16_t DATE_OFF_MON = offsetof(dos_date_rec, da_mon);
inline constexpr uint16_t TIME_OFF_MIN = offsetof(dos_time_rec, ti_min);
inline constexpr uint16_t TIME_OFF_HOUR = offsetof(dos_time_rec, ti_hour);
inline constexpr uint16_t TIME_OFF_HUND = offsetof(dos_time_rec, ti_hund);
inline constexpr uint16_t TIME_OFF_SEC = offsetof(dos_time_rec, ti_sec);

// Fill the record at a near offset with the host's local date / time.
void rtl_getdate(uint16_t rec);
void rtl_gettime(uint16_t rec);
// Sets timezone, daylight and tzname from the environment variable TZ, or
// to the library's defaults (18000 s west, daylight time, the program's
// default names) without an acceptable TZ.
void rtl_tzset();
// Seconds since 1970-01-01 00:00 UTC from the host's local time as the DOS
// library computes them; also stored at the near offset out unless it is 0.
int32_t rtl_time(uint16_t out);
