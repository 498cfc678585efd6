// Scoring as it happens: the credit of kills, ship hits and ground targets
// by shooter (the player, his wingmen, other friends, the enemy), the kill
// value of a plane, a ship's value sums and the capture test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "flight/score_credit.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "sim/shell_calls.h"

namespace test_flight_score_credit {

namespace {

using kit::RsPlane;
using kit::RsShip;
using kit::SimOut;

// Result words and bytes that kill_credit and target_credit change directly. They lie outside the
// 36-byte record, so the tests read them one by one.
constexpr uint16_t POINTS_AT = 0x5CA1, ACE_KILLED_AT = 0x5C9C, SHOT_DOWN_AT = 0x5C9E;
constexpr uint16_t ACE_VICTOR_AT = 0x5C9B, VICTOR_NAME_AT = 0x5C99;
// Planted as the value of aircraft type 1. The expected points are this plus a pilot bonus, for
// example 200 + 44 for the enemy of slot 7.
constexpr uint16_t KILL_VALUE = 200;
constexpr int16_t SHIP_VALUE = 3000;

// Read as signed because the points can fall: a ship type with a negative value takes points away.
int16_t points() { return static_cast<int16_t>(ds_rd16(POINTS_AT)); }

// The player (side 0) and a wingman in one flight; a friend in another
// flight; enemy planes of pilot slot 7 (bonus word 3) and an ace (slot
// 50); an enemy and a friendly ship.
struct Scene {
  kit::ResultsWorld w;
  kit::SeamRecorder rec;
  uint16_t player, wingman, friend_plane, enemy, ace, ship, own_ship;
  // The separate flights matter: the friend is on the player's side but outside his flight, so his
  // kills must credit nobody. The enemy and the ace differ only in their pilot slot.
  Scene() {
    w.aircraft_type(1, {KILL_VALUE, "Type1", 1, 0});
    w.ship_type(1, {1, SHIP_VALUE});
    player = w.plane({});
    wingman = w.plane({});
    friend_plane = w.plane({});
    enemy = w.plane(RsPlane{.side = 1, .pilot = 7});
    ace = w.plane(RsPlane{.side = 1, .pilot = 50});
    ship = w.ship({});
    own_ship = w.ship(RsShip{.side = 0});
    w.player(player, w.flight({player, wingman}));
    w.flight({friend_plane});
    w.flight({enemy, ace});
  }
};

// Record fields 16 to 30 in order.
std::vector<int16_t> counters(const SimOut& o) {
  // The first four are the player's own counts, the last four those of his whole flight, so a deed
  // of the player raises both halves and one of a wingman only the second.
  return {o.own_targets, o.own_ship_hits, o.own_ships_sunk, o.own_planes,
          o.flt_targets, o.flt_ship_hits, o.flt_ships_sunk, o.flt_planes};
}

}  // namespace

TEST(KillCredit, ByShooterVictimClassAndDestroyed) {
  // These values index the objs array in the loop below, so both must keep the same order.
  enum Who { PLAYER, WINGMAN, FRIEND, ENEMY, ACE, SHIP, OWN_SHIP };
  struct Row {
    const char* what;
    Who shooter, victim;
    int16_t cls;
    int destroyed;
    uint8_t fate;
    int16_t points;
    std::vector<int16_t> fields;  // 16, 18, 20, 22, 24, 26, 28, 30
    uint8_t ace_killed, shot_down;
  };
  // Only the player earns points. A bomb or torpedo counts as a ship hit and, without sinking,
  // gives him half the value: 3000 / 2 = 1500. Guns that sink a ship add a sinking but no hit, and
  // a rocket that only damages adds nothing. Destroying a friend sets a fate bit instead: 10h for
  // a plane, 20h for a ship.
  const std::vector<Row> rows = {
      {"friendly plane", PLAYER, FRIEND, kit::RSK_BULLET, 1, 0x10, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"friendly plane hit", PLAYER, FRIEND, kit::RSK_BULLET, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"enemy plane", PLAYER, ENEMY, kit::RSK_BULLET, 1, 0, KILL_VALUE + 44, {0, 0, 0, 1, 0, 0, 0, 1}, 0, 0},
      {"enemy ace", PLAYER, ACE, kit::RSK_ROCKET, 1, 0, KILL_VALUE + 100, {0, 0, 0, 1, 0, 0, 0, 1}, 1, 0},
      {"enemy plane hit", PLAYER, ENEMY, kit::RSK_BULLET, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"friendly ship", PLAYER, OWN_SHIP, kit::RSK_BOMB, 1, 0x20, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"ship sunk by bomb", PLAYER, SHIP, kit::RSK_BOMB, 1, 0, SHIP_VALUE, {0, 1, 1, 0, 0, 1, 1, 0}, 0, 0},
      {"ship sunk by guns", PLAYER, SHIP, kit::RSK_BULLET, 1, 0, SHIP_VALUE, {0, 0, 1, 0, 0, 0, 1, 0}, 0, 0},
      {"ship hit by torpedo", PLAYER, SHIP, kit::RSK_TORPEDO, 0, 0, SHIP_VALUE / 2, {0, 1, 0, 0, 0, 1, 0, 0}, 0, 0},
      {"ship hit by rocket", PLAYER, SHIP, kit::RSK_ROCKET, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"wingman's plane", WINGMAN, ENEMY, kit::RSK_BULLET, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0},
      {"wingman's sinking", WINGMAN, SHIP, kit::RSK_TORPEDO, 1, 0, 0, {0, 0, 0, 0, 0, 1, 1, 0}, 0, 0},
      {"wingman's ship hit", WINGMAN, SHIP, kit::RSK_BOMB, 0, 0, 0, {0, 0, 0, 0, 0, 1, 0, 0}, 0, 0},
      {"friend in another flight", FRIEND, ENEMY, kit::RSK_BULLET, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"enemy guns down the player", ENEMY, PLAYER, kit::RSK_BULLET, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
      {"enemy ship's guns", SHIP, PLAYER, kit::RSK_BULLET, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
      {"enemy bomb downs the player", ENEMY, PLAYER, kit::RSK_BOMB, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"enemy guns hit the player", ENEMY, PLAYER, kit::RSK_BULLET, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
  };
  for (const Row& r : rows) {
    // A new scene for each row, as the points, the counters and the ship's hit timers would
    // otherwise add up across rows.
    Scene s;
    const uint16_t objs[] = {s.player, s.wingman, s.friend_plane, s.enemy, s.ace, s.ship, s.own_ship};
    shell_calls_reset();
    // Called through the table after a reset, which also checks that the default entry leads to
    // the real scoring routine.
    shell_calls().kill_credit(objs[r.shooter], objs[r.victim], r.cls, 9, 0, static_cast<int16_t>(r.destroyed));
    const SimOut o = kit::sim_out_in_ds();
    EXPECT_EQ(o.fate, r.fate) << r.what;
    EXPECT_EQ(points(), r.points) << r.what;
    EXPECT_EQ(counters(o), r.fields) << r.what;
    EXPECT_EQ(ds_rd8(ACE_KILLED_AT), r.ace_killed) << r.what;
    EXPECT_EQ(ds_rd8(SHOT_DOWN_AT), r.shot_down) << r.what;
    // Stays 0 in every row because the ace is only ever a victim here. The case with the ace as
    // shooter has its own test.
    EXPECT_EQ(ds_rd8(ACE_VICTOR_AT), 0) << r.what;
  }
}

TEST(KillCredit, HeavyHitsWhileTheShipsTimerRunsCountOnce) {
  Scene s;
  kill_credit(s.player, s.ship, kit::RSK_BOMB, 0, 0, 0);
  // The torpedo arrives while the timer started by the bomb still runs, so it gives neither points
  // nor a second hit.
  kill_credit(s.player, s.ship, kit::RSK_TORPEDO, 0, 0, 0);
  EXPECT_EQ(points(), SHIP_VALUE / 2);
  // This word is the timer, not the points, although both read 1500 here.
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(s.ship + 120)), 1500);
  // The wingmen have a timer of their own.
  kill_credit(s.wingman, s.ship, kit::RSK_BOMB, 0, 0, 0);
  // The first wingman hit counts although the player's timer is running, the second doesn't. With
  // the player's one hit this makes 2 for the flight and 1 for himself.
  kill_credit(s.wingman, s.ship, kit::RSK_BOMB, 0, 0, 0);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(s.ship + 122)), 1500);
  const SimOut o = kit::sim_out_in_ds();
  EXPECT_EQ(o.own_ship_hits, 1);
  EXPECT_EQ(o.flt_ship_hits, 2);
  // Every heavy hit raises the goal's ship-hit flags, credited or not.
  EXPECT_EQ(s.rec.of("ship_hit_flags").size(), 4u);
  // Once the timer ran out the next hit counts again; odd values halve down.
  s.w.ship_type(1, {1, -301});
  // Clearing the timer by hand stands for its running out.
  ds_wr16(static_cast<uint16_t>(s.ship + 120), 0);
  kill_credit(s.player, s.ship, kit::RSK_BOMB, 0, 0, 0);
  // Half of -301 is rounded down to -151, not toward zero to -150, so the total becomes 1500 - 151
  // = 1349.
  EXPECT_EQ(points(), SHIP_VALUE / 2 - 151);
}

TEST(KillCredit, AnAceVictorTakesTheProfileNameWhenItIsTold) {
  // Both values of the profile's named flag are tried: the ace victor byte is set each time, but
  // the name pointer only when the flag is non-zero.
  for (uint8_t named : {uint8_t{1}, uint8_t{0}}) {
    Scene s;
    const uint16_t profile = s.w.profile(50, named, "Ace");
    kill_credit(s.ace, s.player, kit::RSK_BULLET, 0, 0, 1);
    EXPECT_EQ(ds_rd8(SHOT_DOWN_AT), 1);
    EXPECT_EQ(ds_rd8(ACE_VICTOR_AT), 1);
    // The result keeps the address of the name inside the profile, 88 bytes in, and not a copy.
    // Without a told name the word stays 0.
    EXPECT_EQ(ds_rd16(VICTOR_NAME_AT), named != 0 ? profile + 88 : 0) << int{named};
  }
}

TEST(KillValue, TypeValuePlusSkillBonusOrAceBonus) {
  Scene s;
  struct Row {
    // The slots 44 and 45 mark the border: 44 still gets a skill bonus, while 45 and 193 get the
    // flat 100 of an ace.
    uint8_t slot;
    int16_t value;
  } rows[] = {{0, KILL_VALUE + 11}, {7, KILL_VALUE + 44}, {42, KILL_VALUE + 33}, {44, KILL_VALUE + 11},
              {45, KILL_VALUE + 100}, {193, KILL_VALUE + 100}};
  for (const Row& r : rows) {
    s.w.set8(s.enemy, 187, r.slot);
    EXPECT_EQ(kill_value(s.enemy), r.value) << int{r.slot};
  }
  s.w.aircraft_type(1, {0xFFF0, "", 1, 0});  // the sum wraps at 16 bits
  s.w.set8(s.enemy, 187, 45);
  // FFF0h is -16 as a signed word, so adding the ace bonus gives 84. In unsigned terms 65520 + 100
  // = 65620 wraps to the same number.
  EXPECT_EQ(kill_value(s.enemy), 100 - 16);
}

TEST(ShipValue, DamagePartOrWholeValueUnderTheFinalConditions) {
  Scene s;
  // Two running sums for ship_value to add to: a 16-bit one for the full value and a 32-bit one
  // for the destroyed part.
  const uint16_t value_at = s.w.f().plant({0, 0}), destroyed_at = s.w.f().plant({0, 0, 0, 0});
  struct Row {
    const char* what;
    int16_t damage;
    uint8_t final_flag, done, safe, side;
    int32_t destroyed;
  } rows[] = {
      {"intact", 0, 0, 0, 0, 1, 0},
      {"whole", 1024, 0, 0, 0, 1, SHIP_VALUE},
      {"part, floored", 300, 0, 0, 0, 1, 878},  // 300 x 3000 / 1024 = 878.9
      {"final, unsafe ship of the side", 0, 1, 0, 0, 1, SHIP_VALUE},
      {"final, player done", 300, 1, 1, 0, 1, 878},
      {"final, safe ship", 300, 1, 0, 1, 1, 878},
      {"final, other side", 300, 1, 0, 0, 0, 878},
  };
  // All rows share one scene, so each must set the damage, both flags and the safe byte afresh.
  for (const Row& r : rows) {
    // The damage isn't in the ship itself: the word at offset 42 points to it. 1024 stands for
    // wholly destroyed.
    ds_wr16(ds_rd16(static_cast<uint16_t>(s.ship + 42)), static_cast<uint16_t>(r.damage));
    ds_wr8(0x5C8E, r.final_flag);
    ds_wr8(0x5CC9, r.done);
    s.w.set8(s.ship, 29, r.safe);
    ds_wr16(value_at, 5);
    // Starting at 5 and 7 instead of 0 proves that the call adds to the sums and doesn't overwrite
    // them.
    ds_wr32(destroyed_at, 7);
    ship_value(s.ship, r.side, value_at, destroyed_at);
    EXPECT_EQ(ds_rd16(value_at), 5 + SHIP_VALUE) << r.what;
    // An intact ship counts as a whole loss only if the results are final, the player isn't done,
    // the ship isn't safe and its side is the one asked for. If one of these fails, the part by
    // damage applies. The product 300 x 3000 = 900000 needs more than 16 bits.
    EXPECT_EQ(static_cast<int32_t>(ds_rd32(destroyed_at)), 7 + r.destroyed) << r.what;
  }
  s.w.ship_type(1, {1, -1000});  // a negative part shifts down
  // The last row left the final flag at 1. It is cleared so that the next call clearly tests the
  // part by damage.
  ds_wr8(0x5C8E, 0);
  ds_wr16(ds_rd16(static_cast<uint16_t>(s.ship + 42)), 1);
  ds_wr32(destroyed_at, 0);
  ship_value(s.ship, 1, value_at, destroyed_at);
  // 1 x -1000 / 1024 is about -0.98. Shifting rounds it down to -1, where a division would give 0.
  EXPECT_EQ(static_cast<int32_t>(ds_rd32(destroyed_at)), -1);
}

TEST(TargetCredit, OwnSideBitValuePointsAndHeavyCounts) {
  struct Row {
    const char* what;
    bool by_player;
    // For a player of side 0, bit 02h marks a target of his own side. Any other class here scores
    // as the enemy's, even 0001h. A wingman who destroys an own target sets no fate bit and still
    // raises the flight's count.
    uint16_t cls;
    int16_t weapon;
    int destroyed;
    uint8_t fate;
    int16_t points, own, flight;
  } rows[] = {
      {"own side's target", true, 0x8802, kit::RSK_BOMB, 1, 0x40, 0, 0, 0},
      {"enemy target by bomb", true, 0x8810, kit::RSK_BOMB, 1, 0, 75, 1, 1},
      {"enemy target by rocket", true, 0x0010, kit::RSK_ROCKET, 1, 0, 75, 1, 1},
      {"enemy target by guns", true, 0x0010, kit::RSK_BULLET, 1, 0, 75, 0, 0},
      {"other class", true, 0x0001, kit::RSK_BOMB, 1, 0, 75, 1, 1},
      {"damaged only", true, 0x0010, kit::RSK_BOMB, 0, 0, 0, 0, 0},
      {"wingman's bomb", false, 0x0010, kit::RSK_BOMB, 1, 0, 0, 0, 1},
      {"wingman's guns", false, 0x0010, kit::RSK_BULLET, 1, 0, 0, 0, 0},
      {"wingman on own side's", false, 0x0002, kit::RSK_ROCKET, 1, 0, 0, 0, 1},
  };
  for (const Row& r : rows) {
    Scene s;
    // A planted answer of 75 keeps these rows free of the real value rules. Only who gets the
    // points is tested.
    s.rec.result("target_value", 75);
    // The class is the object's first word, stored low byte first: 8802h becomes 02h, 88h.
    const uint16_t obj = s.w.f().plant({static_cast<uint8_t>(r.cls), static_cast<uint8_t>(r.cls >> 8)});
    const uint16_t pair = s.w.f().plant({1, 2, 3, 4, 5, 6});
    shell_calls_reset();
    shell_calls().target_credit(r.by_player ? s.player : s.wingman, make_far(cur_dgroup, obj),
                                make_far(cur_dgroup, pair), r.weapon, 0, 3, static_cast<int16_t>(r.destroyed));
    const SimOut o = kit::sim_out_in_ds();
    EXPECT_EQ(o.fate, r.fate) << r.what;
    EXPECT_EQ(points(), r.points) << r.what;
    EXPECT_EQ(o.own_targets, r.own) << r.what;
    EXPECT_EQ(o.flt_targets, r.flight) << r.what;
    if (r.points != 0) {
      // target_value must be called exactly once and receive both far pointers unchanged. The log
      // shows them as decimal numbers.
      EXPECT_EQ(s.rec.of("target_value"),
                std::vector<std::string>{"target_value " + std::to_string(make_far(cur_dgroup, obj)) + " " +
                                         std::to_string(make_far(cur_dgroup, pair))});
    }
  }
}

TEST(TargetCredit, ASideOnePlayersOwnTargetsAreClass16) {
  Scene s;
  // Offset 38 is the plane's side. Setting it to 1 swaps the meaning of the class bits: 10h is now
  // his own side and 02h the enemy's.
  s.w.set8(s.player, 38, 1);
  const uint16_t own = s.w.f().plant({0x10, 0}), theirs = s.w.f().plant({0x02, 0});
  s.rec.result("target_value", 9);
  target_credit(s.player, make_far(cur_dgroup, own), 0, kit::RSK_BOMB, 0, 0, 1);
  EXPECT_EQ(kit::sim_out_in_ds().fate, 0x40);
  target_credit(s.player, make_far(cur_dgroup, theirs), 0, kit::RSK_BOMB, 0, 0, 1);
  // A total of 9 and not 18 also proves that the first call, on his own target, gave no points.
  EXPECT_EQ(points(), 9);
}

TEST(Captured, NearestCompetitorWithEnemiesAtTwiceTheirDistance) {
  // The player at the origin; distances along x alone (ldist3 of one axis).
  struct Row {
    const char* what;
    std::vector<kit::RsGround> ground;
    std::vector<std::pair<uint8_t, int32_t>> ships;  // side, x
    // The answer is 1 when the nearest competitor is an enemy, whose distance counts double. An
    // enemy at 100 counts as 200, so a friend at 150 wins and one at 250 loses. At equal distance
    // the first one found stays, and an enemy at 600000000 never gets below the starting distance.
    int16_t answer;
  } rows[] = {
      {"nothing near", {}, {}, 0},
      {"only an enemy ground object", {{0x10, {900, 0, 0}}}, {}, 1},
      {"friend nearer than twice the enemy", {{0x10, {100, 0, 0}}, {0x02, {150, 0, 0}}}, {}, 0},
      {"friend beyond twice the enemy", {{0x10, {100, 0, 0}}, {0x02, {250, 0, 0}}}, {}, 1},
      {"a tie keeps the first", {{0x02, {200, 0, 0}}, {0x10, {100, 0, 0}}}, {}, 0},
      {"other classes are ignored", {{0x01, {5, 0, 0}}, {0x10, {100, 0, 0}}}, {}, 1},
      {"an enemy ship after a friendly object", {{0x02, {300, 0, 0}}}, {{1, -100}}, 1},
      {"a friendly ship after an enemy object", {{0x10, {100, 0, 0}}}, {{0, -150}}, 0},
      {"a target beyond the starting distance", {{0x10, {600000000, 0, 0}}}, {}, 0},
  };
  for (const Row& r : rows) {
    kit::ResultsWorld w;
    const uint16_t p = w.plane(RsPlane{.pos = {0, 0, 0}});
    w.player(p, w.flight({p}));
    w.ground(r.ground);
    // The ships compete with the ground objects for the same nearest place: an enemy ship at -100
    // counts as 200 and beats the friendly object at 300. The sign of x doesn't matter.
    for (const auto& [side, x] : r.ships) w.ship(RsShip{.side = side, .pos = {x, 0, 0}});
    EXPECT_EQ(captured(), r.answer) << r.what;
  }
}

}  // namespace test_flight_score_credit
