// The code-pointer registry's lookup on a full main table: every far call
// of the DOS programs' data (driver slots, callbacks, state handlers) goes
// through it.
#include "bench_scope.h"

#include "core/codeptr.h"
#include "core/mem.h"
#include "core/prog.h"

namespace bench_codeptr {

namespace {

uint32_t entry(const uint16_t*, unsigned) { return 1; }

constexpr uint16_t FIRST_SEG = 0x2000;

// Fills the main table to its 2048 entries with mission-shell routines;
// returns the first and the last file address registered here. The
// benchmark's scope gives the table back as it was after the benchmark.
struct filled {
  uint32_t early, late;
};
filled fill_table() {
  filled r{0, 0};
  uint32_t addr = make_far(FIRST_SEG, 0);
  r.early = addr;
  while (codeptr_count() < 2048) {
    r.late = addr;
    codeptr_register(PROG_LM, addr, entry);
    addr += 0x0001'0004;  // spread over segments and offsets
  }
  return r;
}

// The graphics driver's 50 slots, as the driver set-up registers them.
void register_driver_slots() {
  for (uint16_t n = 0; n < 50; ++n)
    codeptr_register_abs(make_far(0x9000, static_cast<uint16_t>(0x00DA + 4 * n)), entry);
}

void lookup_loop(benchmark::State& state, far_ptr p) {
  codeptr_fn sum = nullptr;
  for (auto _ : state) {
    sum = codeptr_lookup(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_CodeptrLookupEarlyEntry(benchmark::State& state) {
  const filled f = fill_table();
  prog_test_set_current(PROG_LM);
  codeptr_clear_abs();
  lookup_loop(state, codeptr_far(f.early));
}
VRNH_BENCHMARK(BM_CodeptrLookupEarlyEntry);

void BM_CodeptrLookupLateEntry(benchmark::State& state) {
  const filled f = fill_table();
  prog_test_set_current(PROG_LM);
  codeptr_clear_abs();
  lookup_loop(state, codeptr_far(f.late));
}
VRNH_BENCHMARK(BM_CodeptrLookupLateEntry);

// With the graphics driver's 50 slots in the absolute table, which every
// lookup searches first.
void BM_CodeptrLookupLateEntryBehindDriverSlots(benchmark::State& state) {
  const filled f = fill_table();
  prog_test_set_current(PROG_LM);
  codeptr_clear_abs();
  register_driver_slots();
  lookup_loop(state, codeptr_far(f.late));
  codeptr_clear_abs();
}
VRNH_BENCHMARK(BM_CodeptrLookupLateEntryBehindDriverSlots);

void BM_CodeptrLookupDriverSlot(benchmark::State& state) {
  fill_table();
  prog_test_set_current(PROG_LM);
  codeptr_clear_abs();
  register_driver_slots();
  lookup_loop(state, make_far(0x9000, 0x00DA + 4 * 49));
  codeptr_clear_abs();
}
VRNH_BENCHMARK(BM_CodeptrLookupDriverSlot);

}  // namespace

}  // namespace bench_codeptr
