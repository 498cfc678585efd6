// Hit detection: one box test rejected by its sphere, one running the full
// slab test over a four-box list (as listed, and copied with the bullets'
// enlargement), and 200 object tests against 40 planes (five steps of a
// full ordnance pool) of which most are rejected by their spheres. Goals:
// a full box test under 0.5 us; the object tests of a step well inside
// the 1 ms simulation step.
#ifdef VRNH_BENCH_HAS_KIT
#include "bench_scope.h"

#include <vector>

#include "core/mem.h"
#include "kit/kit_hits.h"
#include "kit/kit_synth.h"
#include "sim/hit_boxes.h"
#include "sim/hit_detect.h"
#include "sim/ordnance.h"

namespace bench_hit_boxes {

namespace {

constexpr kit::V3 P = {50000, -20000, 3000};

struct Boxes {
  kit::SynthFlight f;
  uint16_t orient = kit::plant_orient(f, {0x0400, 0x0200, 0x2000});
  uint16_t pos = kit::plant_lvec(f, P);
  uint16_t list = kit::plant_box_list(f, {2, 2000,
                                          {{{-5, -400, -40}, {5, 400, 40}},
                                           {{-300, -30, -10}, {300, 30, 10}},
                                           {{-30, -60, -30}, {30, 60, 30}},
                                           {{-100, 350, -10}, {100, 400, 40}}}});
  uint16_t near_a = kit::plant_lvec(f, {P[0] - 900, P[1] - 40, P[2] + 10});
  uint16_t near_b = kit::plant_lvec(f, {P[0] + 900, P[1] + 60, P[2] - 5});
  uint16_t far_a = kit::plant_lvec(f, {P[0] + 9000, P[1], P[2]});
  uint16_t far_b = kit::plant_lvec(f, {P[0] + 9600, P[1], P[2]});
};

void BM_segment_hits_boxes_sphere_rejects(benchmark::State& st) {
  Boxes b;
  for (auto _ : st) benchmark::DoNotOptimize(segment_hits_boxes(b.far_a, b.far_b, b.orient, b.pos, b.list));
}
VRNH_BENCHMARK(BM_segment_hits_boxes_sphere_rejects);

void BM_segment_hits_boxes_full(benchmark::State& st) {
  Boxes b;
  const auto level = static_cast<int16_t>(st.range(0));
  for (auto _ : st) {
    hitbox_set_enlarge(level);
    benchmark::DoNotOptimize(segment_hits_boxes(b.near_a, b.near_b, b.orient, b.pos, b.list));
  }
}
VRNH_BENCHMARK(BM_segment_hits_boxes_full)->Arg(0)->Arg(3);

// 40 planes spread 3000 apart; 20 bullets' segments, one in five passing
// close by some plane, each tested ten times: 200 calls.
void BM_segment_hits_object_200_vs_40(benchmark::State& st) {
  kit::SynthFlight f;
  const uint16_t boxes = kit::plant_box_list(f, {1, 600, {{{-200, -200, -50}, {200, 200, 50}}}});
  std::vector<kit::HitObject> planes;
  for (int i = 0; i < 40; ++i) planes.push_back({{3000 * (i % 8), 3000 * (i / 8), 2000}, {}, 1, boxes});
  const kit::HitWorld w(f, planes);
  struct Shot {
    uint16_t prev;
    far_ptr item;
    kit::V3 end;
  };
  std::vector<Shot> shots;
  for (int k = 0; k < 20; ++k) {
    const int i = (k * 7 + k / 5) % 40;
    const int32_t off = k % 5 == 0 ? 0 : 1500;
    const kit::V3 at = {3000 * (i % 8) + off, 3000 * (i / 8) + off, 2000};
    const kit::V3 end = {at[0] + 300, at[1] + 20, at[2]};
    shots.push_back({kit::plant_lvec(f, {at[0] - 300, at[1] - 20, at[2]}), kit::plant_item(f, end, 0), end});
  }
  const uint16_t out = kit::plant_lvec(f, {});
  for (auto _ : st) {
    for (int round = 0; round < 10; ++round) {
      for (const Shot& s : shots) {
        // A hit moves the item to the hit point: put it back.
        for (uint32_t c = 0; c < 3; ++c) far_wr32(s.item + ORD_POS + 4 * c, static_cast<uint32_t>(s.end[c]));
        hitbox_set_enlarge(3);
        benchmark::DoNotOptimize(segment_hits_object(s.prev, s.item + ORD_POS, HIT_PLANES, s.item, 0, out));
      }
    }
  }
  (void)w;
}
VRNH_BENCHMARK(BM_segment_hits_object_200_vs_40);

}  // namespace

}  // namespace bench_hit_boxes
#endif
