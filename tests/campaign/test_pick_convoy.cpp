// pick_convoy on the mini campaign's convoy positions and ship areas: the
// convoy recorded as a ship group at its mid position, the order in which
// the ship classes are tried, nothing found, and a side without convoy
// choices (nothing found rather than a draw among ids never set).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/convoys.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/shell_util.h"
#include "campaign/ship_areas.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_bases.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ships.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_pick_convoy {

namespace {

using namespace kit::lmp;

constexpr int16_t HAWK = 0;  // range 300, extension 450; loadout 8 carries a drop tank
const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;  // sides 1 and 0
// Hawk's base radius: 300 x 40 / 100 = 120 units of 21128.
constexpr int32_t PLAIN = 120 * 21128;
constexpr uint8_t LONG_RANGE_LOADOUT = 8, OLD_LOADOUT = 0x77;

class PickConvoy : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmt_open_world(g, mc);
    day = kit::lmc_day({6, 1, 42});
    out = g.str(std::string(12, 'o'));
    from = g.str(std::string(12, 'f'));
    set_pos(from, {0, 0, 0});
    reset_model();
    sd_rng_trace = record_draw;
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    ship_close();
    convoy_close();
    kit::lmt_close_world();
  }
  // An empty mission of type 8 in the kit's area with side 0's flight 0
  // (service A, a Hawk) and one ship group already in use.
  void reset_model() {
    for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(at(LM_GEN_STATE, i), 0);
    ds_wr8(mm_header(MH_TYPE), MT_ANTI_SHIP);
    ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
    ds_wr16(mm_header(MH_DAY), day);
    ds_wr16(LM_FLIGHT_COUNTS, 1);
    ds_wr16(LM_SHIP_GROUP_COUNT, 1);
    const uint16_t f = mm_flight(0, 0);
    ds_wr8(at(f, FS_SERVICE), static_cast<uint8_t>(A));
    ds_wr16(at(f, FS_TYPE), HAWK);
    ds_wr8(at(f, FS_LOADOUT), OLD_LOADOUT);
    set_pos(out, {7, 7, 7});
    draws.clear();
  }
  void write_positions(const kit::WpFile& f) {
    kit::write_lm_file(g, kit::lmw_file_name(kit::LMT_CONVOYS, kit::LMC_AREA), kit::worldpos_file(f));
  }
  void expect_nothing_recorded() {
    EXPECT_EQ(pos(out), (P3{-1, -1, -1}));
    EXPECT_EQ(i16(LM_SHIP_GROUP_COUNT), 1);
    EXPECT_EQ(ds_rd16(at(mm_ship_group(1), SG_WP_PTR)), 0);
    EXPECT_EQ(ds_rd8(at(mm_flight(0, 0), FS_LOADOUT)), OLD_LOADOUT);
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t day = 0, out = 0, from = 0;
};

// Service A attacks service B's convoys (side 0) from (0, 0). Class 0 (the
// area's weights for aircraft class 0: category 0 always): 210, mid
// (-1,000,000, 0), within the plain radius. Class 2: 212, mid (4,000,000,
// 1,000,000), at 4,375,000 beyond it: a new loadout. Side key 0 has
// convoys {0, 1, 2} (category 0 only; the other categories fall back to
// it), weights 10, 20, 30: convoy 0 up to 10, 1 up to 30, else 2.
TEST_F(PickConvoy, RecordsTheDrawnConvoyAsANewShipGroupAtItsMidPosition) {
  struct Convoy {
    uint8_t b1, b2;
    std::vector<uint8_t> classes;
  };
  const Convoy convoys[] = {{21, 11, {4, 5}}, {22, 12, {6, 6, 7}}, {23, 13, {9}}};
  struct Row {
    int16_t aircraft_class;
    uint16_t object;
    P3 mid;
  };
  const Row rows[] = {{0, kit::LMT_B_CONVOY0, {-1000000, 0, 0}}, {2, kit::LMT_B_CONVOY2, {4000000, 1000000, 0}}};
  for (const Row& row : rows) {
    std::array<bool, 3> seen{};
    for (uint16_t seed = 0; seed < 60; ++seed) {
      SCOPED_TRACE(seed);
      reset_model();
      lm_rng_seed(seed);
      pick_convoy(0, A, B, row.aircraft_class, from, out);
      const bool beyond = row.object == kit::LMT_B_CONVOY2;
      ASSERT_EQ(draws.size(), beyond ? 3u : 2u);
      for (const auto& d : draws) EXPECT_EQ(d.first, 100);
      const int r = draws[1].second == 0 ? 1 : draws[1].second;
      const int k = r <= 10 ? 0 : r <= 30 ? 1 : 2;
      seen[static_cast<size_t>(k)] = true;
      const Convoy& c = convoys[k];
      const uint16_t sg = mm_ship_group(1);
      EXPECT_EQ(i16(LM_SHIP_GROUP_COUNT), 2);
      EXPECT_EQ(ds_rd8(at(sg, SG_SERVICE)), static_cast<uint8_t>(B));
      EXPECT_EQ(ds_rd8(at(sg, SG_FORMATION)), c.b1);
      EXPECT_EQ(ds_rd8(at(sg, SG_CONVOY_B1)), c.b2);
      ASSERT_EQ(i16(at(sg, SG_SHIPS)), static_cast<int16_t>(c.classes.size()));
      for (size_t s = 0; s < c.classes.size(); ++s)
        EXPECT_EQ(ds_rd8(at(sg, static_cast<uint16_t>(SG_CLASSES + s))), c.classes[s]);
      EXPECT_EQ(ds_rd16(at(sg, SG_OBJECT)), row.object);
      EXPECT_EQ(i16(at(sg, SG_WAYPOINTS)), 1);
      EXPECT_EQ(pos(ds_rd16(at(sg, SG_WP_PTR))), row.mid);
      EXPECT_EQ(pos(out), row.mid);
      EXPECT_EQ(ds_rd8(at(mm_flight(0, 0), FS_LOADOUT)), beyond ? LONG_RANGE_LOADOUT : OLD_LOADOUT);
      wd_close();
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  }
  static_assert(4000000 > PLAIN && 1000000 < PLAIN, "one row within the plain radius, one beyond");
}

// The classes tried after an empty first one: after 0 the order is 0, 2,
// 1; after 1 it is 1, 2, 0; after 2 it is 2, 1, 0; after none (a flight
// without class, class -1) it is 2, 1, 0. The area's weights
// make the first class the aircraft class. Side 0's positions of the
// classes present (ids 300 + their index) lie within reach; two of one
// class take a draw between them; none at all: every class tried, nothing
// found.
TEST_F(PickConvoy, TriesTheClassesInTheFallbackOrder) {
  struct Row {
    int16_t first;
    std::vector<int16_t> present;  // classes of the positions, in file order
    std::vector<uint16_t> found;   // the candidates of the class found
  };
  const Row rows[] = {
      {0, {1, 2}, {301}}, {0, {1}, {300}},      {1, {0, 2}, {301}}, {1, {0}, {300}},
      {2, {0, 1}, {301}}, {2, {0}, {300}},      {0, {0, 1, 0}, {300, 302}}, {1, {}, {}},
      // A flight without class: no class draw; after the kind -1 of no
      // position, the order 2, 1, 0.
      {-1, {0, 1}, {301}}, {-1, {0}, {300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "first class " << row.first << ", " << row.present.size() << " positions");
    kit::WpFile f;
    for (size_t i = 0; i < row.present.size(); ++i) {
      kit::WpObject o;
      o.id = static_cast<uint16_t>(300 + i);
      o.positions = {{0, {{static_cast<int32_t>(100000 * (i + 1)), 0, 0}}}};
      o.kinds = {{0, row.present[i]}};
      o.sides = {{0, 0}};
      f.objects.push_back(o);
    }
    write_positions(f);
    reset_model();
    lm_rng_seed(9);
    pick_convoy(0, A, B, row.first, from, out);
    const size_t class_draws = row.first < 0 ? 0 : 1;
    if (row.found.empty()) {
      EXPECT_EQ(draws.size(), class_draws);
      expect_nothing_recorded();
    } else {
      const bool among = row.found.size() > 1;
      ASSERT_EQ(draws.size(), class_draws + (among ? 2 : 1));
      size_t pick = 0;
      if (among) {
        EXPECT_EQ(draws.back().first, static_cast<int32_t>(row.found.size()));
        pick = static_cast<size_t>(draws.back().second);
      }
      EXPECT_EQ(ds_rd16(at(mm_ship_group(1), SG_OBJECT)), row.found[pick]);
      EXPECT_EQ(i16(LM_SHIP_GROUP_COUNT), 2);
    }
    wd_close();
  }
}

// Every position beyond reach: every class is tried and nothing is found.
TEST_F(PickConvoy, NothingWithinReachLeavesXMinusOneAndRecordsNothing) {
  write_positions(kit::lmt_convoy_positions(kit::LMT_BEYOND_X));
  pick_convoy(0, A, B, 0, from, out);
  EXPECT_EQ(draws.size(), 1u);
  expect_nothing_recorded();
}

// Service B's own ship area has convoy choices for side key 1 only: for
// B's own convoys (side 0) no category has one and the destination of the
// three ids stays as it was; nothing is found, and no draw follows the
// class draw.
TEST_F(PickConvoy, ASideWithoutConvoyChoicesFindsNothing) {
  for (uint16_t seed = 0; seed < 8; ++seed) {
    reset_model();
    lm_rng_seed(seed);
    pick_convoy(0, B, B, 0, from, out);
    EXPECT_EQ(draws.size(), 1u) << seed;
    expect_nothing_recorded();
    wd_close();
  }
  // The same area entry finds service A's convoys (side key 1).
  reset_model();
  pick_convoy(0, B, A, 1, from, out);
  EXPECT_EQ(i16(LM_SHIP_GROUP_COUNT), 2);
  EXPECT_EQ(ds_rd16(at(mm_ship_group(1), SG_OBJECT)), kit::LMT_A_CONVOY1);
}

// Both placements on the generator world of the quick-mission kit with the
// targets kit, for both services and seeds 0-1023: each ends with what it
// found inside the model's counts (a place, a ship group) or with nothing;
// with every target beyond reach, always with nothing.
class TargetsOnTheGeneratorWorld : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    kit::add_quick_missions(mc);
    kit::add_bases(mc);
    kit::add_targets(mc, GetParam());
    mc.install(g);
    kit::lmqm_prepare(g);
    out = g.str(std::string(12, 'o'));
    from = g.str(std::string(12, 'f'));
  }
  void TearDown() override {
    wd_close();
    ship_close();
    convoy_close();
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t out = 0, from = 0;
};

TEST_P(TargetsOnTheGeneratorWorld, EveryPlacementEndsInsideTheModel) {
  const bool beyond = GetParam();
  int targets = 0, convoys = 0;
  for (const int8_t service : {A, B}) {
    const int8_t enemy = service == A ? B : A;
    for (uint16_t seed = 0; seed < 1024; ++seed) {
      for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(at(LM_GEN_STATE, i), 0);
      ds_wr8(mm_header(MH_TYPE), MT_ANTI_SHIP);
      ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
      ds_wr16(mm_header(MH_DAY), kit::lmqm_day());
      ds_wr16(LM_FLIGHT_COUNTS, 1);
      const uint16_t f = mm_flight(0, 0);
      ds_wr8(at(f, FS_SERVICE), static_cast<uint8_t>(service));
      ds_wr8(at(f, FS_CLASS), static_cast<uint8_t>(seed % 4));
      ds_wr16(at(f, FS_TYPE), kit::LMQM_FIGHTER);
      set_pos(from, service == A ? P3{1000, 2000, 0} : P3{0, 0, 0});
      lm_rng_seed(seed);
      pick_ground_target(0, enemy, from, out);
      if (pos(out)[0] != -1) {
        ++targets;
        ASSERT_EQ(i16(LM_PLACE_COUNT), 1);
        EXPECT_EQ(i16(at(f, FS_TARGET)), 0);
      } else {
        ASSERT_EQ(i16(LM_PLACE_COUNT), 0);
      }
      // The ship classes' weights know aircraft classes 0-2 only.
      pick_convoy(0, service, enemy, static_cast<int16_t>(seed % 3), from, out);
      if (pos(out)[0] != -1) {
        ++convoys;
        ASSERT_EQ(i16(LM_SHIP_GROUP_COUNT), 1);
        const uint16_t sg = mm_ship_group(0);
        EXPECT_GE(i16(at(sg, SG_SHIPS)), 1);
        EXPECT_LE(i16(at(sg, SG_SHIPS)), MM_SHIPS_MAX);
        xfree(ds_rd16(at(sg, SG_WP_PTR)));
      } else {
        ASSERT_EQ(i16(LM_SHIP_GROUP_COUNT), 0);
      }
    }
  }
  if (beyond) {
    EXPECT_EQ(targets, 0);
    EXPECT_EQ(convoys, 0);
  } else {
    EXPECT_GT(targets, 0);
    EXPECT_GT(convoys, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(WithinAndBeyondReach, TargetsOnTheGeneratorWorld, ::testing::Bool());

}  // namespace

}  // namespace test_campaign_pick_convoy
