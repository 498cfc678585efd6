// The cockpit's 20 gauges drawn once a frame with every value changing, on
// the kit's gauge layout: needles, numbers, sprites and lamps each erased
// from the background page and drawn anew. Reported, not enforced: a frame
// of the game is paced at 18 to 70 per second, and the gauges are one part
// of its cockpit pass (the window copy and the mask's spans are measured
// by bench_cockpit and bench_window_mask).
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "core/mem.h"
#include "flight/gauges.h"
#include "kit/kit_gauges.h"

namespace bench_gauges {

namespace {

uint16_t live(uint16_t off) { return static_cast<uint16_t>(KV_GAUGE_LIVE + off); }

void BM_GaugesAllTwentyChanging(benchmark::State& state) {
  kit::GaugeGame g;
  kit::GaugeLayout l;
  // Four rows of five, 60 x 24 pixels apart, inside the panel's rows.
  for (uint16_t id = 0; id < 20; ++id)
    l.gauges.push_back({.id = id, .face = "FACE", .frame = 0, .x = static_cast<int16_t>(8 + 60 * (id % 5)),
                        .y = static_cast<int16_t>(110 + 22 * (id / 5)), .dx = 8, .dy = 8, .scale = 8});
  g.put_layout("COCK", l, 8);
  g.run([&] { gauge_layout_load(g.str("COCK")); });
  if (ds_rd16(KV_GAUGE_COUNT) != 20) state.SkipWithError("the layout did not load");
  gauges_draw(1);
  int32_t t = 0;
  for (auto _ : state) {
    ++t;
    ds_wr32(live(GV_ALT), static_cast<uint32_t>(t * 37 % 30000));
    const uint16_t words[] = {GV_SPEED, GV_VSI,   GV_ROLL,    GV_HEADING, GV_RPM1,  GV_RPM2,
                              GV_AMMO1, GV_AMMO2, GV_ROCKETS, GV_FUEL1,   GV_FUEL2, GV_RUDDER};
    for (uint16_t k = 0; k < sizeof words / sizeof words[0]; ++k)
      ds_wr16(live(words[k]), static_cast<uint16_t>((t * (k + 3) * 11) % 1000));
    ds_wr8(live(GV_LAMPS), static_cast<uint8_t>(t));
    ds_wr8(live(GV_LEVERS), static_cast<uint8_t>(t >> 1));
    gauges_draw(0);
  }
  g.run([] { gauges_free(); });
}
VRNH_BENCHMARK(BM_GaugesAllTwentyChanging);

}  // namespace

}  // namespace bench_gauges
#endif
