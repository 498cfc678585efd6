// Kit for the mission shell's small services: the ordinal suffixes of its
// data, a recording fake of the graphics driver's rectangle copy, and timer
// ticks on a fake clock that lower the shell's timer countdown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace kit {

// The suffix texts planted at 1CCCh, 1CCFh, 1CD2h and 1CD5h (1, 2, 3, other).
inline constexpr const char* LM_SUFFIX_TEXTS[4] = {"st", "nd", "rd", "th"};
void plant_lm_suffixes();

// While the object lives, the driver's rectangle copy (slot 4 of the running
// program's jump table) records its calls instead of drawing, each with the
// number of ticks the LmTicks in use had delivered by then.
struct LmCopyCall {
  int16_t x, y, w, h;
  uint64_t ticks;
};
class LmCopyRects {
 public:
  LmCopyRects();
  ~LmCopyRects();
  const std::vector<LmCopyCall>& calls() const;
  LmCopyRects(const LmCopyRects&) = delete;
  LmCopyRects& operator=(const LmCopyRects&) = delete;

 private:
  uint32_t slot_before_;
};

// A fake clock and a host tick handler that lowers the running program's
// timer countdown by one per tick (never below 0) and counts the ticks;
// after the ticks owed from before, each host_pump delivers one tick.
class LmTicks {
 public:
  LmTicks();
  ~LmTicks();
  static uint64_t count();
  LmTicks(const LmTicks&) = delete;
  LmTicks& operator=(const LmTicks&) = delete;

 private:
  FakeClock clock_;
};

}  // namespace kit
