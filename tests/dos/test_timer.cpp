// The emulated interval timer: the programs' routine on their timer
// variables (rate rule, slots, countdown, BIOS chain), the plain BIOS tick
// between programs, and a program that leaves from inside a timer callback
// that the host's pump ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/platform.h"
#include "dos/timer.h"
#include "kit/kit.h"
#include "kit/kit_dev.h"
#include "kit/kit_input.h"
#include "kit/kit_prog.h"

namespace test_dos_timer {

namespace {

// Drives the emulated timer tick by tick and checks the program's timer variables, the callbacks
// made and the BIOS tick count. The Timer fixture supplies a synthetic program and starts
// unhooked; tests install the routine, add slots, run host ticks and read the state back from
// emulated memory. Probes stand in for callbacks and count their calls, and some carry an action
// that changes slots or leaves the program. The final test drops the fixture and runs a whole
// program under a headless host, where the pump delivers the ticks.
uint32_t bios_ticks() { return lin_rd32(MM_BIOS_TICKS); }

class Timer : public ::testing::Test {
 protected:
  // The prog member is already built when this body runs. Unhooking drops a routine left by an
  // earlier test and restarts the BIOS divider, so tick counts begin at a known point.
  Timer() {
    kit::catch_fatal_and_exit();
    kit::probes_reset();
    timer_unhook();
  }
  // Runs while prog still exists, since members are destroyed only after this body.
  ~Timer() override { timer_unhook(); }

  uint16_t var16(int index) const { return ds_rd16(prog.var(index)); }
  // A slot takes 4 bytes here, the running count in the first word and the reload value in the
  // second. The index counts from 0, whereas timer_add and timer_remove number slots from 1.
  uint16_t slot_count(int slot) const { return ds_rd16(static_cast<uint16_t>(prog.var(G_timer_cnt) + 4 * slot)); }
  uint16_t slot_reload(int slot) const {
    return ds_rd16(static_cast<uint16_t>(prog.var(G_timer_cnt) + 4 * slot + 2));
  }
  uint32_t slot_fn(int slot) const { return ds_rd32(static_cast<uint16_t>(prog.var(G_timer_fn) + 4 * slot)); }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) timer_host_tick();
  }

  kit::SynthProgram prog{kit::SynthSpec{.id = PROG_LM}};
};

// ---- Installing ---------------------------------------------------------------

TEST_F(Timer, InstallWithRate13SetsTheChainAndASecondInstallKeepsTheSlots) {
  ASSERT_EQ(timer_install(13), 1);
  EXPECT_TRUE(timer_hooked());
  EXPECT_EQ(ds_rd8(prog.var(G_timer_installed)), 1);
  // The divisor is 65536 / 13 rounded down, so thirteen timer periods come close to one BIOS tick,
  // which is why the chain count starts at 13.
  EXPECT_EQ(var16(G_timer_divisor), 5041);
  EXPECT_EQ(var16(G_timer_bios_count), 13);
  EXPECT_EQ(var16(G_timer_bios_reload), 13);
  EXPECT_EQ(var16(G_timer_mask), 0);

  ASSERT_EQ(timer_add(kit::probe_far(0), 4), 1);
  // The refused install must leave the mask alone: bit 0 stays set for the slot just added, and
  // the next add therefore gets number 2.
  EXPECT_EQ(timer_install(13), 0);
  EXPECT_EQ(var16(G_timer_mask), 1);
  EXPECT_EQ(timer_add(kit::probe_far(1), 4), 2);
}

TEST_F(Timer, RatesOtherThan13AreRefusedOrStop) {
  struct row {
    uint16_t rate;
    const char* fatal;  // null: refused with 0
  };
  const row rows[] = {
      {12, "timer_install(12): only 13 (236.69 Hz) is modelled"},
      {14, "timer_install(14): only 13 (236.69 Hz) is modelled"},
      {1, "timer_install(1): only 13 (236.69 Hz) is modelled"},
      {0, nullptr},
      {300, nullptr},
      {256, nullptr},
  };
  for (const row& r : rows) {
    ds_wr8(prog.var(G_timer_installed), 0);
    // Starting from all ones makes the clearing visible, even for rates that are refused or stop.
    ds_wr16(prog.var(G_timer_mask), 0xFFFF);
    if (r.fatal) {
      EXPECT_EQ(kit::fatal_message([&] { timer_install(r.rate); }), r.fatal);
    } else {
      EXPECT_EQ(timer_install(r.rate), 0) << r.rate;
      EXPECT_EQ(ds_rd8(prog.var(G_timer_installed)), 0) << r.rate;
    }
    EXPECT_EQ(var16(G_timer_mask), 0) << "cleared before the rate is looked at: " << r.rate;
    EXPECT_FALSE(timer_hooked());
  }
}

TEST_F(Timer, RestoreRemovesTheRoutineOnce) {
  EXPECT_EQ(timer_restore(), 0);
  ASSERT_EQ(timer_install(13), 1);
  EXPECT_EQ(timer_restore(), 1);
  EXPECT_FALSE(timer_hooked());
  EXPECT_EQ(ds_rd8(prog.var(G_timer_installed)), 0);
  EXPECT_EQ(timer_restore(), 0);
  EXPECT_EQ(timer_add(kit::probe_far(0), 1), 0) << "no slots without the routine";
}

TEST_F(Timer, UnknownTimerVariableStopsAsNotPorted) {
  kit::SynthSpec setup{.id = PROG_INTRO};
  // Marks the variable's offset as unknown in this layout, so installing has to stop with a
  // message instead of going on.
  setup.layout.unknown_vars = {G_timer_installed};
  kit::SynthProgram p(setup);
  EXPECT_EQ(kit::fatal_message([] { timer_install(13); }),
            "shared global timer_installed of synth is not ported (its offset is unknown)");
}

// ---- Slots ----------------------------------------------------------------------

TEST_F(Timer, SixteenSlotsThenRefusedAndTheLowestFreeIsReused) {
  ASSERT_EQ(timer_install(13), 1);
  for (int i = 0; i < TIMER_SLOTS; ++i) {
    const far_ptr fn = kit::probe_far(i);
    ASSERT_EQ(timer_add(fn, static_cast<uint16_t>(100 + i)), i + 1);
    EXPECT_EQ(slot_fn(i), fn) << "offset word first, segment word second";
    EXPECT_EQ(slot_count(i), 100 + i);
    EXPECT_EQ(slot_reload(i), 100 + i);
  }
  EXPECT_EQ(timer_add(kit::probe_far(16), 5), 0);
  EXPECT_EQ(var16(G_timer_mask), 0xFFFF);

  // Slot 3 is bit 2, so the mask goes from FFFFh to FFFBh.
  EXPECT_EQ(timer_remove(3), 1);
  EXPECT_EQ(var16(G_timer_mask), 0xFFFB);
  EXPECT_EQ(slot_reload(2), 102) << "a removed slot keeps its entry";
  // 0107h has low byte 7 and frees slot 7. With 3 and 7 both free, the next two adds must return
  // them in that order.
  EXPECT_EQ(timer_remove(0x0107), 1) << "only the low byte counts";
  EXPECT_EQ(timer_add(kit::probe_far(16), 5), 3);
  EXPECT_EQ(timer_add(kit::probe_far(17), 5), 7);
  // After dropping the high byte these are 0, 17, 0 and 255, all outside 1 to 16, and the full
  // mask below shows that no slot was freed.
  for (int bad : {0, 17, 0x100, 0xFF}) EXPECT_EQ(timer_remove(static_cast<uint16_t>(bad)), 0) << bad;
  EXPECT_EQ(var16(G_timer_mask), 0xFFFF);
}

TEST_F(Timer, SlotCallsItsCallbackEveryRateTicks) {
  ASSERT_EQ(timer_install(13), 1);
  ticks(5);  // the slot counts from when it was added
  ASSERT_EQ(timer_add(kit::probe_far(0), 4), 1);
  ASSERT_EQ(timer_add(kit::probe_far(1), 1), 2);
  std::vector<int> fired;
  for (int t = 1; t <= 12; ++t) {
    timer_host_tick();
    // Records the tick on which probe 0's count moves past the number already noted. Rate 4 should
    // give 4, 8 and 12, unaffected by the five ticks before the slot was added.
    if (kit::probe_count(0) > static_cast<int>(fired.size())) fired.push_back(t);
  }
  EXPECT_EQ(fired, (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(kit::probe_count(1), 12);
  EXPECT_EQ(kit::probe_calls().front().args, std::vector<uint16_t>{}) << "called with no arguments";
}

TEST_F(Timer, ANullSlotOnlyReloadsAndAZeroRateWaits65536Ticks) {
  ASSERT_EQ(timer_install(13), 1);
  ASSERT_EQ(timer_add(0, 2), 1);
  // A count of 0 wraps to FFFFh on its first tick and needs 65536 ticks to reach 0 again. The
  // ticks below add up to 2 + 65533 = 65535 without a call, and one more makes it.
  ASSERT_EQ(timer_add(kit::probe_far(0), 0), 2);
  ticks(2);
  // The count ran from 2 to 0 and was reloaded, although there was nothing to call.
  EXPECT_EQ(slot_count(0), 2);
  ticks(65533);
  EXPECT_EQ(kit::probe_count(0), 0);
  ticks(1);
  EXPECT_EQ(kit::probe_count(0), 1);
  EXPECT_EQ(slot_count(1), 0);
}

TEST_F(Timer, CallbacksChangingTheSlotsAffectTheNextTickOnly) {
  ASSERT_EQ(timer_install(13), 1);
  // Slot 1 adds a slot (taking 3) and removes slot 2 on its first call.
  kit::probe_action(0, [] {
    // The count already includes the running call. Without this test the action would take another
    // slot on later ticks.
    if (kit::probe_count(0) == 1) {
      // Adding comes before removing, because the lowest free slot is reused: the other way round,
      // the new callback would land in slot 2.
      timer_add(kit::probe_far(2), 1);
      timer_remove(2);
    }
  });
  ASSERT_EQ(timer_add(kit::probe_far(0), 1), 1);
  ASSERT_EQ(timer_add(kit::probe_far(1), 1), 2);
  timer_host_tick();
  // Slot 2 is still called on the tick that removed it, and the new slot 3 is not, so the set of
  // slots to run is fixed before the first callback.
  EXPECT_EQ(kit::probe_take(), (std::vector<kit::ProbeCall>{{0, {}}, {1, {}}}));
  timer_host_tick();
  EXPECT_EQ(kit::probe_take(), (std::vector<kit::ProbeCall>{{0, {}}, {2, {}}}));
}

TEST_F(Timer, AnUnregisteredCallbackStopsTheGame) {
  ASSERT_EQ(timer_install(13), 1);
  // Adding accepts a pointer that nothing is registered for; the stop comes only when the tick
  // tries to call it.
  ASSERT_EQ(timer_add(make_far(0x2345, 0x0010), 1), 1);
  EXPECT_NE(kit::fatal_message([] { timer_host_tick(); }).find("call through unregistered code pointer 2345:0010"),
            std::string::npos);
}

TEST_F(Timer, CountdownGoesDownToZeroAndStaysThere) {
  ASSERT_EQ(timer_install(13), 1);
  struct row {
    uint16_t from;
    int ticks;
    uint16_t to;
  };
  // A result that goes negative is complemented: 0 stays 0, and a value
  // above 7FFFh comes back below it.
  const row rows[] = {{0, 1, 0}, {5, 4, 1}, {5, 5, 0}, {5, 9, 0}, {0x8000, 1, 0x7FFF}, {0xFFFF, 1, 0x0001}};
  // Traced: 0 - 1 is FFFFh, whose complement is 0; FFFFh - 1 is FFFEh, whose complement is 1;
  // 8000h - 1 is 7FFFh, not negative, and is kept.
  for (const row& r : rows) {
    ds_wr16(prog.var(G_timer_countdown), r.from);
    ticks(r.ticks);
    EXPECT_EQ(var16(G_timer_countdown), r.to) << r.from << " after " << r.ticks;
  }
}

// ---- The BIOS tick ---------------------------------------------------------------

TEST_F(Timer, ThirteenHostTicksMakeOneBiosTickWithOrWithoutTheRoutine) {
  // The first pass uses the plain BIOS divider, the second the routine's own chain count. Each
  // pass runs 12 + 1 + 117 = 130 ticks, ten whole periods, so the chain count ends freshly
  // reloaded at 13.
  for (int installed = 0; installed < 2; ++installed) {
    if (installed) {
      ASSERT_EQ(timer_install(13), 1);
    }
    const uint32_t t0 = bios_ticks();
    ticks(12);
    EXPECT_EQ(bios_ticks(), t0) << installed;
    ticks(1);
    EXPECT_EQ(bios_ticks(), t0 + 1) << installed;
    ticks(13 * 9);
    EXPECT_EQ(bios_ticks(), t0 + 10) << installed;
  }
  EXPECT_EQ(var16(G_timer_bios_count), 13);
}

TEST_F(Timer, BetweenProgramsTheBiosTickRunsAndTheRoutineIsNotCalled) {
  ASSERT_EQ(timer_install(13), 1);
  ASSERT_EQ(timer_add(kit::probe_far(0), 1), 1);
  // Leaves while a slot of rate 1 is still active, so a routine that kept running would show up in
  // the probe count at once.
  prog_leave();
  const uint32_t t0 = bios_ticks();
  ticks(26);
  EXPECT_EQ(bios_ticks(), t0 + 2);
  EXPECT_EQ(kit::probe_count(0), 0);
}

TEST_F(Timer, UnhookRestartsTheBiosDivider) {
  // Stops one tick short of a BIOS tick. If unhooking kept the divider, the next host tick would
  // already raise the count.
  ticks(12);
  timer_unhook();
  const uint32_t t0 = bios_ticks();
  ticks(12);
  EXPECT_EQ(bios_ticks(), t0);
  ticks(1);
  EXPECT_EQ(bios_ticks(), t0 + 1);
}

TEST_F(Timer, MidnightWrapsTheCountAndSetsTheFlag) {
  // Begins one below the day's last value: the first BIOS tick reaches it without setting the
  // flag, and only the following one, made from 13 host ticks, wraps to 0 and sets it.
  lin_wr32(MM_BIOS_TICKS, BIOS_TICKS_PER_DAY_LAST - 1);
  lin_wr8(MM_BIOS_MIDNIGHT, 0);
  bios_tick();
  EXPECT_EQ(bios_ticks(), BIOS_TICKS_PER_DAY_LAST);
  EXPECT_EQ(lin_rd8(MM_BIOS_MIDNIGHT), 0);
  ticks(13);
  EXPECT_EQ(bios_ticks(), 0u);
  EXPECT_EQ(lin_rd8(MM_BIOS_MIDNIGHT), 1);
  EXPECT_EQ(lin_rd8(MM_BIOS_TICKS + 3), 0);
}

TEST_F(Timer, TandyFlagIsSetOnlyOnATandy) {
  // With the machine bytes not yet planted, the result is the program's own byte, and FFh reads as
  // -1.
  ds_wr8(prog.var(G_is_tandy), 0xFF);
  EXPECT_EQ(is_tandy(), -1) << "the program's byte, signed, on the emulated machine";
  ds_wr8(prog.var(G_is_tandy), 0);
  lin_wr8(0xFFFFE, 0xFF);
  EXPECT_EQ(is_tandy(), 0) << "the machine id alone is not enough";
  // Both bytes, FFh at FFFFEh and 21h at FC000h, are needed; the answer is then 1 although the
  // program's byte is 0.
  lin_wr8(0xFC000, 0x21);
  EXPECT_EQ(is_tandy(), 1);
}

// ---- Leaving from a timer callback ---------------------------------------------------

int g_calls_at_exit = 0;
uint32_t g_ticks_at_install = 0;

// Installs the timer with one slot of rate 4 whose third call leaves the
// program with exit code 7, then waits in the host's pump (3 when the
// callback never left).
int main_leaves_from_timer(int, uint16_t) {
  // Each failure has its own return code, so an exit code other than 7 tells which step went
  // wrong.
  if (timer_install(13) != 1) return 1;
  g_ticks_at_install = bios_ticks();
  kit::probe_action(0, [] {
    if (kit::probe_count(0) == 3) {
      // Saved before prog_exit, because control is not expected to come back to this callback.
      g_calls_at_exit = kit::probe_count(0);
      prog_exit(7);
    }
  });
  if (timer_add(kit::probe_far(0), 4) != 1) return 2;
  // The bound ends the wait if the callback never leaves, so a broken timer gives code 3 and not a
  // hang.
  for (int i = 0; i < 100000; ++i) host_pump();
  return 3;
}

TEST(TimerRun, ProgramLeavesFromACallbackThatThePumpRan) {
  kit::FakeClock clock;
  kit::HeadlessHost host;
  kit::probes_reset();
  mem_init_machine();
  platform_init();
  kit::DevProgramFile file(host.game_dir(), PROG_LM, main_leaves_from_timer);

  // The host's tick counter is not assumed to start at 0, so the test works with differences.
  // Three calls at rate 4 put the exit on tick 12.
  const uint64_t ticks0 = host_test_ticks_run();
  EXPECT_EQ(file.run(), 7);
  EXPECT_EQ(g_calls_at_exit, 3);
  EXPECT_EQ(host_test_ticks_run() - ticks0, 12u) << "the exit came on the 12th tick";
  EXPECT_EQ(prog_current_id(), 0);
  EXPECT_FALSE(timer_hooked()) << "the runner unhooked the routine the program left behind";

  // The plain BIOS tick runs again: 13 more ticks of the pump make one.
  const uint32_t t0 = bios_ticks();
  // Counts ticks really run, since a single pump need not produce one. Thirteen suffice because
  // unhooking restarted the divider.
  const uint64_t ticks1 = host_test_ticks_run();
  while (host_test_ticks_run() - ticks1 < 13) host_pump();
  EXPECT_EQ(bios_ticks(), t0 + 1);
  // Still 3: the slot left behind was not called during the later ticks.
  EXPECT_EQ(kit::probe_count(0), 3);
}

}  // namespace

}  // namespace test_dos_timer
