// The fighter generators over a point on the quick-mission world: the
// combat air patrol (its draws, the square of corners, the enemy points on
// its edges, the corners pulled in at the map's edge, the one heading of
// every enemy flight), the fighter sweep (its draws, the 4-leg route and
// its 3-leg fallback, the enemy points between the enemy base and the
// route), the scramble (its draws, raids stepping out on alternate sides
// of the base), their scripts through the flight program's scan, and
// termination over every seed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/angles.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/patrols.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "core/prog.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_model_counts.h"
#include "kit/kit_lm_patrols.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_self_targets.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_maths.h"

namespace test_campaign_patrols {

namespace {

using namespace kit::lmp;

const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;
// The quick world's aircraft: range 300, extension 450; the cruise
// altitude is set per test.
constexpr int32_t RANGE = 300, RANGE_EXT = 450;
// The patrol's half diagonal for range 300: 21,128 x 300 = 6,338,400;
// 528,200 x 300 / 100 = 1,584,600; (6,338,400 - 1,584,600) / 7 = 679,114;
// less 679,114 >> 2 = 169,778.
constexpr int32_t CAP_D = 509336;
// The sweep's leg for range 300 and four legs: 739,480 x 300 / 100 =
// 2,218,440; (6,338,400 - 2,218,440) / 4.
constexpr int32_t FSWP_D4 = 1029990;
// (The reach radius of range 300 is 300 x 40 / 100 x 21,128 = 2,535,360.)
constexpr std::array<int32_t, 4> CLASS_ALT = kit::LMPT_CLASS_ALT;

int32_t half(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1; }
P3 mid(const P3& a, const P3& b) { return {half(a[0], b[0]), half(a[1], b[1]), half(a[2], b[2])}; }
bool same_xy(const P3& a, const P3& b) { return a[0] == b[0] && a[1] == b[1]; }

std::vector<P3> waypoints(uint16_t flight) {
  std::vector<P3> v;
  const uint16_t wp = ds_rd16(at(flight, FS_WP_PTR));
  for (int i = 0; i < i16(at(flight, FS_WAYPOINTS)); ++i) v.push_back(pos(static_cast<uint16_t>(wp + MWP_BYTES * i)));
  return v;
}
int16_t count(int side) { return i16(static_cast<uint16_t>(LM_FLIGHT_COUNTS + 2 * side)); }

// The angle routines on planted positions (two scratch slots of the test).
uint16_t heading_of(const P3& from, const P3& to, uint16_t scratch) {
  set_pos(scratch, from);
  set_pos(at(scratch, MWP_BYTES), to);
  return heading(make_far(cur_dgroup, scratch), make_far(cur_dgroup, at(scratch, MWP_BYTES)));
}
P3 projected(const P3& from, uint16_t h, int32_t d, uint16_t scratch) {
  set_pos(scratch, from);
  set_pos(at(scratch, MWP_BYTES), {0, 0, 0});
  project(make_far(cur_dgroup, scratch), h, d, at(scratch, MWP_BYTES));
  return pos(at(scratch, MWP_BYTES));
}

// The index a weighted pick gives for its traced draw r0 (0..99): r is r0,
// or 1 for 0; the first index whose cumulative weight reaches r.
template <size_t N>
int weighted_index(int32_t r0, const std::array<uint16_t, N>& weights) {
  const int32_t r = r0 == 0 ? 1 : r0;
  int32_t cum = 0;
  for (size_t i = 0; i + 1 < N; ++i) {
    cum += weights[i];
    if (r <= cum) return static_cast<int>(i);
  }
  return static_cast<int>(N) - 1;
}
constexpr std::array<uint16_t, 3> SWEEP_WEIGHTS = kit::LMPT_SWEEP_WEIGHTS;

// Walks the traced draws along the list the rules give, each draw named.
struct Walk {
  const Draws& d;
  size_t i = 0;
  int32_t take(int32_t bound, const std::string& what) {
    if (i >= d.size()) {
      ADD_FAILURE() << "no draw left for " << what;
      return 0;
    }
    EXPECT_EQ(d[i].first, bound) << what << " (draw " << i << ")";
    return d[i++].second;
  }
  // Quick set-up with one module offering the type: the record among four
  // places, the time of day, then (after the reseed) the weather; then the
  // enemy's service.
  void setup() {
    take(4, "record place");
    take(100, "time of day");
    take(100, "weather");
    take(100, "enemy service");
  }
  // Service A's fighter squadron of four with one ace candidate: the ace
  // draw, a skill for every plane the ace (r <= 4 x 100 / 6) leaves, the
  // loadout.
  void player_flight() {
    const int32_t r = take(100, "ace");
    for (int p = r <= 66 ? 1 : 0; p < 4; ++p) take(100, "skill");
    take(100, "loadout");
  }
  // A fighter of service B without squadron: the wing group's aircraft,
  // no ace candidate flies it, one plane's skill, the loadout.
  void enemy_fighter() {
    take(100, "wing aircraft");
    take(100, "skill");
    take(100, "loadout");
  }
  void end() { EXPECT_EQ(i, d.size()) << "draws left over"; }
};

// The quick-mission world with the bases, one mission type offered to
// both services.
struct PatrolWorld {
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t scratch = 0;
  explicit PatrolWorld(int16_t type, bool targets_beyond_reach = false) {
    kit::lmpt_world(g, mc, type, targets_beyond_reach);
    scratch = g.str(std::string(2 * MWP_BYTES, 'x'));
    draws.clear();
    sd_rng_trace = record_draw;
  }
  ~PatrolWorld() {
    sd_rng_trace = nullptr;
    lm_mission_free_3164();
    wd_close();
  }
  PatrolWorld(const PatrolWorld&) = delete;
  PatrolWorld& operator=(const PatrolWorld&) = delete;
  // One quick mission of the type from a seed word.
  void generate(int16_t type, int8_t service, uint16_t seed_word) {
    lm_mission_free_3164();
    ds_wr16(LM_SEED_WORD, seed_word);
    draws.clear();
    mission_build(type, service, MODE_QUICK);
  }
};

class Patrols : public ::testing::Test {
 protected:
  explicit Patrols(int16_t type = MT_PATROL) : w(type) {}
  static void expect_lists(uint8_t enemy_kind, int8_t service, int8_t enemy) {
    EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), service);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_MASK)), PATROL_ACL_PLAYER);
    EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE)), enemy);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_MASK)), enemy_kind);
  }
  PatrolWorld w;
};

// ---- The combat air patrol -------------------------------------------------------

// The corners the rules give around the base, before the clamp.
std::array<P3, 4> corners_around(const P3& b, int32_t d) {
  return {P3{b[0] - d, b[1], 0}, P3{b[0], b[1] + d, 0}, P3{b[0] + d, b[1], 0}, P3{b[0], b[1] - d, 0}};
}
// Enemy point on edge i for the draw k.
P3 edge_point(const std::array<P3, 4>& c, int i, int32_t k) {
  const P3& ci = c[static_cast<size_t>(i)];
  const P3& cn = c[static_cast<size_t>((i + 1) % 4)];
  P3 m = mid(ci, cn);
  if (k == 1) m = mid(m, cn);
  if (k == 2) m = mid(ci, m);
  return m;
}
int32_t pulled(int32_t v) { return v >= 12672000 ? 12572000 : v <= -12672000 ? -12572000 : v; }

struct CapRun {
  int variant = 0, n = 0;
  std::vector<int32_t> k;
};
CapRun walk_cap() {
  Walk walk{draws};
  CapRun r;
  walk.setup();
  walk.player_flight();
  r.variant = walk.take(3, "start geometry");
  r.n = walk.take(4, "enemy flights") + 1;
  for (int i = 0; i < r.n; ++i) {
    walk.enemy_fighter();
    r.k.push_back(walk.take(3, "edge point"));
  }
  walk.take(2, "enemy base among two fields");
  walk.end();
  return r;
}

// Every number of enemy flights: the draws in the listed order, the
// player's square (the fourth enemy point on the edge from the fourth
// corner back to the first), one heading for every enemy flight.
TEST_F(Patrols, CapDrawsInOrderAndFliesTheSquare) {
  constexpr int32_t CRUISE = 8000;
  kit::lmpt_set_aircraft(w.g, RANGE, RANGE_EXT, CRUISE);
  std::set<int> seen;
  for (uint16_t seed = 1; seed < 200 && seen.size() < 4; ++seed) {
    SCOPED_TRACE(seed);
    w.generate(MT_PATROL, A, seed);
    const CapRun r = walk_cap();
    seen.insert(r.n);
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_PATROL);
    EXPECT_EQ(ds_rd8(mm_header(MH_VARIANT)), r.variant);
    ASSERT_EQ(count(0), 1);
    ASSERT_EQ(count(1), r.n);
    const uint16_t p = mm_flight(0, 0);
    const std::vector<P3> route = waypoints(p);
    ASSERT_EQ(route.size(), 7u);
    const P3 b = route[0];
    const auto c = corners_around(b, CAP_D);
    EXPECT_EQ(route[1], with_alt(c[0], CRUISE));
    EXPECT_EQ(route[2], with_alt(c[1], CRUISE));
    EXPECT_EQ(route[3], with_alt(c[2], CRUISE));
    EXPECT_EQ(route[4], with_alt(c[3], CRUISE));
    EXPECT_EQ(route[5], with_alt(c[0], CRUISE));
    EXPECT_EQ(route[6], with_alt(b, 10000));
    EXPECT_EQ(ds_rd8(at(p, FS_ORDERS)), 1);
    EXPECT_EQ(ds_rd8(at(p, FS_TARGET_KIND)), TK_FLIGHT);
    EXPECT_EQ(i16(at(p, FS_TARGET)), 1);  // the first enemy flight
    EXPECT_EQ(ds_rd8(at(p, FS_GEN_BYTE)), 0);
    const uint8_t one_heading = ds_rd8(at(mm_flight(1, 0), FS_HEADING));
    if (r.n > 1) {
      EXPECT_EQ(one_heading, heading_of(edge_point(c, 0, r.k[0]), edge_point(c, 1, r.k[1]), w.scratch) >> 8);
    }
    for (int i = 0; i < r.n; ++i) {
      const uint16_t f = mm_flight(1, i);
      const P3 e = edge_point(c, i, r.k[static_cast<size_t>(i)]);
      EXPECT_TRUE(same_xy(pos(static_cast<uint16_t>(LM_CAP_ENEMY_POINTS + 12 * i)), e)) << "enemy point " << i;
      EXPECT_EQ(waypoints(f), (std::vector<P3>{with_alt(e, CRUISE), with_alt(b, CRUISE)})) << "enemy " << i;
      EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 0);
      EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_FLIGHT);
      EXPECT_EQ(i16(at(f, FS_TARGET)), 0);
      EXPECT_EQ(ds_rd8(at(f, FS_GEN_BYTE)), 2);
      EXPECT_EQ(ds_rd8(at(f, FS_HEADING)), one_heading);
      EXPECT_EQ(i16(at(f, FS_SQUADRON)), -1);
      EXPECT_EQ(ds_rd8(at(f, FS_SERVICE)), static_cast<uint8_t>(B));
    }
    expect_lists(PATROL_ACL_ENEMY, A, B);
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

// A single enemy flight heads from its point toward the second enemy-point
// slot, which still holds what an earlier patrol left there.
TEST_F(Patrols, CapSingleEnemyHeadsTowardTheStaleSecondPoint) {
  const P3 stale = {-3000000, 9000000, 0};
  for (uint16_t seed = 1; seed < 200; ++seed) {
    set_pos(static_cast<uint16_t>(LM_CAP_ENEMY_POINTS + 12), stale);
    w.generate(MT_PATROL, A, seed);
    if (count(1) != 1) continue;
    EXPECT_EQ(pos(static_cast<uint16_t>(LM_CAP_ENEMY_POINTS + 12)), stale);
    const P3 e0 = pos(LM_CAP_ENEMY_POINTS);
    EXPECT_EQ(ds_rd8(at(mm_flight(1, 0), FS_HEADING)), heading_of(e0, stale, w.scratch) >> 8);
    return;
  }
  FAIL() << "no seed gave one enemy flight";
}

// Near the map's edge the corners at or beyond 12,672,000 are pulled in to
// 12,572,000 (the player flies them so); the enemy points, taken before,
// stay on the unclamped edges.
TEST_F(Patrols, CapPullsInOnlyTheCorners) {
  const int32_t bx = 12672000 - CAP_D, by = -12672000 + CAP_D;
  kit::lmpt_move_station_base(w.g, bx, by);
  constexpr int32_t CRUISE = 10000;
  for (uint16_t seed = 1; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    w.generate(MT_PATROL, A, seed);
    const CapRun r = walk_cap();
    if (r.n < 3) continue;
    const P3 b = {bx, by, 0};
    EXPECT_EQ(waypoints(mm_flight(0, 0))[0], b);
    const auto c = corners_around(b, CAP_D);
    // C2.x = 12,672,000 and C3.y = -12,672,000 are pulled in; the rest stay.
    const std::array<P3, 4> want = {P3{bx - CAP_D, by, 0}, P3{bx, by + CAP_D, 0}, P3{12572000, by, 0},
                                    P3{bx, -12572000, 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(same_xy(pos(static_cast<uint16_t>(LM_CAP_CORNERS + 12 * i)), want[static_cast<size_t>(i)]))
          << "corner " << i;
      EXPECT_EQ(pulled(c[static_cast<size_t>(i)][0]), want[static_cast<size_t>(i)][0]);
      EXPECT_EQ(waypoints(mm_flight(0, 0))[static_cast<size_t>(i + 1)], with_alt(want[static_cast<size_t>(i)], CRUISE));
    }
    for (int i = 0; i < r.n; ++i)
      EXPECT_EQ(waypoints(mm_flight(1, i))[0], with_alt(edge_point(c, i, r.k[static_cast<size_t>(i)]), CRUISE))
          << "enemy " << i;
    return;
  }
  FAIL() << "no seed gave three enemy flights";
}

// A career mission (mode 1) keeps its mode in the header and builds no
// pick lists, whatever the type.
TEST_F(Patrols, CareerMissionsBuildNoPickLists) {
  ds_wr16(LM_PILOT_CUR_DAY, kit::lmqm_day());
  ds_wr16(LM_PILOT_SQUADRON, static_cast<uint16_t>(kit::LMQM_SQ_A_FIGHTERS));
  ds_wr8(LM_PILOT_RANK, 0);
  for (int16_t type : {MT_PATROL, MT_SWEEP, MT_SCRAMBLE}) {
    ds_wr16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE), 0x5555);
    ds_wr16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE), 0x5555);
    lm_mission_free_3164();
    mission_build(type, A, MODE_CAREER);
    EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), MODE_CAREER) << type;
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), type);
    EXPECT_GE(count(1), 1) << type;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), 0x5555) << type;
    EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE)), 0x5555) << type;
  }
}

// ---- The fighter sweep --------------------------------------------------------

class Sweeps : public Patrols {
 protected:
  Sweeps() : Patrols(MT_SWEEP) {
    // The player's base at the origin; one field of service B (world side
    // 0) to be the enemy base.
    kit::lmpt_move_station_base(w.g, 0, 0);
  }
  void enemy_field_at(int32_t x, int32_t y) { kit::lmpt_search_land(w.g, {kit::lmb_object(80, x, y, 1, 0, B)}); }
};

struct SweepRun {
  int n = 0, legs = 0;
  std::vector<int32_t> k;
};
// draws: set-up, the player's flight, n, the enemy flights, the enemy base
// (a single candidate: no draw; its loadout beyond the plain radius), legs,
// the player's loadout when out of range, the k draws of a 4-leg route.
SweepRun walk_sweep(bool far_base, bool fallback_when_4, bool out_of_range,
                    const std::array<uint16_t, 3>& weights = SWEEP_WEIGHTS) {
  Walk walk{draws};
  SweepRun r;
  walk.setup();
  walk.player_flight();
  r.n = weighted_index(walk.take(100, "enemy flights"), weights) + 1;
  for (int i = 0; i < r.n; ++i) walk.enemy_fighter();
  if (far_base) walk.take(100, "enemy base beyond the radius: loadout");
  r.legs = walk.take(2, "legs") + 3;
  if (r.legs == 4 && fallback_when_4) r.legs = 3;
  if (out_of_range) walk.take(100, "player's long-range loadout");
  for (int i = 1; i < r.n && r.legs == 4; ++i) r.k.push_back(walk.take(2, "route point") + i);
  for (int i = 1; i < r.n && r.legs == 3; ++i) r.k.push_back(i);
  walk.end();
  return r;
}

// The sweep's route and enemy points in three settings: within range, the
// 4-leg route out of the extended range (it falls back to base, enemy
// base, base), and every route beyond the plain range (a long-range
// loadout). The enemy base lies along the approach bearing so that the
// 4-leg route is the longest.
TEST_F(Sweeps, RouteAndEnemyPointsByRange) {
  constexpr int32_t CRUISE = 9000;
  struct Case {
    const char* what;
    P3 enemy;
    int32_t ext;
    bool far_base, fallback_when_4, out_of_range;
  } cases[] = {
      {"within range", {-500000, 1000000, 0}, RANGE_EXT, false, false, false},
      // Along bearing 11C6h (25 degrees from +y toward -x), 2,350,000 out
      // (the plane distance, the larger axis and 3/8 of the smaller, is
      // 2,502,338, inside the radius 2,535,360): 4 legs ~7,198,000 beyond
      // 6,338,400; 3 legs 5,004,676 within.
      {"4 legs out of range", {-992900, 2130000, 0}, 0, false, true, false},
      // 5,000,000 out (5,324,375): within the extended radius of 750 only;
      // 3 legs ~10,650,000 and 4 legs ~12,840,000 within 15,846,000,
      // beyond 6,338,400.
      {"beyond the plain range", {-2113000, 4532000, 0}, RANGE_EXT, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::lmpt_set_aircraft(w.g, RANGE, c.ext, CRUISE);
    enemy_field_at(c.enemy[0], c.enemy[1]);
    std::set<int> legs_seen, n_seen;
    for (uint16_t seed = 1; seed < 300 && (legs_seen.size() < 2 || n_seen.size() < 3); ++seed) {
      SCOPED_TRACE(seed);
      w.generate(MT_SWEEP, A, seed);
      const SweepRun r = walk_sweep(c.far_base, c.fallback_when_4, c.out_of_range);
      n_seen.insert(r.n);
      ASSERT_EQ(count(1), r.n);
      const uint16_t p = mm_flight(0, 0);
      const std::vector<P3> route = waypoints(p);
      ASSERT_EQ(static_cast<int>(route.size()), r.legs);
      legs_seen.insert(r.legs);
      const P3 b0 = {0, 0, 0}, b1 = c.enemy;
      std::vector<P3> want = {b0};
      if (r.legs == 4) want.push_back(with_alt(projected(b1, FSWP_APPROACH_BEARING, FSWP_D4, w.scratch), CRUISE));
      want.push_back(with_alt(b1, CRUISE));
      want.push_back(with_alt(b0, 10000));
      EXPECT_EQ(route, want);
      EXPECT_EQ(ds_rd8(at(p, FS_ORDERS)), 4);
      EXPECT_EQ(ds_rd8(at(p, FS_TARGET_KIND)), TK_FLIGHT);
      EXPECT_EQ(i16(at(p, FS_TARGET)), 1);
      // The enemy points: the base, then midpoints to route point k.
      std::vector<P3> points = {b1};
      for (int32_t k : r.k) points.push_back(mid(b1, want[static_cast<size_t>(k)]));
      const int16_t last_place = static_cast<int16_t>(i16(LM_PLACE_COUNT) - 1);
      EXPECT_GE(last_place, 1);
      for (int i = 0; i < r.n; ++i) {
        const uint16_t f = mm_flight(1, i);
        const P3 e = points[static_cast<size_t>(i)];
        // The band ceilings are 0 (below the cruise altitude): the enemy
        // flies at its own type's cruise altitude.
        EXPECT_EQ(waypoints(f), (std::vector<P3>{with_alt(e, CRUISE)})) << "enemy " << i;
        EXPECT_EQ(ds_rd8(at(f, FS_HEADING)), heading_of(e, b0, w.scratch) >> 8);
        EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 0);
        EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_PLACE);
        EXPECT_EQ(i16(at(f, FS_TARGET)), last_place);
        EXPECT_EQ(ds_rd8(at(f, FS_GEN_BYTE)), 2);
        EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), 1);
      }
      expect_lists(PATROL_ACL_ENEMY, A, B);
    }
    EXPECT_EQ(n_seen.size(), 3u);
    EXPECT_EQ(legs_seen.size(), c.fallback_when_4 ? 1u : 2u);
  }
}

// Three legs and three enemy flights: the third enemy point is the
// midpoint of the enemy base and the player's base, with no draw for it.
TEST_F(Sweeps, ThreeLegsThreeFlightsTakeTheMidpointWithoutDraw) {
  kit::lmpt_sweep_weights({0, 0, 100});
  const P3 b1 = {-500000, 1000000, 0};
  enemy_field_at(b1[0], b1[1]);
  for (uint16_t seed = 1; seed < 100; ++seed) {
    w.generate(MT_SWEEP, A, seed);
    const SweepRun r = walk_sweep(false, false, false, {0, 0, 100});
    ASSERT_EQ(r.n, 3);
    if (r.legs != 3) continue;
    EXPECT_EQ(waypoints(mm_flight(1, 1))[0][0], b1[0]);
    const P3 m = mid(b1, {0, 0, 0});
    EXPECT_TRUE(same_xy(waypoints(mm_flight(1, 2))[0], m));
    return;
  }
  FAIL() << "no seed gave three legs";
}

// A band ceiling at or above the player's cruise altitude keeps the enemy
// at the player's altitude.
TEST_F(Sweeps, EnemyKeepsThePlayersAltitudeUnderAHighCeiling) {
  kit::lmpt_set_aircraft(w.g, RANGE, RANGE_EXT, 9000, 7000);
  enemy_field_at(-500000, 1000000);
  ds_wr32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 4), 9000);  // band 0's ceiling
  w.generate(MT_SWEEP, A, 3);
  EXPECT_EQ(waypoints(mm_flight(1, 0))[0][2], 9000);
  ds_wr32(static_cast<uint16_t>(LM_BAND_ALTITUDES + 4), 8999);
  w.generate(MT_SWEEP, A, 3);
  EXPECT_EQ(waypoints(mm_flight(1, 0))[0][2], 7000);
}

// No field of service B within reach, no carrier either: the enemy base is
// a ground target of service B's side near the player's base (the targets
// kit). From the origin, with range 300 (target radius 2,852,280, near
// distance 3,169,200) and the area's weights {10, 20, 30, 40}: class 0
// holds 100 at (1,000,000, 0) and 105 at (0, 0), both near (2 x 10 each);
// class 1 holds 101 at (2,000,000, 1,000,000), near (2 x 20); class 2
// holds 102 at (4,000,000, 0), beyond the near distance (30); class 3
// does not count for a fighter. Sums 40, 40, 30 of 110: percentages 36,
// 36, 27, 0. Class 0 draws between its two; the bridge lies beyond the
// target radius (a loadout draw), and any route to it beyond the plain
// range (the player's loadout).
TEST_F(Sweeps, NoEnemyBaseTakesAGroundTargetInItsPlace) {
  kit::lmpt_search_land(w.g, {kit::lmb_object(80, -12000000, 12000000, 1, 0, B)});
  kit::lmpt_search_carriers(w.g, {kit::lmb_object(81, 12000000, -12000000, kit::LMB_CARRIER_KIND, 0, B)});
  std::set<int> classes;
  for (uint16_t seed = 1; seed < 200 && classes.size() < 3; ++seed) {
    SCOPED_TRACE(seed);
    w.generate(MT_SWEEP, A, seed);
    Walk walk{draws};
    walk.setup();
    walk.player_flight();
    const int n = weighted_index(walk.take(100, "enemy flights"), SWEEP_WEIGHTS) + 1;
    for (int i = 0; i < n; ++i) walk.enemy_fighter();
    const int cls = weighted_index(walk.take(100, "target class"), std::array<uint16_t, 4>{36, 36, 27, 0});
    classes.insert(cls);
    P3 b1{};
    if (cls == 0) b1 = walk.take(2, "one of class 0") == 0 ? P3{1000000, 0, 0} : P3{0, 0, 0};
    if (cls == 1) b1 = {2000000, 1000000, 0};
    if (cls == 2) {
      b1 = {4000000, 0, 0};
      walk.take(100, "target beyond the radius: loadout");
    }
    const int legs = walk.take(2, "legs") + 3;
    if (cls == 2) walk.take(100, "player's long-range loadout");
    for (int i = 1; i < n && legs == 4; ++i) walk.take(2, "route point");
    walk.end();
    const std::vector<P3> route = waypoints(mm_flight(0, 0));
    ASSERT_EQ(static_cast<int>(route.size()), legs);
    EXPECT_TRUE(same_xy(route[static_cast<size_t>(legs - 2)], b1));
    EXPECT_TRUE(same_xy(waypoints(mm_flight(1, 0))[0], b1));
    // The enemy flights aim at the last place: the target's, or the
    // player's base when the target shares its spot.
    const int16_t last_place = static_cast<int16_t>(i16(LM_PLACE_COUNT) - 1);
    EXPECT_TRUE(same_xy(pos(static_cast<uint16_t>(mm_place(last_place) + PL_POS)), b1));
    for (int i = 0; i < n; ++i) EXPECT_EQ(i16(at(mm_flight(1, i), FS_TARGET)), last_place);
  }
  EXPECT_EQ(classes.size(), 3u);
}

// ---- The scramble -------------------------------------------------------------

class Scrambles : public Patrols {
 protected:
  Scrambles() : Patrols(MT_SCRAMBLE) {}
};

struct ScrambleRun {
  int raids = 0, enemy_base = 0;
};
// draws: set-up, the player's flight, r, the raids (service B attack
// aircraft: the target kind, the land role 1 or 3, the wing group's
// aircraft, one plane's skill, the loadout), the start geometry, the enemy
// base among two fields, one loadout per raid.
ScrambleRun walk_scramble() {
  Walk walk{draws};
  ScrambleRun r;
  walk.setup();
  walk.player_flight();
  r.raids = walk.take(100, "raids") <= 50 ? 1 : 2;
  for (int i = 0; i < r.raids; ++i) {
    walk.take(100, "target kind");
    walk.take(100, "land role");
    walk.take(100, "wing aircraft");
    walk.take(100, "skill");
    walk.take(100, "loadout");
  }
  walk.take(3, "start geometry");
  r.enemy_base = walk.take(2, "enemy base among two fields");
  for (int i = 0; i < r.raids; ++i) walk.take(100, "raid loadout");
  walk.end();
  return r;
}

// One or two raids from the enemy base: the first 75,000 out toward the
// enemy base (175,000 when the first raid is of class 3), the second
// 150,000 out on the side opposite the first raid's start (250,000 after
// a first raid of class 3), each at its class altitude (20,000 for class
// 3), over the player's base and home at 10,000.
TEST_F(Scrambles, RaidsStepOutOnAlternateSides) {
  std::set<std::pair<int, bool>> seen;
  for (uint16_t seed = 1; seed < 300 && seen.size() < 4; ++seed) {
    SCOPED_TRACE(seed);
    w.generate(MT_SCRAMBLE, A, seed);
    const ScrambleRun r = walk_scramble();
    ASSERT_EQ(count(1), r.raids);
    const uint16_t p = mm_flight(0, 0);
    const std::vector<P3> home = waypoints(p);
    ASSERT_EQ(home.size(), 1u);
    const P3 b0 = home[0];
    EXPECT_EQ(pos(LM_SCRM_PLAYER_BASE), b0);
    const P3 b1 = r.enemy_base == 0 ? P3{0, 0, 0} : P3{kit::LMB_ANY_X, 0, 0};
    EXPECT_TRUE(same_xy(pos(LM_SCRM_ENEMY_BASE), b1));
    EXPECT_EQ(ds_rd8(at(p, FS_ORDERS)), 5);
    EXPECT_EQ(ds_rd8(at(p, FS_BASE_SHIP)), 0);
    EXPECT_EQ(ds_rd8(at(p, FS_TARGET_KIND)), TK_PLACE);
    const int16_t base = i16(at(p, FS_BASE));
    EXPECT_EQ(i16(at(p, FS_TARGET)), base);
    const bool heavy_first = ds_rd8(at(mm_flight(1, 0), FS_CLASS)) == 3;
    seen.insert({r.raids, heavy_first});
    uint16_t h = heading_of(b0, b1, w.scratch);
    int32_t run = 75000;
    std::vector<P3> starts;
    for (int i = 0; i < r.raids; ++i) {
      const uint16_t f = mm_flight(1, i);
      const uint8_t cls = ds_rd8(at(f, FS_CLASS));
      ASSERT_TRUE(cls == 1 || cls == 3) << int{cls};
      const int32_t alt = cls == 3 ? 20000 : CLASS_ALT[cls];
      const P3 s = projected(b0, h, heavy_first ? run + 100000 : run, w.scratch);
      starts.push_back(s);
      h = heading_of(s, b0, w.scratch);
      EXPECT_EQ(waypoints(f), (std::vector<P3>{with_alt(s, alt), with_alt(b0, alt), with_alt(b1, 10000)})) << i;
      EXPECT_EQ(ds_rd8(at(f, FS_HEADING)), h >> 8);
      EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 3);
      EXPECT_EQ(ds_rd8(at(f, FS_GEN_BYTE)), 0);
      EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_PLACE);
      EXPECT_EQ(i16(at(f, FS_TARGET)), base);
      EXPECT_EQ(i16(at(f, FS_SQUADRON)), -1);
      run += 75000;
    }
    EXPECT_TRUE(same_xy(pos(LM_SCRM_ENEMY_START), starts.back()));
    if (r.raids == 2) {
      // The second start lies on the other side of the base: the two
      // offsets point apart.
      const int64_t dot = int64_t{starts[0][0] - b0[0]} * (starts[1][0] - b0[0]) +
                          int64_t{starts[0][1] - b0[1]} * (starts[1][1] - b0[1]);
      EXPECT_LT(dot, 0);
    }
    expect_lists(SCRM_ACL_ENEMY, A, B);
  }
  EXPECT_EQ(seen.size(), 4u) << "one and two raids, with and without a first raid of class 3";
}

// A player based on a carrier defends its ship group.
TEST_F(Scrambles, CarrierBasedPlayerDefendsTheShipGroup) {
  w.generate(MT_SCRAMBLE, B, 7);
  const uint16_t p = mm_flight(0, 0);
  ASSERT_EQ(ds_rd8(at(p, FS_BASE_SHIP)), 1);
  const int16_t group = i16(at(p, FS_BASE));
  ASSERT_LT(group, i16(LM_SHIP_GROUP_COUNT));
  EXPECT_EQ(ds_rd8(at(p, FS_TARGET_KIND)), TK_SHIP_GROUP);
  EXPECT_EQ(i16(at(p, FS_TARGET)), group);
  for (int i = 0; i < count(1); ++i) {
    EXPECT_EQ(ds_rd8(at(mm_flight(1, i), FS_TARGET_KIND)), TK_SHIP_GROUP);
    EXPECT_EQ(i16(at(mm_flight(1, i), FS_TARGET)), group);
  }
}

// ---- All three -------------------------------------------------------------------

// Every index of the model inside its count, every flight with waypoints,
// none aiming at itself or at (-1, -1).
void expect_indices_inside() {
  const int16_t places = i16(LM_PLACE_COUNT), groups = i16(LM_SHIP_GROUP_COUNT);
  ASSERT_TRUE(places >= 0 && places <= MM_PLACES) << places;
  ASSERT_TRUE(groups >= 0 && groups <= MM_SHIP_GROUPS) << groups;
  int flights = 0;
  for (int side = 0; side < MM_SIDES; ++side) {
    ASSERT_TRUE(count(side) >= 0 && count(side) <= MM_SLOTS) << side;
    flights += count(side);
  }
  for (int side = 0; side < MM_SIDES; ++side)
    for (int i = 0; i < count(side); ++i) {
      const uint16_t f = mm_flight(side, i);
      ASSERT_GT(i16(at(f, FS_WAYPOINTS)), 0);
      ASSERT_NE(ds_rd16(at(f, FS_WP_PTR)), 0);
      const int16_t t = i16(at(f, FS_TARGET));
      const uint8_t kind = ds_rd8(at(f, FS_TARGET_KIND));
      const int limit = kind == TK_FLIGHT ? flights + groups : kind == TK_PLACE ? places : groups;
      ASSERT_TRUE(kind <= TK_SHIP_GROUP && t >= 0 && t < limit) << side << " " << i << " kind " << int{kind};
      const int16_t b = i16(at(f, FS_BASE));
      ASSERT_TRUE(b >= 0 && b < (ds_rd8(at(f, FS_BASE_SHIP)) ? groups : places)) << side << " " << i;
    }
  ASSERT_EQ(kit::lm_self_target(), "");
}

// Every seed word 0-1023 for both services ends, with every index inside
// its count. The generators are called alone (no script, no seating).
TEST(PatrolTermination, EverySeedOfEachTypeEndsInsideTheCounts) {
  for (int16_t type : {MT_PATROL, MT_SWEEP, MT_SCRAMBLE}) {
    PatrolWorld w(type);
    sd_rng_trace = nullptr;
    const uint16_t taken = w.g.str(std::string(8, 'x'));
    ds_wr16(LM_ACE_TAKEN, taken);
    void (*const generator)(int16_t, int16_t) =
        type == MT_PATROL ? mission_cap : type == MT_SWEEP ? mission_fswp : mission_scrm;
    for (int8_t service : {A, B})
      for (uint16_t seed = 0; seed < 1024; ++seed) {
        lm_mission_free_3164();
        memzero(taken, 8);
        ds_wr16(LM_SEED_WORD, seed);
        generator(service, MODE_QUICK);
        ASSERT_NO_FATAL_FAILURE(expect_indices_inside()) << "type " << type << " service " << int{service}
                                                         << " seed " << seed;
      }
  }
}

// The sweep on a campaign whose targets and enemy bases lie beyond every
// reach: neither an enemy base nor a ground target is found, and the
// enemy flights come to the player's base instead of the map point
// (-1, -1), the player's route turning there; the mission is built for
// every seed.
TEST(PatrolTermination, SweepBeyondEveryReachEndsInsideTheCounts) {
  PatrolWorld w(MT_SWEEP, true);
  sd_rng_trace = nullptr;
  const int32_t far_x = kit::LMT_BEYOND_X;
  kit::lmpt_search_land(w.g, {kit::lmb_object(80, far_x, 0, 1, 0, B), kit::lmb_object(82, far_x, 0, 1, 1, A)});
  kit::lmpt_search_carriers(w.g, {kit::lmb_object(81, far_x, 0, kit::LMB_CARRIER_KIND, 0, B),
                                  kit::lmb_object(83, far_x, 0, kit::LMB_CARRIER_KIND, 1, A)});
  const uint16_t taken = w.g.str(std::string(8, 'x'));
  ds_wr16(LM_ACE_TAKEN, taken);
  int at_home = 0;
  for (int8_t service : {A, B})
    for (uint16_t seed = 0; seed < 1024; ++seed) {
      lm_mission_free_3164();
      memzero(taken, 8);
      ds_wr16(LM_SEED_WORD, seed);
      mission_fswp(service, MODE_QUICK);
      ASSERT_NO_FATAL_FAILURE(expect_indices_inside()) << "service " << int{service} << " seed " << seed;
      const uint16_t player = mm_flight(0, 0);
      const int16_t home = i16(at(player, FS_BASE));
      const P3 b0 = pos(ds_rd8(at(player, FS_BASE_SHIP)) ? ds_rd16(at(mm_ship_group(home), SG_WP_PTR))
                                                         : at(mm_place(home), PL_POS));
      const P3 e0 = waypoints(mm_flight(1, 0))[0];
      const std::vector<P3> route = waypoints(player);
      const P3 b1 = route[route.size() - 2];  // the turn before home
      if (e0[0] == b0[0] && e0[1] == b0[1] && b1[0] == b0[0] && b1[1] == b0[1]) ++at_home;
      // Service B's carrier-based player leaves no place: the enemy
      // flights take the carrier's group as base and target instead of
      // place 0 and place -1.
      if (service == B) {
        ASSERT_EQ(i16(LM_PLACE_COUNT), 0);
        const int16_t group = i16(at(mm_flight(0, 0), FS_BASE));
        for (int i = 0; i < count(1); ++i) {
          const uint16_t f = mm_flight(1, i);
          EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_SHIP_GROUP);
          EXPECT_EQ(i16(at(f, FS_TARGET)), group);
          EXPECT_EQ(ds_rd8(at(f, FS_BASE_SHIP)), 1);
          EXPECT_EQ(i16(at(f, FS_BASE)), group);
        }
      }
    }
  EXPECT_EQ(at_home, 2048);
}

// Each type's SCRIPT.DAT runs through the flight program's scan whole,
// for both services, and the sweep of a carrier-based player whose enemy
// base and target lie beyond every reach (no place at all).
TEST(PatrolScripts, EachTypesScriptPassesTheScan) {
  struct Written {
    int16_t type;
    kit::Bytes script;
    kit::ModelCounts want;
  };
  std::vector<Written> all;
  for (int16_t type : {MT_PATROL, MT_SWEEP, MT_SCRAMBLE})
    for (int8_t service : {A, B}) {
      PatrolWorld w(type);
      w.generate(type, service, 11);
      all.push_back({type, kit::run_script_writer(w.g), kit::lm_model_counts()});
    }
  {
    PatrolWorld w(MT_SWEEP, true);
    const int32_t far_x = kit::LMT_BEYOND_X;
    kit::lmpt_search_land(w.g, {kit::lmb_object(80, far_x, 0, 1, 0, B), kit::lmb_object(82, far_x, 0, 1, 1, A)});
    kit::lmpt_search_carriers(w.g, {kit::lmb_object(81, far_x, 0, kit::LMB_CARRIER_KIND, 0, B),
                                    kit::lmb_object(83, far_x, 0, kit::LMB_CARRIER_KIND, 1, A)});
    w.generate(MT_SWEEP, B, 11);
    all.push_back({MT_SWEEP, kit::run_script_writer(w.g), kit::lm_model_counts()});
  }
  for (const Written& s : all) {
    SCOPED_TRACE(s.type);
    ASSERT_FALSE(s.script.empty());
    const kit::ScanRun r = kit::scan_run(s.script);
    EXPECT_EQ(r.fatal, "");
    EXPECT_EQ(r.counts(), s.want);
  }
}

}  // namespace

}  // namespace test_campaign_patrols
