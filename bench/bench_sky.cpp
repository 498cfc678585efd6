// The effect pool's step and the sky clock's step. Reported, not enforced:
// fx_run over a full pool of 100 effects with trivial handlers should stay
// under 20 us (the simulation step has about 1 ms for 40 planes);
// sky_update is a few table reads and should take well under 1 us.
#include "bench_scope.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "core/codeptr.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/near_heap.h"
#include "world/fixed_math.h"
#include "world/flight_services.h"
#include "world/fx_pool.h"
#include "world/sky_clock.h"

namespace bench_sky {

namespace {

// The flight program entered with its heap's variables, true cosine and
// arctangent tables and a data segment of its own.
void enter_flight_program() {
  static const auto table = [] {
    auto t = std::make_unique<layout_table>();
    t->name = "bench";
    layout_set_var(*t, G_UUfirst, 0x0200);
    layout_set_var(*t, G_UUlast, 0x0202);
    layout_set_var(*t, G_UUrover, 0x0204);
    layout_set_var(*t, G_Ustklen, 0x0206);
    return t;
  }();
  mem_init_machine();
  prog_test_set_current(PROG_KV);
  prog_layout = table.get();
  cur_dgroup = 0x4600;
  dg_sp = 0xF000;
  dos_arena_reset(SEG_PSP, SEG_ARENA_END, "bench");
  dos_mem_resize(SEG_PSP, static_cast<uint16_t>(0x5600 - SEG_PSP), nullptr);
  for (uint16_t off : {uint16_t{0x0200}, uint16_t{0x0202}, uint16_t{0x0204}, uint16_t{0x0206}}) ds_wr16(off, 0);
  ds_wr16(HEAP_BRK_OFF, 0x8000);
  for (uint32_t i = 0; i <= 1024; ++i)
    lin_wr16(KV_MATHS_BASE + KV_COS_TABLE + 2 * i,
             static_cast<uint16_t>(static_cast<int16_t>(16384.0 * std::cos(i * std::numbers::pi / 2048.0))));
}

uint32_t keep_effect(const uint16_t*, unsigned) { return 1; }

void BM_FxRun100(benchmark::State& state) {
  enter_flight_program();
  codeptr_register(PROG_KV, 0x1234'0010, keep_effect);
  fx_pool_create();
  const uint16_t tmpl = 0x9000;
  for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(static_cast<uint16_t>(tmpl + i), 0);
  ds_wr32(static_cast<uint16_t>(tmpl + FX_HANDLER), codeptr_far(0x1234'0010));
  ds_wr16(static_cast<uint16_t>(tmpl + FX_RANGE), 100);
  const uint16_t eye = 0x9100;
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(eye + i), 0);
  fx_update_ref(eye);
  for (int i = 0; i < FX_POOL_EFFECTS; ++i)
    if (fx_spawn(tmpl) == 0) state.SkipWithError("pool short");
  for (auto _ : state) {
    fx_run();
    benchmark::ClobberMemory();
  }
  fx_pool_free();
  prog_test_set_current(0);
}
VRNH_BENCHMARK(BM_FxRun100);

void BM_SkyUpdate(benchmark::State& state) {
  enter_flight_program();
  ds_wr16(KV_SKY_SUN + BODY_HOUR, 0x8000);
  ds_wr16(KV_SKY_SUN + BODY_DECL, 0x0300);
  ds_wr16(KV_SKY_SUNRISE, 0xC200);
  ds_wr16(KV_SKY_SUNSET, 0x3F00);
  ds_wr16(KV_SKY_LIGHT_LIMIT, 0x4190);
  ds_wr16(KV_SKY_LAT, 0x1800);
  ds_wr16(KV_DT, 256);
  for (auto _ : state) {
    sky_update();
    benchmark::ClobberMemory();
  }
  prog_test_set_current(0);
}
VRNH_BENCHMARK(BM_SkyUpdate);

}  // namespace

}  // namespace bench_sky
