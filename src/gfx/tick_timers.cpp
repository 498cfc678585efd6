// The TTM tick counters, their timer callbacks and the TTM timer records.
#include "gfx/tick_timers.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"

namespace {

bool tt_timer_running() { return ds_rd8(layout_var(G_timer_installed)) != 0; }
// The unsigned 32-bit difference stays right when the counter wraps between the start and now.
uint32_t elapsed(uint16_t rec) { return ttm_ticks() - ds_rd32(static_cast<uint16_t>(rec + TTM_TIMER_START)); }
uint16_t duration(uint16_t rec) { return ds_rd16(static_cast<uint16_t>(rec + TTM_TIMER_DURATION)); }

}  // namespace

void intro_tick_cb() { ds_wr32(INTRO_TTM_TICKS, ds_rd32(INTRO_TTM_TICKS) + 1); }
void shell_tick_cb() { ds_wr32(LM_TTM_TICKS, ds_rd32(LM_TTM_TICKS) + 1); }

// Each program keeps its counter at its own data-segment word, so the running program decides
// which one the timer records are measured against.
uint16_t ttm_ticks_at() { return prog_current_id() == PROG_INTRO ? INTRO_TTM_TICKS : LM_TTM_TICKS; }
uint32_t ttm_ticks() { return ds_rd32(ttm_ticks_at()); }

void ttm_timer_start(uint16_t rec, uint16_t ticks) {
  ds_wr32(static_cast<uint16_t>(rec + TTM_TIMER_START), ttm_ticks());
  ds_wr16(static_cast<uint16_t>(rec + TTM_TIMER_DURATION), ticks);
}

int16_t ttm_timer_done(uint16_t rec) {
  if (!tt_timer_running()) return 1;
  // Reaching the duration is enough: 3 ticks started at 10 are done at 13, and a duration of 0 is
  // done at once.
  return elapsed(rec) >= duration(rec) ? 1 : 0;
}

// Interpolates linearly between the two values by elapsed time. Without the timer it stays at
// `from`, although ttm_timer_done reports 1 in that case.
int16_t ttm_timer_value(uint16_t rec, int16_t from, int16_t to) {
  if (!tt_timer_running()) return from;
  const uint32_t t = elapsed(rec), d = duration(rec);
  if (t >= d) return to;  // a duration of 0 ends here: no division by it
  const int32_t lo = from < to ? from : to, hi = from < to ? to : from;
  const uint32_t span = static_cast<uint32_t>(hi - lo);
  // Ascending: the time passed; descending: the time still to run.
  const uint32_t part = from <= to ? t : d - t;
  // The offset is always added to the lower bound, and the division rounds down toward it. With
  // duration 10 and 3 ticks passed, 0 to 100 gives 0 + 3 * 100 / 10 = 30, and 100 to 0 gives 0 + 7
  // * 100 / 10 = 70.
  int64_t v = lo + static_cast<int64_t>(uint64_t{part} * span / d);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<int16_t>(v);
}

// Backdates the start by one tick and clears the duration, so elapsed is already 1 against 0 and
// ttm_timer_value returns its end value. At tick 0 the start wraps to FFFFFFFFh and elapsed still
// comes out as 1.
uint32_t ttm_timer_expire(uint16_t rec) {
  const uint32_t start = ttm_ticks() - 1;
  ds_wr16(static_cast<uint16_t>(rec + TTM_TIMER_DURATION), 0);
  ds_wr32(static_cast<uint16_t>(rec + TTM_TIMER_START), start);
  return start;
}

namespace {

template <auto F>
constexpr codeptr_fn tt_thunk = codeptr_thunk<F>;

[[maybe_unused]] const bool palette_fx_codeptrs = [] {
  codeptr_register(PROG_INTRO, INTRO_TICK_CB, tt_thunk<intro_tick_cb>);
  codeptr_register(PROG_LM, LM_TICK_CB, tt_thunk<shell_tick_cb>);
  codeptr_register_shared(F_ttm_timer_start, tt_thunk<ttm_timer_start>);
  codeptr_register_shared(F_ttm_timer_done, tt_thunk<ttm_timer_done>);
  codeptr_register_shared(F_ttm_timer_value, tt_thunk<ttm_timer_value>);
  codeptr_register_shared(F_ttm_timer_expire, tt_thunk<ttm_timer_expire>);
  return true;
}();

}  // namespace
