// Local time for the DOS programs.
#include "dos/dos_time.h"

#include <chrono>
#include <ctime>

namespace {

// Reads the host clock and converts moments to calendar time through two replaceable function
// pointers. dos_time_now and dos_local_time just forward to them, so dos_time_test_set changes the
// result for every caller at once; dos_pack_datetime depends on its arguments alone.
int64_t platform_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Main thread only: std::localtime's result lives in shared static storage.
bool platform_local(int64_t t, dos_local_tm* out) {
  const auto tt = static_cast<std::time_t>(t);
  // Where time_t is narrower than 64 bits, a moment that does not survive the cast is refused.
  if (static_cast<int64_t>(tt) != t) return false;
  const std::tm* tm = std::localtime(&tt);
  if (!tm) return false;
  *out = {tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec};
  return true;
}

dos_time_now_fn g_now = platform_now;
dos_local_time_fn g_local = platform_local;

}  // namespace

int64_t dos_time_now() { return g_now(); }

bool dos_local_time(int64_t t, dos_local_tm* out) { return g_local(t, out); }

bool dos_pack_datetime(const dos_local_tm& tm, uint16_t* time, uint16_t* date) {
  *time = 0;
  *date = 0;
  // The year field has 7 bits, so the last year is 1980 + 127 = 2107.
  if (tm.year < 1980 || tm.year > 2107) return false;
  *time = static_cast<uint16_t>(tm.hour << 11 | tm.minute << 5 | tm.second / 2);
  *date = static_cast<uint16_t>((tm.year - 1980) << 9 | tm.month << 5 | tm.day);
  return true;
}

void dos_time_test_set(dos_time_now_fn now, dos_local_time_fn local) {
  g_now = now ? now : platform_now;
  g_local = local ? local : platform_local;
}
