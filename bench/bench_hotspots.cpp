// One input sample through a screen of 40 hotspots (hs_dispatch) and its
// presentation (hs_present) with 3 callbacks fired, the pointer drawn and
// flushed. Reported, not enforced: a screen does this once per host pump;
// aim under 0.2 ms.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_gfx.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"

namespace bench_hotspots {

namespace {

void BM_hs_dispatch_and_present_40_entries_3_fired(benchmark::State& st) {
  kit::ShellRig rig;
  // Entry 0 the frame; 39 buttons of 30 x 12 in a grid, three of them
  // called on every sample (the pointer is over them or they redraw).
  std::vector<kit::HotspotSpec> t{kit::hs_spec(0, 0, 320, 200)};
  const far_ptr cb = rig.callback(1);
  for (int i = 1; i < 40; ++i) {
    const auto x = static_cast<int16_t>(8 + (i % 8) * 38), y = static_cast<int16_t>(10 + (i / 8) * 30);
    t.push_back(kit::hs_spec(x, y, 30, 12, cb, i <= 3 ? uint8_t{0x02} : uint8_t{0x1D}, 0x02));
  }
  hs_set_table(rig.hotspot_table(t), 40);
  const uint16_t arrow = kit::make_set({kit::FrameSpec{16, 15, kit::Bytes(16 * 15, 7)}});
  cursor_set(kit::frame_of(arrow, 0));
  cursor_show();
  for (auto _ : st) {
    hs_dispatch(160, 150, 0, 0);
    hs_present();
    rig.calls.clear();
    rig.call_ids.clear();
  }
}
VRNH_BENCHMARK(BM_hs_dispatch_and_present_40_entries_3_fired)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_hotspots
#endif
