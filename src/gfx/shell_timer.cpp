// The mission shell's tick, its countdown-timer test and its animation hooks.
#include "gfx/shell_timer.h"

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"

// Plain read-modify-write of the 32-bit counter, which wraps to 0; tmr_expired subtracts unsigned,
// so a wrap between start and test does no harm.
void shell_tick() { ds_wr32(LM_SHELL_TICKS, ds_rd32(LM_SHELL_TICKS) + 1); }

void tmr_set(uint16_t timer, uint16_t ticks) {
  ds_wr32(static_cast<uint16_t>(timer + TMR_START), ds_rd32(LM_SHELL_TICKS));
  ds_wr16(static_cast<uint16_t>(timer + TMR_LENGTH), ticks);
}

int16_t tmr_expired(uint16_t timer) {
  // With no timer routine installed the counter cannot be relied on to advance, so a caller
  // waiting on the record is released at once.
  if (ds_rd8(layout_var(G_timer_installed)) == 0) return 1;
  const uint32_t start = ds_rd32(static_cast<uint16_t>(timer + TMR_START));
  const uint16_t length = ds_rd16(static_cast<uint16_t>(timer + TMR_LENGTH));
  // Strictly greater: a length of 3 started at tick 10 still runs at 13 and expires at 14.
  return ds_rd32(LM_SHELL_TICKS) - start > length ? 1 : 0;
}

int16_t ttm_hook(int16_t n) {
  const auto at = static_cast<uint16_t>(LM_TTM_HOOKS + LM_TTM_HOOK_BYTES * static_cast<uint16_t>(n));
  const far_ptr hook = ds_rd32(at);
  if (hook == 0) return 0;
  return static_cast<int16_t>(codeptr_call(hook));
}

namespace {

[[maybe_unused]] const bool shell_timer_codeptrs = [] {
  codeptr_register(PROG_LM, LM_SHELL_TICK_FN, codeptr_thunk<shell_tick>);
  return true;
}();

}  // namespace
