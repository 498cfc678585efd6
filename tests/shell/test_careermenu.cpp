// The career menu on the shell rig: the refusals of its frame callback
// (continue without a pilot who can go on, best careers with an empty
// list) and the choices that stand, Esc and the back button returning to
// the caller with the choice at 4, and start-up's links; continuing a
// career: a pilot without a campaign goes through the campaign selection
// (cancelled: the menu again), and leaving the flight deck returns to the
// caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/campsel.h"
#include "shell/careermenu.h"
#include "shell/dialogs.h"
#include "shell/fltdeck.h"
#include "shell/menu.h"
#include "shell/once.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace test_shell_careermenu {

namespace {

struct CareerMenu : ::testing::Test {
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::RequesterKit req{rig, menu.look};
  kit::CareerMenuKit cm{rig};

  CareerMenu() {
    career_init();
    rig.script({});
    screen_show(CM_SCREEN, CM_STRINGS_BYTES, 1);
    hs_set_table(LM_CM_TABLE, CM_ENTRIES);
    hs_draw_all();
  }
  // Samples that close the requester of the message (message 7 of the
  // requester kit has two lines, the others one).
  static std::vector<kit::ShellSample> close_requester(int16_t msg) {
    const auto l = kit::RequesterKit::layout(kit::RequesterKit::Form::Ok, msg == kit::RequesterKit::MSG_TWO_LINES ? 16 : 8);
    return kit::RequesterKit::click(l.btn[0]);
  }
  // A roster of pilots with these status bytes.
  static void roster(const std::vector<uint8_t>& status) {
    ds_wr16(LM_ROSTER_COUNT, static_cast<uint16_t>(status.size()));
    for (size_t i = 0; i < status.size(); ++i)
      far_wr8(far_add(LM_ROSTER, static_cast<uint32_t>(PILOT_REC_BYTES * i + PR_STATUS)), status[i]);
  }
};

TEST(CareerMenuModule, DialogsInitSetsUpTheMenusLinks) {
  EXPECT_EQ(shell_once_inits_get().career_init, &career_init);
}

// The frame callback after a press: a refused choice shows its requester
// (message 6 or 7, label 8), clears the result and puts the choice back to
// 4; an accepted one leaves both.
TEST_F(CareerMenu, RefusalsOfContinueAndBestCareers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> status;  // the roster's pilots
    uint8_t latest;               // module_latest
    uint16_t best;                // best careers
    uint16_t choice;
    int16_t msg;  // -1: accepted
  };
  const Case cases[] = {
      {"one active pilot among the dead", {3, 0, 1}, 0, 0, CM_CONTINUE, -1},
      {"all inactive, no module", {3, 1, 2}, 0, 0, CM_CONTINUE, CM_MSG_NO_PILOT},
      {"all inactive, a module installed", {3, 1}, 2, 0, CM_CONTINUE, -1},
      {"empty roster, a module installed", {}, 2, 0, CM_CONTINUE, CM_MSG_NO_PILOT},
      {"an active pilot past the count is not counted", {}, 0, 0, CM_CONTINUE, CM_MSG_NO_PILOT},
      {"no best careers", {0}, 0, 0, CM_BEST, CM_MSG_NO_BEST},
      {"one best career", {0}, 0, 1, CM_BEST, -1},
      {"new career is never refused", {}, 0, 0, CM_NEW, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roster(c.status);
    if (c.status.empty()) far_wr8(far_add(LM_ROSTER, PR_STATUS), 0);  // slot 0 active, but no pilot
    ds_wr8(LM_LATEST_MODULE, c.latest);
    ds_wr16(LM_BEST_CAREERS_COUNT, c.best);
    ds_wr16(LM_REQ_MSG, 0xFFFF);
    ds_wr16(LM_CM_CHOICE, c.choice);
    menu_set_result(1);
    rig.script(c.msg < 0 ? std::vector<kit::ShellSample>{} : close_requester(c.msg));
    career_frame();
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(LM_REQ_MSG)), c.msg);
    EXPECT_EQ(ds_rd16(LM_CM_CHOICE), c.msg < 0 ? c.choice : CM_BACK);
    EXPECT_EQ(menu_get_result(), c.msg < 0 ? 1u : 0u);
  }
}

// The whole menu: a refused press keeps the menu up; then Esc, or the back
// button, returns to the caller with the choice at 4, the music untouched.
TEST_F(CareerMenu, ARefusedChoiceKeepsTheMenuAndEscOrBackReturns) {
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "back button");
    rig.sounds.clear();
    roster({3});
    ds_wr8(LM_LATEST_MODULE, 0);
    ds_wr16(LM_BEST_CAREERS_COUNT, 0);
    ds_wr16(LM_REQ_MSG, 0xFFFF);
    std::vector<kit::ShellSample> s = {kit::idle()};
    for (const kit::ShellSample& k : kit::CareerMenuKit::click(CM_BEST)) s.push_back(k);
    for (const kit::ShellSample& k : close_requester(CM_MSG_NO_BEST)) s.push_back(k);
    s.push_back(kit::idle());
    size_t menu_again = s.size();
    if (esc) {
      s.push_back(kit::key_tap(kit::SC_ESC));
    } else {
      for (const kit::ShellSample& k : kit::CareerMenuKit::click(CM_BACK)) s.push_back(k);
    }
    s.push_back(kit::idle());
    far_ptr table_then = 0;
    rig.before_sample = [&](size_t i) {
      if (i == menu_again) table_then = ds_rd32(LM_HS_TABLE);
    };
    rig.script(s);
    career_menu_run();
    rig.before_sample = nullptr;
    EXPECT_EQ(ds_rd16(LM_REQ_MSG), static_cast<uint16_t>(CM_MSG_NO_BEST));
    EXPECT_EQ(table_then, LM_CM_TABLE);
    EXPECT_EQ(ds_rd16(LM_CM_CHOICE), CM_BACK);
    for (const std::string& snd : rig.sounds) EXPECT_EQ(snd.find("10"), std::string::npos) << snd;
  }
}

// Continuing a career on the roster's and the campaign selection's kits
// (the selection's screen table of 62 screens standing for the roster's),
// the menu and a flight deck for service B in module 2. The screens
// passed through are logged by their hotspot tables as they come up; each
// is answered as it opens.
struct CareerMenuContinue : ::testing::Test {
  kit::ShellRig rig;
  kit::RosterScreenKit roster{rig};
  kit::CampSelKit cs{rig, 62};
  kit::CareerMenuKit cm{rig};
  std::vector<std::string> seen;

  CareerMenuContinue() {
    cs.install();
    career_init();
    kit::plant_roster_module_text();
    kit::plant_flight_deck(rig, 2, kit::LMC_SERVICE_B, 60);
    rig.set_overrun(400);
  }
  // The roster's only pilot: service B of module 2's set, in its campaign
  // with the carrier squadron, or without a campaign.
  kit::LmPilot plant(bool with_campaign) {
    kit::LmRoster r = kit::roster_of({{"ANN", {1}}});
    kit::LmPilot& p = r.pilots[0];
    p.service = kit::LMC_SERVICE_B;
    p.side = 0;
    p.cset = 2;
    p.squadron = kit::LMQ_CARRIER_SQUAD;
    p.aircraft = 1;
    p.station = 1;
    p.next_day = p.cur_day = kit::lmq_carrier_day0();
    campaign_load(2);
    p.campaign = with_campaign ? campaign_first() : -1;
    campaign_close();
    kit::put_roster(rig.dir(), r);
    return p;
  }
  // Runs the menu: continue, the pilot picked, then `on_selection` in the
  // campaign selection, Esc in the menu and in the deck.
  void run(const std::vector<kit::ShellSample>& on_selection) {
    seen.clear();
    rig.script({kit::idle()});
    rig.before_sample = [this, on_selection](size_t) {
      const far_ptr t = ds_rd32(LM_HS_TABLE);
      std::string what = t == LM_CM_TABLE   ? "menu"
                         : t == LM_RO_TABLE ? "roster"
                         : t == LM_CS_TABLE ? "selection"
                         : t == LM_FD_TABLE ? "deck"
                                            : "";
      if (what.empty() || (!seen.empty() && seen.back() == what)) return;
      seen.push_back(what);
      std::vector<kit::ShellSample> more(3, kit::idle());
      if (what == "menu" && seen.size() == 1) {
        for (const kit::ShellSample& k : kit::CareerMenuKit::click(CM_CONTINUE)) more.push_back(k);
      } else if (what == "roster") {
        for (const kit::ShellSample& k : kit::RosterScreenKit::click(kit::RosterScreenKit::row(0))) more.push_back(k);
        for (const kit::ShellSample& k : kit::RosterScreenKit::click(kit::RosterScreenKit::button(RO_SELECT, true)))
          more.push_back(k);
      } else if (what == "selection") {
        more.insert(more.end(), on_selection.begin(), on_selection.end());
      } else {
        more.push_back(kit::key_tap(kit::SC_ESC));
      }
      for (const kit::ShellSample& k : more) rig.script_add(k);
    };
    career_menu_run();
    rig.before_sample = nullptr;
  }
  std::vector<std::string> music() const {
    std::vector<std::string> out;
    for (const std::string& s : rig.sounds)
      if (s.find(" 10") != std::string::npos) out.push_back(s);
    return out;
  }
};

TEST_F(CareerMenuContinue, APilotWithoutACampaignChoosesOneAndACancelBringsTheMenuBack) {
  plant(false);
  const kit::ShellRect cancel{kit::CampSelKit::PROMPT.x + CS_CANCEL_X, kit::CampSelKit::CANCEL_Y,
                              kit::CampSelKit::CANCEL_W, kit::CampSelKit::CANCEL_H};
  run(kit::CampSelKit::click(cancel));
  EXPECT_EQ(seen, (std::vector<std::string>{"menu", "roster", "selection", "menu"}));
  EXPECT_TRUE(music().empty());
  EXPECT_EQ(ds_rd16(LM_CM_CHOICE), CM_BACK);
}

TEST_F(CareerMenuContinue, LeavingTheFlightDeckReturnsToTheCallerWithTheShellsMusic) {
  plant(true);
  run({});
  EXPECT_EQ(seen, (std::vector<std::string>{"menu", "roster", "deck"}));
  EXPECT_EQ(music(), (std::vector<std::string>{"stop 1002", "play 1010", "play 1002", "stop 1010", "play 1002"}));
  EXPECT_EQ(ds_rd8(LM_CM_FLY_FLAG), 0);
}

}  // namespace

}  // namespace test_shell_careermenu
