// The shape drawer: ts_draw of the 200-polygon ring (three LODs) near
// (clipped), at medium distance and far, in the 16-bit and 32-bit number
// formats; a 30-polygon shape at medium distance; bm_draw_frame of a
// six-item billboard. Drawing goes to the capture's recorder, so the times
// are the drawer's own. Reported, not enforced: a 30-polygon shape at
// medium distance within 10 us (100 shapes per ms), the clipped and 32-bit
// paths within 3x of that.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "kit/kit_bmd.h"
#include "kit/kit_r3d.h"
#include "world/bm_shape.h"
#include "world/ts_draw.h"

namespace bench_shape_draw {

namespace {

// Shapes: 0 the ring of 200 (radius 200), 1 and 3 the same with size
// shifts 6 and 7 (radius 12800: mode 1, 25600: mode 2, when they straddle
// the near plane), 2 a ring whose finest LOD has 30 faces.
struct Bench {
  kit::R3dScene sc{{.shapes = {kit::ring_shape(200, 200), kit::ring_shape(200, 200, 6), kit::ring_shape(30, 200),
                               kit::ring_shape(200, 200, 7)}}};
  kit::GfxCapture cap;
};

void draw(benchmark::State& state, int16_t shape, std::array<int32_t, 3> pos) {
  Bench b;
  const uint16_t inst = b.sc.instance(shape, pos, {0x0800, 0x0300, 0x1234});
  size_t polys = 0;
  for (auto _ : state) {
    b.cap.clear();
    ts_draw(inst);
    polys += b.cap.calls().size();
  }
  state.counters["polygons"] = benchmark::Counter(static_cast<double>(polys), benchmark::Counter::kIsRate);
  state.counters["mode"] = lin_rd8(b.sc.st() + 0x9B0);
}

void BM_TsDrawRingNear(benchmark::State& state) { draw(state, 0, {100, 300, 0}); }
VRNH_BENCHMARK(BM_TsDrawRingNear);
void BM_TsDrawRingMedium(benchmark::State& state) { draw(state, 0, {0, 1500, 100}); }
VRNH_BENCHMARK(BM_TsDrawRingMedium);
void BM_TsDrawRingFar(benchmark::State& state) { draw(state, 0, {0, 20000, 500}); }
VRNH_BENCHMARK(BM_TsDrawRingFar);
void BM_TsDrawRing32Mode1(benchmark::State& state) { draw(state, 1, {9000, 10000, 0}); }
VRNH_BENCHMARK(BM_TsDrawRing32Mode1);
void BM_TsDrawRing32Mode2(benchmark::State& state) { draw(state, 3, {18000, 20000, 0}); }
VRNH_BENCHMARK(BM_TsDrawRing32Mode2);
void BM_TsDraw30Medium(benchmark::State& state) { draw(state, 2, {0, 600, 50}); }
VRNH_BENCHMARK(BM_TsDraw30Medium);

void BM_BmDrawFrameSixItems(benchmark::State& state) {
  Bench b;
  std::vector<kit::BmdItem> items;
  for (int k = 0; k < 6; ++k)
    items.push_back(kit::BmdItem{static_cast<int8_t>(k % 2), static_cast<int8_t>(4 * k), static_cast<int8_t>(-3 * k),
                                 static_cast<uint16_t>(900 + 40 * k), 0, static_cast<int16_t>(0x800 * k)});
  kit::BmdDef d = kit::bmd_simple(items, 2);
  d.tilt = std::array<uint16_t, 2>{1, 60};
  const uint16_t set = kit::plant_frames({{24, 24}, {16, 32}});
  kit::set_sprite_slot(0, set, 2);
  const uint32_t rec = kit::install_bmd_record(0, kit::bmd_record(d, kit::bmd_data(d), 0, 0));
  lin_wr16(b.sc.st() + 0xA0F, 800);
  lin_wr16(b.sc.st() + 0xA39, 40);
  bm_reset_size_cap();
  bm_set_mult(1);
  size_t sprites = 0;
  for (auto _ : state) {
    b.cap.clear();
    bm_draw_frame(rec + 26, 0);
    sprites += b.cap.calls().size();
  }
  state.counters["sprites"] = benchmark::Counter(static_cast<double>(sprites), benchmark::Counter::kIsRate);
}
VRNH_BENCHMARK(BM_BmDrawFrameSixItems);

}  // namespace

}  // namespace bench_shape_draw
#endif
