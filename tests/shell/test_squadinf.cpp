// The squadron card on the mini campaign: the choosing list (squadrons of
// the campaign and the pilot's service with a mission day, the unused
// entries, the stop when none qualifies), the showing list of the pilot's
// own squadron, and the ace lines (five qualifying aces show the first
// four in id order; fewer leave empty lines; successors, other squadrons
// and inactive aces are left out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_shell.h"
#include "shell/lm_start.h"
#include "shell/squadinf.h"

namespace test_shell_squadinf {

namespace {

struct SquadCard : ::testing::Test {
  kit::ShellRig rig;
  kit::MiniCampaign mc;
  int16_t campaign = -1;

  void SetUp() override {
    kit::add_squad_card(mc);
    kit::add_stations(mc);
    kit::add_aircraft(mc);
    mc.install(rig.lm());
    campaign_load(2);
    campaign = campaign_first();
    module_set_active(2);
    squad_open();
    ace_open();
  }
  static uint16_t pilot(uint16_t field) { return static_cast<uint16_t>(LM_PILOT_NAME + field); }
  // The list's entries in use and the first unused one, as {squadron, day}.
  static std::vector<std::pair<uint16_t, uint16_t>> list(uint16_t n) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (uint16_t i = 0; i < n; ++i) {
      const far_ptr e = far_add(ds_rd32(LM_SI_LIST), static_cast<uint32_t>(SI_ENTRY_BYTES * i));
      out.emplace_back(far_rd16(far_add(e, SIE_SQUADRON)), far_rd16(far_add(e, SIE_DAY)));
    }
    return out;
  }
  void choosing(uint8_t service) const {
    ds_wr8(pilot(PR_SERVICE), service);
    ds_wr16(pilot(PR_CAMPAIGN), static_cast<uint16_t>(campaign));
    ds_wr16(LM_SI_START, campaign_start(campaign));
    ds_wr16(LM_SI_END, campaign_end(campaign));
  }
};

TEST_F(SquadCard, ChoosingListsTheCampaignsSquadronsOfTheServiceWithAMissionDay) {
  choosing(kit::LMC_SERVICE_B);
  const uint16_t used = si_list_build(SI_MODE_CHOOSE);
  // Squadron 1 is of the service but flies in 1901; 0 and the reserve are
  // of the other service.
  ASSERT_EQ(used, 2);
  EXPECT_EQ(ds_rd16(LM_SI_USED), 2);
  EXPECT_EQ(ds_rd16(LM_SI_CAPACITY), static_cast<uint16_t>(squad_count()));
  const auto got = list(3);
  const uint16_t start = ds_rd16(LM_SI_START), end = ds_rd16(LM_SI_END);
  EXPECT_EQ(got[0].first, kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(got[1].first, kit::LMSC_SECOND_SQUAD);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(got[static_cast<size_t>(k)].second, 0);
    EXPECT_GE(got[static_cast<size_t>(k)].second, start);
    EXPECT_LE(got[static_cast<size_t>(k)].second, end);
    EXPECT_EQ(got[static_cast<size_t>(k)].second,
              squad_next_mission_date(static_cast<int16_t>(got[static_cast<size_t>(k)].first), start, end));
  }
  EXPECT_EQ(got[2], std::make_pair(SI_UNUSED, SI_UNUSED));
}

TEST_F(SquadCard, ChoosingWithoutAQualifyingSquadronStops) {
  choosing(kit::LMC_SERVICE_A);
  EXPECT_EQ(kit::lm_stop_text([] { si_list_build(SI_MODE_CHOOSE); }),
            "squadinf: assertion at line 649 (the module name is not ported)");
}

TEST_F(SquadCard, ShowingListsThePilotsSquadronOnThePilotsDay) {
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), 12345);
  for (uint8_t mode : {SI_MODE_SHOW, SI_MODE_SHOW_MSG}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(si_list_build(mode), 1);
    EXPECT_EQ(list(1)[0], std::make_pair(static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD), uint16_t{12345}));
  }
}

TEST_F(SquadCard, AtMostFourAcesInIdOrderTheRestEmpty) {
  // The successor check counts over the ids the last ace list took.
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  const uint16_t d0 = kit::lmq_carrier_day0();
  struct Case {
    const char* what;
    int16_t squadron;
    uint16_t day;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"five qualify: KAY LOVE joined on 21 February; ACE SIX is left out", kit::LMQ_CARRIER_SQUAD,
       static_cast<uint16_t>(d0 + 40), {"KAY LOVE", "ACE ONE", "ACE TWO", "ACE FIVE"}},
      {"four before KAY LOVE joins; ACE THREE has a successor", kit::LMQ_CARRIER_SQUAD,
       static_cast<uint16_t>(d0 + 5), {"ACE ONE", "ACE TWO", "ACE FIVE", "ACE SIX"}},
      {"one ace leaves three empty lines", kit::LMSC_SECOND_SQUAD, static_cast<uint16_t>(d0 + 40),
       {"ACE FOUR", "", "", ""}},
      {"no ace", kit::LMSC_RESERVE_SQUAD, static_cast<uint16_t>(d0 + 40), {"", "", "", ""}},
      {"before any posting", kit::LMQ_CARRIER_SQUAD, static_cast<uint16_t>(d0 - 1), {"", "", "", ""}},
  };
  // Four 40-byte texts back to back, a canary after the last.
  StackMark mark;
  const uint16_t block = stk_alloc(SI_ACES * SI_FIELD_BYTES + 2);
  for (int k = 0; k < SI_ACES; ++k)
    ds_wr16(static_cast<uint16_t>(LM_SI_ACES + 2 * k), static_cast<uint16_t>(block + SI_FIELD_BYTES * k));
  const auto canary = static_cast<uint16_t>(block + SI_ACES * SI_FIELD_BYTES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < SI_ACES * SI_FIELD_BYTES; ++k) ds_wr8(static_cast<uint16_t>(block + k), 'x');
    ds_wr16(canary, 0xA55A);
    si_aces_build(c.squadron, c.day);
    std::vector<std::string> got;
    for (int k = 0; k < SI_ACES; ++k) got.push_back(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * k))));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(ds_rd16(canary), 0xA55A);
  }
}

}  // namespace

}  // namespace test_shell_squadinf
