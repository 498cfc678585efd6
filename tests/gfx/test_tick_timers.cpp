// The TTM tick counters of the intro and the mission shell, their timer
// callbacks at the programs' addresses, and the TTM timer records.
#include <gtest/gtest.h>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/timer.h"
#include "gfx/tick_timers.h"
#include "kit/kit_prog.h"

namespace test_gfx_tick_timers {

namespace {

// Runs every test once per program, each with its own counter address. rec is a 6-byte timer
// record: the start tick as a double word, then the length as a word. Unhooking before and after
// keeps one test's timer out of the next.
struct Ticks : ::testing::TestWithParam<int> {
  kit::SynthProgram prog{kit::SynthSpec{.id = GetParam()}};
  uint16_t rec = prog.plant_words({0, 0, 0});
  Ticks() { timer_unhook(); }
  ~Ticks() override { timer_unhook(); }
  static uint16_t counter_at() { return GetParam() == PROG_INTRO ? INTRO_TTM_TICKS : LM_TTM_TICKS; }
  static void set_ticks(uint32_t v) { ds_wr32(counter_at(), v); }
  static void installed(bool on) { ds_wr8(layout_var(G_timer_installed), on ? 1 : 0); }
};

TEST_P(Ticks, TheTimerSlotRaisesTheProgramsCounter) {
  const uint32_t at = GetParam() == PROG_INTRO ? INTRO_TICK_CB : LM_TICK_CB;
  set_ticks(0xFFFFFFFE);
  ASSERT_EQ(timer_install(TIMER_RATE), 1);
  // At rate 4 the callback runs on every fourth tick, so 12 ticks raise the counter three times:
  // FFFFFFFEh, FFFFFFFFh, 0, 1.
  ASSERT_EQ(timer_add(codeptr_far(at), 4), 1);
  for (int i = 0; i < 12; ++i) timer_host_tick();
  EXPECT_EQ(ds_rd32(counter_at()), 1u);  // three calls, wrapping
  EXPECT_EQ(ttm_ticks(), 1u);
}

TEST_P(Ticks, WithoutTheTimerRoutineDoneAndFromAtOnce) {
  installed(false);
  set_ticks(100);
  ttm_timer_start(rec, 50);
  // No tick of the 50 has passed, so this result comes from the missing timer routine alone. The
  // value nevertheless stays at "from", not at "to".
  EXPECT_EQ(ttm_timer_done(rec), 1);
  EXPECT_EQ(ttm_timer_value(rec, 5, 60), 5);
  EXPECT_EQ(ttm_timer_value(rec, 60, 5), 60);
}

TEST_P(Ticks, ValueRunsBetweenFromAndTo) {
  installed(true);
  set_ticks(1000);
  ttm_timer_start(rec, 35);
  EXPECT_EQ(ds_rd32(rec), 1000u);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 4)), 35);
  set_ticks(1020);
  EXPECT_EQ(ttm_timer_done(rec), 0);
  EXPECT_EQ(ttm_timer_value(rec, 0, 63), 36);  // 20 x 63 / 35
  EXPECT_EQ(ttm_timer_value(rec, 63, 0), 27);  // 15 x 63 / 35 from 0
  // 400 / 35 is cut to 11 before -10 is added.
  EXPECT_EQ(ttm_timer_value(rec, -10, 10), 1);  // -10 + 20 x 20 / 35
  set_ticks(1034);
  EXPECT_EQ(ttm_timer_done(rec), 0);
  // A timer is done once the elapsed ticks equal its length; the shell's tmr_expired waits one
  // tick longer.
  set_ticks(1035);
  EXPECT_EQ(ttm_timer_done(rec), 1);
  EXPECT_EQ(ttm_timer_value(rec, 0, 63), 63);
  EXPECT_EQ(ttm_timer_value(rec, 63, 0), 0);
}

TEST_P(Ticks, ZeroDurationAndExpiry) {
  installed(true);
  set_ticks(0);
  ttm_timer_start(rec, 0);
  EXPECT_EQ(ttm_timer_done(rec), 1);
  // A length of 0 must give the end value without being divided by.
  EXPECT_EQ(ttm_timer_value(rec, 3, 9), 9);
  ttm_timer_start(rec, 500);
  // Expiring sets the length to 0, which ends the 500-tick timer although the counter has not
  // moved.
  EXPECT_EQ(ttm_timer_expire(rec), 0xFFFFFFFFu);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(rec + 4)), 0);
  EXPECT_EQ(ttm_timer_done(rec), 1);
}

INSTANTIATE_TEST_SUITE_P(IntroAndShell, Ticks, ::testing::Values(PROG_INTRO, PROG_LM));

}  // namespace

}  // namespace test_gfx_tick_timers
