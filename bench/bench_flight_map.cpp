// The in-flight map on the map kit's game: the screen from fltmap up to its
// first poll and back (loading the palette, the map and area pictures and
// the icon set, the grid, the icons of a mission with eight flights and
// places, the dialog's first full redraw; then Esc and the hand-back), the
// background and the icons alone, and route_points over a route of ten
// waypoints. Reported, not enforced: the map opens on a key press, so
// anything under a frame (about 15 ms) is unnoticed; route_points runs
// once per route play, aim under 10 us.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <array>
#include <vector>

#include "core/mem.h"
#include "dos/res_bitmap.h"
#include "flight/flight_map.h"
#include "flight/kv_seam.h"
#include "gfx/pages.h"
#include "kit/kit_flight_map.h"

namespace bench_flight_map {

namespace {

constexpr int32_t MILE = 21128;

void busy_mission(kit::FlightMapGame& m) {
  m.set_mission_type(2);
  m.set_player(0, 0, 3000, 0x40);
  for (int i = 0; i < 5; ++i) m.add_flight(static_cast<uint8_t>(i % 2), 2, 0, static_cast<uint8_t>(i * 40), i * 50 * MILE, -i * 30 * MILE);
  for (int i = 0; i < 3; ++i) m.add_place(static_cast<uint8_t>(i), -i * 80 * MILE, i * 60 * MILE);
  std::vector<std::array<int32_t, 4>> route;
  for (int i = 0; i < 10; ++i) route.push_back({i * 40 * MILE, i * 20 * MILE, 3000 + 100 * i, 0x80});
  m.set_route(route);
}

void BM_FltmapToFirstPollAndBack(benchmark::State& state) {
  kit::FlightMapGame m;
  busy_mission(m);
  for (auto _ : state) {
    m.script({{0}, {1}});
    fltmap();
    m.rec().clear();
  }
}
VRNH_BENCHMARK(BM_FltmapToFirstPollAndBack)->Unit(benchmark::kMillisecond);

void BM_FltmapBackgroundAndIcons(benchmark::State& state) {
  kit::FlightMapGame m;
  busy_mission(m);
  const uint16_t set = kv_seam().bmp_load_planes(kv_seam().res_name(0x11A0, 0x05B4));
  ds_wr16(KV_MAP_ICON_SET, set);
  const uint16_t buf = m.block(ICON_BUF_BYTES);
  for (auto _ : state) {
    write_back();
    fltmap_background();
    map_icons_draw(buf, map_icons(buf));
  }
  bmp_free(set);
  ds_wr16(KV_MAP_ICON_SET, 0);
}
VRNH_BENCHMARK(BM_FltmapBackgroundAndIcons)->Unit(benchmark::kMillisecond);

void BM_RoutePoints(benchmark::State& state) {
  kit::FlightMapGame m;
  busy_mission(m);
  const uint16_t buf = m.block(ROUTE_BUF_BYTES);
  // The kit's recorder answers str from its log: kept short.
  for (auto _ : state) {
    benchmark::DoNotOptimize(route_points(buf));
    m.rec().clear();
  }
}
VRNH_BENCHMARK(BM_RoutePoints)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_flight_map
#endif
