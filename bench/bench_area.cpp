// Area loading and ground queries: area_load of 5000 statics, 200 groups
// and 20 field groups (goal 20 ms), a ground query over 50 candidates of
// which the last holds the point (goal 2 us), and an interpolation table
// walked over a full detail change and back. Reported, not enforced.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "kit/kit_area_files.h"
#include "kit/kit_shape_table_file.h"
#include "world/area_file.h"
#include "world/ground.h"
#include "world/lerp.h"

namespace bench_area {

namespace {

// Eight copies of one shape, so the ids 0 to 7 used by the macro members and by the statics (i %
// 8) each have a definition.
std::vector<kit::ShapeDef> bench_shapes() { return std::vector<kit::ShapeDef>(8, kit::simple_shape(12, 1, 0)); }

void BM_AreaLoad(benchmark::State& state) {
  kit::AreaGame g{bench_shapes()};
  std::vector<kit::MacroMember> items;
  for (int k = 0; k < 8; ++k) items.push_back({.shape = static_cast<int16_t>(k), .offset = {k * 40, k * 30, 0}});
  // Two macros with the same eight members; the 200 groups below alternate between them through
  // ids 0x8000 and 0x8001.
  g.macros({{"A", {}, items}, {"B", {}, items}});
  kit::WorldFile w;
  // These counts must agree with what is pushed below: 5000 objects over the six lists, then 200
  // and 20 entries that share the one groups list.
  w.counts = kit::world_counts(5000, 200, 20);
  for (int d = 0; d < 6; ++d) w.objects[size_t(d)].emplace();
  // Dealt out in turn, so lists 0 and 1 get 834 statics and the other four 833. The modulo bounds
  // the positions, and the heading wraps in 16 bits.
  for (int i = 0; i < 5000; ++i)
    w.objects[size_t(i % 6)]->push_back({.id = static_cast<uint16_t>(i % 8), .pos = {i * 97 % 200000, i * 61 % 150000, 0},
                                         .heading = static_cast<int16_t>(i * 331)});
  w.groups.emplace();
  for (int i = 0; i < 200; ++i)
    w.groups->push_back({.id = static_cast<uint16_t>(0x8000 + i % 2), .pos = {i * 1000, i * 700, 0},
                         .heading = static_cast<int16_t>(i * 1000)});
  for (int i = 0; i < 20; ++i) w.groups->push_back({.id = 0xC000, .pos = {i * 5000, 0, 0}, .extent = {4000, 4000, 0}});
  g.world("ISLA", w);
  g.targets("ISLA", {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(g.load("ISLA", {{1000, 700, 0}}));
    // The area is freed inside the timed loop so that every load starts afresh; the reported time
    // therefore includes the free.
    area_free2();
  }
}
VRNH_BENCHMARK(BM_AreaLoad)->Unit(benchmark::kMillisecond);

void BM_GroundQuery(benchmark::State& state) {
  kit::AreaGame g{bench_shapes()};
  // Four edges at 50 either side of the origin bound the region, which is listed twice.
  kit::GidRegion square{.edges = {{1, 0, 50, 0}, {-1, 0, -50, 0}, {0, 1, 0, 50}, {0, -1, 0, -50}}, .height = 7};
  g.write("ISLA.GID", kit::gid_file(kit::gid_body({{.half_x = 100, .half_y = 100, .regions = {square, square}}})));
  gid_load(g.f().str("ISLA.GID"));
  constexpr int N = 50;
  const uint16_t objects = g.f().plant(std::vector<uint8_t>(24 * N, 0));
  const uint16_t list = g.f().plant(std::vector<uint8_t>(4 * N, 0));
  for (int i = 0; i < N; ++i) {
    const auto o = static_cast<uint16_t>(objects + 24 * i);
    ds_wr16(o, 0x0200);
    // Candidates 0 to 48 stand at x 1000 to 49000, far beyond their half width of 100; only the
    // last, at 0, is near the point at x 10. That point is 10 from its origin, so it stays inside
    // the square of 50 however the object is turned.
    ds_wr32(o + 4, static_cast<uint32_t>(i == N - 1 ? 0 : 1000 * (i + 1)));
    ds_wr16(o + 16, 0x1000);  // turned: the query rotates the point
    ds_wr32(static_cast<uint16_t>(list + 4 * i), make_far(cur_dgroup, o));
  }
  const uint16_t point = g.f().plant(std::vector<uint8_t>(12, 0));
  ds_wr32(point, 10);
  const uint16_t result = g.f().plant(std::vector<uint8_t>(GQ_SIZE, 0));
  for (auto _ : state)
    benchmark::DoNotOptimize(ground_query(result, make_far(cur_dgroup, point), make_far(cur_dgroup, list), N));
}
VRNH_BENCHMARK(BM_GroundQuery);

void BM_LerpFullDetailChange(benchmark::State& state) {
  kit::AreaGame g{bench_shapes()};
  const uint16_t rec = g.f().plant(std::vector<uint8_t>(LERP_SIZE, 0));
  lerp_setup(rec, 0, 100, 255, 1023);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lerp_eval(rec, 255));
    // Going back to 0 gives the next iteration the same change to walk; without it, later calls
    // would ask again for 255.
    benchmark::DoNotOptimize(lerp_eval(rec, 0));
  }
}
VRNH_BENCHMARK(BM_LerpFullDetailChange);

}  // namespace

}  // namespace bench_area
#endif
