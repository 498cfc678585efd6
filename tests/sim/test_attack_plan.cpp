// The ordnance and gun predicates of attack planning.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/attack_plan.h"

namespace test_sim_attack_plan {

namespace {

// Checks the yes-or-no questions attack planning asks about a plane's weapons and about its
// target. Each test builds a small synthetic world, writes the bytes the predicates read at their
// record offsets, and compares the answers. The plane and its type record are reused from case to
// case, so a case must set every byte its answers depend on.
constexpr uint16_t FLAGS27 = 27, ROCKETS = 235, TORPEDO = 241, AC_CLASS_AT = 56, AC_STRAFE_AT = 9;

TEST(AttackPlan, OrdnancePredicatesReadTheOrdnanceBitTheClassAndTheStores) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  kit::PilotDesk d{f};
  const uint16_t p = w.member(0, 0);
  // Type s gets class s, so set_type(p, c.cls) below selects the class directly.
  for (int s = 0; s < 4; ++s) d.aircraft_u8(s, AC_CLASS_AT, static_cast<uint8_t>(s));
  // Bit 0x40 of +27 is the ordnance bit. A loaded torpedo needs it and a nonzero torpedo byte, a
  // dive bomber needs it with class 2, and a pure fighter is class 0 with the bit clear.
  struct Case {
    uint8_t cls, b27, torpedo, rockets;
    int16_t ord, torp, dive, fighter;
  } cases[] = {
      {0, 0x00, 0, 0, 0, 0, 0, 1},
      {0, 0x40, 0, 0, 1, 0, 0, 0},    // a fighter with bombs is no pure fighter
      {0, 0xBF, 1, 0, 0, 0, 0, 1},    // every other bit: no ordnance, the torpedo byte alone says nothing
      {2, 0x40, 0, 0, 1, 0, 1, 0},
      {2, 0x00, 0, 0, 0, 0, 0, 0},    // a dive bomber that dropped its bomb
      {3, 0x40, 1, 0, 1, 1, 0, 0},
      {3, 0x40, 255, 0, 1, 1, 0, 0},  // the unset torpedo byte counts as loaded
      {1, 0x40, 0, 6, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.cls} << " " << int{c.b27} << " " << int{c.torpedo});
    kit::PilotDesk::set_type(p, c.cls);
    kit::put8(p, FLAGS27, c.b27);
    kit::put8(p, TORPEDO, c.torpedo);
    kit::put8(p, ROCKETS, c.rockets);
    EXPECT_EQ(has_ordnance(p), c.ord);
    EXPECT_EQ(torpedo_loaded(p), c.torp);
    EXPECT_EQ(is_dive_bomber(p), c.dive);
    EXPECT_EQ(is_pure_fighter(p), c.fighter);
    EXPECT_EQ(rockets_left(p), c.rockets);
  }
}

TEST(AttackPlan, FixedGunsAndStrafingNeedAFittedGroupWithRoundsLeft) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  kit::PilotDesk d{f};
  const uint16_t p = w.member(0, 0);
  kit::PilotDesk::set_type(p, 1);
  // Group A is fitted by 0x2000 (pair) or 0x0800 (single), group B by 0x0400 or 0x0100; a and b
  // are their rounds. Rounds count only for a fitted group: flags 0x2800 with a = 0 and b = 50 is
  // still empty. Strafing also needs bit 0x20 of +27 clear and a type that can strafe, while the
  // guns stay loaded either way.
  struct Case {
    const char* what;
    uint16_t flags;
    int16_t a, b;
    uint8_t b27, type_strafes;
    int16_t loaded, strafe;
  } cases[] = {
      {"group A pair with rounds", 0x2000, 10, 0, 0, 1, 1, 1},
      {"group A single with rounds", 0x0800, 1, 0, 0, 1, 1, 1},
      {"group A fitted, empty", 0x2800, 0, 50, 0, 1, 0, 0},
      {"group A destroyed station", 0x2000, -1, 0, 0, 1, 0, 0},
      {"group B pair with rounds", 0x0400, 0, 3, 0, 1, 1, 1},
      {"group B single with rounds", 0x0100, 0, 3, 0, 1, 1, 1},
      {"rounds of a group not fitted", 0x00FF, 9, 9, 0, 1, 0, 0},
      {"selection bits are no group", 0xC000, 9, 9, 0, 1, 0, 0},
      {"strafing forbidden", 0x2000, 10, 0, 0x20, 1, 1, 0},
      {"a type that cannot strafe", 0x2000, 10, 0, 0, 0, 1, 0},
      {"other +27 bits do not forbid", 0x2000, 10, 0, 0xDF, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d.give_guns(p, c.flags, 7, c.a, c.b);
    kit::put8(p, FLAGS27, c.b27);
    // The ability to strafe belongs to the type record, not the plane, so it is rewritten for type
    // 1 before each pair of questions.
    d.aircraft_u8(1, AC_STRAFE_AT, c.type_strafes);
    EXPECT_EQ(fixed_guns_loaded(p), c.loaded);
    EXPECT_EQ(can_strafe(p), c.strafe);
  }
  // The gun type comes back as a signed word, so 0xFFFE reads as -2.
  d.give_guns(p, 0x2000, 0xFFFE, 1, 1);
  EXPECT_EQ(first_gun_type(p), -2);
}

TEST(AttackPlan, TargetDestroyedIsASunkShipOrAFinishedPlace) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 1, .members = 1}}};
  const uint16_t ship = w.member(0, 0);
  const uint16_t place = f.plant(std::vector<uint8_t>(32, 0));
  const uint16_t scratch = f.plant(std::vector<uint8_t>(20, 0));
  // Word +2 of the scratch tells a ship (1) from a place (0), and word +4 holds the target's near
  // address. The flag decides which byte of the target is tested.
  auto aim = [&](int16_t is_ship, uint16_t target) {
    ds_wr16(static_cast<uint16_t>(scratch + 2), static_cast<uint16_t>(is_ship));
    ds_wr16(static_cast<uint16_t>(scratch + 4), target);
  };
  aim(1, ship);
  // 0xFD sets every bit but 0x02, the one that marks a sunk ship.
  kit::put8(ship, FLAGS27, 0xFD);
  kit::put8(ship, 30, 0x04);  // a place's bit means nothing on a ship
  EXPECT_EQ(target_destroyed(scratch), 0);
  kit::put8(ship, FLAGS27, 0x02);
  EXPECT_EQ(target_destroyed(scratch), 1);
  aim(0, place);
  // The reverse check: the ship's sunk bit is set on a place, and 0xFB sets every bit of +30 but
  // 0x04, so the place still counts as standing.
  kit::put8(place, 27, 0x02);
  kit::put8(place, 30, 0xFB);
  EXPECT_EQ(target_destroyed(scratch), 0);
  kit::put8(place, 30, 0x04);
  EXPECT_EQ(target_destroyed(scratch), 1);
}

}  // namespace

}  // namespace test_sim_attack_plan
