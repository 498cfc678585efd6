// The dogfight generators on the mini campaign: the duel with an ace (its
// draws in order, the three start geometries around the midpoint of the
// bases, an ace of another status, no reseed) and the squadron dogfight of
// a quick mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/dogfights.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/mission_types.h"
#include "campaign/ranks.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/squadrons.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/shell_services.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_model_counts.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_dogfights {

namespace {

using namespace kit::lmp;

constexpr int16_t HAWK = kit::LMDF_HAWK, KESTREL = kit::LMDF_KESTREL;  // alt bands 3 and 1
constexpr int16_t ACE_POSTED = kit::LMDF_ACE_POSTED, ACE_GONE = kit::LMDF_ACE_GONE;
const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;

int32_t band_alt(int band) { return kit::lmdf_band_alt(band); }
int32_t half_sum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1;
}

// The expected waypoints of both flights and their heading bytes, from
// the two bases, the duel altitude and the head-on distance, by the rules.
struct Duel {
  P3 w0, w1, w2, w3;
  uint8_t h0 = 0, h1 = 0;
};
// Both bases have the same y here (or the midpoint does), so the starts lie
// on one line along x: the player's start looks along -x (4000h) at the
// enemy's, which looks along +x (C000h).
Duel expected(const P3& player_base, const P3& enemy_base, int variant, int32_t alt, int32_t head_on) {
  const P3 m = {half_sum(player_base[0], enemy_base[0]), half_sum(player_base[1], enemy_base[1]), alt};
  Duel d;
  d.w0 = d.w1 = m;
  if (variant == 0) {
    d.w0[0] += head_on;
    d.w1[0] -= head_on;
    d.h0 = 0x40;
    d.h1 = 0xC0;
    d.w2 = d.w1;
    d.w3 = d.w0;
    return d;
  }
  d.w0[0] += 5000;
  d.w1[0] -= 5000;
  // Along -x (4000h) or +x (C000h) by 4,000,000; y unchanged (cos 0).
  const int32_t run = variant == 1 ? -4000000 : 4000000;
  d.h0 = d.h1 = variant == 1 ? 0x40 : 0xC0;
  d.w2 = {d.w0[0] + run, d.w0[1], alt};
  d.w3 = {d.w1[0] + run, d.w1[1], alt};
  (variant == 1 ? d.w0 : d.w1)[2] += 3000;
  return d;
}

// The waypoints of side 0's and side 1's flight 0 and their headings.
Duel model() {
  const uint16_t p = mm_flight(0, 0), e = mm_flight(1, 0);
  EXPECT_EQ(i16(at(p, FS_WAYPOINTS)), 2);
  EXPECT_EQ(i16(at(e, FS_WAYPOINTS)), 2);
  const uint16_t pw = ds_rd16(at(p, FS_WP_PTR)), ew = ds_rd16(at(e, FS_WP_PTR));
  Duel d;
  d.w0 = pos(pw);
  d.w2 = pos(at(pw, MWP_BYTES));
  d.w1 = pos(ew);
  d.w3 = pos(at(ew, MWP_BYTES));
  d.h0 = ds_rd8(at(p, FS_HEADING));
  d.h1 = ds_rd8(at(e, FS_HEADING));
  return d;
}
void expect_duel(const Duel& got, const Duel& want, int variant) {
  EXPECT_EQ(got.w0, want.w0) << "variant " << variant;
  EXPECT_EQ(got.w1, want.w1) << "variant " << variant;
  EXPECT_EQ(got.w2, want.w2) << "variant " << variant;
  EXPECT_EQ(got.w3, want.w3) << "variant " << variant;
  EXPECT_EQ(got.h0, want.h0) << "variant " << variant;
  EXPECT_EQ(got.h1, want.h1) << "variant " << variant;
}
class Dogfights : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmdf_duel_world(g, mc);
    draws.clear();
    sd_rng_trace = record_draw;
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    free_waypoints();
    kit::lmdf_duel_close();
  }
  void free_waypoints() {
    for (int side = 0; side < 2; ++side) {
      const uint16_t f = mm_flight(side, 0);
      if (ds_rd16(at(f, FS_WP_PTR)) != 0) xfree(ds_rd16(at(f, FS_WP_PTR)));
      ds_wr16(at(f, FS_WP_PTR), 0);
    }
  }
  // The orders of two flights attacking each other.
  static void expect_attack_each_other() {
    const uint16_t p = mm_flight(0, 0), e = mm_flight(1, 0);
    for (uint16_t f : {p, e}) {
      EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 4);
      EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), 0);
      EXPECT_EQ(ds_rd8(at(f, FS_GEN_BYTE)), 0);
    }
    EXPECT_EQ(i16(at(p, FS_TARGET)), 1);
    EXPECT_EQ(i16(at(e, FS_TARGET)), 0);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

// The duel with the posted ace: the enemy's service draw, the start
// geometry, then the player's base among the area's two airfields of
// service B. Every geometry checked against the bases the draws chose.
TEST_F(Dogfights, DuelWithAnAceDrawsInOrderAndLaysOutEachGeometry) {
  const uint16_t day = kit::lmc_day(kit::LMDF_DUEL_DATE);
  ASSERT_GE(day, kit::lmw_land().objects[0].positions[0].day);
  const kit::WpPoint field = kit::lmw_land().objects[0].positions[0].points[0];
  const P3 enemy_base = {field.x, field.y, field.alt};
  std::set<int> seen;
  for (uint16_t seed = 1; seed < 60 && seen.size() < 3; ++seed) {
    lm_rng_seed(seed);
    draws.clear();
    free_waypoints();
    mission_dace(ACE_POSTED, 0);
    ASSERT_EQ(bounds(draws), (std::vector<int32_t>{100, 3, 2}));
    const int variant = draws[1].second;
    const P3 player_base = (draws[2].second == 0 ? P3{0, 0, 100} : P3{kit::LMB_ANY_X, 0, 0});
    EXPECT_EQ(ds_rd8(mm_header(MH_VARIANT)), variant);
    EXPECT_EQ(pos(LM_DACE_ENEMY_BASE), enemy_base);
    EXPECT_EQ(pos(LM_DACE_PLAYER_BASE), player_base);
    // Kestrel (band 1) against Hawk (band 3): band 1.
    expect_duel(model(), expected(player_base, enemy_base, variant, band_alt(1), DACE_HEAD_ON_OFFSET), variant);
    seen.insert(variant);
  }
  EXPECT_EQ(seen.size(), 3u);

  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), 0);
  EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), 0);
  EXPECT_EQ(ds_rd8(mm_header(MH_AREA)), kit::LMC_AREA);
  EXPECT_EQ(ds_rd16(mm_header(MH_DAY)), day);
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS), 1);
  EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 2), 1);
  const uint16_t p = mm_flight(0, 0), e = mm_flight(1, 0);
  EXPECT_EQ(ds_rd8(at(p, FS_SERVICE)), static_cast<uint8_t>(B));
  EXPECT_EQ(ds_rd8(at(e, FS_SERVICE)), static_cast<uint8_t>(A));
  EXPECT_EQ(i16(at(p, FS_TYPE)), KESTREL);
  EXPECT_EQ(i16(at(e, FS_TYPE)), HAWK);
  EXPECT_EQ(i16(at(p, FS_PLANES)), 1);
  EXPECT_EQ(i16(at(e, FS_PLANES)), 1);
  EXPECT_EQ(i16(at(p, FS_SQUADRON)), -1);
  EXPECT_EQ(i16(at(e, FS_SQUADRON)), -1);
  EXPECT_EQ(i16(at(e, FS_ACES)), ACE_POSTED);
  EXPECT_EQ(ds_rd8(at(e, FS_SKILLS)), 255);
  EXPECT_EQ(ds_rd8(at(p, FS_ALT_LEVEL)), 1);
  EXPECT_EQ(ds_rd8(at(e, FS_ALT_LEVEL)), 1);
  expect_attack_each_other();
  // Quick mode: both pick lists of kind 6.
  EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), B);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_MASK)), 6);
  EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE)), A);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_MASK)), 6);
}

// Type 0 does not reseed: a second duel continues the draws of the first,
// and a mode other than 0 builds no pick list.
TEST_F(Dogfights, DuelContinuesTheGeneratorAndBuildsNoListsOutsideQuickMode) {
  lm_rng_seed(5);
  mission_dace(ACE_POSTED, 1);
  free_waypoints();
  mission_dace(ACE_POSTED, 1);
  const Draws both = draws;
  ASSERT_EQ(both.size(), 6u);
  sd_rng_trace = nullptr;
  lm_rng_seed(5);
  for (const auto& [bound, result] : both) {
    if (bound == 100)
      lm_rng_next();
    else
      EXPECT_EQ(rng_below(static_cast<int16_t>(bound)), result);
  }
  ds_wr16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE), 0x5555);
  free_waypoints();
  mission_dace(ACE_POSTED, 1);
  EXPECT_EQ(ds_rd8(mm_header(MH_MODE)), 1);
  EXPECT_EQ(ds_rd16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), 0x5555);
}

// An ace of another status: the area stays 255, side 0's service and
// side 1's aircraft and planes stay 0, and the enemy base keeps what the
// last duel left; the player's base comes from the area-255 file, and the
// geometry is laid around the midpoint all the same.
TEST_F(Dogfights, AceOfAnotherStatusKeepsArea255AndTheOldEnemyBase) {
  kit::WpFile f;
  f.objects = {kit::lmb_object(80, 0, 1000, 1, 1, 0)};  // service 0 fights on side 1
  kit::write_lm_file(g, kit::lmw_file_name(kit::LMB_SEARCH_LAND, 255), kit::worldpos_file(f));
  const P3 old_enemy = {600000, 1000, 77};
  set_pos(LM_DACE_ENEMY_BASE, old_enemy);
  mission_dace(ACE_GONE, 0);
  EXPECT_EQ(bounds(draws), (std::vector<int32_t>{3}));
  EXPECT_EQ(ds_rd8(mm_header(MH_AREA)), 255);
  const uint16_t p = mm_flight(0, 0), e = mm_flight(1, 0);
  EXPECT_EQ(ds_rd8(at(p, FS_SERVICE)), 0);
  EXPECT_EQ(i16(at(e, FS_TYPE)), 0);
  EXPECT_EQ(i16(at(e, FS_PLANES)), 0);
  EXPECT_EQ(pos(LM_DACE_ENEMY_BASE), old_enemy);
  // Kestrel (band 1) against aircraft 0, the Hawk (band 3): band 1.
  const int variant = draws[0].second;
  expect_duel(model(), expected({0, 1000, 0}, old_enemy, variant, band_alt(1), DACE_HEAD_ON_OFFSET), variant);
}

// The squadron dogfight of a quick mission on the generator world: the
// player's fighters of service A against service B's, their bases from the
// squadrons' stations or the area, the starts around the midpoint of the
// two bases 19,000 from it head on, pick lists of kinds 5 and 4; one seed
// word gives one model, and every geometry occurs.
class SquadronDogfight : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmdf_squadron_world(g, mc);
    lm_rng_seed(1);
    draws.clear();
    sd_rng_trace = record_draw;
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    wd_close();
  }
  // One quick squadron dogfight from a seed word; returns the model's bytes.
  std::string generate(uint16_t seed_word) {
    const uint16_t taken = g.str(std::string(8, 'x'));
    memzero(taken, 8);
    ds_wr16(LM_ACE_TAKEN, taken);
    ds_wr16(LM_SEED_WORD, seed_word);
    draws.clear();
    mission_dsqd(A, MODE_QUICK);
    std::string s;
    for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) s += static_cast<char>(ds_rd8(static_cast<uint16_t>(LM_GEN_STATE + i)));
    for (int side = 0; side < 2; ++side) {
      const uint16_t wp = ds_rd16(at(mm_flight(side, 0), FS_WP_PTR));
      for (uint16_t i = 0; i < 2 * MWP_BYTES; ++i) s += static_cast<char>(ds_rd8(at(wp, i)));
    }
    return s;
  }
  static void free_waypoints() {
    for (int side = 0; side < 2; ++side) {
      const uint16_t f = mm_flight(side, 0);
      if (ds_rd16(at(f, FS_WP_PTR)) != 0) xfree(ds_rd16(at(f, FS_WP_PTR)));
      ds_wr16(at(f, FS_WP_PTR), 0);
    }
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

TEST_F(SquadronDogfight, BothSquadronsMeetOverTheMidpointOfTheirBases) {
  std::set<int> seen;
  for (uint16_t seed = 1; seed < 40 && seen.size() < 3; ++seed) {
    SCOPED_TRACE(seed);
    const std::string first = generate(seed);
    free_waypoints();
    ASSERT_EQ(generate(seed), first) << "one seed word, one model";
    const int variant = ds_rd8(mm_header(MH_VARIANT));
    ASSERT_LT(variant, 3);
    seen.insert(variant);
    // The geometry's draw is the only draw below 3.
    EXPECT_EQ(std::count_if(draws.begin(), draws.end(), [](const auto& d) { return d.first == 3; }), 1);

    const uint16_t p = mm_flight(0, 0), e = mm_flight(1, 0);
    EXPECT_EQ(ds_rd8(mm_header(MH_TYPE)), MT_DUEL_SQUADRON);
    EXPECT_EQ(ds_rd8(mm_header(MH_GEN_BYTE)), 0);
    EXPECT_EQ(ds_rd8(at(p, FS_SERVICE)), static_cast<uint8_t>(A));
    EXPECT_EQ(ds_rd8(at(e, FS_SERVICE)), static_cast<uint8_t>(B));
    EXPECT_EQ(i16(at(p, FS_SQUADRON)), kit::LMQM_SQ_A_FIGHTERS);
    EXPECT_EQ(i16(at(e, FS_SQUADRON)), -1);  // set-up leaves side 1 without one
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS), 1);
    EXPECT_EQ(i16(LM_FLIGHT_COUNTS + 2), 1);
    // Both flights fly at the one duel band.
    const int band = ds_rd8(at(p, FS_ALT_LEVEL));
    EXPECT_EQ(ds_rd8(at(e, FS_ALT_LEVEL)), band);
    const P3 player_base = pos(LM_DSQD_PLAYER_BASE), enemy_base = pos(LM_DSQD_ENEMY_BASE);
    EXPECT_NE(player_base, enemy_base);
    const Duel got = model();
    expect_duel(got, expected(player_base, enemy_base, variant, band_alt(band), DSQD_HEAD_ON_OFFSET), variant);
    for (uint16_t f : {p, e}) {
      EXPECT_EQ(ds_rd8(at(f, FS_ORDERS)), 4);
      EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), 0);
    }
    EXPECT_EQ(i16(at(p, FS_TARGET)), 1);
    EXPECT_EQ(i16(at(e, FS_TARGET)), 0);
    EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SERVICE)), A);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_MASK)), DSQD_ACL_PLAYER);
    EXPECT_EQ(i16(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_SERVICE)), B);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_ACL_SLOTS + ACL_SLOT_BYTES + ACL_MASK)), DSQD_ACL_ENEMY);
    free_waypoints();
  }
  EXPECT_EQ(seen.size(), 3u);
}

struct Generated {
  kit::Bytes script;
  kit::ModelCounts want;
  int variant = 0;
};
// Quick missions of the type built and written until every start geometry
// has occurred, one script of each.
std::vector<Generated> each_geometry(kit::LmGame& g, int16_t type, int16_t variant) {
  std::vector<Generated> out;
  std::set<int> seen;
  for (uint16_t seed = 1; seed < 60 && seen.size() < DUEL_GEOMETRIES; ++seed) {
    ds_wr16(LM_SEED_WORD, seed);
    lm_rng_seed(seed);
    mission_build(type, variant, MODE_QUICK);
    const int v = ds_rd8(mm_header(MH_VARIANT));
    if (seen.insert(v).second) out.push_back({kit::run_script_writer(g), kit::lm_model_counts(), v});
    lm_mission_free_3164();
  }
  return out;
}

// Both dogfight types in every geometry, built by mission_build and
// written by the shell, pass the flight program's whole mission scan with
// the counts their models imply and the player's and the ace's pilots.
TEST(DogfightScripts, EveryGeometryPassesTheFlightProgramsScan) {
  std::vector<Generated> duels, squadrons;
  {
    kit::LmGame g;
    kit::MiniCampaign mc;
    kit::lmdf_duel_world(g, mc);
    kit::lm_plant_data_file(g, LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT",
                            kit::lm_rank_file({{"A0", static_cast<uint8_t>(A), 0, 0}, {"B0", static_cast<uint8_t>(B), 0, 0}}));
    kit::plant_script_writer(g);
    duels = each_geometry(g, MT_DUEL_ACE, ACE_POSTED);
    kit::lmdf_duel_close();
  }
  {
    kit::LmGame g;
    kit::MiniCampaign mc;
    kit::lmdf_squadron_world(g, mc);
    kit::plant_script_writer(g);
    squadrons = each_geometry(g, MT_DUEL_SQUADRON, A);
    wd_close();
  }
  ASSERT_EQ(duels.size(), 3u);
  ASSERT_EQ(squadrons.size(), 3u);
  for (const auto* set : {&duels, &squadrons})
    for (const Generated& m : *set) {
      SCOPED_TRACE(std::string(set == &duels ? "duel" : "squadrons") + ", geometry " + std::to_string(m.variant));
      const kit::ScanRun r = kit::scan_run(m.script);
      ASSERT_EQ(r.fatal, "");
      EXPECT_EQ(r.counts(), m.want);
      EXPECT_GE(r.player_rank, 0) << "the player's aircraft record";
      const auto has = [&r](int code) { return std::find(r.pilot_codes.begin(), r.pilot_codes.end(), code) != r.pilot_codes.end(); };
      EXPECT_TRUE(has(44));
      if (set == &duels) {
        EXPECT_EQ(m.want.planes, 2);
        EXPECT_TRUE(has(45 + ACE_POSTED)) << "the ace's pilot";
      }
    }
}

}  // namespace

}  // namespace test_campaign_dogfights
