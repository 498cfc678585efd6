// The cockpit window mask: polygon spans through a cockpit-like mask of two
// open bands and four window polygons, filled by the flight program's own
// solid span filler; reported as spans per second (a full 3D view's 200
// rows, and small polygons all over the screen).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "core/codeptr.h"
#include "core/layout.h"
#include "flight/span_fill.h"
#include "flight/window_mask.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx.h"
#include "kit/kit_window_mask.h"

namespace bench_window_mask {

namespace {

kit::MaskSpec cockpit() {
  kit::MaskSpec m;
  m.bands = {{0, 39}, {150, 159}};
  for (int w = 0; w < 4; ++w) {
    kit::MaskPoly p{40 + 25 * (w / 2), {}};
    for (int k = 0; k < 60; ++k) p.rows.emplace_back(10 + 160 * (w % 2) + k / 2, 150 + 160 * (w % 2) - k / 3);
    m.windows.push_back(p);
  }
  return m;
}

struct Bench {
  kit::MaskGame g;
  Bench() {
    g.load("C", cockpit());
    ds_wr32(static_cast<uint16_t>(layout_var(G_drv_jump_table) + 4 * 27), codeptr_far(SPAN_FILL_SOLID_ADDR));
    kit::set_blk8(DRV_FILL_COL, 9);
    mask_on();
  }
  ~Bench() { mask_off(); }
};

void BM_MaskFullView(benchmark::State& state) {
  Bench b;
  const far_ptr list = b.g.plant_list({0, std::vector<std::pair<int, int>>(200, {0, 319})});
  for (auto _ : state) gfx_poly_spans(list);
  state.SetItemsProcessed(state.iterations() * 200);
}
VRNH_BENCHMARK(BM_MaskFullView)->Unit(benchmark::kMicrosecond);

void BM_MaskSmallPolygons(benchmark::State& state) {
  Bench b;
  std::vector<far_ptr> lists;
  for (int i = 0; i < 64; ++i) {
    const int x = (i * 37) % 290, y = (i * 53) % 180;
    kit::MaskPoly p{y, {}};
    for (int k = 0; k < 12; ++k) p.rows.emplace_back(x + k, x + 24 - k);
    lists.push_back(b.g.plant_list(p));
  }
  for (auto _ : state)
    for (const far_ptr l : lists) gfx_poly_spans(l);
  state.SetItemsProcessed(state.iterations() * 64 * 12);
}
VRNH_BENCHMARK(BM_MaskSmallPolygons)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_window_mask
#endif
