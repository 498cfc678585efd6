// Palette effects: pal_fx_update over the flight program's 13 effects,
// each pulling two ranges of colours toward its target, with the levels
// changing every frame (a full rebuild) and at rest (levels moved only),
// and forced. Reported, not enforced: the goal is 100 us for a rebuild.
#include "bench_scope.h"

#include <cstdint>

#include "core/mem.h"
#include "dos/kv_memory.h"
#include "gfx/pal_fx.h"

namespace bench_pal_fx {

namespace {

constexpr uint16_t EFFECTS = 13;
constexpr uint16_t DGROUP = 0x1000;
constexpr uint16_t ARENA = 0x8000;
constexpr uint16_t DESC = 0x7000;
constexpr uint16_t FRAME_STEP = 0x711E;
constexpr far_ptr BASE = make_far(0x3000, 0);

// A data segment with the arena's words, the frame step and a base
// palette; 13 enabled effects, each on 2 x 12 colours, every fourth one
// taking its target from the work palette.
void enter_effects() {
  mem_init_machine();
  cur_dgroup = DGROUP;
  dg_sp = 0;
  ds_wr16(KV_ARENA_BASE, ARENA);
  ds_wr16(KV_ARENA_SIZE, 0x2000);
  ds_wr16(KV_ARENA_BOTTOM, 0);
  ds_wr16(FRAME_STEP, 256);
  for (uint32_t i = 0; i < 768; ++i) far_wr8(BASE + i, static_cast<uint8_t>(i * 7 % 64));
  pal_fx_create(EFFECTS, BASE);
  for (uint16_t e = 0; e < EFFECTS; ++e) {
    for (uint16_t k = 0; k < PALETTE_EFFECT_BYTES; ++k) ds_wr8(static_cast<uint16_t>(DESC + k), 0);
    const auto first = static_cast<uint16_t>(e * 19);
    ds_wr16(DESC + 0, first);
    ds_wr16(DESC + 2, static_cast<uint16_t>(first + 11));
    ds_wr16(DESC + 4, static_cast<uint16_t>(first + 100));
    ds_wr16(DESC + 6, static_cast<uint16_t>(first + 111));
    ds_wr8(DESC + PE_DIRECT, e % 4 ? 1 : 0);
    ds_wr8(DESC + PE_COLOUR, static_cast<uint8_t>(e * 4));
    ds_wr8(DESC + PE_COLOUR + 1, 63);
    ds_wr8(DESC + PE_COLOUR + 2, 17);
    ds_wr16(DESC + PE_RISE, 0x40);
    ds_wr16(DESC + PE_FALL, 0x40);
    pal_fx_add(DESC, e);
    pal_fx_set(e, 1, static_cast<int16_t>(0x1000 + e * 0x200));
  }
}

void clear_pending() { ds_wr16(KV_PAL_PENDING, 0); }

// Every level's whole part changes every frame: targets that alternate
// between 32.0 and 48.0, reached at once.
void BM_PalFxUpdateRebuild(benchmark::State& state) {
  enter_effects();
  const uint16_t block = ds_rd16(KV_PAL_FX_BLOCK);
  for (uint16_t e = 0; e < EFFECTS; ++e) {
    const auto rec = static_cast<uint16_t>(block + PFX_RECORDS + e * PALETTE_EFFECT_BYTES);
    ds_wr16(static_cast<uint16_t>(rec + PE_RISE), 0);
    ds_wr16(static_cast<uint16_t>(rec + PE_FALL), 0);
  }
  int frame = 0;
  for (auto _ : state) {
    const int16_t target = ++frame % 2 ? 0x2000 : 0x3000;
    for (uint16_t e = 0; e < EFFECTS; ++e) pal_fx_set(e, 1, target);
    clear_pending();
    pal_fx_update(0);
  }
}
VRNH_BENCHMARK(BM_PalFxUpdateRebuild)->Unit(benchmark::kMicrosecond);

void BM_PalFxUpdateForced(benchmark::State& state) {
  enter_effects();
  for (auto _ : state) {
    clear_pending();
    pal_fx_update(1);
  }
}
VRNH_BENCHMARK(BM_PalFxUpdateForced)->Unit(benchmark::kMicrosecond);

// Levels at their targets: only the base copy and the level moves.
void BM_PalFxUpdateAtRest(benchmark::State& state) {
  enter_effects();
  for (int i = 0; i < 400; ++i) pal_fx_update(0);
  for (auto _ : state) pal_fx_update(0);
}
VRNH_BENCHMARK(BM_PalFxUpdateAtRest)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace bench_pal_fx
