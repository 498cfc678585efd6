// The flight models per plane step: the full model in mode 3 at a frame
// step of 256 (two half steps), the simple model, and plane_fly for 40
// planes (39 computer pilots, the player in mode 3). Goals: at most 0.5 us
// per plane step, so 40 planes within 20 us of a 1 ms simulation step; at
// least a million plane-steps per second for fast film playback.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <cstring>
#include <vector>

#include "core/mem.h"
#include "kit/kit_fmd.h"
#include "kit/kit_maths.h"
#include "sim/fm_state.h"
#include "sim/object_rec.h"
#include "sim/plane_fly.h"
#include "world/flight_services.h"
#include "world/orient.h"

namespace bench_fm {

namespace {

constexpr uint16_t AREA = 0x8000, PLANE_BYTES = 264, ORIENT_BYTES = 44;
constexpr int PLANES = 40;

int16_t no_sound(int16_t, uint16_t, uint16_t, int16_t) { return 1; }
int16_t no_sound_ex(int16_t, uint16_t, int16_t, uint16_t, uint16_t, int16_t) { return 1; }

// The flight program with true maths tables, the kit's band limits and
// image tables, n cruising planes of the kit's first type (the first the
// player's), all of type 0 with one aircraft record and pilot profile.
struct Setup {
  kit::MathsProgram prog{3};
  std::vector<uint16_t> planes;
  explicit Setup(int n) {
    kit::plant_alt_limits();
    kit::plant_fly_tables(0, 1);  // the player in mode 3
    ds_wr16(0x576B, 1);
    ds_wr16(KV_DT, 256);
    ds_wr16(KV_VIEW_MODE, 1);
    fly_sound = {no_sound, no_sound_ex};
    const std::vector<uint8_t> b = kit::fmd_bytes(kit::fmd_types()[0]);
    const uint16_t fmd = prog.alloc(static_cast<uint16_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(fmd + i), b[i]);
    const uint16_t rec = prog.alloc(132), table = prog.alloc(2), pilot = prog.alloc(112), index = prog.alloc(388), state = prog.alloc(20);
    ds_wr16(0x55D2, table);
    ds_wr16(table, rec);
    ds_wr16(static_cast<uint16_t>(pilot + 14), 1000);
    ds_wr16(static_cast<uint16_t>(pilot + 16), 200);
    for (uint16_t i = 0; i < 194; ++i) ds_wr16(static_cast<uint16_t>(index + 2 * i), pilot);
    ds_wr16(0x55CE, index);
    for (int i = 0; i < n; ++i) {
      const uint16_t p = prog.alloc(PLANE_BYTES), o = prog.alloc(ORIENT_BYTES), blk = prog.alloc(8);
      ds_wr16(static_cast<uint16_t>(p + OBJ_ORIENT), o);
      ds_wr16(static_cast<uint16_t>(o + 40), static_cast<uint16_t>(p + OBJ_ANGLES));
      ds_wr16(static_cast<uint16_t>(p + OBJ_BLOCK), blk);
      ds_wr32(static_cast<uint16_t>(p + OBJ_ALT), static_cast<uint32_t>(20000 + 37 * i));
      ds_wr16(static_cast<uint16_t>(p + OBJ_BRAIN), state);
      ds_wr8(static_cast<uint16_t>(p + PLANE_PILOT), i == 0 ? PILOT_PLAYER : 3);
      fm_init(static_cast<uint16_t>(p + PLANE_FM), static_cast<uint16_t>(p + OBJ_SHAPE), fmd, o, 230);
      ds_wr16(static_cast<uint16_t>(p + PLANE_THROTTLE), 256);
      ds_wr16(static_cast<uint16_t>(p + PLANE_MASS), 1024);
      ds_wr16(static_cast<uint16_t>(p + PLANE_ROLL_IN), static_cast<uint16_t>(i * 5 - 100));
      planes.push_back(p);
    }
  }
  ~Setup() { fly_sound_reset(); }
};

void BM_FmFullMode3(benchmark::State& state) {
  Setup s(1);
  const uint16_t p = s.planes[0];
  for (auto _ : state) {
    obj_matrix(ds_rd16(static_cast<uint16_t>(p + OBJ_ORIENT)));
    fm_step(static_cast<uint16_t>(p + PLANE_FM), static_cast<uint16_t>(p + PLANE_ROLL_IN), 3, 1024, 0, 0);
  }
  state.SetItemsProcessed(state.iterations());
}
VRNH_BENCHMARK(BM_FmFullMode3);

void BM_FmSimple(benchmark::State& state) {
  Setup s(1);
  const uint16_t p = s.planes[0];
  for (auto _ : state) {
    obj_matrix(ds_rd16(static_cast<uint16_t>(p + OBJ_ORIENT)));
    fm_step(static_cast<uint16_t>(p + PLANE_FM), static_cast<uint16_t>(p + PLANE_ROLL_IN), 4, 1024, 0, 0);
  }
  state.SetItemsProcessed(state.iterations());
}
VRNH_BENCHMARK(BM_FmSimple);

void BM_PlaneFly40(benchmark::State& state) {
  Setup s(PLANES);
  for (auto _ : state)
    for (uint16_t p : s.planes) plane_fly(p);
  state.SetItemsProcessed(state.iterations() * PLANES);
}
VRNH_BENCHMARK(BM_PlaneFly40);

}  // namespace

}  // namespace bench_fm
#endif
