// The surface impacts of a step: 40 planes spread over the height bands
// (ground objects, land areas, ships and the sea), with a full near list
// of 200 ground objects and no crash.
#ifdef VRNH_BENCH_HAS_KIT
#include <benchmark/benchmark.h>

#include <vector>

#include "core/mem.h"
#include "kit/kit_hits.h"
#include "kit/kit_near.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/surface_impacts.h"
#include "world/area_file.h"

namespace {

constexpr int PLANES = 40;

void BM_impacts_40_planes_full_near_lists(benchmark::State& st) {
  kit::SynthFlight f{{.arena_bytes = 0x3000, .heap_at = 0xC000}};
  kit::NearWorld w(f, 14, 0, 0);
  std::vector<kit::NearObject> objects;
  for (int i = 0; i < NEAR_MAX; ++i) objects.push_back({.x = 1000 * (i % 20), .y = 1000 * (i / 20)});
  w.set_objects(objects);
  std::vector<far_ptr> near;
  for (int i = 0; i < NEAR_MAX; ++i) near.push_back(w.object(static_cast<size_t>(i)));
  kit::plant_near_list(f, near, NEAR_MAX / 2);
  ds_wr16(KV_FIRST_CLASS1, 0);
  ds_wr16(KV_FIRST_LAYER0, 20);
  ds_wr16(KV_SHIP_COUNT, 0);
  const uint16_t fmd = f.plant(std::vector<uint8_t>(214, 0));
  ds_wr16(static_cast<uint16_t>(fmd + FMD_GEAR_HEIGHT), 60);
  const uint16_t list = f.plant(std::vector<uint8_t>(2 * PLANES, 0));
  for (int i = 0; i < PLANES; ++i) {
    const uint16_t p = f.plant(std::vector<uint8_t>(PLANE_SIZE + 1, 0));
    ds_wr32(static_cast<uint16_t>(p + OBJ_X), static_cast<uint32_t>(500 * i));
    ds_wr32(static_cast<uint16_t>(p + OBJ_Y), static_cast<uint32_t>(300 * i));
    // Ten each: high (ships only), ground objects, land areas, and low over the sea.
    const int32_t alt = i < 10 ? 56000 : i < 20 ? 5000 + 100 * i : i < 30 ? 800 : 100;
    ds_wr32(static_cast<uint16_t>(p + OBJ_ALT), static_cast<uint32_t>(alt));
    ds_wr16(static_cast<uint16_t>(p + PLANE_FM + FM_FMD), fmd);
    ds_wr16(static_cast<uint16_t>(list + 2 * i), p);
  }
  ds_wr16(KV_PLANE_LIST, list);
  ds_wr16(KV_PLANE_COUNT, PLANES);
  ds_wr16(KV_PLAYER_PLANE, ds_rd16(list));
  for (auto _ : st) impacts_update();
}
BENCHMARK(BM_impacts_40_planes_full_near_lists);

}  // namespace
#endif
