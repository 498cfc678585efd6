// The flight counts of the result (active, lost, the player's flight's
// losses, the target area reached) and the outcome code and goal fraction
// of every mission type, on small goal worlds. The goal fraction and the
// route query are the seam's answers; down is the +26 rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "flight/mission_outcome.h"
#include "kit/kit_goal_world.h"
#include "kit/kit_seam.h"
#include "kit/kit_synth.h"
#include "sim/goal_state.h"

namespace test_flight_mission_outcome {

namespace {

using kit::GoalFlightDef;
using kit::GoalObj;
using kit::GoalWorld;

// Places written here from the records' descriptions.
constexpr uint16_t MISSION_TYPE_AT = 0x477C;
constexpr uint16_t WP_CURSOR = 22;  // flight_rec: the route's cursor
// Either bit alone is enough for a plane to count as down: the flight count test marks a wingman
// with 0x40 and a foe with 0x01, and both drop out of the active count.
constexpr uint8_t DOWN = 0x40, DOWN0 = 0x01;  // +26
constexpr uint8_t GONE = 0x02;                // +27
constexpr uint8_t CLEAR = 0x80;               // +28
constexpr uint8_t SAFE = 0x01, REACHED = 0x80;  // +29
constexpr uint8_t CLOSE = 0x01;               // +31
// These are the kinds passed to GoalWorld::targets, and they decide how the list is read: flight
// addresses, places, ship objects or single objects.
constexpr uint8_t T_FLIGHTS = 0, T_PLACE = 1, T_SHIPS = 2, T_OBJECTS = 3;

// What mission_result wrote, held as signed words so that the "no outcome" code 0xFFFF compares as
// -1. Equality and the stream operator let EXPECT_EQ compare both words at once and print them
// when a row fails.
struct Result {
  int16_t code, fraction;
  bool operator==(const Result& o) const { return code == o.code && fraction == o.fraction; }
};
std::ostream& operator<<(std::ostream& os, const Result& r) { return os << "{" << r.code << ", " << r.fraction << "}"; }

// A goal world whose player's flight F (side 0, planes) has `own` members,
// the player first; the goals' queries answered by their rules.
kit::FlightSpec roomy() {
  kit::FlightSpec s;
  s.heap_at = kit::SYNTH_BUSY_HEAP_AT;
  return s;
}

// One fresh world per table row. Member order matters: f is built before w because the constructor
// hands f to w, and members are initialised in the order they are declared. The player is own[0],
// so own_planes must be at least 1.
struct World {
  kit::SynthFlight f{roomy()};
  GoalWorld w;
  kit::SeamRecorder rec;
  uint16_t F = 0;
  std::vector<uint16_t> own;
  // Address of four planted bytes that receive the code (first word) and the fraction (second
  // word).
  uint16_t out = 0;

  explicit World(int own_planes = 2, uint8_t side = 0, const kit::GoalRoom& room = {}) : w(f, room) {
    // The default answers go in first; a test then replaces single ones with rec.result before it
    // asks for an outcome.
    kit::goal_seam_defaults(rec);
    // The result block lies at fixed addresses, so it is cleared here, last byte included.
    // Otherwise flags set by one row, such as a ship hit or the ace killed, would carry into the
    // next.
    for (uint16_t a = KV_RESULT_BLOCK_FIRST; a <= KV_RESULT_BLOCK_LAST; ++a) ds_wr8(a, 0);
    F = flight(0, side);
    for (int i = 0; i < own_planes; ++i) own.push_back(plane(F, side));
    w.player(own[0]);
    // The filler is non-zero so that a word mission_result fails to write reads as 0xAAAA and
    // cannot pass for a valid 0.
    out = f.plant(std::vector<uint8_t>(4, 0xAA));
  }
  uint16_t player() const { return own[0]; }
  // Kind 0 holds planes and kind 1 ships. Kind 2 is used once, for a flight whose members count in
  // its size but not as active.
  uint16_t flight(uint8_t kind, uint8_t side) {
    GoalFlightDef d;
    d.kind = kind;
    d.side = side;
    return w.flight(d);
  }
  uint16_t plane(uint16_t fl, uint8_t side) {
    GoalObj o;
    o.side = side;
    return w.plane(fl, o);
  }
  uint16_t ship(uint16_t fl, uint8_t side, uint8_t type = 0) {
    GoalObj o;
    o.side = side;
    o.type = type;
    return w.ship(fl, o);
  }
  // A flight of n members, all of the given side.
  uint16_t planes(int n, uint8_t side, std::vector<uint16_t>* members = nullptr) {
    // Members are appended to the caller's list in the order they join the flight, so down(list,
    // n) hits the earliest ones. The list is not cleared first.
    const uint16_t fl = flight(0, side);
    for (int i = 0; i < n; ++i) {
      const uint16_t p = plane(fl, side);
      if (members != nullptr) members->push_back(p);
    }
    return fl;
  }
  static void set(uint16_t obj, int byte, uint8_t bits) { GoalWorld::set_status(obj, byte, bits); }
  // The first n of the objects marked down.
  static void down(const std::vector<uint16_t>& objs, int n) {
    // n is not checked against the list, so it must not exceed its size. With n 0 an empty list is
    // fine, which the rows without a target flight depend on.
    for (int i = 0; i < n; ++i) set(objs[static_cast<size_t>(i)], 26, DOWN);
  }
  // Runs the code under test for one mission type. The type is read from memory, so it is written
  // before the call. Everything else (targets, status bits, result block, seam answers) must
  // already be in place. It may be called repeatedly on one World, as only the type byte and the
  // two output words are written here.
  Result result(uint8_t type) {
    ds_wr8(MISSION_TYPE_AT, type);
    mission_result(out, static_cast<uint16_t>(out + 2));
    return {static_cast<int16_t>(ds_rd16(out)), static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(out + 2)))};
  }
};

}  // namespace

// ---- Flight counts ------------------------------------------------------------------

TEST(MissionOutcome, FlightCountsByKindSideAndPlayerDone) {
  // Each flight isolates one rule. While player_done is 0, a wingman of the player's flight must
  // not be close to an enemy, another friendly plane must be clear of combat, and a friendly ship
  // must be safe. Once it is 1, being up or afloat is enough. Enemies are held to that simpler
  // rule in both cases.
  World g(4);  // player P, wingmen A (down), B (close to an armed enemy), C
  World::set(g.own[1], 26, DOWN);
  World::set(g.own[2], 31, CLOSE);
  std::vector<uint16_t> mates, foes;
  const uint16_t friends = g.planes(3, 0, &mates);   // X clear of combat, Y not, Z clear but down
  World::set(mates[0], 28, CLEAR);
  World::set(mates[2], 28, CLEAR);
  World::set(mates[2], 26, DOWN0);
  const uint16_t enemies = g.planes(3, 1, &foes);    // one down by bit 0; flags do not matter
  World::set(foes[0], 26, DOWN0);
  World::set(foes[1], 31, CLOSE);
  const uint16_t own_ships = g.flight(1, 0);         // safe, not safe, gone though safe
  const uint16_t s1 = g.ship(own_ships, 0), s2 = g.ship(own_ships, 0), s3 = g.ship(own_ships, 0);
  World::set(s1, 29, SAFE);
  World::set(s3, 29, SAFE);
  World::set(s3, 27, GONE);
  (void)s2;
  const uint16_t foe_ships = g.flight(1, 1);         // alive unsafe, gone
  g.ship(foe_ships, 1);
  World::set(g.ship(foe_ships, 1), 27, GONE);
  const uint16_t empty = g.flight(0, 0);
  const uint16_t other_kind = g.flight(2, 1);
  g.plane(other_kind, 1);

  struct Row {
    uint16_t flight;
    int16_t active_busy, active_done;  // player_done 0, then 1
    int16_t size;
  };
  // Traced for the player's flight of 4: A is down in both cases and B is close, so P and C give 2
  // active, and B joins them for 3 once the player is done. Flight address 0 must yield zeros, and
  // other_kind has size 1 with nobody active.
  const std::vector<Row> rows = {
      {g.F, 2, 3, 4},       {friends, 1, 2, 3}, {enemies, 2, 2, 3}, {own_ships, 1, 2, 3},
      {foe_ships, 1, 1, 2}, {empty, 0, 0, 0},   {0, 0, 0, 0},       {other_kind, 0, 0, 1},
  };
  for (int done = 0; done < 2; ++done) {
    ds_wr8(KV_PLAYER_DONE, static_cast<uint8_t>(done));
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "flight " << r.flight << " player_done " << done);
      const int16_t active = done != 0 ? r.active_done : r.active_busy;
      EXPECT_EQ(kv_flight_active_5254(r.flight), active);
      EXPECT_EQ(flight_size(r.flight), r.size);
      // Lost is simply size less active, so members that are only busy also count as lost until
      // the player is done. For the player's flight that is 4 - 2 = 2, then 4 - 3 = 1.
      EXPECT_EQ(flight_lost(r.flight), r.size - active);
    }
  }
}

// The down wingman is always lost, the close one only while player_done is 0, and player_lost adds
// the player. So {1, 0} gives 1 + 1 + 1 = 3 and {0, 1} gives 1.
TEST(MissionOutcome, AircraftLostAndReachedArea) {
  World g(4);
  World::set(g.own[1], 26, DOWN);
  World::set(g.own[2], 31, CLOSE);
  World::set(g.own[1], 31, CLOSE);  // counted once
  struct Row {
    uint8_t player_lost, player_done;
    int16_t lost;
  };
  for (const Row& r : std::vector<Row>{{0, 0, 2}, {1, 0, 3}, {0, 1, 1}, {1, 1, 2}}) {
    ds_wr8(KV_PLAYER_LOST, r.player_lost);
    ds_wr8(KV_PLAYER_DONE, r.player_done);
    EXPECT_EQ(aircraft_lost(), r.lost) << int{r.player_lost} << " " << int{r.player_done};
  }
  // The player's plane is not counted twice when it is also down.
  World::set(g.player(), 26, DOWN);
  // KV_PLAYER_LOST is still 1 from the last row, which is what makes this a double-count check:
  // the down wingman plus the player, once, is 2.
  ds_wr8(KV_PLAYER_DONE, 1);
  EXPECT_EQ(aircraft_lost(), 2);

  EXPECT_EQ(reached_area(), 0);
  // A wingman's bit is enough; the player need not be the one who reached the area.
  World::set(g.own[3], 29, REACHED);
  EXPECT_EQ(reached_area(), 1);
}

TEST(MissionOutcome, QuartileBounds) {
  // The bounds are tested on both sides: 306 and 307, 715 and 716, 1023 and 1024. Zero has its own
  // value, so a fraction of 1 already gives 1. Values above 1024 stay at 4, and a negative one
  // gives 1, not 0.
  const std::vector<std::pair<int16_t, int16_t>> rows = {{0, 0},   {1, 1},   {306, 1},  {307, 2},   {715, 2},
                                                         {716, 3}, {1023, 3}, {1024, 4}, {2000, 4}, {-5, 1}};
  for (const auto& [fraction, q] : rows) EXPECT_EQ(quartile(fraction), q) << fraction;
}

// ---- Outcomes by mission type ---------------------------------------------------------

TEST(MissionOutcome, Type0AceDuelByTargetKindReachAndWhoIsLeft) {
  enum Target { G_FLIGHT, G_OBJECT_UP, G_OBJECT_DOWN, NO_FLIGHT, G_PLACE };
  struct Row {
    Target target;
    bool reached, f_active, g_active, ace_killed, ace_victor;
    Result want;
  };
  // Without the area reached the code is 1, but the fraction is still computed. With the target
  // still up, the code depends on whether the player's flight is active and, if not, on ace_victor
  // (5 or 7). With the target beaten, ace_killed selects 1024 or 512 and, while the flight is
  // active, code 4 or 6; an inactive flight gives 2 either way.
  const std::vector<Row> rows = {
      // Target an object not down (or a place): 0 throughout.
      {G_OBJECT_UP, true, true, true, true, false, {3, 0}},
      {G_OBJECT_UP, true, false, true, false, true, {5, 0}},
      {G_OBJECT_UP, true, false, true, false, false, {7, 0}},
      {G_OBJECT_UP, false, true, true, true, false, {1, 0}},
      {G_PLACE, true, true, true, false, false, {3, 0}},
      // A target flight.
      {G_FLIGHT, false, true, true, true, false, {1, 0}},
      {G_FLIGHT, false, true, false, true, false, {1, 1024}},
      {G_FLIGHT, false, true, false, false, false, {1, 512}},
      {G_FLIGHT, true, true, true, true, false, {3, 0}},
      {G_FLIGHT, true, false, true, false, true, {5, 0}},
      {G_FLIGHT, true, false, true, false, false, {7, 0}},
      {G_FLIGHT, true, true, false, true, false, {4, 1024}},
      {G_FLIGHT, true, true, false, false, false, {6, 512}},
      {G_FLIGHT, true, false, false, true, false, {2, 1024}},
      // The object down, or no target flight.
      {G_OBJECT_DOWN, true, true, false, true, false, {4, 1024}},
      {G_OBJECT_DOWN, true, true, false, false, false, {6, 512}},
      {G_OBJECT_DOWN, true, false, false, false, true, {2, 512}},
      {G_OBJECT_DOWN, false, true, false, true, false, {1, 1024}},
      {NO_FLIGHT, true, true, false, false, false, {6, 512}},
      {NO_FLIGHT, false, true, false, false, false, {1, 512}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    World g(2);
    std::vector<uint16_t> ace;
    const uint16_t gf = g.planes(1, 1, &ace);
    // The two object cases set the same target; what separates them is the ace being marked down
    // further on, when g_active is false. For NO_FLIGHT and G_PLACE the ace's flight exists but is
    // not a target.
    switch (r.target) {
      case G_FLIGHT: GoalWorld::targets(g.F, T_FLIGHTS, {gf}); break;
      case G_OBJECT_UP: GoalWorld::targets(g.F, T_OBJECTS, {ace[0]}); break;
      case G_OBJECT_DOWN: GoalWorld::targets(g.F, T_OBJECTS, {ace[0]}); break;
      case NO_FLIGHT: GoalWorld::targets(g.F, T_FLIGHTS, {}); break;
      case G_PLACE: GoalWorld::targets(g.F, T_PLACE, {g.w.place({})}); break;
    }
    if (r.reached) World::set(g.player(), 29, REACHED);
    // Both planes have to be down for the flight to be inactive. The player may be down and still
    // carry the REACHED bit, which is how codes 2, 5 and 7 arise.
    if (!r.f_active) World::down(g.own, 2);
    if (!r.g_active) World::down(ace, 1);
    ds_wr8(KV_ACE_KILLED, r.ace_killed ? 1 : 0);
    ds_wr8(KV_ACE_VICTOR, r.ace_victor ? 1 : 0);
    EXPECT_EQ(g.result(0), r.want);
  }
}

TEST(MissionOutcome, Types1And3FlightDuelsByLosses) {
  struct Row {
    int u, t_lost, own_lost;  // u 0: no target flight
    bool reacher;
    int16_t code1, code3, fraction;
  };
  // The fraction is t_lost x 1024 / u, truncated: 3 of 5 gives 3072 / 5 = 614 and 2 of 6 gives
  // 2048 / 6 = 341. With u 0 it must be 0, without a division. An own loss there gives the code of
  // a target flight wholly lost with an own loss (4 for type 1, 3 for type 3).
  const std::vector<Row> rows = {
      {4, 1, 0, false, 1, 1, 256},  // nobody reached: 1, the fraction all the same
      {4, 0, 0, true, 2, 4, 0},     {4, 0, 1, true, 5, 4, 0},     {4, 1, 0, true, 7, 6, 256},
      {4, 2, 0, true, 6, 7, 512},   {4, 3, 0, true, 6, 5, 768},   {5, 3, 1, true, 6, 7, 614},
      {6, 2, 0, true, 8, 7, 341},   {4, 4, 1, true, 4, 3, 1024},  {4, 4, 0, true, 3, 2, 1024},
      {0, 0, 0, true, 2, 2, 0},     {0, 0, 1, true, 4, 3, 0},
  };
  for (uint8_t type : {uint8_t{1}, uint8_t{3}}) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      SCOPED_TRACE(testing::Message() << "type " << int{type} << " row " << i);
      World g(3);
      std::vector<uint16_t> foes;
      // planes() fills foes while the target list is being built, so the losses can only be marked
      // after this line.
      if (r.u > 0) GoalWorld::targets(g.F, T_FLIGHTS, {g.planes(r.u, 1, &foes)});
      World::down(foes, r.t_lost);
      // Losses from the last wingman; the first reacher need not be the player.
      if (r.own_lost > 0) World::set(g.own[2], 26, DOWN);
      if (r.reacher) World::set(g.own[1], 29, REACHED);
      EXPECT_EQ(g.result(type), (Result{type == 1 ? r.code1 : r.code3, r.fraction}));
    }
  }
}

TEST(MissionOutcome, Type2PatrolKillsAgainstLossesIn16Bits) {
  struct Row {
    int own_lost;
    int16_t kills;
    uint16_t wp;
    int enemies;
    Result want;
  };
  // Kills x 1024 / enemies gives the fraction, so 6 kills against 5 give 1228, above 1024, and no
  // enemies give 0. In these rows a lead of kills over losses of 5 or more goes with code 6, 2 to
  // 4 with 7, and 1 with 8. With neither kills nor losses, the route answer picks 1 (zero) or 2.
  const std::vector<Row> rows = {
      {0, 0, 1, 5, {2, 0}},   {0, 0, 0, 5, {1, 0}},      {1, 0, 1, 5, {3, 0}},   {2, 1, 1, 5, {4, 204}},
      {1, 1, 1, 5, {5, 204}}, {1, 6, 1, 5, {6, 1228}},   {1, 3, 1, 5, {7, 614}}, {1, 2, 1, 5, {8, 409}},
      {0, 1, 1, 5, {8, 204}}, {0, 4, 1, 5, {7, 819}},    {0, 5, 1, 5, {6, 1024}}, {1, 2, 1, 0, {8, 0}},
      // 32 x 1024 wraps to -32768 in 16 bits; the division truncates toward zero.
      {0, 32, 1, 5, {6, -6553}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    World g(3);
    for (int k = 0; k < r.enemies; ++k) g.planes(1, 1);
    // Called once all the enemy flights exist, since the enemy total is taken from the side lists.
    g.w.side_lists();
    // Losses are taken from the back (own[2], then own[1]), so the player stays up. This holds for
    // at most two losses in a flight of three.
    for (int k = 0; k < r.own_lost; ++k) World::set(g.own[static_cast<size_t>(2 - k)], 26, DOWN);
    ds_wr16(KV_SIM_OUT + SO_FLT_PLANES, static_cast<uint16_t>(r.kills));
    g.rec.result("wp_current_pos", r.wp);
    EXPECT_EQ(g.result(2), r.want);
    // Only a row with no kills and no losses is decided by the route, so only there is the query
    // checked: it must be made once, with the address of the cursor inside the player's flight
    // record.
    if (r.kills == 0 && r.own_lost == 0) {
      EXPECT_EQ(g.rec.of("wp_current_pos"), std::vector<std::string>{"wp_current_pos " + std::to_string(g.F + WP_CURSOR)});
    }
  }
}

// Side 0 has 4 planes in one flight, so 2 x 1024 / 4 = 512. Counting the player's own side (2
// planes) would give 1024, and counting flights instead of planes 2048.
TEST(MissionOutcome, Type2EnemyCountIsTheOtherSidesListForASide1Player) {
  World g(1, 1);
  g.planes(4, 0);
  g.planes(1, 1);
  g.w.side_lists();
  ds_wr16(KV_SIM_OUT + SO_FLT_PLANES, 2);
  EXPECT_EQ(g.result(2), (Result{7, 512}));
}

TEST(MissionOutcome, Types4And7DefenceByFractionAndAttackersLosses) {
  struct Row {
    int16_t f;
    int own_lost, attackers_lost;  // of 4: two in a flight naming G, two naming a member of G
    Result scramble, intercept;
  };
  // With a = attackers lost x 1024 / 4, type 4 weighs 1024 - f by 3/4 and a by 1/4, while type 7
  // weighs both by half. For f 300 and one attacker lost, a is 256: 543 + 64 = 607 and 362 + 128 =
  // 490. At f 0 the code is 3 unless all attackers are down, then 1, or 2 with an own loss. Above
  // 0 it is 3 plus the quartile of f, whatever the own losses.
  const std::vector<Row> rows = {
      {0, 0, 0, {3, 768}, {3, 512}},     {0, 0, 4, {1, 1024}, {1, 1024}}, {0, 1, 4, {2, 1024}, {2, 1024}},
      {300, 0, 1, {4, 607}, {4, 490}},   {500, 0, 3, {5, 585}, {5, 646}}, {800, 1, 2, {6, 296}, {6, 368}},
      {1024, 0, 2, {7, 128}, {7, 256}},
  };
  for (uint8_t type : {uint8_t{4}, uint8_t{7}}) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      SCOPED_TRACE(testing::Message() << "type " << int{type} << " row " << i);
      World g(2);
      std::vector<uint16_t> raid, a1, a2;
      const uint16_t gf = g.planes(2, 1, &raid);
      GoalWorld::targets(g.F, T_FLIGHTS, {gf});
      // Attackers are found by what their flights target: the raid flight itself or one of its
      // members. Both forms must count, or the divisor would be 2 instead of 4.
      GoalWorld::targets(g.planes(2, 1, &a1), T_FLIGHTS, {gf});
      GoalWorld::targets(g.planes(2, 1, &a2), T_OBJECTS, {raid[1]});
      GoalWorld::targets(g.planes(3, 1), T_OBJECTS, {g.own[1]});  // attacks someone else: not counted
      std::vector<uint16_t> attackers = a1;
      attackers.insert(attackers.end(), a2.begin(), a2.end());
      // The list holds a1 before a2, so a row with 3 lost takes both planes of a1 and one of a2,
      // and the losses must be summed across flights.
      World::down(attackers, r.attackers_lost);
      if (r.own_lost > 0) World::set(g.own[1], 26, DOWN);
      g.rec.result("goal_fraction", r.f);
      EXPECT_EQ(g.result(type), type == 4 ? r.scramble : r.intercept);
      EXPECT_EQ(g.rec.of("goal_fraction"), std::vector<std::string>{"goal_fraction " + std::to_string(g.F)});
    }
  }
}

TEST(MissionOutcome, Types4And7AttackersLossesMultiplyIn16Bits) {
  // 32 attackers, all down: 32 x 1024 wraps to -32768, so a = -1024.
  kit::GoalRoom room;
  // The world must hold 34 planes (the player, the raid and 32 attackers), and one flight has 32
  // members.
  room.members = 40;
  room.planes = 40;
  for (uint8_t type : {uint8_t{4}, uint8_t{7}}) {
    World g(1, 0, room);
    const uint16_t raid = g.planes(1, 1);
    GoalWorld::targets(g.F, T_FLIGHTS, {raid});
    std::vector<uint16_t> attackers;
    GoalWorld::targets(g.planes(32, 1, &attackers), T_FLIGHTS, {raid});
    World::down(attackers, 32);
    g.rec.result("goal_fraction", 0);
    // The wrapped product divided by 32 gives a = -1024, whose weighted share is -256 for type 4
    // and -512 for type 7, leaving 512 and 0. The code is still 1, so the all-down test does not
    // go through the wrapped value.
    EXPECT_EQ(g.result(type), (Result{1, static_cast<int16_t>(type == 4 ? 768 - 256 : 512 - 512)}));
  }
}

TEST(MissionOutcome, Type5ByCarrierLanding) {
  World g(1);
  // Landing values 1 to 3 are the code itself, 0 becomes 4, and anything above 3 gives -1. The
  // fraction stays 0 throughout.
  const std::vector<std::pair<uint8_t, int16_t>> rows = {{0, 4}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {200, -1}};
  for (const auto& [landing, code] : rows) {
    ds_wr8(KV_CARRIER_LANDING, landing);
    EXPECT_EQ(g.result(5), (Result{code, 0})) << int{landing};
  }
}

TEST(MissionOutcome, Type6EscortByOwnLossesAndEscortedLeft) {
  struct Row {
    int own_lost, active;  // active: escorted planes clear of combat, of 4
    bool target;
    Result want;
  };
  // The fraction is active x 1024 / 4. All escorted active gives 1, or 2 with an own loss; none
  // gives 3 whatever the own losses; some gives 4, or 5 with an own loss. Without a target flight
  // the codes are those of full success, but the fraction is 0.
  const std::vector<Row> rows = {
      {0, 4, true, {1, 1024}}, {1, 4, true, {2, 1024}}, {0, 0, true, {3, 0}},  {1, 0, true, {3, 0}},
      {0, 2, true, {4, 512}},  {0, 3, true, {4, 768}},  {1, 1, true, {5, 256}}, {0, 0, false, {1, 0}},
      {1, 0, false, {2, 0}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    World g(2);
    std::vector<uint16_t> escorted;  // friendly planes of another flight count once clear of combat
    const uint16_t t = g.planes(4, 0, &escorted);
    if (r.target) GoalWorld::targets(g.F, T_FLIGHTS, {t});
    for (int k = 0; k < r.active; ++k) World::set(escorted[static_cast<size_t>(k)], 28, CLEAR);
    if (r.own_lost > 0) World::set(g.own[1], 26, DOWN);
    EXPECT_EQ(g.result(6), r.want);
  }
}

TEST(MissionOutcome, Type8ShipStrikeByClassesSinkingsHitsAndQuartile) {
  // Ship types: 1 class 1, 2 class 0, 3 class 3, 4 class 2 (neither group).
  struct Ship {
    uint8_t type;
    bool gone;
  };
  struct Row {
    std::vector<Ship> ships;
    uint8_t hit, hit_c1, hit_c034;
    int16_t f;
    bool reacher;
    Result want;
  };
  // One ship and several ships use separate codes. A lone ship gone gives 1024, but 0 and code 1
  // if nobody reached the area. For several, f 0 gives 7 before any hit flag matters, and all gone
  // gives 8. Next come class 1 hits (9, or 10 with such a ship gone), then hits on classes 0 and 3
  // (11, or 12). With no such hit the quartile of f picks 13, 14 or 15. The last row has f 1024
  // with ships afloat, which matches no case.
  const std::vector<Row> rows = {
      // One target ship.
      {{{1, true}}, 0, 0, 0, 1024, true, {2, 1024}},
      {{{1, false}}, 1, 1, 0, 0, true, {3, 512}},
      {{{2, true}}, 1, 0, 1, 1024, true, {4, 1024}},
      {{{2, false}}, 0, 0, 0, 0, true, {6, 0}},
      {{{2, false}}, 1, 0, 1, 100, true, {5, 409}},
      {{{1, false}}, 1, 0, 0, 100, true, {5, 409}},
      {{{1, true}}, 1, 1, 0, 1024, false, {1, 0}},
      // Several.
      {{{1, false}, {2, true}}, 1, 0, 1, 0, true, {7, 0}},
      {{{1, true}, {2, true}, {4, true}}, 1, 1, 1, 1024, true, {8, 1024}},
      {{{1, false}, {2, true}}, 1, 1, 1, 600, true, {9, 512}},
      {{{1, true}, {1, false}}, 1, 1, 0, 600, true, {10, 819}},
      {{{2, false}, {3, false}}, 1, 0, 1, 600, true, {11, 512}},
      {{{2, false}, {3, true}}, 1, 0, 1, 600, true, {12, 819}},
      {{{1, false}, {2, true}}, 1, 0, 1, 200, true, {13, 307}},
      {{{1, false}, {4, true}}, 0, 0, 0, 600, true, {14, 512}},
      {{{4, false}, {4, true}}, 1, 0, 0, 900, true, {15, 819}},
      {{{1, false}, {2, false}}, 0, 0, 0, 1024, true, {-1, 0}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i);
    World g(2);
    // The third argument is the class. It differs from the type number for types 2 and 4, so
    // mixing up type and class would show in the codes.
    g.w.ship_type(1, 1, 1, 100);
    g.w.ship_type(2, 2, 0, 100);
    g.w.ship_type(3, 3, 3, 100);
    g.w.ship_type(4, 4, 2, 100);
    const uint16_t group = g.flight(1, 1);
    std::vector<uint16_t> list;
    for (const Ship& s : r.ships) {
      list.push_back(g.ship(group, 1, s.type));
      if (s.gone) World::set(list.back(), 27, GONE);
    }
    GoalWorld::targets(g.F, T_SHIPS, list);
    // The hit flags are set by hand, independent of the ships, so a row can have a class 1 ship
    // afloat with only the general flag set, which gives 5 and not 3.
    ds_wr8(KV_TGT_SHIP_HIT, r.hit);
    ds_wr8(KV_TGT_SHIP_HIT_C1, r.hit_c1);
    ds_wr8(KV_TGT_SHIP_HIT_C034, r.hit_c034);
    if (r.reacher) World::set(g.own[1], 29, REACHED);
    g.rec.result("goal_fraction", r.f);
    EXPECT_EQ(g.result(8), r.want);
  }
}

TEST(MissionOutcome, Type8CountsTheShipsOfListedGroups) {
  World g(1);
  g.w.ship_type(1, 1, 1, 100);
  g.w.ship_type(2, 2, 0, 100);
  const uint16_t a = g.flight(1, 1), b = g.flight(1, 1);
  World::set(g.ship(a, 1, 2), 27, GONE);
  g.ship(b, 1, 1);
  World::set(g.player(), 29, REACHED);
  g.rec.result("goal_fraction", 512);
  ds_wr8(KV_TGT_SHIP_HIT_C1, 1);
  // The class-1 hit flag and f 512 are already set but must not matter here: the lone ship is gone
  // and of class 0, so the result is 4 with 1024.
  GoalWorld::targets(g.F, T_FLIGHTS, {a});  // one ship, of class 0, gone
  EXPECT_EQ(g.result(8), (Result{4, 1024}));
  GoalWorld::targets(g.F, T_FLIGHTS, {a, b});  // two ships: the class-1 one afloat, hit
  EXPECT_EQ(g.result(8), (Result{9, 512}));
}

TEST(MissionOutcome, Types9And10ByGoalFraction) {
  struct Row {
    int16_t f;
    int own_lost;
    bool reacher;
    int16_t code9, code10;
  };
  // For type 9 the code is 2 plus the quartile of f, or 1 if nobody reached the area. Type 10
  // ignores the reach: f 0 gives 1, or 2 with an own loss, and otherwise the code is 2 plus the
  // quartile, held at 5, so 1023 and 1024 share a code.
  const std::vector<Row> rows = {
      {0, 0, true, 2, 1},    {0, 1, true, 2, 2},    {1, 0, true, 3, 3},    {306, 0, true, 3, 3},
      {307, 0, true, 4, 4},  {715, 0, true, 4, 4},  {716, 0, true, 5, 5},  {1023, 1, true, 5, 5},
      {1024, 0, true, 6, 5}, {500, 0, false, 1, 4}, {0, 1, false, 1, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "f " << r.f << " reacher " << r.reacher);
    World g(2);
    if (r.own_lost > 0) World::set(g.own[1], 26, DOWN);
    if (r.reacher) World::set(g.own[1], 29, REACHED);
    g.rec.result("goal_fraction", r.f);
    EXPECT_EQ(g.result(9), (Result{r.code9, r.f}));
    // Type 10 reports the part of the goal left intact, so f 306 gives 718, and an untouched goal
    // 1024.
    EXPECT_EQ(g.result(10), (Result{r.code10, static_cast<int16_t>(1024 - r.f)}));
  }
}

TEST(MissionOutcome, TypesAbove10HaveNoOutcome) {
  World g(1);
  World::set(g.player(), 29, REACHED);
  for (uint8_t type : {uint8_t{11}, uint8_t{255}}) EXPECT_EQ(g.result(type), (Result{-1, 0})) << int{type};
  // No seam query may be made for an unknown type, so the recorder must still be empty after both
  // calls.
  EXPECT_TRUE(g.rec.log().empty());
}

}  // namespace test_flight_mission_outcome
