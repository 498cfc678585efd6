// Mission goals on small planted worlds: the four goal phases, the contact
// flags and their hysteresis, the status steps of planes, ships and places,
// the objective of each task and the goal fraction of each target kind.
// The queries into the computer pilots and the simulation are answered by
// the seam recorder (the last test runs them for real).
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/mission_goals.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/goal_state.h"

namespace test_flight_mission_goals {

namespace {

// Status bits by byte and bit, as the goals' table gives them.
constexpr uint8_t B0 = 0x01, B1 = 0x02, B2 = 0x04, B3 = 0x08, B5 = 0x20, B6 = 0x40, B7 = 0x80;
// The first two are byte offsets added to the address of a flight or a place record; the third is
// an address in the data segment, used as it stands.
constexpr uint16_t FLT_FLAGS = 59, PLACE_FLAGS = 30, FUEL_REALISM = 0x42CE;
constexpr uint8_t NATION_A = 3, NATION_B = 4;  // sides 0 and 1
// Beyond the distance limits the tests probe, the largest of which lies between 150000 and 150001,
// so an object put here is out of reach of them all. It needs 32 bits, like the coordinates.
constexpr int32_t FAR = 400000;

// A fresh world: the result block zeroed, the goals' queries answered by
// the kit's defaults, nations A and B on sides 0 and 1.
struct World {
  // The order of these members matters: the goal world is built on the synthetic flight, so that
  // comes first. Destruction runs backwards, so the recorder goes first, while the memory is still
  // there.
  kit::SynthFlight f;
  kit::GoalWorld w{f};
  kit::SeamRecorder rec;
  World() {
    // Both ends are included. The counter has 16 bits, so the loop ends only because the last
    // address is below 0xFFFF.
    for (uint16_t a = KV_RESULT_BLOCK_FIRST; a <= KV_RESULT_BLOCK_LAST; ++a) ds_wr8(a, 0);
    // The defaults go in before the test's own answers. A test that needs another answer calls
    // rec.result or rec.on after building the world.
    kit::goal_seam_defaults(rec);
    // Places carry a nation and no side, so this mapping is what makes a place friend or foe to
    // side 0.
    kit::GoalWorld::nation_side(NATION_A, 0);
    kit::GoalWorld::nation_side(NATION_B, 1);
  }
};

// Each test gets a new fixture, but cases looped inside one TEST_F share its world, and flights,
// planes and flags pile up from case to case. Tables whose cases must not affect each other build
// a World per case instead.
struct Goals : ::testing::Test {
  World world;
  // These two references and the flights below use the world in their initialisers, so they have
  // to stay declared after it.
  kit::GoalWorld& w = world.w;
  kit::SeamRecorder& rec = world.rec;
  uint16_t own = w.flight({.side = 0});
  uint16_t enemy = w.flight({.side = 1});
  uint16_t me = 0;
  // The player's plane, in its own flight, at x.
  uint16_t player(int32_t x = 0, uint8_t side = 0) {
    // Each call adds one more plane and makes that one the player; earlier ones stay in the
    // flight. The altitude of 5000 is well over the 1200 at which crash_imminent can answer yes.
    me = w.plane(side == 0 ? own : enemy, {.side = side, .x = x, .alt = 5000});
    w.player(me);
    return me;
  }
  uint16_t foe(int32_t x, uint8_t b27 = 0) {
    kit::GoalObj o{.side = 1, .x = x, .alt = 5000};
    // status[0] is the byte at +26 of the record, so index 1 is +27, index 2 is +28 and so on up
    // to index 5 at +31. Bit 7 of +27 means the plane has no guns.
    o.status[1] = b27;
    return w.plane(enemy, o);
  }
  void phase(uint16_t p) {
    // goal_update moves the phase on by itself, so a test that wants the same phase twice has to
    // write it again before each call.
    ds_wr16(KV_GOAL_PHASE, p);
    goal_update();
  }
};

// The byte is given as its offset in the record (26 and up), unlike the status array of GoalObj,
// which counts from 0.
uint8_t st(uint16_t obj, int byte) { return kit::GoalWorld::status(obj, byte); }
bool has(uint16_t obj, int byte, uint8_t bit) { return (st(obj, byte) & bit) != 0; }

// A plane is about to crash: low, nose down and fast.
void crashing(kit::GoalObj& o) {
  // All three values pass the limits that the CrashImminent test pins down: altitude at most 1200,
  // pitch at most -1821, speed word above 1200. One value short of its limit would make the plane
  // fly on.
  o.alt = 1000;
  o.pitch = -2000;
  o.w148 = 1300;
}

}  // namespace

TEST(GoalsTable, Phase0PutsSide1OutsideOnEqualCounts) {
  // The player crashes but can reach home: as the outer plane it is set
  // clear of combat, as an inner plane the crash clears the bit.
  for (const uint8_t side : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(side);
    World x;
    kit::GoalWorld& w2 = x.w;
    // One plane on each side makes the counts equal, so which side is taken as the outer one is
    // decided by the tie rule alone.
    const uint16_t a = w2.flight({.side = side}), b = w2.flight({.side = static_cast<uint8_t>(1 - side)});
    kit::GoalObj o{.side = side};
    crashing(o);
    const uint16_t p = w2.plane(a, o);
    w2.player(p);
    // The enemy is out of reach, so no contact can clear the bit and the crash alone decides.
    w2.plane(b, {.side = static_cast<uint8_t>(1 - side), .x = FAR, .alt = 5000});
    // The lists are taken from the planes present at this moment. A plane added later is not
    // measured, so this call follows the last plane.
    w2.side_lists();
    ds_wr16(KV_GOAL_PHASE, 0);
    goal_update();
    // Bit 7 of +28 is the clear of combat bit. The player on side 1 gets it in spite of the crash;
    // on side 0 the crash takes it away.
    EXPECT_EQ(has(p, 28, B7), side == 1);
    EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), 1);
  }
}

TEST(GoalsTable, Phase0ClearOfCombatOfTheSmallerSide) {
  struct Case {
    const char* name;
    int32_t foe_x;
    uint8_t foe27;  // +27 of the near enemy
    bool crash, is_down;
    // Expected afterwards: clear is bit 7 of +28, engaged is bit 6 of +28 and close is bit 0 of
    // +31.
    bool clear, engaged, close;
  };
  // At 10000 the enemy is near enough to engage the plane, unless bit 7 of its +27 says it has no
  // guns; then the plane stays clear as if alone. Crashing or being down takes the clear bit away
  // without any enemy near.
  const Case cases[] = {
      {"free", FAR, 0x00, false, false, true, false, false},
      {"near armed enemy", 10000, 0x00, false, false, false, true, true},
      {"near unarmed enemy", 10000, B7, false, false, true, false, false},
      {"crashing", FAR, 0x00, true, false, false, false, false},
      {"down", FAR, 0x00, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    const uint16_t a = w2.flight({.side = 0}), b = w2.flight({.side = 1});
    kit::GoalObj o{.side = 0, .alt = 5000};
    // This overwrites the altitude of 5000 given above with 1000, so it has to come after the
    // object is set up.
    if (c.crash) crashing(o);
    if (c.is_down) o.status[0] = B6;
    const uint16_t plane = w2.plane(a, o);
    // The player makes side 1 the larger one, two planes against one. It stands at 800000, so it
    // cannot be the enemy that engages the plane under test.
    const uint16_t p = w2.plane(b, {.side = 1, .x = 2 * FAR, .alt = 5000});
    w2.player(p);
    kit::GoalObj e{.side = 1, .x = c.foe_x, .alt = 5000};
    e.status[1] = c.foe27;
    w2.plane(b, e);
    w2.side_lists();
    ds_wr16(KV_GOAL_PHASE, 0);
    goal_update();
    EXPECT_EQ(has(plane, 28, B7), c.clear);
    EXPECT_EQ(has(plane, 28, B6), c.engaged);
    EXPECT_EQ(has(plane, 31, B0), c.close);
  }
}

// The flag goes on at 7999 and off at 30001, and in between it keeps its value: 25000 reads 1 on
// the way out and 0 on the way back. Contact_any follows it here because the world has no ships or
// places.
TEST_F(Goals, ContactAirHysteresisAndTheWorldDetail) {
  player(0);
  const uint16_t e = foe(7000);
  w.side_lists();
  // This answer is passed on as the argument of world_detail_apply, which is why the log below
  // reads 5.
  rec.result("slider_value", 5);
  const struct {
    int32_t x;
    uint8_t air;
  } steps[] = {{7000, 1}, {25000, 1}, {30000, 1}, {30001, 0}, {25000, 0}, {7999, 1}, {8000, 1}};
  for (const auto& s : steps) {
    // Only the position changes, so the lists built above stay good for all the steps.
    kit::GoalWorld::position(e, s.x, 0, 5000);
    phase(0);
    EXPECT_EQ(ds_rd8(KV_CONTACT_AIR), s.air) << s.x;
    EXPECT_EQ(ds_rd8(KV_CONTACT_ANY), s.air) << s.x;
  }
  // Three changes of contact_any, each one call.
  EXPECT_EQ(rec.of("world_detail_apply"), (std::vector<std::string>(3, "world_detail_apply 5")));
  // The slider is read only when the flag changes (0 to 1 at 7000, 1 to 0 at 30001, 0 to 1 at
  // 7999), not on each of the seven calls.
  EXPECT_EQ(rec.of("slider_value"), (std::vector<std::string>(3, "slider_value 1")));
}

// The flags start opposite to what the distances would give: off with pairs 100 apart, on with
// pairs 400000 apart. If a pair without the player were measured for contact, the flag would flip
// and the test would fail.
TEST(GoalsTable, NoDistanceMeasuredLeavesTheContactFlags) {
  for (const uint8_t v : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(v);
    // Pairs near (v = 0) or far (v = 1), none with the player.
    const int32_t d = v == 0 ? 100 : FAR;
    World x;
    kit::GoalWorld& w2 = x.w;
    kit::SeamRecorder& r2 = x.rec;
    for (uint16_t flag : {KV_CONTACT_AIR, KV_CONTACT_SHIPS, KV_CONTACT_PLACES}) ds_wr8(flag, v);
    ds_wr8(KV_CONTACT_ANY, v);
    const uint16_t a = w2.flight({.side = 0}), b = w2.flight({.side = 1}), s = w2.flight({.kind = 1, .side = 0});
    w2.plane(a, {.side = 0});
    w2.plane(b, {.side = 1, .x = d});
    w2.ship(s, {.side = 0, .x = 2 * d});
    w2.place({.nation = NATION_A, .x = d + 50});
    w2.side_lists();
    w2.player(w2.plane(a, {.side = 0, .x = -FAR}));  // after the lists: never measured
    // All four phases run, so no later phase may touch a flag that an earlier one left alone.
    for (uint16_t p = 0; p < 4; ++p) {
      ds_wr16(KV_GOAL_PHASE, p);
      goal_update();
    }
    for (uint16_t flag : {KV_CONTACT_AIR, KV_CONTACT_SHIPS, KV_CONTACT_PLACES}) EXPECT_EQ(ds_rd8(flag), v) << flag;
    EXPECT_TRUE(r2.of("world_detail_apply").empty());
  }
}

// Nothing here writes the phase, so the first call runs phase 0 and leaves 1, and the fourth runs
// phase 3 and wraps to 0. A finished flight stays finished on the fifth call.
TEST_F(Goals, OnePhasePerCallAndTheFlightPassLast) {
  player(0);
  const uint16_t empty = w.flight({});
  w.side_lists();
  const uint16_t expect[] = {1, 2, 3, 0, 1};
  for (int i = 0; i < 5; ++i) {
    goal_update();
    EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), expect[i]);
    // The empty flight is finished by the flight pass, the fourth call.
    EXPECT_EQ((ds_rd8(static_cast<uint16_t>(empty + FLT_FLAGS)) & B2) != 0, i >= 3) << i;
  }
}

TEST(GoalsTable, Phase3FinishesFlights) {
  // The bytes go to +26 and +27 of the member. In +27, bit 7 alone makes it spent, while bit 6
  // beside it means it still carries stores.
  struct M {
    bool is_player;
    uint8_t b26, b27;
  };
  struct Case {
    const char* name;
    uint8_t kind;
    std::vector<M> members;
    bool finished;
  };
  // Among the members still flying, apart from the player, half spent is enough: one of two
  // finishes the flight, one of three does not, two of three do. A spent member that is down is
  // left out, which leaves none of one spent. Bit 3 of the player's +26 finishes the flight
  // whatever the others do.
  const Case cases[] = {
      {"only the player lives", 0, {{true, 0, 0}, {false, B0, 0}}, true},
      {"the player's bit 3", 0, {{true, B3, 0}, {false, 0, 0}, {false, 0, 0}}, true},
      {"one of three spent", 0, {{false, 0, B7}, {false, 0, 0}, {false, 0, 0}}, false},
      {"two of three spent", 0, {{false, 0, B7}, {false, 0, B7}, {false, 0, 0}}, true},
      {"one of two spent", 0, {{false, 0, B7}, {false, 0, 0}}, true},
      {"stores keep it fighting", 0, {{false, 0, B7 | B6}}, false},
      {"down members do not count", 0, {{false, B6, B7}, {false, 0, 0}}, false},
      {"no members", 0, {}, true},
      {"a ship group is never finished here", 1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    const uint16_t fl = w2.flight({.kind = c.kind});
    bool placed = false;
    for (const M& m : c.members) {
      kit::GoalObj o;
      o.status[0] = m.b26;
      o.status[1] = m.b27;
      const uint16_t p = w2.plane(fl, o);
      if (m.is_player) {
        w2.player(p);
        placed = true;
      }
    }
    // With no player among the case's members one is put alone in another flight, where it cannot
    // change the count being tested.
    if (!placed) w2.player(w2.plane(w2.flight({}), {}));
    ds_wr16(KV_GOAL_PHASE, 3);
    goal_update();
    EXPECT_EQ((ds_rd8(static_cast<uint16_t>(fl + FLT_FLAGS)) & B2) != 0, c.finished);
    EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), 0);
  }
}

TEST(GoalsTable, PlacesPhase) {
  struct Case {
    const char* name;
    uint8_t kind, flags;
    int32_t foe_x;
    uint8_t foe27;
    bool ordnance, targets_it, foe_finished;
    // On a scale where 1024 is wholly destroyed. At 1024 a quiet place no longer gets its safe
    // bit, at 1023 it still does.
    int16_t ratio;
    // The whole flag byte is compared, so a stale bit left behind fails the case: 0x0B has to
    // become exactly 0x02 when the place is quiet.
    uint8_t after;
  };
  // An armed enemy at 24999 gives 0x09, while one at 25000 that has other targets leaves the place
  // safe, 0x02. Against a place either guns or ordnance arm a plane, so bit 7 of +27 matters only
  // when has_ordnance says no. A far enemy whose flight targets the place gives 0x01 alone, until
  // that enemy is finished.
  const Case cases[] = {
      {"kind 0Dh keeps its flags", 0x0D, 0x0B, 1000, 0, true, false, false, 0, 0x0B},
      {"quiet: safe", 5, 0x0B, FAR, 0, false, false, false, 0, 0x02},
      {"quiet but destroyed: not safe", 5, 0x00, FAR, 0, false, false, false, 1024, 0x00},
      {"quiet, ratio 1023: safe", 5, 0x00, FAR, 0, false, false, false, 1023, 0x02},
      {"armed enemy near", 5, 0x00, 24999, B7, true, false, false, 0, 0x09},
      {"guns only, near", 5, 0x00, 10000, 0, false, false, false, 0, 0x09},
      {"unarmed enemy near", 5, 0x00, 10000, B7, false, false, false, 0, 0x02},
      {"far enemy that targets it", 5, 0x00, FAR, 0, false, true, false, 0, 0x01},
      {"far enemy that targets it, finished", 5, 0x00, FAR, 0, false, true, true, 0, 0x02},
      {"far enemy that does not", 5, 0x00, 25000, 0, false, false, false, 0, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    kit::SeamRecorder& r2 = x.rec;
    const uint16_t pl = w2.place({.kind = c.kind, .nation = NATION_A, .flags = c.flags});
    const uint16_t b = w2.flight({.side = 1});
    kit::GoalObj e{.side = 1, .x = c.foe_x};
    e.status[1] = c.foe27;
    // Bit 2 of +29 marks the plane as finished; its flight's targets then no longer count against
    // the place.
    if (c.foe_finished) e.status[3] = B2;
    const uint16_t m = w2.plane(b, e);
    if (c.targets_it) kit::GoalWorld::targets(b, 1, {pl});
    // A side-0 player far away, so that the place is measured against side 1 only.
    w2.player(w2.plane(w2.flight({}), {.side = 0, .x = -FAR}));
    w2.side_lists();
    // The query answers yes for the planes in this list, so an empty list leaves the enemy without
    // ordnance.
    kit::answer_for(r2, "has_ordnance", c.ordnance ? std::vector<uint16_t>{m} : std::vector<uint16_t>{});
    r2.result("place_damage_ratio", c.ratio);
    ds_wr16(KV_GOAL_PHASE, 2);
    goal_update();
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(pl + PLACE_FLAGS)), c.after);
  }
}

TEST_F(Goals, ContactPlacesFromThePlayer) {
  // The player is on side 1 because a place of side 0 is measured against the planes of the other
  // side. Both are at altitude 5000, so the distance is just x, 31999.
  player(0, 1);
  w.place({.kind = 1, .nation = NATION_A, .x = 31999, .alt = 5000});
  w.side_lists();
  phase(2);
  EXPECT_EQ(ds_rd8(KV_CONTACT_PLACES), 1);
  EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), 3);
}

TEST(GoalsTable, ShipsPhase) {
  struct Case {
    const char* name;
    int32_t foe_x;
    uint8_t ship27, foe27, foe29;
    bool targets_it;
    uint8_t b28, b29, b31;  // the ship's bits 6, 0 and 0 after
  };
  // The engaged bit and the safe bit exclude each other: with an armed plane near, or a far one
  // that targets the ship and is not finished, the ship is engaged; otherwise it is safe. A gone
  // ship (bit 1 of +27) gets neither. The close bit in +31 needs the enemy to be near.
  const Case cases[] = {
      {"armed plane near", 20000, 0, 0, 0, false, B6, 0, B0},
      {"unarmed plane near", 20000, 0, B7, 0, false, 0, B0, 0},
      {"far plane, not its target", FAR, 0, 0, 0, false, 0, B0, 0},
      {"far plane that targets it", FAR, 0, 0, 0, true, B6, 0, 0},
      {"far plane that targets it but finished", FAR, 0, 0, B2, true, 0, B0, 0},
      {"gone ship is never safe", FAR, B1, 0, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    const uint16_t g = w2.flight({.kind = 1, .side = 0}), b = w2.flight({.side = 1});
    kit::GoalObj s{.side = 0};
    s.status[1] = c.ship27;
    s.status[2] = B6;  // stale bits are cleared first
    s.status[3] = B0;
    s.status[5] = B0;
    const uint16_t ship = w2.ship(g, s);
    kit::GoalObj e{.side = 1, .x = c.foe_x};
    e.status[1] = c.foe27;
    e.status[3] = c.foe29;
    w2.plane(b, e);
    // Kind 2 lists ships, where the places test uses kind 1.
    if (c.targets_it) kit::GoalWorld::targets(b, 2, {ship});
    w2.player(w2.plane(w2.flight({}), {.side = 0, .x = -FAR}));
    w2.side_lists();
    ds_wr16(KV_GOAL_PHASE, 1);
    goal_update();
    EXPECT_EQ(st(ship, 28) & B6, c.b28);
    EXPECT_EQ(st(ship, 29) & B0, c.b29);
    EXPECT_EQ(st(ship, 31) & B0, c.b31);
    EXPECT_EQ(ds_rd16(KV_GOAL_PHASE), 2);
  }
}

TEST_F(Goals, ContactShipsFromThePlayer) {
  player(0, 1);
  // Equal altitudes again make the distance exactly 19999, shorter than the 31999 at which a place
  // already counts as contact.
  w.ship(w.flight({.kind = 1, .side = 0}), {.side = 0, .x = 19999, .alt = 5000});
  w.side_lists();
  phase(1);
  EXPECT_EQ(ds_rd8(KV_CONTACT_SHIPS), 1);
}

// mark_contact marks A on account of B, and the distance comes in as a flag worked out by the
// caller. No positions are therefore needed, and only A's bytes are looked at.
TEST(GoalsTable, MarkContact) {
  struct Case {
    const char* name;
    bool a_is_player;
    uint8_t carrier, home;
    int16_t near;
    uint8_t b26, b27, b29, a_task;
    bool b_targets_a, b_targets_a_target;
    // The first is the engaged bit, the second the close bit. A far B can cause the first but not
    // the second.
    uint8_t a28, a31;  // A's +28 bit 6 and +31 bit 0 after
  };
  // Near, B has to be up and have guns. Far, it has to be unfinished and its flight has to target
  // A, or share a target with A when A's task is 3. Either landing flag keeps the close bit from
  // the player, and from no other plane.
  const Case cases[] = {
      {"near armed", false, 0, 0, 1, 0, 0, 0, 0, false, false, B6, B0},
      {"the player", true, 0, 0, 1, 0, 0, 0, 0, false, false, B6, B0},
      {"the player on a carrier", true, 1, 0, 1, 0, 0, 0, 0, false, false, B6, 0},
      {"the player landed at home", true, 0, 1, 1, 0, 0, 0, 0, false, false, B6, 0},
      {"another plane after the player landed", false, 1, 1, 1, 0, 0, 0, 0, false, false, B6, B0},
      {"B down", false, 0, 0, 1, B6, 0, 0, 0, false, false, 0, 0},
      {"B without guns", false, 0, 0, 1, 0, B7, 0, 0, false, false, 0, 0},
      {"far, B's flight targets A", false, 0, 0, 0, 0, 0, 0, 0, true, false, B6, 0},
      {"far, B finished", false, 0, 0, 0, 0, 0, B2, 0, true, false, 0, 0},
      {"far, attacking the same target", false, 0, 0, 0, 0, 0, 0, 3, false, true, B6, 0},
      {"far, same target but not task 3", false, 0, 0, 0, 0, 0, 0, 4, false, true, 0, 0},
      {"far, nothing", false, 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    const uint16_t af = w2.flight({.task = c.a_task}), bf = w2.flight({.side = 1});
    const uint16_t a = w2.plane(af, {});
    kit::GoalObj bo{.side = 1};
    bo.status[0] = c.b26;
    bo.status[1] = c.b27;
    bo.status[3] = c.b29;
    const uint16_t b = w2.plane(bf, bo);
    const uint16_t ship = w2.ship(w2.flight({.kind = 1}), {});
    // A's flight has the ship as its target in every case, so the rows for task 3 and task 4
    // differ in nothing but the task.
    kit::GoalWorld::targets(af, 2, {ship});
    if (c.b_targets_a) kit::GoalWorld::targets(bf, 3, {a});
    if (c.b_targets_a_target) kit::GoalWorld::targets(bf, 2, {ship});
    // When A is not the player, a third plane is, so that the landing flags have a player to
    // belong to.
    w2.player(c.a_is_player ? a : w2.plane(w2.flight({}), {}));
    ds_wr8(KV_CARRIER_LANDING, c.carrier);
    ds_wr8(KV_HOME_LANDING, c.home);
    mark_contact(a, b, c.near);
    EXPECT_EQ(st(a, 28) & B6, c.a28);
    EXPECT_EQ(st(a, 31) & B0, c.a31);
  }
}

TEST(GoalsTable, StatusPrefix) {
  struct Case {
    const char* name;
    bool is_player, reach_home;
    int16_t damage;
    uint8_t b29;  // reached before
    int32_t target_x;
    bool go_home, reached, left;
  };
  // Damage of 819 sends any plane home; being out of range does so for the player alone. A target
  // at 50000 or nearer sets the reached bit. Once that is set, the plane counts as having left
  // only beyond 150000, so between the two limits nothing changes.
  const Case cases[] = {
      {"damage 818", false, true, 818, 0, FAR, false, false, false},
      {"damage 819", false, true, 819, 0, FAR, true, false, false},
      {"the player out of range", true, false, 0, 0, FAR, true, false, false},
      {"the player in range, damage 819", true, true, 819, 0, FAR, true, false, false},
      {"others ignore the range", false, false, 0, 0, FAR, false, false, false},
      {"target within 50000", false, true, 0, 0, 50000, false, true, false},
      {"target beyond 50000", false, true, 0, 0, 50001, false, false, false},
      {"reached, target within 150000", false, true, 0, B7, 150000, false, true, false},
      {"reached, target beyond 150000", false, true, 0, B7, 150001, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    kit::SeamRecorder& r2 = x.rec;
    r2.result("can_reach_home", c.reach_home ? 1 : 0);
    const uint16_t fl = w2.flight({});
    kit::GoalObj o{.damage = c.damage};
    // Old contact bits are planted here and in +31 below, to show that status_prefix clears both
    // before the phases mark contacts anew.
    o.status[2] = B6;
    o.status[3] = c.b29;
    o.status[5] = B0;
    const uint16_t p = w2.plane(fl, o);
    const uint16_t t = w2.ship(w2.flight({.kind = 1}), {.x = c.target_x});
    kit::GoalWorld::targets(fl, 2, {t});
    w2.player(c.is_player ? p : w2.plane(w2.flight({}), {}));
    status_prefix(p);
    EXPECT_EQ(has(p, 28, B5), c.go_home);
    EXPECT_EQ(has(p, 29, B7), c.reached);
    EXPECT_EQ(has(p, 30, B0), c.left);
    EXPECT_EQ(st(p, 28) & B6, 0);
    EXPECT_EQ(st(p, 31) & B0, 0);
  }
}

// The kind given with a target list says what the list holds: 0 flights, 1 places, 2 ships, 3
// single objects. Setting a new list replaces the old one, so each block below also checks that
// the former target no longer matches.
TEST_F(Goals, TargetsAndNearTargetsByKind) {
  player();
  const uint16_t shooter = w.plane(enemy, {.side = 1});
  const uint16_t tf = w.flight({});
  // The nearest member decides for a flight: m2 at 30000 is within a limit of 30000 but not of
  // 29999, however far away the others are.
  const uint16_t m1 = w.plane(tf, {.x = 60000}), m2 = w.plane(tf, {.x = 30000});
  const uint16_t pl = w.place({.x = 20000});
  const uint16_t other = w.plane(tf, {.x = FAR});
  kit::GoalWorld::position(other, FAR, 0, 0);
  kit::GoalWorld::targets(enemy, 0, {tf});
  // A listed flight matches both by its own record and by each plane in it.
  EXPECT_EQ(targets(enemy, tf), 1);
  EXPECT_EQ(targets(enemy, m2), 1);
  EXPECT_EQ(targets(enemy, pl), 0);
  EXPECT_EQ(near_targets(shooter, 30000), 1);
  EXPECT_EQ(near_targets(shooter, 29999), 0);
  kit::GoalWorld::targets(enemy, 1, {pl});
  EXPECT_EQ(targets(enemy, pl), 1);
  EXPECT_EQ(targets(enemy, m1), 0);
  EXPECT_EQ(near_targets(shooter, 20000), 1);
  EXPECT_EQ(near_targets(shooter, 19999), 0);
  kit::GoalWorld::targets(enemy, 3, {m1});
  EXPECT_EQ(targets(enemy, m1), 1);
  EXPECT_EQ(targets(enemy, m2), 0);
  // Now only m1 is listed, so its 60000 is what counts and the nearer m2 is of no help.
  EXPECT_EQ(near_targets(shooter, 60000), 1);
  // Kind 4 is no target kind: the object in the list is ignored, and even the limit of 400000
  // finds nothing.
  kit::GoalWorld::targets(enemy, 4, {m1});
  EXPECT_EQ(targets(enemy, m1), 0);
  EXPECT_EQ(near_targets(shooter, FAR), 0);
}

TEST_F(Goals, CrashImminent) {
  struct Case {
    int32_t alt;
    int16_t pitch, w148;
    int16_t crash;
  };
  // The first row sits on all three limits and the next three each miss one of them by 1. A
  // negative altitude still counts as low. The last row shows that the speed word is signed: read
  // as unsigned, -2000 would be 63536 and pass.
  const Case cases[] = {{1200, -1821, 1201, 1},   {1201, -1821, 1201, 0}, {1200, -1820, 1201, 0},
                        {1200, -1821, 1200, 0},   {-50, -30000, 32000, 1}, {0, -1821, -2000, 0}};
  const uint16_t p = w.plane(own, {});
  for (const Case& c : cases) {
    kit::GoalWorld::position(p, 0, 0, c.alt);
    ds_wr16(static_cast<uint16_t>(p + 16), static_cast<uint16_t>(c.pitch));
    ds_wr16(static_cast<uint16_t>(p + 148), static_cast<uint16_t>(c.w148));
    EXPECT_EQ(crash_imminent(p), c.crash) << c.alt << " " << c.pitch << " " << c.w148;
  }
}

TEST_F(Goals, ShipHitFlagsByClass) {
  struct Case {
    uint8_t cls;
    bool targeted;
    uint8_t hit, c1, c034;
  };
  // Classes 0, 3 and 4 share one flag, class 1 has its own, and class 2 raises just the general
  // one. An untargeted ship raises none, whatever its class.
  const Case cases[] = {{1, true, 1, 1, 0}, {0, true, 1, 0, 1}, {3, true, 1, 0, 1}, {4, true, 1, 0, 1},
                        {2, true, 1, 0, 0}, {1, false, 0, 0, 0}};
  player();
  w.ship_type(7, 2, 0, 100);
  const uint16_t ship = w.ship(w.flight({.kind = 1, .side = 1}), {.side = 1, .type = 7});
  const uint16_t decoy = w.ship(w.flight({.kind = 1, .side = 1}), {.side = 1, .type = 7});
  for (const Case& c : cases) {
    // Cleared for every case because the world is shared, so a flag raised by the row before would
    // otherwise show up in this one.
    for (uint16_t a : {KV_TGT_SHIP_HIT, KV_TGT_SHIP_HIT_C1, KV_TGT_SHIP_HIT_C034}) ds_wr8(a, 0);
    w.ship_type(7, 2, c.cls, 100);
    // Without the hit the flight still has a ship target, of the same type and class. The test
    // thus fails if the class were looked up without asking whether this very ship is targeted.
    kit::GoalWorld::targets(own, 2, {c.targeted ? ship : decoy});
    ship_hit_flags(ship);
    EXPECT_EQ(ds_rd8(KV_TGT_SHIP_HIT), c.hit) << int{c.cls};
    EXPECT_EQ(ds_rd8(KV_TGT_SHIP_HIT_C1), c.c1) << int{c.cls};
    EXPECT_EQ(ds_rd8(KV_TGT_SHIP_HIT_C034), c.c034) << int{c.cls};
  }
}

// ---- Objectives ---------------------------------------------------------------

struct ObjCtx {
  // References into the case's own World, which outlives the setup call. The flight is the one
  // whose task is asked about, and the plane is its member.
  kit::GoalWorld& w;
  kit::SeamRecorder& rec;
  uint16_t flight, plane;
};

TEST(GoalsTable, ObjectiveDoneByTask) {
  using Setup = std::function<void(ObjCtx&)>;
  // The helpers return a setup that runs later, once the case's world exists. They capture by
  // value because their arguments are gone by then.
  auto bits = [](int byte, uint8_t b) { return [=](ObjCtx& c) { kit::GoalWorld::set_status(c.plane, byte, b); }; };
  auto ship_group = [](std::vector<std::array<uint8_t, 2>> ships) {  // +27, +29 of each ship
    return [=](ObjCtx& c) {
      const uint16_t g = c.w.flight({.kind = 1});
      for (const auto& s : ships) {
        kit::GoalObj o;
        o.status[1] = s[0];
        o.status[3] = s[1];
        c.w.ship(g, o);
      }
      // Ship groups are flights too, of kind 1, so they are listed as flights with kind 0 and not
      // with kind 2, which names single ships.
      kit::GoalWorld::targets(c.flight, 0, {g});
    };
  };
  auto place = [](uint8_t flags, int16_t ratio) {
    return [=](ObjCtx& c) {
      kit::GoalWorld::targets(c.flight, 1, {c.w.place({.flags = flags})});
      // The ratio is the answer for any place asked about, which will do because each such case
      // has just one.
      c.rec.result("place_damage_ratio", ratio);
    };
  };
  auto ship = [](uint8_t b27, uint8_t b29) {
    return [=](ObjCtx& c) {
      kit::GoalObj o;
      o.status[1] = b27;
      o.status[3] = b29;
      kit::GoalWorld::targets(c.flight, 2, {c.w.ship(c.w.flight({.kind = 1}), o)});
    };
  };
  // The same target kind as a ship group, but with planes in it. Task 5 takes no notice of such a
  // flight even when every plane is finished and clear, while task 6 is about nothing else.
  auto cover = [](std::vector<std::array<uint8_t, 2>> planes) {  // +28, +29 of each member
    return [=](ObjCtx& c) {
      const uint16_t g = c.w.flight({});
      for (const auto& p : planes) {
        kit::GoalObj o;
        o.status[2] = p[0];
        o.status[3] = p[1];
        c.w.plane(g, o);
      }
      kit::GoalWorld::targets(c.flight, 0, {g});
    };
  };
  auto down_target = [](ObjCtx& c) {
    kit::GoalObj o;
    // Bit 0 of +26 is enough for a target to count as destroyed.
    o.status[0] = B0;
    kit::GoalWorld::targets(c.flight, 3, {c.w.plane(c.w.flight({.side = 1}), o)});
  };
  // A target still flying keeps the destroyed rule of tasks 3 and 4 from answering, so the result
  // depends on the bit the case adds.
  auto live_target = [](ObjCtx& c) { kit::GoalWorld::targets(c.flight, 3, {c.w.plane(c.w.flight({.side = 1}), {})}); };
  struct Case {
    const char* name;
    uint8_t task;
    Setup setup;
    bool done;
  };
  // A ship group is done when all its ships are safe or all are gone; one of each is not enough.
  // Task 6 wants both bits in every member, so an empty flight passes. Task 2 looks at bit 0 of
  // +26 and does not accept bit 6 alone.
  const Case cases[] = {
      {"0: going home", 0, bits(28, B5), true},
      {"0: not", 0, [](ObjCtx&) {}, false},
      {"1: route ended", 1, [](ObjCtx& c) { c.rec.result("wp_current_pos", 0); }, true},
      {"1: a waypoint ahead", 1, [](ObjCtx&) {}, false},
      {"2: bit 0", 2, bits(26, B0), true},
      {"2: bit 6 alone", 2, bits(26, B6), false},
      {"3: targets destroyed", 3, down_target, true},
      {"3: attack completed", 3, [=](ObjCtx& c) { live_target(c); bits(27, B5)(c); }, true},
      {"3: nothing left to fight with", 3, [=](ObjCtx& c) { live_target(c); bits(27, B7)(c); }, true},
      {"3: rockets left", 3,
       [=](ObjCtx& c) {
         live_target(c);
         bits(27, B7)(c);
         // Bit 7 of +27 alone would end the attack, as in the row above; two rockets are still
         // something to fight with, so the objective stays open.
         c.rec.result("rockets_left", 2);
       },
       false},
      {"3: guns", 3, live_target, false},
      {"4: targets destroyed", 4, down_target, true},
      {"4: left the area", 4, [=](ObjCtx& c) { live_target(c); bits(30, B0)(c); }, true},
      {"4: no guns", 4, [=](ObjCtx& c) { live_target(c); bits(27, B7)(c); }, true},
      {"4: not", 4, live_target, false},
      {"5: ship group all safe", 5, ship_group({{0, B0}, {0, B0}}), true},
      {"5: ship group all gone", 5, ship_group({{B1, 0}, {B1, 0}}), true},
      {"5: ship group one safe one gone", 5, ship_group({{0, B0}, {B1, 0}}), false},
      {"5: a plane flight", 5, cover({{B7, B2}}), false},
      {"5: place safe", 5, place(B1, 0), true},
      {"5: place destroyed", 5, place(0, 1024), true},
      {"5: place almost destroyed", 5, place(0, 1023), false},
      {"5: ship safe", 5, ship(0, B0), true},
      {"5: ship gone", 5, ship(B1, 0), true},
      {"5: ship neither", 5, ship(0, 0), false},
      {"5: objects", 5, down_target, false},
      {"6: all finished and clear", 6, cover({{B7, B2}, {B7, B2}}), true},
      {"6: one not clear", 6, cover({{B7, B2}, {0, B2}}), false},
      {"6: one not finished", 6, cover({{B7, B2}, {B7, 0}}), false},
      {"6: no members", 6, cover({}), true},
      {"7: no such task", 7, bits(28, B5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    kit::SeamRecorder& r2 = x.rec;
    const uint16_t fl = w2.flight({.task = c.task});
    const uint16_t p = w2.plane(fl, {});
    // The player is kept out of the flight, so the rules are tested on an ordinary plane.
    w2.player(w2.plane(w2.flight({}), {}));
    ObjCtx ctx{w2, r2, fl, p};
    c.setup(ctx);
    EXPECT_EQ(objective_done(p) != 0, c.done);
    if (c.task == 1) {
      // The route position is handed over as an address, 22 bytes into the flight record.
      EXPECT_EQ(r2.of("wp_current_pos"), (std::vector<std::string>{"wp_current_pos " + std::to_string(fl + 22)}));
    }
  }
}

TEST(GoalsTable, UpdateDone) {
  struct Case {
    // Listed as +29, +28, +26, not in record order. In +29, bit 1 says the objective is done and
    // bit 2 that the plane is finished.
    uint8_t b29, b28, b26;
    bool objective;
    uint8_t after;
  };
  // A done objective also finishes the plane, giving 0x06. Going home (bit 5 of +28) or bit 0 of
  // +26 finishes it without the objective, giving 0x04. Bits already set are kept: 0x02 gains bit
  // 2 even though the objective now answers no.
  const Case cases[] = {
      {0, 0, 0, true, B1 | B2},  {0, 0, 0, false, 0},     {0, B5, 0, false, B2}, {0, 0, B0, false, B2},
      {0, 0, B6, false, 0},      {B1, 0, 0, false, B1 | B2}, {B2, 0, 0, true, B1 | B2},
  };
  for (const Case& c : cases) {
    World x;
    kit::GoalWorld& w2 = x.w;
    kit::SeamRecorder& r2 = x.rec;
    // Task 1: the objective is the route's end.
    const uint16_t fl = w2.flight({.task = 1});
    kit::GoalObj o;
    o.status[0] = c.b26;
    o.status[2] = c.b28;
    o.status[3] = c.b29;
    const uint16_t p = w2.plane(fl, o);
    w2.player(w2.plane(w2.flight({}), {}));
    // Position 0 means the route has ended, so the objective is done; 1 is a waypoint still ahead.
    r2.result("wp_current_pos", c.objective ? 0 : 1);
    update_done(p);
    EXPECT_EQ(st(p, 29), c.after) << int{c.b29} << " " << int{c.b28} << " " << int{c.b26} << " " << c.objective;
  }
}

TEST_F(Goals, PlayerDoneIsSetAfterAPhaseAndKept) {
  player();
  w.side_lists();
  // The player has to be both finished (bit 2 of +29) and clear of combat (bit 7 of +28): either
  // alone leaves 0. In the last step both bits are gone and the flag still reads 1.
  const struct {
    uint8_t b29, b28, b26, done;
  } steps[] = {{0, B7, 0, 0}, {B2, 0, 0, 0}, {B2, B7, 0, 1}, {0, 0, 0, 1}};
  for (const auto& s : steps) {
    ds_wr8(static_cast<uint16_t>(me + 29), s.b29);
    ds_wr8(static_cast<uint16_t>(me + 28), s.b28);
    ds_wr8(static_cast<uint16_t>(me + 26), s.b26);
    // Phase 3 is used because phase 0 works out the clear of combat bit itself and would overwrite
    // the one planted here.
    phase(3);
    EXPECT_EQ(ds_rd8(KV_PLAYER_DONE), s.done);
  }
  // goal_update does not take the flag back, so the test has to. The +28 byte is still 0 from the
  // last step, which leaves being down as the only reason for the flag to return.
  ds_wr8(KV_PLAYER_DONE, 0);
  ds_wr8(static_cast<uint16_t>(me + 29), B2);
  ds_wr8(static_cast<uint16_t>(me + 26), B0);  // down also ends it
  phase(3);
  EXPECT_EQ(ds_rd8(KV_PLAYER_DONE), 1);
}

// ---- Goal fraction ------------------------------------------------------------

TEST(GoalsTable, GoalFractionOfObjectsAndFlights) {
  struct Case {
    const char* name;
    uint8_t kind;
    std::vector<std::array<uint8_t, 4>> objs;  // down, friendly, +28, +31
    bool own_flight, final_, player_done;
    int16_t fraction;
  };
  // A lost object counts 1024. Two objects are divided by 4 (2048 / 4 = 512, 1024 / 4 = 256),
  // three by 3 (1024 / 3 = 341), and a flight by its member count (1024 / 4 = 256). In the final
  // reckoning a friendly object that is not clear is lost too; in the player's own flight bit 0 of
  // +31 decides instead. Once the player is done, that extra rule is off.
  const Case cases[] = {
      {"one object down", 3, {{1, 0, 0, 0}}, false, false, false, 1024},
      {"two objects down: a quarter of 2048", 3, {{1, 0, 0, 0}, {1, 0, 0, 0}}, false, false, false, 512},
      {"two objects, one down", 3, {{1, 0, 0, 0}, {0, 0, 0, 0}}, false, false, false, 256},
      {"three objects, one down", 3, {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, false, false, false, 341},
      {"no objects", 3, {}, false, false, false, 0},
      {"final: friendly not clear counts", 3, {{0, 1, 0, 0}}, false, true, false, 1024},
      {"final: friendly clear does not", 3, {{0, 1, B7, 0}}, false, true, false, 0},
      {"final: enemy not clear does not", 3, {{0, 0, 0, 0}}, false, true, false, 0},
      {"final but the player done", 3, {{0, 1, 0, 0}}, false, true, true, 0},
      {"final: own flight by +31", 3, {{0, 1, 0, B0}}, true, true, false, 1024},
      {"final: own flight without +31", 3, {{0, 1, 0, 0}}, true, true, false, 0},
      {"flight: one of four down", 0, {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, false, false, false, 256},
      {"flight: all down", 0, {{1, 0, 0, 0}, {1, 0, 0, 0}}, false, false, false, 1024},
      {"flight final: friendly not clear", 0, {{0, 1, 0, 0}, {0, 0, 0, 0}}, false, true, false, 512},
      // The player is the own flight's first member, not lost: one of three.
      {"flight final: own flight by +31", 0, {{0, 1, B7, B0}, {0, 1, 0, 0}}, true, true, false, 341},
      {"no target kind", 4, {{1, 0, 0, 0}}, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World x;
    kit::GoalWorld& w2 = x.w;
    const uint16_t mine = w2.flight({});
    w2.player(w2.plane(mine, {}));
    // For single objects the own flight is the one asking; for a target flight it is the one being
    // asked about. Only one of these two lines can therefore pick the player's flight.
    const uint16_t asker = c.kind == 3 && c.own_flight ? mine : w2.flight({});
    const uint16_t tf = c.kind == 0 && c.own_flight ? mine : w2.flight({.side = 1});
    std::vector<uint16_t> objs;
    for (const auto& o : c.objs) {
      kit::GoalObj g{.side = static_cast<uint8_t>(o[1] != 0 ? 0 : 1)};
      g.status[0] = o[0] != 0 ? B6 : 0;
      g.status[2] = o[2];
      g.status[5] = o[3];
      // Single objects each get a flight of their own, so they share nothing but the list. Members
      // of a target flight all go into that flight.
      objs.push_back(w2.plane(c.kind == 3 ? w2.flight({}) : tf, g));
    }
    if (c.kind == 0)
      kit::GoalWorld::targets(asker, 0, {tf});
    else
      kit::GoalWorld::targets(asker, c.kind, objs);
    ds_wr8(KV_RESULTS_FINAL, c.final_ ? 1 : 0);
    ds_wr8(KV_PLAYER_DONE, c.player_done ? 1 : 0);
    EXPECT_EQ(goal_fraction(asker), c.fraction);
  }
}

TEST_F(Goals, GoalFractionOfAPlace) {
  struct Case {
    const char* name;
    // This is the result unless the final rule applies, with anything over 1024 cut down to 1024.
    int16_t ratio;
    bool final_, player_done, trouble, friendly, safe;
    int16_t fraction;
  };
  // At the end an own place that is not safe counts as wholly lost: 1024 in place of 100. A player
  // who is done and not in trouble is excused from that, and the ratio stands.
  const Case cases[] = {
      {"the damage ratio", 700, false, false, false, true, false, 700},
      {"at most 1024", 2000, false, false, false, false, false, 1024},
      {"final: own place not safe", 100, true, false, false, true, false, 1024},
      {"final: own place safe", 100, true, false, false, true, true, 100},
      {"final: enemy place", 100, true, false, false, false, false, 100},
      {"final, the player done and fine: excused", 100, true, true, false, true, false, 100},
      {"final, the player done but in trouble", 100, true, true, true, true, false, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player();
    // A new place for each case, so that its flags are not those an earlier case left.
    kit::GoalWorld::targets(own, 1, {w.place({.nation = c.friendly ? NATION_A : NATION_B, .flags = c.safe ? B1 : uint8_t{0}})});
    rec.result("place_damage_ratio", c.ratio);
    rec.result("plane_in_trouble", c.trouble ? 1 : 0);
    ds_wr8(KV_RESULTS_FINAL, c.final_ ? 1 : 0);
    ds_wr8(KV_PLAYER_DONE, c.player_done ? 1 : 0);
    EXPECT_EQ(goal_fraction(own), c.fraction);
  }
}

TEST_F(Goals, GoalFractionOfShipsBySumsOfShipValue) {
  player();
  // Each ship's share, as scoring's ship value would add it.
  std::map<uint16_t, std::pair<int16_t, int32_t>> share;
  // The recorder logs a call before it runs the handler, so the last log line holds this call's
  // arguments. The map is captured by reference and filled further down, before the first call.
  rec.on("ship_value", [&] {
    std::vector<int64_t> a;
    // Skips the name and the space after it, 10 + 1 characters.
    std::istringstream in(rec.log().back().substr(11));
    for (int64_t v; in >> v;) a.push_back(v);
    // An unlisted ship makes at() throw, so a call for the wrong ship cannot pass unnoticed.
    const auto& s = share.at(static_cast<uint16_t>(a[0]));
    // The third and fourth arguments are the addresses of the caller's two running sums, the value
    // in 16 bits and the destroyed part in 32. The handler adds to them and does not overwrite,
    // since one total takes several calls.
    const auto v_at = static_cast<uint16_t>(a[2]), d_at = static_cast<uint16_t>(a[3]);
    ds_wr16(v_at, static_cast<uint16_t>(ds_rd16(v_at) + s.first));
    ds_wr32(d_at, ds_rd32(d_at) + static_cast<uint32_t>(s.second));
  });
  const uint16_t g = w.flight({.kind = 1, .side = 1});
  const uint16_t s1 = w.ship(g, {.side = 1}), s2 = w.ship(g, {.side = 1}), s3 = w.ship(g, {.side = 1});
  // Each pair is the ship's value and how much of it is destroyed.
  share = {{s1, {100, 50}}, {s2, {100, 100}}, {s3, {200, 0}}};
  kit::GoalWorld::targets(own, 2, {s1, s2});
  // s1 and s2 give 50 + 100 destroyed out of 100 + 100, so 150 * 1024 / 200 = 768; s3 is not
  // listed and adds nothing.
  EXPECT_EQ(goal_fraction(own), 150 * 1024 / 200);
  const std::string side = " 0 ";  // the player's side
  for (const std::string& line : rec.of("ship_value")) EXPECT_NE(line.find(side), std::string::npos) << line;
  // The ships of listed ship groups, all of them.
  kit::GoalWorld::targets(own, 0, {g});
  // The group brings in s3, undamaged but worth 200, so the same 150 is now set against 400 and
  // the result falls to 384.
  EXPECT_EQ(goal_fraction(own), 150 * 1024 / 400);
  // More destroyed than the value is cut to 1024.
  share[s3] = {200, 1000};
  // 50 + 100 + 1000 is 1150 out of 400, which would be 2944 before the cut.
  EXPECT_EQ(goal_fraction(own), 1024);
}

// ---- The queries for real -----------------------------------------------------

TEST(GoalsReal, OneCycleWithTheRealQueries) {
  World x;
  kit::GoalWorld& w = x.w;
  // From here the recorder still logs the calls but runs the real routines behind them. The two
  // fakes come after it, so that they replace the pass through and the detail setting is left
  // alone.
  x.rec.pass_built();
  x.rec.fake("world_detail_apply");
  x.rec.fake("slider_value");
  ds_wr8(FUEL_REALISM, 0);  // the player's fuel is not used: home is in reach
  // The player, its home a place; a quiet place of its side far off.
  const uint16_t mine = w.flight({.task = 0});
  const uint16_t home = w.place({.kind = 1, .nation = NATION_A, .x = 1000});
  const uint16_t quiet = w.place({.kind = 1, .nation = NATION_A, .x = -FAR});
  kit::GoalWorld::home(mine, 0, home);
  const uint16_t me = w.plane(mine, {.side = 0, .x = 14000, .alt = 5000});
  w.player(me);
  // An enemy bomber carrying bombs (+27 bit 6) without guns, 20000 from the
  // home place and 7000 from the player; a gunless enemy without stores far off.
  const uint16_t raid = w.flight({.task = 3, .side = 1});
  kit::GoalObj bomber{.side = 1, .x = 21000, .alt = 5000};
  bomber.status[1] = B7 | B6;
  const uint16_t b = w.plane(raid, bomber);
  kit::GoalObj idle{.side = 1, .x = FAR, .alt = 5000};
  idle.status[1] = B7;
  const uint16_t e = w.plane(raid, idle);
  kit::GoalWorld::targets(raid, 1, {home});
  w.side_lists();
  // Four calls run the phases 0 to 3 once each, so planes, ships, places and flights have all been
  // through their pass when the checks start.
  for (int i = 0; i < 4; ++i) goal_update();
  // The bombs arm the bomber against the place; against the player only
  // guns count, while the player's guns engage the bomber.
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(home + PLACE_FLAGS)), 0x09);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(quiet + PLACE_FLAGS)), 0x02);
  EXPECT_EQ(kit::GoalWorld::status(me, 31) & B0, 0);
  EXPECT_EQ(kit::GoalWorld::status(b, 31) & B0, B0);
  EXPECT_EQ(kit::GoalWorld::status(me, 28) & B7, B7);
  // The bomber at 7000 is inside the range that turns air contact on.
  EXPECT_EQ(ds_rd8(KV_CONTACT_AIR), 1);
  EXPECT_EQ(ds_rd8(KV_CONTACT_ANY), 1);
  // The bomber reached its target area; one of the two enemies is spent,
  // which finishes their flight.
  EXPECT_EQ(kit::GoalWorld::status(b, 29) & B7, B7);
  EXPECT_EQ(kit::GoalWorld::status(e, 29) & B7, 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(raid + FLT_FLAGS)) & B2, B2);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(mine + FLT_FLAGS)) & B2, B2);  // only the player lives
  // Contact_any changed once in the cycle, from 0 to 1.
  EXPECT_EQ(x.rec.of("world_detail_apply").size(), 1u);
  // Proves that the real routines were reached through the table; a direct call would leave no
  // entry in the log.
  for (const char* q : {"can_reach_home", "place_damage_ratio", "has_ordnance", "plane_is_down"})
    EXPECT_FALSE(x.rec.of(q).empty()) << q;
}

}  // namespace test_flight_mission_goals
