// The renderer's polygon pipeline below the shape drawer: poly_colours with
// shading and translation; part_draw16 of a 30-face ring at medium distance
// (no clipping), near (near-plane and rectangle clips) and part_draw32 of
// the same far away; the 2D clip alone. Drawing goes to the capture's
// recorder, so the times are the pipeline's own. Reported, not enforced:
// aim for a 30-polygon part at medium distance within 10 us, the clipped
// and 32-bit paths within 3x of that.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <vector>

#include "core/mem.h"
#include "kit/kit_r3d.h"
#include "world/part_draw.h"
#include "world/r3d_camera.h"
#include "world/r3d_clip.h"

namespace bench_r3d {

namespace {

// A scene with the 30-face ring (LOD 2 holds 30 faces in one part),
// shading for every colour and a translation table.
struct Bench {
  kit::R3dScene sc{{.shapes = {kit::ring_shape(30, 200), kit::ring_shape(30, 200, 6)}}};
  kit::GfxCapture cap;
  Bench() {
    lin_wr16(sc.st() + 0x21EC, sc.table256([](int c) { return static_cast<uint8_t>(1 + c % 8); }));
    lin_wr16(sc.st() + 0x21EE, sc.table256([](int c) { return static_cast<uint8_t>(255 - c); }));
    kit::plant_shading([](int cls, int level) { return static_cast<uint8_t>(cls + level + 16); });
    lin_wr16(sc.nl() + 8, 200);
    lin_wr16(sc.nl() + 10, 300);
    lin_wr16(sc.nl() + 12, 350);
  }
};

void draw(benchmark::State& state, int16_t shape, std::array<int32_t, 3> pos, uint8_t mode, bool clip) {
  Bench b;
  const uint16_t inst = b.sc.instance(shape, pos, {0x0800, 0x0300, 0x1234});
  const far_ptr payload = b.sc.place_part(inst, 2, 0, mode, clip);
  size_t polys = 0;
  for (auto _ : state) {
    lin_wr16(b.sc.st() + 0x9A2, 0);  // a new shape: the vertex cache cleared
    b.cap.clear();
    if (mode == 0)
      part_draw16(payload);
    else
      part_draw32(payload);
    polys += b.cap.calls().size();
  }
  state.counters["polygons"] = benchmark::Counter(static_cast<double>(polys), benchmark::Counter::kIsRate);
}

void BM_PartDraw16Medium(benchmark::State& state) { draw(state, 0, {0, 2000, 100}, 0, false); }
VRNH_BENCHMARK(BM_PartDraw16Medium);

void BM_PartDraw16NearClipped(benchmark::State& state) { draw(state, 0, {0, 320, 0}, 0, true); }
VRNH_BENCHMARK(BM_PartDraw16NearClipped);

void BM_PartDraw32Far(benchmark::State& state) { draw(state, 1, {0, 200000, 3000}, 2, true); }
VRNH_BENCHMARK(BM_PartDraw32Far);

void BM_PolyColoursShaded(benchmark::State& state) {
  Bench b;
  const uint16_t inst = b.sc.instance(0, {0, 2000, 0}, {0x0800, 0x0300, 0x1234});
  const far_ptr payload = b.sc.place_part(inst, 2, 0, 0);
  const uint16_t seg = far_seg(payload), first = far_rd16(payload + 2);
  const uint16_t verts = lin_rd16(b.sc.st() + 0x9A6);
  uint16_t k = 0;
  for (auto _ : state) {
    poly_colours(seg, static_cast<uint16_t>(first + 8 * (k++ % 30)), verts);
  }
}
VRNH_BENCHMARK(BM_PolyColoursShaded);

void BM_Clip2d16Corner(benchmark::State& state) {
  Bench b;
  const uint32_t s = b.sc.st();
  const int16_t xs[] = {-10, 50, 100, 400, 200, -30}, ys[] = {50, -10, 100, 150, 250, 180};
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      lin_wr16(s + 0xC77 + 2u * static_cast<uint32_t>(i), static_cast<uint16_t>(xs[i]));
      lin_wr16(s + 0xC9F + 2u * static_cast<uint32_t>(i), static_cast<uint16_t>(ys[i]));
    }
    lin_wr16(s + 0xA4F, 6);
    clip2d16();
    benchmark::DoNotOptimize(lin_rd16(s + 0xA4F));
  }
}
VRNH_BENCHMARK(BM_Clip2d16Corner);

}  // namespace

}  // namespace bench_r3d
#endif
