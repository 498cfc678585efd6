// The dogfight's manoeuvre choice, the call for help, the pair manoeuvre,
// the defensive weave and crossing, station keeping on the partner, and
// the states that fly a manoeuvre or end and pause a fight.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_dfm.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_manoeuvres.h"
#include "kit/kit_targets.h"
#include "kit/kit_tasks.h"
#include "sim/dogfight_manoeuvring.h"

namespace test_sim_dogfight_manoeuvring {

namespace {

// Plane fields.
constexpr uint16_t ALT = 12, PITCH = 16, ROLL = 18, HEADING = 20, F26 = 26, F28 = 28, SIDE = 38, ALERT = 44;
// LOCK10 and LOCK11 lie inside the eight bytes that start at ALERT, so the loops that clear ALERT
// + 0 to 7 clear them too.
constexpr uint16_t LOCK10 = 46, LOCK11 = 47, B66 = 66, B67 = 67, B70 = 70, B71 = 71, TIMER = 76, FWD = 108;
constexpr uint16_t ROLL_IN = 172, PITCH_IN = 174, THROTTLE = 178;
constexpr uint16_t BEARING = 209, DIST = 211, TARGET = 215, PARTNER = 221, T223 = 223, REPEAT = 249;
// Profile fields.
constexpr uint16_t EXTEND_TIME = 6, EXTEND_CHANCE = 24, SKILL = 32, PAIR = 34, WEAVE_CHANCE = 76, CROSS_CHANCE = 78;
// States.
constexpr uint16_t CLIMB = 0x16B5, PURSUE = 0x16C9, GUNS = 0x16F1, MANOEUVRE = 0x1741, MNV_EXTEND = 0x1755;
// State values are data segment addresses, and a plane is in a state when its state word holds
// that address. FLYING is a neutral state whose period and flags the tests plant themselves.
constexpr uint16_t DEFEND = 0x1769, DOGFIGHT = 0x177D, LEVEL = 0x1791, EXTEND = 0x17A5, RECOVER = 0x17B9;
constexpr uint16_t HEADON = 0x17CD, LEVEL2 = 0x17E1, REGROUP = 0x17F5, COVER = 0x1809, REJOIN = 0x181D;
constexpr uint16_t CROSS = 0x1831, WEAVE = 0x1845, BANK = 0x1859, TAC_B = 0x1574;
constexpr uint16_t WAYPOINTS = 0x041C, JOIN = 0x0430, FLYING = 0x1600;
// The flight program's constants.
constexpr uint16_t STATION = 0x164E, CROSS_OFF = 0x1654, RECOVER_MNVS = 0x165A;
// Choice 20 is set up by three items in data: the state it enters, an altitude word it compares
// with, and a far pointer to the routine that says whether it is allowed.
constexpr uint16_t CHOICE20_STATE = 0x165D, CHOICE20_ALT = 0x165F, CHOICE20_TEST = 0x1661;
constexpr uint16_t PLAYER_PLANE = 0x3B09;
constexpr uint32_t MNV_ALLOWED_FAR = 0x1AD2002E;
// Limits left at their zero defaults. Planted on a row of the limits table, they make that
// manoeuvre refused, while the wide limits let it through.
constexpr kit::MnvLimits ZERO_WIDTH = {};

using kit::get16;
using kit::get32;
using kit::put16;
using kit::put32;
using kit::put8;
using kit::state_of;

// Adds an offset with 16-bit wrap, as data segment addresses need; the plain sum would be a wider
// integer.
uint16_t at(uint16_t b, uint32_t o) { return static_cast<uint16_t>(b + o); }
// The manoeuvre states keep their index in the first scratch byte. It is signed, so FFh reads as
// -1, which stands for no manoeuvre.
int8_t mnv_index(uint16_t p) { return static_cast<int8_t>(ds_rd8(kit::DfmWorld::scratch(p))); }
void svec(uint16_t v, int16_t x, int16_t y, int16_t z) {
  ds_wr16(v, static_cast<uint16_t>(x));
  ds_wr16(at(v, 2), static_cast<uint16_t>(y));
  ds_wr16(at(v, 4), static_cast<uint16_t>(z));
}

// A plane p of flight 0 fighting e of flight 1; p's target is e, e looks
// elsewhere (no call for help) and flies level with p at the same speed.
struct MnvFight : ::testing::Test {
  // The world must stay declared before the planes, since their initialisers call d.plane and
  // members are built in declaration order.
  kit::DfmWorld d{{{.kind = 0, .members = 2}, {.kind = 0, .members = 1, .side = 1}}};
  uint16_t p = d.plane(0, 0), mate = d.plane(0, 1), e = d.plane(1, 0);
  MnvFight() {
    kit::BrainWorld::place(p, 0, 0, 20000);
    // The mate starts 60000 away, far outside the 8000 within which it could be called, so tests
    // on this fixture see p act alone unless they move it.
    kit::BrainWorld::place(mate, 60000, 0, 20000);
    kit::BrainWorld::place(e, 0, 3000, 20000);
    put16(p, TARGET, e);
    put32(p, DIST, 3000);
    put16(e, TARGET, mate);
    put32(e, DIST, 60000);
    kit::DfmWorld::enter(p, DOGFIGHT);
    put16(kit::DfmWorld::scratch(p), 0, 1);  // the first pass is made
  }
};

// The timer is the extend time times 256, cut to 16 bits and then sign extended into the 32-bit
// field: 200 * 256 = 51200, which becomes 51200 - 65536 = -14336. A chance of 1024 is certain to
// win the draw and a chance of 0 is certain to lose it, which keeps the rows free of luck.
TEST_F(MnvFight, FirstPassExtendsByChanceWithASigned16BitTimer) {
  struct Case {
    int16_t chance, time;
    bool seen;
    uint16_t state;
    int32_t timer;
  } cases[] = {
      {1024, 10, false, EXTEND, 2560},
      {1024, 128, false, EXTEND, -32768},  // 128 x 256 wraps negative
      {1024, 200, false, EXTEND, -14336},
      {1024, 10, true, DOGFIGHT, 0},  // only the first pass draws
      {0, 10, false, DOGFIGHT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chance << " " << c.time << " " << c.seen);
    kit::DfmWorld::enter(p, DOGFIGHT);
    // The first scratch word marks whether the first pass has been made. It has to be written
    // after the state is entered, because it belongs to the scratch of the new state.
    put16(kit::DfmWorld::scratch(p), 0, c.seen ? 1 : 0);
    d.profile16(p, EXTEND_CHANCE, c.chance);
    d.profile16(p, EXTEND_TIME, c.time);
    const int16_t r = st_dogfight_steer(p);
    EXPECT_EQ(state_of(p), c.state);
    if (c.state == EXTEND) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(get32(p, TIMER), c.timer);
    } else {
      // No weights: it steers as `defend`, which asks for a think since
      // the target does not look at the plane.
      EXPECT_EQ(r, 1);
    }
  }
  d.profile16(p, EXTEND_TIME, 200);
  // Called directly with 1, extend_enter goes to LEVEL instead of EXTEND but computes the timer in
  // the same way.
  extend_enter(p, 1);
  EXPECT_EQ(state_of(p), LEVEL);
  EXPECT_EQ(get32(p, TIMER), -14336);
}

// One choice at a time gets a weight and all the others get zero, so the weighted draw has a
// single possible outcome: either that choice passes its filters and is flown, or nothing is left
// and the plane steers as in defence with result 1. The filters are the cap of the type against a
// cut that grows with skill, the limits of the manoeuvre, and rules on speed, height and distance
// to the target.
TEST_F(MnvFight, ChoiceWeightsByTypeSkillLimitsAndSituation) {
  // Points the test of choice 20 at the ordinary limits routine, so that the choice can be refused
  // by planting limits like any other.
  ds_wr32(CHOICE20_TEST, codeptr_far(MNV_ALLOWED_FAR));
  ds_wr16(CHOICE20_STATE, CLIMB);
  struct Case {
    const char* what;
    int k;
    int8_t cap;
    // Skill plays two parts. It sets the cut that the cap must exceed (50 at skill 520, 99 at
    // 1024), and it is the chance that the situation rules are applied: at 1024 they hold for
    // certain, at 0 they are skipped, as the row 601 above with no luck shows.
    int16_t skill;
    std::function<void()> setup;
    uint16_t state;  // MNV_EXTEND: manoeuvre `index`
    int index;
    // 0 when the pass ended with a choice, 1 when no choice was left. Choice 20 at its altitude
    // gives 0 with the state unchanged: it was drawn, but it does not switch to CLIMB.
    int16_t result;
  } cases[] = {
      {"flyable", 3, 1, 0, [] {}, MNV_EXTEND, 3, 0},
      {"the type cannot fly it", 3, 0, 0, [] {}, DOGFIGHT, 0, 1},
      {"cap above the cut of skill 520 (50)", 3, 51, 520, [] {}, MNV_EXTEND, 3, 0},
      {"cap at the cut of skill 520", 3, 50, 520, [] {}, DOGFIGHT, 0, 1},
      {"skill 1024 cuts at 99", 3, 99, 1024, [] {}, DOGFIGHT, 0, 1},
      {"negative cap", 3, -5, 0, [] {}, DOGFIGHT, 0, 1},
      {"outside the limits", 3, 100, 0, [] { kit::plant_mnv_limits(3, ZERO_WIDTH); }, DOGFIGHT, 0, 1},
      {"target 200 faster", 13, 100, 1024, [this] { put16(e, FWD, 200); }, MNV_EXTEND, 13, 0},
      {"target 201 faster", 13, 100, 1024, [this] { put16(e, FWD, 201); }, DOGFIGHT, 0, 1},
      {"600 above the target", 17, 100, 1024, [this] { put32(p, ALT, 20600); }, MNV_EXTEND, 17, 0},
      {"601 above the target", 17, 100, 1024, [this] { put32(p, ALT, 20601); }, DOGFIGHT, 0, 1},
      {"601 above, no luck", 17, 100, 0, [this] { put32(p, ALT, 20601); }, MNV_EXTEND, 17, 0},
      {"601 below the target", 11, 100, 1024, [this] { put32(p, ALT, 19399); }, DOGFIGHT, 0, 1},
      {"4000 away", 7, 100, 1024, [this] { put32(p, DIST, 4000); }, MNV_EXTEND, 7, 0},
      {"4001 away", 12, 100, 1024, [this] { put32(p, DIST, 4001); }, DOGFIGHT, 0, 1},
      {"choice 20 below its altitude", 20, 100, 0, [] { ds_wr16(CHOICE20_ALT, 19999); }, CLIMB, 0, 0},
      {"choice 20 at its altitude", 20, 100, 0, [] { ds_wr16(CHOICE20_ALT, 20000); }, DOGFIGHT, 0, 0},
      // The far routine tests row 20, just past the table.
      {"choice 20 refused", 20, 100, 0, [] { kit::plant_mnv_limits(20, ZERO_WIDTH); }, DOGFIGHT, 0, 1},
      {"choice 20 in a faster target's fight", 20, 100, 1024, [this] { put16(e, FWD, 201); }, DOGFIGHT, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::plant_mnv_limits(kit::mnv_wide_table());
    // The table planted above stops short of row 20, so that row needs limits of its own, and they
    // must be renewed after the row that zeroes them.
    kit::plant_mnv_limits(20, kit::MNV_WIDE);
    ds_wr16(CHOICE20_ALT, 0);
    for (int k = 0; k < 21; ++k) d.choice(p, k, 0, 0);
    put32(p, ALT, 20000);
    put32(p, DIST, 3000);
    put16(e, FWD, 0);
    d.profile16(p, SKILL, c.skill);
    d.choice(p, c.k, 10, c.cap);
    // The setup runs after the defaults are restored, so that its change survives, and before the
    // state is entered and steered.
    c.setup();
    kit::DfmWorld::enter(p, DOGFIGHT);
    put16(kit::DfmWorld::scratch(p), 0, 1);
    EXPECT_EQ(st_dogfight_steer(p), c.result);
    EXPECT_EQ(state_of(p), c.state);
    // In the other states the first scratch byte is no manoeuvre index, so it is compared only
    // here.
    if (c.state == MNV_EXTEND) {
      EXPECT_EQ(mnv_index(p), c.index);
    }
  }
}

// Whichever of 18 and 19 is drawn, the index flown is 18 + s. With skill 0 the draw is false, and
// bearing 100 has a clear sign bit, so the two agree, s is 1 and 19 is flown. With bearing -100
// they differ and 18 is flown. The weighted column shows that the drawn index does not matter.
TEST_F(MnvFight, ChoicesEighteenAndNineteenAreOneChoiceOfSide) {
  struct Case {
    int16_t skill, bearing;
    int weighted, picked;
  } cases[] = {
      // s = 1 when (random < skill) equals the bearing's sign bit.
      {0, 100, 18, 19},
      {0, 100, 19, 19},
      {0, -100, 19, 18},
      {1024, -100, 18, 19},
      {1024, 100, 19, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skill << " " << c.bearing << " " << c.weighted);
    d.choice(p, 18, 0, 100);
    d.choice(p, 19, 0, 100);
    // Overwrites one of the two zero weights set just above, so the order of these calls counts.
    d.choice(p, c.weighted, 10, 100);
    d.profile16(p, SKILL, c.skill);
    put16(p, BEARING, c.bearing);
    kit::DfmWorld::enter(p, DOGFIGHT);
    put16(kit::DfmWorld::scratch(p), 0, 1);
    EXPECT_EQ(st_dogfight_steer(p), 0);
    EXPECT_EQ(state_of(p), MNV_EXTEND);
    EXPECT_EQ(mnv_index(p), c.picked);
  }
}

// The fighter p with e on its tail and its mate close by.
struct MnvHelp : MnvFight {
  kit::FlightRecorder radio;
  MnvHelp() {
    kit::plant_state(FLYING, {.period = 1000});
    // Undoes the peaceful setup of the base fixture. The enemy now targets p from 5000 with a
    // bearing of 200h, and heading 1000h + 200h is the heading of p, which gives the aspect of
    // 8000h that counts as being on the tail.
    put16(e, TARGET, p);
    put32(e, DIST, 5000);
    put16(e, HEADING, 0x1000);
    put16(e, BEARING, 0x0200);
    put16(p, HEADING, 0x1200);  // straight away from e
    put32(p, DIST, 5000);
    // 7999 is the farthest whole distance at which the mate can still be called; the row at 8000
    // tests the other side.
    kit::BrainWorld::place(mate, 7999, 0, 20000);
    kit::put_state(mate, FLYING);
  }
};

// The weave chance is tried first. If it wins, p weaves and the mate crosses even with a cross
// chance of 0. If it loses, the cross chance can still send the mate while p stays in DOGFIGHT.
// The remaining rows keep both chances certain and break one condition each, and then neither
// plane changes state.
TEST_F(MnvHelp, TheMateWeavesOrCrossesByChance) {
  struct Case {
    const char* what;
    int16_t weave, cross;
    std::function<void()> setup;
    bool weaves, crosses;
  } cases[] = {
      {"weave", 1024, 0, [] {}, true, true},
      {"cross without weave", 0, 1024, [] {}, false, true},
      {"neither", 0, 0, [] {}, false, false},
      {"mate 8000 away", 1024, 1024, [this] { kit::BrainWorld::place(mate, 8000, 0, 20000); }, false, false},
      {"mate cannot help", 1024, 1024, [] { kit::plant_state(FLYING, {.period = 1000, .flags = 0x0020}); }, false,
       false},
      {"mate down", 1024, 1024, [this] { put8(mate, F26, 0x01); }, false, false},
      {"side 1", 1024, 1024, [this] { put8(p, SIDE, 1); }, false, false},
      {"not on the tail", 1024, 1024, [this] { put32(e, DIST, 9000); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replanted for each row because one row gives this state flag 0x0020, which bars a plane in
    // it from helping.
    kit::plant_state(FLYING, {.period = 1000});
    kit::DfmWorld::enter(mate, FLYING);
    put16(mate, TARGET, 0);
    put8(mate, F26, 0);
    put8(p, SIDE, 0);
    put32(e, DIST, 5000);
    kit::BrainWorld::place(mate, 7999, 0, 20000);
    d.profile16(p, WEAVE_CHANCE, c.weave);
    d.profile16(p, CROSS_CHANCE, c.cross);
    c.setup();
    kit::DfmWorld::enter(p, DOGFIGHT);
    put16(kit::DfmWorld::scratch(p), 0, 1);
    st_dogfight_steer(p);
    EXPECT_EQ(state_of(p), c.weaves ? WEAVE : DOGFIGHT);
    if (c.weaves) {
      // Both partners use the same scratch layout: the other plane in the first word, then a
      // 32-bit time limit of 50000 at offset 2. The weave and cross steering read these fields, so
      // each plane must point to the other.
      EXPECT_EQ(static_cast<uint16_t>(get16(kit::DfmWorld::scratch(p), 0)), mate);
      EXPECT_EQ(get32(kit::DfmWorld::scratch(p), 2), 50000);
    }
    EXPECT_EQ(state_of(mate), c.crosses ? CROSS : FLYING);
    if (c.crosses) {
      EXPECT_EQ(static_cast<uint16_t>(get16(kit::DfmWorld::scratch(mate), 0)), p);
      EXPECT_EQ(get32(kit::DfmWorld::scratch(mate), 2), 50000);
      // The mate takes over the attacker as its target, since crossing is flown against that
      // plane.
      EXPECT_EQ(static_cast<uint16_t>(get16(mate, TARGET)), e);
    }
    EXPECT_TRUE(radio.calls().empty());
  }
}

TEST_F(MnvHelp, ThePlayerAsMateIsCalledByRadioWhateverItsState) {
  // The flag that bars an ordinary mate is set on purpose: a player is called all the same. Its
  // state is left alone, and a radio message carries the request instead.
  kit::plant_state(FLYING, {.period = 1000, .flags = 0x0020});
  ds_wr16(PLAYER_PLANE, mate);
  d.profile16(p, WEAVE_CHANCE, 1024);
  st_dogfight_steer(p);
  EXPECT_EQ(state_of(p), WEAVE);
  EXPECT_EQ(state_of(mate), FLYING);
  const auto calls = radio.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 89);
  // The message record is 24 bytes, all zero but for the last two, which hold the address of the
  // calling plane with the low byte first.
  std::vector<uint8_t> want(24, 0);
  want[22] = static_cast<uint8_t>(p);
  want[23] = static_cast<uint8_t>(p >> 8);
  EXPECT_EQ(calls[0].record, want);
}

// A leader f with two wingmen a and b paired on it, e ahead of f.
struct MnvPair : ::testing::Test {
  kit::DfmWorld d{{{.kind = 0, .members = 3}, {.kind = 0, .members = 1, .side = 1}}};
  uint16_t f = d.plane(0, 0), a = d.plane(0, 1), b = d.plane(0, 2), e = d.plane(1, 0);
  kit::FlightRecorder radio;
  MnvPair() {
    kit::BrainWorld::place(f, 0, 0, 20000);
    kit::BrainWorld::place(a, -1500, -1500, 20000);
    kit::BrainWorld::place(b, 1500, -1500, 20000);
    // The station offset agrees with the place of wingman a, which sits 1500 to the side and 1500
    // behind the leader.
    svec(STATION, -1500, -1500, 0);
    kit::plant_state(FLYING, {.period = 1000});
    put16(f, TARGET, e);
    // The enemy looks at b, so f is not under attack and the call for help does not cut in before
    // the pair test.
    put16(e, TARGET, b);
    for (uint16_t w : {a, b}) {
      put16(w, PARTNER, f);
      kit::DfmWorld::enter(w, COVER);
    }
    d.profile16(f, PAIR, 1);
    // Gives f a sure manoeuvre of its own, so that a failed pair test shows up as MNV_EXTEND and
    // not as a pass without a result.
    d.choice(f, 3, 10);  // what f chooses alone
  }
  // Sets the distance by moving the enemy and then enters the state again with its first pass
  // marked as made, which keeps the extend draw out of the way. The result must be 0 whether the
  // pair starts, waits or the leader chooses alone.
  void fight(int32_t dist) {
    kit::BrainWorld::place(e, 0, dist, 20000);
    kit::DfmWorld::enter(f, DOGFIGHT);
    put16(kit::DfmWorld::scratch(f), 0, 1);
    EXPECT_EQ(st_dogfight_steer(f), 0);
  }
};

// Roles follow the order of collection: the leader flies 0, the first wingman 12 and the second
// 11. All three enter MANOEUVRE, not the variant that extends afterwards.
TEST_F(MnvPair, TwoCoveringWingmenFlyThePairManoeuvreWithin4000) {
  fight(3999);
  EXPECT_EQ(state_of(f), MANOEUVRE);
  EXPECT_EQ(mnv_index(f), 0);
  EXPECT_EQ(state_of(a), MANOEUVRE);  // the first collected
  EXPECT_EQ(mnv_index(a), 12);
  EXPECT_EQ(state_of(b), MANOEUVRE);
  EXPECT_EQ(mnv_index(b), 11);
  EXPECT_TRUE(radio.calls().empty());
}

// The pair starts at distances from 201 to 3999. From 4000 the leader waits and the pass ends
// without a choice; at 200 or less, or when another condition fails, it falls through to its own
// choice. The distance is read as 16 bits, so 40000 becomes -25536 and counts as too close.
TEST_F(MnvPair, ThePairTestEndsThePassOrLetsTheChoiceGoOn) {
  struct Case {
    const char* what;
    int32_t dist;
    std::function<void()> setup;
    uint16_t f_state;  // DOGFIGHT: the pass ended; MNV_EXTEND: f chose alone
  } cases[] = {
      {"at 4000 the pair waits", 4000, [] {}, DOGFIGHT},
      {"at 201 it starts", 201, [] {}, MANOEUVRE},
      {"at 200 it is too close", 200, [] {}, MNV_EXTEND},
      {"40000 taken as i16 is negative", 40000, [] {}, MNV_EXTEND},
      {"pair manoeuvres not allowed", 3000, [this] { d.profile16(f, PAIR, 0); }, MNV_EXTEND},
      {"one wingman rejoining", 3000, [this] { kit::DfmWorld::enter(b, REJOIN); }, MNV_EXTEND},
      {"a wingman of another leader", 3000, [this] { put16(b, PARTNER, a); }, MNV_EXTEND},
      {"first wingman cannot fly 12", 3000, [] { kit::plant_mnv_limits(12, ZERO_WIDTH); }, MNV_EXTEND},
      {"second wingman cannot fly 11", 3000, [] { kit::plant_mnv_limits(11, ZERO_WIDTH); }, MNV_EXTEND},
      {"leader cannot fly 0", 3000, [] { kit::plant_mnv_limits(0, ZERO_WIDTH); }, MNV_EXTEND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::plant_mnv_limits(kit::mnv_wide_table());
    d.profile16(f, PAIR, 1);
    for (uint16_t w : {a, b}) {
      put16(w, PARTNER, f);
      kit::DfmWorld::enter(w, COVER);
    }
    c.setup();
    // Taken after the setup, which may itself have changed a state. When the pair does not start,
    // both wingmen must keep these states, even if just one of the three planes was refused:
    // nobody is switched before all have passed.
    const uint16_t sa = state_of(a), sb = state_of(b);
    fight(c.dist);
    EXPECT_EQ(state_of(f), c.f_state);
    EXPECT_EQ(state_of(a), c.f_state == MANOEUVRE ? MANOEUVRE : sa);
    EXPECT_EQ(state_of(b), c.f_state == MANOEUVRE ? MANOEUVRE : sb);
  }
}

// A player need not be in COVER: being on the station is enough to be collected. The player is
// switched to MANOEUVRE like a wingman and also gets message 56, whose first word is -16000 for
// the first place (manoeuvre 12) and 16000 for the second (manoeuvre 11).
TEST_F(MnvPair, ThePlayerOnStationIsCollectedAndTold) {
  struct Case {
    bool player_first;
    int16_t word0;
  } cases[] = {{true, -16000}, {false, 16000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player_first);
    // Drops the calls of the earlier row, so that the count of one below holds for each row.
    radio.clear();
    const uint16_t pl = c.player_first ? a : b, other = c.player_first ? b : a;
    ds_wr16(PLAYER_PLANE, pl);
    kit::DfmWorld::enter(other, COVER);
    kit::DfmWorld::enter(pl, FLYING);
    put8(f, B66, 0);
    put8(f, B70, 0);
    // The player sits on its station (not mirrored: f flies level).
    const int16_t sx = c.player_first ? -1500 : 1500;
    // The station is moved to the side where the player sits, so the test does not depend on
    // mirroring.
    svec(STATION, sx, -1500, 0);
    kit::BrainWorld::place(pl, sx, -1500, 20000);
    // Four distinct values for the control words from ROLL_IN to THROTTLE, so that a word left
    // changed or restored in the wrong place would show.
    const int16_t ctl[4] = {11, -22, 33, 144};
    for (uint16_t i = 0; i < 4; ++i) put16(pl, static_cast<uint16_t>(ROLL_IN + 2 * i), ctl[i]);
    fight(3000);
    EXPECT_EQ(state_of(f), MANOEUVRE);
    EXPECT_EQ(state_of(pl), MANOEUVRE);
    EXPECT_EQ(mnv_index(pl), c.player_first ? 12 : 11);
    EXPECT_EQ(ds_rd8(at(f, B66)) & 0x10, 0x10);
    EXPECT_EQ(ds_rd8(at(f, B70)) & 0x10, 0x10);
    // The station test steered the player's plane; all is put back.
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(get16(pl, static_cast<uint16_t>(ROLL_IN + 2 * i)), ctl[i]);
    EXPECT_EQ(get32(pl, 4), sx);
    EXPECT_EQ(get32(pl, 8), -1500);
    EXPECT_EQ(get32(pl, ALT), 20000);
    const auto calls = radio.of(kit::FlightCallKind::RadioQueue7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 56);
    std::vector<uint8_t> want(24, 0);
    // The word is stored low byte first: -16000 is C180h and gives 80h, C1h, while 16000 is 3E80h
    // and gives 80h, 3Eh.
    want[0] = static_cast<uint8_t>(c.word0);
    want[1] = static_cast<uint8_t>(static_cast<uint16_t>(c.word0) >> 8);
    EXPECT_EQ(calls[0].record, want);
    // Off its station the player is not collected.
    kit::BrainWorld::place(pl, sx, -8000, 20000);
    kit::DfmWorld::enter(pl, FLYING);
    kit::DfmWorld::enter(other, COVER);
    fight(3000);
    EXPECT_EQ(state_of(f), MNV_EXTEND);
    EXPECT_EQ(state_of(pl), FLYING);
  }
}

TEST_F(MnvPair, StationMirrorsWithThePartnersBankOrByTheBitInAFlightOfThreeOfSide1) {
  const uint16_t out = d.f.plant(std::vector<uint8_t>(6, 0));
  // Three different magnitudes, so that a mirrored or swapped y or z would be noticed; mirroring
  // changes the sign of x alone.
  svec(STATION, -1500, -700, 40);
  struct Step {
    int16_t partner_roll;
    int16_t x;  // the station's x after the step
  };
  // The steps of one run share the mirror bit in byte F26 of the wingman, so each result depends
  // on the steps before it.
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& st : steps) {
      SCOPED_TRACE(st.partner_roll);
      put16(f, ROLL, st.partner_roll);
      EXPECT_EQ(slot_offset(a, f, out), out);
      EXPECT_EQ(get16(out, 0), st.x);
      EXPECT_EQ(get16(out, 2), -700);
      EXPECT_EQ(get16(out, 4), 40);
    }
  };
  // Hysteresis: set below -3000, cleared above 3000.
  put8(a, F26, 0x01);
  // -3000 does not reach the limit, -3001 sets the bit and x becomes 1500. The bit then holds
  // through 0 and 3000, 3001 clears it, and -2000 is not enough to set it again. The band between
  // the limits keeps the station from flipping while the partner rolls near level.
  run({{-3000, -1500}, {-3001, 1500}, {0, 1500}, {3000, 1500}, {3001, -1500}, {-2000, -1500}});
  EXPECT_EQ(ds_rd8(at(a, F26)), 0x01);  // the other bits kept
  // A flight of three of side 1: the bit alone decides.
  ds_wr8(at(ds_rd16(at(a, 52)), 66), 1);
  run({{-20000, -1500}});
  put8(a, F26, 0x80);
  run({{20000, 1500}});
  EXPECT_EQ(ds_rd8(at(a, F26)), 0x80);
}

// Side 1 aims 3000 above the base heading and side 0 aims 3000 below it. The side flips once the
// plane has overshot its aim by 400: from base 1000, side 0 aims at -2000, and at heading -2400
// the error is +400, so side 1 comes next. A large error of the other sign means the plane is
// still turning towards the aim, and the side is kept.
TEST_F(MnvFight, WeaveSwingsAndTurnsBackAtAnErrorOf400) {
  struct Case {
    int16_t heading, side, plane_heading, side_after;
  } cases[] = {
      // side 1 aims at heading + 3000: the error is aim - plane heading.
      {1000, 1, 1000, 1},
      {1000, 1, 4399, 1},  // error -399
      {1000, 1, 4400, 0},  // error -400
      {1000, 1, -2000, 1}, // error +6000: the wrong sign
      {1000, 0, -2000, 0},
      {1000, 0, -2399, 0},  // error +399
      {1000, 0, -2400, 1},  // error +400
      {1000, 0, 1000, 0},
      {32000, 1, -30000, 0},  // the aim 35000 wraps to -30536: error -536
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " " << c.side << " " << c.plane_heading);
    put16(p, HEADING, c.plane_heading);
    // The nose starts above level, so the negative pitch input checked below shows that the weave
    // also brings the pitch back.
    put16(p, PITCH, 1000);
    put16(p, PITCH_IN, 0);
    EXPECT_EQ(weave(p, c.heading, c.side), c.side_after);
    EXPECT_LT(get16(p, PITCH_IN), 0);  // back to pitch 0
  }
}

// p weaves in front of the attacker e; its mate crosses.
struct MnvWeave : MnvHelp {
  MnvWeave() {
    kit::DfmWorld::enter(mate, CROSS);
    const uint16_t s = kit::DfmWorld::enter(p, WEAVE);
    put16(s, 0, mate);
    put32(s, 2, 50000);
    // A marker value in T223. Steering clears the field when the weave ends and leaves it alone
    // otherwise, so 777 tells the two apart.
    put32(p, T223, 777);
  }
};

// The weave lasts while the mate is in CROSS and the attacker targets p with a bearing from -3000h
// to 2FFFh. A player as mate is not asked for its state; the time limit takes over that part.
// Ending means result 1 and T223 cleared, with the state word still WEAVE.
TEST_F(MnvWeave, EndsWhenTheCrossingOrTheAttackEnds) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool ends;
  } cases[] = {
      {"under attack, the mate crossing", [] {}, false},
      {"the mate no longer crosses", [this] { kit::DfmWorld::enter(mate, FLYING); }, true},
      {"the attacker turns to another", [this] { put16(e, TARGET, mate); }, true},
      {"bearing 2FFFh", [this] { put16(e, BEARING, 0x2FFF); }, false},
      {"bearing 3000h", [this] { put16(e, BEARING, 0x3000); }, true},
      {"bearing -3000h", [this] { put16(e, BEARING, -0x3000); }, false},
      {"bearing -3001h", [this] { put16(e, BEARING, -0x3001); }, true},
      {"the player as mate, time left", [this] {
         ds_wr16(PLAYER_PLANE, mate);
         kit::DfmWorld::enter(mate, FLYING);
         // A pass takes 256 off the limit: 257 leaves 1 and the weave goes on, 256 leaves nothing
         // and ends it.
         put32(kit::DfmWorld::scratch(p), 2, 257);
       }, false},
      {"the player as mate, time out", [this] {
         ds_wr16(PLAYER_PLANE, mate);
         kit::DfmWorld::enter(mate, FLYING);
         put32(kit::DfmWorld::scratch(p), 2, 256);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, because a player left over from one row would turn off the check on
    // the state of the mate.
    ds_wr16(PLAYER_PLANE, 0);
    kit::DfmWorld::enter(mate, CROSS);
    put32(kit::DfmWorld::scratch(p), 2, 50000);
    put16(e, TARGET, p);
    put16(e, BEARING, 0x0200);
    put32(p, T223, 777);
    c.setup();
    put16(p, THROTTLE, 0);
    EXPECT_EQ(st_weave_steer(p), c.ends ? 1 : 0);
    EXPECT_EQ(get32(p, T223), c.ends ? 0 : 777);
    EXPECT_EQ(state_of(p), WEAVE);
    EXPECT_EQ(get16(p, THROTTLE), 200);  // cruise
  }
}

// The mate `mate` crosses to help p (o) against the attacker e (m).
struct MnvCross : MnvFight {
  MnvCross() {
    kit::plant_state(FLYING, {.period = 1000});
    kit::BrainWorld::place(p, 0, 0, 3000);
    kit::BrainWorld::place(e, 0, -3000, 3000);
    kit::DfmWorld::enter(p, WEAVE);
    const uint16_t s = kit::DfmWorld::enter(mate, CROSS);
    // The scratch of the crossing plane names the plane it helps, whose WEAVE state keeps the
    // crossing alive.
    put16(s, 0, p);
    put32(s, 2, 50000);
    put16(mate, TARGET, e);
    put16(e, TARGET, p);
    put32(mate, T223, 777);
    // The offset added to a point ahead of the attacker to give the crossing point.
    svec(CROSS_OFF, 0, 20000, 0);
  }
};

// This mirrors the end of the weave: an ordinary partner must still be in WEAVE, while for a
// player the time limit decides and the state is ignored. On ending, the result is 1 and T223 is
// cleared.
TEST_F(MnvCross, EndsWhenTheMateStopsWeavingOrForAPlayerOnTheTimeLimit) {
  struct Case {
    const char* what;
    bool player;
    uint16_t p_state;
    int32_t limit;
    bool ends;
  } cases[] = {
      {"the mate weaves", false, WEAVE, 50000, false},
      {"the mate stopped weaving", false, DEFEND, 50000, true},
      {"the player, time left", true, FLYING, 257, false},
      {"the player, time out", true, FLYING, 256, true},
  };
  kit::BrainWorld::place(mate, 0, 40000, 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(PLAYER_PLANE, c.player ? p : 0);
    kit::DfmWorld::enter(p, c.p_state);
    put32(kit::DfmWorld::scratch(mate), 2, c.limit);
    put32(mate, T223, 777);
    EXPECT_EQ(st_cross_steer(mate), c.ends ? 1 : 0);
    EXPECT_EQ(get32(mate, T223), c.ends ? 0 : 777);
    if (!c.ends && c.player) {
      // One pass has taken 256 from the 257 of the row.
      EXPECT_EQ(get32(kit::DfmWorld::scratch(mate), 2), 1);
    }
  }
  // The player's limit counts down pass by pass until it runs out.
  ds_wr16(PLAYER_PLANE, p);
  put32(kit::DfmWorld::scratch(mate), 2, 50000);
  // Counts the call that ends the crossing as well. After 195 passes 50000 - 195 * 256 = 80 is
  // left, and pass 196 uses it up. The bound of 1000 in the loop stops the test from hanging if
  // the limit failed to run down.
  int passes = 1;
  while (st_cross_steer(mate) == 0 && passes < 1000) ++passes;
  EXPECT_EQ(passes, 196);  // 50000 / 256, then the last step at most 256
}

// The crossing plane has three ways to steer, tried in order: attack from the tail, cut across
// towards the plane it helps, or fly to a point ahead of the attacker. They differ in their effect
// on the throttle and on the alert bytes of the attacker, and the test tells them apart by these.
TEST_F(MnvCross, OnTheAttackersTailItFiresElseCutsAcrossOrInterceptsAhead) {
  // On the tail: 2000 behind e, flying its heading, e straight ahead.
  kit::BrainWorld::place(mate, 0, -5000, 3000);
  put32(mate, DIST, 2000);
  put16(mate, REPEAT, 0);
  // A marker that the cut across the line leaves in place, while the intercept writes 200 or a
  // matched speed over it.
  put16(mate, THROTTLE, 123);
  EXPECT_EQ(st_cross_steer(mate), 0);
  EXPECT_EQ(ds_rd8(at(e, ALERT)), 6);  // the victim warned
  EXPECT_EQ(ds_rd8(at(e, B67)) & 0x04, 0x04);
  EXPECT_EQ(ds_rd8(at(e, B71)) & 0x04, 0x04);
  EXPECT_EQ(ds_rd16(at(mate, 193)) & 0x08, 0x08);
  // The attacker also records who is firing at it, in the word at offset 219.
  EXPECT_EQ(static_cast<uint16_t>(get16(e, 219)), mate);
  // Off the tail (e 4000h off the nose): the throttle tells the branch.
  struct Case {
    const char* what;
    int32_t x, y;
    // At y 3499 the mate is within 3500 of p and the throttle stays 123. At 3500 it heads for the
    // crossing point, 18500 away, at cruise. At 18000 the point is 4000 away, so the speed of the
    // attacker is matched, but with a floor of 140.
    int16_t throttle;
  } cases[] = {
      // Within 3000 + 500 of p (e is 3000 from it): across the line to p.
      {"nearer to p than e is", 0, 3499, 123},
      {"as far from p as e plus 500", 0, 3500, 200},
      // The point is e + 5000 ahead + (0, 20000): (0, 22000).
      {"near the crossing point: matched, at least 140", 0, 18000, 140},
      {"beyond 11999 of the point: cruise", 0, 40000, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::BrainWorld::place(mate, c.x, c.y, 3000);
    put16(mate, BEARING, 0x4000);
    put16(mate, THROTTLE, 123);
    // Wipes the warning left by the tail attack above, so that a zero afterwards proves that this
    // pass raised none.
    for (uint16_t i = 0; i < 8; ++i) put8(e, static_cast<uint16_t>(ALERT + i), 0);
    EXPECT_EQ(st_cross_steer(mate), 0);
    EXPECT_EQ(get16(mate, THROTTLE), c.throttle);
    EXPECT_EQ(ds_rd8(at(e, ALERT)), 0);
  }
  // Across the line, the altitude of p is held.
  kit::BrainWorld::place(mate, 0, 1000, 5000);
  // The mate is at 5000 and p at 3000, so holding the altitude of p calls for a negative pitch
  // input.
  put16(mate, PITCH_IN, 0);
  st_cross_steer(mate);
  EXPECT_LT(get16(mate, PITCH_IN), 0);
}

// The tail test takes the direction to e as an absolute one (the plane's
// own pitch and heading plus +207 and +209), as the tail test defines it;
// the relative angles alone would agree only for a plane flying heading 0.
TEST_F(MnvCross, OnTheTailIsJudgedOnTheAbsoluteDirectionToTheAttacker) {
  // The direction is heading plus bearing. In the first row 4000h + 0 equals the heading of the
  // attacker, so the mate is behind it. In the second 4000h + 4000h = 8000h, a quarter turn off,
  // though the bearing taken alone would match.
  struct Case {
    const char* what;
    int32_t x, y;
    uint16_t bearing;
    bool on_tail;
  } cases[] = {
      // Both fly a quarter turn, e 2000 dead ahead of the mate.
      {"behind e on its heading", 2000, -3000, 0x0000, true},
      // e a quarter turn off the mate's nose: abeam, though the relative
      // bearing equals both headings.
      {"abeam of e on its heading", 0, -1000, 0x4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::BrainWorld::place(mate, c.x, c.y, 3000);
    put16(mate, HEADING, 0x4000);
    put16(e, HEADING, 0x4000);
    put32(mate, DIST, 2000);
    put16(mate, BEARING, c.bearing);
    // The alert bytes and the bits in B67 and B71 outlast a pass, so both are cleared before each
    // row to keep the first from deciding the second.
    for (uint16_t i = 0; i < 8; ++i) put8(e, static_cast<uint16_t>(ALERT + i), 0);
    put8(e, B67, 0);
    put8(e, B71, 0);
    EXPECT_EQ(st_cross_steer(mate), 0);
    EXPECT_EQ(ds_rd8(at(e, ALERT)), c.on_tail ? 6 : 0);
    EXPECT_EQ(ds_rd8(at(e, B67)) & 0x04, c.on_tail ? 0x04 : 0);
  }
}

// The two states differ in whether the wingman is on its station at (-1500, -1500). On it, REJOIN
// becomes COVER; at y -9000, 7500 behind it, COVER becomes REJOIN; otherwise the state stays. Bit
// 0x10 is set in B66 and B70 in each case.
TEST_F(MnvPair, CoverAndRejoinSwapOnTheStation) {
  struct Case {
    uint16_t from;
    int32_t y;
    uint16_t to;
  } cases[] = {
      {REJOIN, -1500, COVER}, {COVER, -1500, COVER}, {COVER, -9000, REJOIN}, {REJOIN, -9000, REJOIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.y);
    kit::BrainWorld::place(a, -1500, c.y, 20000);
    kit::DfmWorld::enter(a, c.from);
    put8(a, B66, 0);
    put8(a, B70, 0);
    EXPECT_EQ(c.from == COVER ? st_cover_steer(a) : st_rejoin_steer(a), 0);
    EXPECT_EQ(state_of(a), c.to);
    EXPECT_EQ(ds_rd8(at(a, B66)), 0x10);
    EXPECT_EQ(ds_rd8(at(a, B70)), 0x10);
  }
}

// The two states fly the same kind of manoeuvre and raise the same alerts but end differently. The
// plain one returns 1 and keeps its state, whereas the extending one goes to LEVEL by itself,
// returns 0 and loads the timer with 20 * 256 = 5120.
TEST_F(MnvFight, ManoeuvreStatesRaiseTheirAlertsAndEndOrExtend) {
  d.profile16(p, EXTEND_TIME, 20);
  // A loop under way (no phase reached), then none.
  uint16_t s = kit::DfmWorld::enter(p, MANOEUVRE);
  put8(s, 0, 6);
  EXPECT_EQ(st_manoeuvre_steer(p), 0);
  EXPECT_EQ(ds_rd8(at(p, LOCK10)), 2);
  EXPECT_EQ(ds_rd8(at(p, LOCK11)), 2);
  // FFh is index -1, no manoeuvre, which the steering takes as completed.
  put8(s, 0, 0xFF);
  EXPECT_EQ(st_manoeuvre_steer(p), 1);
  EXPECT_EQ(state_of(p), MANOEUVRE);
  s = kit::DfmWorld::enter(p, MNV_EXTEND);
  put8(s, 0, 6);
  // Clears the alerts raised by the first half of the test, so that the values of 2 below must
  // come from this state.
  for (uint16_t i = 0; i < 8; ++i) put8(p, static_cast<uint16_t>(ALERT + i), 0);
  EXPECT_EQ(st_manoeuvre_then_extend(p), 0);
  EXPECT_EQ(state_of(p), MNV_EXTEND);
  EXPECT_EQ(ds_rd8(at(p, LOCK10)), 2);
  EXPECT_EQ(ds_rd8(at(p, LOCK11)), 2);
  put8(s, 0, 0xFF);
  // On completion: `level` with the extend time kept (no think asked).
  EXPECT_EQ(st_manoeuvre_then_extend(p), 0);
  EXPECT_EQ(state_of(p), LEVEL);
  EXPECT_EQ(get32(p, TIMER), 5120);
}

// LEVEL and EXTEND cap the remaining time at 3000, and smaller or negative values pass unchanged.
// The cap is dropped while the target is in PURSUE, TAC_B, HEADON, GUNS or CROSS. CLIMB is not
// among them, so 5000 is cut there.
TEST_F(MnvFight, LevelCutsItsTimeUnlessTheTargetChasesSomeone) {
  struct Case {
    uint16_t target_state;
    int32_t timer, after;
  } cases[] = {
      {FLYING, 5000, 3000}, {FLYING, 3000, 3000}, {FLYING, 2999, 2999}, {FLYING, -5, -5},
      {PURSUE, 5000, 5000}, {TAC_B, 5000, 5000},  {HEADON, 5000, 5000}, {GUNS, 5000, 5000},
      {CROSS, 5000, 5000},  {CLIMB, 5000, 3000},
  };
  kit::plant_state(FLYING, {.period = 1000});
  for (uint16_t st : {LEVEL, EXTEND}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << st << " " << c.target_state << " " << c.timer);
      kit::DfmWorld::enter(e, c.target_state);
      kit::DfmWorld::enter(p, st);
      put32(p, TIMER, c.timer);
      put16(p, THROTTLE, 0);
      // A bank of 800 to be levelled gives (0 - 800) >> 4 = -50 on the roll input.
      put16(p, ROLL, 800);
      EXPECT_EQ(st == LEVEL ? st_level_steer(p) : st_extend_steer(p), 0);
      EXPECT_EQ(get32(p, TIMER), c.after);
      EXPECT_EQ(get16(p, THROTTLE), 200);
      EXPECT_EQ(get16(p, ROLL_IN), -50);  // rolling level
    }
  }
  // The target is still in CLIMB from the last row, a state that lets LEVEL cut its time. The 5000
  // that remains here therefore shows that LEVEL2 has no such cap; it also flies at 180 instead of
  // 200.
  kit::DfmWorld::enter(p, LEVEL2);
  put32(p, TIMER, 5000);
  EXPECT_EQ(st_level2_steer(p), 0);
  EXPECT_EQ(get16(p, THROTTLE), 180);
  EXPECT_EQ(get32(p, TIMER), 5000);
}

// The side is a flag: any value other than 0 in these rows banks to -10000, and 0 banks to 10000.
// It is stored unchanged, so -1 reads back as -1. Bit 0x01 in B67 and B71 appears when the timer
// has run out and is absent while 1 is left.
TEST_F(MnvFight, BankRollsToTheMaximumBankAndMarksItsEnd) {
  struct Case {
    int16_t side;
    int32_t timer;
    int16_t roll_in;
    uint8_t bits;
  } cases[] = {{1, 0, -625, 0x01}, {0, 0, 625, 0x01}, {-1, 1, -625, 0x00}, {0, 1, 625, 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " " << c.timer);
    bank_enter(p, c.side);
    EXPECT_EQ(state_of(p), BANK);
    EXPECT_EQ(get16(kit::DfmWorld::scratch(p), 0), c.side);
    // Written after bank_enter, so that the timer of the row is the one the steering sees.
    put32(p, TIMER, c.timer);
    put8(p, B67, 0);
    put8(p, B71, 0);
    EXPECT_EQ(st_bank_steer(p), 0);
    EXPECT_EQ(get16(p, ROLL_IN), c.roll_in);  // (-+10000 - 0) >> 4
    EXPECT_EQ(ds_rd8(at(p, B67)), c.bits);
    EXPECT_EQ(ds_rd8(at(p, B71)), c.bits);
  }
}

TEST_F(MnvHelp, DefendWeavesAroundItsEntryHeadingWhileTheAttackLasts) {
  kit::DfmWorld::enter(p, DEFEND);
  put16(p, HEADING, 0x1200);
  // The first steering pass stores the current heading as the centre of the weave, so it must run
  // before target_heading is asked. Outside DEFEND that function gives the present heading
  // instead.
  EXPECT_EQ(st_defend_steer(p), 0);
  EXPECT_EQ(target_heading(p), 0x1200);
  put16(p, HEADING, 0x2000);
  EXPECT_EQ(target_heading(p), 0x1200);  // kept from the first pass
  kit::DfmWorld::enter(p, FLYING);
  EXPECT_EQ(target_heading(p), 0x2000);
  struct Case {
    const char* what;
    std::function<void()> setup;
    int16_t result;
  } cases[] = {
      {"attacked", [] {}, 0},
      {"at 8999", [this] { put32(p, DIST, 8999); }, 0},
      {"at 9000", [this] { put32(p, DIST, 9000); }, 1},
      {"bearing 3FFFh", [this] { put16(e, BEARING, 0x3FFF); }, 0},
      {"bearing 4000h", [this] { put16(e, BEARING, 0x4000); }, 1},
      {"bearing -4000h", [this] { put16(e, BEARING, -0x4000); }, 0},
      {"another target", [this] { put16(e, TARGET, mate); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entered again for each row, so that the entry heading kept from an earlier row plays no
    // part.
    kit::DfmWorld::enter(p, DEFEND);
    put32(p, DIST, 5000);
    put16(e, BEARING, 0x0200);
    put16(e, TARGET, p);
    c.setup();
    EXPECT_EQ(st_defend_steer(p), c.result);
  }
  // Its think: back to the partner or to the waypoints.
  put16(p, PARTNER, mate);
  EXPECT_EQ(st_defend_think(p), 1);
  EXPECT_EQ(state_of(p), JOIN);
  put16(p, PARTNER, 0);
  EXPECT_EQ(st_defend_think(p), 1);
  EXPECT_EQ(state_of(p), WAYPOINTS);
}

// At 12000 or more the plane keeps climbing while its timer runs. Below that it leaves at once,
// timer or not, by a weighted draw among the three indices held in data. An index counts only if
// it has a weight, the type can fly it and its limits allow it; when none is left the plane goes
// to LEVEL2.
TEST_F(MnvFight, RecoverClimbsThenPicksOneOfItsThreeManoeuvres) {
  ds_wr8(RECOVER_MNVS, 5);
  ds_wr8(at(RECOVER_MNVS, 1), 21);
  ds_wr8(at(RECOVER_MNVS, 2), 9);
  put16(p, 184, 5000);  // ground: base 5000, high enough from 12000
  struct Case {
    const char* what;
    int32_t alt, timer;
    std::function<void()> setup;
    uint16_t state;
    int index;
  } cases[] = {
      {"high, timer running", 12000, 1, [] {}, RECOVER, 0},
      {"low: the one weighted", 11999, 1, [] {}, MNV_EXTEND, 9},
      {"low: not flyable", 11999, 1, [this] { d.choice(p, 9, 10, 0); }, LEVEL2, 0},
      {"low: not allowed", 11999, 1, [] { kit::plant_mnv_limits(9, ZERO_WIDTH); }, LEVEL2, 0},
      {"low: no weight", 11999, 1, [this] { d.choice(p, 9, 0, 100); }, LEVEL2, 0},
      // Index 21 lies past the choices: never weighted.
      {"low: only 21 weighted", 11999, 1, [this] {
         d.choice(p, 9, 0, 100);
         d.choice(p, 21, 10, 100);
       }, LEVEL2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::plant_mnv_limits(kit::mnv_wide_table());
    // Goes one past the last real choice, because a row below gives entry 21 a weight that must
    // not carry over.
    for (int k = 0; k < 22; ++k) d.choice(p, k, 0, 0);
    d.choice(p, 9, 10, 100);
    c.setup();
    kit::DfmWorld::enter(p, RECOVER);
    put32(p, ALT, c.alt);
    put32(p, TIMER, c.timer);
    put16(p, THROTTLE, 0);
    EXPECT_EQ(st_recover_steer(p), 0);
    EXPECT_EQ(state_of(p), c.state);
    if (c.state == MNV_EXTEND) {
      EXPECT_EQ(mnv_index(p), c.index);
    }
    EXPECT_EQ(get16(p, THROTTLE), 200);
  }
  // High with the timer run out: a coin decides between recovering on
  // (re-entered, the timer restarted) and a manoeuvre.
  kit::plant_mnv_limits(kit::mnv_wide_table());
  // The last row left choice 9 without weight, and it is needed again so that leaving RECOVER
  // leads to a manoeuvre and not to LEVEL2.
  d.choice(p, 9, 10, 100);
  int stayed = 0, left = 0;
  // Repeated 40 times, because one draw shows one side of the coin. Each pass enters the state
  // afresh with the timer at 0, so a positive timer afterwards proves the restart.
  for (int i = 0; i < 40; ++i) {
    kit::DfmWorld::enter(p, RECOVER);
    put32(p, ALT, 12000);
    put32(p, TIMER, 0);
    st_recover_steer(p);
    if (state_of(p) == RECOVER) {
      ++stayed;
      EXPECT_GT(get32(p, TIMER), 0);
    } else {
      ++left;
      EXPECT_EQ(state_of(p), MNV_EXTEND);
    }
  }
  EXPECT_GT(stayed, 0);
  EXPECT_GT(left, 0);
}

// A flight of three regrouping, an enemy flight apart.
struct MnvRegroup : ::testing::Test {
  kit::DfmWorld d{{{.kind = 0, .members = 3}, {.kind = 0, .members = 1, .side = 1}}};
  uint16_t lead = d.plane(0, 0), w1 = d.plane(0, 1), w2 = d.plane(0, 2);
  MnvRegroup() {
    // The leader takes its next task once the flight has gathered, and a task that goes home needs
    // a home to go to.
    kit::set_home(d.f, d.w.flight(0), 0, 0, 0);
    ds_wr8(at(d.w.flight(0), 2), 2);  // task kind 2: its next task goes home
    kit::BrainWorld::place(lead, 0, 0, 5000);
    kit::BrainWorld::place(w1, 20000, 0, 5000);
    kit::BrainWorld::place(w2, 0, 30000, 5000);
    for (uint16_t m : {lead, w1, w2}) kit::DfmWorld::enter(m, REGROUP);
  }
  // The regroup scratch holds a countdown in its first word and, at offset 2, the plane being
  // steered to.
  static uint16_t toward(uint16_t m) { return ds_rd16(at(kit::DfmWorld::scratch(m), 2)); }
};

TEST_F(MnvRegroup, WingmenJoinTheLeaderWhoGathersTheFarthest) {
  // A wingman beyond 8000 of the leader steers to it, within 8000 joins.
  EXPECT_EQ(st_regroup_steer(w1), 0);
  EXPECT_EQ(state_of(w1), REGROUP);
  EXPECT_EQ(toward(w1), lead);
  // The countdown is reloaded to 10000 when a plane to steer to is picked, and that choice stands
  // until it runs out.
  EXPECT_EQ(get16(kit::DfmWorld::scratch(w1), 0), 10000);
  EXPECT_EQ(get16(w1, THROTTLE), 200);
  kit::BrainWorld::place(w1, 8000, 0, 5000);
  st_regroup_steer(w1);  // not yet refreshed
  EXPECT_EQ(state_of(w1), REGROUP);
  // With 256 left the countdown ends on this pass, the distance is judged again, and exactly 8000
  // counts as close enough to join.
  put16(kit::DfmWorld::scratch(w1), 0, 256);
  st_regroup_steer(w1);
  EXPECT_EQ(state_of(w1), JOIN);
  // The leader goes for the farthest member not joining.
  st_regroup_steer(lead);
  EXPECT_EQ(toward(lead), w2);
  // Entering the state again clears the way for a fresh pick; otherwise the leader would hold on
  // to w2 until its countdown ended.
  kit::DfmWorld::enter(lead, REGROUP);
  kit::DfmWorld::enter(w2, JOIN);
  st_regroup_steer(lead);
  // The test leaves open which state the next task brings and requires only that the leader has
  // stopped regrouping and does not join anybody, being the leader itself.
  EXPECT_NE(state_of(lead), REGROUP);  // all joining: its next task
  EXPECT_NE(state_of(lead), JOIN);
}

// Bit 0x01 in F28 marks a member as engaged. Among engaged members the nearest wins: w1 at 20000
// before w2 at 30000.
TEST_F(MnvRegroup, EngagedMembersComeFirstAndALoneSurvivorTakesItsTask) {
  put8(w1, F28, 0x01);
  put8(w2, F28, 0x01);
  st_regroup_steer(lead);
  EXPECT_EQ(toward(lead), w1);  // the nearest engaged
  st_regroup_steer(w2);
  // For w2 the leader is nearer, at 30000 against about 36000 to w1, yet it heads for w1 because
  // that one is engaged. It does not pick itself, though it is engaged too.
  EXPECT_EQ(toward(w2), w1);
  // The leader takes its task only when every other member joins.
  kit::DfmWorld::enter(lead, REGROUP);
  // With one wingman joining and the other still regrouping, the leader has to stay; the next
  // steps bring in the second and it moves on.
  kit::DfmWorld::enter(w1, JOIN);
  st_regroup_steer(lead);
  EXPECT_EQ(state_of(lead), REGROUP);
  kit::DfmWorld::enter(w2, JOIN);
  kit::DfmWorld::enter(lead, REGROUP);
  st_regroup_steer(lead);
  EXPECT_NE(state_of(lead), REGROUP);
  // Down to one live member.
  put8(w1, F26, 0x01);
  put8(w2, F26, 0x40);
  kit::DfmWorld::enter(lead, REGROUP);
  st_regroup_steer(lead);
  EXPECT_NE(state_of(lead), REGROUP);
  EXPECT_NE(state_of(lead), JOIN);
}

}  // namespace

}  // namespace test_sim_dogfight_manoeuvring
