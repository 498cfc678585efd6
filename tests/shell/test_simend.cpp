// The return from a flight: the notes a flight earns (killed, captured,
// wounded, inquiries, the two medal passes, a promotion by more than one
// rank), the mission-success masks, and sim_end on the shell rig with the
// kit's hand-off and result files: what it does to the pilot and the
// order in which the notes, the debriefing and the career menu appear.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaigns.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "kit/kit_campsel.h"
#include "kit/kit_career_after.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_debrief.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_roster.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "shell/alert.h"
#include "shell/campsel.h"
#include "shell/careermenu.h"
#include "shell/decision.h"
#include "shell/fltdeck.h"
#include "shell/missdebr.h"
#include "shell/postmsg.h"
#include "shell/screen.h"
#include "shell/simend.h"
#include "shell/textbox.h"

namespace test_shell_simend {

namespace {

using Samples = std::vector<kit::ShellSample>;
using Note = std::pair<int, std::string>;  // kind, text

// The shell's places the tests read, as the kit knows them.
constexpr uint16_t SET_MEDAL_AT = 0x0500, SET_RANK_AT = 0x0501, SET_GUARD_AT = 0x051E, SET_SEED_AT = 0x42C1,
                   SET_DAY_STEP_AT = 0x4304, SET_HAND_AT = 0x4B86, SET_RES_AT = 0x4227, SET_AW_TEXT_AT = 0x45B8;
constexpr uint16_t SET_EXIT_HOOK_AT = 0x1BE6, SET_IN_DECK_AT = 0x4356;
constexpr int SET_SCREEN_BOX = 56, SET_SCREEN_DEBRIEF = 22, SET_SCREEN_CEREMONY = 53, SET_SCREEN_MENU = 45,
              SET_SCREEN_DECK = 60;

// Every type's byte has its own bits; type 8's two bytes differ.
constexpr std::array<uint8_t, 12> SET_MASKS = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x08, 0x02, 0x04};

// The shell rig with every screen sim_end shows: the campaign selection's
// kit (its screen table of 62 screens and the mini campaign of modules 0
// and 2), the text boxes, the ceremony, the debriefing, the career menu,
// and the kit's notes, medals, ranks and masks.
struct SimEnd : ::testing::Test {
  kit::ShellRig rig;
  kit::CampSelKit cs{rig, 62};
  kit::TextBoxKit tb{rig};
  kit::NewPilotKit np{rig, cs.look};
  kit::DebriefKit debrief{rig};
  kit::CareerMenuKit cm{rig};
  int16_t campaign = -1;
  std::vector<std::string> shown;  // what appeared, in order

  SimEnd() {
    cs.install();
    kit::plant_lm_data_file_names(rig.dir());
    kit::plant_sim_end_data(rig.lm(), SET_MASKS);
    rig.dir().write("SCD/S56.SCD", kit::lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
    ds_wr16(LM_TB_WAIT, 2);
    // A full best-missions list that no flight here enters.
    std::vector<kit::LmBestMission> best;
    for (int k = 0; k < 10; ++k) {
      best.push_back(kit::sample_best_mission(k));
      best.back().key = 30000 - k;
    }
    kit::put_best_missions_in_mem(best);
    kit::put_best_careers_in_mem({});
    campaign_load(2);
    campaign = campaign_first();
    campaign_close();
    rig.set_overrun(600);
    // The flight deck: service B's row on screen 60 in module 2's table.
    kit::plant_flight_deck(rig, 2, kit::LMC_SERVICE_B, SET_SCREEN_DECK);
  }

  // A pilot of service B in the module-2 campaign with the carrier
  // squadron's schedule started on its first day.
  kit::LmPilot career_pilot(int8_t slot) const {
    return kit::sek_carrier_career_pilot(slot, campaign, static_cast<uint8_t>(kit::LMC_SERVICE_B), 0);
  }

  // A roster of ANN and the pilot in slot 1; the pilot is current too (the
  // shell's saved data holds him).
  kit::LmPilot roster_with(kit::LmPilot p) {
    kit::LmRoster r = kit::roster_of({{"ANN", {1}}, {"HERO", {2, 3}}});
    p.slot = 1;
    p.event_off = r.pilots[1].event_off;
    p.event_count = r.pilots[1].event_count;
    r.pilots[1] = p;
    kit::put_roster(rig.dir(), r);
    kit::put_current_pilot(p);
    return p;
  }

  // The flight's files, and the hand-off record in memory as the shell's
  // saved data holds it from before the flight.
  void flight(const kit::LmSimIn& hand, const kit::LmResult& res) {
    kit::put_flight_files(rig.dir(), hand, res);
    const kit::Bytes b = kit::sim_in_bytes(hand);
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(SET_HAND_AT + i), b[i]);
  }

  // Runs sim_end, answering each screen as it opens (the debriefing's
  // continue, Esc in the career menu) and logging what appears: "box:"
  // and the text box's body, "ceremony:" and its text, "debrief", "menu".
  void run() {
    shown.clear();
    rig.script({kit::idle()});
    rig.before_sample = [this](size_t) {
      const auto screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
      std::string what;
      if (screen == SET_SCREEN_BOX && ds_rd16(LM_TB_BODY) != 0)
        what = "box:" + rig.prog().str_at(ds_rd16(LM_TB_BODY));
      else if (screen == SET_SCREEN_CEREMONY)
        what = "ceremony:" + kit::far_cstr(ds_rd32(SET_AW_TEXT_AT));
      else if (screen == SET_SCREEN_DEBRIEF)
        what = "debrief";
      else if (screen == SET_SCREEN_MENU)
        what = "menu";
      else if (screen == SET_SCREEN_DECK && ds_rd8(SET_IN_DECK_AT) != 0)
        what = "deck";
      if (what.empty() || (!shown.empty() && shown.back() == what)) return;
      shown.push_back(what);
      Samples more = {kit::idle(), kit::idle()};
      if (what == "debrief") more = kit::DebriefKit::click_continue();
      if (what == "menu" || what == "deck") more = {kit::idle(), kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()};
      for (const kit::ShellSample& s : more) rig.script_add(s);
    };
    sim_end();
    rig.before_sample = nullptr;
  }
};

// The shell's main routine reaches sim_end through its services table.
TEST(SimEndModule, TheShellsMainRoutineReachesIt) {
  const shell_services t = shell_services_set({});
  shell_services_set(t);
  EXPECT_EQ(t.sim_end, &sim_end);
}

// ---- The notes ---------------------------------------------------------------------------

// msg_next's notes for the flight in the hand-off and result records and
// the current pilot, as (kind, text) until it returns 0.
std::vector<Note> set_notes() {
  std::vector<Note> out;
  for (uint16_t n = msg_next(); n != 0; n = msg_next()) {
    const far_ptr text = ds_rd32(static_cast<uint16_t>(n + 1));
    out.emplace_back(ds_rd8(n), text == 0 ? "(none)" : kit::far_cstr(text));
  }
  return out;
}

TEST_F(SimEnd, NotesOfAFlightByItsFlagsMedalsAndRanks) {
  struct Case {
    const char* what;
    uint8_t kind;   // hand-off kind
    uint8_t flags;  // result +2
    uint8_t service = kit::LMC_SERVICE_B;
    uint8_t inquiries = 0;                  // the pilot's, after the flight
    std::array<int16_t, 3> perf = {};       // the pilot's +107, +109, +111
    int16_t total = 0;                      // +62
    std::array<uint8_t, 4> held = {};       // medals held
    std::array<int16_t, 3> mission = {};    // result +22, +16, +20
    int16_t points = 0;                     // +105
    std::vector<Note> notes;
    int medal = -2;  // DS:0500h afterwards (-2: untouched)
    int rank = -2;   // DS:0501h afterwards
  };
  const auto n = [](int kind, int text) { return Note{kind, kit::sek_note(text)}; };
  const Case cases[] = {
      {"killed outside a career", 0, 0x01, 3, 0, {30, 0, 0}, 0, {}, {}, 0, {n(1, 0)}},
      {"killed, performance 4", 1, 0x01, 3, 0, {4, 0, 0}, 50, {}, {}, 500, {n(1, 1)}},
      {"killed, performance 5", 1, 0x01, 3, 0, {4, 1, 2}, 0, {}, {}, 0, {n(1, 2)}},
      {"killed, performance 30: 10 + (21 + 20) / 2", 1, 0x05, 3, 0, {10, 21, 20}, 0, {}, {}, 0, {n(1, 3)}},
      {"killed, performance -7 truncates towards zero", 1, 0x01, 3, 0, {-6, -3, 0}, 0, {}, {}, 0, {n(1, 1)}},
      {"captured, performance 29: no medal or promotion", 1, 0x02 | 0x04, 3, 0, {29, 0, 0}, 50, {}, {}, 500,
       {n(2, 5)}},
      {"captured, performance 30", 1, 0x02, 3, 0, {30, 0, 0}, 0, {}, {}, 0, {n(2, 6)}},
      {"wounded: the wound medal", 1, 0x04, 3, 0, {}, 50, {}, {}, 0, {n(3, 7), n(5, 12)}, 0, -1},
      {"wounded, holding it: the career total's medal", 1, 0x04, 3, 0, {}, 5, {1, 0, 0, 0}, {}, 0,
       {n(3, 7), n(5, 14)}, 2, -1},
      {"not wounded: no wound medal", 1, 0x00, 3, 0, {}, 0, {}, {}, 0, {}, -1, -1},
      {"the medal limited to service A: not for B", 1, 0x00, 3, 0, {}, 4, {}, {}, 0, {}, -1, -1},
      // (Rank 0 is service B's: service A's only rank lies above it.)
      {"the medal limited to service A: for A", 1, 0x00, 0, 0, {}, 1, {}, {}, 0, {n(5, 13), n(6, 32)}, 1, 3},
      {"one mission's aircraft", 1, 0x00, 3, 0, {}, 0, {}, {2, 0, 0}, 0, {n(5, 15)}, 3, -1},
      {"one mission's ships", 1, 0x00, 3, 0, {}, 0, {}, {0, 0, 1}, 0, {n(5, 15)}, 3, -1},
      {"below every threshold", 1, 0x00, 3, 0, {}, 0, {}, {1, 2, 0}, 0, {}, -1, -1},
      {"the first pass wins over the second", 1, 0x00, 3, 0, {}, 5, {}, {2, 0, 0}, 0, {n(5, 14)}, 2, -1},
      {"first inquiry, a medal", 1, 0x10, 3, 1, {}, 5, {}, {}, 0, {n(4, 9), n(5, 14)}, 2, -1},
      {"third inquiry: no medal step", 1, 0x20, 3, 3, {}, 50, {}, {}, 500, {n(4, 11)}},
      {"wounded at the third inquiry", 1, 0x44, 3, 3, {}, 50, {}, {}, 500, {n(3, 7), n(4, 11)}},
      {"inquiry outside a career", 0, 0x40, 3, 2, {}, 50, {}, {}, 500, {n(4, 8)}},
      {"two ranks at once: one note", 1, 0x00, 3, 0, {}, 0, {}, {}, 260, {n(6, 32)}, -1, 2},
      {"one rank", 1, 0x00, 3, 0, {}, 0, {}, {}, 100, {n(6, 32)}, -1, 1},
      {"a medal and a rank", 1, 0x04, 3, 0, {}, 0, {}, {}, 120, {n(3, 7), n(5, 12), n(6, 32)}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::LmPilot p = career_pilot(1);
    p.service = c.service;
    p.inquiries = c.inquiries;
    p.own_planes = c.perf[0];
    p.own_ships = c.perf[1];
    p.own_targets = c.perf[2];
    p.destroyed = c.total;
    for (size_t i = 0; i < 4; ++i) p.medals[i] = c.held[i];
    p.promotion = c.points;
    kit::put_current_pilot(p);
    ds_wr8(static_cast<uint16_t>(SET_HAND_AT + 1), c.kind);
    kit::LmResult r;
    r.flags = c.flags;
    r.own[3] = c.mission[0];
    r.own[0] = c.mission[1];
    r.own[2] = c.mission[2];
    const kit::Bytes res = kit::result_bytes(r);
    for (size_t i = 0; i < res.size(); ++i) ds_wr8(static_cast<uint16_t>(SET_RES_AT + i), res[i]);
    ds_wr8(SET_MEDAL_AT, 0xA5);
    ds_wr8(SET_RANK_AT, 0xA5);
    EXPECT_EQ(set_notes(), c.notes);
    const kit::LmPilot after = kit::current_pilot();
    const int medal = c.medal == -2 ? static_cast<int8_t>(0xA5) : c.medal;
    const int rank = c.rank == -2 ? static_cast<int8_t>(0xA5) : c.rank;
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(SET_MEDAL_AT)), medal);
    EXPECT_EQ(static_cast<int8_t>(ds_rd8(SET_RANK_AT)), rank);
    std::array<uint8_t, 20> medals = p.medals;
    if (medal >= 0) medals[static_cast<size_t>(medal)] = 1;
    EXPECT_EQ(after.medals, medals);
    EXPECT_EQ(after.rank, rank >= 0 ? rank : p.rank);
    EXPECT_EQ(ds_rd16(0x0502), 0);  // the queue is gone
  }
}

// The career fields of a pilot, for readable comparisons.
std::string set_career(const kit::LmPilot& p) {
  std::string m;
  for (uint8_t x : p.medals) m += static_cast<char>('0' + x);
  return p.name + " slot " + std::to_string(p.slot) + " rank " + std::to_string(p.rank) + " status " +
         std::to_string(p.status) + " days " + std::to_string(p.next_day) + "/" + std::to_string(p.cur_day) +
         " sched " + std::to_string(p.sched_state) + " missions " + std::to_string(p.missions) + "/" +
         std::to_string(p.successes) + " inquiries " + std::to_string(p.inquiries) + " own " +
         std::to_string(p.own_planes) + "," + std::to_string(p.own_ships) + "," + std::to_string(p.own_targets) +
         " total " + std::to_string(p.destroyed) + " side " + std::to_string(p.side_planes) + "," +
         std::to_string(p.side_ships) + "," + std::to_string(p.side_targets) + " score " + std::to_string(p.score) +
         " points " + std::to_string(p.promotion) + " medals " + m + " events " + std::to_string(p.event_off) + "+" +
         std::to_string(p.event_count) + " squadron " + std::to_string(p.squadron) + " campaign " +
         std::to_string(p.campaign);
}

// ---- sim_end --------------------------------------------------------------------------------

// The music calls among the sounds (the buttons' effects left out).
std::vector<std::string> set_music(const std::vector<std::string>& sounds) {
  std::vector<std::string> out;
  for (const std::string& s : sounds)
    if (s.find(" 10") != std::string::npos || s == "stop 0") out.push_back(s);
  return out;
}

TEST_F(SimEnd, TheMainMenusFlightModesOnlyStartTheShellsMusic) {
  for (const int kind : {2, 3}) {
    SCOPED_TRACE(kind);
    kit::LmPilot p = career_pilot(0);
    p.status = 3;
    roster_with(p);
    kit::LmSimIn hand;
    hand.launch = static_cast<uint8_t>(kind);
    kit::put_file(rig.dir(), kit::LMK_HANDOFF_FILE, kit::sim_in_bytes(hand));
    // No result file: reading one would stop the shell.
    rig.sounds.clear();
    run();
    EXPECT_EQ(rig.sounds, (std::vector<std::string>{"play 1002"}));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(kit::current_pilot().status, 0);
    EXPECT_EQ(ds_rd8(SET_GUARD_AT), 0);
  }
}

TEST_F(SimEnd, AnInvalidResultStopsAtItsLine) {
  roster_with(career_pilot(1));
  kit::LmSimIn hand;
  hand.career_slot = 1;
  hand.launch = 1;
  kit::LmResult res;
  res.outcome = -1;
  flight(hand, res);
  const kit::LmStop stop = kit::lm_stop([this] { run(); });
  EXPECT_TRUE(stop.asserted);
  EXPECT_EQ(stop.line, 320);
  // The guard is up: leaving the shell now would end the career.
  EXPECT_EQ(ds_rd8(SET_GUARD_AT), 1);
}

// A hand-off record naming a slot past the roster (stale or damaged) would
// load a pilot from beyond it: the shell stops first, roster untouched.
TEST_F(SimEnd, AHandOffSlotPastTheRosterStopsBeforeTheRosterIsTouched) {
  for (const int slot : {2, 13, 255}) {
    SCOPED_TRACE(slot);
    roster_with(career_pilot(1));
    const kit::LmRoster before = kit::roster_now();
    kit::LmSimIn hand;
    hand.career_slot = static_cast<uint8_t>(slot);
    hand.launch = 1;
    flight(hand, kit::LmResult{});
    EXPECT_EQ(kit::lm_stop([this] { run(); }).fatal,
              "sim_end: the hand-off record names roster slot " + std::to_string(slot) + " of 2 pilots");
    EXPECT_EQ(kit::roster_now().pilots, before.pilots);
    EXPECT_EQ(kit::current_pilot().name, "HERO");
  }
}

// A career that ends with the flight: killed (the notes before the
// debriefing), captured (both days at the set's end, the note after it, no
// medal or promotion though both are earned), the third inquiry (no medal
// step). Each ends in the best careers and the career menu.
TEST_F(SimEnd, ACareerThatEndsGoesToTheBestCareersAndTheCareerMenu) {
  struct Case {
    const char* what;
    uint8_t flags;
    uint8_t inquiries_before;
    std::vector<std::string> shown;
    std::vector<std::string> music;
    uint8_t status;
  };
  const Case cases[] = {
      {"killed on the first mission", 0x01, 0, {"box:N2", "debrief", "menu"},
       {"play 1004", "stop 1004", "play 1002"}, 3},
      {"captured", 0x02, 0, {"debrief", "ceremony:N5", "menu"}, {"play 1002", "stop 1002", "play 1002"}, 1},
      {"the third inquiry", 0x20, 2, {"debrief", "box:N11", "menu"},
       {"play 1002", "stop 1002", "play 1015", "stop 1015", "play 1002"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit::put_best_careers_in_mem({});
    kit::LmPilot p = career_pilot(1);
    p.inquiries = c.inquiries_before;
    // After the flight the performance is 5 + (2 + 3) / 2 = 7: the middle
    // texts.
    p.own_planes = 3;
    p.own_ships = 2;
    p.own_targets = 2;
    p.destroyed = 100;
    p.promotion = 240;
    p = roster_with(p);
    kit::LmSimIn hand;
    hand.career_slot = 1;
    hand.launch = 1;
    hand.type = 2;
    hand.service = kit::LMC_SERVICE_B;
    kit::LmResult res;
    res.flags = c.flags;
    res.outcome = 3;
    res.own = {1, 0, 0, 2};
    res.side = {4, 0, 5, 6};
    res.kill_points = 20;
    res.score = -40;
    flight(hand, res);
    rig.sounds.clear();
    run();
    EXPECT_EQ(testing::PrintToString(shown), testing::PrintToString(c.shown));
    EXPECT_EQ(set_music(rig.sounds), c.music);

    kit::LmPilot want = p;
    want.status = c.status;
    want.inquiries = static_cast<uint8_t>(p.inquiries + ((c.flags & 0x70) != 0 ? 1 : 0));
    if (c.status == 1) want.next_day = want.cur_day = kit::lmc_day(cs.mc.end_dates[2]);
    want.own_planes = 5;
    want.own_ships = 2;
    want.own_targets = 3;
    want.destroyed = 102;
    want.side_planes = static_cast<int16_t>(p.side_planes + 6);
    want.side_ships = static_cast<int16_t>(p.side_ships + 5);
    want.side_targets = static_cast<int16_t>(p.side_targets + 4);
    want.score = p.score - 40;
    want.promotion = 260;  // two ranks' worth, but no promotion step
    const std::vector<kit::LmPilot> roster = kit::roster_now().pilots;
    ASSERT_EQ(roster.size(), 2u);
    EXPECT_EQ(set_career(roster[1]), set_career(want));
    EXPECT_EQ(roster[1], want);
    const std::vector<kit::LmPilot> best = kit::best_careers_in_mem();
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(set_career(best[0]), set_career(want));
    EXPECT_EQ(ds_rd8(SET_GUARD_AT), 0);
    EXPECT_EQ(ds_rd16(SET_DAY_STEP_AT), p.cur_day + 1);
    EXPECT_LT(ds_rd16(SET_SEED_AT), 1024);
  }
}

// A flight outside a career: the pilot's record is not touched; a kill
// gives text 0 before the debriefing and nothing follows.
TEST_F(SimEnd, AKillOutsideACareerShowsTextZeroAndReturns) {
  kit::LmPilot p = career_pilot(1);
  roster_with(p);
  const kit::LmRoster before = kit::roster_now();
  kit::LmSimIn hand;
  hand.launch = 0;
  hand.type = 1;
  hand.service = kit::LMC_SERVICE_B;
  kit::LmResult res;
  res.flags = 0x01;
  res.own = {5, 5, 5, 5};
  flight(hand, res);
  run();
  EXPECT_EQ(shown, (std::vector<std::string>{"box:N0", "debrief"}));
  EXPECT_EQ(kit::roster_now().pilots, before.pilots);
  EXPECT_EQ(ds_rd8(SET_GUARD_AT), 0);
}

// A career flight that leaves the pilot active: one mission more, a success
// when the mask of its type has the outcome's bit (type 8 has a byte for
// outcomes 1-8 and one for 9-16; the types after it read one byte on),
// and the career goes on to the next mission's flight deck with the
// career's music; leaving the deck returns.
TEST_F(SimEnd, AnActiveCareerGoesOnToTheNextMissionsFlightDeck) {
  struct Case {
    const char* what;
    uint8_t type;
    int16_t outcome;
    int successes;
  };
  // Masks: types 0-7 bit t, type 8's bytes 01h and 08h, type 9 02h, 10 04h.
  const Case cases[] = {
      {"type 2, outcome 3: bit 2", 2, 3, 1},
      {"type 2, outcome 2", 2, 2, 0},
      {"type 7, outcome 8: bit 7", 7, 8, 1},
      {"type 2, outcome 9 has no bit", 2, 9, 0},
      {"type 8, outcome 1: first byte, bit 0", 8, 1, 1},
      {"type 8, outcome 4: first byte", 8, 4, 0},
      {"type 8, outcome 12: second byte, bit 3", 8, 12, 1},
      {"type 8, outcome 9: second byte, bit 0", 8, 9, 0},
      {"type 9, outcome 2: the byte after type 8's two", 9, 2, 1},
      {"type 10, outcome 3", 10, 3, 1},
      {"type 10, outcome 2", 10, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kit::LmPilot p = roster_with(career_pilot(1));
    kit::LmSimIn hand;
    hand.career_slot = 1;
    hand.launch = 1;
    hand.type = c.type;
    hand.service = kit::LMC_SERVICE_B;
    kit::LmResult res;
    res.outcome = c.outcome;
    flight(hand, res);
    rig.sounds.clear();
    ds_wr8(LM_FD_FLY_FLAG, 0);
    run();
    EXPECT_EQ(testing::PrintToString(shown), testing::PrintToString(std::vector<std::string>{"debrief", "deck"}));
    EXPECT_EQ(set_music(rig.sounds), (std::vector<std::string>{"play 1002", "stop 0", "play 1010", "play 1002"}));
    const kit::LmPilot now = kit::roster_now().pilots.at(1);
    EXPECT_EQ(now.missions, p.missions + 1);
    EXPECT_EQ(now.successes, p.successes + c.successes);
    EXPECT_EQ(now.status, 0);
    EXPECT_EQ(ds_rd8(SET_GUARD_AT), 0);
    EXPECT_EQ(ds_rd32(SET_EXIT_HOOK_AT), 0u);
  }
}

// A wounded pilot: his schedule starts again 90 days on (the carrier
// squadron flies here until after that), the wound medal he lacks is his,
// and the notes follow the debriefing before the next flight deck.
TEST_F(SimEnd, AWoundedPilotGetsTheWoundMedalAndFliesAgainNinetyDaysOn) {
  const uint16_t d0 = kit::lmq_carrier_day0();
  std::vector<kit::SquadEntry> module2 = kit::lmq_squadrons()[2];
  module2[1].status = {{d0, 0}};
  module2[1].schedule = {{d0, 4, 2, -1}, {static_cast<uint16_t>(d0 + 80), 60, 3, -1},
                         {static_cast<uint16_t>(d0 + 150), 1, 3, -1}};
  kit::write_lm_module(rig.dir(), kit::LMQ_SQUAD, kit::LMC_EXT, 2, kit::squad_module_file(module2));
  const kit::LmPilot p = roster_with(career_pilot(1));
  ASSERT_LT(p.cur_day, d0 + 10);
  kit::LmSimIn hand;
  hand.career_slot = 1;
  hand.launch = 1;
  hand.type = 2;
  hand.service = kit::LMC_SERVICE_B;
  kit::LmResult res;
  res.flags = 0x04;
  flight(hand, res);
  rig.sounds.clear();
  run();
  EXPECT_EQ(testing::PrintToString(shown),
            testing::PrintToString(std::vector<std::string>{"debrief", "ceremony:N7", "ceremony:N12", "deck"}));
  EXPECT_EQ(set_music(rig.sounds),
            (std::vector<std::string>{"play 1002", "stop 1002", "stop 0", "play 1010", "play 1002"}));
  const kit::LmPilot now = kit::roster_now().pilots.at(1);
  EXPECT_EQ(now.medals[0], 1);
  EXPECT_GE(now.next_day, p.cur_day + 90);
  EXPECT_LT(now.next_day, d0 + 150);
  EXPECT_EQ(now.missions, p.missions + 1);
  EXPECT_EQ(now.status, 0);
}

// Result word +14 = 1 in the middle of a campaign: both days go to the
// campaign's end, so the career's progress closes the campaign (its box,
// its end text, the decision: here the end of the career) and sim_end
// goes on to the career menu. On the career progress's kit with its
// screens, the debriefing and the menu.
TEST(SimEndCampaignOver, ResultWordFourteenEndsTheCampaignAndTheMenuFollows) {
  kit::ShellRig rig;
  kit::CareerAfterKit ca{rig, true};
  kit::DebriefKit debrief{rig};
  kit::CareerMenuKit cm{rig};
  kit::plant_lm_data_file_names(rig.dir());
  kit::plant_sim_end_data(rig.lm(), SET_MASKS);
  kit::put_best_careers_in_mem({});
  std::vector<kit::LmBestMission> best(10, kit::sample_best_mission(0));
  for (kit::LmBestMission& m : best) m.key = 30000;
  kit::put_best_missions_in_mem(best);
  rig.set_overrun(600);
  const auto day = static_cast<uint16_t>(ca.day0 + 20);
  const kit::LmPilot before = ca.pilot(ca.island, kit::LMQ_CARRIER_SQUAD, day, day, day, 1, 1);
  ASSERT_LT(day, ca.island_end);
  kit::LmSimIn hand;
  hand.career_slot = 0;
  hand.launch = 1;
  hand.type = 2;
  hand.service = kit::LMC_SERVICE_B;
  kit::LmResult res;
  res.word14 = 1;
  kit::put_flight_files(rig.dir(), hand, res);
  const kit::Bytes b = kit::sim_in_bytes(hand);
  for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(SET_HAND_AT + i), b[i]);

  std::vector<std::string> seen;
  rig.script({kit::idle()});
  rig.before_sample = [&rig, &seen](size_t) {
    const far_ptr t = ds_rd32(LM_HS_TABLE);
    const std::string what = t == LM_DEBRIEF_TABLE ? "debrief"
                             : t == LM_CS_TABLE    ? "end text"
                             : t == LM_DEC_TABLE   ? "decision"
                             : t == LM_CM_TABLE    ? "menu"
                                                   : "";
    if (what.empty() || (!seen.empty() && seen.back() == what)) return;
    seen.push_back(what);
    Samples more(3, kit::idle());
    if (what == "debrief") more = kit::DebriefKit::click_continue();
    if (what == "end text" || what == "menu") more.push_back(kit::key_tap(kit::SC_ESC));
    if (what == "decision") more = kit::DecisionKit::click(static_cast<int8_t>(ds_rd8(LM_DEC_CASE)), DEC_ENTRY_END);
    for (const kit::ShellSample& k : more) rig.script_add(k);
  };
  rig.sounds.clear();
  sim_end();
  rig.before_sample = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"debrief", "end text", "decision", "menu"}));
  EXPECT_EQ(set_music(rig.sounds), (std::vector<std::string>{"play 1002"}));
  const kit::LmPilot now = kit::roster_now().pilots.at(0);
  EXPECT_EQ(now.status, 1);
  EXPECT_EQ(now.campaign, -1);
  EXPECT_EQ(now.campaigns, before.campaigns + 1);
  EXPECT_EQ(now.next_day, ca.island_end);
  EXPECT_EQ(now.cur_day, ca.island_end);
  EXPECT_EQ(now.missions, before.missions + 1);
  EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), 1);
  EXPECT_EQ(ds_rd8(SET_GUARD_AT), 0);
  EXPECT_EQ(ds_rd32(SET_EXIT_HOOK_AT), 0u);
}

}  // namespace

}  // namespace test_shell_simend
