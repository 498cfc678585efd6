// The ordnance step: ordnance_update over a full pool of 42 items. First
// with a class whose update does nothing (the pool's own walk, event drain
// and removal list), then with 42 real bullets (the bullet class that the
// bullet table registers) flying among 40 planes: each bullet moves and
// is tested against every plane's sphere and boxes. Goal: the whole step,
// bullets against 40 planes, under 50 us of the 1 ms simulation step.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_guns.h"
#include "kit/kit_hits.h"
#include "kit/kit_ordnance.h"
#include "kit/kit_synth.h"
#include "kit/kit_types.h"
#include "sim/bullet_fly.h"
#include "sim/bullets.h"
#include "sim/ordnance.h"
#include "world/flight_services.h"

namespace bench_ordnance {

namespace {

uint32_t idle_update(const uint16_t*, unsigned) { return 0; }

void BM_ordnance_update_42_idle_items(benchmark::State& st) {
  kit::SynthFlight f;
  kit::OrdnanceMission m{f, {}};
  const far_ptr idle = f.register_routine(0x7F20'0000, idle_update);
  const uint16_t cls = weapon_class_register(idle, 0);
  for (int i = 0; i < 42; ++i) m.spawn(cls, 1);
  for (auto _ : st) ordnance_update();
  st.counters["items"] = static_cast<double>(m.live().size());
}
VRNH_BENCHMARK(BM_ordnance_update_42_idle_items);

// 40 planes 3000 apart in a 8 x 5 grid at altitude 60000 (above the
// ground tests); 42 bullets of another plane fly along the grid's lanes,
// 1500 from the nearest planes, so every plane test runs and none hits.
// Each step puts the bullets back where they started (42 small copies
// inside the timing) so that the pool stays full.
void BM_ordnance_update_42_bullets_vs_40_planes(benchmark::State& st) {
  kit::SynthFlight f;
  kit::OrdnanceMission m{f, {}};
  kit::plant_bullet_table(f, {{.evict = 1, .damage = 5, .refire = 256, .speed = 300, .life = 30000, .range = 9000}});
  ds_wr16(KV_DT, 256);
  ds_wr16(KV_BULLET_CLASS, weapon_class_register(codeptr_far(BULLET_UPDATE_FN), codeptr_far(BULLET_DRAW_FN)));
  ds_wr16(KV_BOMB_CLASS, 1);  // the other kinds' rows as the loaders register them
  ds_wr8(KV_FLAK_CLASS, 4);
  const uint16_t boxes = kit::plant_box_list(f, {1, 600, {{{-200, -200, -50}, {200, 200, 50}}}});
  std::vector<kit::HitObject> planes;
  for (int i = 0; i < 40; ++i) planes.push_back({{3000 * (i % 8), 3000 * (i / 8), 60000}, {}, 1, boxes});
  planes.push_back({{-9000, -9000, 60000}, {}, 0, boxes});  // the shooter
  const kit::HitWorld w(f, planes);
  const uint16_t shooter = w.plane(40);
  struct Start {
    far_ptr item;
    kit::V3 pos;
  };
  std::vector<Start> starts;
  for (int k = 0; k < 42; ++k) {
    const far_ptr b = m.spawn(ds_rd16(KV_BULLET_CLASS), 1);
    const kit::V3 pos = {3000 * (k % 8) + 1500, 3000 * (k % 5) - 1200, 60000};
    for (uint32_t c = 0; c < 3; ++c) far_wr32(b + ORD_POS + 4 * c, static_cast<uint32_t>(pos[c]));
    far_wr16(b + BUL_DIR + 2, 16384);  // along +y
    far_wr16(b + ORD_OWNER, shooter);
    far_wr16(b + BUL_TEST, 1);
    far_wr16(b + BUL_DAMAGE_MUL, 1);
    starts.push_back({b, pos});
  }
  for (auto _ : st) {
    for (const Start& s : starts) {
      for (uint32_t c = 0; c < 3; ++c) far_wr32(s.item + ORD_POS + 4 * c, static_cast<uint32_t>(s.pos[c]));
      far_wr16(s.item + BUL_LIFE, 30000);
    }
    ordnance_update();
  }
  st.counters["bullets"] = static_cast<double>(m.live().size());
  st.counters["events"] = static_cast<double>(ds_rd16(KV_DMG_USED));
}
VRNH_BENCHMARK(BM_ordnance_update_42_bullets_vs_40_planes);

}  // namespace

}  // namespace bench_ordnance
#endif
