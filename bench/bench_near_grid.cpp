// The near lists of a step: the plane grid rebuilt and the near list built
// over 5000 world objects (200 of them macro groups of 8 items, some AA
// guns) with 40 planes spread over the world; and the proximity pass of
// 40 planes, several of them close to each other.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_near.h"
#include "kit/kit_synth.h"
#include "sim/near_grid.h"

namespace bench_near_grid {

namespace {

constexpr uint16_t GRID_DUE = 0x5828, MIDAIR_SWITCH = 0x42D0;
constexpr uint16_t EVENTS = 0x00E8, EVENTS_USED = 0x00EA, EVENTS_CAPACITY = 0x3C68;

// Cells of 16384 on a 64 x 64 grid from the origin 0.
int32_t spread(int i) { return static_cast<int32_t>((static_cast<int64_t>(i) * 7919 * 131 + 4099) % (64 * 16384)); }

void BM_near_grid_and_objects_5000_objects_40_planes(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x3000}};
  near_lists_alloc();
  kit::NearWorld w(f, 14, 0, 0);
  for (int i = 0; i < 40; ++i) w.add_plane(spread(i * 7 + 1), spread(i * 13 + 5), 500 + 100 * i);
  w.list_planes();
  std::vector<kit::NearObject> objects;
  for (int i = 0; i < 5000; ++i) {
    kit::NearObject o{.x = spread(i), .y = spread(i * 31 + 3)};
    if (i % 25 == 0)
      for (int m = 0; m < 8; ++m)
        o.items.push_back({.shape = m == 0 ? kit::NEAR_SHAPE_AA : kit::NEAR_SHAPE_ITEM, .dx = 300 * m, .dy = -200 * m});
    objects.push_back(o);
  }
  w.set_objects(objects);
  for (auto _ : st) {
    ds_wr32(GRID_DUE, 0);
    benchmark::DoNotOptimize(near_grid_update());
    near_objects_build();
  }
}
VRNH_BENCHMARK(BM_near_grid_and_objects_5000_objects_40_planes);

int16_t quiet(int16_t, uint16_t, uint16_t, int16_t) { return 0; }

void BM_proximity_40_planes(benchmark::State& st) {
  kit::SynthFlight f;
  kit::plant_fly_world(f);
  kit::NearWorld w(f, 14, 0, 0);
  // Ten groups of four, 300 apart inside a group; the player beside the first.
  for (int g = 0; g < 10; ++g)
    for (int m = 0; m < 4; ++m) w.add_plane(100000 * g + 300 * m, 50000, 2000 + 50 * m, static_cast<uint8_t>(m));
  w.list_planes();
  ds_wr16(EVENTS, f.plant(std::vector<uint8_t>(8 * 42, 0)));
  ds_wr16(EVENTS_CAPACITY, 42);
  ds_wr8(MIDAIR_SWITCH, 0);
  prox_sound.play = quiet;
  for (auto _ : st) {
    ds_wr16(EVENTS_USED, 0);
    proximity_update();
  }
  prox_sound_reset();
}
VRNH_BENCHMARK(BM_proximity_40_planes);

}  // namespace

}  // namespace bench_near_grid
#endif
