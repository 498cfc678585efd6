// The VQT decoders on the synthetic program of the test kit: a full-screen
// picture drawn flipped through the drawing decoder, and decoded onto the
// write page by the unpacking decoder. Budget: a screen under 2 ms.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "core/layout.h"
#include "dos/vqt_unpack.h"
#include "gfx/vqt.h"
#include "kit/kit_gfx.h"
#include "kit/kit_vqt.h"
#include "kit/kit_vqt_prog.h"

namespace bench_gfx_vqt {

namespace {

using namespace kit;

void BM_VqtDrawFullScreenFlipped(benchmark::State& state) {
  GfxGame g;
  vqt_install();
  set_clip(0, 0, 319, 199);
  const VqtTree t = vqt_random_tree(320, 200, 11, 7);
  const uint16_t f = vqt_coded_frame(vqt_encode(t, 320, 200), 320, 200);
  for (auto _ : state) vqt_draw(f, 0, 0, 3);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64000);
  vqt_free_frame(f);
}
VRNH_BENCHMARK(BM_VqtDrawFullScreenFlipped)->Unit(benchmark::kMicrosecond);

void BM_VqtScreenDecode(benchmark::State& state) {
  GfxGame g;
  vqt_install();
  const VqtTree t = vqt_random_tree(320, 200, 12, 7);
  const uint16_t f = vqt_coded_frame(vqt_encode(t, 320, 200), 320, 200);
  const far_ptr data = make_far(ds_rd16(f), 0);
  for (auto _ : state) {
    const uint16_t rec = vqt_begin(data);
    ds_wr16(layout_var(G_vqt_ctx), rec);
    vqt_scr_node(0, 0, 320, 200);
    vqt_end();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64000);
  vqt_free_frame(f);
}
VRNH_BENCHMARK(BM_VqtScreenDecode)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_gfx_vqt
#endif
