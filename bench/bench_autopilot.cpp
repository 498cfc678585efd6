// The autopilot's time skip: one autopilot_jump in a world of 48 planes
// (eight flights, both sides, far apart) and 20 ships (two groups), the
// player's flight flying to a map target 600000 away, so that every pass
// scans every pair of opposing objects. The world is put back between
// runs. Reported, not enforced: a skip happens once on the player's
// command, so a few milliseconds are plenty.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "flight/autopilot.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/object_rec.h"

namespace bench_autopilot {

namespace {

uint16_t bap_lvec(kit::SynthFlight& f, int32_t x, int32_t y, int32_t alt) {
  std::vector<uint8_t> b(12);
  const int32_t v[3] = {x, y, alt};
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(v[i]) >> (8 * k));
  return f.plant(b);
}

void BM_AutopilotJump48Planes20Ships(benchmark::State& state) {
  kit::SynthFlight f{kit::FlightSpec{.heap_at = kit::SYNTH_BUSY_HEAP_AT}};
  kit::GoalWorld w{f, kit::GoalRoom{.flights = 12, .places = 2, .planes = 48, .ships = 20, .members = 10}};
  kit::SeamRecorder rec;
  ds_wr8(0x477C, 2);
  ds_wr8(0x42CE, 0);
  for (const char* t : {"plane_in_trouble", "plane_gone", "near_targets", "pure_fighters_of_side", "waypoint_message",
                        "flight_home"})
    rec.result(t, 0);
  rec.result("range_left", 1000000000);
  const uint16_t slot = f.plant({0, 0, 0x0C, 0xFE, 0, 0});
  rec.result("my_formation_offset", slot);
  rec.pass("formation_point");
  rec.result("flight_next_task", 3);
  rec.result("wp_cursor_pos", bap_lvec(f, 0, 2000000, 5000));
  rec.result("map_target", bap_lvec(f, 0, 600000, 5000));
  uint16_t me = 0;
  for (int fl = 0; fl < 8; ++fl) {
    const auto side = static_cast<uint8_t>(fl % 2);
    const uint16_t flight = w.flight({.side = side});
    kit::GoalWorld::speed(flight, 100);
    for (int m = 0; m < 6; ++m) {
      const uint16_t p = w.plane(flight, {.side = side, .x = 400000 * (side ? 1 : -1) + 30000 * fl, .y = 1000 * m, .alt = 5000});
      if (me == 0) me = p;
    }
  }
  w.player(me);
  ds_wr16(static_cast<uint16_t>(me + OBJ_BRAIN), KV_AP_STATE_FLY);
  for (int g = 0; g < 2; ++g) {
    const uint16_t group = w.flight({.kind = 1, .side = static_cast<uint8_t>(g)});
    for (int s = 0; s < 10; ++s) {
      const uint16_t ship = w.ship(group, {.side = static_cast<uint8_t>(g), .x = 900000 * (g ? 1 : -1), .y = 2000 * s});
      if (s == 0) {
        kit::GoalWorld::orient(f, ship);
        ds_wr16(static_cast<uint16_t>(group + FLT_LEAD), ship);
      }
    }
  }
  w.object_lists();
  std::vector<uint8_t> saved(0x10000);
  for (uint32_t i = 0; i < saved.size(); ++i) saved[i] = ds_rd8(static_cast<uint16_t>(i));
  for (auto _ : state) {
    autopilot_jump();
    state.PauseTiming();
    state.counters["passes"] = static_cast<double>(rec.of("sky_advance").size());
    rec.clear();
    for (uint32_t i = 0; i < saved.size(); ++i) ds_wr8(static_cast<uint16_t>(i), saved[i]);
    state.ResumeTiming();
  }
}
VRNH_BENCHMARK(BM_AutopilotJump48Planes20Ships)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_autopilot
#endif
