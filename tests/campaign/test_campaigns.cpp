// The campaign table on the kit's mini campaign: module selection on a
// loaded table, the merged id space, the accessors and their reports, the
// text table, and damaged campaign files.
#include <gtest/gtest.h>

#include <string>

#include "campaign/campaigns.h"
#include "campaign/dated_list.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"

namespace test_campaign_campaigns {

namespace {

class Campaigns : public ::testing::Test {
 protected:
  void SetUp() override { mc.install(g); }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const kit::CampaignEntry& c0 = mc.campaigns[0][0];
  const kit::CampaignEntry& c1 = mc.campaigns[0][1];
  const kit::CampaignEntry& c2 = mc.campaigns[2][0];
  // Module 2's first id: module 0's two campaigns, then module 1's block of 10.
  static constexpr int16_t ID_M2 = 2 + 10;
};

TEST_F(Campaigns, TheSixCallbacksAreRegistered) {
  for (uint32_t a : {FA_CAMPAIGN_READ_CB, FA_CAMPAIGN_FREE_CB, FA_MISSINF_READ_CB, FA_MISSINF_FREE_CB,
                     FA_WLDFGEN_READ_CB, FA_WLDFGEN_FREE_CB})
    EXPECT_NE(codeptr_lookup(codeptr_far(a)), nullptr) << std::hex << a;
}

TEST_F(Campaigns, LoadingModuleTwoThenOneOnlySwitchesTheSelection) {
  campaign_load(2);
  EXPECT_EQ(campaign_loaded(), 1);
  const uint16_t h = ds_rd16(LM_CAMPAIGN_HANDLE);
  EXPECT_EQ(campaign_count(), 1);
  EXPECT_EQ(campaign_first(), ID_M2);
  const far_ptr elems = ds_rd32(LM_CAMPAIGN_ELEMS);
  ASSERT_NE(elems, 0u);
  EXPECT_EQ(far_rd16(make_far(far_seg(elems), static_cast<uint16_t>(far_off(elems) + CR_SERVICES))), c2.services);
  EXPECT_EQ(kit::far_cstr(campaign_name(ID_M2)), c2.name);

  campaign_load(1);  // no file of module 1: no campaigns, ids from count[0]
  EXPECT_EQ(ds_rd16(LM_CAMPAIGN_HANDLE), h);
  EXPECT_EQ(campaign_count(), 0);
  EXPECT_EQ(campaign_first(), 2);
  EXPECT_EQ(ds_rd32(LM_CAMPAIGN_ELEMS), 0u);
  EXPECT_EQ(campaign_available_after(0, kit::LMC_SERVICE_A), 0);

  campaign_load(0);
  EXPECT_EQ(campaign_count(), 2);
  EXPECT_EQ(campaign_first(), 0);
  EXPECT_EQ(kit::far_cstr(campaign_name(1)), c1.name);
  EXPECT_EQ(ds_rd16(LM_CAMPAIGN_COUNTS), 2);
  EXPECT_EQ(ds_rd16(LM_CAMPAIGN_COUNTS + 4), 1);
}

TEST_F(Campaigns, AllModulesSpanTheWholeIdSpaceWithItsGaps) {
  campaign_load(-1);
  EXPECT_EQ(campaign_first(), 0);
  EXPECT_EQ(campaign_count(), ID_M2 + 10);
  for (int16_t id = -1; id < ID_M2 + 11; ++id)
    EXPECT_EQ(campaign_exists(id), id == 0 || id == 1 || id == ID_M2 ? 1 : 0) << id;
  EXPECT_EQ(kit::lm_stop_text([] { campaign_available_after(0, 1); }), "M4EA3.C:285");
  EXPECT_EQ(kit::lm_stop_text([] { campaign_load(-1); }), "M4EA3.C:102");
  campaign_close();
  EXPECT_EQ(campaign_loaded(), 0);
  campaign_load(-1);  // loads again after the close
  EXPECT_EQ(kit::far_cstr(campaign_name(ID_M2)), c2.name);
}

TEST_F(Campaigns, AccessorsAnswerEachRecordAndStopOnAGap) {
  campaign_load(-1);
  const struct {
    int16_t id;
    const kit::CampaignEntry& c;
  } cases[] = {{0, c0}, {1, c1}, {ID_M2, c2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(kit::far_cstr(campaign_name(k.id)), k.c.name);
    EXPECT_EQ(campaign_b02(k.id), k.c.b02);
    EXPECT_EQ(campaign_start(k.id), kit::lmc_day(k.c.start));
    EXPECT_EQ(campaign_end(k.id), kit::lmc_day(k.c.end));
    for (int16_t s : {kit::LMC_SERVICE_A, kit::LMC_SERVICE_B, int8_t{0}})
      EXPECT_EQ(campaign_has_service(k.id, s), (k.c.services >> s & 1) != 0 ? 1 : 0) << s;
    for (uint16_t q : k.c.squads) EXPECT_EQ(campaign_has_squad(k.id, static_cast<int16_t>(q)), 1);
    EXPECT_EQ(campaign_has_squad(k.id, 99), 0);
  }
  const struct {
    void (*f)();
    const char* want;
  } gaps[] = {
      {[] { campaign_name(5); }, "M4EA3.C:183"},       {[] { campaign_b02(5); }, "M4EA3.C:198"},
      {[] { campaign_has_service(5, 1); }, "M4EA3.C:213"}, {[] { campaign_start(5); }, "M4EA3.C:232"},
      {[] { campaign_end(5); }, "M4EA3.C:248"},        {[] { campaign_has_squad(5, 1); }, "M4EA3.C:266"},
  };
  for (const auto& k : gaps) EXPECT_EQ(kit::lm_stop_text(k.f), k.want);
}

// A campaign of the selected module that starts on or after the day and is
// open to the service.
TEST_F(Campaigns, AvailableAfterLooksAtTheSelectedModuleOnly) {
  campaign_load(0);
  const uint16_t s0 = kit::lmc_day(c0.start), s1 = kit::lmc_day(c1.start);
  const int8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  const struct {
    uint16_t day;
    int16_t service;
    int16_t want;
  } cases[] = {
      {s0, a, 1}, {static_cast<uint16_t>(s0 + 1), a, 1},  // the second campaign is open to both
      {s1, b, 1}, {static_cast<uint16_t>(s1 + 1), a, 0},  {static_cast<uint16_t>(s1 + 1), b, 0},
      {0, 2, 0},  // a service no campaign is open to
  };
  for (const auto& k : cases) EXPECT_EQ(campaign_available_after(k.day, k.service), k.want) << k.day << " " << k.service;
  campaign_load(2);
  EXPECT_EQ(campaign_available_after(s1, b), 1);
  EXPECT_EQ(campaign_available_after(s1, a), 0);
}

TEST_F(Campaigns, TextTableGivesIntroductionAndEndAcrossModules) {
  EXPECT_EQ(kit::lm_stop_text([] { cmptext_intro(0); }), "M4EA3.C:366");
  EXPECT_EQ(kit::lm_stop_text([] { cmptext_end(0); }), "M4EA3.C:382");
  cmptext_open();
  EXPECT_EQ(kit::lm_stop_text([] { cmptext_open(); }), "M4EA3.C:345");
  // One module resident: module 2 is swapped in and out again.
  for (int16_t id : {int16_t{0}, ID_M2, int16_t{1}, ID_M2}) {
    const kit::CampaignEntry& c = id == 0 ? c0 : id == 1 ? c1 : c2;
    EXPECT_EQ(kit::far_cstr(cmptext_intro(id)), c.intro) << id;
    EXPECT_EQ(kit::far_cstr(cmptext_end(id)), c.end_text) << id;
  }
  cmptext_close();
  EXPECT_EQ(ds_rd16(LM_CMPTEXT_HANDLE), 0);
  cmptext_open();  // opens again after the close
  EXPECT_EQ(kit::far_cstr(cmptext_end(1)), c1.end_text);
}

TEST(CampaignFiles, MissingFilesStopTheLoads) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  mc.campaigns = {};
  mc.install(g);
  EXPECT_EQ(kit::lm_stop_text([] { campaign_load(0); }), "M4EA3.C:118");
  EXPECT_EQ(kit::lm_stop_text([] { cmptext_open(); }), "M4EA3.C:355");
}

// A squadron count beyond what the file still holds would wrap the near
// block's size: the stream's report for a read past its length, before any
// allocation.
TEST(CampaignFiles, SquadronCountBeyondTheFileStops) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  mc.campaigns[2].clear();
  mc.install(g);
  std::string f = kit::campaign_module_file(mc.campaigns[0]);
  // The first element's count: after s32, u16, then u16 name, u8, u16, 3 + 3 date bytes.
  kit::put16(f, 4 + 2 + 11, 0x8000);
  g.dir().write(kit::lmc_loose_path(kit::lmc_file_name(kit::LMC_CAMPAIGN, 0)), f);
  EXPECT_EQ(kit::lm_stop_text([] { campaign_load(-1); }), "M4E9C.C:32");
}

}  // namespace

}  // namespace test_campaign_campaigns
