// Local time for the DOS programs: the one source of the host's current
// time and of its conversion into local calendar time. File dates of the
// directory searches and the library's time functions both read it, so a
// test that replaces it sees consistent dates everywhere.
#pragma once

#include <cstdint>

// A moment in host local time.
struct dos_local_tm {
  int year;    // e.g. 1994
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59 (60 for a leap second)
};

// The host's current time in seconds since 1970-01-01 00:00 UTC.
int64_t dos_time_now();
// Converts a moment (seconds since 1970-01-01 00:00 UTC) into host local
// time; false when the platform cannot convert it.
bool dos_local_time(int64_t t, dos_local_tm* out);

// DOS packed time (hour << 11 | minute << 5 | second / 2) and date
// ((year - 1980) << 9 | month << 5 | day). False, with both left 0, for a
// moment that has no DOS date (before 1980 or after 2107).
bool dos_pack_datetime(const dos_local_tm& tm, uint16_t* time, uint16_t* date);

// Test seam: replaces the clock and the conversion (null restores the
// platform's). Nothing in the game program calls it.
using dos_time_now_fn = int64_t (*)();
using dos_local_time_fn = bool (*)(int64_t t, dos_local_tm* out);
void dos_time_test_set(dos_time_now_fn now, dos_local_time_fn local);
