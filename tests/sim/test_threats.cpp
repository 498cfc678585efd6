// The threat check after a plane's think pass: countdowns, the level-1
// diversion, the reactions to an attack by AI class, the help call and
// the jettison.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/mem.h"
#include "kit/kit_attack.h"
#include "kit/kit_brains.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/attack_plan.h"
#include "sim/threats.h"

namespace test_sim_threats {

namespace {

constexpr uint16_t HEADING = 20, FLAGS26 = 26, FLAGS27 = 27, FLAGS28 = 28, ALERT = 44, THREAT = 50;
constexpr uint16_t NOTICED = 67, BITS69 = 69, SPEED = 108, GROUND = 184, TARGET = 215, DIST = 211;
constexpr uint16_t CD223 = 223, CD231 = 231, HITS = 242, CD249 = 249, CD255 = 255, FLAGS59 = 59, COVER = 16;
constexpr uint16_t PLAYER = 0x3B09, MISSION_KIND = 0x477C, AC_CLASS = 56, PP_PURSUE = 70;
constexpr uint16_t FLYING = 0x1600, CALM = 0x1614, PURSUE = 0x16C9, DEFEND = 0x1769, DOGFIGHT = 0x177D, PULLUP = 0x186D;

// Flight 0: the attacked plane and its mates; flight 1: the attackers.
// The attacked planes fly a state that reacts to attacks (flag bit 1) and
// already know their attackers (+67 bit 0); the aircraft slots give AI
// classes 0..3; everyone is high above the ground.
struct Threat {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w;
  kit::PilotDesk d{f};
  Threat(int own = 2, int attackers = 2)
      : w{f, {{.kind = 0, .members = own}, {.kind = 0, .members = attackers, .side = 1}}} {
    kit::plant_target_tables(f);
    kit::plant_state(FLYING, {.flags = 0x0002});
    kit::plant_state(CALM, {});
    for (uint16_t s : {PURSUE, DEFEND, DOGFIGHT, PULLUP}) kit::plant_state(s, {});
    for (int s = 0; s < 4; ++s) d.aircraft_u8(s, AC_CLASS, static_cast<uint8_t>(s));
    for (int fl = 0; fl < 2; ++fl)
      for (int i = 0; i < (fl == 0 ? own : attackers); ++i) {
        const uint16_t m = w.member(fl, i);
        kit::put_state(m, FLYING);
        kit::put8(m, NOTICED, 0x01);
        kit::BrainWorld::place(m, 0, 1000 * i + 10000 * fl, 20000);
        kit::put16(m, GROUND, 0);
      }
    ds_wr8(MISSION_KIND, 5);  // target choice answers at once
  }
  uint16_t p(int i = 0) const { return w.member(0, i); }
  uint16_t t(int i = 0) const { return w.member(1, i); }
  void attack(uint16_t victim, uint16_t by, int8_t level = 6) const {
    kit::put8(victim, ALERT, static_cast<uint8_t>(level));
    kit::put16(victim, THREAT, by);
  }
};

TEST(Threats, CountdownsRunAndHitsAreForgottenWhenTheLastRunsOut) {
  Threat g;
  const uint16_t p = g.p();
  struct Case {
    int16_t cd255;
    int16_t left;
    uint8_t hits;
  } cases[] = {{256, 0, 0}, {100, 0, 0}, {0, 0, 0}, {257, 1, 3}, {2000, 1744, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cd255);
    kit::put16(p, CD255, c.cd255);
    kit::put16(p, CD249, 300);
    kit::put8(p, HITS, 3);
    kit::put32(p, CD231, 1000);
    kit::put32(p, CD223, 256);
    EXPECT_EQ(brain_threat_check(p), 0);
    EXPECT_EQ(kit::get16(p, CD255), c.left);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + HITS)), c.hits);
    EXPECT_EQ(kit::get16(p, CD249), 44);
    EXPECT_EQ(kit::get32(p, CD231), 744);
    EXPECT_EQ(kit::get32(p, CD223), 0);
  }
  // The player's own countdowns at +231 and +223 are left alone.
  ds_wr16(PLAYER, p);
  kit::put32(p, CD231, 1000);
  brain_threat_check(p);
  EXPECT_EQ(kit::get32(p, CD231), 1000);
}

TEST(Threats, LevelOneDivertsOnlyStatesWithFlagBitTwo) {
  Threat g;
  const uint16_t p = g.p();
  for (bool player : {false, true}) {
    SCOPED_TRACE(player);
    ds_wr16(PLAYER, player ? p : 0);
    kit::plant_state(FLYING, {.flags = 0x0002});
    kit::put_state(p, FLYING);
    kit::put16(p, TARGET, 0);
    g.attack(p, g.t(), 1);
    EXPECT_EQ(brain_threat_check(p), 0);
    EXPECT_EQ(kit::state_of(p), FLYING);
    kit::plant_state(FLYING, {.flags = 0x0004});
    EXPECT_EQ(brain_threat_check(p), 1);
    EXPECT_EQ(kit::state_of(p), PURSUE);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(p, TARGET)), g.t());
  }
  // Levels other than 1 and 6 change nothing.
  kit::put_state(p, FLYING);
  g.attack(p, g.t(), 5);
  EXPECT_EQ(brain_threat_check(p), 0);
  EXPECT_EQ(kit::state_of(p), FLYING);
}

TEST(Threats, AttackedPlaneReactsByItsClassAndThePlayerKeepsItsState) {
  Threat g;
  const uint16_t p = g.p(), t = g.t();
  struct Case {
    const char* what;
    uint8_t type;  // AI class
    bool player;
    uint16_t state;  // 0: unchanged
    int16_t result;
  } cases[] = {
      {"class 1 defends", 1, false, DEFEND, 1},
      {"class 2 defends", 2, false, DEFEND, 1},
      {"the player's plane: target only", 1, true, 0, 0},
      {"the player's fighter: target only", 0, true, 0, 0},
      {"class 3: target only", 3, false, 0, 0},
      {"class 0 fighter pursues", 0, false, PURSUE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(PLAYER, c.player ? p : 0);
    kit::PilotDesk::set_type(p, c.type);
    kit::put_state(p, FLYING);
    kit::put16(p, TARGET, 0);
    kit::put8(p, FLAGS28, 0);
    kit::put8(t, FLAGS27, 0);
    g.attack(p, t);
    EXPECT_EQ(brain_threat_check(p), c.result);
    EXPECT_EQ(kit::state_of(p), c.state ? c.state : FLYING);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(p, TARGET)), t);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(t + FLAGS27)), 0x04);  // the attacker is answered
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS28)), c.type == 0 ? 1 : 0);  // pure fighters engage
  }
}

TEST(Threats, ClassThreeSwitchesOnlyToANearerAttackerOfOneThatTargetsIt) {
  Threat g(1, 2);
  const uint16_t p = g.p(), current = g.t(0), t = g.t(1);
  kit::PilotDesk::set_type(p, 3);
  kit::BrainWorld::place(p, 0, 0, 20000);
  struct Case {
    bool current_targets_p;
    int32_t kept, y;
    uint16_t want;
  } cases[] = {
      {true, 5000, 4999, 1}, {true, 5000, 5000, 0}, {true, 5000, 9000, 0}, {false, 5000, 9000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current_targets_p << " " << c.y);
    kit::put16(p, TARGET, current);
    kit::put32(p, DIST, c.kept);
    kit::put16(current, TARGET, c.current_targets_p ? p : 0);
    kit::BrainWorld::place(t, 0, c.y, 20000);
    g.attack(p, t);
    EXPECT_EQ(brain_threat_check(p), 0);
    EXPECT_EQ(kit::state_of(p), FLYING);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(p, TARGET)), c.want ? t : current);
  }
}

TEST(Threats, FighterIgnoresASlowerAttackerAndDogfightsOneOnItsTail) {
  Threat g;
  const uint16_t p = g.p(), t = g.t();
  struct Case {
    const char* what;
    int16_t faster;
    bool on_tail, has_target;
    int16_t pursue_only;
    uint16_t state;  // 0: no reaction
  } cases[] = {
      {"200 faster ignores", 200, true, false, 1, 0},
      {"199 faster reacts", 199, false, false, 1, PURSUE},
      {"slower reacts", -300, false, false, 1, PURSUE},
      {"a target already, not on the tail", 0, false, true, 1, 0},
      {"on the tail", 0, true, true, 1, DOGFIGHT},
      {"on the tail, pursuing pilot", 0, true, true, 0, PURSUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::put_state(p, FLYING);
    kit::put16(p, SPEED, 1000 + c.faster);
    kit::put16(t, SPEED, 1000);
    kit::put16(p, TARGET, c.has_target ? g.p(1) : 0);
    g.d.pilot_i16(0, PP_PURSUE, c.pursue_only);
    // On the tail: t targets p close behind, p flies straight away from it.
    kit::put16(t, TARGET, c.on_tail ? p : 0);
    kit::put32(t, DIST, 2000);
    kit::put16(t, 209, 0);
    kit::put16(t, HEADING, 0x1234);
    kit::put16(p, HEADING, 0x1234);
    g.attack(p, t);
    EXPECT_EQ(brain_threat_check(p), c.state ? 1 : 0);
    EXPECT_EQ(kit::state_of(p), c.state ? c.state : FLYING);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(p, TARGET)), c.state ? t : (c.has_target ? g.p(1) : 0));
  }
}

TEST(Threats, OnlyReactingStatesAttackRunsAndTheGunnedPlayerReact) {
  Threat g;
  const uint16_t p = g.p(), t = g.t();
  kit::PilotDesk::set_type(p, 1);
  struct Case {
    const char* what;
    bool player;
    uint8_t b69;
    uint16_t guns;  // gun-list flags: station count in the low byte
    bool reacts;
  } cases[] = {
      {"calm state", false, 0x00, 0x0000, false},
      {"calm state on an attack run", false, 0x20, 0x0000, true},
      {"calm state, turrets of an AI plane", false, 0x00, 0x0002, false},
      {"the player with turrets", true, 0x00, 0x0002, true},
      {"the player without", true, 0x00, 0x0000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(PLAYER, c.player ? p : 0);
    kit::put_state(p, CALM);
    kit::put8(p, BITS69, c.b69);
    kit::put16(p, TARGET, 0);
    g.d.give_guns(p, c.guns, 0, 0, 0);
    g.attack(p, t);
    brain_threat_check(p);
    EXPECT_EQ(static_cast<uint16_t>(kit::get16(p, TARGET)), c.reacts ? t : 0);
  }
}

TEST(Threats, BomberFarFromItsFlightJettisonsAndCallsForHelpNearTheLeader) {
  Threat g(3, 1);
  kit::FlightRecorder rec;
  const uint16_t lead = g.p(0), near = g.p(1), far = g.p(2), t = g.t(), fl = g.w.flight(0);
  const uint16_t target = g.f.plant(std::vector<uint8_t>(16, 0));  // the covered place: position at +4
  kit::put16(fl, COVER, target);
  for (uint16_t m : {lead, near, far}) kit::put8(m, FLAGS27, 0x40);
  kit::BrainWorld::place(lead, 0, 0, 20000);
  kit::BrainWorld::place(near, 0, 19999, 20000);
  kit::BrainWorld::place(far, 0, -20000, 20000);
  kit::put16(far, HEADING, 0x4000);  // ahead is -x
  kit::put32(target, 8, 60001);
  // The far bomber is more than 60000 from the target: it jettisons alone,
  // its bombs aimed 3000 ahead at altitude 0, and carries no more.
  kit::AttackRecorder drops;
  g.attack(far, t);
  EXPECT_EQ(brain_threat_check(far), 1);
  EXPECT_EQ(kit::state_of(far), DEFEND);
  auto bombs = drops.of(kit::AttackCallKind::BombRelease);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(kit::recu16(bombs[0].record, 0), far);
  EXPECT_EQ(kit::rec32(bombs[0].record, 2), -3000);
  EXPECT_EQ(kit::rec32(bombs[0].record, 6), -20000);
  EXPECT_EQ(kit::rec32(bombs[0].record, 10), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(far + FLAGS27)) & 0x40, 0);
  // The near bomber is within 19999 of its leader, 60001 from the target:
  // every member with ordnance within 19999 of the leader jettisons, the
  // player hears message 85 instead.
  drops.clear();
  ds_wr16(PLAYER, near);
  g.attack(lead, t);
  EXPECT_EQ(brain_threat_check(lead), 1);
  bombs = drops.of(kit::AttackCallKind::BombRelease);
  ASSERT_EQ(bombs.size(), 1u);
  EXPECT_EQ(kit::recu16(bombs[0].record, 0), lead);
  EXPECT_EQ(kit::rec32(bombs[0].record, 6), 3000);  // 3000 ahead on heading 0
  const auto calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 85);
  EXPECT_EQ(calls[0].record[22] | calls[0].record[23] << 8, lead);
  // The target within 60000 of the leader: no help call.
  drops.clear();
  kit::put8(lead, FLAGS27, 0x40);
  kit::put32(target, 8, 60000);
  g.attack(lead, t);
  brain_threat_check(lead);
  EXPECT_TRUE(drops.calls().empty());
}

TEST(Threats, BreakOffAndGroundAvoidanceComeBeforeTheAlerts) {
  Threat g;
  const uint16_t p = g.p(), fl = g.w.flight(0);
  g.attack(p, g.t());
  // Break off: a state with flag bit 4 re-chooses (target choice answers 0 here).
  kit::plant_state(CALM, {.flags = 0x0012});
  kit::put_state(p, CALM);
  kit::put8(fl, FLAGS59, 0x04);
  kit::put8(p, FLAGS28, 0x01);
  EXPECT_EQ(brain_threat_check(p), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS28)), 0);
  EXPECT_EQ(kit::state_of(p), CALM);
  // Bit 9 keeps the state in the fight.
  kit::plant_state(CALM, {.flags = 0x0212});
  kit::put16(p, TARGET, 0);
  EXPECT_EQ(brain_threat_check(p), 1);
  EXPECT_EQ(kit::state_of(p), PURSUE);
  // Too low: pull-up first.
  kit::put8(fl, FLAGS59, 0);
  kit::put_state(p, FLYING);
  kit::put16(p, GROUND, 17000);
  EXPECT_EQ(brain_threat_check(p), 1);
  EXPECT_EQ(kit::state_of(p), PULLUP);
}

}  // namespace

}  // namespace test_sim_threats
