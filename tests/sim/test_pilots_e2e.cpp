// Four computer pilots against four for 2000 frames through the real
// per-frame routines: the brain executive (flight task states, target
// choice, threat checks, gunnery), spotting, ordnance and damage. Two runs
// from the same start end with the same memory and the same radio calls;
// and the run is not idle: planes took targets, fired, and saw enemies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>

#include "core/mem.h"
#include "kit/kit_damage_models.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_hash.h"
#include "kit/kit_pilots_world.h"
#include "sim/object_rec.h"

namespace test_sim_pilots_e2e {

namespace {

constexpr int FRAMES = 2000;

struct Outcome {
  uint64_t memory = 0, radio_hash = 0;
  size_t radio = 0;
  std::set<uint16_t> targeted;  // planes that had a target at some frame
  int shots = 0;                // rounds fired
  int max_ordnance = 0;
  int damaged = 0;              // planes with some damage at the end
  int saw_enemy = 0;            // planes whose spotted set took in a plane of the other flight
  int first_sighting = -1, first_target = -1, first_shot = -1;  // frames
};

Outcome fight() {
  Outcome out;
  kit::FlightRecorder radio;
  kit::PilotsWorld w;
  const std::vector<uint16_t>& planes = w.planes();
  uint64_t own[2] = {0, 0};
  for (size_t i = 0; i < planes.size(); ++i) own[i / 4] |= uint64_t{1} << i;
  std::set<uint16_t> saw;
  for (int frame = 0; frame < FRAMES; ++frame) {
    kit::PilotsWorld::frame();
    for (size_t i = 0; i < planes.size(); ++i) {
      const uint16_t p = planes[i];
      if (ds_rd16(static_cast<uint16_t>(p + PLANE_TARGET)) != 0) {
        out.targeted.insert(p);
        if (out.first_target < 0) out.first_target = frame;
      }
      if ((kit::PilotsWorld::spotted(p) & ~own[i / 4]) != 0) {
        saw.insert(p);
        if (out.first_sighting < 0) out.first_sighting = frame;
      }
    }
    const int live = static_cast<int>(w.ordnance().size());
    out.max_ordnance = std::max(out.max_ordnance, live);
    if (out.first_shot < 0 && live > 0) out.first_shot = frame;
  }
  // Every round gone from the guns left as a bullet.
  for (uint16_t p : planes) {
    const uint16_t guns = ds_rd16(static_cast<uint16_t>(p + OBJ_GUN_STATE));
    out.shots += kit::PilotsWorld::ROUNDS - static_cast<int16_t>(ds_rd16(guns));
  }
  out.saw_enemy = static_cast<int>(saw.size());
  for (uint16_t p : planes) out.damaged += kit::damage_level(p) > 0 ? 1 : 0;
  out.memory = kit::mem_hash();
  out.radio_hash = kit::calls_hash(kit::HASH_START, radio.calls());
  out.radio = radio.calls().size();
  return out;
}

TEST(PilotsRun, FourAgainstFourForTwoThousandFramesEndAlikeAndFight) {
  const Outcome a = fight();
  const Outcome b = fight();
  std::printf("[pilots run] targeted %zu, first target at %d; shots %d (peak %d), first at %d; "
              "%d planes saw an enemy, first at %d; %d damaged; radio calls %zu\n",
              a.targeted.size(), a.first_target, a.shots, a.max_ordnance, a.first_shot, a.saw_enemy,
              a.first_sighting, a.damaged, a.radio);
  // Not idle: enemies were seen, targets taken, shots fired.
  EXPECT_GT(a.saw_enemy, 0);
  EXPECT_GT(a.targeted.size(), 0u);
  EXPECT_GT(a.shots, 0);
  EXPECT_GT(a.max_ordnance, 0);  // the rounds flew as items of the pool
  EXPECT_LE(a.first_sighting, a.first_target);  // a pilot reacts only to planes it has seen
  // The same run twice.
  EXPECT_EQ(a.targeted, b.targeted);
  EXPECT_EQ(a.shots, b.shots);
  EXPECT_EQ(a.saw_enemy, b.saw_enemy);
  EXPECT_EQ(a.damaged, b.damaged);
  EXPECT_EQ(a.radio, b.radio);
  EXPECT_EQ(a.radio_hash, b.radio_hash);
  EXPECT_EQ(a.memory, b.memory);
}

}  // namespace

}  // namespace test_sim_pilots_e2e
