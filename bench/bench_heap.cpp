// The near heap under a mix of allocations and releases of small and
// middle-sized blocks, as the DOS programs' loaders and lists make them.
#include "bench_scope.h"

#include <memory>
#include <random>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/near_heap.h"

namespace bench_heap {

namespace {

// A running program with only the heap's variables known.
void enter_heap_program() {
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "bench";
    layout_set_var(*t, G_UUfirst, 0x0200);
    layout_set_var(*t, G_UUlast, 0x0202);
    layout_set_var(*t, G_UUrover, 0x0204);
    return t;
  }();
  mem_init_machine();
  prog_layout = table.get();
  cur_dgroup = 0x1000;
  dg_sp = 0;
}

void reset_heap() {
  ds_wr16(layout_var(G_UUfirst), 0);
  ds_wr16(layout_var(G_UUlast), 0);
  ds_wr16(layout_var(G_UUrover), 0);
  ds_wr16(HEAP_BRK_OFF, 0x2000);
}

void BM_NearHeapMallocFreeMix(benchmark::State& state) {
  enter_heap_program();
  std::mt19937 rng(5);
  // A fixed script of requests and releases, replayed per iteration.
  std::vector<int> script;
  for (int i = 0; i < 4096; ++i) script.push_back(rng() % 3 == 0 ? -1 : static_cast<int>(rng() % 200 + 1));
  std::vector<uint16_t> live;
  int64_t ops = 0;
  for (auto _ : state) {
    reset_heap();
    live.clear();
    for (int s : script) {
      if (s < 0 && !live.empty()) {
        const size_t k = static_cast<size_t>(rng() % live.size());
        rtl_free(live[k]);
        live[k] = live.back();
        live.pop_back();
      } else if (s > 0) {
        if (const uint16_t p = rtl_malloc(static_cast<uint16_t>(s))) live.push_back(p);
      }
    }
    for (uint16_t p : live) rtl_free(p);
    ops += static_cast<int64_t>(script.size() + live.size());
  }
  state.SetItemsProcessed(ops);
}
VRNH_BENCHMARK(BM_NearHeapMallocFreeMix);

}  // namespace

}  // namespace bench_heap
