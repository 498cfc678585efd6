// The kit's fight world: sixteen computer pilots against sixteen, the
// dogfight, tactic and hold states planted and registered once each, run
// through the real per-frame routines; they meet, take targets and fight
// without the game stopping, and the same run twice ends alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_dogfight.h"
#include "kit/kit_hash.h"
#include "kit/kit_pilots_world.h"
#include "sim/brain_class.h"
#include "sim/dogfight_states.h"
#include "sim/object_rec.h"
#include "sim/tactics.h"

namespace test_sim_fight_world {

namespace {

// The registered descriptors, in list order.
std::vector<uint16_t> registered() {
  std::vector<uint16_t> v;
  for (int i = 0; i < static_cast<int16_t>(ds_rd16(KV_CLASS_COUNT)); ++i)
    v.push_back(ds_rd16(static_cast<uint16_t>(KV_CLASS_LIST + 2 * i)));
  return v;
}

TEST(FightWorld, EveryFightStateIsRegisteredOnceWithItsFlagAndScratch) {
  kit::PilotsWorld w({.flights = 2, .members = 2});
  kit::arm_dogfight(w);
  const std::vector<uint16_t> list = registered();
  std::vector<uint16_t> states;
  for (int i = 0; i < DF_STATE_COUNT; ++i) states.push_back(static_cast<uint16_t>(KV_DF_CLIMB + 20 * i));
  // The pair tactics, the tactic set and `hold`.
  for (uint16_t d : std::initializer_list<uint16_t>{0x12DE, 0x12F2, 0x1306, 0x131A, 0x132E, 0x1560, 0x1574, 0x1588, 0x159C, 0x15B0, 0x15F6})
    states.push_back(d);
  for (uint16_t d : states) {
    SCOPED_TRACE(d);
    EXPECT_EQ(std::count(list.begin(), list.end(), d), 1);
    EXPECT_NE(ds_rd16(static_cast<uint16_t>(d + SC_FLAGS)) & SC_REGISTERED, 0);
    EXPECT_NE(ds_rd32(static_cast<uint16_t>(d + SC_STEER)) | ds_rd32(static_cast<uint16_t>(d + SC_ACT)), 0u);
    // Every routine a descriptor names is known (the brain cycle would stop
    // the game at an unknown one).
    for (uint16_t slot : {SC_STEER, SC_ACT, SC_THINK}) EXPECT_TRUE(codeptr_known(ds_rd32(static_cast<uint16_t>(d + slot))));
  }
  EXPECT_GE(static_cast<int16_t>(ds_rd16(KV_CLASS_SCRATCH)), kit::DF_KIT_SCRATCH);
}

struct Outcome {
  int stand_ins = 0, most_fighting = 0, first_fight = -1, alive = 0, low = 0;
  std::set<uint16_t> states;  // every state a plane was in after a frame
  uint64_t memory = 0;
};

Outcome fight() {
  Outcome out;
  kit::PilotsWorld w({.flights = 8, .members = 4, .gap = 6000, .spacing = 20000});
  out.stand_ins = kit::arm_dogfight(w);
  for (int frame = 0; frame < 400; ++frame) {
    kit::PilotsWorld::frame();
    const int n = kit::planes_fighting(w.planes());
    if (n > 0 && out.first_fight < 0) out.first_fight = frame;
    out.most_fighting = std::max(out.most_fighting, n);
    for (uint16_t p : w.planes()) out.states.insert(ds_rd16(static_cast<uint16_t>(p + OBJ_BRAIN)));
  }
  out.alive = kit::planes_alive(w.planes());
  // Live planes at or below the sea.
  for (uint16_t p : w.planes())
    if (kit::planes_alive({p}) == 1 && static_cast<int32_t>(ds_rd32(static_cast<uint16_t>(p + OBJ_ALT))) <= 0) ++out.low;
  out.memory = kit::mem_hash();
  return out;
}

TEST(FightWorld, SixteenAgainstSixteenMeetAndFightForFourHundredFramesTwiceAlike) {
  const Outcome a = fight();
  const Outcome b = fight();
  std::printf("[fight world] %d stand-in routines; first fight at frame %d, at most %d of 32 fighting, "
              "%zu states seen, %d alive\n",
              a.stand_ins, a.first_fight, a.most_fighting, a.states.size(), a.alive);
  // They met and fought, and no live plane flies into the sea.
  EXPECT_GT(a.most_fighting, 0);
  EXPECT_EQ(a.low, 0);
  // The same run twice.
  EXPECT_EQ(a.states, b.states);
  EXPECT_EQ(a.alive, b.alive);
  EXPECT_EQ(a.memory, b.memory);
}

}  // namespace

}  // namespace test_sim_fight_world
