// Target choice: the best offer, the threat score and its window, the
// offers of enemy planes, ship groups and places, the climb offer, acting
// on the choice, the help call, the flight bookkeeping, alerting a flight
// and re-pairing a flight when a plane goes down.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/mem.h"
#include "kit/kit_brains.h"
#include "kit/kit_flight_calls.h"
#include "kit/kit_synth.h"
#include "kit/kit_targets.h"
#include "sim/attack_plan.h"
#include "sim/targets.h"

namespace test_sim_targets {

namespace {

constexpr uint16_t ALT = 12, ROLL = 18, HEADING = 20, FLAGS26 = 26, FLAGS27 = 27, FLAGS28 = 28, TASK = 2;
constexpr uint16_t FLAGS58 = 58, FLAGS59 = 59, COVER_COUNT = 14, COVER = 16, COVER_KIND = 67, F_MEMBERS = 8;
constexpr uint16_t POWER = 164, PILOT_SLOT = 187, ATTACK_TARGET = 189, ATTACK_KIND = 202, TARGET = 215;
constexpr uint16_t PAIR = 221, CD223 = 223, ATTACK_CD = 227, CD231 = 231;
constexpr uint16_t BEST = 0x5814, MISSION_KIND = 0x477C, PLAYER = 0x3B09, PLAYER_FLIGHT = 0x3B07, HELP = 0x57EA;
constexpr uint16_t CLIMB = 0x16B5, PURSUE = 0x16C9, DIVE = 0x16DD, HEADON_A = 0x1719, HEADON_B = 0x172D;
constexpr uint16_t REGROUP = 0x17F5, COVER_ST = 0x1809, TAC_B = 0x1574, JOIN = 0x0430, WAYPOINTS = 0x041C;
constexpr uint16_t SHIP_CODE = 0x5800, PLACE_CODE = 0x57EC;

struct Best {
  int16_t priority, score, key3;
  uint16_t target, action;
};
Best best() {
  auto w = [](uint16_t o) { return ds_rd16(static_cast<uint16_t>(BEST + o)); };
  return {static_cast<int16_t>(w(0)), static_cast<int16_t>(w(2)), static_cast<int16_t>(w(4)), w(6), w(8)};
}
void clear_best() {
  for (uint16_t i = 0; i < 12; ++i) ds_wr8(static_cast<uint16_t>(BEST + i), 0);
}

// Two flights of side 0 and 1 with pilots, types and target tables; the
// plane states named here planted with no flags.
struct Fight {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w;
  kit::PilotDesk d{f};
  explicit Fight(const std::vector<kit::FlightPlan>& plans) : w{f, plans} {
    kit::plant_target_tables(f);
    for (uint16_t s : {CLIMB, PURSUE, DIVE, HEADON_A, HEADON_B, REGROUP, COVER_ST, TAC_B, JOIN, WAYPOINTS}) kit::plant_state(s, {});
    for (size_t fl = 0; fl < plans.size(); ++fl)
      if (plans[fl].kind == 0)
        for (int i = 0; i < plans[fl].members; ++i)
          kit::PilotDesk::set_pilot(w.member(static_cast<int>(fl), i), static_cast<uint8_t>(i));
  }
  Fight(int own = 2, int enemies = 2) : Fight(std::vector<kit::FlightPlan>{{.kind = 0, .members = own}, {.kind = 0, .members = enemies, .side = 1}}) {}
  uint16_t p(int i = 0) const { return w.member(0, i); }
  uint16_t e(int i = 0) const { return w.member(1, i); }
};

TEST(Targets, AnOfferReplacesTheBestOnlyWhenItsKeysCompareGreater) {
  kit::SynthFlight f;
  clear_best();
  offer(6, 0x1111, 0x100, 100);
  offer(6, 0x2222, 0x200, 100);  // equal keys: the first stays
  EXPECT_EQ(best().target, 0x100);
  offer(6, 0x3333, 0x300, 101);
  EXPECT_EQ(best().target, 0x300);
  offer(7, 0x4444, 0x400, -5);  // priority first, signed
  EXPECT_EQ(best().target, 0x400);
  offer(-1, 0x5555, 0x500, 32000);
  offer(7, 0x5555, 0x500, -6);
  EXPECT_EQ(best().target, 0x400);
  // A prepared record with the same two keys but a greater third key.
  const uint16_t r = f.plant({7, 0, 0xFB, 0xFF, 1, 0, 0, 6, 0x66, 0x66, 0, 0});
  offer_keep(r);
  EXPECT_EQ(best().target, 0x600);
  EXPECT_EQ(best().key3, 1);
  EXPECT_EQ(cmp3_gt(r, BEST), 0);
}

TEST(Targets, ThreatScoreRisesToTheBestDistanceAndWrapsAbove32767) {
  Fight g;
  // A at the origin heading 0 (along +y), B straight ahead: t = 255, and
  // B sees A at 8000h off its reference, v = 128; c = 256 at the best
  // distance: (256 x ((65025 >> 8) x 128 >> 1)) >> 9 = 8128.
  auto sum = [&](int32_t y) {
    std::vector<uint8_t> b(20, 0);
    b[4] = static_cast<uint8_t>(y);
    b[5] = static_cast<uint8_t>(y >> 8);
    b[6] = static_cast<uint8_t>(y >> 16);
    b[7] = static_cast<uint8_t>(y >> 24);
    return g.f.plant(b);
  };
  const uint16_t a = sum(0), aim = g.f.plant({0, 0});
  struct Case {
    int32_t y;
    int16_t score;
  } cases[] = {
      {999, 0},         {1000, 0},  // nearest: c = 0
      {3000, 8128},     {2000, 4064}, {6000, 4064}, {9000, 0}, {9001, 0},
      {65536 + 3000, 8128},  // taken as 3000
      {34000, 0},            // taken as a negative distance
      {65536 + 6000, 4064},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(threat_score(a, sum(c.y), aim), c.score);
  }
  EXPECT_EQ(ds_rd16(aim), 255);
  // The reference angles of the enemy's view turn v to 255.
  kit::plant_target_tables(g.f, {.angles_v = {0, 0, -32768}});
  EXPECT_EQ(threat_score(a, sum(3000), 0), (256 * ((254 * 255) >> 1)) >> 9);
  // The own angles count: 4000h off the reference, t = (FFFFh - 4000h) >> 8 = 191.
  kit::plant_target_tables(g.f, {.angles_t = {0, 0, 0x4000}});
  EXPECT_EQ(threat_score(a, sum(3000), aim), (256 * ((((191 * 191) >> 8) * 128) >> 1)) >> 9);
  EXPECT_EQ(ds_rd16(aim), 191);
}

TEST(Targets, EnemyOutsideTheWindowIsOfferedBelow60000ToLeadersOnly) {
  Fight g;
  struct Case {
    const char* what;
    int32_t y, dz;
    bool wingman;
    int16_t result;
    Best want;  // priority, score, key3, target (1 = the enemy), action
  } cases[] = {
      {"at 60000", 60000, 0, false, 1, {0, 0, 0, 0, 0}},
      {"at 59999: score 0", 59999, 0, false, 0, {0, 0, 0, 0, 0}},
      {"at 59984: score 1", 59984, 0, false, 1, {2, 1, 0, 1, PURSUE}},
      {"at 20000", 20000, 0, false, 1, {2, 2500, 0, 1, PURSUE}},
      {"5000 below", 20000, -5000, false, 1, {2, (60000 - 20000 - 1718) >> 4, 0, 1, PURSUE}},
      {"5001 below: dive", 20000, -5001, false, 1, {0, (60000 - 20000 - 1719) >> 4, 0, 1, DIVE}},
      {"a wingman", 20000, 0, true, 1, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_best();
    kit::BrainWorld::place(g.p(), 0, 0, 10000);
    kit::BrainWorld::place(g.e(), 0, c.y, 10000 + c.dz);
    kit::put16(g.p(), PAIR, c.wingman ? g.p(1) : 0);
    EXPECT_EQ(offer_air_target(g.p(), g.e()), c.result);
    const Best b = best();
    EXPECT_EQ(b.priority, c.want.priority);
    EXPECT_EQ(b.score, c.want.score);
    EXPECT_EQ(b.target, c.want.target ? g.e() : 0);
    EXPECT_EQ(b.action, c.want.action);
  }
}

TEST(Targets, WingmanOffersOnlyAboveItsThresholdAndSharesTheScore) {
  Fight g(3, 2);
  const uint16_t p = g.p(1), lead = g.p(0);
  // In the window at its best distance: score 8128, class 2 (factor 1024).
  kit::BrainWorld::place(p, 0, 0, 10000);
  kit::BrainWorld::place(g.e(), 0, 3000, 10000);
  kit::put16(p, PAIR, lead);
  struct Case {
    const char* what;
    int16_t threshold;
    bool lead_shoots_too, enemy_is_player;
    int32_t order_cd;
    uint8_t b27;
    int16_t score;  // 0: no offer
  } cases[] = {
      {"threshold 8127", 8127, false, false, 0, 0, 8128},
      {"threshold 8128", 8128, false, false, 0, 0, 0},
      {"another attacker halves", 8127, true, false, 0, 0, 4064},
      {"negative threshold", -1, false, false, 0, 0, 8128},
      // The player's factor by realism byte 0 (2000): 8128 x 2000 >> 10.
      {"against the player", 15000, false, true, 0, 0, 15875},
      // Orders in force (+231) do not move the threshold under another leader.
      {"order countdown, other leader", 8127, false, false, 100, 0x10, 8128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_best();
    g.d.pilot_i16(1, 22, c.threshold);
    kit::put16(lead, TARGET, c.lead_shoots_too ? g.e() : 0);
    kit::plant_target_tables(g.f, {.player_factors = {2000, 1024, 1024}});
    ds_wr16(PLAYER, c.enemy_is_player ? g.e() : 0);
    kit::put32(p, CD231, c.order_cd);
    kit::put8(p, FLAGS27, c.b27);
    EXPECT_EQ(offer_air_target(p, g.e()), 1);
    EXPECT_EQ(best().score, c.score);
    EXPECT_EQ(best().target, c.score ? g.e() : 0);
    if (c.score) {
      EXPECT_EQ(best().priority, 6);
    }
    if (c.score) {
      EXPECT_EQ(best().action, PURSUE);
    }
  }
  // The cap of 32000 against the player.
  clear_best();
  g.d.pilot_i16(1, 22, 0);
  kit::plant_target_tables(g.f, {.player_factors = {5000, 1024, 1024}});
  ds_wr16(PLAYER, g.e());
  offer_air_target(p, g.e());
  EXPECT_EQ(best().score, 32000);
}

TEST(Targets, WingmanOfThePlayerInCoverPassesCloseEnemiesInFront) {
  Fight g(2, 1);
  const uint16_t p = g.p(1), lead = g.p(0);
  ds_wr16(PLAYER, lead);
  kit::put16(p, PAIR, lead);
  kit::put_state(p, COVER_ST);
  g.d.pilot_i16(1, 22, 16000);  // above the score: only the pass bonus and the orders move it
  kit::BrainWorld::place(p, 0, 0, 10000);
  kit::BrainWorld::place(g.e(), 0, 3000, 10000);
  struct Case {
    int32_t order_cd;
    uint8_t b27;
    uint16_t state;
    uint16_t action;  // 0: no offer
  } cases[] = {
      {0, 0, COVER_ST, TAC_B},       // pass: 16000 - 9000 = 7000 < 8128
      {100, 0x00, COVER_ST, TAC_B},  // orders: -5000, pass: -9000
      {100, 0x10, COVER_ST, 0},      // engaging order: +15000 - 9000
      {100, 0x00, CLIMB, 0},         // not in cover: 11000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order_cd << " " << int{c.b27} << " " << c.state);
    clear_best();
    kit::put32(p, CD231, c.order_cd);
    kit::put8(p, FLAGS27, c.b27);
    kit::put_state(p, c.state);
    offer_air_target(p, g.e());
    EXPECT_EQ(best().action, c.action);
  }
}

TEST(Targets, ChoiceOffersTheClimbOnlyAfterANonzeroLastResult) {
  Fight g(1, 2);
  kit::BrainWorld::place(g.p(), 0, 0, -1);
  kit::spot(g.p(), g.e(0));
  struct Case {
    int32_t y;
    bool down;
    int16_t result;
    uint16_t action;
  } cases[] = {
      {59984, false, 1, CLIMB},  // pursue at priority 2, then the climb at 7
      {59999, false, 0, 0},      // the last result 0: no climb
      {59984, true, 0, 0},       // a down enemy is not examined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    clear_best();
    kit::BrainWorld::place(g.e(0), 0, c.y, -1);
    kit::put8(g.e(0), FLAGS26, c.down ? 0x40 : 0);
    EXPECT_EQ(choose_target(g.p(), 0, 0), c.result);
    EXPECT_EQ(best().action, c.action);
    if (c.action == CLIMB) {
      EXPECT_EQ(best().priority, 7);
    }
    if (c.action == CLIMB) {
      EXPECT_EQ(best().target, 0);
    }
  }
  // Climb priority 7 - (altitude >> 9) below 4096, else 0.
  for (auto [alt, pri] : {std::pair<int32_t, int16_t>{0, 7}, {511, 7}, {512, 6}, {4095, 0}, {4096, 0}}) {
    clear_best();
    kit::BrainWorld::place(g.p(), 0, 0, alt);
    offer_climb(g.p(), 0);
    EXPECT_EQ(best().priority, pri) << alt;
  }
  // Class or ordnance: planes are not scanned.
  clear_best();
  kit::BrainWorld::place(g.p(), 0, 0, -1);
  kit::BrainWorld::place(g.e(0), 0, 20000, -1);
  EXPECT_EQ(choose_target(g.p(), 1, 0), 0);
  EXPECT_EQ(best().action, 0);
}

TEST(Targets, ThinkTargetEntersTheBestOfferButThePlayerOnlyMarksEngagement) {
  Fight g(1, 1);
  kit::BrainWorld::place(g.p(), 0, 0, 5000);
  kit::BrainWorld::place(g.e(), 0, 20000, 5000);
  kit::spot(g.p(), g.e());
  // An AI plane pursues.
  EXPECT_EQ(ai_think_target(g.p()), 1);
  EXPECT_EQ(kit::state_of(g.p()), PURSUE);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(g.p(), TARGET)), g.e());
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p() + FLAGS28)) & 1, 1);
  // The player's plane is marked engaged and keeps state and target.
  ds_wr16(PLAYER, g.p());
  kit::put_state(g.p(), CLIMB);
  kit::put16(g.p(), TARGET, 0);
  kit::put8(g.p(), FLAGS28, 0);
  EXPECT_EQ(ai_think_target(g.p()), 0);
  EXPECT_EQ(kit::state_of(g.p()), CLIMB);
  EXPECT_EQ(kit::get16(g.p(), TARGET), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p() + FLAGS28)) & 1, 1);
  // Nothing found (enemy gone): engagement cleared, no state change.
  ds_wr16(PLAYER, 0);
  kit::put8(g.e(), FLAGS26, 0x01);
  EXPECT_EQ(ai_think_target(g.p()), 0);
  EXPECT_EQ(kit::state_of(g.p()), CLIMB);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p() + FLAGS28)) & 1, 0);
  // Mission kind 5 and a state with flag bit 10 choose nothing.
  kit::put8(g.e(), FLAGS26, 0);
  ds_wr8(MISSION_KIND, 5);
  kit::put8(g.p(), FLAGS28, 0x81);
  EXPECT_EQ(ai_think_target(g.p()), 0);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p() + FLAGS28)), 0x80);
  ds_wr8(MISSION_KIND, 0);
  kit::plant_state(0x1600, {.flags = 0x0400});
  kit::put_state(g.p(), 0x1600);
  kit::put8(g.p(), FLAGS28, 0x01);
  EXPECT_EQ(ai_think_target(g.p()), 0);
  EXPECT_EQ(kit::state_of(g.p()), 0x1600);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(g.p() + FLAGS28)), 0x01);
}

TEST(Targets, PursuitVariantTurnsAHeadOnMeetingIntoAPassByThePilotsChance) {
  Fight g(1, 1);
  kit::plant_rng_seeds();
  const uint16_t p = g.p(), t = g.e();
  // T (the player) ahead-left at bearing 0 while P flies 4000h; T comes
  // at P on heading 8000h.
  kit::BrainWorld::place(p, 0, 0, 5000);
  kit::BrainWorld::place(t, 0, 8000, 5000);
  kit::put16(p, HEADING, 0x4000);
  kit::put16(t, HEADING, 0x8000);
  kit::put16(p, TARGET, t);
  ds_wr16(PLAYER, t);
  struct Case {
    int16_t chance, roll;
    uint16_t want;
  } cases[] = {{1024, -1, HEADON_A}, {1024, 0, HEADON_B}, {0, -1, PURSUE}};
  for (const Case& c : cases) {
    g.d.pilot_i16(0, 26, c.chance);
    kit::put16(p, ROLL, c.roll);
    EXPECT_EQ(pursuit_variant(p), c.want) << c.chance << " " << c.roll;
  }
  g.d.pilot_i16(0, 26, 1024);
  // Not the player, not pursuing P: plain pursuit.
  ds_wr16(PLAYER, 0);
  EXPECT_EQ(pursuit_variant(p), PURSUE);
  // Pursuing P: the pass again.
  kit::put_state(t, PURSUE);
  kit::put16(t, TARGET, p);
  EXPECT_EQ(pursuit_variant(p), HEADON_A);
  // Ahead of P's nose: pursuit.
  kit::put16(p, HEADING, 0x1000);
  EXPECT_EQ(pursuit_variant(p), PURSUE);
}

TEST(Targets, ShipGroupOffersTheChosenShipOnlyWhenNearAndCovered) {
  // Flight 0: the bomber; flight 1: an enemy ship group of three; flight 2:
  // a friendly ship group (never offered). Ship groups come first in the order.
  Fight g({{.kind = 0, .members = 1}, {.kind = 1, .members = 3, .side = 1}, {.kind = 1, .members = 1}});
  g.w.set_order({1, 2, 0});
  ds_wr16(0x4765, 2);
  const uint16_t p = g.p(), fl = g.w.flight(0), z = g.w.lead(1);
  const uint16_t a = g.w.member(1, 0), b = g.w.member(1, 1), c = g.w.member(1, 2), own = g.w.member(2, 0);
  constexpr uint16_t PRIORITIES = 0x18EC, SHIP_CLASS = 108;
  for (int slot = 1; slot <= 3; ++slot) g.d.ship_u8(slot, SHIP_CLASS, static_cast<uint8_t>(slot));
  kit::PilotDesk::set_type(a, 1);
  kit::PilotDesk::set_type(b, 2);
  kit::PilotDesk::set_type(c, 3);
  kit::PilotDesk::set_type(own, 2);
  kit::put8(p, FLAGS27, 0x40);  // ordnance: ship groups and places only
  ds_wr8(static_cast<uint16_t>(fl + TASK), 2);
  ds_wr8(static_cast<uint16_t>(fl + COVER_KIND), 2);
  ds_wr8(static_cast<uint16_t>(fl + COVER_COUNT), 2);
  kit::put16(fl, COVER, z);
  struct Case {
    const char* what;
    int16_t prio_c;
    uint16_t covered;
    uint8_t b_flags27;
    int32_t y;
    uint16_t want;  // 0: no offer
  } cases[] = {
      {"smallest priority, covered", 4, 0, 0, 1000, 2},
      {"smallest priority not covered: nothing", 4, 1, 0, 1000, 0},
      {"negative priority taken at once", -1, 3, 0, 1000, 3},
      {"a sunk ship is skipped", 4, 3, 0x02, 1000, 3},
      {"at 49999: near", 4, 2, 0, 49999, 2},
      {"at 50000: no ship near", 4, 2, 0, 50000, 0},
  };
  const uint16_t ships[] = {0, a, b, c};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_best();
    ds_wr16(PRIORITIES + 2, 5);
    ds_wr16(PRIORITIES + 4, 3);
    ds_wr16(PRIORITIES + 6, static_cast<uint16_t>(k.prio_c));
    kit::put16(fl, COVER + 2, ships[k.covered == 0 ? 2 : k.covered]);
    kit::put8(b, FLAGS27, k.b_flags27);
    for (uint16_t s : {a, b, c, own}) kit::BrainWorld::place(s, 0, k.y, 0);
    EXPECT_EQ(choose_target(p, 0, 1), k.want ? 1 : 0);
    const Best r = best();
    EXPECT_EQ(r.target, k.want ? ships[k.want] : 0);
    if (k.want) {
      EXPECT_EQ(r.action, SHIP_CODE);
    }
    if (k.want) {
      EXPECT_EQ(r.priority, 6);
    }
    if (k.want) {
      EXPECT_EQ(r.score, 20000);  // 10000 x class 4's factor 2048
    }
  }
}

TEST(Targets, PlacesOfTheOtherSideAreOfferedWithin79999) {
  Fight g(1, 0);
  const uint16_t p = g.p(), fl = g.w.flight(0);
  const uint16_t places = kit::plant_places(g.f, 3);
  // Two countries of the side table: one on each side.
  constexpr uint16_t SIDES = 0x00C0;
  constexpr uint8_t enemy_country = 1, own_country = 2;
  ds_wr8(SIDES + enemy_country, 1);
  ds_wr8(SIDES + own_country, 0);
  ds_wr8(static_cast<uint16_t>(fl + TASK), 3);
  kit::put8(p, FLAGS27, 0x40);  // not a pure fighter: kind 3 covers places as kind 2
  ds_wr8(static_cast<uint16_t>(fl + COVER_KIND), 1);
  ds_wr8(static_cast<uint16_t>(fl + COVER_COUNT), 3);
  for (int i = 0; i < 3; ++i) kit::put16(fl, static_cast<uint16_t>(COVER + 2 * i), kit::place_at(places, i));
  struct Case {
    const char* what;
    int32_t y;
    uint8_t kind, country;
    bool offered;
  } cases[] = {
      {"at 79999", 79999, 0, enemy_country, true},
      {"at 80000", 80000, 0, enemy_country, false},
      {"never a target", 100, 13, enemy_country, false},
      {"own side", 100, 0, own_country, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_best();
    const uint16_t pl = kit::place_at(places, 1);
    kit::put32(pl, 8, c.y);
    kit::put8(pl, 28, c.kind);
    kit::put8(pl, 29, c.country);
    for (int i : {0, 2}) {
      kit::put32(kit::place_at(places, i), 8, 200000);
      kit::put8(kit::place_at(places, i), 29, enemy_country);
    }
    EXPECT_EQ(choose_target(p, 0, 1), c.offered ? 1 : 0);
    EXPECT_EQ(best().target, c.offered ? pl : 0);
    if (c.offered) {
      EXPECT_EQ(best().action, PLACE_CODE);
    }
    if (c.offered) {
      EXPECT_EQ(best().score, 20000);
    }
  }
  // A fighter on task 3 without ordnance scores places as 2, not covered.
  kit::put8(p, FLAGS27, 0);
  EXPECT_EQ(kv_target_class(p, kit::place_at(places, 1), 1), 2);
}

TEST(Targets, HelpCallIsSentOncePerMissionFromThePlayersFlight) {
  Fight g(3, 1);
  kit::FlightRecorder rec;
  ds_wr16(PLAYER_FLIGHT, g.w.flight(0));
  help_msg_reset();
  help_msg(g.e());  // another flight: nothing, and the call stays unsent
  help_msg(g.p(1));
  help_msg(g.p(2));
  auto calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 84);
  EXPECT_EQ(calls[0].record[22] | calls[0].record[23] << 8, g.p(1));
  // The next mission, the player leading: 87.
  help_msg_reset();
  ds_wr16(PLAYER, g.p(0));
  help_msg(g.p(2));
  calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].args[0], 87);
  EXPECT_EQ(ds_rd16(HELP), 1);
}

TEST(Targets, FlightBookkeepingMarksEngagementRegroupsIdlersAndPutsAStrongLeaderFirst) {
  Fight g(3, 1);
  const uint16_t fl = g.w.flight(0), a = g.p(0), b = g.p(1), c = g.p(2);
  kit::plant_state(0x1600, {.flags = 0x0010});  // a state that leaves combat when told
  kit::plant_state(0x1614, {.flags = 0x0210});  // the same, kept in the fight by bit 9
  for (uint16_t m : {a, b, c}) kit::put16(m, POWER, 900);
  // a engaged: the flight is engaged; b idles in a bit-4 state and regroups, c's bit 9 keeps it.
  kit::put8(a, FLAGS28, 0x01);
  kit::put_state(b, 0x1600);
  kit::put_state(c, 0x1614);
  flight_targets_update(fl);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(fl + FLAGS59)) & 1, 1);
  EXPECT_EQ(kit::state_of(b), REGROUP);
  EXPECT_EQ(kit::state_of(c), 0x1614);
  // Nobody engaged: the bit is cleared; a weak first member (809) trades
  // places with the first later member above 809.
  kit::put8(a, FLAGS28, 0);
  kit::put_state(b, CLIMB);
  kit::put16(a, POWER, 809);
  kit::put16(b, POWER, 809);
  kit::put16(c, POWER, 810);
  ds_wr8(MISSION_KIND, 5);  // the thinks that follow choose nothing
  flight_targets_update(fl);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(fl + FLAGS59)) & 1, 0);
  const uint16_t list = ds_rd16(static_cast<uint16_t>(fl + F_MEMBERS));
  EXPECT_EQ(ds_rd16(list), c);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(list + 2)), b);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(list + 4)), a);
  // No members alive: the bit is cleared.
  ds_wr8(static_cast<uint16_t>(fl + FLAGS59), 1);
  for (uint16_t m : {a, b, c}) kit::put8(m, FLAGS26, 0x40);
  flight_targets_update(fl);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(fl + FLAGS59)), 0);
}

TEST(Targets, AlertFlightRebuildsOnceAndLetsAllButClassThreeThink) {
  Fight g(2, 1);
  const uint16_t fl = g.w.flight(0), p = g.p(1);
  ds_wr8(MISSION_KIND, 5);  // a think clears +28 bit 0
  g.d.aircraft_u8(3, 56, 3);
  struct Case {
    const char* what;
    bool player;
    uint16_t flags;
    uint8_t type;
    bool thinks, alerted;
  } cases[] = {
      {"a wingman thinks", false, 0, 0, true, true},
      {"the player's plane: nothing", true, 0, 0, false, false},
      {"a state with bit 4: nothing", false, 0x0010, 0, false, false},
      {"a state with bit 10: nothing", false, 0x0400, 0, false, false},
      {"class 3 is alerted but does not think", false, 0, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr16(PLAYER, c.player ? p : 0);
    kit::plant_state(0x1600, {.flags = c.flags});
    kit::put_state(p, 0x1600);
    kit::PilotDesk::set_type(p, c.type);
    ds_wr8(static_cast<uint16_t>(fl + FLAGS58), 0);
    kit::put8(p, FLAGS28, 0x01);
    kit::put32(p, CD223, 777);
    alert_flight(p);
    // Alerted: bit 4, and the rebuild found the flight one element (bit 7).
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(fl + FLAGS58)), c.alerted ? 0x90 : 0);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS28)), c.thinks ? 0 : 1);
    EXPECT_EQ(kit::get32(p, CD223), c.thinks ? 0 : 777);
  }
}

TEST(Targets, ForgettingADownedPlaneRepairsItsOrphans) {
  Fight g(4, 1);
  const uint16_t a = g.p(0), b = g.p(1), c = g.p(2), d = g.p(3);
  ds_wr8(MISSION_KIND, 5);
  // b, c and d fly on a; a goes down: b leads, c and d follow b.
  for (uint16_t m : {b, c, d}) kit::put16(m, PAIR, a);
  kit::put8(a, FLAGS26, 0x40);
  ai_forget_plane(a);
  EXPECT_EQ(kit::get16(b, PAIR), 0);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(c, PAIR)), b);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(d, PAIR)), b);
  // Two left, both leaders: the second follows the first.
  kit::put8(c, FLAGS26, 0x40);
  kit::put16(d, PAIR, c);
  ai_forget_plane(c);
  EXPECT_EQ(kit::get16(b, PAIR), 0);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(d, PAIR)), b);
  // The last two already paired: nothing changes.
  kit::put16(d, PAIR, b);
  kit::put8(g.p(0), FLAGS26, 0x40);
  ai_forget_plane(a);
  EXPECT_EQ(kit::get16(b, PAIR), 0);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(d, PAIR)), b);
}

TEST(Targets, TargetClassOfAnEnemyPlaneByTheFlightsTask) {
  // Flight 0: P; flight 1: the enemy T; flight 2: a friendly flight P may escort.
  Fight g({{.kind = 0, .members = 1}, {.kind = 0, .members = 1, .side = 1}, {.kind = 0, .members = 1}});
  const uint16_t p = g.p(), t = g.e(), fl = g.w.flight(0), tf = g.w.flight(1), esc = g.w.flight(2);
  g.d.aircraft_u8(1, 56, 1);
  struct Case {
    const char* what;
    int8_t task;
    uint8_t cover_kind, cover_count;
    uint16_t cover;  // 1: T's flight, 2: the escorted flight, 3: T
    uint8_t p27, t_type;
    int32_t esc_dist;
    bool t_covers_esc, esc_down;
    int32_t attack;
    uint8_t attack_kind;
    int16_t want;
  } cases[] = {
      {"task 0", 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 2},
      {"task 1", 1, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 2},
      {"task 2: no planes", 2, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0},
      {"task 3, pure fighter", 3, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 2},
      {"task 3 with bombs: as task 2", 3, 0, 0, 0, 0x40, 0, 0, false, false, 0, 0, 0},
      {"task 4, not covered", 4, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 2},
      {"task 4, T's flight covered", 4, 0, 1, 1, 0, 0, 0, false, false, 0, 0, 4},
      {"task 4, covers planes: T itself", 4, 3, 1, 3, 0, 0, 0, false, false, 0, 0, 4},
      {"task 5, empty lists", 5, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 2},
      {"task 5, both escort the same flight", 5, 0, 1, 2, 0, 0, 0, true, false, 0, 0, 4},
      {"task 6, near the escorted flight", 6, 0, 1, 2, 0, 0, 29999, false, false, 0, 0, 4},
      {"task 6, farther", 6, 0, 1, 2, 0, 0, 30000, false, false, 0, 0, 2},
      {"task 6, escorted flight all down", 6, 0, 1, 2, 0, 0, 100, false, true, 0, 0, 2},
      {"task 6, T of a nonzero class", 6, 0, 1, 2, 0, 1, 100, false, false, 0, 0, 0},
      {"task 7", 7, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0},
      {"negative task", -1, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 0},
      {"attacking T's class", 2, 0, 0, 0, 0, 0, 0, false, false, 50, 1, 4},
      {"attacking another class", 2, 0, 0, 0, 0, 0, 0, false, false, 50, 2, 1},
      {"attacking a ground kind", 2, 0, 0, 0, 0, 0, 0, false, false, 50, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_wr8(static_cast<uint16_t>(fl + TASK), static_cast<uint8_t>(c.task));
    ds_wr8(static_cast<uint16_t>(fl + COVER_KIND), c.cover_kind);
    ds_wr8(static_cast<uint16_t>(fl + COVER_COUNT), c.cover_count);
    const uint16_t covered[] = {0, tf, esc, t};
    kit::put16(fl, COVER, covered[c.cover]);
    ds_wr8(static_cast<uint16_t>(tf + COVER_COUNT), c.t_covers_esc ? 1 : 0);
    kit::put16(tf, COVER, c.t_covers_esc ? esc : 0);
    kit::put8(p, FLAGS27, c.p27);
    kit::PilotDesk::set_type(t, c.t_type);
    kit::BrainWorld::place(t, 0, 0, 0);
    kit::BrainWorld::place(g.w.member(2, 0), 0, c.esc_dist, 0);
    kit::put8(g.w.member(2, 0), FLAGS26, c.esc_down ? 0x40 : 0);
    kit::put32(p, ATTACK_CD, c.attack);
    kit::put8(p, ATTACK_KIND, c.attack_kind);
    EXPECT_EQ(kv_target_class(p, t, 0), c.want);
  }
}

TEST(Targets, OrdersAndBreakOffLeaveCombatAndGroundOffersStartAnAttack) {
  Fight g(3, 1);
  kit::FlightRecorder rec;
  const uint16_t fl = g.w.flight(0), lead = g.p(0), p = g.p(1);
  ds_wr16(PLAYER_FLIGHT, fl);
  // The player leads with orders in force: the wingman leaves combat (joins).
  ds_wr16(PLAYER, lead);
  ds_wr16(0x5BD4, 1);
  kit::put8(p, FLAGS28, 0x01);
  EXPECT_EQ(ai_think_target(p), 1);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(p + FLAGS28)), 0);
  EXPECT_EQ(kit::state_of(p), JOIN);
  // Another leader, the flight told to break off: a fighter of the player's
  // flight in a bit-4 state says so by radio (message 82, the leader speaking).
  ds_wr16(0x5BD4, 0);
  ds_wr16(PLAYER, g.p(2));
  ds_wr8(static_cast<uint16_t>(fl + FLAGS59), 0x04);
  kit::plant_state(0x1600, {.flags = 0x0010});
  kit::put_state(p, 0x1600);
  EXPECT_EQ(ai_think_target(p), 1);
  EXPECT_EQ(kit::state_of(p), JOIN);
  auto calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 82);
  EXPECT_EQ(calls[0].record[22] | calls[0].record[23] << 8, lead);
  // A ship offer taken by the flight's leader (a flight of task kind 2,
  // which attacks low): the set-up enters the attack against the ship, the
  // target is cleared and the leader calls for help once.
  rec.clear();
  ds_wr16(PLAYER, 0);
  ds_wr8(static_cast<uint16_t>(fl + TASK), 2);
  kit::put16(lead, TARGET, 0x1234);
  clear_best();
  offer(6, SHIP_CODE, 0x4444, 10);
  engage_best(lead);
  constexpr uint16_t LOW_ATTACK = 0x14E1;
  auto scratch = [](uint16_t q) { return static_cast<uint16_t>(kit::get16(q, 74 + 10)); };
  EXPECT_EQ(kit::state_of(lead), LOW_ATTACK);
  EXPECT_EQ(kit::get16(scratch(lead), 2), 1);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(scratch(lead), 4)), 0x4444);
  EXPECT_EQ(kit::get16(lead, TARGET), 0);
  calls = rec.of(kit::FlightCallKind::RadioQueue7);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], 84);
  // A wingman's place offer: no help call.
  clear_best();
  offer(6, PLACE_CODE, 0x5555, 10);
  engage_best(p);
  EXPECT_EQ(kit::state_of(p), LOW_ATTACK);
  EXPECT_EQ(kit::get16(scratch(p), 2), 0);
  EXPECT_EQ(static_cast<uint16_t>(kit::get16(scratch(p), 4)), 0x5555);
  EXPECT_EQ(rec.of(kit::FlightCallKind::RadioQueue7).size(), 1u);
}

TEST(Targets, PlaneIsDownOnBitZeroOrSixOfItsFlags) {
  kit::SynthFlight f{{.arena_bytes = 0x4000}};
  kit::BrainWorld w{f, {{.kind = 0, .members = 1}}};
  const uint16_t p = w.member(0, 0);
  struct Case {
    uint8_t b26, b27;
    bool down;
  } cases[] = {{0x00, 0x00, false}, {0x01, 0x00, true}, {0x40, 0x00, true}, {0x41, 0x00, true},
               {0xBE, 0x00, false}, {0x00, 0xFF, false}, {0xFF, 0x00, true}};
  for (const Case& c : cases) {
    ds_wr8(static_cast<uint16_t>(p + 26), c.b26);
    ds_wr8(static_cast<uint16_t>(p + 27), c.b27);
    EXPECT_EQ(plane_is_down(p), c.down ? 1 : 0) << int{c.b26} << " " << int{c.b27};
  }
}

}  // namespace

}  // namespace test_sim_targets
