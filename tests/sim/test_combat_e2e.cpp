// A synthetic combat mission through the real step routines: pairs of
// fighters of two sides shoot at each other, a bomber drops bombs on a
// ship and a torpedo plane drops torpedoes at another, for 2000 steps of
// ordnance, proximity, surface impacts and damage in the step's order.
// Two runs from the same start end with the same memory and the same
// recorded radio and shell calls; and the run is not idle: hits are
// applied, planes go down, effects are spawned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_combat.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_hash.h"
#include "kit/kit_shell_calls.h"
#include "sim/brain_class.h"
#include "sim/damage_load.h"
#include "sim/object_rec.h"
#include "sim/ordnance.h"

namespace test_sim_combat_e2e {

namespace {

constexpr int STEPS = 2000;

struct Outcome {
  uint64_t memory = 0, calls = 0;
  size_t radio = 0, shell = 0;
  int shots = 0;
  int events = 0;           // damage events applied over the run
  int max_effects = 0;      // the effect pool's peak
  int max_ordnance = 0;     // the ordnance pool's peak
  int damaged = 0, down = 0;  // planes with some damage; planes gone down or out
};

Outcome fight() {
  Outcome out;
  kit::ShellRecorder shell;
  kit::FlightRecorder radio;
  kit::CombatGame g;
  for (int step = 0; step < STEPS; ++step) {
    out.shots += g.fire(step);
    kit::CombatGame::step();
    out.events += static_cast<int16_t>(ds_rd16(KV_DMG_USED));
    out.max_effects = std::max(out.max_effects, static_cast<int>(kit::CombatGame::effects().size()));
    out.max_ordnance = std::max(out.max_ordnance, static_cast<int>(g.ordnance().size()));
  }
  for (uint16_t p : g.planes()) {
    out.damaged += kit::damage_level(p) > 0 ? 1 : 0;
    const bool gone = ds_rd16(static_cast<uint16_t>(p + OBJ_BRAIN + BRAIN_STATE)) == KV_STATE_GOING_DOWN ||
                      (ds_rd8(static_cast<uint16_t>(p + OBJ_FLAGS26)) & OBJ26_OUT) != 0;
    out.down += gone ? 1 : 0;
  }
  out.memory = kit::mem_hash();
  out.calls = kit::calls_hash(kit::calls_hash(kit::HASH_START, radio.calls()), shell.calls());
  out.radio = radio.calls().size();
  out.shell = shell.calls().size();
  return out;
}

TEST(CombatMission, TwoThousandStepsEndAlikeAndSomethingHappened) {
  const Outcome a = fight();
  const Outcome b = fight();
  // Not idle: bullets flew and hit, planes were damaged and went down,
  // their fall was reported, effects appeared.
  EXPECT_GT(a.shots, 1000);
  EXPECT_GT(a.max_ordnance, 10);
  EXPECT_GT(a.events, 100);
  EXPECT_GT(a.damaged, 0);
  EXPECT_GT(a.down, 0);
  EXPECT_GT(a.radio, 0u);
  EXPECT_GT(a.max_effects, 0);
  // The same run twice.
  EXPECT_EQ(a.shots, b.shots);
  EXPECT_EQ(a.events, b.events);
  EXPECT_EQ(a.damaged, b.damaged);
  EXPECT_EQ(a.down, b.down);
  EXPECT_EQ(a.radio, b.radio);
  EXPECT_EQ(a.shell, b.shell);
  EXPECT_EQ(a.calls, b.calls);
  EXPECT_EQ(a.memory, b.memory);
}

}  // namespace

}  // namespace test_sim_combat_e2e
