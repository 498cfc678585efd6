// The segment test of the clouds over 14 x 14 cells (the most a segment is
// tested over), every cell holding a cloud, once a segment that passes
// them all and once one blocked in its last cell row. Reported, not
// enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "sim/clouds.h"
#include "kit/kit_clouds.h"
#include "kit/kit_hits.h"
#include "kit/kit_synth.h"

namespace bench_clouds {

namespace {

void BM_CloudBlocksSegment14Cells(benchmark::State& state) {
  kit::SynthFlight f;
  kit::CloudSetup s;
  s.weights1 = {0, 32, 0, 0};
  const uint16_t cube = kit::plant_box_list(f, {0, 2000, {{{-1000, -1000, -1000}, {1000, 1000, 1000}}}});
  s.boxes = {cube, cube, cube};
  kit::plant_clouds(s);
  clouds_init();
  // From one cell corner across 14 cells in x and y, just above the clouds
  // (missed) or through the far cell's cloud (blocked).
  const int32_t far = 14 * kit::CLOUD_CELL - 1;
  const kit::CellCloud m = kit::cell_cloud(s, 13 * kit::CLOUD_CELL, 13 * kit::CLOUD_CELL);
  const bool blocked = state.range(0) != 0;
  const uint16_t a = kit::plant_lvec(f, {1, 1, CLOUD_ALTITUDE + (blocked ? 0 : 5000)});
  const uint16_t b = kit::plant_lvec(f, {blocked ? m.x : far, blocked ? m.y : far, CLOUD_ALTITUDE + (blocked ? 0 : 5000)});
  for (auto _ : state) benchmark::DoNotOptimize(cloud_blocks_segment(a, b));
}
VRNH_BENCHMARK(BM_CloudBlocksSegment14Cells)->Arg(0)->Arg(1);

}  // namespace

}  // namespace bench_clouds
#endif
