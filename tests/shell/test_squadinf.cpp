// The squadron card on the mini campaign: the choosing list (squadrons of
// the campaign and the pilot's service with a mission day, the unused
// entries, the stop when none qualifies), the showing list of the pilot's
// own squadron, and the ace lines (five qualifying aces show the first
// four in id order; fewer leave empty lines; successors, other squadrons
// and inactive aces are left out).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "campaign/aces.h"
#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "campaign/aircraft.h"
#include "campaign/stations.h"
#include "shell/alert.h"
#include "shell/textbox.h"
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
  // of the other service; squadrons of the module outside the campaign are
  // not listed.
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
  struct Case {
    const char* what;
    uint8_t service;
    uint16_t start, end;  // 0: the campaign's
  };
  const Case cases[] = {
      {"no squadron of the service", 5, 0, 0},
      {"no mission day inside the days", static_cast<uint8_t>(kit::LMC_SERVICE_B), 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    choosing(c.service);
    if (c.start != 0) {
      ds_wr16(LM_SI_START, c.start);
      ds_wr16(LM_SI_END, c.end);
    }
    EXPECT_EQ(kit::lm_stop_text([] { si_list_build(SI_MODE_CHOOSE); }),
              "squadinf: assertion at line 649 (the module name is not ported)");
  }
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

// ---- The card on the shell rig --------------------------------------------------------------

struct SquadCardScreen : SquadCard {
  kit::TextBoxKit tb{rig};
  // The texts of the card as each pump sees them (a change recorded once).
  std::vector<std::vector<std::string>> seen;
  std::vector<std::string> boxes;

  void SetUp() override {
    // The screens first: their table is read under module 0's name.
    kit::lmsc_card(tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                   "A WORD ON THE SQUADRON");
    SquadCard::SetUp();
    air_open();
    station_open();
    ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
    ds_wr8(pilot(PR_SIDE), 1);
    ds_wr16(LM_TB_WAIT, 2);
    rig.before_sample = [this](size_t) {
      if (ds_rd16(LM_TB_BODY) != 0) {
        const std::string b = rig.prog().str_at(ds_rd16(LM_TB_BODY));
        if (boxes.empty() || boxes.back() != b) boxes.push_back(b);
      }
      if (ds_rd8(LM_SI_BUILT) == 0xFF) return;
      std::vector<std::string> t;
      for (uint16_t cell : {LM_SI_NAME, LM_SI_NAME2, LM_SI_ROLE, LM_SI_SERVICE, LM_SI_AIRCRAFT, LM_SI_STATION,
                            LM_SI_QUALITY})
        t.push_back(rig.prog().str_at(ds_rd16(cell)));
      for (int k = 0; k < SI_ACES; ++k) t.push_back(rig.prog().str_at(ds_rd16(static_cast<uint16_t>(LM_SI_ACES + 2 * k))));
      if (seen.empty() || seen.back() != t) seen.push_back(t);
    };
  }
  void script(const std::vector<int>& buttons, bool esc = false) {
    std::vector<kit::ShellSample> s = {kit::idle(), kit::idle(), kit::idle()};
    for (int b : buttons)
      for (const kit::ShellSample& c : kit::lmsc_click(b)) s.push_back(c);
    if (esc) s.push_back(kit::key_tap(kit::SC_ESC));
    rig.script(s);
  }
};

TEST_F(SquadCardScreen, ShowingHidesTheChoosingButtonsAndAnswersOnlyDone) {
  const uint16_t d0 = kit::lmq_carrier_day0();
  ds_wr8(pilot(PR_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMQ_CARRIER_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), static_cast<uint16_t>(d0 + 40));
  ds_wr16(pilot(PR_NEXT_DAY), 777);
  // Clicks on previous, next, cancel and choose change nothing.
  script({SI_PREV, SI_NEXT, SI_CANCEL, SI_CHOOSE, SI_DONE});
  const uint16_t sp = dg_sp;
  EXPECT_EQ(squadinf(SI_MODE_SHOW), 1);
  EXPECT_EQ(dg_sp, sp);
  EXPECT_EQ(rig.script_left(), 0u);
  ASSERT_EQ(seen.size(), 1u) << "the card is built once";
  const std::vector<std::string> want = {"CARRIER AIR GROUP", "CAG", "FIGHTERS SQUADRON", "NAVY AIR",
                                         kit::lma_aircraft()[0][1].name, kit::lms_stations()[0][1].name, "elite",
                                         "KAY LOVE", "ACE ONE", "ACE TWO", "ACE FIVE"};
  EXPECT_EQ(seen[0], want);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), kit::LMQ_CARRIER_SQUAD);
  EXPECT_EQ(ds_rd16(pilot(PR_NEXT_DAY)), 777);
  EXPECT_EQ(ds_rd32(LM_SI_LIST), 0u);
}

TEST_F(SquadCardScreen, ShowingWithTheMessageShowsItsBoxFirst) {
  ds_wr8(pilot(PR_SERVICE), static_cast<uint8_t>(kit::LMC_SERVICE_B));
  ds_wr16(pilot(PR_SQUADRON), static_cast<uint16_t>(kit::LMSC_SECOND_SQUAD));
  ds_wr16(pilot(PR_CUR_DAY), static_cast<uint16_t>(kit::lmq_carrier_day0() + 40));
  // The box waits its two ticks first.
  std::vector<kit::ShellSample> s(10, kit::idle());
  for (const kit::ShellSample& c : kit::lmsc_click(SI_DONE)) s.push_back(c);
  rig.script(s);
  EXPECT_EQ(squadinf(SI_MODE_SHOW_MSG), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"A WORD ON THE SQUADRON"});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back()[0], "SECOND GROUP");
  EXPECT_EQ(std::vector<std::string>(seen.back().begin() + 7, seen.back().end()),
            (std::vector<std::string>{"ACE FOUR", "", "", ""}));
}

TEST_F(SquadCardScreen, ChoosingPagesWithWrapAndTheChoiceBecomesThePilots) {
  choosing(kit::LMC_SERVICE_B);
  script({SI_PREV, SI_NEXT, SI_NEXT, SI_CHOOSE});
  EXPECT_EQ(squadinf(SI_MODE_CHOOSE), 1);
  std::vector<std::string> names;
  for (const auto& t : seen)
    if (names.empty() || names.back() != t[0]) names.push_back(t[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"CARRIER AIR GROUP", "SECOND GROUP", "CARRIER AIR GROUP", "SECOND GROUP"}));
  EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), kit::LMSC_SECOND_SQUAD);
  const uint16_t day = ds_rd16(pilot(PR_NEXT_DAY));
  EXPECT_GE(day, static_cast<uint16_t>(kit::lmq_carrier_day0() + 5));
  EXPECT_EQ(ds_rd16(pilot(PR_AIRCRAFT)), squad_aircraft(kit::LMSC_SECOND_SQUAD, day));
  EXPECT_EQ(ds_rd16(pilot(PR_STATION)), squad_station(kit::LMSC_SECOND_SQUAD, day));
  EXPECT_EQ(ds_rd16(pilot(PR_AIRCRAFT)), 1);
  EXPECT_EQ(ds_rd16(pilot(PR_STATION)), 1);
}

TEST_F(SquadCardScreen, ChoosingCancelledByButtonOrEscLeavesThePilot) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "cancel");
    choosing(kit::LMC_SERVICE_B);
    ds_wr16(pilot(PR_SQUADRON), 0xFFFF);
    ds_wr16(pilot(PR_NEXT_DAY), 555);
    if (esc) {
      script({}, true);
    } else {
      script({SI_NEXT, SI_CANCEL});
    }
    EXPECT_EQ(squadinf(SI_MODE_CHOOSE), 0);
    EXPECT_EQ(ds_rd16(pilot(PR_SQUADRON)), 0xFFFF);
    EXPECT_EQ(ds_rd16(pilot(PR_NEXT_DAY)), 555);
  }
}

TEST_F(SquadCardScreen, TheCardsCallbacksAreRegistered) {
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_SI_FRAME)), &codeptr_thunk<si_frame>);
  EXPECT_EQ(codeptr_lookup(codeptr_far(FA_SI_DRAW_ACES)), &codeptr_thunk<si_draw_aces>);
}

}  // namespace

}  // namespace test_shell_squadinf
