// The table of per-program hooks through which the runner reaches the
// devices and the run-time library.
#include <gtest/gtest.h>

#include <vector>

#include "core/prog.h"
#include "dos/error_exits.h"
#include "dos/kbd.h"
#include "dos/mouse.h"
#include "dos/rtl_start.h"
#include "dos/timer.h"
#include "kit/kit_dev_test.h"
#include "kit/kit.h"
#include "sound/snd_player.h"

namespace test_core_prog_hooks {

namespace {

std::vector<prog_hook_fn> hooks_at(prog_moment at) {
  int n = 0;
  const prog_hook* h = prog_hooks(at, &n);
  std::vector<prog_hook_fn> out;
  // The self-test kit's start hook, once a test has registered it, is not
  // one of the game's.
  for (int i = 0; i < n; ++i)
    if (h[i].order != kit::DEV_TEST_START_HOOK_ORDER) out.push_back(h[i].fn);
  return out;
}

void never() { ADD_FAILURE() << "hook registered twice was called"; }

}  // namespace

// Every device registered itself before main, whatever the order of the
// static initialisers: a program starts with the timer, keyboard and mouse
// back at their BIOS behaviour (and no error exit taken yet), runs the
// library's start just before its main routine and its exit step after its
// exit handlers, and ends with the same resets and the sound service
// detached.
TEST(ProgHooks, EveryDeviceRegisteredInTheOrderOfAProgramsStartAndEnd) {
  using fns = std::vector<prog_hook_fn>;
  EXPECT_EQ(hooks_at(PROG_AT_LOAD), (fns{timer_unhook, kbd_unhook, int33_unhook, error_exit_clear}));
  EXPECT_EQ(hooks_at(PROG_AT_START), (fns{rtl_c0_start}));
  EXPECT_EQ(hooks_at(PROG_AT_EXIT), (fns{rtl_c0_exit}));
  EXPECT_EQ(hooks_at(PROG_AT_END), (fns{timer_unhook, kbd_unhook, int33_unhook, snd_host_detach}));
}

TEST(ProgHooks, AKeyTakenTwiceStopsAndLeavesTheTableAsItWas) {
  kit::catch_fatal_and_exit();
  const std::vector<prog_hook_fn> before = hooks_at(PROG_AT_END);
  EXPECT_EQ(kit::fatal_message([] { prog_hook_register(PROG_AT_END, PROG_HOOK_SOUND, never); }),
            "program hook 40 registered twice");
  EXPECT_EQ(hooks_at(PROG_AT_END), before);
}

}  // namespace test_core_prog_hooks
