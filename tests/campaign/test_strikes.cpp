// The strike generators on the mini campaign's generator world: the
// anti-shipping strike and the ground attack, their draws in order, the
// layout of the player's flight, the patrol over the target and the
// escort, the patrol's point and altitude, a negative flight class, the
// scripts they write, and termination on every seed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/strikes.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_model_counts.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_self_targets.h"
#include "kit/kit_lm_strikes.h"
#include "kit/kit_lm_targets.h"

namespace test_campaign_strikes {

namespace {

using namespace kit::lmp;

const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;
constexpr auto& CLASS_ALT = kit::LMST_CLASS_ALT;
constexpr int32_t HIGH_CEILING = kit::LMST_CEILING;
// The world's aircraft cruise at 4 x 2,500.
constexpr int32_t CRUISE = 10000;
constexpr auto& ANTI_CHANCES = kit::LMST_ANTI_CHANCES;
constexpr auto& GRND_CHANCES = kit::LMST_GRND_CHANCES;

int32_t half_sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}
P3 mid(const P3& a, const P3& b) { return {half_sum(a[0], b[0]), half_sum(a[1], b[1]), half_sum(a[2], b[2])}; }
std::vector<P3> waypoints(uint16_t flight) {
  std::vector<P3> v;
  const uint16_t wp = ds_rd16(at(flight, FS_WP_PTR));
  for (int i = 0; i < i16(at(flight, FS_WAYPOINTS)); ++i) v.push_back(pos(at(wp, static_cast<uint16_t>(MWP_BYTES * i))));
  return v;
}
// Two positions in a scratch buffer of 24 bytes, as far pointers.
std::pair<far_ptr, far_ptr> put_pair(uint16_t scratch, const P3& a, const P3& b) {
  for (int k = 0; k < 3; ++k) {
    ds_wr32(at(scratch, static_cast<uint16_t>(4 * k)), static_cast<uint32_t>(a[static_cast<size_t>(k)]));
    ds_wr32(at(scratch, static_cast<uint16_t>(MWP_BYTES + 4 * k)), static_cast<uint32_t>(b[static_cast<size_t>(k)]));
  }
  return {make_far(cur_dgroup, scratch), make_far(cur_dgroup, at(scratch, MWP_BYTES))};
}
// The heading byte and the distance between two positions, through the
// shell's angle routines.
uint8_t heading_byte(uint16_t scratch, const P3& a, const P3& b) {
  const auto [fa, fb] = put_pair(scratch, a, b);
  return static_cast<uint8_t>(heading(fa, fb) >> 8);
}
uint32_t dist_of(uint16_t scratch, const P3& a, const P3& b) {
  const auto [fa, fb] = put_pair(scratch, a, b);
  return dist(fa, fb);
}
// The position of the target the flight points at (a place or a ship
// group's waypoint).
P3 target_pos(uint16_t flight) {
  const int16_t t = i16(at(flight, FS_TARGET));
  if (ds_rd8(at(flight, FS_TARGET_KIND)) == TK_PLACE) return pos(at(mm_place(t), PL_POS));
  return pos(ds_rd16(at(mm_ship_group(t), SG_WP_PTR)));
}
P3 base_pos(uint16_t flight) {
  const int16_t b = i16(at(flight, FS_BASE));
  if (ds_rd8(at(flight, FS_BASE_SHIP)) == 0) return pos(at(mm_place(b), PL_POS));
  return pos(ds_rd16(at(mm_ship_group(b), SG_WP_PTR)));
}

// The draws of one add_flight on this world: no role draw (a squadron, or
// fighters); without a squadron the aircraft drawn among the wing's three;
// for a fighter flight with an ace candidate the ace draw, which gives the
// ace (and one skill draw less) at most planes x 100 / 6; a skill draw per
// plane; the loadout's weighted draw.
std::vector<int32_t> flight_draws(const Draws& d, size_t& i, int planes, bool wing, bool ace_candidate) {
  std::vector<int32_t> v;
  if (wing) v.push_back(100);
  int skills = planes;
  if (ace_candidate) {
    if (i + v.size() < d.size() && d[i + v.size()].second <= planes * 100 / 6) --skills;
    v.push_back(100);
  }
  for (int k = 0; k < skills; ++k) v.push_back(100);
  v.push_back(100);
  i += v.size();
  return v;
}

// A strike world of one type, the trace hook installed.
class StrikeGame {
 public:
  explicit StrikeGame(int type, bool far_targets = false, bool in_volume = false) : type_(type) {
    kit::lmst_strike_world(g, mc, type, far_targets, in_volume);
    taken = g.str(std::string(8, 'x'));
    scratch = g.str(std::string(2 * MWP_BYTES, 'x'));
    sd_rng_trace = record_draw;
  }
  ~StrikeGame() {
    sd_rng_trace = nullptr;
    lm_mission_free_3164();
    wd_close();
  }
  StrikeGame(const StrikeGame&) = delete;
  StrikeGame& operator=(const StrikeGame&) = delete;
  // One quick mission of the type from a seed word.
  void generate(uint16_t seed_word, int8_t service = A) {
    lm_mission_free_3164();
    for (uint16_t i = 0; i < 8; ++i) ds_wr8(at(taken, i), 0);
    ds_wr16(LM_ACE_TAKEN, taken);
    ds_wr16(LM_SEED_WORD, seed_word);
    draws.clear();
    if (type_ == MT_ANTI_SHIP)
      mission_anti(service, MODE_QUICK);
    else
      mission_grnd(service, MODE_QUICK);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t taken = 0, scratch = 0;

  // Whether the target lies beyond the plain radius of the player's
  // aircraft (range 300): 300 x 40 / 100 x 21128 for a convoy, 300 x 45 /
  // 100 x 21128 for a ground target.
  bool beyond_plain_radius(const P3& t) const {
    const uint32_t radius = type_ == MT_ANTI_SHIP ? 120u * 21128u : 135u * 21128u;
    return dist_of(scratch, base_pos(mm_flight(0, 0)), t) > radius;
  }

  // The layout of the mission just generated against the rules, with r,
  // e and j read from the trace at their places (-1 when not drawn).
  void expect_layout(int r, int e, int j) {
    const bool anti = type_ == MT_ANTI_SHIP;
    const uint16_t player = mm_flight(0, 0), patrol = mm_flight(1, 0), escort = mm_flight(2, 0);
    const bool has_patrol = r >= STRIKE_PATROL_FROM;
    const int8_t c = static_cast<int8_t>(ds_rd8(at(player, FS_CLASS)));
    ASSERT_TRUE(c >= 0 && c < 4) << int{c};
    const int32_t a = CLASS_ALT[static_cast<size_t>(c)];
    const bool has_escort = e >= 0 && e <= (anti ? ANTI_CHANCES : GRND_CHANCES)[c > 0 ? 1 : 0];
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS), 1);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 2), has_patrol ? 1 : 0);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), has_escort ? 1 : 0);

    const P3 b0 = base_pos(player);
    const P3 b1 = has_patrol ? base_pos(patrol) : P3{0, 0, 0};
    const uint8_t target_kind = anti ? TK_SHIP_GROUP : TK_PLACE;
    const int16_t target = static_cast<int16_t>(i16(anti ? LM_SHIP_GROUP_COUNT : LM_PLACE_COUNT) - 1);
    ASSERT_GE(target, 0);
    EXPECT_EQ(ds_rd8(at(player, FS_TARGET_KIND)), target_kind);
    EXPECT_EQ(i16(at(player, FS_TARGET)), target);
    const P3 t = target_pos(player);
    EXPECT_EQ(waypoints(player), (std::vector<P3>{b0, with_alt(t, a), with_alt(b0, 10000)}));
    const uint8_t h = anti ? heading_byte(scratch, b0, b1) : heading_byte(scratch, b0, t);
    EXPECT_EQ(ds_rd8(at(player, FS_HEADING)), h);
    EXPECT_EQ(ds_rd8(at(player, FS_ORDERS)), 3);
    EXPECT_EQ(ds_rd8(at(player, FS_GEN_BYTE)), 0);

    if (has_patrol) {
      // M or, when the test distance (from T, or from B1 in a ground
      // attack) to Q3 is 25,000 or more, three quarters of the way.
      const P3 m = mid(b0, t), q3 = mid(t, m);
      const P3 from = anti ? t : b1;
      const uint32_t d = dist_of(scratch, from, q3);
      int32_t alt = anti ? a : a + 1000 * (j > 10 ? j - 20 : j);
      if (HIGH_CEILING < alt) alt = CRUISE;
      EXPECT_EQ(waypoints(patrol), (std::vector<P3>{with_alt(d < 25000 ? m : q3, alt)}));
      EXPECT_EQ(ds_rd8(at(patrol, FS_HEADING)), heading_byte(scratch, t, b0));
      EXPECT_EQ(ds_rd8(at(patrol, FS_ORDERS)), 5);
      EXPECT_EQ(ds_rd8(at(patrol, FS_LOADOUT)), 1);
      EXPECT_EQ(ds_rd8(at(patrol, FS_GEN_BYTE)), 2);
      EXPECT_EQ(ds_rd8(at(patrol, FS_TARGET_KIND)), target_kind);
      EXPECT_EQ(i16(at(patrol, FS_TARGET)), target);
      EXPECT_EQ(ds_rd8(at(patrol, FS_SERVICE)), static_cast<uint8_t>(B));
    }
    if (has_escort) {
      EXPECT_EQ(waypoints(escort), (std::vector<P3>{with_alt(b0, 10000), with_alt(t, a), with_alt(b0, 10000)}));
      EXPECT_EQ(ds_rd8(at(escort, FS_HEADING)), h);
      EXPECT_EQ(ds_rd8(at(escort, FS_ORDERS)), 6);
      EXPECT_EQ(ds_rd8(at(escort, FS_TARGET_KIND)), TK_FLIGHT);
      EXPECT_EQ(i16(at(escort, FS_TARGET)), 0);
      EXPECT_EQ(ds_rd8(at(escort, FS_GEN_BYTE)), 0);
      EXPECT_EQ(ds_rd8(at(escort, FS_SERVICE)), static_cast<uint8_t>(A));
    }
    // Quick mode: kind 29 for the player (anti-shipping); 21 and the
    // enemy's 4 (ground attack).
    EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), A);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_MASK)), anti ? 29 : 21);
    if (!anti) {
      EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE)), B);
      EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_MASK)), 4);
    }
  }

 private:
  int type_;
};

class Strikes : public ::testing::TestWithParam<int> {
 protected:
  StrikeGame s{GetParam()};
};

}  // namespace

// The generator's order on this world for service A, the values r, e, j and the
// weather read at their places. The target: its class (a ground target of
// class 0 is drawn among two, the depot and the target at the field;
// classes 1 and 2 have one candidate each; the convoy of class 1 is the
// only one in reach) and whether it lies beyond the plain radius (a new
// loadout).
struct Walk {
  std::vector<int32_t> want;
  int r = -1, e = -1, j = -1, weather = -1;
};
Walk walk(const Draws& d, int type, bool class0_target, bool new_loadout, int player_planes = kit::LMQM_PLANES_A_ATTACK,
          bool negative_class = false) {
  Walk w;
  size_t i = 0;
  auto push = [&](std::initializer_list<int32_t> bs) {
    for (int32_t b : bs) w.want.push_back(b);
    i += bs.size();
  };
  auto value = [&](int32_t b) {
    const int v = i < d.size() ? d[i].second : -1;
    push({b});
    return v;
  };
  auto add = [&](int planes, bool wing, bool ace) {
    for (int32_t b : flight_draws(d, i, planes, wing, ace)) w.want.push_back(b);
  };
  push({4, 100, 100});  // set-up: the record's place, the time of day, the weather
  push({100});          // the enemy service
  add(player_planes, false, false);  // the bomber squadron: no ace draw
  if (type == MT_GROUND) w.weather = value(4);
  w.r = value(100);
  if (w.r >= STRIKE_PATROL_FROM) {
    add(kit::LMQM_PLANES_B, true, false);  // service B's fighters have no ace candidate
    push({2});                             // its base among airfield 60 and field 61
  }
  if (!negative_class) w.e = value(100);
  if (type == MT_ANTI_SHIP) {
    w.weather = value(4);
    if (!negative_class) push({100});  // the convoy's class (none drawn for a negative class)
    push({100});                       // the convoy among the three
  } else {
    push({100});  // the target's class
    if (class0_target) push({2});
  }
  if (new_loadout) push({100});
  if (type == MT_GROUND) w.j = value(20);
  if (w.e >= 0 && w.e <= (type == MT_ANTI_SHIP ? ANTI_CHANCES : GRND_CHANCES)[1])
    add(kit::LMQM_PLANES_A_FIGHTERS, true, true);  // service A's fighters: ace 1 is a candidate
  return w;
}

// Seeds until each of patrol and escort has been seen present and absent:
// every draw in the generator's order, and the layout by the rules.
TEST_P(Strikes, DrawsInOrderAndLaysOutPlayerPatrolAndEscort) {
  std::set<std::pair<bool, bool>> seen;
  for (uint16_t seed = 1; seed < 200 && seen.size() < 4; ++seed) {
    SCOPED_TRACE(seed);
    s.generate(seed);
    const uint16_t player = mm_flight(0, 0);
    const P3 t = target_pos(player);
    // The ground target of class 0: the depot at (1,000,000, 0) or the
    // target at the field (0, 0).
    const bool class0 = t[1] == 0 && (t[0] == 1000000 || t[0] == 0);
    const Walk w = walk(draws, GetParam(), class0, s.beyond_plain_radius(t));
    ASSERT_EQ(bounds(draws), w.want);
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), GetParam());
    EXPECT_EQ(ds_rd8(mm_header(MH_WEATHER)), w.weather);
    s.expect_layout(w.r, w.e, w.j);
    seen.insert({w.r >= STRIKE_PATROL_FROM, i16(LM_FLIGHT_COUNTS + 4) == 1});
  }
  EXPECT_EQ(seen.size(), 4u);
}

// The bombers' class byte made 255: the player's flight has class -1, no
// escort draw is made and the next draw (the weather in an anti-shipping
// strike, the ground target's class draw in a ground attack) takes its
// place; no escort flies. The flight table has no class-255 element, so
// the flight takes the list's first: four planes.
TEST_P(Strikes, NegativeClassMakesNoEscortDraw) {
  far_wr8(far_add(table_rec(ds_rd16(LM_AIR_HANDLE), kit::LMQM_BOMBER), ACT_CLASS), 0xFF);
  std::set<bool> patrols;
  for (uint16_t seed = 1; seed < 40 && patrols.size() < 2; ++seed) {
    SCOPED_TRACE(seed);
    s.generate(seed);
    const uint16_t player = mm_flight(0, 0);
    ASSERT_EQ(static_cast<int8_t>(ds_rd8(at(player, FS_CLASS))), -1);
    const P3 t = target_pos(player);
    const bool class0 = t[1] == 0 && (t[0] == 1000000 || t[0] == 0);
    const Walk w = walk(draws, GetParam(), class0, s.beyond_plain_radius(t), kit::LMQM_PLANES_A_FIGHTERS, true);
    ASSERT_EQ(bounds(draws), w.want);
    EXPECT_EQ(ds_rd8(mm_header(MH_WEATHER)), w.weather);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 4), 0);
    patrols.insert(w.r >= STRIKE_PATROL_FROM);
  }
  EXPECT_EQ(patrols.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(AntiShippingAndGroundAttack, Strikes, ::testing::Values(MT_ANTI_SHIP, MT_GROUND));

// Every index of the model inside its count: flights per side, places,
// ship groups, each flight's base and target, its waypoints.
void expect_indices_inside() {
  const int16_t places = i16(LM_PLACE_COUNT), groups = i16(LM_SHIP_GROUP_COUNT);
  ASSERT_GE(places, 0);
  ASSERT_LE(places, MM_PLACES);
  ASSERT_GE(groups, 0);
  ASSERT_LE(groups, MM_SHIP_GROUPS);
  int flights = 0;
  for (int side = 0; side < MM_SIDES; ++side) {
    const int16_t n = i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side));
    ASSERT_GE(n, 0);
    ASSERT_LE(n, MM_SLOTS);
    flights += n;
  }
  for (int side = 0; side < MM_SIDES; ++side)
    for (int k = 0; k < i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)); ++k) {
      const uint16_t f = mm_flight(side, k);
      const int16_t base = i16(at(f, FS_BASE)), target = i16(at(f, FS_TARGET));
      if (side != 2) {  // the escort takes off from the player's base, not placed
        EXPECT_GE(base, 0);
        EXPECT_LT(base, ds_rd8(at(f, FS_BASE_SHIP)) != 0 ? groups : places);
      }
      const uint8_t kind = ds_rd8(at(f, FS_TARGET_KIND));
      EXPECT_GE(target, 0);
      EXPECT_LT(target, kind == TK_PLACE ? places : kind == TK_SHIP_GROUP ? groups : flights + groups);
      EXPECT_GE(i16(at(f, FS_WAYPOINTS)), 1);
      EXPECT_NE(ds_rd16(at(f, FS_WP_PTR)), 0);
    }
}

// Seeds 0-1023 of both services end with every index inside its count and
// no flight aiming at itself or at (-1, -1), on the mini campaign and on
// one whose targets lie beyond every reach.
class StrikesEverySeed : public ::testing::TestWithParam<std::tuple<int, bool>> {};
TEST_P(StrikesEverySeed, EndWithEveryIndexInsideItsCount) {
  StrikeGame s(std::get<0>(GetParam()), std::get<1>(GetParam()), true);
  sd_rng_trace = nullptr;
  for (int8_t service : {A, B})
    for (uint16_t seed = 0; seed < 1024; ++seed) {
      s.generate(seed, service);
      SCOPED_TRACE(testing::Message() << "service " << int{service} << " seed " << seed);
      expect_indices_inside();
      EXPECT_EQ(kit::lm_self_target(), "");
      if (testing::Test::HasFailure()) return;
    }
}
INSTANTIATE_TEST_SUITE_P(BothTypesBothWorlds, StrikesEverySeed,
                         ::testing::Combine(::testing::Values(MT_ANTI_SHIP, MT_GROUND), ::testing::Bool()));

// No convoy or ground target within reach: the search records nothing and
// leaves the map point (-1, -1). The strike goes for the enemy's base, the
// patrol's, its route turning there, and the patrol guards it; when the
// draw gave no patrol, one is added right after the search (its flight's
// draws and its base's), before the ground attack's altitude step and the
// escort.
class StrikesBeyondReach : public ::testing::TestWithParam<int> {};
TEST_P(StrikesBeyondReach, TheStrikeGoesForThePatrolsBase) {
  const int type = GetParam();
  StrikeGame s(type, true);
  std::set<bool> drawn;
  for (uint16_t seed = 1; seed < 40 && drawn.size() < 2; ++seed) {
    SCOPED_TRACE(seed);
    s.generate(seed);
    size_t i = 0;
    std::vector<int32_t> want;
    const auto push = [&](int32_t b) {
      want.push_back(b);
      return i < draws.size() ? draws[i++].second : -1;
    };
    const auto add = [&](int planes, bool wing, bool ace) {
      for (int32_t b : flight_draws(draws, i, planes, wing, ace)) want.push_back(b);
    };
    for (int32_t b : {4, 100, 100, 100}) push(b);  // set-up, the enemy service
    add(kit::LMQM_PLANES_A_ATTACK, false, false);
    if (type == MT_GROUND) push(4);
    const int r = push(100);
    drawn.insert(r >= STRIKE_PATROL_FROM);
    const auto patrol_draws = [&] {
      add(kit::LMQM_PLANES_B, true, false);
      push(2);  // its base among airfield 60 and field 61
    };
    if (r >= STRIKE_PATROL_FROM) patrol_draws();
    const int e = push(100);
    if (type == MT_ANTI_SHIP) {
      push(4);    // the weather
      push(100);  // the convoy's class; no position of any class is in reach
    }
    if (r < STRIKE_PATROL_FROM) patrol_draws();
    if (type == MT_GROUND) push(20);
    if (e <= (type == MT_ANTI_SHIP ? ANTI_CHANCES : GRND_CHANCES)[1]) add(kit::LMQM_PLANES_A_FIGHTERS, true, true);
    ASSERT_EQ(bounds(draws), want);

    ASSERT_EQ(i16(LM_FLIGHT_COUNTS + 2), 1);
    const uint16_t player = mm_flight(0, 0), patrol = mm_flight(1, 0);
    const uint8_t kind = ds_rd8(at(patrol, FS_BASE_SHIP)) != 0 ? TK_SHIP_GROUP : TK_PLACE;
    for (const uint16_t f : {player, patrol}) {
      EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), kind);
      EXPECT_EQ(i16(at(f, FS_TARGET)), i16(at(patrol, FS_BASE)));
    }
    const P3 b1 = base_pos(patrol), t = waypoints(player)[1];
    EXPECT_EQ(t[0], b1[0]);
    EXPECT_EQ(t[1], b1[1]);
    EXPECT_EQ(kit::lm_self_target(), "");
  }
  EXPECT_EQ(drawn.size(), 2u);
}
INSTANTIATE_TEST_SUITE_P(AntiShippingAndGroundAttack, StrikesBeyondReach, ::testing::Values(MT_ANTI_SHIP, MT_GROUND));

// Without a patrol B1 stays all zeros: the player's and the escort's
// heading bytes point at the origin of the map plane, not at the convoy.
TEST(StrikesAntiShipping, WithoutPatrolHeadsTowardTheOrigin) {
  StrikeGame s(MT_ANTI_SHIP);
  int checked = 0;
  for (uint16_t seed = 1; seed < 200 && checked < 3; ++seed) {
    s.generate(seed);
    if (i16(LM_FLIGHT_COUNTS + 2) != 0 || i16(LM_FLIGHT_COUNTS + 4) != 1) continue;
    const uint16_t player = mm_flight(0, 0);
    const P3 b0 = base_pos(player), t = target_pos(player);
    const uint8_t to_origin = heading_byte(s.scratch, b0, {0, 0, 0});
    ASSERT_NE(to_origin, heading_byte(s.scratch, b0, t));
    EXPECT_EQ(ds_rd8(at(player, FS_HEADING)), to_origin);
    EXPECT_EQ(ds_rd8(at(mm_flight(2, 0), FS_HEADING)), to_origin);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// One class-1 convoy of service B, d east of the player's base: within
// 100,000 the patrol sits at the midpoint of base and convoy (the test
// distance from the convoy to three quarters of the way is under 25,000),
// farther out at three quarters of the way.
TEST(StrikesAntiShipping, PatrolAtTheMidpointWhenTheConvoyIsWithin100000) {
  StrikeGame s(MT_ANTI_SHIP);
  s.generate(1);
  const P3 b0 = base_pos(mm_flight(0, 0));
  for (const int32_t d : {80000, 120000}) {
    SCOPED_TRACE(d);
    kit::WpObject convoy;
    convoy.id = kit::LMT_B_CONVOY1;
    convoy.positions = {{0, {{b0[0] + d - 100000, b0[1], 0}}}, {kit::LMT_ROUTE_END_DAY, {{b0[0] + d + 100000, b0[1], 0}}}};
    convoy.kinds = {{0, 1}};
    convoy.sides = {{0, 0}};
    kit::WpFile f;
    f.objects = {convoy};
    kit::write_lm_file(s.g, kit::lmw_file_name(kit::LMT_CONVOYS, kit::LMC_AREA), kit::worldpos_file(f));
    wd_close();
    bool patrol = false;
    for (uint16_t seed = 1; seed < 40 && !patrol; ++seed) {
      s.generate(seed);
      patrol = i16(LM_FLIGHT_COUNTS + 2) == 1;
    }
    ASSERT_TRUE(patrol);
    const P3 t = target_pos(mm_flight(0, 0));
    ASSERT_EQ(t[0], b0[0] + d);
    ASSERT_EQ(t[1], b0[1]);
    const int32_t along = d < 100000 ? d / 2 : d * 3 / 4;
    EXPECT_EQ(waypoints(mm_flight(1, 0)), (std::vector<P3>{{b0[0] + along, b0[1], CLASS_ALT[1]}}));
  }
}

// The ground attack's patrol flies a + 1,000 j, j = -9 .. +10, every value
// drawn; a band ceiling below that altitude gives the cruise altitude.
TEST(StrikesGroundAttack, PatrolAltitudeDiffersByWholeThousandsFromMinus9000To10000) {
  StrikeGame s(MT_GROUND);
  std::set<int32_t> offsets;
  for (uint16_t seed = 1; seed < 1024 && offsets.size() < 20; ++seed) {
    s.generate(seed);
    if (i16(LM_FLIGHT_COUNTS + 2) == 0) continue;
    const int32_t off = waypoints(mm_flight(1, 0))[0][2] - CLASS_ALT[1];
    EXPECT_EQ(off % 1000, 0);
    offsets.insert(off);
  }
  EXPECT_EQ(offsets.size(), 20u);
  EXPECT_EQ(*offsets.begin(), -9000);
  EXPECT_EQ(*offsets.rbegin(), 10000);

  // Ceiling of band 0 at a + 500: offsets of 1,000 and more give 10,000.
  ds_wr32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 4), static_cast<uint32_t>(CLASS_ALT[1] + 500));
  std::set<int32_t> alts;
  for (uint16_t seed = 1; seed < 1024 && alts.size() < 11; ++seed) {
    s.generate(seed);
    if (i16(LM_FLIGHT_COUNTS + 2) != 0) alts.insert(waypoints(mm_flight(1, 0))[0][2]);
  }
  std::set<int32_t> want;
  for (int k = -9; k <= 0; ++k) want.insert(CLASS_ALT[1] + 1000 * k);
  want.insert(CRUISE);
  EXPECT_EQ(alts, want);
}

// Both types built by mission_build with a patrol and an escort, and the
// anti-shipping strike's convoy, written by the shell: the flight
// program's whole mission scan accepts each script with the counts the
// model implies and the player's pilot.
TEST(StrikeScripts, BothTypesWithPatrolAndEscortPassTheFlightProgramsScan) {
  struct Generated {
    int type = 0;
    kit::Bytes script;
    kit::ModelCounts want;
  };
  std::vector<Generated> out;
  for (const int type : {MT_ANTI_SHIP, MT_GROUND}) {
    StrikeGame s(type);
    sd_rng_trace = nullptr;
    kit::plant_script_writer(s.g);
    for (uint16_t seed = 1; seed < 200; ++seed) {
      ds_wr16(LM_SEED_WORD, seed);
      mission_build(static_cast<int16_t>(type), A, MODE_QUICK);
      if (i16(LM_FLIGHT_COUNTS + 2) == 1 && i16(LM_FLIGHT_COUNTS + 4) == 1) {
        out.push_back({type, kit::run_script_writer(s.g), kit::lm_model_counts()});
        break;
      }
      lm_mission_free_3164();
    }
  }
  ASSERT_EQ(out.size(), 2u);
  for (const Generated& m : out) {
    SCOPED_TRACE(m.type);
    EXPECT_EQ(m.want.groups, 3 + m.want.ship_groups);
    if (m.type == MT_ANTI_SHIP) {
      EXPECT_GE(m.want.ship_groups, 1);
    }
    const kit::ScanRun r = kit::scan_run(m.script);
    ASSERT_EQ(r.fatal, "");
    EXPECT_EQ(r.counts(), m.want);
    EXPECT_GE(r.player_rank, 0) << "the player's aircraft record";
  }
}

}  // namespace test_campaign_strikes
