// A single mission through the whole game on one synthetic release: the
// intro skipped by a key, the real main menu, the fly menu, a squadron
// dogfight through the service chooser, the set-up and the briefing;
// fly_mission writes the mission script and the hand-off record and the
// shell leaves with code 3 and the gate word of a first start; the flight
// program (its services still fakes) reads the hand-off record through its
// own file name, its session puts the kit's result through the program's
// own result writer, and it ends with code 2 and the return gate; the
// shell starts again, its sim_end reads both
// records, the flight takes its place in the best missions under a typed
// name, the debriefing shows the outcome, and the main menu's Alt+Q and yes
// end the game with status 0. The same with a ready-made variant straight
// from the set-up; a cancelled set-up that flies nothing; a flight whose
// result is invalid, which stops the shell's return at its assertion. The
// generated mission passes the flight program's scan, the briefing and the
// debriefing equal their goldens, and a second run gives the same frames
// and files. The player acts on each screen once its hotspot table is up,
// through the host's keyboard and mouse events.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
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
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kv_main.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "dos/vga.h"
#include "flight/result_record.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dogace.h"
#include "kit/kit_enh.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_flymiss2.h"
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
#include "kit/kit_mains_kv.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_data.h"
#include "kit/kit_release_game.h"
#include "kit/kit_release_single.h"
#include "kit/kit_requester.h"
#include "kit/kit_roster.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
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

namespace test_dos_whole_game_single {

namespace {

using Samples = std::vector<kit::ShellSample>;

// The shell's data files of the release: strings, the generator tables'
// pattern, a service table, a roster of one pilot, no best careers and two
// best missions, the flight's score between their keys.
struct WgsData : kit::ReleaseShellData {
  std::vector<kit::LmBestMission> best = {kit::sample_best_mission(0), kit::sample_best_mission(1)};

  WgsData() {
    careers = kit::best_list_file(0, {});
    best[0].key = 30000;
    best[1].key = 10;
    missions = kit::best_list_file(2, {kit::best_mission_bytes(best[0]), kit::best_mission_bytes(best[1])});
    services = kit::release_single_services();
  }
};

// The flight's result: outcome 1, one enemy aircraft by the player and his
// side, a score between the two best missions' keys.
kit::LmResult wgs_result() {
  kit::LmResult r;
  r.outcome = 1;
  r.own = {0, 0, 0, 1};
  r.side = {0, 0, 0, 1};
  r.kill_points = 10;
  r.score = 25;
  return r;
}

// What one run of the chain left.
struct WgsRun {
  int status = -1;
  std::string error;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::vector<std::string> acted;         // the player's steps, in order
  std::vector<uint16_t> shell_gates;      // the gate word at each shell start
  std::vector<std::string> flight_calls;  // the flight program's fakes
  kit::Bytes hand_at_flight;              // the hand-off file as the flight found it
  std::string control_at_flight, control_after_flight;  // the control record around the flight
  std::optional<uint8_t> launch_at_flight;
  kit::Bytes script, hand, result, roster, careers, missions;
  kit::Bytes ready;  // the ready-made file of the variant flown, as written
  std::map<std::string, std::vector<uint32_t>> frames;
  std::vector<uint8_t> debrief_hand;  // the hand-off record in memory at the debriefing
  std::string debrief_text;           // the outcome text it shows
  std::string console;                // what the programs printed
};

// The mission flown (kit_release_single.h): the quick squadron dogfight,
// ready-made variant WGS_VARIANT (the second) or the set-up cancelled.
using WgsKind = kit::ReleaseSingleKind;
constexpr int WGS_VARIANT = 2;

WgsRun wgs_run(WgsKind kind = WgsKind::Quick, const kit::LmResult& result = wgs_result()) {
  WgsRun r;
  const WgsData data;
  // The shell's services as the program has them, before the release
  // puts its fakes in.
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::KvMainSpec flight;
  kit::ReleaseGame* game = nullptr;
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<kit::ReleaseSingleOut> out;
  std::unique_ptr<kit::ReleaseSingleBack> back;
  // The flight program reads the hand-off record by the name the shell
  // wrote it under, and writes the result record under the name the shell
  // reads (each program's names are its own data; the kit gives both the
  // same).
  flight.before = [&] {
    kit::put_kv_text(KV_SIM_IN_NAME, kit::LMK_HANDOFF_FILE);
    r.hand_at_flight = kit::file_bytes(game->dir(), kit::LMK_HANDOFF_FILE);
    r.control_at_flight = game->dir().read(kit::MAINS_CTRL_FILE);
  };
  // The session: the kit's result in the flight's result record, written
  // by the flight program's own writer under the name the shell reads.
  flight.during_flight = [&] {
    r.launch_at_flight = ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + SIM_IN_LAUNCH));
    kit::put_kv_text(KV_RESULT_FILE_NAME, kit::LMK_RESULT_FILE);
    kit::put_kv_text(KV_RESULT_FILE_MODE, "wb");
    const uint16_t rec = layout_var(G_sim_out);
    const kit::Bytes b = kit::result_bytes(result);
    for (size_t i = 0; i < b.size(); ++i) ds_wr8(static_cast<uint16_t>(rec + i), b[i]);
    sim_out_write(rec);
  };
  kit::ReleaseGame g(flight);
  game = &g;
  g.plant_intro_skipped();
  g.set_pump_limit(6000);
  const kit::ReleaseSingleShell services(real, out);
  data.write(g.dir());

  // The player's steps; the briefing and the debriefing of the quick
  // mission taken as frames, what the debriefing shows read.
  kit::ReleaseSinglePlay play;
  play.kind = kind;
  if (kind == WgsKind::Quick)
    play.shots = {{"briefing: fly", "single_briefing"}, {"debriefing: continue", "single_debriefing"}};
  play.at_debriefing = [&r] {
    r.debrief_hand.clear();
    for (uint16_t i = 0; i < SIM_IN_BYTES; ++i)
      r.debrief_hand.push_back(ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + i)));
    r.debrief_text.clear();
    for (auto a = ds_rd16(LM_DEBRIEF_TEXT); ds_rd8(a) != 0 && r.debrief_text.size() < 80; ++a)
      r.debrief_text += static_cast<char>(ds_rd8(a));
  };
  kit::ReleaseSingleActed acted;
  kit::release_single_steps(g, play, acted);

  g.on_shell_start = [&] {
    r.shell_gates.push_back(lin_rd16(MM_GATE));
    if (r.shell_gates.size() == 2) r.control_after_flight = g.dir().read(kit::MAINS_CTRL_FILE);
    out.reset();
    back.reset();
    rig.reset();
    rig = std::make_unique<kit::ShellRig>(g.dir());
    data.plant(rig->lm());
    if (r.shell_gates.size() == 1) {
      out = std::make_unique<kit::ReleaseSingleOut>(*rig);
      if (kind == WgsKind::Ready) r.ready = out->fm.write_ready(WGS_VARIANT, 0);
    } else
      back = std::make_unique<kit::ReleaseSingleBack>(*rig);
  };

  {
    kit::StderrCapture console;
    try {
      r.status = g.run();
    } catch (const std::exception& e) {
      char where[64];
      std::snprintf(where, sizeof where, " (table %08X, screen %d)", static_cast<unsigned>(ds_rd32(LM_HS_TABLE)),
                    static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)));
      r.error = std::string(e.what()) + " after " + std::to_string(g.pumps()) + " pumps" + where;
    }
    r.console = console.text();
  }
  r.acted = acted.acted;
  r.frames = acted.frames;
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.flight_calls = g.flight().calls;
  const auto read = [&g](const char* name) {
    return kit::has_file(g.dir(), name) ? kit::file_bytes(g.dir(), name) : kit::Bytes{};
  };
  r.script = read(kit::LMR_SCRIPT);
  r.hand = read(kit::LMK_HANDOFF_FILE);
  r.result = read(kit::LMK_RESULT_FILE);
  r.roster = read(kit::LMK_ROSTER_FILE);
  r.careers = read(kit::LMK_CAREERS_FILE);
  r.missions = read(kit::LMK_MISSIONS_FILE);
  // The programs' exits gave back their memory and closed their files.
  back.reset();
  out.reset();
  rig.reset();
  return r;
}

// The goldens: reviewed by eye once (see golden/README.md);
// VRNH_WRITE_GOLDEN=1 writes them again.
void wgs_golden(const WgsRun& r, const std::string& name) {
  SCOPED_TRACE(name);
  const auto f = r.frames.find(name);
  ASSERT_NE(f, r.frames.end());
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/" + name + ".png";
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    ASSERT_TRUE(kit::golden_write(golden, f->second));
  }
  EXPECT_EQ(kit::golden_diff(golden, f->second, "whole_game_" + name), "");
}

TEST(WholeGameSingle, AQuickMissionFromTheMainMenuFliesAndIsDebriefedThenTheGameQuits) {
  const WgsRun r = wgs_run();
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: squadron dogfight", "chooser: service A",
                                               "set-up: OK", "briefing: fly", "best missions: place",
                                               "best missions: name", "debriefing: continue",
                                               "main menu: quit"}));
  // The intro leaves for the shell; the shell for the flight with the
  // first start's gate; the flight for the shell with the return gate,
  // which the shell clears; the shell quits.
  const std::vector<kit::ReleaseStep> want = {{PROG_INTRO, 2, GATE_FIRST_START},
                                              {PROG_LM, 3, GATE_FIRST_START},
                                              {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                              {PROG_LM, 0, 0}};
  EXPECT_EQ(r.steps, want);
  EXPECT_EQ(r.shell_gates, (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));

  // The hand-off record: a quick squadron dogfight of service A; the flight
  // program found it as the shell wrote it, flew the launch mode it holds,
  // and the shell's return read it back.
  ASSERT_EQ(r.hand.size(), size_t{SIM_IN_BYTES});
  const kit::LmSimIn hand = kit::sim_in_from(r.hand);
  EXPECT_EQ(hand.launch, 0);
  EXPECT_EQ(hand.type, MT_DUEL_SQUADRON);
  EXPECT_EQ(hand.service, static_cast<uint8_t>(kit::LMC_SERVICE_A));
  EXPECT_EQ(r.hand_at_flight, r.hand);
  EXPECT_EQ(r.launch_at_flight, std::optional<uint8_t>{hand.launch});
  // Its run as far as its services are fakes: the set-up, the controls,
  // the session in that mode, the shutdown and the exit's screen steps.
  EXPECT_EQ(r.flight_calls,
            (std::vector<std::string>{"sim_init", "controls_apply", "vcr_session " + std::to_string(hand.launch),
                                      "sim_shutdown", "simprefs_save", "read_front", "write_back", "copy_screen"}));
  EXPECT_EQ(r.debrief_hand, std::vector<uint8_t>(r.hand.begin(), r.hand.end()));
  EXPECT_EQ(r.result, kit::result_bytes(wgs_result()));
  // The control record the whole set shares went through the flight
  // program's load and save unchanged.
  EXPECT_EQ(r.control_at_flight.size(), size_t{CTRL_REC_BYTES});
  EXPECT_EQ(r.control_after_flight, r.control_at_flight);
  // The debriefing's text: the type's outcome 1.
  EXPECT_EQ(r.debrief_text, kit::DebriefKit::outcome(DEBRIEF_GROUPS[MT_DUEL_SQUADRON], 0));

  // The mission script, read apart from both programs: the mission's type,
  // the modules it needs as the hand-off names them, the player's flight
  // and the enemy's.
  std::string why;
  const std::optional<kit::ScriptRead> script = kit::read_script(r.script, &why);
  ASSERT_TRUE(script.has_value()) << why;
  ASSERT_GT(script->header.size(), size_t{MH_MODULES});
  EXPECT_EQ(script->header[MH_TYPE], MT_DUEL_SQUADRON);
  EXPECT_EQ(script->header[MH_MODULES], hand.flags);
  int own = 0, enemy = 0;
  for (const kit::SrAircraft& a : script->aircraft) {
    own += a.service == static_cast<uint8_t>(kit::LMC_SERVICE_A);
    enemy += a.service == static_cast<uint8_t>(kit::LMC_SERVICE_B);
  }
  EXPECT_GE(own, 1);
  EXPECT_GE(enemy, 1);

  // The best missions hold the flight in second place under the typed
  // name; the roster and the best careers are as the shell read them.
  const WgsData data;
  const auto best = kit::read_best_missions_file(r.missions);
  ASSERT_TRUE(best.has_value());
  ASSERT_EQ(best->size(), 3u);
  EXPECT_EQ((*best)[0], data.best[0]);
  EXPECT_EQ((*best)[2], data.best[1]);
  const kit::LmBestMission& flown = (*best)[1];
  const kit::LmResult res = wgs_result();
  EXPECT_EQ(flown.name, kit::RELEASE_SINGLE_NAME);
  EXPECT_EQ(flown.key, res.score);
  EXPECT_EQ(flown.score, res.score);
  EXPECT_EQ(flown.kill_points, res.kill_points);
  EXPECT_EQ(flown.own, res.own);
  EXPECT_EQ(flown.outcome, res.outcome);
  EXPECT_EQ(flown.service, hand.service);
  EXPECT_EQ(flown.type, hand.type);
  EXPECT_EQ(flown.kind, hand.launch);
  EXPECT_EQ(r.roster, data.roster);
  EXPECT_EQ(r.careers, data.careers);

  wgs_golden(r, "single_briefing");
  wgs_golden(r, "single_debriefing");

  // A second run of the whole chain: the same screens, pumps, frames and files.
  const WgsRun again = wgs_run();
  EXPECT_EQ(again.acted, r.acted);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
  EXPECT_TRUE(again.script == r.script && again.hand == r.hand && again.result == r.result &&
              again.missions == r.missions && again.roster == r.roster && again.careers == r.careers);
  EXPECT_TRUE(again.frames == r.frames);
}

// Kind 5's ready-made variant, picked in the set-up, flies straight from
// it: its file is the mission script unchanged, the hand-off record names
// the variant, and back from the flight the debriefing shows the variant's
// fixed text and the best missions take the flight with the variant.
TEST(WholeGameSingle, AReadyMadeVariantFliesStraightFromTheSetUpAndIsDebriefed) {
  const WgsRun r = wgs_run(WgsKind::Ready);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: ready-made", "chooser: service A",
                                               "set-up: variant", "variant: the second", "set-up: OK",
                                               "best missions: place", "best missions: name", "debriefing: continue",
                                               "main menu: quit"}));
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START},
                                                     {PROG_LM, 3, GATE_FIRST_START},
                                                     {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                     {PROG_LM, 0, 0}}));
  ASSERT_FALSE(r.ready.empty());
  EXPECT_EQ(r.script, r.ready);
  const kit::LmSimIn hand = kit::sim_in_from(r.hand);
  EXPECT_EQ(hand.type, MT_NONE);
  EXPECT_EQ(hand.byte3, WGS_VARIANT);
  EXPECT_EQ(r.hand_at_flight, r.hand);
  EXPECT_EQ(r.debrief_hand, std::vector<uint8_t>(r.hand.begin(), r.hand.end()));
  EXPECT_EQ(r.debrief_text, kit::DebriefKit::outcome(DEBRIEF_TYPE5_FIXED_GROUP, 0));
  const auto best = kit::read_best_missions_file(r.missions);
  ASSERT_TRUE(best.has_value());
  ASSERT_EQ(best->size(), 3u);
  EXPECT_EQ((*best)[1].name, kit::RELEASE_SINGLE_NAME);
  EXPECT_EQ((*best)[1].type, MT_NONE);
  EXPECT_EQ((*best)[1].handoff3, WGS_VARIANT);
}

// A set-up cancelled leaves nothing for a flight: the fly menu returns to
// the main menu, and the quit ends the game from the shell's one start
// with status 0, no mission script or hand-off record is written, and the
// users' files are as they were.
TEST(WholeGameSingle, ACancelledSetUpGoesBackToTheMainMenuAndNothingFlies) {
  const WgsRun r = wgs_run(WgsKind::Cancelled);
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted) << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: squadron dogfight", "chooser: service A",
                                               "set-up: cancel", "main menu: quit"}));
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  EXPECT_EQ(r.shell_gates, std::vector<uint16_t>{GATE_FIRST_START});
  EXPECT_TRUE(r.flight_calls.empty());
  EXPECT_TRUE(r.script.empty());
  EXPECT_TRUE(r.hand.empty());
  const WgsData data;
  EXPECT_EQ(r.roster, data.roster);
  EXPECT_EQ(r.careers, data.careers);
  EXPECT_EQ(r.missions, data.missions);
}

// A result record that marks the flight invalid (outcome FFFFh) stops the
// shell's return at its assertion (its line on the console):
// the shell leaves with code 0, so the game ends with status 0, before the
// debriefing; the roster and best lists are the files as they were and the
// result file is left as the flight wrote it.
TEST(WholeGameSingle, AnInvalidResultStopsTheShellsReturnAtItsAssertionAndKeepsTheFiles) {
  kit::LmResult bad = wgs_result();
  bad.outcome = -1;
  const WgsRun r = wgs_run(WgsKind::Quick, bad);
  ASSERT_EQ(r.error, "") << r.console;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START},
                                                     {PROG_LM, 3, GATE_FIRST_START},
                                                     {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                                     {PROG_LM, 0, 0}}));
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: squadron dogfight", "chooser: service A",
                                               "set-up: OK", "briefing: fly"}));
  // The report's line (its module text at 4B91:0000 lies in the room the
  // screens' kits plant their tables into, so its bytes are theirs here).
  EXPECT_NE(r.console.find("|" + std::to_string(SE_LINE_INVALID) + "|-\n"), std::string::npos) << r.console;
  const WgsData data;
  EXPECT_EQ(r.roster, data.roster);
  EXPECT_EQ(r.careers, data.careers);
  EXPECT_EQ(r.missions, data.missions);
  EXPECT_EQ(r.result, kit::result_bytes(bad));
}

// The generated mission passes the flight program's checks and scan: the
// scan builds the script's planes and groups without a stop.
TEST(WholeGameSingle, TheGeneratedMissionPassesTheFlightProgramsScan) {
  const WgsRun r = wgs_run();
  ASSERT_EQ(r.error, "") << r.console;
  std::string why;
  const std::optional<kit::ScriptRead> script = kit::read_script(r.script, &why);
  ASSERT_TRUE(script.has_value()) << why;
  const kit::ScanRun scan = kit::scan_run(r.script);
  EXPECT_EQ(scan.fatal, "");
  EXPECT_EQ(scan.planes, script->aircraft.size());
  EXPECT_EQ(scan.groups, script->groups.size());
}

}  // namespace

}  // namespace test_dos_whole_game_single
