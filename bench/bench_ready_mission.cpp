// A ready-made mission of 40 planes loaded and parsed: lm_mission_load with
// both passes and load_finish (eight flights of four, four a side, with a
// home and three route waypoints each, eight planes in no flight, one
// place), then the blocks given back, as a career loads one mission after
// another. Reported, not enforced: well under 1 ms a load.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>

#include "campaign/mission_build.h"
#include "campaign/ready_missions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"

namespace bench_ready_mission {

namespace {

kit::ReadyMission forty_planes() {
  kit::ReadyMission m;
  m.header[0] = 2;
  m.order = {0, 7, 1, 4, 5};
  m.places = {{.kind = 2, .country = 3, .x = 1000, .y = 2000}};
  for (int i = 0; i < 40; ++i)
    m.planes.push_back({.type = static_cast<uint8_t>(10 + i % 5), .service = static_cast<uint8_t>(i < 20 ? 3 : 1),
                        .pilot = static_cast<uint8_t>(i == 1 ? 44 : i % 12)});
  for (int f = 0; f < 8; ++f) {
    const int first_plane = f < 4 ? 4 * f : 20 + 4 * (f - 4);
    const auto wp = static_cast<int16_t>(m.waypoints.size());
    for (int k = 0; k < 4; ++k) m.waypoints.push_back({.kind = 0, .message = 255, .point = {f * 100, k * 100, 3000}});
    m.groups.push_back({.kind = 0, .formation = 1, .heading = static_cast<uint8_t>(f * 16), .base = 0, .members = 4,
                        .first = static_cast<int16_t>(first_plane), .home_wp = wp, .route = 3,
                        .route_first = static_cast<int16_t>(wp + 1)});
  }
  return m;
}

void BM_ReadyMissionLoadFortyPlanes(benchmark::State& state) {
  kit::LmGame g;
  kit::plant_lm_ready();
  kit::put_file(g.dir(), "RM40.DAT", kit::ready_bytes(forty_planes()));
  const uint16_t name = g.str("RM40.DAT");
  for (auto _ : state) {
    lm_mission_load(name, 1);
    lm_mission_free_3164();
    load_free();
    lm_mission_free_1f06();
  }
  state.counters["planes"] = 40;
}
VRNH_BENCHMARK(BM_ReadyMissionLoadFortyPlanes);

}  // namespace

}  // namespace bench_ready_mission
#endif
