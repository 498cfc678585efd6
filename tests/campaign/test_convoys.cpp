// The convoy table on the kit's mini campaign: the records, their weights,
// loading once, and the stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/convoys.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ships.h"

namespace test_campaign_convoys {

namespace {

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

class LmConvoys : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_ships(mc);
    mc.install(g);
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

TEST_F(LmConvoys, RecordsCopyWholeAndGiveTheirWeights) {
  convoy_open();
  const uint16_t h = ds_rd16(LM_CONVOY_HANDLE);
  convoy_open();  // loaded once
  EXPECT_EQ(ds_rd16(LM_CONVOY_HANDLE), h);
  const auto cs = kit::lmsh_convoys();
  ASSERT_EQ(convoy_count(), 3);
  // 13 bytes and no more: the byte after the copy keeps its value.
  const uint16_t dest = g.str(std::string(CONVOY_REC_BYTES + 1, 'z'));
  for (int16_t id = 0; id < 3; ++id) {
    const kit::ConvoyEntry& c = cs[static_cast<size_t>(id)];
    const far_ptr d = make_far(cur_dgroup, dest);
    EXPECT_EQ(convoy_get(d, id), d);
    // Both ends of the copy: byte 0 and the weight, the last byte.
    EXPECT_EQ(ds_rd8(dest), c.b0);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dest + CV_WEIGHT)), c.weight);
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(static_cast<uint16_t>(dest + CV_SHIPS))), c.ships);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dest + CV_GROUP_B2)), c.group_b2);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dest + CV_GROUP_B1)), c.group_b1);
    for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dest + CV_CLASSES + i)), c.classes[i]);
    EXPECT_EQ(ds_rd8(static_cast<uint16_t>(dest + CONVOY_REC_BYTES)), 'z');
    EXPECT_EQ(convoy_weight(id), c.weight);
  }
  convoy_close();
  EXPECT_EQ(ds_rd8(LM_CONVOY_OPEN), 0);
  convoy_close();  // closed already: nothing
}

TEST_F(LmConvoys, StopsWithTheirLines) {
  convoy_open();
  EXPECT_EQ(kit::lm_stop_text([] { convoy_get(make_far(cur_dgroup, 0x100), 3); }), not_ported("convoy_get", 88));
  EXPECT_EQ(kit::lm_stop_text([] { convoy_weight(-1); }), not_ported("convoy_weight", 104));
  convoy_close();
  kit::remove_lm_module(g.dir(), kit::LMSH_CONVOY, kit::LMC_EXT, 0);
  EXPECT_EQ(kit::lm_stop_text([] { convoy_open(); }), not_ported("convoy_open", 54));
}

}  // namespace

}  // namespace test_campaign_convoys
