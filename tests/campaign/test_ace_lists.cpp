// The ace pick lists on the kit's mini campaign: which aces a side lists
// (a successor takes its predecessor's place only when it comes later in
// id order), most kills first, the fixed rows and their codes, disabling a
// row, and the rows' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/ace_lists.h"
#include "campaign/aces.h"
#include "campaign/string_tables.h"
#include "campaign/value_io.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_strings.h"

namespace test_campaign_ace_lists {

namespace {

class LmAceLists : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_aces(mc);
    mc.install(g);
    ace_open();
  }
  static std::vector<int16_t> rows(int16_t slot) {
    std::vector<int16_t> v;
    const uint16_t n = ds_rd16(static_cast<uint16_t>(LM_ACELIST_COUNTS + 2 * slot));
    acelist_select(slot);
    for (int16_t r = 0; r < static_cast<int16_t>(n); ++r) v.push_back(acelist_id(r));
    return v;
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
};

constexpr int16_t M2 = kit::LMA_ID_M2;

// Kills: ace 0 20, ace 1 35 (continued by ace 2, 12), ace 4 8 (links to
// the later ace 5, 40); ace 3 15 of side 0, continued by ace 21.
TEST_F(LmAceLists, BuildListsASidesAcesMostKillsFirst) {
  const struct {
    int16_t service;
    uint8_t exact;
    std::vector<int16_t> want;
  } cases[] = {
      {1, 0, {5, 0, 2, 4}},  // ace 2 in ace 1's place; ace 4 and ace 5 both
      {2, 0, {5, 0, 2, 4}},  // the same side
      {1, 1, {5, 0, 2}},
      {2, 1, {4}},
      {3, 0, {M2}},          // ace 21 in ace 3's place across modules
      {4, 1, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.service);
    acelist_build(k.service, 1, 0, k.exact);
    EXPECT_EQ(rows(1), k.want);
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(LM_ACE_ID_COUNT)), M2 + 15);
    EXPECT_EQ(ds_rd8(LM_ACELIST_FIXED), 0);
    EXPECT_EQ(acelist_enabled_count(), static_cast<int16_t>(k.want.size()));
  }
}

TEST_F(LmAceLists, FixedRowsComeFirstWithTheirOwnCodes) {
  acelist_build(1, 0, 1, 0);
  acelist_build(3, 1, 0, 0);  // the other slot is its own
  EXPECT_EQ(rows(0), (std::vector<int16_t>{0, 1, 2, 3, 5, 0, 2, 4}));
  EXPECT_EQ(rows(1), std::vector<int16_t>{M2});
  acelist_select(0);
  EXPECT_EQ(acelist_enabled_count(), 8);
  const int16_t codes[] = {0, 1, 2, 3, 5 + 4, 0 + 4, 2 + 4, 4 + 4};
  for (int16_t n = 0; n < 8; ++n) EXPECT_EQ(acelist_code(n), codes[n]) << n;
  acelist_select(1);
  EXPECT_EQ(acelist_code(2), 2);  // below 4: the number itself
}

TEST_F(LmAceLists, DisabledRowsAreSkipped) {
  acelist_build(1, 0, 1, 0);
  acelist_select(0);
  acelist_disable(0 + 4, 0);  // ace 0, row 5
  EXPECT_EQ(acelist_enabled_count(), 7);
  EXPECT_EQ(acelist_code(4), 5 + 4);
  EXPECT_EQ(acelist_code(5), 2 + 4);  // row 5 disabled: the next enabled row
  EXPECT_EQ(acelist_code(6), 4 + 4);
  // Fixed row 2's value plus 4 is ace 2's code: only the ace rows are looked at.
  acelist_disable(2 + 4, 0);
  EXPECT_EQ(acelist_enabled_count(), 6);
  EXPECT_EQ(acelist_code(2), 2);
  EXPECT_EQ(acelist_code(5), 4 + 4);
  // The last row disabled: past the list, a cleared row (code 4).
  acelist_disable(4 + 4, 0);
  EXPECT_EQ(acelist_code(5), 4);
  acelist_disable(99, 0);  // no such code: nothing
  EXPECT_EQ(acelist_enabled_count(), 5);

  // Five rows: the ace's row is disabled; a slot of fewer than five rows is
  // left as it is.
  acelist_build(3, 1, 1, 0);
  acelist_disable(M2 + 4, 1);
  acelist_select(1);
  EXPECT_EQ(acelist_enabled_count(), 4);
  acelist_build(3, 1, 0, 0);
  acelist_disable(M2 + 4, 1);
  EXPECT_EQ(acelist_enabled_count(), 1);
}

TEST_F(LmAceLists, NamesOfFixedRowsComeFromTheStringTable) {
  kit::plant_lm_string_modes(g);
  std::vector<std::string> group0;
  for (int i = 0; i < 180; ++i) group0.push_back("S" + std::to_string(i));
  g.dir().write("STR.DAT", kit::lm_string_table({group0}));
  lm_strings_load_24e3(g.str("STR.DAT"));
  acelist_build(1, 0, 1, 0);
  acelist_select(0);
  const auto in_ring = [](far_ptr p) {
    return far_seg(p) == cur_dgroup && far_off(p) >= LM_STR_RING && far_off(p) < LM_STR_RING_END;
  };
  const struct {
    far_ptr p;
    const char* want;
  } cases[] = {
      {acelist_name(1), "S1"},        {acelist_name(4), "IKE JIG"},  {acelist_name(7), "GUS HOW"},
      {acelist_row_name(3), "S176"},  {acelist_row_name(5), "ABLE BAKER"},
  };
  for (const auto& k : cases) {
    EXPECT_TRUE(in_ring(k.p));
    EXPECT_EQ(kit::far_cstr(k.p), k.want);
  }
  acelist_disable(5 + 4, 0);
  EXPECT_EQ(kit::far_cstr(acelist_row_name(4)), "ABLE BAKER");
  // Without the fixed rows, rows 0-3 are aces.
  acelist_build(1, 0, 0, 0);
  EXPECT_EQ(kit::far_cstr(acelist_name(0)), "IKE JIG");
  EXPECT_EQ(kit::far_cstr(acelist_row_name(1)), "ABLE BAKER");
}

TEST_F(LmAceLists, SlotsAndRowsOutsideTheListsStop) {
  EXPECT_EQ(kit::lm_stop_text([] { acelist_build(1, 2, 0, 0); }), "acelist_build: 2 is not an ace pick-list slot");
  acelist_select(-1);
  EXPECT_EQ(kit::lm_stop_text([] { acelist_enabled_count(); }),
            "acelist_enabled_count: -1 is not an ace pick-list slot");
  acelist_build(1, 0, 0, 0);
  acelist_select(0);
  EXPECT_EQ(kit::lm_stop_text([] { acelist_id(70); }), "acelist_id: row 70 is outside the ace pick list");
  EXPECT_EQ(kit::lm_stop_text([] { acelist_row_name(4); }), "acelist_row_name: the ace pick list has no enabled row 4");
}

}  // namespace

}  // namespace test_campaign_ace_lists
