// The enhanced view's re-rendering and composition of a synthetic scene:
// a ground of quads, six aircraft of twenty polygons with object records,
// tracers, banded sky and haze, captured twice 66 ms apart and shown at 300
// refreshes 1/60 s apart (20 above 8 samples per game pixel), with full-view tags and with a cockpit mask.
// Reported per configuration (counters, milliseconds): median and p95 of
// render set-up (render with the bands left out), the bands, the whole
// render, the whole composition call (its own render, the resolve and the
// lines), serial and on 8 threads, a memset of five planes as the
// roofline, and checksums of the planes and of the output frame (the same
// for any thread count). Goals at the defaults: compose within 5 ms median on 8
// threads and 30 ms on one.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/host/host.h"
#include "core/host/host_test.h"
#include "enhanced/enh_render_state.h"
#include "enhanced/enh_snapshot.h"
#include "enhanced/enhanced.h"
#include "kit/kit.h"
#include "kit/kit_enh_model.h"
#include "kit/kit_enh_render.h"

namespace bench_enh_render {

namespace {

constexpr int REFRESHES = 300;
constexpr int REFRESHES_LARGE = 20;  // more than 8 samples per game pixel

// The scene, moved by `shift` units and turned by `turn` degrees.
kit::SnapBuilder scene(double shift, double turn, uint64_t time) {
  kit::SnapBuilder b;
  b.eye(shift, shift * 2, 600).camera(turn, -6, turn / 2).time_ns(time).sky(100, 50, 8, 2, 10);
  // Ground quads of a 16 x 16 grid ahead.
  for (int gy = 0; gy < 16; ++gy)
    for (int gx = -8; gx < 8; ++gx) {
      kit::SnapPoly p;
      const double x = gx * 400.0, y = 200 + gy * 400.0;
      p.world = {{x, y, 0}, {x + 400, y, 0}, {x + 400, y + 400, 0}, {x, y + 400, 0}};
      p.fill_col = p.line_col = static_cast<uint8_t>(50 + (gx + gy) % 4);
      b.poly(p);
    }
  // Six aircraft, twenty polygons each.
  for (int a = 0; a < 6; ++a) {
    kit::SnapObject o;
    o.key = static_cast<uint32_t>(a + 1);
    o.position = {-600.0 + a * 240 + shift, 1500.0 + a * 300, 550.0 + a * 20};
    b.object(o);
    for (int i = 0; i < 20; ++i) {
      kit::SnapPoly p;
      const double ang = i * 0.314;
      const auto& c = o.position;
      p.world = {{c[0] + 40 * std::cos(ang), c[1], c[2] + 10 * std::sin(ang)},
                 {c[0] + 40 * std::cos(ang + 0.3), c[1] + 20, c[2] + 10 * std::sin(ang + 0.3)},
                 {c[0], c[1] - 30, c[2] + 8}};
      p.object = static_cast<int16_t>(a);
      p.fill_col = static_cast<uint8_t>(140 + i % 8);
      p.line_col = static_cast<uint8_t>(i % 3 ? p.fill_col : 15);
      b.poly(p);
    }
  }
  // Tracers: lines.
  for (int t = 0; t < 12; ++t) {
    kit::SnapObject o;
    o.key = 100;
    o.tracer = 1;
    o.tracer_step = {-20, -40, 0};
    o.position = {t * 30.0, 900.0 + t * 50, 590};
    b.object(o);
    kit::SnapPoly p;
    p.world = {{t * 30.0, 900.0 + t * 50, 590}, {t * 30.0 + 10, 920.0 + t * 50, 592}};
    p.object = static_cast<int16_t>(6 + t);
    p.fill_on = 0;
    p.line_col = 14;
    b.poly(p);
  }
  return b;
}

struct Times {
  std::vector<double> setup, bands, render, compose;
};

// render's bands, captured instead of run, so the set-up is timed alone.
host_parallel_fn g_fn = nullptr;
int g_count = 0;
void capture_bands(int count, host_parallel_fn fn, void*) {
  g_count = count;
  g_fn = fn;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void run(benchmark::State& st, int scale, int aa, bool wide, bool haze, bool cockpit, int threads) {
  enh_reset();
  enh_init(true, scale, aa, wide);
  enh_init_stage2(3, true, haze);
  host_test_parallel_reset();
  host_test_set_cpu_count(threads);
  auto tags = kit::enh_tags_all();
  if (cockpit)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (y >= 120 || x < 20 || x >= 300 || (x >= 150 && x < 170 && y > 60)) tags[y * 320 + x] = 2;
  const enh_snapshot* prev = scene(0, 0, 0).install();
  const enh_snapshot* snap = scene(30, 4, 66000000).install();
  int w = 0, h = 0, side = 0, w43 = 0;
  enh_frame_size(&w, &h, &side, &w43);
  std::vector<uint32_t> picture(64000, 0x203040), palette(256), out(static_cast<std::size_t>(w) * h);
  for (int i = 0; i < 256; ++i) palette[static_cast<std::size_t>(i)] = static_cast<uint32_t>(i) * 0x010203u;
  Times tm;
  uint64_t checksum = 0, out_checksum = 0;
  kit::FakeClock clock;
  for (auto _ : st) {
    tm = Times{};
    enh_compose_reset();
    const int refreshes = bench_scope::samples(scale * aa > 8 ? REFRESHES_LARGE : REFRESHES, 2);
    for (int i = 0; i < refreshes; ++i) {
      // The display's clock: the newer snapshot is first shown at refresh
      // 0 and reached after 66 ms; every eighth refresh starts over.
      kit::FakeClock::set(1000000000ull + static_cast<uint64_t>(i % 8) * 16666667ull);
      if (i % 8 == 0) enh_compose_reset();
      const double t = std::min(1.0, (i % 8) / 60.0 / 0.066);
      auto t0 = std::chrono::steady_clock::now();
      enh_compose(picture.data(), tags.data(), palette.data(), 0xA000, 1, out.data());
      tm.compose.push_back(ms_since(t0));
      enh_set_parallel(capture_bands);
      t0 = std::chrono::steady_clock::now();
      render(snap, prev, t, w, h, side / scale, tags.data());
      tm.setup.push_back(ms_since(t0));
      t0 = std::chrono::steady_clock::now();
      host_parallel(g_count, g_fn, nullptr);
      tm.bands.push_back(ms_since(t0));
      enh_set_parallel(nullptr);
      t0 = std::chrono::steady_clock::now();
      render(snap, prev, t, w, h, side / scale, tags.data());
      tm.render.push_back(ms_since(t0));
    }
    checksum = 1469598103934665603ull;
    for (const uint8_t* p : {enh_rs.sbuf, enh_rs.abuf, enh_rs.tbuf})
      for (std::size_t i = 0; i < enh_rs.plane_bytes; ++i) checksum = (checksum ^ p[i]) * 1099511628211ull;
    out_checksum = 1469598103934665603ull;
    for (uint32_t px : out) out_checksum = (out_checksum ^ px) * 1099511628211ull;
  }
  // Roofline: clearing five planes.
  std::vector<double> roof;
  for (int i = 0, n = bench_scope::samples(50, 2); i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    for (uint8_t* p : {enh_rs.sbuf, enh_rs.ibuf, enh_rs.dbuf, enh_rs.abuf, enh_rs.tbuf}) std::memset(p, i, enh_rs.plane_bytes);
    benchmark::ClobberMemory();
    roof.push_back(ms_since(t0));
  }
  st.counters["setup_med_ms"] = pct(tm.setup, 0.5);
  st.counters["setup_p95_ms"] = pct(tm.setup, 0.95);
  st.counters["bands_med_ms"] = pct(tm.bands, 0.5);
  st.counters["bands_p95_ms"] = pct(tm.bands, 0.95);
  st.counters["render_med_ms"] = pct(tm.render, 0.5);
  st.counters["render_p95_ms"] = pct(tm.render, 0.95);
  st.counters["compose_med_ms"] = pct(tm.compose, 0.5);
  st.counters["compose_p95_ms"] = pct(tm.compose, 0.95);
  st.counters["memset5_ms"] = pct(roof, 0.5);
  st.counters["prims"] = enh_rs.nprim;
  st.counters["planes_sum"] = static_cast<double>(checksum & 0xFFFFFF);
  st.counters["frame_sum"] = static_cast<double>(out_checksum & 0xFFFFFF);
  enh_reset();
  host_test_parallel_reset();
  host_test_set_cpu_count(0);
}

// name: scale, aa, wide, haze, cockpit, threads
void BM_enh_render_defaults(benchmark::State& st) {
  run(st, 4, 2, false, true, st.range(1) != 0, static_cast<int>(st.range(0)));
}
VRNH_BENCHMARK(BM_enh_render_defaults)->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_enh_render_aa(benchmark::State& st) { run(st, 4, static_cast<int>(st.range(0)), false, true, false, 8); }
VRNH_BENCHMARK(BM_enh_render_aa)->Arg(1)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_enh_render_res_scale(benchmark::State& st) { run(st, static_cast<int>(st.range(0)), 2, false, true, false, 8); }
VRNH_BENCHMARK(BM_enh_render_res_scale)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_enh_render_widescreen(benchmark::State& st) { run(st, 4, 2, true, true, false, 8); }
VRNH_BENCHMARK(BM_enh_render_widescreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_enh_render_no_haze(benchmark::State& st) { run(st, 4, 2, false, false, false, 8); }
VRNH_BENCHMARK(BM_enh_render_no_haze)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_enh_render_maximum(benchmark::State& st) { run(st, 8, 4, true, true, false, 8); }
VRNH_BENCHMARK(BM_enh_render_maximum)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Ground dots ----------------------------------------------------------------------
// A low pass over the sea (150 up, 5 degrees down, scale 4, aa 2, no
// haze): the dot list's build alone on the main thread, and the whole
// render with and without the dots (the draw's share is the difference to
// the case without dots). Cases: 0 defaults, 1 maximum (range 64, far 3,
// speckle 40, cover 50), 2 a high pass (above the dots' altitude), 3
// speckle 0, 4 no dots. Goals: the build under 1 ms at the defaults; dots
// and speckle within the 5 ms compose goal at the defaults on 8 threads.

void BM_enh_dots(benchmark::State& st) {
  const int which = static_cast<int>(st.range(0)), threads = static_cast<int>(st.range(1));
  enh_reset();
  enh_init(true, 4, 2, false);
  enh_init_stage2(3, true, false);
  int v[12] = {12, 8000, 100, 4096, 25, 40, 2, 60, 3, 60, 35, 8};
  if (which == 1) v[0] = 64, v[6] = 3, v[8] = 40, v[11] = 50;
  if (which == 3) v[8] = 0;
  enh_init_dots(true, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
  host_test_parallel_reset();
  host_test_set_cpu_count(threads);
  kit::SnapBuilder b;
  b.eye(0, 0, which == 2 ? 9000 : 150).camera(10, -5).sky(140, 50);
  if (which != 4) b.dots(0);
  const enh_snapshot* snap = b.install();
  const auto tags = kit::enh_tags_all();
  int w = 0, h = 0, side = 0, w43 = 0;
  enh_frame_size(&w, &h, &side, &w43);
  std::vector<double> build, whole;
  render(snap, nullptr, 1, w, h, side / 4, tags.data());  // planes and region
  for (auto _ : st) {
    for (int i = 0, n = bench_scope::samples(100, 2); i < n; ++i) {
      // The eye moves on a little every frame, as in flight.
      const double eye[3] = {i * 7.0, i * 40.0, snap->eye[2]};
      auto t0 = std::chrono::steady_clock::now();
      enh_dots_build(*snap, eye, snap->eye_matrix, 0, enh_rs.run_sai);
      build.push_back(ms_since(t0));
      t0 = std::chrono::steady_clock::now();
      render(snap, nullptr, 1, w, h, side / 4, tags.data());
      whole.push_back(ms_since(t0));
    }
  }
  st.counters["build_med_ms"] = pct(build, 0.5);
  st.counters["build_p95_ms"] = pct(build, 0.95);
  st.counters["render_med_ms"] = pct(whole, 0.5);
  st.counters["render_p95_ms"] = pct(whole, 0.95);
  st.counters["cells"] = enh_rs.dot_cells;
  st.counters["dots"] = enh_rs.ndot;
  enh_reset();
  host_test_parallel_reset();
  host_test_set_cpu_count(0);
}
VRNH_BENCHMARK(BM_enh_dots)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The far speckle alone, as over the sea at altitude (3000 up, 5 degrees
// down: nearly all ground beyond the fade start), at the defaults but for
// the speckle: off (lanes 0) or taken 1, 4 or 8 samples at a time (as far
// as the processor allows). speckle_sum hashes the dot planes: the same
// for every lane count.
void BM_enh_speckle(benchmark::State& st) {
  const int lanes = static_cast<int>(st.range(0)), threads = static_cast<int>(st.range(1));
  enh_reset();
  enh_init(true, 4, 2, false);
  enh_init_stage2(3, true, false);
  enh_init_dots(true, 12, 8000, 100, 4096, 25, 40, 2, 60, lanes == 0 ? 0 : 3, 60, 35, 8);
  enh_dots_lanes = std::max(1, lanes);
  host_test_parallel_reset();
  host_test_set_cpu_count(threads);
  kit::SnapBuilder b;
  b.eye(0, 0, 3000).camera(10, -5).sky(140, 50).dots(0);
  const enh_snapshot* snap = b.install();
  const auto tags = kit::enh_tags_all();
  int w = 0, h = 0, side = 0, w43 = 0;
  enh_frame_size(&w, &h, &side, &w43);
  std::vector<double> whole;
  render(snap, nullptr, 1, w, h, side / 4, tags.data());
  for (auto _ : st) {
    for (int i = 0, n = bench_scope::samples(50, 2); i < n; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      render(snap, nullptr, 1, w, h, side / 4, tags.data());
      whole.push_back(ms_since(t0));
    }
  }
  uint32_t sum = 2166136261u;
  for (const uint8_t* p : {enh_rs.ibuf, enh_rs.dbuf})
    for (std::size_t i = 0; i < enh_rs.plane_bytes; ++i) sum = (sum ^ p[i]) * 16777619u;
  st.counters["render_med_ms"] = pct(whole, 0.5);
  st.counters["render_p95_ms"] = pct(whole, 0.95);
  st.counters["speckle_sum"] = static_cast<double>(sum & 0xFFFFFF);
  enh_reset();
  host_test_parallel_reset();
  host_test_set_cpu_count(0);
}
VRNH_BENCHMARK(BM_enh_speckle)->ArgsProduct({{0, 1, 4, 8}, {1, 8}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bench_enh_render
#endif
