// The career round trip as a leg of the whole game on one synthetic
// release: the intro skipped by a key; the real shell start-up (the
// campaign database's real load) to the real main menu; its career entry;
// the career menu's continue; the roster's career pilot; the flight deck's
// next mission, the briefing, the preflight screen and fly: fly_mission
// writes the mission and the hand-off record and the shell leaves for the
// flight program with its code. The flight program's session stays a fake,
// which writes the flight's result beside the hand-off as the flight would;
// the shell then starts again at its return gate: the return from the
// flight (best-missions place, debriefing, the medal and promotion
// ceremonies), the day after the flight's news of module 2, the next
// mission's flight deck, left; the main menu again, and Alt+Q and yes end
// the chain with status 0. Each shell start attaches the screens' kits to
// the running shell, planting what its image and the still faked loaders
// would hold; the pilot's record comes from the roster file the real load
// reads. Read back apart from the shell, the roster holds the mission and
// the news seen, the best missions the flight; a second run of the chain
// writes the same files after the same number of pumps. The same chain
// with a NEW pilot: the career menu's new career, the new-pilot screens
// (service, set, name, rank, start, accept), the campaign selection, the
// squadron card and the station map on the same patrol world lead to the
// flight deck, and from its next mission the trip goes on as above.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/shell_data.h"
#include "campaign/squadrons.h"
#include "campaign/string_tables.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dos.h"
#include "kit/kit_events.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_aces.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_release_career.h"
#include "kit/kit_release_career_starts.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_new_career.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_roster_screen.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "kit/kit_viewer.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/bigmap.h"
#include "shell/brief.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/careermenu.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/events.h"
#include "shell/fltdeck.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/roster.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"

namespace test_dos_whole_game_career {

namespace {

using WgcSamples = std::vector<kit::ShellSample>;

// The shell's places the trip reads, as the kits know them.
constexpr uint16_t WGC_IN_DECK_AT = 0x4356;
constexpr int WGC_SCREEN_BOX = 56, WGC_SCREEN_DEBRIEF = 22, WGC_SCREEN_CEREMONY = 53;

// What one run of the chain left.
struct WgcRun {
  int status = -1;
  std::string error;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::string waiting;             // the step still waited for
  std::vector<std::string> shown;  // the return's screens, in order
  std::vector<std::string> trail;  // pump:screen/hotspot table after the flight, as they changed
  kit::CareerFiles stored;     // the career's files as the chain left them
  std::string hand, script;    // and the flight's hand-off and mission
};

// The flight's result: a success with two aircraft down and a score.
kit::LmResult wgc_result() {
  kit::LmResult res;
  res.outcome = 3;
  res.own = {0, 0, 0, 2};
  res.side = {0, 0, 0, 2};
  res.kill_points = 40;
  res.score = 60;
  return res;
}

bool wgc_table_is(far_ptr table) { return ds_rd32(LM_HS_TABLE) == table; }

// With `new_pilot`, the pilot is made on the new-pilot screens in place
// of continued from the roster.
WgcRun wgc_run(bool new_pilot = false) {
  // The career menu and the return seed the generator from the DOS clock:
  // a fixed moment, so that runs repeat.
  const kit::FakeLocalTime wall{kit::utc_of_local({1994, 6, 1, 12, 0, 0}, 0)};
  WgcRun r;
  // The shell's services for real but the loaders the kits stand in for
  // (screens, fonts, parts, screen init, preferences, plate buffer, the
  // dialogs' once-only set-up): taken before the release installs its fakes.
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::ReleaseGame* game = nullptr;
  kit::KvMainSpec flight;
  flight.during_flight = [&game] { kit::put_file(game->dir(), kit::LMK_RESULT_FILE, kit::result_bytes(wgc_result())); };
  kit::ReleaseGame g(flight);
  game = &g;
  kit::release_career_chain_begin(g);
  shell_services t = kit::release_career_trip_services(shell_services_set({}), real);
  shell_services_set(t);

  std::unique_ptr<kit::ReleaseCareerFirstStart> first;
  std::unique_ptr<kit::ReleaseCareerNewStart> made;
  std::unique_ptr<kit::ReleaseCareerReturnStart> back;
  g.on_shell_start = [&] {
    if (!first && !made) {
      if (new_pilot)
        made = std::make_unique<kit::ReleaseCareerNewStart>(g.dir());
      else
        first = std::make_unique<kit::ReleaseCareerFirstStart>(g.dir(), kit::ReleaseCareerStartSetup{});
    } else {
      first.reset();
      made.reset();
      back.reset();
      back = std::make_unique<kit::ReleaseCareerReturnStart>(g.dir(), kit::ReleaseCareerStartSetup{});
    }
  };

  // The forward leg's screens, each clicked once its table is up.
  const auto in_shell = [](far_ptr table) { return [table] { return wgc_table_is(table); }; };
  g.step({"main menu", PROG_LM, in_shell(LM_MM_TABLE), [] { return kit::samples_after(8, kit::MainMenuKit::click(MM_CAREER)); }});
  if (new_pilot) {
    kit::release_career_new_pilot_steps(g, made);
  } else {
    g.step({"career menu", PROG_LM, in_shell(LM_CM_TABLE),
            [] { return kit::samples_after(8, kit::CareerMenuKit::click(CM_CONTINUE)); }});
    g.step({"roster", PROG_LM, in_shell(LM_RO_TABLE), [] {
              WgcSamples s = kit::RosterScreenKit::click(kit::RosterScreenKit::row(kit::RELEASE_CAREER_HERO_SLOT));
              for (const kit::ShellSample& k :
                   kit::RosterScreenKit::click(kit::RosterScreenKit::button(RO_SELECT, true)))
                s.push_back(k);
              return kit::samples_after(8, s);
            }});
  }
  g.step({"flight deck", PROG_LM, in_shell(LM_FD_TABLE), [] { return kit::samples_after(8, kit::FltDeckKit::click(FD_NEXT)); }});
  g.step({"briefing", PROG_LM, in_shell(LM_BR_TABLE),
          [] { return kit::samples_after(8, kit::BriefScreenKit::click(BR_PREFLIGHT)); }});
  g.step({"preflight", PROG_LM, in_shell(LM_PF_TABLE),
          [] { return kit::samples_after(8, kit::PreflightScreenKit::click(PF_FLY)); }});
  // Back from the flight: the best-missions place and the debriefing
  // answered, the ceremonies and the news left to their waits.
  g.step({"best missions", PROG_LM,
          [&back] { return back && wgc_table_is(LM_REQ_TABLE) && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE; },
          [] { return kit::samples_after(2, {kit::key_tap(kit::SC_ESC)}); }});
  g.step({"debriefing", PROG_LM, [] { return ds_rd16(LM_SCR_CURRENT) == WGC_SCREEN_DEBRIEF; },
          [] { return kit::DebriefKit::click_continue(); }});
  g.step({"next flight deck", PROG_LM, [] { return wgc_table_is(LM_FD_TABLE) && ds_rd8(WGC_IN_DECK_AT) != 0; },
          [] { return kit::samples_after(8, {kit::key_tap(kit::SC_ESC), kit::idle()}); }});
  // The main menu again: Alt+Q, then Y once the question is up.
  g.step({"main menu again", PROG_LM, in_shell(LM_MM_TABLE), [] {
            return kit::samples_after(8, kit::alt_q_then_yes());
          }});

  // The return's screens as they come, for the test.
  far_ptr ceremony_text = 0;
  far_ptr seen_event = 0;
  std::string last_place;
  g.at_pump = [&](unsigned n) {
    if (prog_current_id() != PROG_LM || !back) return;
    const auto screen = static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT));
    char place[32];
    std::snprintf(place, sizeof place, "%d/%08X", screen, static_cast<unsigned>(ds_rd32(LM_HS_TABLE)));
    if (place != last_place) {
      last_place = place;
      r.trail.push_back(std::to_string(n) + ":" + last_place);
    }
    std::string what;
    if (wgc_table_is(LM_REQ_TABLE) && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE)
      what = "best missions:" + std::to_string(ds_rd8(LM_BEST_PLACE));
    else if (screen == WGC_SCREEN_BOX && ds_rd16(LM_TB_BODY) != 0)
      what = "box:" + back->rig.prog().str_at(ds_rd16(LM_TB_BODY));
    else if (screen == WGC_SCREEN_CEREMONY && wgc_table_is(LM_AW_HS_TABLE)) {
      if (ds_rd32(LM_AW_TEXT) == ceremony_text) return;
      ceremony_text = ds_rd32(LM_AW_TEXT);
      what = "ceremony:" + kit::far_cstr(ceremony_text);
    } else if (screen == WGC_SCREEN_DEBRIEF)
      what = "debrief";
    else if (wgc_table_is(LM_FD_TABLE) && ds_rd8(WGC_IN_DECK_AT) != 0)
      what = "deck";
    else if (wgc_table_is(LM_MM_TABLE))
      what = "main menu";
    // The event being played: its script's name and seen-list id.
    const far_ptr playing = ds_rd32(LM_EV_PLAYING);
    if (playing != 0 && playing != seen_event) {
      seen_event = playing;
      std::string name;
      for (uint32_t i = 0; i < CE_SCRIPT_BYTES && far_rd8(far_add(playing, CE_SCRIPT + i)) != 0; ++i)
        name += static_cast<char>(far_rd8(far_add(playing, CE_SCRIPT + i)));
      what = "event:" + name + ":" + std::to_string(far_rd8(far_add(playing, CE_ID)));
    }
    if (what.empty() || (!r.shown.empty() && r.shown.back() == what)) return;
    r.shown.push_back(what);
  };

  try {
    r.status = g.run();
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.waiting = g.step_waiting();
  back.reset();
  first.reset();
  r.stored = kit::career_files(g.dir());
  r.hand = g.dir().read(kit::KVK_SIM_IN);
  r.script = g.dir().read(kit::LMR_SCRIPT);
  return r;
}

// One career round trip through the whole chain and what both pilots
// share after it: the continued pilot HERO of the roster's slot 1, or a new
// pilot HERO made from the main menu after ANN (slot 1 too), who is also
// checked for the service and set it was given.
void wgc_expect_round_trip(bool new_pilot) {
  const WgcRun r = wgc_run(new_pilot);
  ASSERT_EQ(r.error, "") << "waiting for " << r.waiting << " after " << r.pumps << " pumps; steps "
                         << testing::PrintToString(r.steps) << " shown " << testing::PrintToString(r.shown)
                         << " trail " << testing::PrintToString(r.trail);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.waiting, "");
  // The shell leaves for the flight with code 3 and the first start's
  // gate; the flight program comes back with the return gate; the shell's
  // quit ends the chain.
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START},
                                                    {PROG_LM, 3, GATE_FIRST_START},
                                                    {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                    {PROG_LM, 0, 0}}));
  // Back from the flight: the best-missions place, the debriefing, service
  // A's career-total medal, the promotion (text 32) from rank 0 to service
  // A's only rank, module 2's news, the next flight deck, the main menu.
  const std::string medal = kit::sek_note(12 + kit::SEK_MEDAL_A_ONLY), promoted = kit::sek_note(32);
  EXPECT_EQ(r.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + medal, "ceremony:" + promoted,
                                               "event:NEWS:" + std::to_string(kit::RELEASE_CAREER_EVENT_ID), "deck", "main menu"}))
      << testing::PrintToString(r.trail);

  // The mission fly_mission handed over: the career patrol of slot 1, in a
  // script the kit's reader takes.
  ASSERT_EQ(r.hand.size(), 13u);
  const kit::LmSimIn hand = kit::sim_in_from(kit::Bytes(r.hand.begin(), r.hand.end()));
  EXPECT_EQ(hand.career_slot, kit::RELEASE_CAREER_HERO_SLOT);
  EXPECT_EQ(hand.launch, MODE_CAREER);
  EXPECT_EQ(hand.type, MT_PATROL);
  std::string why;
  const auto script = kit::read_script(kit::Bytes(r.script.begin(), r.script.end()), &why);
  ASSERT_TRUE(script) << why;
  EXPECT_FALSE(script->aircraft.empty());

  // The career as the quit stored it: the patrol world's after its first
  // patrol; the new pilot also of the service and set it was given, beside
  // ANN as she was.
  kit::CareerWant want = kit::patrol_career_after_flight(kit::RELEASE_CAREER_HERO_SLOT, "HERO", kit::RELEASE_CAREER_EVENT_ID, kit::RELEASE_CAREER_RANK_A);
  if (new_pilot) {
    want.names[0] = "ANN";
    want.service = static_cast<uint8_t>(kit::LMC_SERVICE_A);
    want.cset = 0;
  }
  EXPECT_EQ(kit::career_differences(r.stored, want), std::vector<std::string>{});

  // The whole chain again: the same files after the same pumps.
  const WgcRun again = wgc_run(new_pilot);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
  EXPECT_EQ(again.shown, r.shown);
  EXPECT_TRUE(again.stored == r.stored);
  EXPECT_TRUE(again.hand == r.hand && again.script == r.script);
}

TEST(WholeGameCareer, TheContinuedPilotFliesFromTheMainMenuAndComesBackToTheNextFlightDeck) {
  wgc_expect_round_trip(false);
}

TEST(WholeGameCareer, ANewPilotMadeFromTheMainMenuFliesItsFirstPatrolAndComesBackToTheNextFlightDeck) {
  wgc_expect_round_trip(true);
}

}  // namespace

}  // namespace test_dos_whole_game_career
