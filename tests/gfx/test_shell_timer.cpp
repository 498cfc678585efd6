// The mission shell's services beneath the TTM engine: its tick routine at
// the shell's address, the countdown-timer test and the animation hooks.
#include <gtest/gtest.h>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/timer.h"
#include "gfx/shell_timer.h"
#include "kit/kit_dev.h"
#include "kit/kit_prog.h"

namespace test_gfx_shell_timer {

namespace {

struct ShellTimer : ::testing::Test {
  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_LM}};
  uint16_t rec = prog.plant_words({0, 0, 0});
  ShellTimer() {
    timer_unhook();
    kit::probes_reset();
  }
  ~ShellTimer() override { timer_unhook(); }
  static void ticks(uint32_t v) { ds_wr32(LM_SHELL_TICKS, v); }
  static void installed(bool on) { ds_wr8(layout_var(G_timer_installed), on ? 1 : 0); }
  void timer(uint32_t start, uint16_t length) const {
    ds_wr32(rec, start);
    ds_wr16(static_cast<uint16_t>(rec + 4), length);
  }
};

TEST_F(ShellTimer, TheTimerRoutineAtTheShellsAddressCountsEveryInterrupt) {
  ticks(0xFFFFFFFE);
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  ASSERT_EQ(timer_add(codeptr_far(LM_SHELL_TICK_FN), LM_SHELL_TICK_RATE), 1);
  for (int i = 0; i < 5; ++i) timer_host_tick();
  EXPECT_EQ(ds_rd32(LM_SHELL_TICKS), 3u);  // five calls, wrapping
  shell_tick();
  EXPECT_EQ(ds_rd32(LM_SHELL_TICKS), 4u);
}

TEST_F(ShellTimer, ExpiredOnceMoreThanTheLengthHasPassed) {
  struct Case {
    uint32_t start, now;
    uint16_t length;
    int16_t want;
  };
  const Case cases[] = {
      {100, 100, 0, 0},               // a timer of 0 ticks: not in its own tick
      {100, 101, 0, 1},               // but from the next one
      {100, 130, 30, 0},              // exactly the length: not yet
      {100, 131, 30, 1},
      {0xFFFFFFF0, 0x0000000F, 30, 1},  // 31 ticks across the wrap
      {0xFFFFFFF0, 0x0000000D, 30, 0},
      {500, 499, 30, 1},              // a start ahead of the tick: unsigned, far past
  };
  installed(true);
  for (const Case& c : cases) {
    timer(c.start, c.length);
    ticks(c.now);
    EXPECT_EQ(tmr_expired(rec), c.want) << c.start << " " << c.now << " " << c.length;
  }
  // Without the timer routine every timer has run out.
  installed(false);
  timer(100, 30);
  ticks(100);
  EXPECT_EQ(tmr_expired(rec), 1);
}

uint32_t hook_result(const uint16_t*, unsigned) { return 0x00051234; }

TEST_F(ShellTimer, HooksComeFromTheTableAndNullGivesZero) {
  const far_ptr result_hook = make_far(0x7F00, 0x0010);
  codeptr_register_abs(result_hook, hook_result);
  ds_wr32(LM_TTM_HOOKS + 0 * LM_TTM_HOOK_BYTES, 0);
  ds_wr32(LM_TTM_HOOKS + 1 * LM_TTM_HOOK_BYTES, kit::probe_far(3));
  ds_wr32(LM_TTM_HOOKS + 2 * LM_TTM_HOOK_BYTES, result_hook);
  EXPECT_EQ(ttm_hook(0), 0);
  EXPECT_EQ(ttm_hook(1), 0);
  EXPECT_EQ(ttm_hook(2), 0x1234);  // AX of the hook's DX:AX
  ASSERT_EQ(kit::probe_calls().size(), 1u);
  EXPECT_EQ(kit::probe_calls()[0].probe, 3);
  EXPECT_TRUE(kit::probe_calls()[0].args.empty());
}

}  // namespace

}  // namespace test_gfx_shell_timer
