// One goal phase on a busy mission: 40 planes in 8 flights (4 a side),
// 10 ships in 4 ship groups and 10 places, the player among the planes,
// the flights' targets of every kind but ships. The computer-pilot queries
// are the real ones; the world detail and the two routines of later parts
// are quiet. Budget: each phase within 30 us (it runs once a simulation
// step, inside the 1 ms step).
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "flight/kv_seam.h"
#include "flight/mission_goals.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_synth.h"
#include "sim/goal_state.h"

namespace bench_goal_update {

namespace {

constexpr int PLANE_FLIGHTS = 8, PER_FLIGHT = 5, SHIP_GROUPS = 4, PLACES = 10;
constexpr uint16_t FUEL_REALISM = 0x42CE;

void BM_goal_update_phase(benchmark::State& st) {
  kit::SynthFlight f{{.heap_at = kit::SYNTH_BUSY_HEAP_AT}};
  kit::GoalWorld w{f, {.flights = 12, .places = 10, .planes = 40, .ships = 10, .members = 5}};
  for (uint16_t a = KV_RESULT_BLOCK_FIRST; a <= KV_RESULT_BLOCK_LAST; ++a) ds_wr8(a, 0);
  ds_wr8(FUEL_REALISM, 0);
  kit::GoalWorld::nation_side(1, 0);
  kit::GoalWorld::nation_side(2, 1);
  std::vector<uint16_t> places;
  for (int i = 0; i < PLACES; ++i)
    places.push_back(w.place({.kind = 1, .nation = static_cast<uint8_t>(1 + i % 2), .x = i * 20000, .y = 30000}));
  std::vector<uint16_t> groups;
  for (int g = 0; g < SHIP_GROUPS; ++g) {
    const auto side = static_cast<uint8_t>(g % 2);
    const uint16_t fl = w.flight({.kind = 1, .side = side});
    for (int s = 0; s < (g < 2 ? 3 : 2); ++s)
      w.ship(fl, {.side = side, .x = g * 30000 + s * 800, .y = -20000});
    groups.push_back(fl);
  }
  std::vector<uint16_t> flights;
  for (int i = 0; i < PLANE_FLIGHTS; ++i) {
    const auto side = static_cast<uint8_t>(i % 2);
    const uint16_t fl = w.flight({.task = static_cast<uint8_t>(i % 7), .side = side});
    kit::GoalWorld::home(fl, 0, places[static_cast<size_t>(side)]);
    for (int k = 0; k < PER_FLIGHT; ++k) {
      kit::GoalObj o{.side = side, .x = i * 9000 + k * 400, .y = side * 15000 + k * 300, .alt = 3000 + k * 200};
      o.status[1] = k == 4 ? 0x80 : 0x00;
      w.plane(fl, o);
    }
    flights.push_back(fl);
  }
  for (int i = 0; i < PLANE_FLIGHTS; ++i) {
    const uint16_t fl = flights[static_cast<size_t>(i)];
    switch (i % 3) {
      case 0:
        kit::GoalWorld::targets(fl, 0, {flights[static_cast<size_t>((i + 1) % PLANE_FLIGHTS)]});
        break;
      case 1:
        kit::GoalWorld::targets(fl, 1, {places[static_cast<size_t>(i)]});
        break;
      default:
      {
        std::vector<uint16_t> m = kit::GoalWorld::members(flights[static_cast<size_t>((i + 3) % PLANE_FLIGHTS)]);
        m.resize(3);
        kit::GoalWorld::targets(fl, 3, m);
        break;
      }
    }
  }
  w.player(kit::GoalWorld::members(flights[0])[0]);
  w.side_lists();
  kv_seam().world_detail_apply = [](int16_t) {};
  kv_seam().slider_value = [](int16_t) -> int16_t { return 1; };
  kv_seam().plane_in_trouble = [](uint16_t) -> int16_t { return 0; };
  const auto phase = static_cast<uint16_t>(st.range(0));
  for (auto _ : st) {
    ds_wr16(KV_GOAL_PHASE, phase);
    goal_update();
  }
  kv_seam_reset();
}
VRNH_BENCHMARK(BM_goal_update_phase)->DenseRange(0, 3);

}  // namespace

}  // namespace bench_goal_update
#endif
