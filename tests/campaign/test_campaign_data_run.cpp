// End to end: the kit's mini campaign in a game folder, its files loose in
// their kind folder or inside one volume, answers the campaign,
// mission-information and world-generation lookups the mission generator
// makes, and every table closes again.
#include <gtest/gtest.h>

#include "campaign/campaigns.h"
#include "campaign/mission_info.h"
#include "campaign/record_table.h"
#include "campaign/service_side.h"
#include "campaign/world_gen.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"

namespace test_campaign_campaign_data_run {

namespace {

class CampaignDataRun : public ::testing::TestWithParam<bool> {};

TEST_P(CampaignDataRun, MiniCampaignAnswersItsLookups) {
  kit::LmGame g;
  const kit::MiniCampaign mc;
  mc.install(g, GetParam());
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  ASSERT_NE(service_side(a), service_side(b));

  // The campaign of module 2 that the player of service b starts.
  campaign_load(2);
  const int16_t id = campaign_first();
  ASSERT_EQ(campaign_count(), 1);
  EXPECT_EQ(kit::far_cstr(campaign_name(id)), mc.campaigns[2][0].name);
  EXPECT_EQ(campaign_has_service(id, b), 1);
  EXPECT_EQ(campaign_has_service(id, a), 0);
  const uint16_t day = campaign_start(id);
  EXPECT_EQ(day, kit::lmc_day(mc.campaigns[2][0].start));
  EXPECT_EQ(campaign_has_squad(id, 32), 1);
  cmptext_open();
  EXPECT_EQ(kit::far_cstr(cmptext_end(id)), mc.campaigns[2][0].end_text);
  cmptext_close();
  campaign_close();

  // Its mission: area, enemy service and aircraft on the campaign's day.
  module_set_active(2);
  missinf_open();
  wldfgen_open();
  const int16_t area = missinf_find(kit::LMC_AREA);
  ASSERT_EQ(area, 0);
  EXPECT_EQ(mi_enemy_service(area, static_cast<uint8_t>(b), day), a);
  EXPECT_EQ(mi_target_kind(area, static_cast<uint8_t>(b), day), 1);
  ASSERT_EQ(wf_area(0), kit::LMC_AREA);
  EXPECT_EQ(wf_quality(0, static_cast<uint8_t>(b), day), 4);
  EXPECT_EQ(wf_aircraft(0, static_cast<uint8_t>(b), 0, day), 43);
  EXPECT_EQ(wf_aircraft(0, static_cast<uint8_t>(a), 0, day), 43);  // a's 1943 element
  wldfgen_close();
  missinf_close();
  // Every descriptor is free again.
  for (uint16_t h = 1; h <= RT_HANDLES; ++h) EXPECT_EQ(ds_rd32(static_cast<uint16_t>(rt_desc(h) + RT_DATA)), 0u) << h;
}

INSTANTIATE_TEST_SUITE_P(LooseAndVolume, CampaignDataRun, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "InVolume" : "Loose"; });

}  // namespace

}  // namespace test_campaign_campaign_data_run
