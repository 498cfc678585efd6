// Mission information on the kit's mini campaign: opening once with the
// end day refreshed, the area search, the keyed weight draws, the ground
// weights' walk, and the tables refused at load.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "campaign/mission_info.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "kit/kit_bytes.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"

namespace test_campaign_mission_info {

namespace {

class MissionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    mc.install(g);
    missinf_open();
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  const uint16_t d42 = kit::lmc_day({5, 1, 42});  // June 1942: the first elements in force
  const uint16_t d43 = kit::lmc_day({5, 1, 43});  // June 1943: the later ones
};

TEST_F(MissionInfo, OpensOnceAndRefreshesTheEndDayOnEveryCall) {
  EXPECT_EQ(ds_rd8(LM_MISSINF_LOADED), 1);
  const uint16_t h = ds_rd16(LM_MISSINF_HANDLE);
  EXPECT_EQ(ds_rd16(LM_MISSINF_END_DAY), kit::lmc_day(mc.end_dates[0]));
  module_set_active(2);
  missinf_open();
  EXPECT_EQ(ds_rd16(LM_MISSINF_HANDLE), h);
  EXPECT_EQ(ds_rd16(LM_MISSINF_END_DAY), kit::lmc_day(mc.end_dates[2]));
  missinf_close();
  EXPECT_EQ(ds_rd8(LM_MISSINF_LOADED), 0);
  missinf_close();  // closed already: nothing
  missinf_open();
  EXPECT_EQ(missinf_area(0), kit::LMC_AREA);
}

TEST_F(MissionInfo, FindsTheAreaOrAnswersMinusOne) {
  EXPECT_EQ(missinf_count(), 1);
  EXPECT_EQ(missinf_find(kit::LMC_AREA), 0);
  EXPECT_EQ(missinf_find(kit::LMC_AREA + 1), -1);
  EXPECT_EQ(missinf_area(0), kit::LMC_AREA);
  EXPECT_EQ(kit::lm_stop_text([] { missinf_area(1); }), "M4EA4.C:85");
  EXPECT_EQ(kit::lm_stop_text([] { mi_target_kind(1, 1, 0); }),
            "mi_target_kind: its report of a missing record (1) is not ported");
}

// Each list's element in force for the key; weights of 100 at one index
// make the draw certain.
TEST_F(MissionInfo, DrawsFollowTheKeyedElementInForce) {
  const uint8_t a = kit::LMC_SERVICE_A, b = kit::LMC_SERVICE_B;
  const struct {
    int16_t (*f)(int16_t, uint8_t, uint16_t);
    uint8_t key;
    bool late;
    int16_t want;
  } cases[] = {
      {mi_target_kind, a, false, 0},   {mi_target_kind, b, false, 1},   {mi_target_kind, a, true, 1},
      {mi_role_ships, a, false, 2},    {mi_role_ships, b, true, 1},     {mi_role_land, a, false, 3},
      {mi_role_land, b, false, 0},     {mi_enemy_service, a, false, b}, {mi_enemy_service, b, true, a},
      {mi_target_kind, 9, false, 0},  // no element of the key: the list's first
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].f(0, cases[i].key, cases[i].late ? d43 : d42), cases[i].want) << i;
}

TEST_F(MissionInfo, GroundWeightsTakeTheRangeOrElseTheLast) {
  const uint16_t out = g.str("....");
  const auto weights = [&](uint16_t day) {
    mi_ground_weights(0, day, out);
    std::vector<uint8_t> w;
    for (size_t i = 0; i < 4; ++i) w.push_back(ds_rd8(kit::near_at(out, i)));
    return w;
  };
  const std::vector<uint8_t> early = {10, 20, 30, 40}, late = {50, 60, 70, 80};
  EXPECT_EQ(weights(d42), early);
  EXPECT_EQ(weights(kit::lmc_day({0, 1, 43})), early);  // the next day itself: the earlier element
  EXPECT_EQ(weights(d43), late);
  EXPECT_EQ(weights(0), late);  // before every element: the last
}

TEST(MissionInfoFiles, MissingOrOversizedTablesAreRefused) {
  kit::LmGame g;
  kit::MiniCampaign mc;
  mc.missinf = {};
  mc.install(g);
  EXPECT_EQ(kit::lm_stop_text([] { missinf_open(); }), "M4EA4.C:111");
  // 127 areas are searched in full; 128 would not be (the count is a
  // signed byte), so such a table is refused with the file's base name.
  for (int n : {127, 128}) {
    std::vector<kit::MissInfEntry> ms(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ms[static_cast<size_t>(i)].area = static_cast<uint8_t>(i + 1);
    g.dir().write(kit::lmc_loose_path(kit::lmc_file_name(kit::LMC_MISSINF, 0)), kit::missinf_module_file(ms));
    if (n == 127) {
      missinf_open();
      EXPECT_EQ(missinf_find(127), 126);
      missinf_close();
    } else {
      const kit::LmStop s = kit::lm_stop([] { missinf_open(); });
      EXPECT_EQ(s.module + ":" + std::to_string(s.line), "M4EA4.C:111");
      EXPECT_EQ(s.note, kit::LMC_MISSINF);
      EXPECT_EQ(ds_rd8(LM_MISSINF_LOADED), 0);
    }
  }
}

}  // namespace

}  // namespace test_campaign_mission_info
