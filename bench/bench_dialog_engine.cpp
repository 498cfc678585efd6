// The dialog engine over the recorder panel's size, 37 items (a frame and
// 36 buttons in a 12 x 3 grid), as the panel is polled every 4 ticks: one
// hit dispatch with the pointer moving between buttons and the button
// going down and up, alone and followed by the dirty redraw with the
// pointer sprite. Reported, not enforced: the panel poll runs inside the
// simulation step, so aim well under 50 us for both.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "flight/dialog_engine.h"
#include "kit/kit_dialogs.h"
#include "kit/kit_gfx.h"

namespace bench_dialog_engine {

namespace {

constexpr int ITEMS = 37;
constexpr uint32_t QUIET_AT = 0x7D32'0010;

uint32_t quiet_callback(const uint16_t*, unsigned) { return 0; }

// The panel: item 0 the frame along the bottom of the screen, drawn only
// in full passes; buttons 24 x 10 that take every state but the draw.
far_ptr panel(kit::DialogGame& g) {
  const far_ptr quiet = g.f().register_routine(QUIET_AT, quiet_callback);
  std::vector<kit::DlgItemSpec> items = {{.x = 0, .y = 150, .w = 320, .h = 50, .mask = 0x40, .callback_ptr = quiet}};
  for (int i = 0; i < ITEMS - 1; ++i)
    items.push_back({.x = static_cast<int16_t>(4 + 26 * (i % 12)), .y = static_cast<int16_t>(4 + 14 * (i / 12)),
                     .w = 24, .h = 10, .mask = 0x3F, .flags = 0x02, .callback_ptr = quiet});
  return kit::dlg_items(items);
}

void pointer_sprite() {
  kit::Bytes px(16 * 8);
  for (size_t k = 0; k < px.size(); ++k) px[k] = static_cast<uint8_t>(k % 3 == 0 ? 0 : 200 + k % 16);
  pointer_buf_alloc(kit::frame_of(kit::make_set({{16, 8, px, 0}}), 0));
  ds_wr16(KV_PTR_ENABLED, 1);
}

void BM_DlgHitDispatch37(benchmark::State& state) {
  kit::DialogGame g;
  dlg_activate(panel(g), ITEMS);
  int16_t k = 0;
  for (auto _ : state) {
    ++k;
    benchmark::DoNotOptimize(dlg_hit_dispatch(static_cast<int16_t>(10 + 26 * (k % 12)), 160, k & 1, 0));
  }
}
VRNH_BENCHMARK(BM_DlgHitDispatch37)->Unit(benchmark::kMicrosecond);

void BM_DlgHitDispatchAndRedrawDirty37(benchmark::State& state) {
  kit::DialogGame g;
  pointer_sprite();
  dlg_activate(panel(g), ITEMS);
  int16_t k = 0;
  for (auto _ : state) {
    ++k;
    benchmark::DoNotOptimize(dlg_hit_dispatch(static_cast<int16_t>(10 + 26 * (k % 12)), 160, k & 1, 0));
    dlg_redraw_dirty();
  }
}
VRNH_BENCHMARK(BM_DlgHitDispatchAndRedrawDirty37)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_dialog_engine
#endif
