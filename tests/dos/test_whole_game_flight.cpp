// The whole game into the real flight program and back, on one synthetic
// release: the intro skipped by a key, the real main menu, the fly menu, a
// ready-made variant picked in the set-up whose file is a mission of two
// airborne flights of two; the shell writes it unchanged as the mission
// script and leaves with code 3; the flight program (kit_release_chain.h)
// starts up for real on the release's flight volume (its devices, data
// sets and drawing its own, within the near heap's room), scans that
// script, builds the world from it and flies it with computer pilots on
// both sides and the player on scripted input, records the tape, ends at
// the end prompt's End, saves the tape from its results box and leaves it,
// with its result record and code 2 and the return gate; the shell's return reads the real result, the best
// missions take the flight under a typed name, the debriefing shows it,
// and Alt+Q and yes end the game with status 0. A second chain gives the
// same files and frames. A chain that reaches the tape through the main
// menu's tape button plays the saved tape back with the recording's trace
// lines. The shell's own quick squadron dogfight, through its briefing,
// is flown and drawn the same way from its parked start, its planes taking
// off, the player told to start rolling in the words of the release's
// string pool, which the flight reads from its volume. The player on scripted keys (VRNH_KEYS) flies the chain's mission,
// the tape holding each key in the frame it was keyed for. A keyed chain
// that starts as the game starts, the enhanced view on, presents the
// flight's re-rendered frames and hashes them with the rest. Every flight
// is drawn as the game draws it, its cockpit around the 3D window; a
// presented frame of a head-on mission, in the classic picture and the
// enhanced view, shows the cockpit's layers, the sky and the ground where
// the rules put them and the other flight, and matches its golden; the
// keyed chains' last presented frames, the enhanced view's among them,
// show the cockpit's layers and the horizon too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/generator_tables.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/shell_data.h"
#include "campaign/shell_rng.h"
#include "core/host/host_test.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kv_main.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "enhanced/enhanced.h"
#include "flight/result_record.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dos.h"
#include "kit/kit_dogace.h"
#include "kit/kit_enh.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_flymiss2.h"
#include "kit/kit_gfx.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_ready.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_script_reader.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_mz.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_chain.h"
#include "kit/kit_release_checks.h"
#include "kit/kit_release_cockpit.h"
#include "kit/kit_release_data.h"
#include "kit/kit_release_flight.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_single.h"
#include "kit/kit_release_mission.h"
#include "kit/kit_release_room.h"
#include "kit/kit_release_shot.h"
#include "kit/kit_release_takeoff.h"
#include "kit/kit_release_tape.h"
#include "kit/kit_requester.h"
#include "kit/kit_results.h"
#include "kit/kit_roster.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_seam.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_tape.h"
#include "kit/kit_textbox.h"
#include "kit/kit_vcr_trace.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/best.h"
#include "shell/brief.h"
#include "shell/choose.h"
#include "shell/dialogs.h"
#include "shell/draw.h"
#include "shell/flymiss.h"
#include "shell/flymiss2.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/missdebr.h"
#include "shell/preflight.h"
#include "shell/screen.h"
#include "shell/simend.h"
#include "shell/textbox.h"

namespace test_dos_whole_game_flight {

namespace {

using Samples = std::vector<kit::ShellSample>;

constexpr int WGF_VARIANT = 2;
// The head-on mission's other flight starts from 2500 ahead of the
// player's and 100 below it (the kit's aeroplane shows its upper faces
// only), its aeroplanes drawn in shades 32-39 of the flight's palette,
// which stand out from both the sky and the ground.
constexpr int32_t WGF_HEAD_ON_Y = 22500, WGF_HEAD_ON_Z = 3900;
constexpr uint8_t WGF_PLANE_COLOURS = 32;
constexpr int WGF_FRAMES = 60;
// The moment the DOS clock reads (the shell seeds its random numbers from
// it after a flight): a fixed one, so that chains run alike at any hour.
constexpr int64_t WGF_NOW = 700'000'000;
// The quick mission's frames (its parked planes take off in turn) and the
// frame from which its player's throttle lever stands full.
constexpr int WGF_QUICK_FRAMES = 600, WGF_ROLL_FRAME = 100;
// Below this altitude a plane stands on its base; the first plane off the
// ground has climbed past the second by the flight's end.
constexpr int32_t WGF_PARKED_ALT = 100, WGF_CLIMBED_ALT = 1000;
// The advice that the tanks are empty (the advice group's entry 10: the
// scan kit's types carry no fuel) and the take-off advice's "start
// rolling" (entry 22), as the release's pool words them.
const std::string WGF_NO_FUEL = kit::rf_message_text(kit::RF_MSG_ADVICE, 10);
const std::string WGF_START_ROLLING = kit::rf_message_text(kit::RF_MSG_ADVICE, 22);

// The shell's data files: a roster of one pilot, no best careers and two
// best missions whose keys lie far apart.
struct WgfData : kit::ReleaseShellData {
  std::vector<kit::LmBestMission> best = {kit::sample_best_mission(0), kit::sample_best_mission(1)};
  WgfData() {
    careers = kit::best_list_file(0, {});
    best[0].key = 30000;
    best[1].key = -30000;
    missions = kit::best_list_file(2, {kit::best_mission_bytes(best[0]), kit::best_mission_bytes(best[1])});
    services = kit::release_single_services();
  }
};

// What one chain left.
struct WgfRun {
  int status = -1;
  std::string error;
  std::vector<kit::ReleaseStep> steps;
  std::vector<std::string> acted;
  std::vector<uint16_t> shell_gates;
  std::vector<kit::ReleaseChainFlown> flown;
  kit::Bytes ready, script, hand, result, tape, missions, roster;
  std::map<std::string, std::string> files;
  std::map<std::string, std::vector<uint32_t>> frames;
  std::string console;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  uint64_t first_poll_tick = 0;       // a probe's
  std::vector<uint64_t> frame_ticks;  // the host's ticks at a keyed flight's polls
  // Frames presented while the flight program ran; of them, frames of the
  // enhanced view's size holding a re-rendered picture.
  uint64_t flight_frames = 0, flight_enhanced = 0;
  // The last flight frame the host presented before the end prompt opened
  // (kit_release_shot.h).
  kit::ReleaseShot shot;
  // Every line the flight's message boxes showed (kit_release_shot.h).
  std::vector<std::string> lines;
};

// Whether a frame of the enhanced view's size, `scale` output pixels to a
// game pixel and no side bars, holds anything but the game's picture
// enlarged: a frame composed without re-rendered pixels has every
// scale x scale block of one colour.
bool wgf_re_rendered(const uint32_t* px, int w, int h, int scale) {
  for (int by = 0; by + scale <= h; by += scale)
    for (int bx = 0; bx + scale <= w; bx += scale)
      for (int y = by; y < by + scale; ++y)
        for (int x = bx; x < bx + scale; ++x)
          if (px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] !=
              px[static_cast<size_t>(by) * static_cast<size_t>(w) + static_cast<size_t>(bx)])
            return true;
  return false;
}

// The mission flown: ready-made variant WGF_VARIANT straight from the
// set-up (the release mission, or the head-on one: HeadOn), or the shell's
// quick squadron dogfight through the briefing.
enum class WgfKind { Ready, HeadOn, Quick };

// The mission flown for real, recorded into trace (when given); `player`
// sets the flight kit's player up (scripted keys, a probe) before the run.
// The machine is set up as `start` says (kit_release_game.h: the enhanced
// view off unless the game's defaults are given).
WgfRun wgf_fly(WgfKind kind = WgfKind::Ready, const std::string& trace = "",
               const std::function<void(kit::ReleaseChainFlight&)>& player = {},
               const game_options& start = kit::ReleaseGame::classic_start()) {
  WgfRun r;
  const kit::FakeLocalTime local_time(WGF_NOW);
  const bool quick = kind == WgfKind::Quick;
  // A quick mission's planes start parked: the take-off advice runs.
  std::optional<kit::ReleaseTakeoffFacts> takeoff;
  if (quick) takeoff.emplace();
  const WgfData data;
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::ReleaseGame g(kit::release_chain_game(), start);
  kit::ReleaseShotTaker taker;
  g.at_frame = [&r, &taker](const uint32_t* px, int w, int h) {
    if (prog_current_id() != PROG_KV) return;
    ++r.flight_frames;
    taker.frame(px, w, h);
    int fw = 0, fh = 0, side = 0, w43 = 0;
    enh_frame_size(&fw, &fh, &side, &w43);
    if (enh_enabled() && w == fw && h == fh && side == 0 && wgf_re_rendered(px, w, h, fh / 200)) ++r.flight_enhanced;
  };
  kit::ReleaseMissionSpec flight;
  flight.script.clear();  // the shell's
  flight.frames = quick ? WGF_QUICK_FRAMES : WGF_FRAMES;
  flight.trace = trace;
  // The flight drawn for real (its last frame among the frames compared).
  flight.draw = true;
  kit::ReleaseChainFlight chain(g, flight);
  // The parked start's image facts; the player rolls from a frame on.
  // Each present of the flight is noted as it flips its page.
  const bool head_on = kind == WgfKind::HeadOn;
  chain.prepare = [quick, head_on, &taker](kit::ReleaseMission& m, const kit::Bytes& script) {
    if (quick) kit::release_takeoff(m, script, {.roll_frame = WGF_ROLL_FRAME});
    if (head_on) kit::release_plane_shapes(m, {0, 1}, WGF_PLANE_COLOURS);
    taker.watch(m);
  };
  if (player) player(chain);
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<kit::ReleaseSingleOut> out;
  std::unique_ptr<kit::ReleaseSingleBack> back;
  g.plant_intro_skipped();
  g.set_pump_limit(8000);
  const kit::ReleaseSingleShell services(real, out);
  data.write(g.dir());

  // The player's steps; the main menu and the debriefing taken as frames.
  kit::ReleaseSinglePlay play;
  play.kind = quick ? kit::ReleaseSingleKind::Quick : kit::ReleaseSingleKind::Ready;
  play.shots = {{"main menu: fly", "main_menu"}, {"debriefing: continue", "debriefing"}};
  kit::ReleaseSingleActed acted;
  kit::release_single_steps(g, play, acted);

  g.on_shell_start = [&] {
    r.shell_gates.push_back(lin_rd16(MM_GATE));
    out.reset();
    back.reset();
    rig.reset();
    rig = std::make_unique<kit::ShellRig>(g.dir());
    data.plant(rig->lm());
    if (r.shell_gates.size() == 1) {
      out = std::make_unique<kit::ReleaseSingleOut>(*rig);
      // The variant's ready-made file: the release mission itself.
      r.ready = kit::release_chain_script(kind == WgfKind::HeadOn ? kit::release_head_on_script(WGF_HEAD_ON_Y, WGF_HEAD_ON_Z)
                                                                  : kit::release_mission_script());
      if (!quick) g.dir().write(kit::FlyMiss2Kit::ready_path(5 * WGF_VARIANT), kit::as_string(r.ready));
    } else {
      back = std::make_unique<kit::ReleaseSingleBack>(*rig);
    }
  };
  {
    kit::StderrCapture console;
    try {
      r.status = g.run();
    } catch (const std::exception& e) {
      r.error = std::string(e.what()) + " after " + std::to_string(g.pumps()) + " pumps, waiting for " +
                g.step_waiting();
    }
    r.console = console.text();
  }
  r.acted = acted.acted;
  r.frames = acted.frames;
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.flown = chain.flown();
  r.first_poll_tick = chain.first_poll_tick();
  r.frame_ticks = chain.frame_ticks();
  r.shot = taker.shot();
  r.lines = taker.lines_shown();
  if (!r.flown.empty()) r.frames["flight"] = std::vector<uint32_t>(r.flown[0].page.begin(), r.flown[0].page.end());
  const auto read = [&g](const char* name) {
    return kit::has_file(g.dir(), name) ? kit::file_bytes(g.dir(), name) : kit::Bytes{};
  };
  r.script = read(kit::LMR_SCRIPT);
  r.hand = read(kit::LMK_HANDOFF_FILE);
  r.result = read(kit::LMK_RESULT_FILE);
  r.tape = read(kit::RMS_TAPE);
  r.missions = read(kit::LMK_MISSIONS_FILE);
  r.roster = read(kit::LMK_ROSTER_FILE);
  r.files = kit::folder_tree_files(g.dir().path());
  back.reset();
  out.reset();
  rig.reset();
  return r;
}

const std::vector<kit::ReleaseStep> WGF_CHAIN = {{PROG_INTRO, 2, GATE_FIRST_START},
                                                 {PROG_LM, 3, GATE_FIRST_START},
                                                 {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                 {PROG_LM, 0, 0}};

uint64_t wgf_hash(const std::map<std::string, std::vector<uint32_t>>& frames) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& [name, px] : frames)
    for (uint32_t p : px) h = (h ^ p) * 1099511628211ull;
  return h;
}

TEST(WholeGameFlight, AReadyMadeMissionIsFlownForRealRecordedAndDebriefedThenTheGameQuits) {
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string();
  const WgfRun r = wgf_fly(WgfKind::Ready, rec_log);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: ready-made", "chooser: service A",
                                               "set-up: variant", "variant: the second", "set-up: OK",
                                               "best missions: place", "best missions: name", "debriefing: continue",
                                               "main menu: quit"}));
  EXPECT_EQ(r.steps, WGF_CHAIN);
  EXPECT_EQ(r.shell_gates, (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));

  // The shell wrote the variant's file unchanged; the flight program
  // started once, on that script, and flew it for real.
  EXPECT_EQ(r.script, r.ready);
  ASSERT_EQ(r.flown.size(), 1u);
  const kit::ReleaseChainFlown& f = r.flown[0];
  EXPECT_EQ(f.script, r.ready);
  EXPECT_EQ(kit::seam_order_gap(f.log, {"kv_mission_load", "scenario_scan", "rec_begin", "mission_start",
                                        "scenario_build", "flight_loop", "sim_step", "world_ai_update", "end_prompt",
                                        "results_write", "mission_end", "mission_unload", "ob_done"}),
            "");
  EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(), [](const std::string& l) { return kit::seam_routine(l) == "sim_step"; }),
            WGF_FRAMES);
  // The flight's frames, Esc, the end prompt's End (two polls) and the
  // results box's save and, once saved, its leave (two polls each).
  EXPECT_EQ(f.polls, WGF_FRAMES + 3 + 4);
  // The flight program's own start-up made its arena and loaded its data
  // within the near heap's room, which a real machine's exceeds.
  EXPECT_GT(f.heap_bytes, 0u);
  EXPECT_LT(f.heap_bytes, kit::release_room_real_bytes());
  // Two planes a side, the computer pilots' and the player's flying on.
  EXPECT_EQ(f.sides, (std::vector<uint8_t>{0, 0, 1, 1}));
  ASSERT_EQ(f.alt_at_end.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_GT(f.alt_at_end[i], 1000) << "plane " << i;
  EXPECT_NE(f.alt_at_end, f.alt_at_start);
  // Its last frame drawn: the cockpit around the 3D window.
  ASSERT_EQ(f.page.size(), 320u * 200u);
  EXPECT_EQ(kit::release_cockpit_differences(kit::release_page_colour_at(f.page)), "");
  EXPECT_EQ(r.frames.size(), 3u);  // the main menu, the flight's last frame, the debriefing
  // Its message lines told of the empty tanks in the words of the
  // release's string pool.
  EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), WGF_NO_FUEL), 1) << testing::PrintToString(r.lines);

  // The result record the flight program wrote (nobody lost) and its
  // tape (the script it flew, a controls record a frame, the end); the
  // result, as the kit's reader reads it, is what the shell took into the
  // best missions.
  EXPECT_EQ(kit::flight_differences(r.result, r.tape,
                                    {.frames = WGF_FRAMES, .script = r.ready, .controls_only = true}),
            std::vector<std::string>{});
  EXPECT_EQ(kit::trace_of(kit::trace_read(rec_log), 'R').size(), static_cast<size_t>(WGF_FRAMES));
  const kit::SimOut so = kit::read_sim_out(r.result);
  const kit::LmSimIn hand = kit::sim_in_from(r.hand);
  EXPECT_EQ(hand.type, MT_NONE);
  EXPECT_EQ(hand.byte3, WGF_VARIANT);
  const auto best = kit::read_best_missions_file(r.missions);
  ASSERT_TRUE(best.has_value());
  ASSERT_EQ(best->size(), 3u);
  const WgfData data;
  EXPECT_EQ((*best)[0], data.best[0]);
  EXPECT_EQ((*best)[2], data.best[1]);
  EXPECT_EQ((*best)[1].name, kit::RELEASE_SINGLE_NAME);
  EXPECT_EQ((*best)[1].score, so.score);
  EXPECT_EQ((*best)[1].outcome, so.outcome);
  EXPECT_EQ((*best)[1].handoff3, WGF_VARIANT);
  EXPECT_EQ(r.roster, data.roster);

  // A second chain: the same files byte for byte and the same frames.
  const WgfRun again = wgf_fly();
  ASSERT_EQ(again.error, "") << again.console;
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_EQ(wgf_hash(again.frames), wgf_hash(r.frames));
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
  ASSERT_EQ(again.files.size(), r.files.size());
  for (const auto& [name, bytes] : r.files) {
    const auto it = again.files.find(name);
    ASSERT_NE(it, again.files.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name;
  }
}

// What a chain to the tape player left.
struct WgfPlay {
  int status = -1;
  std::string error, console;
  std::vector<kit::ReleaseStep> steps;
  std::vector<uint16_t> shell_gates;
  std::vector<uint8_t> handoff, handoff_read;
  std::vector<kit::ReleaseChainFlown> flown;
  kit::Bytes tape;
};

constexpr unsigned WGF_MENU_PUMP = 50;  // the main menu is open and idle by then

// The main menu's tape button (focused by Tab, pressed by Enter) into the
// flight program, whose tape list answers the saved tape; it plays to its
// end, and back in the shell Alt+Q and yes end the game.
WgfPlay wgf_play(const kit::Bytes& tape, const std::string& trace) {
  WgfPlay r;
  const kit::FakeLocalTime local_time(WGF_NOW);
  kit::ReleaseGame g(kit::release_chain_game());
  kit::ReleaseMissionSpec flight;
  flight.script = kit::release_chain_script();  // the tape's own
  flight.trace = trace;
  kit::ReleaseChainFlight chain(g, flight, kit::KVK_SIM_IN);
  kit::plant_release_intro(g);
  g.dir().write(kit::RMS_TAPE, kit::as_string(tape));
  kit::ReleaseMenuShell shell(g);
  shell.press_button_by_tabs(WGF_MENU_PUMP, 4);
  shell.quit_on_return(40);
  g.set_pump_limit(3000);
  {
    kit::StderrCapture console;
    try {
      r.status = g.run();
    } catch (const std::exception& e) {
      r.error = std::string(e.what()) + " after " + std::to_string(g.pumps()) + " pumps";
    }
    r.console = console.text();
  }
  r.steps = g.steps();
  r.shell_gates = shell.start_gates();
  r.handoff = shell.handoff();
  r.handoff_read = shell.handoff_read();
  r.flown = chain.flown();
  r.tape = kit::file_bytes(g.dir(), kit::RMS_TAPE);
  return r;
}

TEST(WholeGameFlight, TheSavedTapePlaysBackThroughTheShellsTapeButtonWithTheRecordingsTraceLines) {
  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string(), play_log = (logs.path() / "play.log").string();
  const WgfRun flown = wgf_fly(WgfKind::Ready, rec_log);
  ASSERT_EQ(flown.error, "") << flown.console;
  ASSERT_FALSE(flown.tape.empty());

  const WgfPlay r = wgf_play(flown.tape, play_log);
  ASSERT_EQ(r.error, "") << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGF_CHAIN);
  EXPECT_EQ(r.shell_gates, (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));
  ASSERT_EQ(r.handoff.size(), 13u);
  EXPECT_EQ(r.handoff[1], 2);  // the tape button's launch mode
  EXPECT_EQ(r.handoff_read, r.handoff);
  // The flight program picked the tape, scanned and built its mission and
  // played every frame; the replay's trace lines are the recording's.
  ASSERT_EQ(r.flown.size(), 1u);
  const kit::ReleaseChainFlown& f = r.flown[0];
  EXPECT_EQ(kit::seam_order_gap(f.log, {"tape_pick", "tape_read_script", "kv_mission_load", "scenario_scan",
                                        "play_open", "mission_start", "scenario_build", "vcr_ui", "mission_end",
                                        "mission_unload"}),
            "");
  EXPECT_EQ(f.played, WGF_FRAMES);
  const std::vector<kit::TraceLine> recorded = kit::trace_of(kit::trace_read(rec_log), 'R');
  const std::vector<kit::TraceLine> played = kit::trace_of(kit::trace_read(play_log), 'P');
  ASSERT_EQ(recorded.size(), static_cast<size_t>(WGF_FRAMES));
  EXPECT_EQ(kit::trace_first_difference(recorded, played), -1);
  // The tape is played, not changed.
  EXPECT_EQ(r.tape, flown.tape);
}

// The shell's own generated squadron dogfight, through its briefing, flown
// for real: the flight program scans the script the shell's builder and
// writer made, builds both sides parked at their bases, and with the
// parked start's image facts planted (kit_release_takeoff.h) the computer
// pilots take off in turn and the player rolls on its throttle lever.
TEST(WholeGameFlight, TheShellsQuickSquadronDogfightTakesOffForRealAndIsDebriefed) {
  const WgfRun r = wgf_fly(WgfKind::Quick);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGF_CHAIN);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: squadron dogfight", "chooser: service A",
                                               "set-up: OK", "briefing: fly", "best missions: place",
                                               "best missions: name", "debriefing: continue", "main menu: quit"}));
  ASSERT_EQ(r.flown.size(), 1u);
  const kit::ReleaseChainFlown& f = r.flown[0];
  EXPECT_EQ(f.script, r.script);
  EXPECT_EQ(kit::seam_order_gap(f.log, {"kv_mission_load", "scenario_scan", "mission_start", "scenario_build",
                                        "flight_loop", "sim_step", "advice_step", "end_prompt", "results_write",
                                        "mission_end"}),
            "");
  EXPECT_EQ(f.polls, WGF_QUICK_FRAMES + 3 + 4);
  EXPECT_EQ(r.result.size(), 36u);
  // Every plane of the generated script built, both sides among them,
  // parked at their bases at the start and flying at the end.
  const std::optional<kit::ScriptRead> script = kit::read_script(r.script);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(f.sides.size(), script->aircraft.size());
  EXPECT_NE(std::count(f.sides.begin(), f.sides.end(), 0), 0);
  EXPECT_NE(std::count(f.sides.begin(), f.sides.end(), 1), 0);
  for (int32_t alt : f.alt_at_start) EXPECT_LT(alt, WGF_PARKED_ALT);
  ASSERT_EQ(f.alt_at_end.size(), f.sides.size());
  for (size_t i = 0; i < f.alt_at_end.size(); ++i) EXPECT_GT(f.alt_at_end[i], WGF_PARKED_ALT) << "plane " << i;
  EXPECT_GT(*std::max_element(f.alt_at_end.begin(), f.alt_at_end.end()), WGF_CLIMBED_ALT);
  ASSERT_EQ(f.page.size(), 320u * 200u);
  EXPECT_EQ(kit::release_cockpit_differences(kit::release_page_colour_at(f.page)), "");
  // Standing with its lever closed until it rolls, the player was told to
  // start rolling, in the words of the release's string pool.
  EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), WGF_START_ROLLING), 1) << testing::PrintToString(r.lines);
  // Recorded frame by frame; a second chain leaves the same files.
  ASSERT_FALSE(r.tape.empty());
  EXPECT_EQ(kit::read_tape(kit::as_string(r.tape)).tape.header.frames, static_cast<uint32_t>(WGF_QUICK_FRAMES));
  const WgfRun again = wgf_fly(WgfKind::Quick);
  ASSERT_EQ(again.error, "") << again.console;
  EXPECT_TRUE(again.files == r.files);
  EXPECT_TRUE(again.frames == r.frames);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
}

// The chain's player on scripted keys (VRNH_KEYS), keyed to the flight
// loop's frames: a throttle step (=), the stick held back (Up) over ten
// frames, a gun burst (Space) over five, then Esc, which opens the end
// prompt. A probe chain finds the host tick of the flight's first poll.
constexpr uint16_t WGF_SC_ESC = 0x01, WGF_SC_EQUALS = 0x0D, WGF_SC_UP = 0x48, WGF_SC_SPACE = 0x39;
constexpr int WGF_ESC_FRAME = 40, WGF_KEYED_FLOWN = WGF_ESC_FRAME - 1;
constexpr int16_t WGF_STICK_FULL_BACK = -31;  // the cursor table's -127, shaped
constexpr int WGF_FRAME_TICKS = 16;

std::vector<kit::FlightKey> wgf_keys() {
  return {{5, WGF_SC_EQUALS, true}, {6, WGF_SC_EQUALS, false}, {10, WGF_SC_UP, true}, {20, WGF_SC_UP, false},
          {25, WGF_SC_SPACE, true}, {30, WGF_SC_SPACE, false}, {WGF_ESC_FRAME, WGF_SC_ESC, true},
          {WGF_ESC_FRAME + 1, WGF_SC_ESC, false}};
}

TEST(WholeGameFlight, ThePlayerOnScriptedKeysFliesTheChainsMissionAndTheTapeHoldsWhatWasKeyed) {
  const WgfRun probe = wgf_fly(WgfKind::Ready, "", [](kit::ReleaseChainFlight& c) { c.probe_first_poll(); });
  ASSERT_NE(probe.error.find("probe at the first poll"), std::string::npos) << probe.error;
  ASSERT_GT(probe.first_poll_tick, 0u);
  const kit::FlightClock clock{.first_poll_tick = probe.first_poll_tick, .frame_ticks = WGF_FRAME_TICKS};
  const auto keyed = [&clock](kit::ReleaseChainFlight& c) { c.keys(wgf_keys(), clock); };

  kit::TempDir logs;
  const std::string rec_log = (logs.path() / "rec.log").string(), play_log = (logs.path() / "play.log").string();
  const WgfRun r = wgf_fly(WgfKind::Ready, rec_log, keyed);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGF_CHAIN);
  // Paced frames from the probe's first poll on, Esc's frame the last.
  ASSERT_EQ(r.frame_ticks.size(), static_cast<size_t>(WGF_ESC_FRAME));
  EXPECT_EQ(r.frame_ticks[0], probe.first_poll_tick);
  for (size_t i = 1; i < r.frame_ticks.size(); ++i)
    EXPECT_EQ(r.frame_ticks[i] - r.frame_ticks[i - 1], static_cast<uint64_t>(WGF_FRAME_TICKS)) << i;
  // The last flight frame presented before Esc's end prompt: the cockpit's
  // layers around the window, the sky and the ground either side of the
  // horizon the camera gives (the held stick has moved the nose).
  ASSERT_EQ(r.shot.w, 320);
  EXPECT_EQ(r.shot.frame, WGF_KEYED_FLOWN);
  EXPECT_NE(r.shot.pitch, 0);
  EXPECT_EQ(kit::release_shot_cockpit_differences(r.shot), "");
  EXPECT_EQ(kit::release_horizon_differences(r.shot), "");

  // The tape: a controls record a frame flown, each keyed input in the
  // frame it was keyed for.
  ASSERT_FALSE(r.tape.empty());
  const kit::TapeRead t = kit::read_tape(kit::as_string(r.tape));
  EXPECT_EQ(t.tape.header.frames, static_cast<uint32_t>(WGF_KEYED_FLOWN));
  std::vector<kit::TapeControls> got;
  for (const kit::TapeRecord& rec : t.tape.records)
    if (rec.type == 0) got.push_back(rec.controls);
  ASSERT_EQ(got.size(), static_cast<size_t>(WGF_KEYED_FLOWN));
  for (int f = 1; f <= WGF_KEYED_FLOWN; ++f) {
    const kit::TapeControls& c = got[static_cast<size_t>(f - 1)];
    EXPECT_EQ(c.throttle_step, f == 5 ? 8 : 0) << "frame " << f;
    EXPECT_EQ(c.stick_y, f >= 10 && f < 20 ? WGF_STICK_FULL_BACK : 0) << "frame " << f;
    EXPECT_EQ(c.buttons, f >= 25 && f < 30 ? 1 : 0) << "frame " << f;
  }
  // The result reached the shell as before.
  ASSERT_EQ(r.result.size(), 36u);
  const auto best = kit::read_best_missions_file(r.missions);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->size(), 3u);

  // A second keyed chain: the same files byte for byte; the keyed tape
  // plays back through the shell's tape button with the same trace lines.
  const WgfRun again = wgf_fly(WgfKind::Ready, "", keyed);
  ASSERT_EQ(again.error, "") << again.console;
  EXPECT_TRUE(again.files == r.files);
  const WgfPlay play = wgf_play(r.tape, play_log);
  ASSERT_EQ(play.error, "") << play.console;
  EXPECT_EQ(play.status, 0);
  ASSERT_EQ(play.flown.size(), 1u);
  EXPECT_EQ(play.flown[0].played, WGF_KEYED_FLOWN);
  EXPECT_EQ(kit::trace_first_difference(kit::trace_of(kit::trace_read(rec_log), 'R'),
                                        kit::trace_of(kit::trace_read(play_log), 'P')),
            -1);
}

// The chain as the game starts it (game_start_machine with the options of
// a command line: the enhanced view on; the host's pacing of 16 ticks a
// frame), the player on scripted keys leaving the flight after a few
// frames: the flight's frames, re-rendered by the enhanced view, are
// presented by the host and hashed with the rest, and a second chain
// shows the same frames. The command line asks for "--res-scale 2
// --no-dots-enh": the whole chain's frames at the default 1280 x 800 with
// the ground dots cost a quarter of an hour in the sanitizer build (the
// defaults' picture is the cockpit goldens').
constexpr int WGF_SHOWN_ESC_FRAME = 8;

game_options wgf_as_game() {
  game_options o;
  o.res_scale = 2;
  o.dots_enh = false;
  return o;
}

TEST(WholeGameFlight, AsTheGameStartsTheFlightsReRenderedFramesArePresentedAndTwoChainsShowTheSame) {
  const game_options as_game = wgf_as_game();
  const WgfRun probe = wgf_fly(
      WgfKind::Ready, "",
      [](kit::ReleaseChainFlight& c) { c.probe_first_poll(); }, as_game);
  ASSERT_NE(probe.error.find("probe at the first poll"), std::string::npos) << probe.error;
  const kit::FlightClock clock{.first_poll_tick = probe.first_poll_tick, .frame_ticks = WGF_FRAME_TICKS};
  const auto keyed = [&clock](kit::ReleaseChainFlight& c) {
    c.keys({{WGF_SHOWN_ESC_FRAME, WGF_SC_ESC, true}, {WGF_SHOWN_ESC_FRAME + 1, WGF_SC_ESC, false}}, clock);
  };
  const WgfRun r = wgf_fly(WgfKind::Ready, "", keyed, as_game);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGF_CHAIN);
  ASSERT_EQ(r.frame_ticks.size(), static_cast<size_t>(WGF_SHOWN_ESC_FRAME));
  EXPECT_GT(r.flight_frames, 0u);
  EXPECT_GT(r.flight_enhanced, 0u);
  // The last flight frame presented before the end prompt, composed at
  // twice the game's size: the cockpit's layers in the colours the host
  // showed, block by block, and the horizon in the re-rendered window.
  ASSERT_EQ(r.shot.w, 640);
  ASSERT_EQ(r.shot.h, 400);
  EXPECT_EQ(r.shot.frame, WGF_SHOWN_ESC_FRAME - 1);
  EXPECT_EQ(kit::release_shot_cockpit_differences(r.shot), "");
  EXPECT_EQ(kit::release_horizon_differences(r.shot), "");
  const WgfRun again = wgf_fly(WgfKind::Ready, "", keyed, as_game);
  ASSERT_EQ(again.error, "") << again.console;
  EXPECT_EQ(again.flight_frames, r.flight_frames);
  EXPECT_EQ(again.flight_enhanced, r.flight_enhanced);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
}

// ---- A presented chain frame, checked for what it shows ---------------------

// The head-on mission flown through the chain on keys: the stick pushed
// (Down) from frame 2 on, Esc in frame 8. The last flight frame the host
// presents before the end prompt is frame 7, the other flight's leader a
// few hundred units ahead and below the sight.
constexpr uint16_t WGF_SC_DOWN = 0x50;
constexpr int WGF_SHOT_ESC_FRAME = 8;
// Pixels of the window in the shades of the other flight's aeroplanes.
long wgf_plane_pixels(const kit::ReleaseShot& s) {
  long n = 0;
  for (int y = kit::RCK_FRAME_TOP; y < kit::RCK_PANEL_TOP; ++y)
    for (int x = kit::RCK_POST_W; x < 320 - kit::RCK_POST_W; ++x)
      for (int k = 0; k < 8; ++k)
        if (kit::release_shot_colour_at(s)(x, y, static_cast<uint8_t>(WGF_PLANE_COLOURS + k))) {
          ++n;
          break;
        }
  return n;
}

// The message lines the frame shows: the advice of empty tanks and a
// wingman's call of the other flight in sight, as the release's pool
// words them.
constexpr int WGF_RADIO_SIGHTED_ENEMY = 1;
const std::vector<std::string> WGF_NO_FUEL_LINES = {WGF_NO_FUEL};
const std::vector<std::string> WGF_SIGHTED_LINES = {kit::rf_message_text(kit::RF_MSG_RADIO, WGF_RADIO_SIGHTED_ENEMY)};

std::string wgf_golden(const std::string& file) { return std::string(VRNH_TESTS_DIR) + "/flight/golden/" + file; }

// A chain's flight frame as the host presented it, in the game's picture
// (the classic start) and composed by the enhanced view (as the game
// starts): the cockpit's layers where the cockpit puts them, sky above and
// ground below the horizon row the camera's pitch and roll give, the other
// flight in view; each frame the same as its golden, reviewed by eye.
TEST(WholeGameFlight, AChainFlightsPresentedCockpitFrameShowsTheCockpitAroundTheSkyTheGroundAndTheOtherFlight) {
  const WgfRun probe = wgf_fly(WgfKind::HeadOn, "", [](kit::ReleaseChainFlight& c) { c.probe_first_poll(); });
  ASSERT_NE(probe.error.find("probe at the first poll"), std::string::npos) << probe.error;
  const kit::FlightClock clock{.first_poll_tick = probe.first_poll_tick, .frame_ticks = WGF_FRAME_TICKS};
  const auto keyed = [&clock](kit::ReleaseChainFlight& c) {
    c.keys({{2, WGF_SC_DOWN, true},
            {WGF_SHOT_ESC_FRAME, WGF_SC_DOWN, false},
            {WGF_SHOT_ESC_FRAME, WGF_SC_ESC, true},
            {WGF_SHOT_ESC_FRAME + 1, WGF_SC_ESC, false}},
           clock);
  };
  const WgfRun r = wgf_fly(WgfKind::HeadOn, "", keyed);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, WGF_CHAIN);
  const kit::ReleaseShot& s = r.shot;
  ASSERT_EQ(s.w, 320);
  ASSERT_EQ(s.h, 200);
  EXPECT_EQ(s.frame, WGF_SHOT_ESC_FRAME - 1);
  EXPECT_NE(s.pitch, 0);  // the pushed stick has moved the nose
  // By then the flight shows a message in each slot, read from the
  // release's string pool: in the top one the advice that the tanks are
  // empty (the advice group's entry 10; the scan kit's types carry no
  // fuel), in the bottom one a wingman's call that the other flight is in
  // sight (the radio group's entry 1). The cockpit's rules check each
  // box's glyphs in the release's font where the box puts them.
  ASSERT_TRUE(s.boxes.top && s.boxes.bottom);
  EXPECT_EQ(s.boxes.top->lines, WGF_NO_FUEL_LINES);
  EXPECT_EQ(s.boxes.bottom->lines, WGF_SIGHTED_LINES);
  EXPECT_EQ(kit::release_shot_cockpit_differences(s), "");
  EXPECT_EQ(kit::release_horizon_differences(s), "");
  EXPECT_GT(wgf_plane_pixels(s), 0);
  EXPECT_EQ(kit::golden_check(wgf_golden("release_chain_cockpit.png"), s.px, s.w), "");

  // The same flight as the game starts, composed by the enhanced view: the
  // same frames paced alike; the cockpit enlarged unchanged around the
  // re-rendered window.
  const WgfRun e = wgf_fly(WgfKind::HeadOn, "", keyed, wgf_as_game());
  ASSERT_EQ(e.error, "") << e.console;
  EXPECT_EQ(e.frame_ticks, r.frame_ticks);
  const kit::ReleaseShot& es = e.shot;
  ASSERT_EQ(es.w, 640);
  ASSERT_EQ(es.h, 400);
  EXPECT_EQ(es.frame, s.frame);
  EXPECT_EQ(es.pitch, s.pitch);
  ASSERT_TRUE(es.boxes.top && es.boxes.bottom);
  EXPECT_EQ(es.boxes.top->lines, WGF_NO_FUEL_LINES);
  EXPECT_EQ(es.boxes.bottom->lines, WGF_SIGHTED_LINES);
  EXPECT_EQ(kit::release_shot_cockpit_differences(es), "");
  EXPECT_EQ(kit::release_horizon_differences(es), "");
  EXPECT_TRUE(wgf_re_rendered(es.px.data(), es.w, es.h, 2));
  EXPECT_EQ(kit::golden_check(wgf_golden("release_chain_cockpit_enhanced.png"), es.px, es.w), "");
}

}  // namespace

}  // namespace test_dos_whole_game_flight

