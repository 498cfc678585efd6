// The sound-effects manager: sx_update over a full frame of 80 requests
// (50 continuous, 30 one-shot) from sources spread around the listener,
// seven of them playing. Reported, not enforced: the goal is 100 us.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <vector>

#include "kit/kit_sx.h"
#include "sound/sx_manager.h"

namespace bench_sx {

namespace {

void BM_SxUpdate80(benchmark::State& state) {
  // Types 0..9 one-shot, 10..19 continuous and ranked first; ranges of
  // 4000 (32000 world units).
  kit::SxTable t = kit::sx_table_38();
  for (int i = 0; i < 38; ++i) t.ranges[i] = 4000;
  for (int i = 10; i < 20; ++i) {
    t.rows[i].continuous = 1;
    t.rows[i].prio_other = 20;
  }
  kit::SxGame g(t);
  if (g.start() != 1) {
    state.SkipWithError("sx_init failed");
    return;
  }
  sx_enable(1);
  const uint16_t listener = g.lvec(0, 0, 0);
  std::vector<uint16_t> pos, vel;
  for (int i = 0; i < 80; ++i) {
    pos.push_back(g.lvec(1000 + 211 * i, -3000 + 97 * i, 50 * (i % 7)));
    vel.push_back(g.svec(static_cast<int16_t>(i % 13 - 6), 3, -2));
  }
  auto requests = [&] {
    sx_clear_continuous();
    ds_wr16(KV_SX_SHOT_COUNT, 0);
    for (int i = 0; i < 50; ++i) sx_play(static_cast<int16_t>(10 + i % 10), pos[i], vel[i], 0);
    for (int i = 50; i < 80; ++i) sx_play(static_cast<int16_t>(i % 10), pos[i], vel[i], 0);
  };
  requests();
  sx_update(listener, 0);
  for (auto _ : state) {
    requests();
    sx_update(listener, 0);
  }
  state.counters["selected"] = static_cast<double>(ds_rd16(KV_SX_SELECTED_COUNT));
}
VRNH_BENCHMARK(BM_SxUpdate80)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_sx
#endif
