// pick_ground_target on the mini campaign's targets: the class draw over
// the area's weights (doubled for near targets, class 3 only for a class-3
// flight), the target draw within the class, a shared place, the near
// distance and the reach, nothing found, a class draw past the floored
// percentages; and the target class of a world kind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/mission_info.h"
#include "campaign/mission_model.h"
#include "campaign/placement.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "campaign/stations.h"
#include "campaign/world_positions.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_probe.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_targets.h"
#include "kit/kit_lm_worldpos.h"

namespace test_campaign_pick_ground_target {

namespace {

using namespace kit::lmp;

constexpr int16_t HAWK = 0;  // range 300, extension 450; loadout 8 carries a drop tank
const int8_t A = kit::LMC_SERVICE_A, B = kit::LMC_SERVICE_B;  // sides 1 and 0
// Hawk: 300 x 45 / 100 = 135, (300 + 450) x 45 / 100 = 337 (floored), in
// units of 21128.
constexpr int32_t PLAIN = 135 * 21128, WIDE = 337 * 21128, NEAR = 3169200;
constexpr uint8_t LONG_RANGE_LOADOUT = 8, OLD_LOADOUT = 0x77;

// The class a percent draw r0 picks over cumulative bounds (r0 = 0 counts
// as 1; each class takes up to its bound; past the last, the last class).
int class_of(int32_t r0, const std::vector<int>& cum) {
  const int r = r0 == 0 ? 1 : r0;
  for (size_t i = 0; i < cum.size(); ++i)
    if (r <= cum[i]) return static_cast<int>(i);
  return static_cast<int>(cum.size());
}

class PickGroundTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::lmt_open_world(g, mc);
    missinf_open();
    day = kit::lmc_day({6, 1, 42});  // ground weights {10, 20, 30, 40}
    out = g.str(std::string(12, 'o'));
    from = g.str(std::string(12, 'f'));
    set_pos(from, {0, 0, 0});
    reset_model();
    sd_rng_trace = record_draw;
  }
  void TearDown() override {
    sd_rng_trace = nullptr;
    missinf_close();
    kit::lmt_close_world();
  }
  // An empty mission of type 9 in the kit's area with side 0's flight 0:
  // service A, a Hawk of the class given.
  void reset_model(uint8_t cls = 0) {
    for (uint16_t i = 0; i < LM_GEN_STATE_BYTES; ++i) ds_wr8(at(LM_GEN_STATE, i), 0);
    ds_wr8(mm_header(MH_TYPE), MT_GROUND);
    ds_wr8(mm_header(MH_AREA), kit::LMC_AREA);
    ds_wr16(mm_header(MH_DAY), day);
    ds_wr16(LM_FLIGHT_COUNTS, 1);
    const uint16_t f = mm_flight(0, 0);
    ds_wr8(at(f, FS_SERVICE), static_cast<uint8_t>(A));
    ds_wr8(at(f, FS_CLASS), cls);
    ds_wr16(at(f, FS_TYPE), HAWK);
    ds_wr8(at(f, FS_LOADOUT), OLD_LOADOUT);
    ds_wr16(at(f, FS_TARGET), 0x5555);
    set_pos(out, {7, 7, 7});
    draws.clear();
  }
  void write_targets(const std::vector<kit::WpObject>& objects) {
    kit::WpFile f;
    f.objects = objects;
    kit::write_lm_file(g, kit::lmw_file_name(kit::LMT_GROUND, kit::LMC_AREA), kit::worldpos_file(f));
  }
  static kit::WpObject target(uint16_t id, int32_t x, int16_t kind, int16_t side = 0) {
    kit::WpObject o;
    o.id = id;
    o.positions = {{0, {{x, 0, 0}}}};
    o.kinds = {{0, kind}};
    o.sides = {{0, side}};
    return o;
  }
  // The place the flight's target names, checked as a target place.
  void expect_target_place(int place, int cls, int kind, uint16_t id, const P3& p) {
    const uint16_t f = mm_flight(0, 0), pl = mm_place(place);
    EXPECT_EQ(i16(at(f, FS_TARGET)), place);
    EXPECT_EQ(ds_rd8(at(f, FS_TARGET_KIND)), TK_PLACE);
    EXPECT_EQ(ds_rd8(at(pl, PL_CLASS)), cls);
    EXPECT_EQ(ds_rd8(at(pl, PL_KIND)), kind);
    EXPECT_EQ(ds_rd8(at(pl, PL_SERVICE)), static_cast<uint8_t>(B));
    EXPECT_EQ(ds_rd8(at(pl, PL_FLAG)), cls == 0 ? 1 : 0);
    EXPECT_EQ(ds_rd16(at(pl, PL_OBJECT)), id);
    EXPECT_EQ(pos(at(pl, PL_POS)), p);
    EXPECT_EQ(pos(out), p);
  }

  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t day = 0, out = 0, from = 0;
};

// Side 0's targets seen from (0, 0) by a class-0 flight: 100 (class 0) at
// 1,000,000 and 105 (class 0) at 0 are near: 2 x 10 each; 101 (class 1)
// at 2,375,000 (the distance rule: 2,000,000 + 1,000,000 x 3/8) is near:
// 2 x 20; 102 (class 2) at 4,000,000 is within reach: 30; 103 (class 3)
// does not count for this flight, 104 has no class. Sums {40, 40, 30, 0}
// of 110: percentages 36, 36, 27, 0. A class-3 flight adds 103 at
// 1,500,000: 2 x 40; sums {40, 40, 30, 80} of 190: 21, 21, 15, 42.
TEST_F(PickGroundTarget, DrawsTheClassByWeightThenATargetOfIt) {
  struct Row {
    uint8_t flight_class;
    std::vector<int> cum;
  };
  const Row rows[] = {{0, {36, 72, 99}}, {3, {21, 42, 57}}};
  const std::vector<std::vector<uint16_t>> of_class = {
      {kit::LMT_B_DEPOT, kit::LMT_B_AT_FIELD}, {kit::LMT_B_PLANT}, {kit::LMT_B_BRIDGE}, {kit::LMT_B_HARBOUR}};
  const P3 where[] = {{1000000, 0, 0}, {2000000, 1000000, 0}, {4000000, 0, 0}, {1500000, 0, 0}, {}, {0, 0, 0}};
  const int kinds[] = {1, 4, 7, 9, 12, 0};
  for (const Row& row : rows) {
    std::array<bool, 4> seen{};
    for (uint16_t seed = 0; seed < 200; ++seed) {
      SCOPED_TRACE(seed);
      reset_model(row.flight_class);
      lm_rng_seed(seed);
      pick_ground_target(0, B, from, out);
      ASSERT_GE(draws.size(), 1u);
      ASSERT_EQ(draws[0].first, 100);
      const int c = class_of(draws[0].second, row.cum);
      ASSERT_LT(c, row.flight_class == 3 ? 4 : 3);
      seen[static_cast<size_t>(c)] = true;
      const auto& ids = of_class[static_cast<size_t>(c)];
      size_t k = 1;
      size_t pick = 0;
      if (ids.size() > 1) {
        ASSERT_GT(draws.size(), k);
        EXPECT_EQ(draws[k].first, static_cast<int32_t>(ids.size()));
        pick = static_cast<size_t>(draws[k++].second);
      }
      const uint16_t id = ids[pick];
      const size_t i = id - kit::LMT_B_DEPOT;
      expect_target_place(0, c, kinds[i], id, where[i]);
      EXPECT_EQ(i16(LM_PLACE_COUNT), 1);
      // Only the bridge lies beyond the plain radius: a new loadout, one
      // more draw.
      const bool beyond = id == kit::LMT_B_BRIDGE;
      EXPECT_EQ(ds_rd8(at(mm_flight(0, 0), FS_LOADOUT)), beyond ? LONG_RANGE_LOADOUT : OLD_LOADOUT);
      EXPECT_EQ(draws.size(), k + (beyond ? 1 : 0));
      if (beyond) {
        EXPECT_EQ(draws[k].first, 100);
      }
      wd_close();
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    EXPECT_EQ(seen[3], row.flight_class == 3);
  }
}

// A lone target at (0, 0), where the base's place 0 lies: the flight
// points at that place and nothing is added or changed; the one candidate
// takes no draw beyond the class's.
TEST_F(PickGroundTarget, ATargetOnAnExistingPlaceReusesItWithoutADraw) {
  write_targets({target(90, 0, 1), target(91, 100, 2, 1)});
  const uint16_t base = mm_place(0);
  ds_wr8(at(base, PL_CLASS), 0);
  ds_wr8(at(base, PL_KIND), 13);
  ds_wr8(at(base, PL_FLAG), 1);
  ds_wr16(at(base, PL_OBJECT), 60);
  set_pos(at(base, PL_POS), {0, 0, 100});
  ds_wr16(LM_PLACE_COUNT, 1);
  lm_rng_seed(3);
  pick_ground_target(0, B, from, out);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].first, 100);
  EXPECT_EQ(i16(LM_PLACE_COUNT), 1);
  EXPECT_EQ(i16(at(mm_flight(0, 0), FS_TARGET)), 0);
  EXPECT_EQ(ds_rd8(at(mm_flight(0, 0), FS_TARGET_KIND)), TK_PLACE);
  EXPECT_EQ(ds_rd8(at(base, PL_KIND)), 13);
  EXPECT_EQ(ds_rd16(at(base, PL_OBJECT)), 60);
  EXPECT_EQ(pos(at(base, PL_POS)), (P3{0, 0, 100}));
  EXPECT_EQ(pos(out), (P3{0, 0, 0}));
}

// Just inside the near distance a class-0 target counts 2 x 10, just
// outside 10; a class-1 target outside it 20; a class-2 target at the wide
// radius is out of reach. Sums {30, 20, 0} of 50: class 0 up to 60. (Were
// the near one not doubled: 50 : 50; were the last one in reach, class 2
// would have a share.)
TEST_F(PickGroundTarget, TheNearDistanceDoublesAndTheWideRadiusBounds) {
  write_targets({target(1, NEAR - 1, 0), target(2, NEAR, 1), target(3, NEAR, 2), target(4, WIDE, 7)});
  bool boundary = false;
  for (uint16_t seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE(seed);
    reset_model();
    lm_rng_seed(seed);
    pick_ground_target(0, B, from, out);
    ASSERT_GE(draws.size(), 1u);
    const int c = class_of(draws[0].second, {60, 100});
    boundary = boundary || (draws[0].second > 50 && draws[0].second <= 60);
    const uint16_t f = mm_flight(0, 0);
    // Class 0 has two targets (one draw among them); every target lies
    // beyond the plain radius: a new loadout, its draw last.
    if (c == 0) {
      ASSERT_EQ(draws.size(), 3u);
      EXPECT_EQ(draws[1].first, 2);
      EXPECT_EQ(ds_rd16(at(mm_place(0), PL_OBJECT)), draws[1].second == 0 ? 1 : 2);
    } else {
      ASSERT_EQ(draws.size(), 2u);
      EXPECT_EQ(ds_rd16(at(mm_place(0), PL_OBJECT)), 3);
    }
    EXPECT_EQ(draws.back().first, 100);
    EXPECT_EQ(ds_rd8(at(f, FS_LOADOUT)), LONG_RANGE_LOADOUT);
    wd_close();
  }
  EXPECT_TRUE(boundary);
  static_assert(NEAR > PLAIN, "every target here is beyond the plain radius");
}

// No target within reach (the kit's targets shifted beyond it), and a
// class draw that lands past the floored percentages: sums {20, 20, 30}
// of 70 give 28, 28, 42 (98 in all), so a draw of 99 picks class 3, which
// has no target. Both find nothing: out stays all -1 and nothing is
// recorded.
TEST_F(PickGroundTarget, NothingFoundLeavesXMinusOneAndRecordsNothing) {
  kit::write_lm_file(g, kit::lmw_file_name(kit::LMT_GROUND, kit::LMC_AREA),
                     kit::worldpos_file(kit::lmt_ground_targets(kit::LMT_BEYOND_X)));
  pick_ground_target(0, B, from, out);
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(pos(out), (P3{-1, -1, -1}));
  EXPECT_EQ(i16(LM_PLACE_COUNT), 0);
  EXPECT_EQ(ds_rd16(at(mm_flight(0, 0), FS_TARGET)), 0x5555);
  EXPECT_EQ(ds_rd8(at(mm_flight(0, 0), FS_LOADOUT)), OLD_LOADOUT);
  wd_close();

  write_targets({target(1, 1000000, 0), target(2, 4000000, 2), target(3, 5000000, 7)});
  int past = 0;
  for (uint16_t seed = 0; seed < 1024 && past < 2; ++seed) {
    reset_model();
    lm_rng_seed(seed);
    pick_ground_target(0, B, from, out);
    ASSERT_GE(draws.size(), 1u);
    if (draws[0].second != 99) {
      EXPECT_EQ(i16(LM_PLACE_COUNT), 1) << seed;
      continue;
    }
    ++past;
    EXPECT_EQ(draws.size(), 1u) << seed;
    EXPECT_EQ(pos(out), (P3{-1, -1, -1})) << seed;
    EXPECT_EQ(i16(LM_PLACE_COUNT), 0) << seed;
    EXPECT_EQ(ds_rd16(at(mm_flight(0, 0), FS_TARGET)), 0x5555) << seed;
  }
  EXPECT_GT(past, 0);
}

TEST(LmTargetClass, MapsKindsToClasses) {
  const std::pair<int16_t, int16_t> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {6, 1}, {7, 2},
                                               {8, 3},  {11, 3}, {12, -1}, {99, -1}};
  for (const auto& [kind, cls] : cases) EXPECT_EQ(lm_target_class(kind), cls) << kind;
}

}  // namespace

}  // namespace test_campaign_pick_ground_target
