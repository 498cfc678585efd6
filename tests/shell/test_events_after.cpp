// The career's progress after a mission on the shell rig: the squadron
// pick under scripted draws, the exit hook's repair of the career, the
// campaign going on with the same squadron (the days walked with
// catch-up; none for a wounded pilot) or a new one (the card and the map
// shown), and the campaign's end with each of the player's decisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "campaign/campaigns.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/squadrons.h"
#include "core/codeptr.h"
#include "core/mem.h"
#include "dos/lm_main.h"
#include "kit/kit_career_after.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/bigmap.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/decision.h"
#include "shell/events.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"
#include "shell/events_after.h"
#include "shell/roster.h"
#include "shell/screen.h"

namespace test_shell_events_after {

namespace {

constexpr int16_t RESERVE = kit::LMSC_RESERVE_SQUAD, CARRIER = kit::LMQ_CARRIER_SQUAD,
                  SECOND = kit::LMSC_SECOND_SQUAD, GROUNDED = 1;
constexpr uint16_t SENTINEL = 0xBEEF;

struct CareerAfter : ::testing::Test {
  kit::ShellRig rig;
  kit::CareerAfterKit ca{rig};

  static kit::LmPilot slot0() { return kit::roster_now().pilots.at(0); }
  static void range_sentinels() {
    ds_wr16(LM_EV_FIRST, SENTINEL);
    ds_wr16(LM_EV_LAST, SENTINEL);
  }
};

// The first squadron of the campaign with a mission ahead is taken at
// once; each later one replaces it when its draw is not 0. The pilot's
// own grounded squadron is no candidate.
TEST_F(CareerAfter, PickTakesTheFirstCandidateAndEachLaterOneOnADraw) {
  struct Case {
    std::vector<uint16_t> draws;  // for the carrier squadron, then the second
    int16_t want;
  };
  const Case cases[] = {{{0, 0}, RESERVE}, {{1, 0}, CARRIER}, {{0, 1}, SECOND}, {{3, 5}, SECOND}, {{2, 4}, RESERVE}};
  const auto n = static_cast<uint16_t>(ca.day0 + 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.draws[0]) + " " + std::to_string(c.draws[1]));
    ca.pilot(ca.island, GROUNDED, n, n, n, 99, 99);
    campaign_load(2);
    kit::plant_shell_rng_draws(c.draws);
    EXPECT_EQ(career_pick_squadron(ca.island_end), c.want);
    EXPECT_EQ(kit::shell_rng_counter(), 2);
    const kit::LmPilot p = kit::current_pilot();
    EXPECT_EQ(p.squadron, GROUNDED);  // the caller moves the pilot
    EXPECT_EQ(p.next_day, n + 1);
    EXPECT_EQ(p.aircraft, static_cast<int16_t>(squad_aircraft(c.want, p.next_day)));
    EXPECT_EQ(p.station, static_cast<int16_t>(squad_station(c.want, p.next_day)));
    EXPECT_NE(p.aircraft, 99);
    EXPECT_EQ(ds_rd8(LM_EV_SQUADS_OPEN), 1);  // opened on the career's behalf
    squad_close();
    ds_wr8(LM_EV_SQUADS_OPEN, 0);
    campaign_close();
  }
}

TEST_F(CareerAfter, PickWithoutACandidateLeavesThePilot) {
  const auto n = static_cast<uint16_t>(ca.day0 + 12);
  const kit::LmPilot before = ca.pilot(ca.quiet, GROUNDED, n, n, n, 99, 98);
  campaign_load(2);
  kit::plant_shell_rng_draws({1, 1});
  EXPECT_EQ(career_pick_squadron(campaign_end(ca.quiet)), -1);
  EXPECT_EQ(kit::shell_rng_counter(), 0);
  EXPECT_EQ(kit::current_pilot(), before);
  campaign_close();
}

// The exit hook, reached through its registered code pointer as the
// shell's exit calls it.
TEST_F(CareerAfter, ExitHookLeavesTheCareerConsistentAndStores) {
  struct Case {
    const char* what;
    int16_t campaign, squadron;
    uint16_t next_day;
    std::vector<uint16_t> draws;
    int16_t want_campaign, want_squadron;
    bool stored;
  };
  const auto in = static_cast<uint16_t>(ca.day0 + 12), grounded_day = static_cast<uint16_t>(ca.day0 + 55);
  const Case cases[] = {
      {"no campaign: nothing", -1, CARRIER, in, {}, -1, CARRIER, false},
      {"an active squadron keeps the pilot", ca.island, CARRIER, in, {}, ca.island, CARRIER, true},
      {"a grounded squadron is replaced", ca.island, CARRIER, grounded_day, {1}, ca.island, SECOND, true},
      {"no squadron is replaced", ca.island, -1, in, {0, 0}, ca.island, RESERVE, true},
      {"no squadron to take ends the campaign", ca.quiet, -1, in, {}, -1, -1, true},
      {"the campaign's last day passed", ca.island, CARRIER, ca.island_end, {}, -1, CARRIER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ca.pilot(c.campaign, c.squadron, c.next_day, c.next_day, c.next_day, 99, 98);
    kit::plant_shell_rng_draws(c.draws);
    ds_wr8(LM_CA_CAMPAIGN_LOADED, 0xEE);
    ds_wr8(LM_PILOT + PR_NAME, 'Z');  // only a store brings this to the roster
    codeptr_call(codeptr_far(FA_CAREER_EXIT_HOOK));
    const kit::LmPilot p = kit::current_pilot();
    EXPECT_EQ(p.campaign, c.want_campaign);
    EXPECT_EQ(p.squadron, c.want_squadron);
    EXPECT_EQ(slot0().name, c.stored ? "ZCE" : "ACE");
    if (c.stored) {
      EXPECT_EQ(slot0(), p);
    }
    if (c.campaign >= 0) {
      EXPECT_EQ(ds_rd8(LM_CA_CAMPAIGN_LOADED), 0);  // the campaign was not loaded
    }
    if (c.want_squadron >= 0 && c.want_campaign >= 0) {
      squad_open();
      EXPECT_EQ(p.aircraft, static_cast<int16_t>(squad_aircraft(c.want_squadron, p.next_day)));
      EXPECT_EQ(p.station, static_cast<int16_t>(squad_station(c.want_squadron, p.next_day)));
    }
    squad_close();
    campaign_close();
    ds_wr8(LM_EV_SQUADS_OPEN, 0);
  }
}

// The same squadron flies on: the days from the first one not walked to
// the current one are played with catch-up; a wounded pilot gets none.
TEST_F(CareerAfter, SameSquadronWalksTheDaysUnlessWounded) {
  for (const bool wounded : {false, true}) {
    SCOPED_TRACE(wounded ? "wounded" : "fit");
    const auto cur = static_cast<uint16_t>(ca.day0 + 12), from = static_cast<uint16_t>(ca.day0 + 8);
    ca.pilot(ca.island, CARRIER, static_cast<uint16_t>(cur + 2), cur, from);
    kit::CareerAfterKit::result(wounded ? CA_FLAG_WOUNDED : 0, 0);
    range_sentinels();
    ds_wr32(LM_EXIT_HOOK, 0);
    rig.script({});
    EXPECT_EQ(career_after_mission(0), 1);
    EXPECT_EQ(ds_rd16(LM_EV_FIRST), wounded ? SENTINEL : from);
    EXPECT_EQ(ds_rd16(LM_EV_LAST), wounded ? SENTINEL : cur);
    EXPECT_EQ(ds_rd16(LM_EV_DAY_NEXT), wounded ? from : cur + 1);
    EXPECT_EQ(ds_rd32(LM_EXIT_HOOK), 0u);
    EXPECT_EQ(slot0(), kit::current_pilot());
    EXPECT_EQ(kit::current_pilot().squadron, CARRIER);
    EXPECT_EQ(ds_rd8(LM_CAMPAIGN_LOADED), 0);
    EXPECT_EQ(ds_rd8(LM_CA_CAMPAIGN_LOADED), 0);
    EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
    EXPECT_TRUE(rig.sounds.empty());
  }
}

using Samples = std::vector<kit::ShellSample>;

Samples ea_cat(std::initializer_list<Samples> parts) {
  Samples out;
  for (const Samples& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The screens' runs: the hotspot tables installed, in order, each once
// per stretch.
struct CareerAfterScreens : ::testing::Test {
  kit::ShellRig rig;
  kit::CareerAfterKit ca{rig, true};
  std::vector<far_ptr> tables;
  std::vector<uint16_t> screens;

  CareerAfterScreens() {
    rig.set_overrun(400);
    rig.before_sample = [this](size_t) {
      const far_ptr t = ds_rd32(LM_HS_TABLE);
      if (tables.empty() || tables.back() != t) tables.push_back(t);
      const uint16_t sc = ds_rd16(LM_SCR_CURRENT);
      if (screens.empty() || screens.back() != sc) screens.push_back(sc);
    };
  }
  ~CareerAfterScreens() override { rig.before_sample = nullptr; }
  static kit::LmPilot slot0() { return kit::roster_now().pilots.at(0); }
  bool shown(far_ptr table) const { return std::find(tables.begin(), tables.end(), table) != tables.end(); }
};

// A new squadron: the days up to the current one are played without
// catch-up (and with no squadron), then the pilot joins it and sees its
// card and the station map.
TEST_F(CareerAfterScreens, NewSquadronShowsTheCardAndTheMap) {
  const auto day = static_cast<uint16_t>(ca.day0 + 55), from = static_cast<uint16_t>(ca.day0 + 50);
  ca.pilot(ca.island, CARRIER, day, day, from);
  kit::CareerAfterKit::result(0, 0);
  kit::plant_shell_rng_draws({1});
  rig.script(ea_cat({kit::CareerAfterKit::through_box(), Samples(4, kit::idle()), kit::lmsc_click(SI_DONE),
                     Samples(8, kit::idle()), {kit::key_tap(kit::SC_ESC)}, Samples(2, kit::idle())}));
  EXPECT_EQ(career_after_mission(1), 1);
  const kit::LmPilot p = kit::current_pilot();
  EXPECT_EQ(p.squadron, SECOND);
  EXPECT_EQ(p.next_day, day + 1);
  EXPECT_EQ(ds_rd16(LM_EV_FIRST), from);
  EXPECT_EQ(ds_rd16(LM_EV_LAST), p.cur_day);  // the new squadron's schedule's day
  EXPECT_EQ(ds_rd16(LM_EV_DAY_NEXT), from);    // no catch-up
  EXPECT_TRUE(shown(LM_SI_TABLE));
  EXPECT_TRUE(shown(LM_BM_TABLE));
  EXPECT_EQ(slot0(), p);
  EXPECT_EQ(ds_rd32(LM_EXIT_HOOK), 0u);
  EXPECT_EQ(ds_rd8(LM_SQ_OPEN), 0);
  EXPECT_EQ(kit::shell_rng_counter(), 1);
}

// The campaign's end: its box and end text, then the decision. The
// period's events are played unless result word +14 is 1 or the pilot
// was wounded.
TEST_F(CareerAfterScreens, CampaignEndsWithEachDecision) {
  struct Case {
    const char* what;
    int16_t campaign_kind;  // 0 ISLAND WAR, 1 LATE WAR (no later campaign), 2 QUIET WAR (no squadron to move to)
    uint8_t flags;
    int16_t word14;
    int entry;  // the decision's button
    Samples after;  // what follows the decision
    uint8_t status, cset;
    int16_t campaign;
    uint16_t best_added;
    bool events;
  };
  const Samples cancel_set = ea_cat({Samples(4, kit::idle()), kit::CampSelKit::click(kit::CampSelKit::CANCEL_BTN)});
  const Samples cancel_campaign =
      ea_cat({Samples(4, kit::idle()),
              kit::CampSelKit::click({kit::CampSelKit::PROMPT.x + CS_CANCEL_X, kit::CampSelKit::CANCEL_Y,
                                      kit::CampSelKit::CANCEL_W, kit::CampSelKit::CANCEL_H})});
  const Samples first_set_then_cancel =
      ea_cat({Samples(4, kit::idle()), kit::CampSelKit::click(kit::CampSelKit::row(0)),
              kit::CampSelKit::click(kit::CampSelKit::OK_BTN), cancel_campaign});
  // After ISLAND WAR (and QUIET WAR) come LATE WAR and module 0's set
  // (case 1: all three buttons); after LATE WAR only module 0's set (case
  // 3: the end alone).
  const Case cases[] = {
      {"end the career", 1, 0, 0, DEC_ENTRY_END, {}, 1, 2, -1, 1, true},
      {"another set, cancelled: the career ends", 0, 0, 0, DEC_ENTRY_SET, cancel_set, 1, CSET_NONE, -1, 1, true},
      {"another set, module 0's; its campaign cancelled", 0, 0, 0, DEC_ENTRY_SET, first_set_then_cancel, 0, 0, -1, 0,
       true},
      {"another campaign, cancelled", 0, 0, 0, DEC_ENTRY_ANOTHER, cancel_campaign, 0, 2, -1, 0, true},
      {"result word +14 = 1: no events", 0, 0, 1, DEC_ENTRY_ANOTHER, cancel_campaign, 0, 2, -1, 0, false},
      {"wounded: no events", 0, CA_FLAG_WOUNDED, 0, DEC_ENTRY_ANOTHER, cancel_campaign, 0, 2, -1, 0, false},
      {"no squadron to move to: both days go to the end", 2, 0, 0, DEC_ENTRY_ANOTHER, cancel_campaign, 0, 2, -1, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool late = c.campaign_kind == 1, quiet = c.campaign_kind == 2;
    const int16_t campaign = late ? ca.late : quiet ? ca.quiet : ca.island;
    const uint16_t end = late ? ca.late_end : ca.island_end;  // QUIET WAR ends with ISLAND WAR
    const auto from = static_cast<uint16_t>(end - 9);
    // In QUIET WAR the pilot's grounded squadron has no mission ahead
    // twenty days before the end, and none other has.
    const int16_t squadron = quiet ? GROUNDED : CARRIER;
    const auto next = static_cast<uint16_t>(quiet ? end - 20 : end);
    const kit::LmPilot before = ca.pilot(campaign, squadron, next, next, from, 1, 1);
    kit::CareerAfterKit::result(c.flags, c.word14);
    ds_wr16(LM_EV_FIRST, SENTINEL);
    ds_wr16(LM_EV_LAST, SENTINEL);
    const uint16_t best = ds_rd16(LM_BEST_CAREERS_COUNT);
    module_set_active(2);
    const int dec_case = late ? 3 : 1;
    tables.clear();
    screens.clear();
    rig.script(ea_cat({kit::CareerAfterKit::through_box(), Samples(4, kit::idle()),
                       kit::CareerAfterKit::through_end_text(), Samples(4, kit::idle()),
                       kit::DecisionKit::click(dec_case, c.entry), c.after, Samples(4, kit::idle())}));
    EXPECT_EQ(career_after_mission(quiet ? 1 : 0), 0);
    EXPECT_EQ(ds_rd8(LM_DEC_CASE), dec_case);
    EXPECT_NE(std::find(screens.begin(), screens.end(), TB_SCREEN), screens.end());
    EXPECT_TRUE(shown(LM_CS_TABLE));
    EXPECT_TRUE(shown(LM_DEC_TABLE));
    const kit::LmPilot p = kit::current_pilot();
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.cset, c.cset);
    EXPECT_EQ(p.campaign, c.campaign);
    EXPECT_EQ(p.campaigns, before.campaigns + 1);
    EXPECT_EQ(p.squadron, squadron);
    EXPECT_EQ(p.next_day, end);
    EXPECT_EQ(p.cur_day, end);
    EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), best + c.best_added);
    EXPECT_EQ(slot0(), p);
    EXPECT_EQ(ds_rd32(LM_EXIT_HOOK), 0u);
    // No step loads the campaign of a cancelled set or makes it active.
    EXPECT_EQ(ds_rd8(LM_CAMPAIGN_LOADED), 0);
    EXPECT_EQ(module_active(), c.cset == CSET_NONE ? 2 : c.cset);
    EXPECT_EQ(shown(LM_CSET_TABLE), c.entry == DEC_ENTRY_SET);
    if (late) {
      // LATE WAR is the set's last: the days to the set's end are played.
      EXPECT_NE(ds_rd16(LM_EV_LAST), end);
      EXPECT_NE(ds_rd16(LM_EV_LAST), SENTINEL);
    } else {
      EXPECT_EQ(ds_rd16(LM_EV_FIRST), c.events ? from : SENTINEL);
      EXPECT_EQ(ds_rd16(LM_EV_LAST), c.events ? end : SENTINEL);
    }
  }
}

// The squadron's day: a move to a station of another name brings the
// news (music 1010, the move's box, the map) and keeps the new name; a
// new station number under the kept name is taken quietly; on a day the
// squadron does not fly nothing changes. (Squadron 0 moves from Field to
// Flattop on day 200, is grounded from 180 to 250, flies aircraft 8.)
TEST_F(CareerAfterScreens, SquadronDayBringsTheNewsOfAMove) {
  struct Case {
    const char* what;
    uint16_t day;
    std::string kept;
    int16_t want_station;
    bool news;
  };
  const Case cases[] = {
      {"a move", 250, "Field", 1, true},
      {"the same name", 250, "Flattop", 1, false},
      {"grounded", 210, "Field", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ca.pilot(ca.island, 0, c.day, c.day, c.day, 8, 0);
    const uint16_t kept = rig.str(c.kept + std::string(CA_STATION_NAME_BYTES - c.kept.size() - 1, '\0'));
    ds_wr16(LM_CA_STATION_NAME, kept);
    ds_wr8(LM_EV_MUSIC_STOPPED, 0);
    rig.sounds.clear();
    tables.clear();
    screens.clear();
    rig.script(c.news ? ea_cat({kit::CareerAfterKit::through_box(), Samples(8, kit::idle()),
                                {kit::key_tap(kit::SC_ESC)}, Samples(2, kit::idle())})
                      : Samples{});
    career_squadron_day();
    EXPECT_EQ(kit::current_pilot().station, c.want_station);
    EXPECT_EQ(kit::current_pilot().aircraft, 8);
    EXPECT_EQ(kit::far_cstr(make_far(cur_dgroup, kept)), c.news ? "Flattop" : c.kept);
    const std::vector<std::string> news_sounds = {"stop 0", "play 1010"};
    EXPECT_EQ(rig.sounds, c.news ? news_sounds : std::vector<std::string>());
    EXPECT_EQ(ds_rd8(LM_EV_MUSIC_STOPPED), c.news ? 1 : 0);
    EXPECT_EQ(std::find(screens.begin(), screens.end(), TB_SCREEN) != screens.end(), c.news);
    EXPECT_EQ(shown(LM_BM_TABLE), c.news);
    squad_close();
    ds_wr8(LM_EV_SQUADS_OPEN, 0);
  }
}

// The catch-up walks the squadron's days: the move found on the first day
// is told once (the kept name is the station the pilot came back to), the
// later days at the same station say nothing.
TEST_F(CareerAfterScreens, CatchUpTellsAMoveOnce) {
  const auto cur = static_cast<uint16_t>(ca.day0 + 12), from = static_cast<uint16_t>(ca.day0 + 8);
  ca.pilot(ca.island, 0, static_cast<uint16_t>(cur + 2), cur, from, 8, 0);
  kit::CareerAfterKit::result(0, 0);
  rig.sounds.clear();
  rig.script(ea_cat({kit::CareerAfterKit::through_box(), Samples(8, kit::idle()), {kit::key_tap(kit::SC_ESC)},
                     Samples(2, kit::idle())}));
  EXPECT_EQ(career_after_mission(0), 1);
  EXPECT_EQ(kit::current_pilot().station, 1);
  EXPECT_EQ(rig.sounds, (std::vector<std::string>{"stop 0", "play 1010"}));
  EXPECT_EQ(ds_rd16(LM_EV_DAY_NEXT), cur + 1);
  EXPECT_TRUE(shown(LM_BM_TABLE));
  EXPECT_EQ(slot0(), kit::current_pilot());
}

}  // namespace

}  // namespace test_shell_events_after
