// The brain executive: the think and act passes of one object and the
// five phases of world_ai_update, driven by logging test handlers and
// recording fakes of the routines outside the brain module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_synth.h"
#include "sim/brain_class.h"
#include "sim/brain_exec.h"
#include "sim/game_rng.h"

namespace test_sim_brain_exec {

namespace {

using kit::ev;
using Log = std::vector<std::string>;

// Record fields by their offsets.
constexpr uint16_t BRAIN = 74, TIMER = 76, FRAMES = 80, BFLAGS = 86;
// NEAR is the second byte of the dword at BITS_LAST, so writing one changes the other: 0000F00Fh
// in BITS_LAST reads as F0h in NEAR.
constexpr uint16_t ALERT = 44, ALERT_COUNT = 45, PREV_POS = 54, BITS_LAST = 66, NEAR = 67, BITS_NOW = 70;
constexpr uint16_t ROLL_IN = 172, YAW_IN = 176, CONFIG = 186, FLIGHT_POS = 188, TARGET = 215;
// The two PLAYER words are fixed addresses in the data segment; the SHIP ones are offsets into an
// object's record.
constexpr uint16_t SHIP_CD1 = 120, SHIP_CD2 = 122, PLAYER_PLANE = 0x3B09, PLAYER_FLIGHT = 0x3B07;
// Offsets into a flight's record, not an object's.
constexpr uint16_t F_TASK = 2, F_COVER = 16, F_WP_INDEX = 22, F_WP_COUNT = 24;
// What one think pass takes off a running timer in these tests: 300 becomes 44.
constexpr int32_t DT = 256;

uint16_t at(uint16_t b, uint16_t o) { return static_cast<uint16_t>(b + o); }
uint32_t timer(uint16_t o) { return ds_rd32(at(o, TIMER)); }

// Each test gets a new fixture, so planted records and the settings of the fakes do not carry over
// from one test to the next.
struct Exec : ::testing::Test {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainFakes fakes;
  // Plants a 20-byte state record filled from s and returns its offset, which is the value an
  // object's BRAIN word holds while it is in that state.
  uint16_t state(const kit::StateSpec& s) {
    const uint16_t d = f.plant(std::vector<uint8_t>(20, 0));
    kit::plant_state(d, s);
    return d;
  }
  // Enters s with the counter reset (its jitter 13, the next one 10), the
// timer then set.
  static void enter(uint16_t obj, uint16_t s, uint32_t t) {
    class_reset();
    brain_set_state(at(obj, BRAIN), s);
    // Entering a state arms the timer from its period plus jitter, so t has to be written after
    // the entry or it would be lost.
    ds_wr32(at(obj, TIMER), t);
    kit::brain_log().clear();
  }
};

// ---- Think pass -----------------------------------------------------------------

TEST_F(Exec, ThinkRules) {
  // One think pass from a known timer. The think and its re-arm come before the countdown, so a
  // re-armed timer has already lost one step when the pass ends: 1000 + 10 - 256 = 754. Bit 0 of
  // the state's flags lets a downed target force the think, and bit 6 holds the timer still.
  struct Case {
    const char* what;
    uint16_t flags;
    bool think, down;
    uint32_t timer_before;
    uint32_t steer;  // 0: no steer handler; else its result + 1
    bool think_runs;
    uint32_t timer_after;
  } cases[] = {
      {"no think handler never thinks on the timer", 0, false, false, 0, 0, false, 0},
      {"a think that keeps the state re-arms", 0, true, false, 0, 0, true, 1000 + 10 - DT},
      {"the timer runs down", 0, true, false, 300, 0, false, 300 - DT},
      {"and stops at 0", 0, true, false, 200, 0, false, 0},
      {"target down forces a handler-less re-arm", 1, false, true, 300, 0, false, 1000 + 10 - DT},
      {"target down forces the think", 1, true, true, 300, 0, true, 1000 + 10 - DT},
      {"target alive: no force", 1, true, false, 300, 0, false, 300 - DT},
      {"bit 6 stops the countdown", 0x40, true, false, 300, 0, false, 300},
      {"a nonzero steer result zeroes the timer", 0, true, false, 5000, 1 + 1, false, 0},
      {"only the low word of it counts", 0, true, false, 5000, 0x10000 + 1, false, 5000 - DT},
      {"a steer of 0", 0, true, false, 5000, 0 + 1, false, 5000 - DT},
  };
  for (const Case& c : cases) {
    kit::BrainWorld w(f, {{.kind = 0, .members = 2}});
    const uint16_t p = w.member(0, 0), enemy = w.member(0, 1);
    ds_wr16(at(p, TARGET), enemy);
    // A nonzero byte here counts as down; ZeroTargetIsTestedAt001A uses 01h for the same purpose.
    ds_wr8(at(enemy, 26), c.down ? 0x40 : 0);
    // The steer column is one more than the result, so 2 returns 1 and 10001h returns 10000h,
    // whose low word is 0 and has no effect. With 0 the subtraction would wrap, but the state then
    // gets no steer handler and the lambda is not called.
    const far_ptr think = kit::brain_handler(0), steer = kit::brain_handler(1, [&](uint16_t) { return c.steer - 1; });
    const uint16_t s = state({.period = 1000, .flags = c.flags, .steer = c.steer ? steer : 0, .think = c.think ? think : 0});
    enter(p, s, c.timer_before);
    brain_think(p, at(p, BRAIN));
    const Log& log = kit::brain_log();
    EXPECT_EQ(std::count(log.begin(), log.end(), ev("h0", p)), c.think_runs ? 1 : 0) << c.what;
    EXPECT_EQ(timer(p), c.timer_after) << c.what;
    EXPECT_EQ(ds_rd16(at(p, BRAIN)), s) << c.what;
    // The think pass leaves 1 in this word and the act pass leaves 2, whether or not the state has
    // a handler for the pass.
    EXPECT_EQ(ds_rd16(at(p, BFLAGS)), 1) << c.what;
    EXPECT_EQ(ds_rd32(at(p, FRAMES)), 1u) << c.what;
    // The target is asked about whenever flag bit 0 is set, also when it turns out to be alive;
    // without the bit it is not looked at.
    EXPECT_EQ(std::count(log.begin(), log.end(), ev("down", enemy)), c.flags & 1 ? 1 : 0) << c.what;
  }
}

// A think handler that changes the state leaves the new state's timer as
// its entry set it; the new state is the one the pass goes on with.
TEST_F(Exec, ThinkThatChangesTheState) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  const uint16_t p = w.member(0, 0);
  // Flag 40h stops the countdown, so the timer can be compared with the value the entry gave it.
  // Without it the same pass would take 256 off, as the second half of the test shows.
  const uint16_t next = state({.period = 5000, .flags = 0x40, .steer = kit::brain_handler(2)});
  const uint16_t s = state({.period = 1000, .steer = kit::brain_handler(1), .think = kit::brain_handler(0, [&](uint16_t o) {
                              brain_set_state(at(o, BRAIN), next);
                              return 0u;
                            })});
  enter(p, s, 0);
  brain_think(p, at(p, BRAIN));
  EXPECT_EQ(ds_rd16(at(p, BRAIN)), next);
  EXPECT_EQ(timer(p), 5000u + 10);  // the second entry after the reset: jitter 10
  // The steer handler that runs is h2 of the new state, not h1 of the old one: the state is read
  // again after the think.
  EXPECT_EQ(kit::brain_log(), (Log{ev("h0", p), ev("threat_check", p), ev("h2", p)}));
  EXPECT_EQ(ds_rd16(at(p, BFLAGS)), 1);
  EXPECT_EQ(ds_rd32(at(p, FRAMES)), 1u);

  // The threat check's new state counts down and steers in its place.
  kit::BrainWorld w2(f, {{.kind = 0, .members = 1}});
  const uint16_t q = w2.member(0, 0);
  const uint16_t chase = state({.period = 700, .steer = kit::brain_handler(3)});
  // Makes the faked threat check move q into chase during the pass.
  fakes.threat_state[q] = chase;
  // With 900 left on the timer the think of s is not due, so h0 must be missing from the log.
  enter(q, s, 900);
  brain_think(q, at(q, BRAIN));
  EXPECT_EQ(ds_rd16(at(q, BRAIN)), chase);
  // Entering chase re-arms to 710 and the countdown follows in the same pass, which leaves 454.
  EXPECT_EQ(timer(q), 700u + 10 - DT);
  EXPECT_EQ(kit::brain_log(), (Log{ev("threat_check", q), ev("h3", q)}));
  EXPECT_EQ(ds_rd16(at(q, BFLAGS)), 1);
}

// Flags bit 0 tests whatever the target word holds: target 0 is the
// record at DGROUP 0, whose down byte is DGROUP 001Ah.
TEST_F(Exec, ZeroTargetIsTestedAt001A) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  const uint16_t p = w.member(0, 0);
  const uint16_t s = state({.period = 1000, .flags = 1, .think = kit::brain_handler(0)});
  for (int byte : {0x01, 0x00}) {
    ds_wr8(0x001A, static_cast<uint8_t>(byte));
    // A timer of 3000 is far from due, so only the forced think can put h0 in the log.
    enter(p, s, 3000);
    brain_think(p, at(p, BRAIN));
    EXPECT_EQ(kit::brain_log().front(), ev("down", 0));
    // Entry 0 is the question about the target; a forced think comes right after it. Reading with
    // at() throws if the log is shorter than that.
    EXPECT_EQ(kit::brain_log().at(1) == ev("h0", p), byte != 0);
  }
}

// The object whose offset is in PLAYER_PLANE keeps its stick inputs, while a computer plane has
// roll and yaw zeroed and the low four bits of CONFIG cleared, 3Fh to 30h, on each think pass.
// Ships run down two cooldowns of their own instead.
TEST_F(Exec, PlayerComputerAndShipThink) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 2}, {.kind = 1, .members = 1}});
  const uint16_t player = w.member(0, 0), ai = w.member(0, 1), ship = w.member(1, 0);
  ds_wr16(PLAYER_PLANE, player);
  const uint16_t s = state({.period = 1000});
  for (uint16_t p : {player, ai}) {
    ds_wr16(at(p, ROLL_IN), 100);
    ds_wr16(at(p, YAW_IN), 0xFF00);
    ds_wr8(at(p, CONFIG), 0x3F);
    enter(p, s, 5000);
    brain_think(p, at(p, BRAIN));
  }
  EXPECT_EQ(ds_rd16(at(player, ROLL_IN)), 100);  // the player's controls stay
  EXPECT_EQ(ds_rd16(at(player, YAW_IN)), 0xFF00);
  EXPECT_EQ(ds_rd8(at(player, CONFIG)), 0x3F);
  EXPECT_EQ(ds_rd16(at(ai, ROLL_IN)), 0);
  EXPECT_EQ(ds_rd16(at(ai, YAW_IN)), 0);
  EXPECT_EQ(ds_rd8(at(ai, CONFIG)), 0x30);
  enter(player, s, 5000);
  brain_think(player, at(player, BRAIN));
  // The player's plane gets an extra threat_update ahead of the check.
  EXPECT_EQ(kit::brain_log(), (Log{ev("threat_update", player), ev("threat_check", player)}));

  ds_wr16(at(ship, SHIP_CD1), 300);
  ds_wr16(at(ship, SHIP_CD2), 100);
  enter(ship, s, 5000);
  brain_think(ship, at(ship, BRAIN));
  EXPECT_EQ(ds_rd16(at(ship, SHIP_CD1)), 300 - DT);
  // 100 is less than one step of 256, so the cooldown stops at 0 and does not wrap to a large
  // unsigned value.
  EXPECT_EQ(ds_rd16(at(ship, SHIP_CD2)), 0);
  EXPECT_TRUE(kit::brain_log().empty());  // no threat check for ships
  EXPECT_EQ(timer(ship), 5000u - DT);
}

// ---- Act pass ---------------------------------------------------------------------

TEST_F(Exec, ActRules) {
  struct Case {
    const char* what;
    uint8_t kind, near;
    bool act, changes;
    bool acts, avoids;
  } cases[] = {
      {"a plane in the clear acts", 0, 0x00, true, false, true, false},
      {"low bits only", 0, 0x0F, true, false, true, false},
      {"avoidance bits make it avoid", 0, 0x10, true, false, false, true},
      {"climb bit", 0, 0x80, true, false, false, true},
      {"on the ground it acts", 0, 0x18, true, false, true, false},
      {"ships never avoid", 1, 0xF0, true, false, true, false},
      {"no act handler still sets the flag", 0, 0x00, false, false, true, false},
      {"a handler that changes the state", 0, 0x00, true, true, true, false},
  };
  for (const Case& c : cases) {
    kit::BrainWorld w(f, {{.kind = c.kind, .members = 1}});
    const uint16_t o = w.member(0, 0);
    const uint16_t other = state({.period = 100});
    const uint16_t s = state({.period = 100, .act = c.act ? kit::brain_handler(0, [&](uint16_t x) {
                                                           if (c.changes) brain_set_state(at(x, BRAIN), other);
                                                           // Moves the object away from 10, 20, 30, so the
                                                           // PREV_POS checks fail if the position is saved
                                                           // after the handler instead of before it.
                                                           kit::BrainWorld::place(x, 1000, 2000, 3000);
                                                           return 0u;
                                                         })
                                                       : 0});
    enter(o, s, 0);
    kit::BrainWorld::place(o, 10, 20, 30);
    ds_wr8(at(o, NEAR), c.near);
    ds_wr8(at(o, ALERT), 3);
    ds_wr8(at(o, ALERT_COUNT), 2);
    // The word at +32 leads to a second record, whose byte 38 plane_act must zero on the acting
    // and the avoiding path alike.
    ds_wr8(at(ds_rd16(at(o, 32)), 38), 0xFF);
    plane_act(o);
    Log want;
    if (c.acts && c.act) want.push_back(ev("h0", o));
    if (c.avoids) want.push_back(ev("avoid", o));
    // The clamp comes last on both paths, after the handler or the avoidance has moved the object.
    want.push_back(ev("clamp", o));
    EXPECT_EQ(kit::brain_log(), want) << c.what;
    // Entering a state resets the flag word, and a handler that changed the state must not have it
    // set to 2 afterwards.
    EXPECT_EQ(ds_rd16(at(o, BFLAGS)), c.acts && !c.changes ? 2 : 0) << c.what;
    EXPECT_EQ(ds_rd8(at(o, ALERT_COUNT)), c.acts ? 1 : 2) << c.what;
    EXPECT_EQ(ds_rd32(at(o, PREV_POS)), 10u) << c.what;  // where it stood before acting
    EXPECT_EQ(ds_rd32(at(o, PREV_POS + 8)), 30u) << c.what;
    EXPECT_EQ(ds_rd8(at(ds_rd16(at(o, 32)), 38)), 0) << c.what;
  }
}

// The count is in byte 1 of the block that the word at +22 points to. It runs only while bit 4 of
// +29 is set. The step from 1 to 0 clears that bit and bit 4 of CONFIG, so 11h becomes 01h and 13h
// becomes 03h; a count already at 0 changes nothing.
TEST_F(Exec, GearCountdown) {
  struct Case {
    uint8_t count, count_after;
    bool cleared;
  } cases[] = {{2, 1, false}, {1, 0, true}, {0, 0, false}};
  for (const Case& c : cases) {
    kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
    const uint16_t p = w.member(0, 0);
    ds_wr8(at(p, 29), 0x11);
    ds_wr8(at(p, CONFIG), 0x13);
    const uint16_t block = ds_rd16(at(p, 22));
    ds_wr8(at(block, 1), c.count);
    plane_act(p);
    EXPECT_EQ(ds_rd8(at(block, 1)), c.count_after);
    EXPECT_EQ(ds_rd8(at(p, 29)), c.cleared ? 0x01 : 0x11);
    EXPECT_EQ(ds_rd8(at(p, CONFIG)), c.cleared ? 0x03 : 0x13);
  }
  // Without +29 bit 4 the countdown stays.
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  const uint16_t p = w.member(0, 0);
  ds_wr8(at(ds_rd16(at(p, 22)), 1), 5);
  plane_act(p);
  EXPECT_EQ(ds_rd8(at(ds_rd16(at(p, 22)), 1)), 5);
}

TEST_F(Exec, ActWaypoints) {
  // A fixed address: plane_act enters the state record found there when a ship has nowhere to go,
  // so the test must plant a valid one at exactly this place.
  constexpr uint16_t STOP = 0x0682;
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t wp_count;
    bool has_pos;
    int32_t dist;
    int16_t next;
    bool stops;
    // The cursor's address is known only once the world is built, so the table uses a placeholder
    // that the loop below turns into real log entries.
    Log calls;  // after the clamp; "C" stands for the cursor
  } cases[] = {
      {"no current position", 5, 3, false, 0, 1, true, {"wp_pos C"}},
      {"reached and no next", 5, 3, true, 499, 0, true, {"wp_pos C", "wp_next C 1"}},
      {"reached, a next one", 5, 3, true, 499, 1, false, {"wp_pos C", "wp_next C 1"}},
      {"not reached", 5, 3, true, 500, 0, false, {"wp_pos C"}},
      {"type 0 has none", 0, 3, false, 0, 0, false, {}},
      {"no waypoints", 5, 0, false, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    kit::BrainWorld w(f, {{.kind = 1, .members = 1}});
    const uint16_t s = w.member(0, 0), g = w.flight(0);
    // The cursor is the address of the flight's waypoint index, and both waypoint routines are
    // given it.
    const uint16_t cursor = at(g, F_WP_INDEX);
    kit::plant_state(STOP, {.period = 777});
    ds_wr8(at(s, 25), c.type);
    ds_wr16(at(g, F_WP_COUNT), c.wp_count);
    const uint16_t pos = f.plant(std::vector<uint8_t>(12, 0));
    // Only x is set, so dist is the whole distance: 499 counts as reached and 500 does not.
    ds_wr32(pos, static_cast<uint32_t>(c.dist));
    fakes.wp_pos = c.has_pos ? pos : 0;
    fakes.wp_next = c.next;
    kit::brain_log().clear();
    plane_act(s);
    Log want = {ev("clamp", s)};
    for (const std::string& x : c.calls) want.push_back(x == "wp_pos C" ? ev("wp_pos", cursor) : ev("wp_next", cursor, 1));
    EXPECT_EQ(kit::brain_log(), want) << c.what;
    EXPECT_EQ(ds_rd16(at(s, BRAIN)) == STOP, c.stops) << c.what;
  }
  // A plane that leads its flight advances the flight's waypoints.
  kit::BrainWorld w(f, {{.kind = 0, .members = 2}});
  const uint16_t lead = w.member(0, 0), wing = w.member(0, 1);
  // The fake answers from this list whether a plane leads its flight; wing is not in it and must
  // not advance the waypoints.
  fakes.leaders = {lead};
  kit::brain_log().clear();
  plane_act(lead);
  plane_act(wing);
  EXPECT_EQ(kit::brain_log(), (Log{ev("clamp", lead), ev("wp_advance", lead), ev("clamp", wing)}));
}

// Called without plane_act around it, brain_act runs the handler, sets the flag and ticks the
// alert, whose count of 1 runs out here and takes the level with it. No clamp is logged, because
// that belongs to plane_act.
TEST_F(Exec, BrainActAlone) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}});
  const uint16_t p = w.member(0, 0);
  enter(p, state({.period = 1, .act = kit::brain_handler(0)}), 0);
  ds_wr8(at(p, NEAR), 0x10);  // avoidance is not its business
  ds_wr8(at(p, ALERT), 2);
  ds_wr8(at(p, ALERT_COUNT), 1);
  brain_act(p, at(p, BRAIN));
  EXPECT_EQ(kit::brain_log(), (Log{ev("h0", p)}));
  EXPECT_EQ(ds_rd16(at(p, BFLAGS)), 2);
  EXPECT_EQ(ds_rd8(at(p, ALERT)), 0);
}

// ---- The executive ------------------------------------------------------------------

TEST_F(Exec, PhaseOrder) {
  // Array: plane flight A (2), ship group B (1 + lead), held plane flight
  // C, plane flight D; flight_order: B, D, C, A.
  kit::BrainWorld w(f, {{.kind = 0, .members = 2}, {.kind = 1, .members = 1}, {.kind = 0, .members = 1, .held = true},
                        {.kind = 0, .members = 1}});
  // Indices into the array above. An order unlike the array's own shows which phases follow
  // flight_order and which the array.
  w.set_order({1, 3, 2, 0});
  const uint16_t s = state({.period = 100000, .act = kit::brain_handler(0), .think = kit::brain_handler(1)});
  const uint16_t a0 = w.member(0, 0), a1 = w.member(0, 1), lead = w.lead(1), b0 = w.member(1, 0), c0 = w.member(2, 0),
                 d0 = w.member(3, 0);
  // A timer of 100 is not yet due when the think pass tests it, and only then runs down to 0. That
  // is why h1 is missing from the expected log.
  for (uint16_t o : {a0, a1, lead, b0, c0, d0}) enter(o, s, 100);
  // Wrong on purpose: the update has to number the members of the flight again, 0 and 1.
  for (uint16_t o : {a0, a1}) ds_wr8(at(o, FLIGHT_POS), 9);
  world_ai_update();
  // Acting finishes for all flights before thinking starts, both in flight_order with a group's
  // lead ahead of its members. Gunnery follows, then targets for the plane flights in array order,
  // the held one included and the ship group left out.
  const Log want = {
      ev("h0", lead), ev("clamp", lead), ev("h0", b0), ev("clamp", b0), ev("h0", d0), ev("clamp", d0),
      ev("h0", a0),   ev("clamp", a0),   ev("h0", a1), ev("clamp", a1),
      ev("threat_check", d0), ev("threat_check", a0), ev("threat_check", a1),  // ships make no threat check
      "gunnery", ev("targets", w.flight(0)), ev("targets", w.flight(2)), ev("targets", w.flight(3)),
  };
  EXPECT_EQ(kit::brain_log(), want);
  EXPECT_EQ(ds_rd8(at(a0, FLIGHT_POS)), 0);
  EXPECT_EQ(ds_rd8(at(a1, FLIGHT_POS)), 1);
  EXPECT_EQ(timer(c0), 100u);  // held: neither acted nor thought
  EXPECT_EQ(timer(lead), 0u);
}

TEST_F(Exec, ProximityBitsSurviveOnlyWhenSetAgain) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1}, {.kind = 1, .members = 1, .held = true}});
  for (uint16_t o : {w.member(0, 0), w.member(1, 0)}) {
    // Only bits present in both words are kept: F00Fh and 13003h leave 3003h. Bit 16, set just
    // now, is not carried over, and the held ship is treated like the plane.
    ds_wr32(at(o, BITS_LAST), 0x0000F00F);
    ds_wr32(at(o, BITS_NOW), 0x00013003);
  }
  world_ai_update();
  for (uint16_t o : {w.member(0, 0), w.member(1, 0)}) {
    EXPECT_EQ(ds_rd32(at(o, BITS_LAST)), 0x00003003u);
    EXPECT_EQ(ds_rd32(at(o, BITS_NOW)), 0u);
  }
}

// A held plane flight launches when a plane of the opposite side is less than 26000 from its first
// member. A held ship group needs its first member within 350000 and some member within 26000. The
// player's flight, or one covering the held flight, sets it off from the same side as well.
TEST_F(Exec, HeldFlightLaunches) {
  struct Case {
    const char* what;
    uint8_t held_kind, side, other_side;
    int32_t first_dx, near_dx;  // the plane from the held flight's first and second members
    int other;                  // 0 plain, 1 the player's flight, 2 covers the held flight, 3 held itself
    bool launches;
  } cases[] = {
      {"enemy at 25999", 0, 0, 1, 25999, 0, 0, true},
      {"enemy at 26000", 0, 0, 1, 26000, 0, 0, false},
      {"friend at 100", 0, 0, 0, 100, 0, 0, false},
      {"sides 1 and 2 are not opposite", 0, 1, 2, 100, 0, 0, false},
      {"friend of the player's flight", 0, 0, 0, 100, 0, 1, true},
      {"friend covering it", 0, 0, 0, 100, 0, 2, true},
      {"enemy held itself", 0, 0, 1, 100, 0, 3, false},
      {"ship group: far first, a member near", 1, 0, 1, 349999, 25999, 0, true},
      {"ship group: first member too far", 1, 0, 1, 350000, 100, 0, false},
      {"ship group: no member within 25999", 1, 0, 1, 300000, 26000, 0, false},
      {"ship group: the first member near", 1, 0, 1, 25999, 90000, 0, true},
  };
  for (const Case& c : cases) {
    kit::BrainWorld w(f, {{.kind = c.held_kind, .members = 2, .side = c.side, .held = true},
                          {.kind = 0, .members = 2, .side = c.other_side, .held = c.other == 3}});
    const uint16_t held = w.flight(0), other = w.flight(1);
    const uint16_t p = w.member(1, 1);  // the second plane of the other flight
    kit::BrainWorld::place(w.member(0, 0), 0, 0);
    // Puts the second member near_dx from p: 349999 - 25999 = 324000. In the row at 26000 this
    // places it right on p, and still nothing launches, so a plane flight is measured from its
    // first member alone.
    kit::BrainWorld::place(w.member(0, 1), c.first_dx - c.near_dx, 0);
    // Out of range of both held members, so only p, the second plane, can cause the launch.
    kit::BrainWorld::place(w.member(1, 0), 1'000'000, 0);
    kit::BrainWorld::place(p, c.first_dx, 0);
    ds_wr16(PLAYER_FLIGHT, c.other == 1 ? other : 0);
    kit::brain_log().clear();
    if (c.other == 2) {
      // Task 6 together with the held flight in F_COVER makes the other flight its cover; the
      // player's flight needs only the PLAYER_FLIGHT word.
      ds_wr8(at(other, F_TASK), 6);
      ds_wr16(at(other, F_COVER), held);
    }
    world_ai_update();
    const Log& log = kit::brain_log();
    const long launches = std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("launch", 0) == 0; });
    EXPECT_EQ(launches, c.launches ? 1 : 0) << c.what;
    if (c.launches) {
      // The launch must be the first event of the frame, ahead of any acting, and it is given the
      // address of p's position at +4.
      EXPECT_EQ(log.front(), ev("launch", held, at(p, 4))) << c.what;
    }
  }
}

// The walk stops at the first launch: one launch per flight and frame;
// the fake does not release the flight, so the next frame launches again.
TEST_F(Exec, OneLaunchPerFrame) {
  kit::BrainWorld w(f, {{.kind = 0, .members = 1, .side = 0, .held = true}, {.kind = 0, .members = 3, .side = 1}});
  // At 100, 200 and 300 all three planes are in range, so the one picked shows the walk order: the
  // first member.
  for (int i = 0; i < 3; ++i) kit::BrainWorld::place(w.member(1, i), 100 * (i + 1), 0);
  world_ai_update();
  world_ai_update();
  const Log& log = kit::brain_log();
  EXPECT_EQ(log.front(), ev("launch", w.flight(0), at(w.member(1, 0), 4)));
  // The log is not cleared between the two updates, so the count of 2 covers both frames.
  EXPECT_EQ(std::count(log.begin(), log.end(), ev("launch", w.flight(0), at(w.member(1, 0), 4))), 2);
}

// Handlers that draw through the wrappers, move their planes and change
// states: 2000 frames from the same seed leave the same memory.
std::vector<uint8_t> run_frames(int frames) {
  kit::SynthFlight f;
  kit::BrainFakes fakes;
  kit::plant_rng_seeds();
  kv_rng_seed(KV_RNG_SIM);
  kit::BrainWorld w(f, {{.kind = 0, .members = 3, .side = 0}, {.kind = 0, .members = 2, .side = 1}, {.kind = 1, .members = 2}});
  std::vector<uint16_t> states;
  // All three records are allocated before the handlers exist because the think handler picks
  // among them; their contents are filled in below, once the handlers can be named.
  for (int i = 0; i < 3; ++i) states.push_back(f.plant(std::vector<uint8_t>(20, 0)));
  const far_ptr think = kit::brain_handler(0, [&](uint16_t o) {
    brain_set_state(static_cast<uint16_t>(o + 74), states[static_cast<size_t>(swb_rng_range(3))]);
    return 0u;
  });
  const far_ptr act = kit::brain_handler(1, [](uint16_t o) {
    const auto x = static_cast<uint16_t>(o + 4);
    ds_wr32(x, ds_rd32(x) + (swb_rng() & 0xFF));
    return 0u;
  });
  // A result of 1 zeroes the timer, so the object thinks on its next pass; the random draw
  // therefore also decides when states change.
  const far_ptr steer = kit::brain_handler(2, [](uint16_t) { return uint32_t{swb_rng() & 1u}; });
  // The periods are 300, 600 and 900. State 2 has its countdown stopped and no steer handler, so
  // an object that enters it stays there, but its act handler goes on drawing numbers and moving
  // it.
  for (int i = 0; i < 3; ++i)
    kit::plant_state(states[static_cast<size_t>(i)], {.period = 300 * (i + 1), .flags = static_cast<uint16_t>(i == 2 ? 0x40 : 0),
                                                     .steer = i == 1 ? steer : 0, .act = act, .think = think});
  // The counter behind the entry jitter outlives a run, so it is reset here; otherwise a second
  // run would start with other timers.
  class_reset();
  for (int f2 = 0; f2 < 3; ++f2)
    for (int m = 0; m < (f2 == 0 ? 3 : 2); ++m) brain_set_state(static_cast<uint16_t>(w.member(f2, m) + 74), states[0]);
  for (int i = 0; i < frames; ++i) {
    world_ai_update();
    kit::brain_log().clear();
  }
  std::vector<uint8_t> ds(0x10000);
  // The index is 32 bits wide because a 16-bit one would wrap from FFFFh to 0 and the loop would
  // not end.
  for (uint32_t i = 0; i < ds.size(); ++i) ds[i] = ds_rd8(static_cast<uint16_t>(i));
  return ds;
}

TEST(ExecReplay, SameSeedSameMemory) {
  const std::vector<uint8_t> a = run_frames(2000), b = run_frames(2000);
  // Compared as a bool so that a failure does not try to print two 64 KB vectors.
  EXPECT_TRUE(a == b);
  // One frame fewer has to give different memory. This shows that the world still changes in the
  // last frame, so the match above is not that of an idle world.
  EXPECT_FALSE(a == run_frames(1999));
}

}  // namespace

}  // namespace test_sim_brain_exec
