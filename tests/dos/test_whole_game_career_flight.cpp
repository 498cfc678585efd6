// The career round trip with the real flight program, as a leg of the
// whole game on one synthetic release: the intro skipped by a key; the
// real shell start-up to the main menu; its career entry, the career
// menu's continue, the roster's career pilot; the flight deck's next
// mission, the briefing, the preflight screen and fly: the shell writes
// the generated career patrol and the hand-off record and leaves for the
// flight program. The flight program (kit_release_chain.h) scans that
// script, builds the world with every plane parked at its base (the
// parked start's image facts planted, kit_release_takeoff.h), flies it
// for a fixed number of frames with computer pilots on both sides,
// records the tape and ends at the end prompt with its own result record;
// its last frame presented shows the cockpit's layers around the window
// and the sky and the ground either side of the camera's horizon, and its
// message lines the take-off advice in the words of the release's string
// pool, which the flight reads from its volume.
// The shell's return reads that result: the best-missions place, the
// debriefing, the ceremonies the result earns, the day after the flight's
// news, the next flight deck, left; the main menu again, Alt+Q and yes,
// status 0. The stored career is the patrol world's after a patrol that
// downed nothing; a second chain leaves the same files and frames. The
// same trip with a NEW pilot made on the new-pilot screens, the campaign
// selection, the squadron card and the station map of the same world.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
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
#include "kit/kit_enh.h"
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
#include "kit/kit_release_chain.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_new_career.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_release_shot.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_results.h"
#include "kit/kit_seam.h"
#include "kit/kit_tape.h"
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

namespace test_dos_whole_game_career_flight {

namespace {

constexpr uint8_t WCF_HERO_SLOT = kit::RELEASE_CAREER_HERO_SLOT, WCF_EVENT_ID = kit::RELEASE_CAREER_EVENT_ID,
                  WCF_RANK_A = kit::RELEASE_CAREER_RANK_A;

// The patrol's frames (its parked planes take off in turn) and the frame
// from which the player's throttle lever stands full.
constexpr int WCF_FRAMES = 600, WCF_ROLL_FRAME = 100;
// Below this altitude a plane stands on its base; the flight's leader has
// climbed past this by the end.
constexpr int32_t WCF_PARKED_ALT = 100, WCF_CLIMBED_ALT = 1000;
// The take-off advice's "start rolling" (the advice group's entry 22) as
// the release's pool words it.
const std::string WCF_START_ROLLING = kit::rf_message_text(kit::RF_MSG_ADVICE, 22);
// The patrol's outcome with nothing down on either side and the flight
// past its first waypoint.
constexpr int16_t WCF_PATROL_FLOWN_ON = 2;

// What one run of the chain left.
struct WcfRun {
  int status = -1;
  std::string error, console;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::string waiting;             // the step still waited for
  std::vector<std::string> shown;  // the return's screens, in order
  std::vector<std::string> trail;  // pump:screen/hotspot table after the flight, as they changed
  std::vector<kit::ReleaseChainFlown> flown;
  kit::CareerFiles stored;  // the career's files as the chain left them
  kit::Bytes hand, script, result, tape;
  kit::ReleaseShot shot;  // the last flight frame presented before the end prompt
  std::vector<std::string> lines;  // every line the flight's message boxes showed
  std::map<std::string, std::string> files;
};

// With `new_pilot`, the pilot is made on the new-pilot screens in place
// of continued from the roster.
WcfRun wcf_run(bool new_pilot) {
  // The career menu and the return seed the generator from the DOS clock:
  // a fixed moment, so that runs repeat.
  const kit::FakeLocalTime wall{kit::utc_of_local({1994, 6, 1, 12, 0, 0}, 0)};
  // The patrol's planes start parked: the take-off advice runs.
  const kit::ReleaseTakeoffFacts takeoff;
  WcfRun r;
  // The shell's services for real but the loaders the kits stand in for,
  // taken before the release installs its fakes.
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::ReleaseGame g(kit::release_chain_game());
  kit::ReleaseMissionSpec flight;
  flight.script.clear();  // the shell's
  flight.frames = WCF_FRAMES;
  flight.draw = true;
  kit::ReleaseChainFlight chain(g, flight, kit::KVK_SIM_IN);
  kit::ReleaseShotTaker taker;
  g.at_frame = [&taker](const uint32_t* px, int w, int h) { taker.frame(px, w, h); };
  chain.prepare = [&taker](kit::ReleaseMission& m, const kit::Bytes& script) {
    kit::release_takeoff(m, script, {.roll_frame = WCF_ROLL_FRAME});
    taker.watch(m);
  };
  kit::release_career_chain_begin(g);
  shell_services t = kit::release_career_trip_services(shell_services_set({}), real);
  shell_services_set(t);

  // The shell's starts, the trip's steps and the return's screens as
  // they come.
  kit::ReleaseCareerStarts starts(g, new_pilot);
  starts.steps(g);
  kit::ReleaseCareerSeen seen;
  kit::release_career_watch(g, starts, seen);

  {
    kit::StderrCapture console;
    try {
      r.status = g.run();
    } catch (const std::exception& e) {
      r.error = e.what();
    }
    r.console = console.text();
  }
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.waiting = g.step_waiting();
  r.shown = seen.shown;
  r.trail = seen.trail;
  r.flown = chain.flown();
  r.shot = taker.shot();
  r.lines = taker.lines_shown();
  starts.give_back();
  r.stored = kit::career_files(g.dir());
  const auto read = [&g](const char* name) {
    return kit::has_file(g.dir(), name) ? kit::file_bytes(g.dir(), name) : kit::Bytes{};
  };
  r.hand = read(kit::KVK_SIM_IN);
  r.script = read(kit::LMR_SCRIPT);
  r.result = read(kit::LMK_RESULT_FILE);
  r.tape = read(kit::RMS_TAPE);
  r.files = kit::folder_tree_files(g.dir().path());
  return r;
}

// One career round trip through the whole chain with the real flight: the
// continued pilot HERO of the roster's slot 1, or a new pilot HERO made
// from the main menu after ANN (slot 1 too), who is also checked for the
// service and set it was given.
void wcf_expect_round_trip(bool new_pilot) {
  const WcfRun r = wcf_run(new_pilot);
  ASSERT_EQ(r.error, "") << "waiting for " << r.waiting << " after " << r.pumps << " pumps; steps "
                         << testing::PrintToString(r.steps) << " shown " << testing::PrintToString(r.shown)
                         << " trail " << testing::PrintToString(r.trail) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.waiting, "");
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START},
                                                    {PROG_LM, 3, GATE_FIRST_START},
                                                    {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                    {PROG_LM, 0, 0}}));

  // The mission the shell handed over: the career patrol of the pilot's
  // slot, whose script the flight program flew as the shell wrote it.
  ASSERT_EQ(r.hand.size(), 13u);
  const kit::LmSimIn hand = kit::sim_in_from(r.hand);
  EXPECT_EQ(hand.career_slot, WCF_HERO_SLOT);
  EXPECT_EQ(hand.launch, MODE_CAREER);
  EXPECT_EQ(hand.type, MT_PATROL);
  ASSERT_EQ(r.flown.size(), 1u);
  const kit::ReleaseChainFlown& f = r.flown[0];
  EXPECT_EQ(f.script, r.script);
  const std::optional<kit::ScriptRead> script = kit::read_script(r.script);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(f.sides.size(), script->aircraft.size());
  EXPECT_EQ(kit::seam_order_gap(f.log, {"kv_mission_load", "scenario_scan", "rec_begin", "mission_start",
                                        "scenario_build", "flight_loop", "sim_step", "advice_step", "end_prompt",
                                        "results_write", "mission_end", "mission_unload"}),
            "");
  // The flight's frames, Esc, the end prompt's End (two polls) and the
  // results box's save and, once saved, its leave (two polls each).
  EXPECT_EQ(f.polls, WCF_FRAMES + 3 + 4);
  // The player's flight stood parked at its base and is airborne at the
  // end prompt, its leader higher than the rest.
  size_t parked = 0;
  for (size_t i = 0; i < f.sides.size(); ++i) {
    if (f.alt_at_start[i] >= WCF_PARKED_ALT) continue;
    ++parked;
    EXPECT_GT(f.alt_at_end[i], WCF_PARKED_ALT) << "plane " << i;
  }
  EXPECT_GT(parked, 1u);
  EXPECT_GT(*std::max_element(f.alt_at_end.begin(), f.alt_at_end.end()), WCF_CLIMBED_ALT);
  ASSERT_EQ(f.page.size(), 320u * 200u);
  EXPECT_NE(std::count(f.page.begin(), f.page.end(), f.page[0]), static_cast<long>(f.page.size()));
  // The last flight frame the host presented: the cockpit's layers around
  // the window, the sky and the ground either side of the camera's horizon.
  ASSERT_EQ(r.shot.w, 320);
  EXPECT_EQ(kit::release_shot_cockpit_differences(r.shot), "");
  EXPECT_EQ(kit::release_horizon_differences(r.shot), "");
  // Standing with its lever closed until it rolls, the player was told to
  // start rolling, in the words of the release's string pool.
  EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), WCF_START_ROLLING), 1) << testing::PrintToString(r.lines);

  // The flight program's own result and tape: nobody lost, recorded frame
  // by frame on the script it flew. Nothing was shot down on either side
  // and the flight went past its first waypoint: the patrol's outcome 2,
  // no score.
  EXPECT_EQ(kit::flight_differences(r.result, r.tape, {.frames = WCF_FRAMES, .script = r.script}),
            std::vector<std::string>{});
  const kit::SimOut so = kit::read_sim_out(r.result);
  EXPECT_EQ(so.outcome, WCF_PATROL_FLOWN_ON);
  EXPECT_EQ(so.own_planes, 0);
  EXPECT_EQ(so.flt_planes, 0);
  EXPECT_EQ(so.score, 0);

  // Back from the flight: the best-missions place, the debriefing; of the
  // ceremonies only the promotion (text 32; the career-total medal wants
  // an aircraft down); module 2's news, the next flight deck, the menu.
  EXPECT_EQ(r.shown, (std::vector<std::string>{"best missions:1", "debrief", "ceremony:" + kit::sek_note(32),
                                               "event:NEWS:" + std::to_string(WCF_EVENT_ID), "deck", "main menu"}))
      << testing::PrintToString(r.trail);

  // The career the quit stored: the patrol world's after its first patrol,
  // with what the real result gives in place of a stand-in's victory: a
  // success only when the patrol's mask holds the outcome, the result's
  // (no) aircraft, no score, no medal; the mission counted, the rank, the
  // news and the days as before.
  kit::CareerWant want = kit::patrol_career_after_flight(WCF_HERO_SLOT, "HERO", WCF_EVENT_ID, WCF_RANK_A);
  want.successes = static_cast<int16_t>((kit::RELEASE_CAREER_MASKS[MT_PATROL] >> (so.outcome - 1)) & 1);
  want.own_planes = so.own_planes;
  want.scored = so.score > 0;
  want.medals = {{kit::SEK_MEDAL_A_ONLY, 0}};
  want.best->own_planes = so.own_planes;
  if (new_pilot) {
    want.names[0] = "ANN";
    want.service = static_cast<uint8_t>(kit::LMC_SERVICE_A);
    want.cset = 0;
  }
  EXPECT_EQ(want.successes, 0);
  EXPECT_EQ(kit::career_differences(r.stored, want), std::vector<std::string>{});

  // The whole chain again: the same files byte for byte, the same frames.
  const WcfRun again = wcf_run(new_pilot);
  ASSERT_EQ(again.error, "") << again.console;
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
  ASSERT_EQ(again.flown.size(), 1u);
  EXPECT_TRUE(again.flown[0].page == f.page);
  ASSERT_EQ(again.files.size(), r.files.size());
  for (const auto& [name, bytes] : r.files) {
    const auto it = again.files.find(name);
    ASSERT_NE(it, again.files.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name;
  }
}

TEST(WholeGameCareerFlight, TheContinuedPilotsPatrolIsFlownForRealAndTheShellCarriesItsResultToTheNextFlightDeck) {
  wcf_expect_round_trip(false);
}

TEST(WholeGameCareerFlight, ANewPilotsFirstPatrolIsFlownForRealAndTheShellCarriesItsResultToTheNextFlightDeck) {
  wcf_expect_round_trip(true);
}

}  // namespace

}  // namespace test_dos_whole_game_career_flight
