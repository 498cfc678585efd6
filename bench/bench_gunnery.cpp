// The gunnery pass for 32 planes with targets: 16 fighters with a forward
// gun group facing 16 bombers with the same group and a rear station, each
// plane aiming at the one across. The simulation time stands still, so
// after the first pass the guns wait for their refire interval and every
// pass aims, rates and tries to fire. Budget: the executive, spotting and
// gunnery together under 200 us a frame; this pass well under 50 us.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_gunnery.h"
#include "kit/kit_types.h"
#include "sim/game_rng.h"
#include "sim/guns_load.h"
#include "sim/gunnery.h"
#include "sim/object_rec.h"

namespace bench_gunnery {

namespace {

constexpr int PAIRS = 16;

void BM_all_gunnery_32_planes(benchmark::State& st) {
  kit::SynthFlight f{{.heap_at = 0xE000}};
  kit::GunneryWorld w{f};
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  w.pilot(1, 1000, 0);
  ds_wr16(KV_GUNNER_ACCURACY_C3, 1000);
  const kit::GunRec forward{.rounds = 30000, .arc_pitch = 2000, .arc_heading = 2000};
  const kit::GunRec rear{.rounds = 30000, .muzzle = {0, -20, 0}, .bore_heading = -0x8000, .arc_pitch = 3000,
                         .arc_heading = 3000};
  std::vector<uint16_t> a, b;
  for (int i = 0; i < PAIRS; ++i) {
    a.push_back(w.plane({.pos = {i * 3000, 0, 1000}, .guns = kit::gun_list_file(GUNS_A_PAIR, {forward})}));
    b.push_back(w.plane({.side = 1,
                         .ai_class = 3,
                         .pos = {i * 3000 + 100, 1500, 1100},
                         .angles = {0, 0, 0},
                         .guns = kit::gun_list_file(GUNS_A_PAIR | 1, {forward, rear})}));
  }
  for (size_t i = 0; i < a.size(); ++i) {
    ds_wr16(static_cast<uint16_t>(a[i] + PLANE_TARGET), b[i]);
    ds_wr16(static_cast<uint16_t>(b[i] + PLANE_TARGET), a[i]);
  }
  for (auto _ : st) all_gunnery();
}
VRNH_BENCHMARK(BM_all_gunnery_32_planes);

}  // namespace

}  // namespace bench_gunnery
#endif
