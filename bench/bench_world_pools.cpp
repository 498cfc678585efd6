// Element pools: one allocation and one release of a random used element
// per iteration, near and far, beside a plain emulated-memory read and
// write. Reported, not enforced: a pool operation is a handful of list
// writes and should stay within a few tens of nanoseconds.
#include "bench_scope.h"

#include <memory>
#include <random>
#include <vector>

#include "core/layout.h"
#include "core/mem.h"
#include "dos/near_heap.h"
#include "world/elem_pool.h"

namespace bench_world_pools {

namespace {

// A running program with only the heap's variables and _stklen known.
void enter_pool_program() {
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "bench";
    layout_set_var(*t, G_UUfirst, 0x0200);
    layout_set_var(*t, G_UUlast, 0x0202);
    layout_set_var(*t, G_UUrover, 0x0204);
    layout_set_var(*t, G_Ustklen, 0x0206);
    return t;
  }();
  mem_init_machine();
  prog_layout = table.get();
  cur_dgroup = 0x1000;
  dg_sp = 0;
  dos_arena_reset(SEG_PSP, SEG_ARENA_END, "bench");
  dos_mem_resize(SEG_PSP, static_cast<uint16_t>(0x2000 - SEG_PSP), nullptr);
  for (uint16_t off : {uint16_t{0x0200}, uint16_t{0x0202}, uint16_t{0x0204}, uint16_t{0x0206}}) ds_wr16(off, 0);
  ds_wr16(HEAP_BRK_OFF, 0x2000);
}

template <bool Far>
void BM_PoolAllocFree(benchmark::State& state) {
  enter_pool_program();
  constexpr uint16_t N = 64;
  const uint16_t h = Far ? kv_pool_create(N, 48) : pool_create_near(N, 48);
  std::vector<uint32_t> live;
  for (int i = 0; i < N / 2; ++i) live.push_back(Far ? pool_alloc_zero(h) : pool_alloc_zero_near(h));
  std::mt19937 rng(3);
  for (auto _ : state) {
    const size_t i = rng() % live.size();
    if (Far)
      kv_pool_free_3546(h, live[i]);
    else
      pool_free2(h, static_cast<uint16_t>(live[i]));
    live[i] = Far ? pool_alloc_zero(h) : pool_alloc_zero_near(h);
    benchmark::DoNotOptimize(live[i]);
  }
}
VRNH_BENCHMARK(BM_PoolAllocFree<false>)->Name("BM_PoolAllocFree/near");
VRNH_BENCHMARK(BM_PoolAllocFree<true>)->Name("BM_PoolAllocFree/far");

void BM_PlainReadWrite(benchmark::State& state) {
  enter_pool_program();
  uint16_t off = 0x4000;
  for (auto _ : state) {
    ds_wr16(off, static_cast<uint16_t>(ds_rd16(off) + 1));
    off = static_cast<uint16_t>(off + 2) | 0x4000;
  }
}
VRNH_BENCHMARK(BM_PlainReadWrite);

}  // namespace

}  // namespace bench_world_pools
