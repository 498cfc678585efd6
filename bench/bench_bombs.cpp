// A six-bomb stick's bomb_update: the player's ballistic step of six bombs
// high above the ground, the hit test answering nothing (no object in the
// world). Reported per six updates.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_bombs.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_synth.h"
#include "sim/bombs.h"
#include "sim/game_rng.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"
#include "world/flight_services.h"

namespace bench_bombs {

namespace {

void BM_bomb_update_six_bomb_stick(benchmark::State& st) {
  kit::SynthFlight f;
  kit::OrdnanceMission m{f, {}};
  kit::plant_bomb_table(f, {{.shape = 1, .weight = 0x20, .damage = 50, .blast = 30, .radius = 400}});
  ds_wr16(KV_BOMB_CLASS_NUM, weapon_class_register(0, 0));
  ds_wr16(KV_DT, 256);
  kv_rng_seed(KV_RNG_SIM);
  kit::BombWorld world;
  const uint16_t plane = kit::plant_bomber(f, {0, 0, 2'000'000'000}, {0, 0, 0}, {-120, 200, 0});
  ds_wr16(KV_PLAYER_PLANE, plane);
  bomb_release(kit::plant_bomb_list(f, std::vector<uint8_t>(6, 0)), static_cast<uint16_t>(plane + OBJ_POS),
               ds_rd16(static_cast<uint16_t>(plane + OBJ_ORIENT)), kit::plant_release(f, plane, {0, 0}, 0, {300, 0, 0}));
  const std::vector<far_ptr> stick = m.live();
  for (const far_ptr b : stick) bomb_update(b);  // the skipped first updates
  for (auto _ : st) {
    for (const far_ptr b : stick) {
      far_wr16(b + BPL_G, 13);
      far_wr16(b + BPL_VEL + 4, 0);
      bomb_update(b);
    }
    world.clear();
  }
  st.counters["bombs"] = static_cast<double>(stick.size());
}
VRNH_BENCHMARK(BM_bomb_update_six_bomb_stick);

}  // namespace

}  // namespace bench_bombs
#endif
