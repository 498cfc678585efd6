// The "%" letter texts with planted values: the pilot's name, strings of
// group 0 chosen by service bytes and the flag bits of f, a station name
// copied into the substitution buffer and cut to it, the names of the
// campaign's tables (medal, rank, ace, squadron, campaign, aircraft) and
// the date, and the unknown letter's text (never null).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/aircraft.h"
#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/medals.h"
#include "campaign/record_table.h"
#include "campaign/ranks.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_shell.h"
#include "shell/lm_start.h"

namespace test_shell_subst {

namespace {

// Group 0 is planted so that string i reads "S" followed by i. An expected text therefore shows
// directly which index display_subst worked out from the planted cells.
struct ShellSubst : ::testing::Test {
  kit::ShellRig r;
  kit::MiniCampaign mc;
  void SetUp() override {
    kit::add_stations(mc);
    mc.install(r.lm());
    kit::plant_lm_string_modes(r.lm());
    std::vector<std::string> group0;
    // Forty strings leave room for the highest index the cases reach, 29 for 'x'.
    for (int i = 0; i < 40; ++i) group0.push_back("S" + std::to_string(i));
    r.dir().write("STR.DAT", kit::lm_string_table({group0}));
    lm_strings_load_24e3(r.str("STR.DAT"));
    r.lm().put(LM_SUBST_DEFAULT, std::string("??") + '\0');
    r.lm().put(LM_PILOT_NAME, std::string("J. DOE") + '\0');
    // The three bytes differ, so a letter that read a neighbour's cell would give another string:
    // 'v' from 2 gives S22, but from 3 it would give S23.
    ds_wr8(LM_SUBST_SERVICE, 2);
    ds_wr8(LM_SUBST_G_INDEX, 1);
    ds_wr8(LM_SUBST_ACE, 3);
  }
  // The text is copied into a std::string at once, so a later call that reuses the substitution
  // buffer can't change a result already taken.
  static std::string subst(int letter) { return kit::far_cstr(display_subst(static_cast<int16_t>(letter))); }
};

TEST_F(ShellSubst, LettersGiveTheirTexts) {
  EXPECT_EQ(subst('a'), "J. DOE");
  EXPECT_EQ(subst('e'), "S2");
  EXPECT_EQ(subst('g'), "S10");   // 1 + 9
  EXPECT_EQ(subst('v'), "S22");   // 2 + 20
  EXPECT_EQ(subst('x'), "S29");   // 3 + 26
  // Bit 0x10 is decided before 0x20, as 0x30 still gives S6. With neither set the text is S8, and
  // 0xCF shows that the other six bits have no say.
  const struct {
    uint8_t flags;
    const char* want;
  } f_cases[] = {{0x10, "S6"}, {0x30, "S6"}, {0x20, "S7"}, {0x00, "S8"}, {0xCF, "S8"}};
  for (const auto& c : f_cases) {
    ds_wr8(LM_SUBST_F_FLAGS, c.flags);
    // The cast to int makes a failure print the flags as a number, not as a character.
    EXPECT_EQ(subst('f'), c.want) << int{c.flags};
  }
}

TEST_F(ShellSubst, UnknownLettersGiveTheDefaultTextNeverNull) {
  // 'c' lies among the known letters, 'A' shows that case is not folded, and 0xFF and -1 stay
  // distinct as int16_t, one above the letters and one below.
  for (const int letter : {int{'c'}, int{'z'}, int{'A'}, int{'%'}, 0, 0xFF, -1}) {
    const far_ptr p = display_subst(static_cast<int16_t>(letter));
    ASSERT_NE(p, 0u) << letter;
    EXPECT_EQ(kit::far_cstr(p), "??") << letter;
  }
}

TEST_F(ShellSubst, StationNamesAreCopiedAndCutToTheBuffer) {
  const std::string longest(40, 'L');
  // The names change after SetUp has installed the campaign, so module 0's station file is written
  // again before the first lookup.
  auto st = kit::lms_stations();
  st[0][0].name = longest;
  st[0][1].name = "SHORT";
  kit::write_lm_module(r.dir(), kit::LMS_STATTXT, kit::LMC_EXT, 0, kit::stattxt_module_file(st[0]));
  // This byte lies just past the buffer; it must survive both the copied characters and their
  // terminator.
  ds_wr8(static_cast<uint16_t>(LM_SUBST_BUF + LM_SUBST_BUF_BYTES), 0xA5);  // the next cell
  ds_wr16(LM_SUBST_STATION, 0);
  const far_ptr p = display_subst('w');
  EXPECT_EQ(p, make_far(cur_dgroup, LM_SUBST_BUF));
  EXPECT_EQ(kit::far_cstr(p), longest.substr(0, LM_SUBST_BUF_BYTES - 1));
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(LM_SUBST_BUF + LM_SUBST_BUF_BYTES)), 0xA5);
  // A short name after the long one must read back alone, without a tail of L's left in the
  // buffer.
  ds_wr16(LM_SUBST_STATION, 1);
  EXPECT_EQ(subst('w'), "SHORT");
}

// The letters that name entries of the campaign's tables, each from its
// own cell: medal, rank, ace, squadron, campaign, aircraft and the date.
TEST(ShellSubstTables, TableLettersNameTheEntriesTheirCellsHold) {
  kit::ShellRig r;
  kit::MiniCampaign full;
  kit::add_stations(full);
  kit::add_aircraft(full);
  kit::add_aces(full);
  kit::add_squadrons(full);
  full.install(r.lm());
  kit::plant_lm_string_modes(r.lm());
  kit::plant_lm_data_file_names(r.dir());
  const auto subst = [](int letter) { return kit::far_cstr(display_subst(static_cast<int16_t>(letter))); };
  std::vector<uint8_t> bits;
  // Eight services get one bit each, from 1 up to 128.
  for (int s = 0; s < 8; ++s) bits.push_back(static_cast<uint8_t>(1u << s));
  kit::plant_lm_medal_service_bits(bits);
  const std::vector<kit::LmRankRow> ranks = {{"ENSIGN", 0, 0, 3}, {"CAPTAIN", 1, 1200, 1}};
  kit::lm_plant_data_file(r.lm(), LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT", kit::lm_rank_file(ranks));
  ranks_load();
  medals_open();

  ds_wr8(LM_SUBST_MEDAL, 2);
  EXPECT_EQ(subst('h'), kit::lma_medals()[2].name);
  ds_wr8(LM_SUBST_RANK, 1);
  EXPECT_EQ(subst('i'), "CAPTAIN");
  ds_wr8(LM_SUBST_ACE, 1);
  // An ace's name is held to the buffer's length as well, its last byte kept for the terminator.
  EXPECT_EQ(subst('j'), kit::lma_aces()[0][1].name.substr(0, LM_SUBST_BUF_BYTES - 1));

  // The cell takes the id that campaign_first returns, and the list stays open until 'q' has been
  // read.
  campaign_load(2);
  const int16_t campaign = campaign_first();
  ds_wr16(LM_SUBST_CAMPAIGN, static_cast<uint16_t>(campaign));
  EXPECT_EQ(subst('q'), full.campaigns[2][0].name);
  campaign_close();

  module_set_active(2);
  squad_open();
  ds_wr16(LM_SUBST_SQUAD, kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(subst('p'), kit::lmq_squadrons()[2][1].name);
  air_open();
  ds_wr16(LM_SUBST_AIRCRAFT, 1);
  EXPECT_EQ(subst('u'), kit::lma_aircraft()[0][1].name);

  // The date goes through the substitution buffer.
  ds_wr16(LM_SUBST_DAY, 400);
  // The expected date is written to a separate 40-character string, so it does not depend on the
  // buffer under test.
  const std::string want = kit::far_cstr(date_text(400, r.str(std::string(40, ' '))));
  EXPECT_EQ(display_subst('b'), make_far(cur_dgroup, LM_SUBST_BUF));
  EXPECT_EQ(subst('b'), want);
}

}  // namespace

}  // namespace test_shell_subst
