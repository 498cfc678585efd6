// The sky fill at the renderer self-test's seven attitudes (full window,
// finest bands, no celestial routine) and one frame of the palette effects
// without the palette's rebuild and upload. Reported, not enforced: the
// goal for draw_sky is 100 us.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include <cmath>

#include "gfx/pal_fx.h"
#include "kit/kit_horizon.h"
#include "kit/kit_pages.h"
#include "kit/kit_paltrick.h"
#include "world/horizon.h"
#include "world/palfx.h"
#include "world/palfx_test.h"

namespace bench_horizon {

namespace {

int16_t deg(double d) { return static_cast<int16_t>(std::lround(65536.0 * d / 360.0)); }

void BM_DrawSkySevenAttitudes(benchmark::State& state) {
  kit::HorizonGame g;
  sky_set_detail(255);
  ds_wr16(SKY_BANDS_ON, 1);
  const double att[7][2] = {{0, 0}, {-10, 20}, {15, -35}, {5, 70}, {-20, 120}, {70, 0}, {-70, 0}};
  const auto i = static_cast<size_t>(state.range(0));
  for (auto _ : state) draw_sky(0x70, 0x80, deg(att[i][0]), deg(att[i][1]), 0);
}
VRNH_BENCHMARK(BM_DrawSkySevenAttitudes)->DenseRange(0, 6);

void BM_PalfxFrameWithoutUpload(benchmark::State& state) {
  kit::SynthFlight f;
  ds_wr32(KV_BASE_PAL, kit::pal_block([](int c) { return kit::Rgb6{uint8_t(c % 64), 0, 0}; }));
  pal_fx_create(PALFX_COUNT, ds_rd32(KV_BASE_PAL));
  const palfx_seams saved = palfx_seam;
  palfx_seam.update = [](int16_t) {};
  palfx_seam.darkness_lerp = [](int16_t, int16_t) { return int16_t{0x1000}; };
  palfx_seam.sun_in_cloud = [](int32_t) { return int16_t{0}; };
  palfx_seam.sun_glare = [] { return int16_t{100}; };
  ds_wr8(KV_REALISM_WEATHER, 1);
  ds_wr8(KV_OVERCAST, 1);
  kit::plant_eye_altitude(f, 20000);
  palette_effects_init();
  for (auto _ : state) {
    palfx_force();
    palfx_frame();
  }
  palfx_seam = saved;
}
VRNH_BENCHMARK(BM_PalfxFrameWithoutUpload);

}  // namespace

}  // namespace bench_horizon
#endif
