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
  flight.during_flight = [&game] {
    kit::put_file(game->dir(), kit::LMK_RESULT_FILE, kit::result_bytes(kit::release_career_stand_in_result()));
  };
  kit::ReleaseGame g(flight);
  game = &g;
  kit::release_career_chain_begin(g);
  shell_services t = kit::release_career_trip_services(shell_services_set({}), real);
  shell_services_set(t);

  // The shell's starts, the trip's steps and the return's screens as
  // they come.
  kit::ReleaseCareerStarts starts(g, new_pilot);
  starts.steps(g);
  kit::ReleaseCareerSeen seen;
  kit::release_career_watch(g, starts, seen);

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
  r.shown = seen.shown;
  r.trail = seen.trail;
  starts.give_back();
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
