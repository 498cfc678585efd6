// The TTM engine in the mission shell and under the programs' clocks: the
// animation hooks of 2012h, and the timed fade 4136h run by the emulated
// timer under the fake clock (the intro times it by its animation tick, the
// shell tests it against the shell tick).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/codeptr.h"
#include "core/host/host.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/timer.h"
#include "gfx/gfx_driver.h"
#include "gfx/shell_timer.h"
#include "gfx/tick_timers.h"
#include "gfx/ttm_load.h"
#include "gfx/ttm_run.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_gfx.h"
#include "kit/kit_ttm.h"

namespace test_gfx_ttm_shell {

namespace {

using namespace kit;

constexpr int SLOT_FADE_STEP = 34;
// The timer's interrupt period (1193182 / 5041 Hz) in nanoseconds.
constexpr uint64_t TICK_NS = 5041ull * 1'000'000'000ull / 1193182ull;

struct TtmShell : ::testing::TestWithParam<int> {
  TtmGame g{{.id = GetParam()}};
  TtmShell() {
    timer_unhook();
    probes_reset();
    clip_off();
  }
  ~TtmShell() override { timer_unhook(); }
  void load(const TtmScript& s) {
    ASSERT_EQ(ttm_load(g.file("A.TTM", ttm_file(s))), 1);
    ASSERT_EQ(ttm_index(0), 1);
  }
  static bool shell() { return GetParam() == PROG_LM; }
};

TEST_P(TtmShell, HookOpcodeCallsTheShellsHookEvenWhenSkipping) {
  // Hook 2 is a probe, hook 0 is empty.
  ds_wr32(LM_TTM_HOOKS + 0 * LM_TTM_HOOK_BYTES, 0);
  ds_wr32(LM_TTM_HOOKS + 2 * LM_TTM_HOOK_BYTES, probe_far(5));
  TtmScript s;
  s.context(1).op(0x2012, {2}).op(0x2012, {0}).op(0x1021, {4}).end_frame();
  load(s);
  ds_wr16(static_cast<uint16_t>(ds_rd16(layout_var(G_ttm_ctx)) + TTM_CTX_SKIP), 1);
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(probe_count(5), shell() ? 1 : 0);  // the intro's hook is empty
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(layout_var(G_ttm_delay))), 4);
}

// The levels a fade gave, each kept once in the order seen.
std::vector<uint16_t> distinct_levels(const SlotRecorder& rec) {
  std::vector<uint16_t> out;
  for (const SlotCall& c : rec.calls())
    if (out.empty() || out.back() != c.args.at(3)) out.push_back(c.args.at(3));
  return out;
}

TEST_P(TtmShell, TimedFadeRunsByTheTimerUnderTheFakeClock) {
  constexpr uint16_t TICKS = 20;
  host_set_tick_handler(timer_host_tick);
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  // The animation tick every fourth interrupt; in the shell also its own
  // tick at every interrupt.
  ASSERT_EQ(timer_add(codeptr_far(shell() ? LM_TICK_CB : INTRO_TICK_CB), 4), 1);
  if (shell()) {
    ASSERT_EQ(timer_add(codeptr_far(LM_SHELL_TICK_FN), LM_SHELL_TICK_RATE), 2);
  }
  ds_wr32(ttm_ticks_at(), 0);
  ds_wr32(LM_SHELL_TICKS, 0);
  set_blk8(DRV_DAC_FLAG, 1);
  TtmScript s;
  s.op(0x4136, {0, 256, 0, 0, 100, TICKS}).end_frame();  // 0 % -> 100 %: levels 0 -> 63
  load(s);
  SlotRecorder rec({SLOT_FADE_STEP});
  const uint64_t t0 = FakeClock::now();
  ASSERT_EQ(ttm_run(0), 1);
  const uint64_t took = FakeClock::now() - t0;
  // The level follows the animation tick t: t x 63 / 20; the last step is 63.
  // The intro runs until 20 animation ticks (80 interrupts) have passed;
  // the shell until its own tick exceeds the start by 20 (21 interrupts),
  // five animation ticks.
  const uint32_t last_t = shell() ? 5 : TICKS - 1;
  const uint64_t interrupts = shell() ? 21 : 4u * TICKS;
  std::vector<uint16_t> want;
  for (uint32_t t = 0; t <= last_t; ++t) want.push_back(static_cast<uint16_t>(t * 63 / TICKS));
  want.push_back(63);
  EXPECT_EQ(distinct_levels(rec), want);
  EXPECT_GE(took, (interrupts - 1) * TICK_NS);
  EXPECT_LE(took, (interrupts + 1) * TICK_NS);
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, TtmShell, ::testing::Values(PROG_INTRO, PROG_LM));

TEST(TtmShellClock, InTheShellAFadeStartedOnTheAnimationTickEndsAtOnce) {
  // The shell's own tick runs from the shell's start, the animation tick
  // from the animation's: far apart, the shell's test finds the timer run out.
  TtmGame g{{.id = PROG_LM}};
  timer_unhook();
  ds_wr8(layout_var(G_timer_installed), 1);
  ds_wr32(LM_TTM_TICKS, 100);
  ds_wr32(LM_SHELL_TICKS, 100000);
  set_blk8(DRV_DAC_FLAG, 1);
  TtmScript s;
  s.op(0x4136, {0, 256, 0, 0, 100, 50}).end_frame();
  ASSERT_EQ(ttm_load(g.file("A.TTM", ttm_file(s))), 1);
  ASSERT_EQ(ttm_index(0), 1);
  SlotRecorder rec({SLOT_FADE_STEP});
  ASSERT_EQ(ttm_run(0), 1);
  EXPECT_EQ(distinct_levels(rec), (std::vector<uint16_t>{63}));
  ds_wr8(layout_var(G_timer_installed), 0);
}

}  // namespace

}  // namespace test_gfx_ttm_shell
