// The effect pool: the strict range test of spawning, the handler walk and
// its frees, the frees of a frame without a simulation step, and the range
// re-test's class words.
#include <gtest/gtest.h>

#include <vector>

#include "core/mem.h"
#include "world/elem_pool.h"
#include "world/fx_pool.h"
#include "kit/kit_maths.h"
#include "kit/kit_synth.h"

namespace test_world_fx_pool {

namespace {

using kit::V3;

// Handlers: what each call saw, and what it answers.
std::vector<far_ptr> g_seen;
uint32_t keep_handler(const uint16_t* a, unsigned n) {
  if (n >= 2) g_seen.push_back(a[0] | uint32_t{a[1]} << 16);
  return 1;
}
uint32_t drop_handler(const uint16_t* a, unsigned n) {
  if (n >= 2) g_seen.push_back(a[0] | uint32_t{a[1]} << 16);
  return 0;
}
// Answers 0 in DX:AX's low word only: the handler's answer is AX.
uint32_t high_word_handler(const uint16_t*, unsigned) { return 0x00010000; }

struct FxPool : ::testing::Test {
  kit::SynthFlight f;
  uint16_t tmpl = 0, point = 0;
  far_ptr keep = 0, drop = 0, high = 0;
  void SetUp() override {
    g_seen.clear();
    tmpl = f.plant(std::vector<uint8_t>(FX_REC_SIZE, 0));
    point = f.plant(std::vector<uint8_t>(12, 0));
    keep = f.register_routine(0x1234'0010, keep_handler);
    drop = f.register_routine(0x1234'0020, drop_handler);
    high = f.register_routine(0x1234'0030, high_word_handler);
    fx_pool_create();
    ASSERT_NE(ds_rd16(KV_FX_POOL), 0);
  }
  void TearDown() override { fx_pool_free(); }
  // The template: a position, range, handler, class word; the rest marks.
  far_ptr spawn(V3 pos, uint16_t range = 10, far_ptr handler = 0, uint16_t cls = 14) {
    for (uint16_t i = 0; i < FX_REC_SIZE; ++i) ds_wr8(static_cast<uint16_t>(tmpl + i), static_cast<uint8_t>(0xA0 + i));
    ds_wr16(static_cast<uint16_t>(tmpl + FX_CLASS), cls);
    kit::put_lvec(static_cast<uint16_t>(tmpl + FX_POS), pos);
    ds_wr32(static_cast<uint16_t>(tmpl + FX_HANDLER), handler);
    ds_wr16(static_cast<uint16_t>(tmpl + FX_RANGE), range);
    return fx_spawn(tmpl);
  }
  void frame(V3 eye) {
    kit::put_lvec(point, eye);
    fx_update_ref(point);
  }
  std::vector<far_ptr> live() const {
    std::vector<far_ptr> out;
    for (far_ptr e = pool_next(ds_rd16(KV_FX_POOL), 0); e != 0 && out.size() <= FX_POOL_EFFECTS; e = pool_next(ds_rd16(KV_FX_POOL), e))
      out.push_back(e);
    return out;
  }
  static uint16_t cls(far_ptr e) { return far_rd16(e); }
};

TEST_F(FxPool, CreationSetsBothPointsFarAway) {
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_FX_REF + 4 * i)), FX_POINT_INIT);
    EXPECT_EQ(ds_rd32(static_cast<uint16_t>(KV_FX_CMP + 4 * i)), FX_POINT_INIT);
  }
  EXPECT_EQ(ds_rd8(KV_FX_RAN), 0);
  fx_pool_free();
  EXPECT_EQ(ds_rd16(KV_FX_POOL), 0);
  EXPECT_EQ(spawn({0, 0, 0}), 0u);  // no pool: nothing spawned
  fx_run();
  fx_pool_create();
}

TEST_F(FxPool, SpawnRangeIsStrictOnBothDistances) {
  frame({1000, -2000, 300});
  struct Case {
    V3 pos;
    bool spawned;
  } cases[] = {
      {{1000 + 10 * 1024, -2000, 300}, false},     // ldist2 = ldist3 = range x 1024 exactly
      {{1000 + 10 * 1024 - 1, -2000, 300}, true},  // one unit inside
      {{1000, -2000 - 10 * 1024, 300}, false},
      {{1000, -2000, 300 + 10 * 1024}, false},     // ldist2 0, ldist3 at the range
      {{1000, -2000, 300 - 10 * 1024 + 1}, true},
      // x 8000, y 6000: ldist2 = 8000 + 6000 x 3/8 = 10250 (inside 10240? no), ldist3 alike.
      {{1000 + 8000, -2000 + 6000, 300}, false},
      {{1000 + 8000, -2000 + 5000, 300}, true},    // 8000 + 1875 = 9875
  };
  for (const Case& c : cases) {
    const far_ptr e = spawn(c.pos);
    EXPECT_EQ(e != 0, c.spawned) << c.pos[0] << "," << c.pos[1] << "," << c.pos[2];
    if (e != 0) {
      // A copy of the template but +31, which the spawn clears.
      for (uint16_t i = 0; i < FX_REC_SIZE; ++i)
        if (i != FX_FLAGS) {
          ASSERT_EQ(far_rd8(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + i))), ds_rd8(static_cast<uint16_t>(tmpl + i))) << i;
        }
      EXPECT_EQ(far_rd8(make_far(far_seg(e), static_cast<uint16_t>(far_off(e) + FX_FLAGS))), 0);
    }
  }
}

TEST_F(FxPool, FullPoolRefusesTheHundredAndFirst) {
  frame({0, 0, 0});
  for (int i = 0; i < FX_POOL_EFFECTS; ++i) ASSERT_NE(spawn({i, 0, 0}), 0u) << i;
  EXPECT_EQ(spawn({0, 0, 0}), 0u);
  EXPECT_EQ(live().size(), FX_POOL_EFFECTS);
}

TEST_F(FxPool, RunKeepsWhatItsHandlerKeepsAndFreesTheRestNewestFirst) {
  frame({0, 0, 0});
  const far_ptr kept = spawn({0, 0, 10}, 10, keep);
  const far_ptr no_handler = spawn({0, 0, 10}, 10, 0);
  const far_ptr dropped = spawn({0, 0, 10}, 10, drop);
  const far_ptr sunk = spawn({0, 0, -1}, 10, keep);      // below z = 0: its handler is not called
  const far_ptr ax_zero = spawn({0, 0, 0}, 10, high);    // answers 0 in AX
  ASSERT_TRUE(kept && no_handler && dropped && sunk && ax_zero);
  ds_wr8(KV_FX_RAN, 0);
  const uint16_t sp = dg_sp;
  fx_run();
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(g_seen, (std::vector<far_ptr>{dropped, kept}));  // newest first, each with its own pointer
  EXPECT_EQ(live(), (std::vector<far_ptr>{kept}));
  EXPECT_EQ(far_rd8(make_far(far_seg(kept), static_cast<uint16_t>(far_off(kept) + FX_FLAGS))) & FX_KEPT, FX_KEPT);
  EXPECT_EQ(ds_rd8(KV_FX_RAN), 1);
}

TEST_F(FxPool, RunFreesAFullPoolOfHandlerlessEffects) {
  frame({0, 0, 0});
  for (int i = 0; i < FX_POOL_EFFECTS; ++i) ASSERT_NE(spawn({0, 0, 0}), 0u);
  fx_run();
  EXPECT_TRUE(live().empty());
  EXPECT_EQ(pool_field0(ds_rd16(KV_FX_POOL)), FX_POOL_EFFECTS);
}

TEST_F(FxPool, AFrameWithoutAStepFreesWhatWasNeverKept) {
  frame({0, 0, 0});
  const far_ptr kept = spawn({0, 0, 0}, 10, keep);
  fx_run();  // kept once
  frame({0, 0, 0});  // after a step: nothing freed, 55D8h cleared
  EXPECT_EQ(ds_rd8(KV_FX_RAN), 0);
  // Paused: spawned for this frame, never run.
  const far_ptr paused1 = spawn({0, 0, 0}, 10, keep);
  const far_ptr paused2 = spawn({5, 0, 0}, 10, 0);
  ASSERT_TRUE(paused1 && paused2);
  EXPECT_EQ(live().size(), 3u);
  frame({0, 0, 0});
  EXPECT_EQ(live(), (std::vector<far_ptr>{kept}));
  EXPECT_EQ(ds_rd8(KV_FX_RAN), 0);
}

TEST_F(FxPool, OutOfRangeKeepsRunningButEveryRetestHidesItAgain) {
  frame({0, 0, 0});
  const far_ptr e = spawn({0, 0, 0}, 1, keep, 0x2000 | 14);
  ASSERT_NE(e, 0u);
  // The eye moves 2000 away: beyond 1 x 1024.
  for (int i = 0; i < 3; ++i) {
    fx_run();
    frame({2000, 0, 0});
    EXPECT_EQ(cls(e), FX_CLASS_OUT) << i;
    // The insertion consumes the skip bit.
    far_wr16(e, static_cast<uint16_t>(cls(e) & ~0x0100));
  }
  EXPECT_EQ(g_seen.size(), 3u);  // its handler ran every step
  // Back in range: the class word stays 0, drawn as a plain shape.
  fx_run();
  frame({100, 0, 0});
  EXPECT_EQ(cls(e), 0);
  // In range with bit 13: only that bit goes.
  far_wr16(e, 0x2000 | 0x0100 | 14);
  fx_recull();
  EXPECT_EQ(cls(e), 0x0100 | 14);
}

TEST_F(FxPool, ReleaseListFreesTheNamedEffects) {
  frame({0, 0, 0});
  const far_ptr a = spawn({0, 0, 0}), b = spawn({1, 0, 0}), c = spawn({2, 0, 0});
  const uint16_t list = f.plant(std::vector<uint8_t>(8, 0));
  ds_wr32(list, a);
  ds_wr32(static_cast<uint16_t>(list + 4), c);
  fx_release_list(list, 2);
  EXPECT_EQ(live(), (std::vector<far_ptr>{b}));
}

}  // namespace

}  // namespace test_world_fx_pool
