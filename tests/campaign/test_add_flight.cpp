// Adding flights: class and type by squadron or wing table, the quota of
// new aircraft types (and the full used-type list), the ace draw and its
// chance, skills, formation, loadout, and the quick mode's role redraw
// that could never end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "core/mem.h"
#include "kit/kit_career_after.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"

namespace test_campaign_add_flight {

namespace {

using kit::lmp::draws;
using kit::lmp::record_draw;

uint16_t at(uint16_t base, int i) { return static_cast<uint16_t>(base + i); }
uint8_t fb(int side, int slot, int field) { return ds_rd8(at(mm_flight(side, slot), field)); }
int16_t fw(int side, int slot, int field) { return static_cast<int16_t>(ds_rd16(at(mm_flight(side, slot), field))); }
int16_t flights(int side) { return static_cast<int16_t>(ds_rd16(at(LM_FLIGHT_COUNTS, 2 * side))); }
uint16_t quota(int type, int column) { return ds_rd16(at(LM_TYPE_QUOTA, 2 * (type * 6 + column))); }

class AddFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_quick_missions(mc);
    mc.install(g);
    kit::lmqm_prepare(g);
    taken = g.str(std::string(8, 'x'));
    lm_rng_seed(1);
    draws.clear();
  }
  void TearDown() override { sd_rng_trace = nullptr; }

  // A fresh model of the mode and type on the kit's day in its area.
  void begin(uint8_t mode, uint8_t type = MT_PATROL) const {
    mission_reset();
    ds_wr8(mm_header(MH_MODE), mode);
    ds_wr8(mm_header(MH_TYPE), type);
    ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
    ds_wr16(mm_header(MH_DAY), kit::lmqm_day());
    memzero(taken, 8);
    ds_wr16(LM_ACE_TAKEN, taken);
  }
  static void squadron(int side, int16_t sq) {
    ds_wr16(at(mm_flight(side, flights(side)), FS_SQUADRON), static_cast<uint16_t>(sq));
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t taken = 0;
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
};

TEST_F(AddFlight, SquadronFlightsTakeTheSquadronsTypeAndTheTables) {
  begin(MODE_CAREER);
  squadron(0, kit::LMQM_SQ_A_FIGHTERS);
  add_flight(a, 0, 0);
  squadron(0, kit::LMQM_SQ_A_BOMBERS);
  add_flight(a, 0, 1);
  squadron(1, -1);
  add_flight(b, 1, 0);
  ASSERT_EQ(flights(0), 2);
  ASSERT_EQ(flights(1), 1);
  struct Want {
    int side, slot, service, cls, type, planes, formation, alt;
  };
  for (const Want& w : {Want{0, 0, a, 0, kit::LMQM_FIGHTER, 4, 10, 0}, Want{0, 1, a, 1, kit::LMQM_BOMBER, 2, 11, 3},
                        Want{1, 0, b, 0, kit::LMQM_FIGHTER2, 1, 20, 3}}) {
    SCOPED_TRACE(w.side * 10 + w.slot);
    EXPECT_EQ(fb(w.side, w.slot, FS_SERVICE), w.service);
    EXPECT_EQ(fb(w.side, w.slot, FS_CLASS), w.cls);
    EXPECT_EQ(fw(w.side, w.slot, FS_TYPE), w.type);
    EXPECT_EQ(fw(w.side, w.slot, FS_PLANES), w.planes);
    EXPECT_EQ(fb(w.side, w.slot, FS_FORMATION), w.formation);
    EXPECT_EQ(fb(w.side, w.slot, FS_ALT_LEVEL), w.alt);
    EXPECT_EQ(fb(w.side, w.slot, FS_ORDERS), 1);
    EXPECT_EQ(fb(w.side, w.slot, FS_LOADOUT), 1);  // loadout word 0 of the kit's rows
    // Plane 0 of the fighter squadron may have drawn its ace.
    for (int p = w.cls == 0 && w.side == 0 ? 1 : 0; p < w.planes; ++p) EXPECT_LE(fb(w.side, w.slot, FS_SKILLS + p), 3) << p;
  }
  // Three new types, one in each column: the role's (0 and 1) on the
  // player's side, 3 + role on the enemy's.
  EXPECT_EQ(ds_rd8(LM_USED_TYPE_COUNT), 3);
  EXPECT_EQ(quota(MT_PATROL, 0), 4);
  EXPECT_EQ(quota(MT_PATROL, 1), 4);
  EXPECT_EQ(quota(MT_PATROL, 2), 5);
  EXPECT_EQ(quota(MT_PATROL, 3), 4);
}

// The fighter squadrons of both services with their aces: four planes
// (limit 400 / 6 = 66) and one (100 / 6 = 16).
struct AceCase {
  int8_t service;
  int16_t sq, ace;
  int16_t limit;
};
constexpr AceCase ACE_CASES[] = {{kit::LMC_SERVICE_A, kit::LMQM_SQ_A_FIGHTERS, kit::LMQM_ACE_A, 66},
                                 {kit::LMC_SERVICE_B, kit::LMQM_SQ_B_FIGHTERS, kit::LMQM_ACE_B, 16}};

// Side 0's first flight of the case's squadron with or without its ace.
void expect_ace(const AceCase& c, bool placed, uint16_t taken) {
  if (placed) {
    EXPECT_EQ(fb(0, 0, FS_SKILLS), SKILL_ACE);
  } else {
    EXPECT_LE(fb(0, 0, FS_SKILLS), 3);
  }
  EXPECT_EQ(fw(0, 0, FS_ACES), placed ? c.ace : 0);
  EXPECT_EQ(ds_rd8(at(taken, c.ace)), placed ? 1 : 0);
}

// The ace draw r (the flight's first draw with a squadron) places the
// squadron's ace when r <= planes x 100 / 6: 66 with four planes, 16 with
// one. Ace 0 is never placed: ace 1 continues it.
TEST_F(AddFlight, AceChanceFollowsThePlaneCount) {
  sd_rng_trace = record_draw;
  for (const AceCase& c : ACE_CASES) {
    int with = 0, without = 0;
    for (uint16_t seed = 1; seed < 120; ++seed) {
      begin(MODE_CAREER);
      lm_rng_seed(seed);
      draws.clear();
      squadron(0, c.sq);
      add_flight(c.service, 0, 0);
      ASSERT_FALSE(draws.empty());
      const int32_t r = draws[0].second;
      SCOPED_TRACE(r);
      ASSERT_EQ(draws[0].first, 100);
      const bool placed = r <= c.limit;
      (placed ? with : without)++;
      expect_ace(c, placed, taken);
    }
    EXPECT_GT(with, 0);
    EXPECT_GT(without, 0);
  }
}

// The boundary draws, planted: r = planes x 100 / 6 places the ace, one
// more does not.
TEST_F(AddFlight, AceChanceBoundaryDraws) {
  sd_rng_trace = record_draw;
  for (const AceCase& c : ACE_CASES) {
    for (const int16_t r : {c.limit, static_cast<int16_t>(c.limit + 1)}) {
      SCOPED_TRACE(r);
      begin(MODE_CAREER);
      squadron(0, c.sq);
      kit::plant_shell_rng_draws({static_cast<uint16_t>(r)});
      draws.clear();
      add_flight(c.service, 0, 0);
      ASSERT_FALSE(draws.empty());
      EXPECT_EQ(draws[0], (std::pair<int32_t, int32_t>{100, r}));
      expect_ace(c, r == c.limit, taken);
    }
  }
}

// Attack flights never get an ace (the bomber squadron has one); the
// fighter squadron's ace flies in one flight only.
TEST_F(AddFlight, AcesOnlyInFighterFlightsAndOncePerMission) {
  for (uint16_t seed = 1; seed < 60; ++seed) {
    begin(MODE_CAREER);
    lm_rng_seed(seed);
    for (int i = 0; i < 3; ++i) {
      squadron(0, kit::LMQM_SQ_A_FIGHTERS);
      add_flight(a, 0, 0);
    }
    squadron(0, kit::LMQM_SQ_A_BOMBERS);
    add_flight(a, 0, 1);
    int aces = 0;
    for (int slot = 0; slot < 4; ++slot)
      for (int p = 0; p < 4; ++p) {
        const bool ace = fb(0, slot, FS_SKILLS + p) == SKILL_ACE;
        EXPECT_TRUE(!ace || (p == 0 && slot < 3)) << slot << p;
        aces += ace ? 1 : 0;
      }
    EXPECT_LE(aces, 1);
    EXPECT_EQ(fw(0, 3, FS_ACES), 0);
    EXPECT_EQ(ds_rd8(at(taken, kit::LMQM_ACE_BOMBER)), 0);
    EXPECT_EQ(ds_rd8(at(taken, kit::LMQM_ACE_CONTINUED)), 0);
  }
}

// Without quota, the first recorded type of the flight's class that serves
// its service stands in.
TEST_F(AddFlight, ASpentQuotaReusesARecordedType) {
  begin(MODE_CAREER);
  ds_wr16(at(LM_TYPE_QUOTA, 2 * (MT_PATROL * 6 + 0)), 0);
  ds_wr8(LM_USED_TYPE_COUNT, 2);
  ds_wr8(LM_USED_TYPES, kit::LMQM_BOMBER);
  ds_wr8(at(LM_USED_TYPES, 1), kit::LMQM_FIGHTER2);
  squadron(0, kit::LMQM_SQ_A_FIGHTERS);
  add_flight(a, 0, 0);
  EXPECT_EQ(fw(0, 0, FS_TYPE), kit::LMQM_FIGHTER2);
  EXPECT_EQ(ds_rd8(LM_USED_TYPE_COUNT), 2);
  EXPECT_EQ(quota(MT_PATROL, 0), 0);
}

// Seven recorded types and a new one: the flight keeps its type, the list
// and the flight counts stay as they are, and a quota of 0 stays 0.
TEST_F(AddFlight, AnEighthTypeFliesUnrecorded) {
  for (int qi : {3, 0}) {
    const auto q = static_cast<uint16_t>(qi);
    begin(MODE_CAREER);
    ds_wr16(at(LM_TYPE_QUOTA, 2 * (MT_PATROL * 6 + 0)), q);
    ds_wr8(LM_USED_TYPE_COUNT, 7);
    for (int i = 0; i < 7; ++i) ds_wr8(at(LM_USED_TYPES, i), kit::LMQM_BOMBER);
    squadron(0, kit::LMQM_SQ_A_FIGHTERS);
    add_flight(a, 0, 0);
    EXPECT_EQ(fw(0, 0, FS_TYPE), kit::LMQM_FIGHTER) << q;
    EXPECT_EQ(ds_rd8(LM_USED_TYPE_COUNT), 7) << q;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ds_rd8(at(LM_USED_TYPES, i)), kit::LMQM_BOMBER) << q;
    EXPECT_EQ(flights(0), 1) << q;
    EXPECT_EQ(quota(MT_PATROL, 0), q == 0 ? 0 : q - 1) << q;
  }
}

// Without a squadron: attack flights of service A aim at ships (target
// kind 2) with the ship-role class 2; ground attack missions at places
// with the land-role class 3.
TEST_F(AddFlight, AttackFlightsTakeTheirClassFromTheMissionInformation) {
  for (const auto& [type, kind, cls] : {std::tuple{MT_PATROL, TK_SHIP_GROUP, 2}, std::tuple{MT_GROUND, TK_PLACE, 3}}) {
    begin(MODE_QUICK, type);
    squadron(0, -1);
    add_flight(a, 0, 1);
    EXPECT_EQ(fb(0, 0, FS_TARGET_KIND), kind);
    EXPECT_EQ(fb(0, 0, FS_CLASS), cls);
    EXPECT_EQ(fw(0, 0, FS_TYPE), kit::LMQM_BOMBER);  // the wing table's attack groups
    EXPECT_EQ(fw(0, 0, FS_PLANES), kit::LMQM_PLANES_A_ATTACK);
    EXPECT_EQ(fb(0, 0, FS_FORMATION), kit::LMQM_FORMATION_A + cls);
  }
}

// Service B's land roles give class 0 only (a first weight of 100): the
// quick mode's redraw of a 0 could never end and is refused naming the
// area; a career mission keeps the 0.
TEST_F(AddFlight, ARoleRedrawThatCannotEndStops) {
  begin(MODE_QUICK);
  squadron(1, -1);
  const std::string s = kit::lm_stop_text([&] { add_flight(b, 1, 1); });
  EXPECT_NE(s.find("add_flight: the land roles of area 5"), std::string::npos) << s;
  begin(MODE_CAREER);
  squadron(1, -1);
  add_flight(b, 1, 1);
  EXPECT_EQ(fb(1, 0, FS_CLASS), 0);
  EXPECT_EQ(fb(1, 0, FS_TARGET_KIND), TK_PLACE);
}

TEST_F(AddFlight, EscortFlightsFollowTheEscortWeights) {
  // Weights {0, 100, 0}: every draw 1-99 gives one extra flight.
  g.put(LM_ESCORT_WEIGHTS, std::string("\0\0\x64\0\0\0", 6));
  begin(MODE_CAREER);
  ds_wr16(at(mm_flight(0, 0), FS_SQUADRON), 7);  // not read: the helper sets -1
  add_escort_flights(a, 0, 0);
  ASSERT_EQ(flights(0), 1);
  EXPECT_EQ(fw(0, 0, FS_SQUADRON), -1);
  EXPECT_EQ(fw(0, 0, FS_TYPE), kit::LMQM_FIGHTER);  // the wing table's fighters for A
  EXPECT_EQ(fw(0, 0, FS_PLANES), kit::LMQM_PLANES_A_FIGHTERS);
}

TEST_F(AddFlight, AFifthFlightOfASideStops) {
  begin(MODE_CAREER);
  for (int i = 0; i < 4; ++i) {
    squadron(2, kit::LMQM_SQ_A_BOMBERS);
    add_flight(a, 2, 1);
  }
  const std::string s = kit::lm_stop_text([&] { add_flight(a, 2, 1); });
  EXPECT_NE(s.find("side 2 has no free flight slot"), std::string::npos) << s;
}

}  // namespace

}  // namespace test_campaign_add_flight
