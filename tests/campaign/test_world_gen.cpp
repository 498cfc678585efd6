// World generation on the kit's mini campaign: the quality and aircraft of
// the element in force, the groups placed by the start table, and groups
// that the weight array cannot take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/mission_info.h"
#include "campaign/record_table.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace test_campaign_world_gen {

namespace {

class WorldGen : public ::testing::Test {
 protected:
  void SetUp() override {
    mc.install(g);
    wldfgen_open();
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const uint16_t d42 = kit::lmc_day({5, 1, 42});
  const uint16_t d43 = kit::lmc_day({5, 1, 43});
};

TEST_F(WorldGen, OpensOnceWithTheActiveModulesEndDay) {
  EXPECT_EQ(wf_count(), 1);
  EXPECT_EQ(wf_area(0), kit::LMC_AREA);
  EXPECT_EQ(ds_rd16(LM_WLDFGEN_END_DAY), kit::lmc_day(mc.end_dates[0]));
  const uint16_t h = ds_rd16(LM_WLDFGEN_HANDLE);
  module_set_active(2);
  wldfgen_open();
  EXPECT_EQ(ds_rd16(LM_WLDFGEN_HANDLE), h);
  EXPECT_EQ(ds_rd16(LM_WLDFGEN_END_DAY), kit::lmc_day(mc.end_dates[2]));
  EXPECT_EQ(kit::lm_stop_text([] { wf_area(1); }), "M4EA5.C:127");
  EXPECT_EQ(kit::lm_stop_text([] { wf_quality(1, 1, 0); }), "M4EA5.C:257");
  EXPECT_EQ(kit::lm_stop_text([] { wf_aircraft(1, 1, 0, 0); }), "M4EA5.C:156");
  wldfgen_close();
  EXPECT_EQ(ds_rd8(LM_WLDFGEN_LOADED), 0);
}

TEST_F(WorldGen, QualityAndAircraftOfTheElementInForce) {
  const uint8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  EXPECT_EQ(wf_quality(0, a, d42), 3);
  EXPECT_EQ(wf_quality(0, b, d43), 4);
  EXPECT_EQ(wf_quality(0, a, d43), 5);
  // Starts {0, 3, 5, 7, 9}: group 0 has ids at bytes 2-4 and weights at
  // 5-7, the others an id pair then a weight pair. One weight of 100
  // makes the draw certain.
  const struct {
    uint8_t key;
    uint16_t day;
    int16_t group;
    uint8_t want;
  } cases[] = {
      {a, d42, 0, 42}, {a, d42, 1, 51}, {a, d42, 2, 62}, {a, d42, 3, 71},
      {b, d42, 0, 43}, {b, d42, 1, 52}, {b, d42, 2, 61}, {b, d42, 3, 72},
  };
  for (const auto& k : cases) EXPECT_EQ(wf_aircraft(0, k.key, k.group, k.day), k.want) << int{k.key} << " " << k.group;
}

// Start tables whose group has more than three entries or whose bytes fall
// outside 2-19 stop with the routine's report; a group of one entry still
// draws and takes the id just before its weight.
TEST_F(WorldGen, GroupsOutsideTheWeightArrayOrTheElementStop) {
  const struct {
    std::vector<int8_t> starts;
    int16_t group;
    const char* want;
  } cases[] = {
      {{0, 4}, 0, "M4EA5.C:156"},         // four entries
      {{0, 3, 5, 7, 10}, 3, "M4EA5.C:156"},  // weights at 18-20
      {{-3, 0}, 0, "M4EA5.C:156"},       // ids from byte 1
      {{9, 10}, 0, "M4EA5.C:156"},       // one entry, weight at byte 22
      {{0, 1}, 0, "(no stop)"},          // weight at 5, id at 4
      {{0, 3, 5, 7, 9}, 3, "(no stop)"},
  };
  for (const auto& k : cases) {
    kit::plant_lm_group_starts(k.starts);
    EXPECT_EQ(kit::lm_stop_text([&] { wf_aircraft(0, kit::LMC_SERVICE_A, k.group, d42); }), k.want)
        << int{k.starts[0]} << " " << k.group;
  }
  kit::plant_lm_group_starts({0, 1});
  EXPECT_EQ(wf_aircraft(0, kit::LMC_SERVICE_A, 0, d42), 43);
}

TEST(WorldGenFiles, MissingTableStops) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  mc.wldfgen = {};
  mc.install(g);
  EXPECT_EQ(kit::lm_stop_text([] { wldfgen_open(); }), "M4EA5.C:89");
}

}  // namespace

}  // namespace test_campaign_world_gen
