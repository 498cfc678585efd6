// The formation table on the kit's mini campaign: names across modules,
// the layouts read through the three callbacks, the stops, and the
// refusal of a layout too long for its users.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/formations.h"
#include "campaign/record_table.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ships.h"

namespace test_campaign_formations {

namespace {

std::string not_ported(const char* routine, int line) {
  return std::string(routine) + ": assertion at line " + std::to_string(line) + " (the module name is not ported)";
}

class LmFormations : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::add_ships(mc);
    mc.install(g);
    form_open();
    out = g.str(std::string(8, 'p'));
    n = g.str("n");
  }
  void TearDown() override { form_close(); }
  std::vector<uint8_t> positions(int count) const {
    std::vector<uint8_t> v;
    for (int i = 0; i < count; ++i) v.push_back(ds_rd8(static_cast<uint16_t>(out + i)));
    return v;
  }
  kit::LmGame g;
  kit::MiniCampaign mc;
  uint16_t out = 0, n = 0;
};

TEST_F(LmFormations, NamesOfEveryModuleInIdOrder) {
  for (uint32_t fa : {FA_FORM_POS_READ_CB, FA_FORM_EL_READ_CB, FA_FORM_READ_CB, FA_FORM_EL_FREE_CB, FA_FORM_FREE_CB})
    EXPECT_NE(codeptr_lookup(codeptr_far(fa)), nullptr);
  std::vector<std::string> names;
  for (int16_t id = 0; id < form_count(); ++id)
    if (table_rec(ds_rd16(LM_FORM_HANDLE), id) != 0) names.push_back(kit::far_cstr(form_name(id)));
  EXPECT_EQ(names, (std::vector<std::string>{"VIC", "ECHELON", "LINE ABREAST"}));
}

TEST_F(LmFormations, LayoutCopiesTheFirstElementOfTheKind) {
  form_layout(1, 3, out, n);  // ECHELON: kind 3 is {7, 7}, and later {1}
  EXPECT_EQ(ds_rd8(n), 2);
  EXPECT_EQ(positions(3), (std::vector<uint8_t>{7, 7, 'p'}));
  form_layout(1, 4, out, n);
  EXPECT_EQ(ds_rd8(n), 3);
  EXPECT_EQ(positions(4), (std::vector<uint8_t>{7, 7, 7, 'p'}));
  form_layout(0, 2, out, n);  // VIC
  EXPECT_EQ(ds_rd8(n), 1);
  EXPECT_EQ(positions(2), (std::vector<uint8_t>{6, 7}));
  // A kind the formation lacks writes nothing.
  g.put(out, "pppp");
  g.put(n, "n");
  form_layout(0, 4, out, n);
  EXPECT_EQ(ds_rd8(n), 'n');
  EXPECT_EQ(positions(4), (std::vector<uint8_t>{'p', 'p', 'p', 'p'}));
}

TEST_F(LmFormations, StopsWithTheirLines) {
  EXPECT_EQ(kit::lm_stop_text([] { form_name(5); }), not_ported("form_name", 183));
  EXPECT_EQ(kit::lm_stop_text([] { form_layout(-1, 2, 0x100, 0x110); }), not_ported("form_layout", 204));
  form_close();
  EXPECT_EQ(ds_rd8(LM_FORM_OPEN), 0);
  kit::remove_lm_module(g.dir(), kit::LMSH_FORM, kit::LMC_EXT, 0);
  kit::remove_lm_module(g.dir(), kit::LMSH_FORM, kit::LMC_EXT, 2);
  EXPECT_EQ(kit::lm_stop_text([] { form_open(); }), not_ported("form_open", 148));
}

// The preflight screen copies a layout into 256 bytes and counts it in a
// byte: a layout of 256 positions is refused with its file's name, one of
// 255 loads and is copied whole.
TEST_F(LmFormations, LayoutsOver255PositionsAreRefusedNamingTheFile) {
  form_close();
  const auto write_module2 = [this](size_t positions) {
    kit::FormationEntry f{"LONG", {{2, {6}}, {5, std::vector<uint8_t>(positions, 3)}}};
    kit::write_lm_module(g.dir(), kit::LMSH_FORM, kit::LMC_EXT, 2, kit::formation_module_file({f}));
  };
  write_module2(255);
  form_open();
  const uint16_t big = g.str(std::string(256, 'p'));
  form_layout(12, 5, big, n);  // module 2's first id: module 0's two, module 1's block of 10
  EXPECT_EQ(ds_rd8(n), 255);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(big + 254)), 3);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(big + 255)), 'p');
  form_close();

  write_module2(256);
  const std::string stop = kit::lm_stop_text([] { form_open(); });
  EXPECT_NE(stop.find("KFM2.KDT is damaged"), std::string::npos) << stop;
  EXPECT_NE(stop.find("formation 12 has a layout of kind 5 with 256 positions (at most 255)"), std::string::npos)
      << stop;
  EXPECT_EQ(ds_rd8(LM_FORM_OPEN), 0);
}

}  // namespace

}  // namespace test_campaign_formations
