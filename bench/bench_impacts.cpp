// The surface impacts of a step: 40 planes spread over the height bands
// (ground objects, land areas, ships and the sea) above a ground grid of
// land and buildings, with a full near list of 200 buildings; no crash.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_area_files.h"
#include "kit/kit_hits.h"
#include "kit/kit_shape_table_file.h"
#include "kit/kit_synth.h"
#include "sim/fm_state.h"
#include "sim/fmd_rec.h"
#include "sim/near_grid.h"
#include "sim/object_rec.h"
#include "sim/surface_impacts.h"
#include "world/area_file.h"
#include "world/ground.h"

namespace bench_impacts {

namespace {

constexpr int PLANES = 40;
constexpr int LANDS = 20;

uint16_t u16(int v) { return static_cast<uint16_t>(v); }

void BM_impacts_40_planes_full_near_lists(benchmark::State& st) {
  kit::AreaGame g{{kit::simple_shape(10, 0, 0), kit::simple_shape(10, 0, 0), kit::simple_shape(10, 0, 0),
                   kit::simple_shape(10, 0, 0)},
                  {.arena_bytes = 0x3000, .heap_at = 0xE000}};
  // Shape 2 a building of height 300 (+-50), shape 3 land (+-2000).
  g.write("ISLA.GID", kit::gid_file(kit::gid_body(
                          {{},
                           {},
                           {.half_x = 50, .half_y = 50, .flags = 1, .regions = {{.height = 300}}},
                           {.half_x = 2000, .half_y = 2000, .flags = 1, .regions = {{.height = 0}}}})));
  gid_load(g.f().str("ISLA.GID"));
  auto object = [&](uint16_t id, int32_t x, int32_t y) {
    const uint16_t o = g.f().plant(std::vector<uint8_t>(24, 0));
    ds_wr16(u16(o + 2), id);
    ds_wr32(u16(o + 4), static_cast<uint32_t>(x));
    ds_wr32(u16(o + 8), static_cast<uint32_t>(y));
    return make_far(cur_dgroup, o);
  };
  const uint16_t areas = g.f().plant(std::vector<uint8_t>(4 * LANDS, 0));
  for (int i = 0; i < LANDS; ++i) ds_wr32(u16(areas + 4 * i), object(3, 4000 * i, 0));
  ds_wr32(KV_OBJ_LIST, make_far(cur_dgroup, areas));
  ds_wr16(KV_FIRST_CLASS1, 0);
  ds_wr16(KV_FIRST_LAYER0, LANDS);
  std::vector<far_ptr> near;
  for (int i = 0; i < NEAR_MAX; ++i) near.push_back(object(2, 400 * i, 1000));
  kit::plant_near_list(g.f(), near, NEAR_MAX / 2);
  ds_wr16(KV_SHIP_COUNT, 0);
  const uint16_t fmd = g.f().plant(std::vector<uint8_t>(214, 0));
  ds_wr16(u16(fmd + FMD_GEAR_HEIGHT), 60);
  const uint16_t list = g.f().plant(std::vector<uint8_t>(2 * PLANES, 0));
  for (int i = 0; i < PLANES; ++i) {
    const uint16_t p = g.f().plant(std::vector<uint8_t>(PLANE_SIZE + 1, 0));
    ds_wr32(u16(p + OBJ_X), static_cast<uint32_t>(2000 * i));
    ds_wr32(u16(p + OBJ_Y), static_cast<uint32_t>(i % 2 == 0 ? 1000 : 0));
    // Ten each: high (ships only), over ground objects, low over land and
    // buildings, and low over the sea beyond the land.
    const int32_t alt = i < 10 ? 56000 : i < 20 ? 5000 + 100 * i : i < 30 ? 800 : 400;
    ds_wr32(u16(p + OBJ_ALT), static_cast<uint32_t>(alt));
    if (i >= 30) ds_wr32(u16(p + OBJ_X), static_cast<uint32_t>(100000 + 1000 * i));
    ds_wr16(u16(p + PLANE_FM + FM_FMD), fmd);
    ds_wr16(u16(list + 2 * i), p);
  }
  ds_wr16(KV_PLANE_LIST, list);
  ds_wr16(KV_PLANE_COUNT, PLANES);
  ds_wr16(KV_PLAYER_PLANE, ds_rd16(list));
  for (auto _ : st) impacts_update();
}
VRNH_BENCHMARK(BM_impacts_40_planes_full_near_lists);

}  // namespace

}  // namespace bench_impacts
#endif
