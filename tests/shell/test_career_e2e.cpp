// The career on the synthetic shell across its screens: the return from a
// flight through to the next mission's flight deck and the shell's exit,
// with the files that exit writes; the whole round trip from the flight
// deck through the flight's start and back; and quitting (Alt+Q, answered yes)
// while the days after a mission are played. The pilot's
// squadron walks over the day of its station move; Alt+Q comes while the
// move's news waits in its text box, and the question appears at the next
// screen loop (the station map that follows the news). Yes leaves through
// the shell's exit path: the exit hook keeps the career consistent, the
// pilot ends as quit (status 1) and enters the best careers, and the
// roster is saved.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/campaigns.h"
#include "campaign/mission_model.h"
#include "campaign/script_writer.h"
#include "campaign/world_positions.h"
#include "campaign/record_table.h"
#include "campaign/squad_schedule.h"
#include "campaign/squadrons.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/dos_file.h"
#include "dos/error_exits.h"
#include "dos/lm_main.h"
#include "dos/shell_services.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_career_after.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dos.h"
#include "kit/kit_events.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_squads.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mz.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_release_career_starts.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_prog.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/careermenu.h"
#include "shell/brief.h"
#include "shell/bigmap.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/events.h"
#include "shell/events_after.h"
#include "shell/fltdeck.h"
#include "shell/menu.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/textbox.h"

namespace test_shell_career_e2e {

namespace {

// Squadron 0 of the squadron card's kit flies aircraft 8 and is at
// Flattop (station 1) when it flies again on day 250.
constexpr uint16_t CEE_MOVE_DAY = 250;
constexpr int16_t CEE_FLATTOP = 1;

TEST(CareerQuit, AltQDuringTheDaysAfterAMissionLeavesThroughTheExitPathWithTheCareerStored) {
  kit::ShellRig rig;
  kit::CareerAfterKit ca{rig, true};
  rig.lm().put(LM_QUIT_TEXT, std::string("QUIT?") + '\0');
  const kit::LmPilot before = ca.pilot(ca.island, 0, CEE_MOVE_DAY, CEE_MOVE_DAY, CEE_MOVE_DAY, 8, 0);
  const uint16_t kept = rig.str("Field" + std::string(CA_STATION_NAME_BYTES - 6, '\0'));
  ds_wr16(LM_CA_STATION_NAME, kept);
  kit::CareerAfterKit::result(0, 0);
  ds_wr16(LM_TB_WAIT, 1000);   // the news waits for a key
  ds_wr8(LM_CAREER_DIRTY, 1);  // as the return from the flight holds it
  ds_wr32(LM_EXIT_HOOK, 0);

  // Alt+Q once the news waits (Alt held over the pumps in which the wait
  // takes the key), then Enter ends the wait; at the map, Y answers the
  // question.
  enum { WAIT_NEWS, WAIT_MAP, ANSWERED } step = WAIT_NEWS;
  bool asked = false;
  size_t fed = 0;
  std::vector<int> screens;
  rig.set_overrun(100);
  rig.script({kit::idle()});
  rig.before_sample = [&](size_t) {
    const auto sc = static_cast<int>(ds_rd16(LM_SCR_CURRENT));
    if (screens.empty() || screens.back() != sc) screens.push_back(sc);
    if (rig.script_left() > 1 || ++fed > 3000) return;  // stuck: the rig's overrun ends it
    switch (step) {
      case WAIT_NEWS: {
        if (ds_rd16(LM_SCR_CURRENT) != TB_SCREEN || ds_rd16(LM_TB_BODY) == 0) return rig.script_add(kit::idle());
        kit::ShellSample alt_q = kit::key_down(kit::SC_ALT);
        alt_q.keys.emplace_back(kit::SC_Q, true);
        for (const kit::ShellSample& k :
             {kit::idle(), alt_q, kit::idle(), kit::idle(), kit::key_up(kit::SC_Q), kit::key_up(kit::SC_ALT), kit::idle(),
              kit::key_tap(kit::SC_ENTER)})
          rig.script_add(k);
        step = WAIT_MAP;
        return;
      }
      case WAIT_MAP:
        if (ds_rd32(LM_HS_TABLE) != LM_BM_TABLE) return rig.script_add(kit::idle());
        asked = ds_rd8(LM_QUIT) != 0;
        for (int i = 0; i < 6; ++i) rig.script_add(kit::idle());
        rig.script_add(kit::key_tap(kit::SC_Y));
        step = ANSWERED;
        return;
      case ANSWERED:
        return rig.script_add(kit::idle());
    }
  };
  std::optional<int> code;
  try {
    code = kit::exit_code_of([] { career_after_mission(0); });
  } catch (const kit::ScriptOverrun&) {
    ADD_FAILURE() << "stalled in step " << step << " on screens " << testing::PrintToString(screens);
  }
  rig.before_sample = nullptr;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(step, ANSWERED);
  EXPECT_TRUE(asked) << "the quit request was still pending at the map";

  // The roster as saved: the pilot quit (status 1) in the same campaign and
  // squadron, at the squadron's new station.
  const auto saved = kit::read_roster_file(kit::file_bytes(rig.dir(), kit::LMK_ROSTER_FILE));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->pilots.size(), 1u);
  const kit::LmPilot& p = saved->pilots[0];
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.campaign, before.campaign);
  EXPECT_EQ(p.squadron, before.squadron);
  EXPECT_EQ(p.station, CEE_FLATTOP);
  // The best careers hold it.
  const std::vector<kit::LmPilot> best = kit::best_careers_in_mem();
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].name, p.name);
  EXPECT_EQ(best[0].status, 1);
}

}  // namespace

}  // namespace test_shell_career_e2e

namespace test_shell_career_e2e {

namespace {

using CrtSamples = std::vector<kit::ShellSample>;

// The shell's places the round trip reads, as the kit knows them.
constexpr uint16_t CRT_HAND_AT = 0x4B86, CRT_IN_DECK_AT = 0x4356;
constexpr int CRT_SCREEN_BOX = 56, CRT_SCREEN_DEBRIEF = 22, CRT_SCREEN_CEREMONY = 53, CRT_SCREEN_DECK = 60;
constexpr std::array<uint8_t, 12> CRT_MASKS = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x08, 0x02, 0x04};
constexpr uint8_t CRT_EVENT_ID = 0x80 | 7;  // module 2's texts, event 7
constexpr uint8_t CRT_RANK_A = 3;           // the kit's only rank of service A

// What one return from a flight left behind.
struct CrtTrip {
  std::vector<std::string> shown;  // the screens, in order
  std::vector<std::string> played;
  std::optional<int> code;
  kit::LmStop stop;
  kit::CareerFiles stored;  // the files as written
  uint16_t old_day = 0;
};

// Module 2's dated event, played on the first day after the flight.
void crt_plant_news(kit::EventsKit& ev, uint16_t pilot_day) {
  kit::CareerEventFile file;
  kit::CareerEvent e;
  e.kind = CE_DATED;
  e.script = "NEWS";
  e.id = CRT_EVENT_ID;
  e.first_day = static_cast<uint16_t>(pilot_day + 1);
  file.events = {e};
  ev.script("NEWS");
  ev.file(2, file);
}

// The flight's result, the career legs' stand-in's: a success with two
// aircraft down (the single-mission medal's threshold) and a score.
kit::LmResult crt_result() { return kit::release_career_stand_in_result(); }

// The shell going on after a start with the return gate: the return from
// the flight through its services, then the exit. The screens it shows are
// logged in t.shown and answered (the best-missions place and the deck
// with Esc, the debriefing with its continue button); the flight deck is
// known by its screen number, or by its hotspot table when deck_by_table.
// Afterwards t holds the stop, the exit code, the scripts played and the
// files the shell stored.
void crt_run_return(kit::ShellRig& rig, kit::EventsKit& ev, CrtTrip& t, bool deck_by_table) {
  rig.script({kit::idle()});
  size_t seen_plays = 0;
  far_ptr ceremony_text = 0;
  rig.before_sample = [&rig, &t, &ev, &seen_plays, &ceremony_text, deck_by_table](size_t) {
    const auto screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
    const bool deck = deck_by_table ? ds_rd32(LM_HS_TABLE) == LM_FD_TABLE : screen == CRT_SCREEN_DECK;
    std::string what;
    if (ds_rd32(LM_HS_TABLE) == LM_REQ_TABLE && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE)
      what = "best missions:" + std::to_string(ds_rd8(LM_BEST_PLACE));
    else if (screen == CRT_SCREEN_BOX && ds_rd16(LM_TB_BODY) != 0)
      what = "box:" + rig.prog().str_at(ds_rd16(LM_TB_BODY));
    else if (screen == CRT_SCREEN_CEREMONY && ds_rd32(LM_HS_TABLE) == LM_AW_HS_TABLE) {
      // The text is read once per ceremony: afterwards its block is freed
      // while the screen and the pointer stay.
      if (ds_rd32(LM_AW_TEXT) == ceremony_text) return;
      ceremony_text = ds_rd32(LM_AW_TEXT);
      what = "ceremony:" + kit::far_cstr(ceremony_text);
    } else if (screen == CRT_SCREEN_DEBRIEF)
      what = "debrief";
    else if (deck && ds_rd8(CRT_IN_DECK_AT) != 0)
      what = "deck";
    if (ev.played.size() > seen_plays) {
      seen_plays = ev.played.size();
      if (ev.played.back().second == 0) what = "event:" + ev.played.back().first;
    }
    if (what.empty() || (!t.shown.empty() && t.shown.back() == what)) return;
    t.shown.push_back(what);
    CrtSamples more = {kit::idle(), kit::idle()};
    if (what == "debrief") more = kit::DebriefKit::click_continue();
    if (what.starts_with("best")) more.push_back(kit::key_tap(kit::SC_ESC));
    if (what == "deck") more = {kit::idle(), kit::idle(), kit::key_tap(kit::SC_ESC), kit::idle()};
    for (const kit::ShellSample& smp : more) rig.script_add(smp);
  };
  try {
    t.stop = kit::lm_stop([&t] {
      t.code = kit::exit_code_of([] {
        shell_sim_end();
        shell_exit(0);
      });
    });
  } catch (const kit::ScriptOverrun&) {
    t.stop.fatal = "stalled on screen " + std::to_string(ds_rd16(LM_SCR_CURRENT)) + " table " +
                   std::to_string(ds_rd32(LM_HS_TABLE));
  }
  rig.before_sample = nullptr;
  t.played = ev.scripts_played();
  t.stored = kit::career_files(rig.dir());
}

// The shell back from a flight: the campaign selection's kit (62 screens,
// the mini campaign of modules 0 and 2), the text boxes, the ceremony, the
// debriefing, the events of module 2, the notes, medals and ranks, and the
// next flight deck; the career pilot HERO of service B in slot 1 of a
// roster with ANN, in the carrier squadron. The flight brought two
// aircraft down (the single-mission medal's threshold) and a score.
// With `flown`, the hand-off file is the one the forward leg's fly_mission
// wrote (carried into this rig's folder) and the pilot is of its service;
// otherwise the kit writes a service-B career patrol's hand-off.
CrtTrip crt_return_from_flight(const std::optional<kit::Bytes>& flown = std::nullopt) {
  // The return seeds the generator from the DOS clock: a fixed moment, so
  // that runs repeat.
  const kit::FakeLocalTime wall{kit::utc_of_local({1994, 6, 1, 12, 0, 0}, 0)};
  CrtTrip t;
  const uint8_t service = flown ? kit::sim_in_from(*flown).service : static_cast<uint8_t>(kit::LMC_SERVICE_B);
  kit::ShellRig rig;
  kit::CampSelKit cs{rig, 62};
  kit::TextBoxKit tb{rig};
  kit::NewPilotKit np{rig, cs.look};
  kit::DebriefKit debrief{rig};
  kit::RequesterKit req{rig, cs.look};
  cs.install();
  req.strings.resize(BEST_MSG_PLACE + 1, "Q");
  req.strings[BEST_MSG_PLACE] = "PLACE";
  req.write_strings(rig);
  kit::plant_lm_data_file_names(rig.dir());
  kit::plant_sim_end_data(rig.lm(), CRT_MASKS);
  rig.dir().write("SCD/S56.SCD", kit::lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
  ds_wr16(LM_TB_WAIT, 2);
  // Today as the shell's image holds it (a valid date): title bars of
  // service A compare it with the pilot's day.
  ds_wr8(static_cast<uint16_t>(LM_TODAY + DS_DAY), 1);
  kit::EventsKit ev{rig};
  kit::put_best_missions_in_mem({});
  kit::put_best_careers_in_mem({});
  campaign_load(2);
  const int16_t campaign = campaign_first();
  campaign_close();
  rig.set_overrun(2000);
  kit::plant_flight_deck(rig, 2, service, CRT_SCREEN_DECK);

  kit::LmPilot p = kit::sek_carrier_career_pilot(1, campaign, service,
                                                   service == kit::LMC_SERVICE_A ? CRT_RANK_A : uint8_t{0});
  kit::LmRoster r = kit::roster_of({{"ANN", {1}}, {"HERO", {}}});
  p.slot = 1;
  p.event_off = r.pilots[1].event_off;
  p.event_count = r.pilots[1].event_count;
  r.pilots[1] = p;
  kit::put_roster(rig.dir(), r);
  kit::put_current_pilot(p);
  t.old_day = p.cur_day;

  crt_plant_news(ev, p.cur_day);

  kit::LmSimIn hand;
  hand.career_slot = 1;
  hand.launch = 1;
  hand.type = 2;
  hand.service = kit::LMC_SERVICE_B;
  kit::put_flight_files(rig.dir(), hand, crt_result());
  if (flown) rig.dir().write(kit::LMK_HANDOFF_FILE, kit::as_string(*flown));
  const kit::Bytes hb = flown ? *flown : kit::sim_in_bytes(hand);
  for (size_t i = 0; i < hb.size(); ++i) ds_wr8(static_cast<uint16_t>(CRT_HAND_AT + i), hb[i]);
  ds_wr8(LM_CAREER_DIRTY, 0);
  ds_wr32(LM_EXIT_HOOK, 0);

  crt_run_return(rig, ev, t, false);
  return t;
}

// Back from the flight: the flight enters the best missions (first place)
// and is debriefed; the medal of two aircraft in one mission is awarded;
// the news of module 2 dated the day after the flight is played; the
// next mission's flight deck opens and is left; the shell's exit stores
// the career. Read back apart from the shell, the roster holds the mission,
// score, kills, the medal and the event seen by this pilot alone, and the
// best missions the flight; a second trip writes the same bytes.
TEST(CareerRoundTrip, BackFromAFlightTheCareerGoesOnAndTheExitStoresIt) {
  const CrtTrip t = crt_return_from_flight();
  ASSERT_FALSE(t.stop.stopped()) << t.stop.module << ":" << t.stop.line << " " << t.stop.fatal << " after "
                                 << testing::PrintToString(t.shown) << testing::PrintToString(t.played);
  EXPECT_EQ(t.code, 0);
  const std::string medal = kit::sek_note(12 + kit::SEK_MEDAL_MISSION);
  EXPECT_EQ(t.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + medal, "event:NEWS", "deck"}));

  // HERO in slot 1 of the two: the mission, its success, the two
  // aircraft, a score and the mission medal, a later day, the news in its
  // own seen list alone; the flight alone in the best missions; a career
  // that goes on is no best career yet.
  kit::CareerWant want;
  want.pilots = 2;
  want.slot = 1;
  want.name = "HERO";
  want.status = 0;
  want.missions = 1;
  want.successes = 1;
  want.own_planes = 2;
  want.scored = true;
  want.medals = {{kit::SEK_MEDAL_MISSION, 1}};
  want.day_after = t.old_day;
  want.seen = {{1, {CRT_EVENT_ID}}, {0, {1}}};
  want.best.emplace().own_planes = 2;
  want.careers_empty = true;
  EXPECT_EQ(kit::career_differences(t.stored, want), std::vector<std::string>{});

  // The same trip again: the same files, byte for byte.
  const CrtTrip again = crt_return_from_flight();
  EXPECT_EQ(again.shown, t.shown);
  EXPECT_TRUE(again.stored == t.stored);
}

}  // namespace

}  // namespace test_shell_career_e2e

namespace test_shell_career_e2e {

namespace {

// The forward leg of the round trip: what the flight's start left in the
// game folder.
struct CrtFlown {
  std::optional<int> code;
  kit::LmStop stop;
  std::vector<int> steps;  // the screens the player acted on, in order
  kit::Bytes hand;         // the hand-off file as fly_mission wrote it
  kit::Bytes script_file;  // SCRIPT.DAT as it wrote it
  std::optional<kit::ScriptRead> script;
  std::string why;
};

constexpr uint16_t CRT_SEED = 0x2468;
constexpr uint8_t CRT_HERO_SLOT = 1;

// A career pilot of service A's fighter squadron in roster slot 1, whose
// schedule asks a patrol the generator builds, on the flight deck: next
// mission, the briefing, the preflight screen, fly. fly_mission writes the
// mission script and the hand-off record and leaves for the flight
// program.
CrtFlown crt_fly_forward() {
  CrtFlown f;
  kit::ShellRig rig;
  kit::MainMenuKit menu{rig};
  kit::BriefScreenKit brief{rig};
  kit::PreflightScreenKit preflight{rig};
  kit::ViewerScene scene{rig};
  kit::ViewScreenKit view{rig};
  kit::MiniCampaign mc;
  kit::fltdeck_patrol_pilot(rig.lm(), mc, CRT_SEED);
  kit::FltMapScreenKit map{rig, kit::LMC_AREA + 1};
  scene.aircraft_files(3, 80);
  kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN, static_cast<uint8_t>(kit::LMC_SERVICE_A)};
  ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  ds_wr8(LM_PILOT_ROSTER_SLOT, CRT_HERO_SLOT);
  kit::plant_lm_data_file_names(rig.dir());
  const kit::Bytes pal = kit::pal_file(kit::MainMenuKit::palette(), {});
  rig.dir().write("PAL/P37.PAL", kit::as_string(pal));
  const kit::Bytes pic = kit::scr_plane_file(320, 200, kit::MainMenuKit::background(), kit::HiPlane::Vga);
  rig.dir().write("SCR/P37.SCR", kit::as_string(pic));

  // Each step waits until its screen's table is up, then clicks.
  const std::array<std::pair<far_ptr, CrtSamples>, 3> steps = {{
      {LM_FD_TABLE, kit::FltDeckKit::click(FD_NEXT)},
      {LM_BR_TABLE, kit::BriefScreenKit::click(BR_PREFLIGHT)},
      {LM_PF_TABLE, kit::PreflightScreenKit::click(PF_FLY)},
  }};
  size_t fed = 0;
  rig.set_overrun(2000);
  rig.script({kit::idle()});
  rig.before_sample = [&rig, &f, &steps, &fed](size_t) {
    if (rig.script_left() > 1 || ++fed > 3000) return;
    const size_t at = f.steps.size();
    if (at >= steps.size() || ds_rd32(LM_HS_TABLE) != steps[at].first) return rig.script_add(kit::idle());
    f.steps.push_back(static_cast<int>(at));
    for (int i = 0; i < 8; ++i) rig.script_add(kit::idle());
    for (const kit::ShellSample& s : steps[at].second) rig.script_add(s);
  };
  try {
    f.stop = kit::lm_stop([&f] {
      flight_deck();
      if (ds_rd8(LM_FD_FLY_FLAG) == 1) f.code = kit::exit_code_of([] { fly_mission(CM_FLY_CAREER); });
    });
  } catch (const kit::ScriptOverrun&) {
    f.stop.fatal = "stalled after step " + std::to_string(f.steps.size());
  }
  rig.before_sample = nullptr;
  wd_close();
  if (kit::has_file(rig.dir(), kit::LMK_HANDOFF_FILE)) f.hand = kit::file_bytes(rig.dir(), kit::LMK_HANDOFF_FILE);
  if (kit::has_file(rig.dir(), kit::LMR_SCRIPT)) {
    f.script_file = kit::file_bytes(rig.dir(), kit::LMR_SCRIPT);
    f.script = kit::read_script(f.script_file, &f.why);
  }
  return f;
}

// The round trip joined: the flight starts from the flight deck of one
// shell run and returns into a new shell start with the hand-off record
// that fly_mission wrote. Shortcuts, each as the shell would reach the
// same routine: the forward leg starts at the flight deck (the career
// menu and the new pilot's screens are run by CareerSetupEndToEnd); the
// two shell starts are two rigs, as the two runs have two memories, and
// the files the flight's start left (the hand-off record) are carried
// into the return's folder, whose world (module 2's campaign and events,
// the medals and ranks, the roster with the pilot in slot 1) is the
// return leg's; the kit then writes the flight's result beside the
// carried hand-off; the return enters through shell_sim_end as the main
// routine does after the return gate, with the hand-off also in memory
// as the shell's data segment holds it before reading the file.
TEST(CareerRoundTrip, TheFlightFromTheDeckComesBackThroughTheShellsReturnAndIsStored) {
  const CrtFlown f = crt_fly_forward();
  ASSERT_FALSE(f.stop.stopped()) << f.stop.module << ":" << f.stop.line << " " << f.stop.fatal;
  EXPECT_EQ(f.steps.size(), 3u);
  EXPECT_EQ(f.code, 3);
  ASSERT_TRUE(f.script) << f.why;
  EXPECT_FALSE(f.script->aircraft.empty());
  ASSERT_EQ(f.hand.size(), 13u);
  const kit::LmSimIn hand = kit::sim_in_from(f.hand);
  EXPECT_EQ(hand.career_slot, CRT_HERO_SLOT);
  EXPECT_EQ(hand.launch, MODE_CAREER);
  EXPECT_EQ(hand.type, MT_PATROL);
  EXPECT_EQ(hand.service, static_cast<uint8_t>(kit::LMC_SERVICE_A));

  const CrtTrip t = crt_return_from_flight(f.hand);
  ASSERT_FALSE(t.stop.stopped()) << t.stop.module << ":" << t.stop.line << " " << t.stop.fatal << " after "
                                 << testing::PrintToString(t.shown) << testing::PrintToString(t.played);
  EXPECT_EQ(t.code, 0);
  // Service A's career-total medal (one aircraft) is reached by the two
  // aircraft the flight brought down.
  const std::string medal = kit::sek_note(12 + kit::SEK_MEDAL_A_ONLY);
  EXPECT_EQ(t.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + medal, "event:NEWS", "deck"}));
  // HERO of the hand-off's service, with the mission, the two aircraft, a
  // score, the medal and service A's rank, the news in its seen list; the
  // flight in the best missions with the hand-off's service and type.
  kit::CareerWant want;
  want.pilots = 2;
  want.slot = CRT_HERO_SLOT;
  want.name = "HERO";
  want.service = hand.service;
  want.status = 0;
  want.missions = 1;
  want.own_planes = 2;
  want.scored = true;
  want.medals = {{kit::SEK_MEDAL_A_ONLY, 1}};
  want.rank = CRT_RANK_A;
  want.seen = {{CRT_HERO_SLOT, {CRT_EVENT_ID}}};
  want.best.emplace();
  want.best->type = hand.type;
  want.best->service = hand.service;
  EXPECT_EQ(kit::career_differences(t.stored, want), std::vector<std::string>{});

  // The script again from the start: the same files, byte for byte.
  const CrtFlown f2 = crt_fly_forward();
  EXPECT_EQ(f2.hand, f.hand);
  EXPECT_TRUE(f2.script_file == f.script_file);
  const CrtTrip again = crt_return_from_flight(f2.hand);
  EXPECT_EQ(again.shown, t.shown);
  EXPECT_TRUE(again.stored == t.stored);
}

}  // namespace

}  // namespace test_shell_career_e2e

namespace test_shell_career_e2e {

namespace {

// The return into the same rig's folder after the flight: the return's
// screens (text boxes, debriefing, best-missions place, notes, medals and
// ranks, module 2's events) are planted beside the forward world, the
// flight's result is written beside the hand-off fly_mission left, and the
// shell starts again at its return gate: shell_sim_end, then the exit.
void crt_back_in_same_rig(kit::ShellRig& rig, kit::ShellLook& look, const kit::Bytes& hand_bytes, CrtTrip& t) {
  rig.restart_after_exit();
  // The ceremony's kit plants a calendar of its own; the image holds one,
  // the forward world's, under which the pilot's days were counted.
  const auto epoch = static_cast<int32_t>(ds_rd32(LM_DATE_EPOCH));
  kit::TextBoxKit tb{rig};
  kit::NewPilotKit np{rig, look};  // the ceremony's screen, names and strings
  kit::DebriefKit debrief{rig};
  kit::RequesterKit req{rig, look};
  req.strings.resize(BEST_MSG_PLACE + 1, "Q");
  req.strings[BEST_MSG_PLACE] = "PLACE";
  req.write_strings(rig);
  kit::plant_sim_end_data(rig.lm(), CRT_MASKS);
  rig.dir().write("SCD/S56.SCD", kit::lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
  ds_wr16(LM_TB_WAIT, 2);
  kit::EventsKit ev{rig, look};
  kit::plant_lm_epoch(epoch);
  // The debriefing's kit stages its table in the far area over the flight
  // deck's: the deck's table as the forward leg planted it.
  kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN, static_cast<uint8_t>(kit::LMC_SERVICE_A)};
  // A new start loads the shell's data afresh, where the rig keeps one
  // memory: the fly flag that the forward leg's briefing set is clear.
  ds_wr8(LM_FLY_FLAG, 0);
  kit::put_best_missions_in_mem({});
  kit::put_best_careers_in_mem({});
  const kit::LmPilot p = kit::current_pilot();
  t.old_day = p.cur_day;

  crt_plant_news(ev, p.cur_day);

  // The flight's result beside the hand-off record as fly_mission wrote it.
  kit::put_flight_files(rig.dir(), kit::sim_in_from(hand_bytes), crt_result());
  rig.dir().write(kit::LMK_HANDOFF_FILE, kit::as_string(hand_bytes));
  for (size_t i = 0; i < hand_bytes.size(); ++i) ds_wr8(static_cast<uint16_t>(CRT_HAND_AT + i), hand_bytes[i]);
  ds_wr8(LM_CAREER_DIRTY, 0);
  ds_wr32(LM_EXIT_HOOK, 0);

  crt_run_return(rig, ev, t, true);
}

// The forward leg in one shell run from the career menu: the roster holds
// ANN and, in slot 1, HERO, the career pilot of service A's fighter
// squadron whose schedule asks a patrol; continue (choice 2), HERO picked
// in the roster, then on the flight deck next mission, the briefing, the
// preflight screen, fly. The screens acted on are logged by their tables.
CrtFlown crt_fly_from_menu(CrtTrip* back = nullptr) {
  // The career menu and the return seed the generator from the DOS clock:
  // a fixed moment, so that runs repeat.
  const kit::FakeLocalTime wall{kit::utc_of_local({1994, 6, 1, 12, 0, 0}, 0)};
  CrtFlown f;
  kit::ShellRig rig;
  kit::RosterScreenKit roster{rig};
  kit::MainMenuKit menu{rig};
  kit::CareerMenuKit cm{rig};
  kit::BriefScreenKit brief{rig};
  kit::PreflightScreenKit preflight{rig};
  kit::ViewerScene scene{rig};
  kit::ViewScreenKit view{rig};
  kit::MiniCampaign mc;
  kit::fltdeck_patrol_career(rig.lm(), mc, CRT_SEED);
  kit::FltMapScreenKit map{rig, kit::LMC_AREA + 1};
  scene.aircraft_files(3, 80);
  kit::FltDeckKit deck{rig, kit::BriefScreenKit::SCREEN, static_cast<uint8_t>(kit::LMC_SERVICE_A)};
  career_init();
  kit::plant_roster_module_text();
  ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  kit::plant_lm_data_file_names(rig.dir());
  const kit::Bytes pal = kit::pal_file(kit::MainMenuKit::palette(), {});
  rig.dir().write("PAL/P37.PAL", kit::as_string(pal));
  const kit::Bytes pic = kit::scr_plane_file(320, 200, kit::MainMenuKit::background(), kit::HiPlane::Vga);
  rig.dir().write("SCR/P37.SCR", kit::as_string(pic));

  // The roster on file: the pilot as the patrol world planted it, in slot 1.
  kit::LmPilot hero = kit::current_pilot();
  hero.name = "HERO";
  hero.status = 0;
  kit::LmRoster r = kit::roster_of({{"ANN", {1}}, {"HERO", {}}});
  hero.slot = CRT_HERO_SLOT;
  hero.event_off = r.pilots[1].event_off;
  hero.event_count = r.pilots[1].event_count;
  r.pilots[1] = hero;
  kit::put_roster(rig.dir(), r);

  const std::array<std::pair<far_ptr, CrtSamples>, 5> steps = {{
      {LM_CM_TABLE, kit::CareerMenuKit::click(CM_CONTINUE)},
      {LM_RO_TABLE, [] {
         CrtSamples s = kit::RosterScreenKit::click(kit::RosterScreenKit::row(CRT_HERO_SLOT));
         for (const kit::ShellSample& k : kit::RosterScreenKit::click(kit::RosterScreenKit::button(RO_SELECT, true)))
           s.push_back(k);
         return s;
       }()},
      {LM_FD_TABLE, kit::FltDeckKit::click(FD_NEXT)},
      {LM_BR_TABLE, kit::BriefScreenKit::click(BR_PREFLIGHT)},
      {LM_PF_TABLE, kit::PreflightScreenKit::click(PF_FLY)},
  }};
  size_t fed = 0;
  rig.set_overrun(3000);
  rig.script({kit::idle()});
  rig.before_sample = [&rig, &f, &steps, &fed](size_t) {
    if (rig.script_left() > 1 || ++fed > 4000) return;
    const size_t at = f.steps.size();
    if (at >= steps.size() || ds_rd32(LM_HS_TABLE) != steps[at].first) return rig.script_add(kit::idle());
    f.steps.push_back(static_cast<int>(at));
    for (int i = 0; i < 8; ++i) rig.script_add(kit::idle());
    for (const kit::ShellSample& s : steps[at].second) rig.script_add(s);
  };
  try {
    f.stop = kit::lm_stop([&f] { f.code = kit::exit_code_of([] { career_menu_run(); }); });
  } catch (const kit::ScriptOverrun&) {
    f.stop.fatal = "stalled after step " + std::to_string(f.steps.size()) + " table " +
                   std::to_string(ds_rd32(LM_HS_TABLE));
  }
  rig.before_sample = nullptr;
  wd_close();
  if (kit::has_file(rig.dir(), kit::LMK_HANDOFF_FILE)) f.hand = kit::file_bytes(rig.dir(), kit::LMK_HANDOFF_FILE);
  if (kit::has_file(rig.dir(), kit::LMR_SCRIPT)) {
    f.script_file = kit::file_bytes(rig.dir(), kit::LMR_SCRIPT);
    f.script = kit::read_script(f.script_file, &f.why);
  }
  if (back != nullptr && f.code == 3 && f.hand.size() == 13) crt_back_in_same_rig(rig, roster.look, f.hand, *back);
  return f;
}

TEST(CareerRoundTrip, FromTheCareerMenuTheContinuedPilotFliesItsPatrol) {
  const CrtFlown f = crt_fly_from_menu();
  ASSERT_FALSE(f.stop.stopped()) << f.stop.module << ":" << f.stop.line << " " << f.stop.fatal << " steps "
                                 << f.steps.size();
  EXPECT_EQ(f.steps.size(), 5u);
  EXPECT_EQ(f.code, 3);
  ASSERT_TRUE(f.script) << f.why;
  ASSERT_EQ(f.hand.size(), 13u);
  const kit::LmSimIn hand = kit::sim_in_from(f.hand);
  EXPECT_EQ(hand.career_slot, CRT_HERO_SLOT);
  EXPECT_EQ(hand.launch, MODE_CAREER);
  EXPECT_EQ(hand.type, MT_PATROL);
}

}  // namespace

}  // namespace test_shell_career_e2e

namespace test_shell_career_e2e {

namespace {

// The round trip in one rig and one pilot record: the career menu, the
// flight's start, then the shell started again in the same folder and
// memory at its return gate, and the exit. Back from the flight: the
// best-missions place, the debriefing, service A's career-total medal for
// the two aircraft, module 2's news dated the day after the flight, and the
// next mission's flight deck, left. The squadron's schedule gives the next
// mission FLTDECK_CAREER_PERIOD / FLTDECK_CAREER_MISSIONS days on, so the
// career goes on in its campaign. Read back apart from the shell, the
// roster holds the mission, score, kills, medal, the new day and the news
// in this pilot's seen list alone; the best missions the flight; a second
// run writes the same files, byte for byte.
TEST(CareerRoundTrip, OneRigFromTheCareerMenuThroughTheFlightToTheNextFlightDeck) {
  CrtTrip t;
  const CrtFlown f = crt_fly_from_menu(&t);
  ASSERT_FALSE(f.stop.stopped()) << f.stop.module << ":" << f.stop.line << " " << f.stop.fatal;
  ASSERT_EQ(f.code, 3);
  ASSERT_FALSE(t.stop.stopped()) << t.stop.module << ":" << t.stop.line << " " << t.stop.fatal << " after "
                                 << testing::PrintToString(t.shown) << testing::PrintToString(t.played);
  EXPECT_EQ(t.code, 0);
  // Service A's career-total medal, then the promotion (text 32) from the
  // patrol pilot's rank 0 to service A's only rank.
  const std::string medal = kit::sek_note(12 + kit::SEK_MEDAL_A_ONLY), promoted = kit::sek_note(32);
  EXPECT_EQ(t.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + medal, "ceremony:" + promoted,
                                               "event:NEWS", "deck"}));
  EXPECT_EQ(t.played, std::vector<std::string>{"NEWS"});

  // The day the pilot flew on is the world's, the day the schedule's next
  // day is counted from.
  EXPECT_EQ(t.old_day, kit::lmqm_day());
  EXPECT_EQ(kit::career_differences(t.stored, kit::patrol_career_after_flight(CRT_HERO_SLOT, "HERO", CRT_EVENT_ID, CRT_RANK_A)),
            std::vector<std::string>{});

  // The same run again: the same flight files, screens and stored files.
  CrtTrip again;
  const CrtFlown f2 = crt_fly_from_menu(&again);
  EXPECT_EQ(f2.hand, f.hand);
  EXPECT_TRUE(f2.script_file == f.script_file);
  EXPECT_EQ(again.shown, t.shown);
  EXPECT_TRUE(again.stored == t.stored);
}

}  // namespace

}  // namespace test_shell_career_e2e

namespace test_shell_career_e2e {

namespace {

// The rig's stop capture across the shell's exit (as fly_mission leaves
// for the flight) and its new start in the same rig: the exit closes every
// DOS handle, the console's with them, so a stop's report must still reach
// the capture afterwards, and the new start has the five standard handles
// again (a file opened then does not take the console's place).
TEST(CareerRoundTrip, AStopAfterTheShellsExitAndNewStartInOneRigIsReported) {
  kit::ShellRig rig;
  const auto stop_146 = [] { return kit::lm_stop([] { assert_fail0(LM_MOD_ALERT, HS_LINE_NOT_FOCUSABLE); }); };
  std::optional<int> code;
  EXPECT_FALSE(kit::lm_stop([&code] { code = kit::exit_code_of([] { prog_exit(3); }); }).stopped());
  EXPECT_EQ(code, 3);
  const kit::LmStop after_exit = stop_146();
  EXPECT_TRUE(after_exit.asserted);
  EXPECT_EQ(after_exit.line, HS_LINE_NOT_FOCUSABLE);

  (void)kit::exit_code_of([] { prog_exit(3); });
  rig.restart_after_exit();
  for (uint16_t h = 0; h < 5; ++h) EXPECT_NE(dos_handle_at(h), nullptr) << "handle " << h;
  const kit::LmStop after_restart = stop_146();
  EXPECT_TRUE(after_restart.asserted);
  EXPECT_EQ(after_restart.module, kit::lm_module_text(far_seg(LM_MOD_ALERT)));
  EXPECT_EQ(after_restart.line, HS_LINE_NOT_FOCUSABLE);
}

}  // namespace

}  // namespace test_shell_career_e2e
