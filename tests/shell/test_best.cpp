// The lists of honour on the shell rig: the one insertion (a table of
// lists and keys), the career's removal with repeated matches, the place
// message's "%" routine, a mission's entry from a career flight and from
// any other flight (the requester and the name entry scripted), and the
// screens' views of a best career and of a best mission.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/aircraft.h"
#include "campaign/pilot_rec.h"
#include "campaign/ranks.h"
#include "campaign/string_tables.h"
#include "core/layout.h"
#include "core/mem.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_best.h"
#include "kit/kit_choose.h"
#include "kit/kit_debrief.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aircraft.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_pages.h"
#include "kit/kit_dialog_pixels.h"
#include "kit/kit_requester.h"
#include "kit/kit_shell.h"
#include "shell/best.h"
#include "shell/draw.h"
#include "shell/alert.h"
#include "shell/dialogs.h"
#include "shell/lm_start.h"
#include "shell/mainmenu.h"
#include "shell/missdebr.h"
#include "shell/once.h"
#include "shell/screen.h"

namespace test_shell_best {

namespace {

using kit::LmBestMission;
using kit::LmPilot;

// Offset of the current pilot's record in the data segment. The debriefing test adds PR_NEXT_DAY
// to it and reads the day there directly, so it must agree with where the shell keeps that record.
constexpr uint16_t CUR_PILOT = 0x4754;

// Pilots named by their keys.
LmPilot scored(int32_t score, int k = 0) {
  LmPilot p = kit::sample_pilot(k);
  // The name is built from the arguments, so an expected order can be written as plain text:
  // scored(90) is "S90", scored(-5) is "S-5" and scored(200, 1) is "S200.1". The suffix is left
  // out for k = 0.
  p.name = "S" + std::to_string(score) + (k != 0 ? "." + std::to_string(k) : "");
  p.score = score;
  return p;
}

// Reduces a list to its names in order, so that one comparison checks the order and the length
// together.
std::vector<std::string> names(const std::vector<LmPilot>& list) {
  std::vector<std::string> v;
  for (const LmPilot& p : list) v.push_back(p.name);
  return v;
}

TEST(HonourModule, TheShellsExitPathAndDialogsInitReachTheModule) {
  EXPECT_EQ(shell_once_inits_get().best_init, &best_init);
  // The setter hands back the services that were installed, so they are read by swapping in an
  // empty set. The next line must put them back at once, or the rest of the program would run with
  // none.
  const shell_services s = shell_services_set({});
  shell_services_set(s);
  EXPECT_EQ(s.best_career_insert, &best_career_insert);
}

// Only the rig is set up here: these tests plant records in memory, call one routine and read the
// memory back, with no screen, requester or name entry prepared.
struct HonourLists : ::testing::Test {
  kit::ShellRig rig;
};

// Each case plants a list, makes the newcomer the current pilot, calls the insertion and compares
// the names left in memory. The routine takes no arguments, so both the list and the pilot must be
// in place before the call.
TEST_F(HonourLists, OneInsertionForAListOfTen) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    int32_t key;
    std::vector<std::string> want;  // the names in order afterwards
  };
  const std::vector<int32_t> ten = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
  // The newcomer's place is behind each key that is greater or equal. With 9, 5, 3 and key 5 it
  // lands third. In the full list, key 10 would come eleventh and is refused, while 15 takes the
  // tenth place and pushes S10 out. Key -3 belongs between 70000 and -5; an unsigned comparison
  // would put it first.
  const Case cases[] = {
      {"empty list: place 1, count 1", {}, 5, {"NEW"}},
      {"an equal key goes after", {9, 5, 3}, 5, {"S9", "S5", "NEW", "S3"}},
      {"below all of ten: not entered", ten, 5, {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "S10"}},
      {"equal to the last of ten: not entered", ten, 10,
       {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "S10"}},
      {"above the last of ten: the last drops", ten, 15,
       {"S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20", "NEW"}},
      {"above all of ten", ten, 1000, {"NEW", "S100", "S90", "S80", "S70", "S60", "S50", "S40", "S30", "S20"}},
      {"keys are signed 32-bit", {70000, -5, -70000}, -3, {"S70000", "NEW", "S-5", "S-70000"}},
  };
  for (const Case& c : cases) {
    std::vector<LmPilot> list;
    for (int32_t k : c.keys) list.push_back(scored(k));
    kit::put_best_careers_in_mem(list);
    // The newcomer starts from sample 3 and the planted rows from sample 0, so the comparison of
    // whole records below can tell a full copy from fields left behind by a row that stood there
    // before.
    LmPilot p = scored(c.key, 3);
    p.name = "NEW";
    kit::put_current_pilot(p);
    best_career_insert();
    const std::vector<LmPilot> after = kit::best_careers_in_mem();
    EXPECT_EQ(names(after), c.want) << c.what;
    // This loop checks the contents of the new entry when there is one. Whether it should be there
    // at all is settled by the comparison of names above, so the refused cases pass through here
    // without a check.
    for (const LmPilot& e : after) {
      if (e.name == "NEW") {
        EXPECT_EQ(e, p) << c.what << ": the whole record is entered";
      }
    }
  }
}

// A career is recognised by five fields: score, service, rank, missions and next day. The cases
// cover matches at different places in the list and near matches that must stay.
TEST_F(HonourLists, RemovalTakesEveryMatchOfTheCurrentCareerAndLeavesNoStaleCopy) {
  const LmPilot me = scored(500, 2);
  // The same career differing in one compared field is another career.
  const auto differing = [&me](int field) {
    // Starts from an exact copy and moves a single field by one, so the entry can survive only if
    // the removal really compares that field. The numbered name tells which field was missed when
    // a case fails.
    LmPilot p = me;
    p.name = "OTHER" + std::to_string(field);
    switch (field) {
      case 0: p.score += 1; break;
      case 1: p.service = static_cast<uint8_t>(p.service + 1); break;
      case 2: p.rank = static_cast<uint8_t>(p.rank + 1); break;
      case 3: p.missions = static_cast<int16_t>(p.missions + 1); break;
      default: p.next_day = static_cast<uint16_t>(p.next_day + 1); break;
    }
    return p;
  };
  LmPilot me_again = me;
  me_again.name = "ME2";  // the name and the uncompared fields do not matter
  me_again.label = "X";
  const LmPilot a = scored(900), b = scored(100);
  struct Case {
    const char* what;
    std::vector<LmPilot> list;
    std::vector<std::string> want;
  };
  // After a removal the next entry slides into the freed place and the scan moves on to the
  // following one. In {me, a, me_again}, a slides to index 0 and me_again to index 1, which is
  // looked at next, so both matches go. In {a, me, me_again, b}, me_again slides to index 1 while
  // the scan goes on at index 2, so ME2 stays. A change to the loop's step would alter this
  // expected result.
  const Case cases[] = {
      {"the only entry", {me}, {}},
      {"the middle entry", {a, me, b}, {"S900", "S100"}},
      {"two matches apart: both go, the count falls by two", {me, a, me_again}, {"S900"}},
      {"two matches side by side: the scan goes on past the place", {a, me, me_again, b}, {"S900", "ME2", "S100"}},
      {"no compared field may differ",
       {differing(0), differing(1), differing(2), differing(3), differing(4)},
       {"OTHER0", "OTHER1", "OTHER2", "OTHER3", "OTHER4"}},
  };
  for (const Case& c : cases) {
    kit::put_best_careers_in_mem(c.list);
    kit::put_current_pilot(me);
    best_career_remove();
    EXPECT_EQ(names(kit::best_careers_in_mem()), c.want) << c.what;
    // The stored count is checked as well as the names, since it must fall once for each entry
    // taken out: from 3 to 1 in the case with two matches apart.
    EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), c.want.size()) << c.what;
  }
  // A negative count becomes 0.
  ds_wr16(LM_BEST_CAREERS_COUNT, 0xFFFF);
  // The word 0xFFFF is -1 when read as a signed 16-bit count, so the call must reset it even
  // though there is no entry to compare.
  best_career_remove();
  EXPECT_EQ(ds_rd16(LM_BEST_CAREERS_COUNT), 0);
}

TEST_F(HonourLists, ThePlaceMessagesLetterRGivesThePlaceAnyOtherStops) {
  // The stop message is expected to begin with the text at this address, so the text has to be
  // planted before the routine is called with a letter it does not know.
  kit::put_far_str(make_far(0x4C08, 0), kit::lm_module_text(0x4C08));
  ds_wr8(LM_BEST_PLACE, 7);
  EXPECT_EQ(kit::far_cstr(best_rank_subst('r')), "7");
  EXPECT_EQ(kit::lm_stop_text([] { best_rank_subst('s'); }), kit::lm_module_text(0x4C08) + ":414");
}

// The ten keys run from 1000 down to 910 and the flight scores 910. An equal score goes behind the
// entry already there, which would be place 11, so the mission is refused.
TEST_F(HonourLists, AMissionThatDoesNotRankChangesNothingAndAsksNothing) {
  std::vector<LmBestMission> ten;
  for (int k = 0; k < 10; ++k) {
    LmBestMission m = kit::sample_best_mission(k);
    m.key = 1000 - 10 * k;
    ten.push_back(m);
  }
  kit::put_best_missions_in_mem(ten);
  ds_wr16(static_cast<uint16_t>(layout_var(G_sim_out) + RES_SCORE), 910);  // equal to the last
  // A marker that is no possible place in a list of ten. Finding it unchanged after the call shows
  // that a refused mission does not even write the place.
  ds_wr8(LM_BEST_PLACE, 0x55);
  // The script holds no input, so a place message or a name entry opened by mistake would find
  // nothing to answer it.
  rig.script({});
  rig.set_overrun(0);
  best_mission_insert();
  EXPECT_EQ(kit::best_missions_in_mem(), ten);
  EXPECT_EQ(ds_rd8(LM_BEST_PLACE), 0x55);
}

// ---- With the dialogs and the lists' screen -----------------------------------------

struct HonourScreens : ::testing::Test {
  // Members are built in the order they are declared. The rig must come first because the kits
  // below take it, and menu must come before req and entry because both use its look.
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::RequesterKit req{rig, menu.look};
  kit::ChooseKit entry{rig, menu.look};
  kit::BestScreenKit best{rig};
  kit::DebriefKit debrief{rig};
  kit::MiniCampaign mc;
  // The second column is the service: rows 0 to 2 belong to service 3 and row 3 to service 4. The
  // name-entry tests rely on this, expecting rank 2 as the last of service 3 and rank 3 as the
  // last of service 4.
  std::vector<kit::LmRankRow> ranks = {{"R0", 3, 0, 0}, {"R1", 3, 10, 0}, {"R2", 3, 20, 0}, {"R3", 4, 0, 0}};

  HonourScreens() {
    // The place message (requester string 10, label string 8).
    req.strings.resize(11, "Q");
    // The resize above gives the list indexes 0 to 10, so the place message's slot exists before
    // it is set. Its "%r" is the letter best_rank_subst answers with the place. The string file is
    // written only afterwards, so that it contains this text.
    req.strings[BEST_MSG_PLACE] = "PLACE %r";
    rig.dir().write("SCD/S52.SCD", kit::lm_scd_file(req.strings));
    kit::lm_plant_data_file(rig.lm(), LM_RANK_BASE, LM_RANK_EXT, "RANKS", "DAT", kit::lm_rank_file(ranks));
    kit::plant_lm_calendar(rig.lm());
    rig.lm().put(LM_TODAY, kit::lm_day_split(0, 1, 42));
    kit::add_aircraft(mc);
    kit::add_squadrons(mc);  // best_careers opens the squadron table
    mc.install(rig.lm());
    best_init();
    rig.script({});
    screen_show(11, 135, 1);
    hs_set_table(LM_MM_TABLE, MM_ENTRIES);
    hs_draw_all();
  }
  // The hand-off and the result of the flight just flown.
  static void flight(uint8_t kind, uint8_t service, int16_t score) {
    const uint16_t hand = layout_var(G_sim_in), res = layout_var(G_sim_out);
    ds_wr8(static_cast<uint16_t>(hand + SIN_LAUNCH), kind);
    ds_wr8(static_cast<uint16_t>(hand + SIN_TYPE), 7);
    ds_wr8(static_cast<uint16_t>(hand + SIN_BYTE_3), 0x33);
    ds_wr8(static_cast<uint16_t>(hand + SIN_SERVICE), service);
    ds_wr8(static_cast<uint16_t>(hand + SIN_ENEMY), 9);
    ds_wr16(static_cast<uint16_t>(hand + SIN_AIRCRAFT), 1);
    // Fills the whole result record with values that name their own position: the word at byte
    // offset k holds -100 - k, so offset 16 holds -116. A field copied from the wrong offset then
    // shows up as a wrong number.
    for (uint16_t k = 0; k < RES_REC_BYTES; k += 2)
      ds_wr16(static_cast<uint16_t>(res + k), static_cast<uint16_t>(-100 - k));
    // The outcome and the score are set after the fill, which covers the whole record and would
    // otherwise overwrite them.
    ds_wr16(static_cast<uint16_t>(res + RES_OUTCOME), 2);
    ds_wr16(static_cast<uint16_t>(res + RES_SCORE), static_cast<uint16_t>(score));
  }
  // Three missions with keys 300, 200 and 100, leaving gaps for a new score: 250 goes second and
  // 400 goes first. Aircraft 0 is the one whose name the row test replaces.
  static std::vector<LmBestMission> three() {
    std::vector<LmBestMission> v;
    for (int k = 0; k < 3; ++k) {
      LmBestMission m = kit::sample_best_mission(k);
      m.key = 300 - 100 * k;
      m.aircraft = 0;
      m.outcome = static_cast<int16_t>(k + 1);  // outcome texts are 1-based
      v.push_back(m);
    }
    return v;
  }
  // The entry the rules build from the records (names and the fields
  // that depend on the flight's kind set by the caller).
  static LmBestMission built(int16_t score) {
    LmBestMission m;
    m.key = score;
    m.score = score;
    // These expected values follow from the fill in flight(): offset 32 gives -132 and offset 4
    // gives -104. The four own words at offsets 16 to 22 give -116 to -122, and the four flight
    // words at 24 to 30 give -124 to -130.
    m.kill_points = static_cast<int16_t>(-100 - 32);
    m.lost = static_cast<int16_t>(-100 - 4);
    for (int k = 0; k < 4; ++k) {
      m.own[static_cast<size_t>(k)] = static_cast<int16_t>(-100 - 16 - 2 * k);
      m.flight[static_cast<size_t>(k)] = static_cast<int16_t>(-100 - 24 - 2 * k);
    }
    m.outcome = 2;
    m.enemy = 9;
    m.type = 7;
    m.handoff3 = 0x33;
    return m;
  }
};

TEST_F(HonourScreens, ACareerFlightEntersThePilotAtItsPlaceWithTheMessage) {
  kit::put_best_missions_in_mem(three());
  LmPilot p = kit::sample_pilot(4);
  p.name = "CAREERMAN";
  kit::put_current_pilot(p);
  flight(1, 3, 250);
  std::vector<int16_t> msg;
  // The hook runs before the rig's input samples, while the message is on the screen. It notes the
  // place the first time the place message is up and ignores later samples, so the expected list
  // holds one number.
  rig.before_sample = [&msg](size_t) {
    if (msg.empty() && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE) msg.push_back(static_cast<int16_t>(ds_rd8(LM_BEST_PLACE)));
  };
  // Cleared so that a message number left from earlier cannot make the hook record a place too
  // soon.
  ds_wr16(LM_REQ_MSG, 0);
  rig.script({kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()});
  best_mission_insert();
  EXPECT_EQ(msg, std::vector<int16_t>{2});
  // For a career flight (kind 1) the name, aircraft, side, rank and day come from the current
  // pilot, and the service comes from the hand-off. The score of 250 falls between 300 and 200, so
  // the entry is at index 1 and the old second moves to index 2.
  LmBestMission want = built(250);
  want.name = "CAREERMAN";
  want.aircraft = p.aircraft;
  want.side = p.side;
  want.rank = p.rank;
  want.day = p.next_day;
  want.service = 3;
  want.kind = 1;
  const std::vector<LmBestMission> after = kit::best_missions_in_mem();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[1], want);
  EXPECT_EQ(after[0], three()[0]);
  EXPECT_EQ(after[2], three()[1]);
}

TEST_F(HonourScreens, AnyOtherFlightAsksTheNameAndTakesTheServicesLastRank) {
  kit::put_best_missions_in_mem(three());
  flight(0, 3, 400);
  // The order of the input follows the order of the dialogs: Esc closes the place message first,
  // and then the name is typed and confirmed in the entry.
  std::vector<kit::ShellSample> s = {kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()};
  for (const kit::ShellSample& k : kit::ChooseKit::type("ZED")) s.push_back(k);
  for (const kit::ShellSample& k : kit::ChooseKit::click(entry.entry_ok(entry.prompts[0]))) s.push_back(k);
  rig.script(s);
  best_mission_insert();
  LmBestMission want = built(400);
  want.name = best.default_name + "ZED";  // the field starts with the default name
  // With no career pilot behind the flight, the aircraft is the hand-off's 1 and the day is 0.
  want.aircraft = 1;
  want.side = 0;  // service 3 fights on side 0
  want.rank = 2;  // the last of service 3's ranks
  want.day = 0;
  want.service = 3;
  want.kind = 0;
  const std::vector<LmBestMission> after = kit::best_missions_in_mem();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], want);
  EXPECT_EQ(ds_rd8(LM_BEST_PLACE), 1);
}

TEST_F(HonourScreens, ACancelledNameKeepsTheDefaultCutTo15Characters) {
  best.set_default_name("ABCDEFGHIJKLMNOPQRS");
  kit::put_best_missions_in_mem({});
  flight(2, 4, 10);
  // The first Esc closes the place message and the second cancels the name entry. The entry is
  // still made, with the first 15 of the default name's 19 letters.
  rig.script({kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle(), kit::idle(), kit::key_tap(kit::SC_ESC)});
  best_mission_insert();
  const std::vector<LmBestMission> after = kit::best_missions_in_mem();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(after[0].rank, 3);
}

// Every text the lists draw at its full length: the leader's name in the
// header, a row's name (15 characters, the field's NUL after them) and the
// row's second text (a service's or an aircraft's name as long as a row
// copies, 40 characters), in both lists. One character more of each (a
// name field without its NUL, a second text of 41) is cut: the page does
// not change.
TEST_F(HonourScreens, ARowShowsRankAndNameTheSecondTextAndTheKeyTheHeaderTheLeader) {
  const std::string leader = "LEADERNAMEOF15Q", name = "ROWNAMEOF15CHAR";
  // Glyphs 2 and 3 pixels wide in the small font: 41 of them end inside the list.
  std::string second;
  for (int k = 0; k < 4; ++k) second += "BGLQVEJOTY";
  ASSERT_EQ(second.size(), 40u);
  for (const bool careers : {false, true}) {
    SCOPED_TRACE(careers ? "careers" : "missions");
    // Plants the list with these names and second text, shows it and
    // returns the page.
    auto shown = [&](const std::string& lead, const std::string& row, const std::string& text) {
      // The second text comes from a different source in each list: the service's name for
      // careers, the aircraft's name for missions. Each source is rewritten before the screen
      // runs, so one lambda can plant either list and return the drawn page.
      if (careers) {
        std::vector<LmPilot> list = {scored(300, 0), scored(200, 1), scored(100, 2)};
        list[0].name = lead;
        list[1].name = row;
        list[1].service = 2;
        list[1].rank = 1;
        best.services[2] = text;
        best.plant_strings();
        kit::put_best_careers_in_mem(list);
      } else {
        std::vector<LmBestMission> list = three();
        list[0].name = lead;
        list[1].name = row;
        auto aircraft = kit::lma_aircraft()[0];
        aircraft[0].name = text;
        kit::write_lm_module(rig.dir(), kit::LMA_AIR, kit::LMC_EXT, 0, kit::aircraft_module_file(aircraft));
        kit::put_best_missions_in_mem(list);
      }
      ds_wr8(LM_BEST_SHOWS_CAREERS, careers ? 1 : 0);
      flight(1, 3, 0);
      // best_run is called directly here, so the test opens the aircraft data itself and closes it
      // afterwards. The aircraft file must be written before this point for its new name to be
      // read.
      air_open();
      std::vector<kit::ShellSample> s = {kit::idle(), kit::idle(), kit::idle()};
      for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::LEAVE)) s.push_back(k);
      rig.script(s);
      std::vector<uint8_t> page;
      rig.before_sample = [&page](size_t i) {
        // The page is copied at the third idle sample, after the screen has been drawn and before
        // the click that leaves it.
        if (i == 2) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
      };
      best_run(3);
      air_close();
      return page;
    };
    const std::vector<uint8_t> page = shown(leader, name, second);
    ASSERT_FALSE(page.empty());
    // Row 1 (not the cursor's): the list box's text colour, the row 4 + 6
    // pixels below the list's top.
    const kit::FontSpec& f = menu.look.font(LM_FONT_SMALL);
    const kit::ShellRect list = kit::BestScreenKit::LIST;
    const int y = list.y + 4 + 6;
    // The model starts as a copy of the captured page and draws the expected texts over it. If the
    // screen drew them in the same place, font and colour, nothing changes and the difference is
    // empty.
    kit::ShellModel model(page);
    model.text(f, best.ranks[careers ? 1 : three()[1].rank] + " " + name, list.x + 15, y, 204);
    model.text(f, second, list.x + 120, y, 204);
    model.text(f, "200", list.x + 208, y, 204);
    // The header: the leader's name and key engraved in the header panel's
    // font, centred 3 pixels below the header's entry.
    const kit::FontSpec& hf = menu.look.font(LM_FONT_BUTTON);
    const kit::ShellRect head = kit::BestScreenKit::HEADER;
    const std::string top = leader + " 300";
    model.engrave(hf, top, 0xC7, 0xB1, 0xC0, kit::ShellModel::center_x(hf, top, head.x, head.w), head.y + head.h + 3);
    EXPECT_EQ(model.diff(page), "");
    // The screen is shown again with names of 16 characters and a second text of 41. The page must
    // equal the first one pixel for pixel, which proves that the extra characters were cut and not
    // drawn.
    EXPECT_EQ(kit::ShellModel(page).diff(shown(leader + "P", name + "P", second + "Z")), "");
  }
}

// A full list: ten rows, the tenth drawn at the list's bottom. A damaged
// count above 10 is taken as 10: the list does not scroll past its tenth
// entry (the down arrow pressed eleven times leaves the cursor on the
// tenth row with the first entry still on top), in both lists.
TEST_F(HonourScreens, AListOfTenDrawsItsTenthRowAndACountAboveTenShowsTheSame) {
  auto aircraft = kit::lma_aircraft()[0];
  aircraft[0].name = "JET";
  kit::write_lm_module(rig.dir(), kit::LMA_AIR, kit::LMC_EXT, 0, kit::aircraft_module_file(aircraft));
  const kit::FontSpec& f = menu.look.font(LM_FONT_SMALL);
  const kit::ShellRect list = kit::BestScreenKit::LIST;
  for (const bool careers : {false, true}) {
    for (const uint16_t count : {uint16_t{10}, uint16_t{12}}) {
      const std::string what = std::string(careers ? "careers" : "missions") + ", count " + std::to_string(count);
      SCOPED_TRACE(what);
      std::vector<std::string> row_names, keys;
      std::vector<LmPilot> pilots;
      std::vector<LmBestMission> missions;
      for (int k = 0; k < 10; ++k) {
        row_names.push_back("ROWNAME" + std::to_string(k));
        keys.push_back(std::to_string(1000 - 10 * k));
        if (careers) {
          LmPilot p = scored(1000 - 10 * k, k);
          p.name = row_names.back();
          p.rank = 1;
          p.service = 2;
          pilots.push_back(p);
        } else {
          LmBestMission m = kit::sample_best_mission(k);
          m.name = row_names.back();
          m.key = 1000 - 10 * k;
          m.aircraft = 0;
          m.rank = 1;
          missions.push_back(m);
        }
      }
      kit::put_best_careers_in_mem(pilots);
      kit::put_best_missions_in_mem(missions);
      // Written after both lists are planted, so that planting cannot replace it. With 12 the
      // count claims two more entries than the ten that were put there.
      ds_wr16(careers ? LM_BEST_CAREERS_COUNT : LM_BEST_MISSIONS_COUNT, count);
      std::vector<kit::ShellSample> s = {kit::idle(), kit::idle()};
      // Nine presses take the cursor from the first row to the tenth. The other two must do
      // nothing, and with a count of 12 they would scroll the list if the count were believed.
      for (int k = 0; k < 11; ++k)
        for (const auto& c : kit::BestScreenKit::click(kit::BestScreenKit::DOWN)) s.push_back(c);
      // Points at the second of the two idle samples added next, so the page is captured after the
      // last press has been handled and drawn.
      const size_t shown_at = s.size() + 1;
      s.push_back(kit::idle());
      s.push_back(kit::idle());
      for (const auto& c : kit::BestScreenKit::click(kit::BestScreenKit::LEAVE)) s.push_back(c);
      rig.script(s);
      std::vector<uint8_t> page;
      rig.before_sample = [&page, shown_at](size_t i) {
        if (i == shown_at) page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT));
      };
      if (careers)
        best_careers();
      else
        best_missions();
      ASSERT_FALSE(page.empty());
      kit::dump_page_png("best_ten_" + std::string(careers ? "careers_" : "missions_") + std::to_string(count), page);
      // Rows 4 + 6k pixels below the list's top; the cursor's bar (fill
      // 190, frame 185) and text colour 205 on the tenth; all inside the
      // list's rectangle.
      kit::ShellModel model(page);
      // The tenth row's bar starts 57 pixels below the list's top and is 7 high, so it reaches the
      // lower edge. The model is clipped to the list in the same way the screen is expected to be.
      model.clip_to(list.x, list.y, list.x + list.w - 1, list.y + list.h - 1);
      for (int k = 0; k < 10; ++k) {
        const int y = list.y + 4 + 6 * k;
        const int colour = k == 9 ? 205 : 204;
        // The cursor's bar is drawn before the row's texts, since its fill would otherwise cover
        // them.
        if (k == 9) {
          model.fill(190, list.x + 2, y - 1, list.w - 3, 7);
          model.outline(185, list.x + 2, y - 1, list.w - 3, 7);
        }
        model.text(f, best.ranks[1] + " " + row_names[static_cast<size_t>(k)], list.x + 15, y, colour);
        model.text(f, careers ? best.services[2] : "JET", list.x + 120, y, colour);
        model.text(f, keys[static_cast<size_t>(k)], list.x + 208, y, colour);
      }
      EXPECT_EQ(model.diff(page), "");
      // The count as the screen found it: the screen changes no list.
      EXPECT_EQ(ds_rd16(careers ? LM_BEST_CAREERS_COUNT : LM_BEST_MISSIONS_COUNT), count);
    }
  }
}

TEST_F(HonourScreens, ABestMissionOpensItsDebriefingAgainWithoutAnEntry) {
  const std::vector<LmBestMission> list = three();
  kit::put_best_missions_in_mem(list);
  ds_wr8(LM_BEST_SHOWS_CAREERS, 0);
  // Plants a flight with service 0 and score 0, so the checks at the end can show that the viewed
  // mission's values have taken its place in the hand-off and the result.
  flight(1, 0, 0);
  air_open();
  // Row 1, view; in the debriefing: continue; leave.
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const auto& k : kit::BestScreenKit::click_row(1)) s.push_back(k);
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::VIEW)) s.push_back(k);
  // The sample after the first of the continue click, at which the debriefing is open. The hook
  // reads the day, the outcome and the active table there, while they are in use.
  const size_t in_debrief = s.size() + 1;
  for (const auto& k : kit::DebriefKit::click_continue()) s.push_back(k);
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::LEAVE)) s.push_back(k);
  rig.script(s);
  uint16_t day = 0, outcome = 0, table = 0;
  rig.before_sample = [&](size_t i) {
    if (i == in_debrief) {
      day = ds_rd16(static_cast<uint16_t>(CUR_PILOT + PR_NEXT_DAY));
      outcome = ds_rd16(static_cast<uint16_t>(layout_var(G_sim_out) + RES_OUTCOME));
      table = static_cast<uint16_t>(far_off(ds_rd32(LM_HS_TABLE)));
    }
  };
  best_run(3);
  EXPECT_EQ(table, far_off(LM_DEBRIEF_TABLE));
  EXPECT_EQ(day, list[1].day);
  EXPECT_EQ(outcome, static_cast<uint16_t>(list[1].outcome));
  const uint16_t hand = layout_var(G_sim_in), res = layout_var(G_sim_out);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(hand + SIN_LAUNCH)), list[1].kind);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(hand + SIN_TYPE)), list[1].type);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(hand + SIN_BYTE_3)), list[1].handoff3);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(hand + SIN_SERVICE)), list[1].service);
  EXPECT_EQ(ds_rd8(static_cast<uint16_t>(hand + SIN_ENEMY)), list[1].enemy);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(res + RES_LOST))), list[1].lost);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(res + RES_KILL_POINTS))), list[1].kill_points);
  EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(res + RES_SCORE))), list[1].score);
  // The same word offsets as in built(): the own counts start at byte 16 and the flight's at byte
  // 24, two bytes each. Here they are checked in the other direction, from the list entry back
  // into the result record.
  for (uint16_t k = 0; k < 4; ++k) {
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(res + 16 + 2 * k))), list[1].own[k]);
    EXPECT_EQ(static_cast<int16_t>(ds_rd16(static_cast<uint16_t>(res + 24 + 2 * k))), list[1].flight[k]);
  }
  // Opening the debriefing from the list must not enter the mission a second time, so the list is
  // compared whole.
  EXPECT_EQ(kit::best_missions_in_mem(), list);
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
}


// Viewing a best career, over the roster kit's pilot-record screen.
TEST(HonourCareers, ViewingABestCareerReplacesTheCurrentPilotAndShowsItsRecord) {
  kit::ShellRig rig;
  kit::RosterScreenKit screens{rig};
  kit::BestScreenKit best{rig};
  best_init();
  std::vector<LmPilot> list;
  for (int k = 0; k < 3; ++k) {
    LmPilot p = scored(300 - 100 * k, k);
    p.squadron = -1;
    list.push_back(p);
  }
  kit::put_best_careers_in_mem(list);
  // The pilot in place beforehand is one that is not on the list, so finding list[1] there
  // afterwards shows that viewing copied the career in.
  kit::put_current_pilot(kit::sample_pilot(7));
  ds_wr8(LM_BEST_SHOWS_CAREERS, 1);
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const auto& k : kit::BestScreenKit::click_row(1)) s.push_back(k);
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::VIEW)) s.push_back(k);
  const size_t in_record = s.size() + 1;
  for (const auto& k : kit::RosterScreenKit::click(kit::RosterScreenKit::RECORD_LEAVE)) s.push_back(k);
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::LEAVE)) s.push_back(k);
  rig.script(s);
  int16_t screen = -1;
  // Reads the current screen's number while the record is open. It starts at -1, so a run that
  // never reached this sample would fail the check for screen 12.
  rig.before_sample = [&screen, in_record](size_t i) {
    if (i == in_record) screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
  };
  best_run(3);
  EXPECT_EQ(screen, 12);
  EXPECT_EQ(kit::current_pilot(), list[1]);
  EXPECT_EQ(kit::best_careers_in_mem(), list);
  EXPECT_EQ(ds_rd8(LM_STRINGS_LOADED), 0);
}


// With no entry under the cursor, the view button must neither open the record screen nor touch
// the current pilot.
TEST(HonourCareers, ViewOnAnEmptyListShowsNothing) {
  kit::ShellRig rig;
  kit::RosterScreenKit screens{rig};
  kit::BestScreenKit best{rig};
  best_init();
  kit::put_best_careers_in_mem({});
  const LmPilot me = kit::sample_pilot(7);
  kit::put_current_pilot(me);
  ds_wr8(LM_BEST_SHOWS_CAREERS, 1);
  std::vector<kit::ShellSample> s = {kit::idle()};
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::VIEW)) s.push_back(k);
  for (const auto& k : kit::BestScreenKit::click(kit::BestScreenKit::LEAVE)) s.push_back(k);
  rig.script(s);
  std::vector<int16_t> screens_seen;
  // Collects the screen number at each input sample of the run, so even a brief change to another
  // screen between the two clicks would be noticed by the loop below.
  rig.before_sample = [&screens_seen](size_t) { screens_seen.push_back(static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT))); };
  best_run(0);
  for (int16_t sc : screens_seen) EXPECT_EQ(sc, BEST_SCREEN);
  EXPECT_EQ(kit::current_pilot(), me);
}

}  // namespace

}  // namespace test_shell_best
