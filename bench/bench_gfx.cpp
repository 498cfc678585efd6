// The graphics driver on the synthetic program of the test kit: a
// full-screen span-list fill and rectangle copy, 64 x 64 blits of every
// kind, 100 clipped polygons, a slot call through the lookup cache against
// the registry's own lookup, and a 40 x 25 text page on each text path.
// Budgets: a full-screen fill or blit well under 1 ms; a cached slot call
// under 50 ns.
#include "bench_scope.h"

#ifdef VRNH_BENCH_HAS_KIT
#include "core/codeptr.h"
#include "dos/far_heap.h"
#include "gfx/gfx_driver.h"
#include "gfx/gfx_prim.h"
#include "gfx/gfx_text.h"
#include "gfx/vga_drv.h"
#include "kit/kit_gfx.h"

namespace bench_gfx {

namespace {

using namespace kit;

void BM_FullScreenSpanFill(benchmark::State& state) {
  GfxGame g;
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 3);
  set_blk8(DRV_DRAW_COL, 3);
  set_blk8(DRV_FILL_COL2, static_cast<uint8_t>(state.range(0)));
  for (auto _ : state) gfx_rect(0, 0, 320, 200);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
VRNH_BENCHMARK(BM_FullScreenSpanFill)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond);

void BM_FullScreenCopyRect(benchmark::State& state) {
  GfxGame g;
  for (auto _ : state) gfx_copy_rect(0, 0, 320, 200);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
VRNH_BENCHMARK(BM_FullScreenCopyRect)->Unit(benchmark::kMicrosecond);

// 0 transparent, 1 opaque, 2 flipped both ways, 3 from the cache.
void BM_Blit64(benchmark::State& state) {
  GfxGame g;
  FrameSpec f{64, 64, Bytes(64 * 64), 0};
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<uint8_t>(i % 5 ? i : 0);
  const uint16_t set = make_set({f});
  const uint16_t fr = frame_of(set, 0);
  if (state.range(0) == 3) {
    drv_cache_reset(set);
    gfx_cache_upload(set);
  }
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: drv_call(3, fr, int16_t{100}, int16_t{60}); break;
      case 1: gfx_sprite_opaque(fr, 100, 60); break;
      case 2: gfx_sprite_flip(fr, 100, 60, 3); break;
      default: gfx_cache_blit(fr, 100, 60); break;
    }
  }
}
VRNH_BENCHMARK(BM_Blit64)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_ClippedPolygons100(benchmark::State& state) {
  GfxGame g;
  set_blk8(DRV_FILL_ON, 1);
  set_blk8(DRV_FILL_COL, 4);
  set_blk8(DRV_DRAW_COL, 7);
  set_clip(10, 10, 309, 189);
  std::vector<uint16_t> words;
  for (int i = 0; i < 100; ++i) {
    const int cx = (i * 37) % 360 - 20, cy = (i * 53) % 240 - 20;
    for (int v : {cx, cx + 40, cx + 25, cx - 15}) words.push_back(static_cast<uint16_t>(v));
    for (int v : {cy, cy + 5, cy + 45, cy + 30}) words.push_back(static_cast<uint16_t>(v));
  }
  const uint16_t at = g.prog().plant(words.data(), 2 * words.size());
  for (auto _ : state)
    for (uint16_t i = 0; i < 100; ++i)
      gfx_polygon(4, static_cast<uint16_t>(at + 16 * i), static_cast<uint16_t>(at + 16 * i + 8));
}
VRNH_BENCHMARK(BM_ClippedPolygons100)->Unit(benchmark::kMicrosecond);

void BM_SlotCall(benchmark::State& state) {
  GfxGame g;
  const far_ptr p = ds_rd32(static_cast<uint16_t>(g.var(G_drv_jump_table) + 4 * 9));
  for (auto _ : state) {
    if (state.range(0))
      benchmark::DoNotOptimize(vid_lookup(p));
    else
      benchmark::DoNotOptimize(codeptr_lookup(p));
  }
}
VRNH_BENCHMARK(BM_SlotCall)->Arg(1)->Arg(0);

// 0 the fast path (glyph slot), 1 the slow path (clipping on).
void BM_TextPage(benchmark::State& state) {
  GfxGame g;
  const Bytes glyphs(256 * 8, 0x5A);
  const uint16_t at = g.prog().plant(glyphs.data(), glyphs.size());
  ds_wr32(static_cast<uint16_t>(g.var(G_font_glyphs)), make_far(cur_dgroup, at));
  set_blk8(DRV_TEXT_FLAGS, 0);
  if (state.range(0)) set_clip(0, 0, 319, 199);
  const uint16_t line = g.str(std::string(40, 'M'));
  for (auto _ : state)
    for (int16_t row = 0; row < 25; ++row) gfx_text(line, 0, static_cast<int16_t>(8 * row));
}
VRNH_BENCHMARK(BM_TextPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_gfx
#endif
