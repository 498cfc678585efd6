// The host's timer tick with the programs' routine installed and all 16
// slots in use: it runs 236.69 times a second inside the pump, so its cost
// is taken from every wait of the DOS programs.
#include "bench_scope.h"

#include <cstdint>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/timer.h"

namespace bench_timer {

namespace {

uint32_t g_calls = 0;
uint32_t callback(const uint16_t*, unsigned) {
  ++g_calls;
  return 0;
}

constexpr uint16_t VAR_BASE = 0x1000;
constexpr uint16_t VAR_STRIDE = 0x80;
constexpr uint32_t CALLBACK_ADDR = 0x0E000100;

// A program whose every shared variable sits at a known place of its data
// segment, entered without loading (each benchmark starts with none
// running).
struct bench_program {
  layout_table layout{};
  program_desc row{};
  bench_program() {
    layout.name = "bench";
    for (int i = 0; i < LAYOUT_VAR_COUNT; ++i)
      layout_set_var(layout, i, static_cast<uint64_t>(VAR_BASE + i * VAR_STRIDE));
    for (int i = 0; i < LAYOUT_FN_COUNT; ++i) layout_set_fn(layout, i, LAYOUT_ENTRY_ABSENT);
    row = progs_release[PROG_LM - 1];
    row.dgroup_para = 0x0800;
    row.layout = &layout;
    mem_init_machine();
    prog_enter(row, 0);
  }
};

// rate: the period of every slot in ticks (1: all 16 callbacks every tick).
void BM_TimerHostTick16Slots(benchmark::State& state) {
  const bench_program prog;
  timer_unhook();
  ds_wr8(layout_var(G_timer_installed), 0);
  if (timer_install(TIMER_RATE) != 1) state.SkipWithError("timer not installed");
  codeptr_register(PROG_LM, CALLBACK_ADDR, callback);
  const far_ptr fn = codeptr_far(CALLBACK_ADDR);
  for (int i = 0; i < TIMER_SLOTS; ++i)
    if (timer_add(fn, static_cast<uint16_t>(state.range(0))) == 0) state.SkipWithError("slot refused");
  g_calls = 0;
  for (auto _ : state) timer_host_tick();
  benchmark::DoNotOptimize(g_calls);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["callbacks/tick"] =
      benchmark::Counter(static_cast<double>(g_calls) / static_cast<double>(state.iterations()));
  timer_restore();
}
VRNH_BENCHMARK(BM_TimerHostTick16Slots)->Arg(1)->Arg(4);

}  // namespace

}  // namespace bench_timer
