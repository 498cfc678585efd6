// A single mission through the whole game on one synthetic release: the
// intro skipped by a key, the real main menu, the fly menu, a squadron
// dogfight through the service chooser, the set-up and the briefing;
// fly_mission writes the mission script and the hand-off record and the
// shell leaves with code 3 and the gate word of a first start; the flight
// program (its services still fakes) reads the hand-off record through its
// own file name, its session writes the flight's result, and it ends with
// code 2 and the return gate; the shell starts again, its sim_end reads both
// records and shows the debriefing, and the main menu's Alt+Q and yes end
// the game with status 0. The player acts on each screen once its hotspot
// table is up, through the host's keyboard and mouse events.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/generator_tables.h"
#include "campaign/shell_data.h"
#include "campaign/shell_rng.h"
#include "campaign/mission_build.h"
#include "campaign/mission_model.h"
#include "campaign/record_table.h"
#include "campaign/world_positions.h"
#include "core/layout.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/control_file.h"
#include "dos/kv_main.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "kit/kit_fltmap.h"
#include "kit/kit_chooser.h"
#include "kit/kit_choose.h"
#include "kit/kit_debrief.h"
#include "kit/kit_dogace.h"
#include "kit/kit_flt_roster.h"
#include "kit/kit_flymenu.h"
#include "kit/kit_flymiss2.h"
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
#include "kit/kit_release_game.h"
#include "kit/kit_requester.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_simend.h"
#include "kit/kit_textbox.h"
#include "shell/brief.h"
#include "shell/choose.h"
#include "shell/alert.h"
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

constexpr int WGS_SCREEN_DEBRIEF = 22;
// The mission-success masks: outcome 1 is a success of every type.
constexpr std::array<uint8_t, 12> WGS_MASKS = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

// A control record: VGA, sound driver 2, effects and music on, the mouse
// in use.
std::string wgs_control_file() {
  std::string r(CTRL_REC_BYTES, '\0');
  r[CTRL_ADAPTER] = 8;
  r[CTRL_SOUND_DRV] = 2;
  r[CTRL_SFX] = 1;
  r[CTRL_MUSIC] = 1;
  r[CTRL_MOUSE] = 1;
  return r;
}

// The shell's data files of the release: strings, the generator tables'
// pattern, a service table, a roster of one pilot, no best careers and a
// full best-missions list whose last key is above any score flown here.
struct WgsData {
  kit::LmGenTables gen = kit::lm_gen_tables_pattern();
  kit::Bytes roster = kit::roster_file(kit::sample_roster({{1, 2}}));
  kit::Bytes careers = kit::best_list_file(0, {});
  kit::Bytes missions;

  WgsData() {
    std::vector<kit::Bytes> best;
    for (int k = 0; k < 10; ++k) {
      kit::LmBestMission m = kit::sample_best_mission(k);
      m.key = 30000 - k;
      best.push_back(kit::best_mission_bytes(m));
    }
    missions = kit::best_list_file(10, best);
  }
  void write(const kit::TempDir& dir) const {
    dir.write(kit::MAINS_CTRL_FILE, wgs_control_file());
    kit::put_file(dir, kit::LMK_ROSTER_FILE, roster);
    kit::put_file(dir, kit::LMK_CAREERS_FILE, careers);
    kit::put_file(dir, kit::LMK_MISSIONS_FILE, missions);
    kit::LmModuleFile services;
    services.count = 2;
    kit::Bytes ids;
    for (const int id : {kit::LMC_SERVICE_A, kit::LMC_SERVICE_B}) kit::push16(ids, static_cast<uint16_t>(id));
    services.records.assign(ids.begin(), ids.end());
    kit::write_lm_module(dir, "SVC", "DAT", 0, services.bytes());
  }
  // The names the data load reads, and its string and generator files.
  void plant(kit::LmGame& g) const {
    kit::plant_lm_data_file_names(g.dir());
    kit::plant_lm_string_modes(g);
    std::vector<std::string> ranks;
    for (int k = 0; k < 42; ++k) ranks.push_back("rank" + std::to_string(k));
    kit::lm_plant_data_file(g, LM_STRING_FILE_BASE, LM_STRING_FILE_EXT, "STR", "DAT",
                            kit::lm_string_table({{"a"}, {"b"}, {"kept0", "kept1", "kept2", "more"}, ranks}));
    kit::lm_plant_data_file(g, LM_GT_BASE, LM_GT_EXT, "GEN", "DAT", kit::lm_gen_tables_file(gen));
    g.put(LM_SERVICE_TABLE_BASE, std::string("SVC", 4));
    g.put(LM_SERVICE_TABLE_EXT, std::string("DAT", 4));
  }
};

const std::vector<uint16_t> WGS_SERVICES = {static_cast<uint16_t>(kit::LMC_SERVICE_A),
                                            static_cast<uint16_t>(kit::LMC_SERVICE_B)};

// The flight's result: outcome 1, one enemy aircraft by the player and his
// side, a score below the best missions' keys.
kit::LmResult wgs_result() {
  kit::LmResult r;
  r.outcome = 1;
  r.own = {0, 0, 0, 1};
  r.side = {0, 0, 0, 1};
  r.kill_points = 10;
  r.score = 25;
  return r;
}

// The screens of the shell's first start: the main menu, the fly menu, the
// chooser, the set-up and the briefing, over the main menu's screen table,
// with the squadron dogfight's world (as the single missions' own tests
// build it).
struct WgsOutWorld {
  kit::MainMenuKit menu;
  kit::DogAceKit dk;
  kit::ChooseKit choose;
  kit::ChooserKit chooser;
  kit::FlyMiss2Kit fm;
  kit::FltRosterKit roster;
  kit::BriefScreenKit brief;
  kit::FlyMenuKit fly;
  kit::MiniCampaign mc;
  explicit WgsOutWorld(kit::ShellRig& rig)
      : menu(rig), dk(rig), choose(rig, menu.look), chooser(rig), fm(rig), roster(rig, menu.look), brief(rig),
        fly(rig) {
    ds_wr8(LM_TODAY + DS_DAY, 1);
    kit::plant_script_writer(rig.lm());
    kit::plant_lm_data_file_names(rig.dir());
    kit::ChooserKit::service_list(WGS_SERVICES);
    chooser.write_names({"ALPHA", "B1", "B2", "BRAVO"}, {"N0"});
    kit::lmdf_squadron_world(rig.lm(), mc);
    lm_rng_seed(3);
  }
};

// The screens of the shell's second start: the main menu and the
// debriefing with the requester and text boxes it may show.
struct WgsBackWorld {
  // The screen table under the number of the latest module, which the
  // first start's campaign left installed in the folder (the kit writes
  // module 0's).
  struct LatestScreens {
    explicit LatestScreens(kit::ShellRig& rig) {
      const kit::Bytes tab = kit::screen_table_file(kit::MainMenuKit::screens(kit::MAIN_MENU_KIT_SCREENS));
      rig.dir().write("TAB/SCRTAB" + std::to_string(module_latest()) + ".TAB", kit::as_string(tab));
    }
  } latest;
  kit::MainMenuKit menu;
  kit::TextBoxKit tb;
  kit::DebriefKit debrief;
  kit::RequesterKit req;
  explicit WgsBackWorld(kit::ShellRig& rig) : latest(rig), menu(rig), tb(rig), debrief(rig), req(rig, menu.look) {
    kit::plant_lm_calendar(rig.lm());
    ds_wr8(LM_TODAY + DS_DAY, 1);
    kit::plant_sim_end_data(rig.lm(), WGS_MASKS);
    rig.dir().write("SCD/S56.SCD", kit::lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
    ds_wr16(LM_TB_WAIT, 2);
  }
};

// One step of the player: when the condition holds, a short pause and
// then the samples.
struct WgsStep {
  std::string what;
  std::function<bool()> ready;
  std::function<Samples()> samples;
};

// The game shows its 320 x 200 picture at 4:3 by default: the host's
// logical presentation is 240 lines high, and a pointer at logical line
// ceil(1.2 y) reads back as game line y.
kit::ShellSample wgs_logical(kit::ShellSample s) {
  if (s.mouse) s.mouse->second = (s.mouse->second * 6 + 4) / 5;
  return s;
}

// Runs in the shell after its data load.
std::function<void()> g_wgs_after_load;

bool wgs_table_is(far_ptr t) { return ds_rd32(LM_HS_TABLE) == t; }

Samples wgs_alt_q_yes() {
  kit::ShellSample alt_q = kit::key_down(kit::SC_ALT);
  alt_q.keys.emplace_back(kit::SC_Q, true);
  Samples s = {alt_q, kit::idle(), kit::key_up(kit::SC_Q), kit::key_up(kit::SC_ALT)};
  for (int i = 0; i < 24; ++i) s.push_back(kit::idle());
  s.push_back(kit::key_tap(kit::SC_Y));
  return s;
}

// What one run of the chain left.
struct WgsRun {
  int status = -1;
  std::string error;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  std::vector<std::string> acted;         // the player's steps, in order
  std::vector<uint16_t> shell_gates;      // the gate word at each shell start
  std::vector<std::string> flight_calls;  // the flight program's fakes
  kit::Bytes hand_at_flight;              // the hand-off file as the flight found it
  std::optional<uint8_t> launch_at_flight;
  kit::Bytes script, hand, result, roster, careers, missions;
  std::vector<uint8_t> debrief_hand;  // the hand-off record in memory at the debriefing
};

WgsRun wgs_run() {
  WgsRun r;
  const WgsData data;
  // The shell's services as the program has them, before the release
  // puts its fakes in.
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::KvMainSpec flight;
  kit::ReleaseGame* game = nullptr;
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<WgsOutWorld> out;
  std::unique_ptr<WgsBackWorld> back;
  bool in_shell = false;
  // The flight program reads the hand-off record by the name the shell
  // wrote it under (both names are the programs' own data).
  flight.before = [&] {
    in_shell = false;
    kit::put_kv_text(KV_SIM_IN_NAME, kit::LMK_HANDOFF_FILE);
    r.hand_at_flight = kit::file_bytes(game->dir(), kit::LMK_HANDOFF_FILE);
  };
  // The session: the flight's result where the shell reads it.
  flight.during_flight = [&] {
    r.launch_at_flight = ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + SIM_IN_LAUNCH));
    kit::put_file(game->dir(), kit::LMK_RESULT_FILE, kit::result_bytes(wgs_result()));
  };
  kit::ReleaseGame g(flight);
  game = &g;
  g.dir().write(kit::MAINS_CTRL_FILE, wgs_control_file());
  g.key_at(4, kit::SC_ESC, true);
  g.key_at(20, kit::SC_ESC, false);
  g.set_pump_limit(6000);
  // The shell's own routines in the chain, but for its screen, font and
  // part loaders, the screen layer's and dialogs' set-up, the preferences'
  // apply and the plate buffer, which stay the release's fakes (the
  // attached rig plants what they would leave).
  shell_services t = real;
  const shell_services fakes = shell_services_set({});
  t.screens_load = fakes.screens_load;
  t.lm_fonts_load = fakes.lm_fonts_load;
  t.parts_load = fakes.parts_load;
  t.scr_init = fakes.scr_init;
  t.pref_apply_all = fakes.pref_apply_all;
  t.plate_buf_alloc = fakes.plate_buf_alloc;
  t.plate_buf_free = fakes.plate_buf_free;
  t.dialogs_init = fakes.dialogs_init;
  shell_services_set(t);
  data.write(g.dir());

  std::vector<WgsStep> steps;
  size_t next = 0;
  const auto plan_out = [&steps] {
    using F = kit::FlyMenuKit;
    using C = kit::ChooserKit;
    steps = {
        {"main menu: fly", [] { return wgs_table_is(LM_MM_TABLE); }, [] { return kit::MainMenuKit::click(MM_FLY); }},
        {"fly menu: squadron dogfight", [] { return wgs_table_is(LM_FLY_TABLE); },
         [] { return F::click(F::button_of_kind(MT_DUEL_SQUADRON), false); }},
        {"chooser: service A", [] { return wgs_table_is(LM_FF_TABLE); }, [] { return C::pick_row(0); }},
        {"set-up: OK", [] { return wgs_table_is(LM_FM2_TABLE); },
         [] { return kit::step_click_entry(LM_FM2_TABLE, FM2_E_OK)(); }},
        {"briefing: fly", [] { return wgs_table_is(LM_BR_TABLE); },
         [] { return kit::BriefScreenKit::click(BR_FLY); }},
    };
  };
  const auto plan_back = [&steps, &r] {
    steps = {
        {"debriefing: continue",
         [&r] {
           if (ds_rd16(LM_SCR_CURRENT) != WGS_SCREEN_DEBRIEF || !wgs_table_is(LM_DEBRIEF_TABLE)) return false;
           r.debrief_hand.clear();
           for (uint16_t i = 0; i < SIM_IN_BYTES; ++i)
             r.debrief_hand.push_back(ds_rd8(static_cast<uint16_t>(layout_var(G_sim_in) + i)));
           return true;
         },
         [] { return kit::DebriefKit::click_continue(); }},
        {"main menu: quit", [] { return wgs_table_is(LM_MM_TABLE); }, [] { return wgs_alt_q_yes(); }},
    };
  };
  const auto on_sample = [&](size_t) {
    if (rig->script_left() > 1) return;
    if (next < steps.size() && steps[next].ready()) {
      r.acted.push_back(steps[next].what);
      for (int i = 0; i < 8; ++i) rig->script_add(kit::idle());
      for (const kit::ShellSample& s : steps[next].samples()) rig->script_add(wgs_logical(s));
      ++next;
      return;
    }
    rig->script_add(kit::idle());
  };

  g.on_shell_start = [&] {
    r.shell_gates.push_back(lin_rd16(MM_GATE));
    out.reset();
    back.reset();
    rig.reset();
    rig = std::make_unique<kit::ShellRig>(g.dir());
    rig->set_overrun(400);
    data.plant(rig->lm());
    if (r.shell_gates.size() == 1)
      out = std::make_unique<WgsOutWorld>(*rig);
    else
      back = std::make_unique<WgsBackWorld>(*rig);
    next = 0;
    if (r.shell_gates.size() == 1)
      plan_out();
    else
      plan_back();
    rig->script({kit::idle()});
    rig->before_sample = on_sample;
    in_shell = true;
  };
  // After the data load: the mouse in use as the control record says (the
  // preferences' apply that would set it is a fake here), and the chooser's
  // service list as its kit planted it.
  g_wgs_after_load = [&] {
    ds_wr8(LM_MOUSE_ON, 1);
    if (out) kit::ChooserKit::service_list(WGS_SERVICES);
  };
  t.shell_data_load = [] {
    lm_shell_data_load();
    if (g_wgs_after_load) g_wgs_after_load();
  };
  shell_services_set(t);
  g.at_pump = [&](unsigned) {
    if (in_shell && rig) rig->on_pump();
  };

  try {
    r.status = g.run();
  } catch (const std::exception& e) {
    char where[64];
    std::snprintf(where, sizeof where, " (table %08X, screen %d)", static_cast<unsigned>(ds_rd32(LM_HS_TABLE)),
                  static_cast<int16_t>(ds_rd16(LM_SCR_CURRENT)));
    r.error = std::string(e.what()) + " after " + std::to_string(g.pumps()) + " pumps" + where;
  }
  g_wgs_after_load = nullptr;
  r.steps = g.steps();
  r.pumps = g.pumps();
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
  if (rig) rig->before_sample = nullptr;
  in_shell = false;
  back.reset();
  if (out) {
    lm_mission_free_3164();
    wd_close();
  }
  out.reset();
  rig.reset();
  return r;
}

TEST(WholeGameSingle, AQuickMissionFromTheMainMenuFliesAndIsDebriefedThenTheGameQuits) {
  const WgsRun r = wgs_run();
  ASSERT_EQ(r.error, "") << testing::PrintToString(r.acted);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.acted, (std::vector<std::string>{"main menu: fly", "fly menu: squadron dogfight", "chooser: service A",
                                               "set-up: OK", "briefing: fly", "debriefing: continue",
                                               "main menu: quit"}));
  const std::vector<kit::ReleaseStep> want = {{PROG_INTRO, 2, GATE_FIRST_START},
                                              {PROG_LM, 3, GATE_FIRST_START},
                                              {PROG_KV, 2, GATE_FLIGHT_RETURN},
                                              {PROG_LM, 0, 0}};
  EXPECT_EQ(r.steps, want);
  EXPECT_EQ(r.shell_gates, (std::vector<uint16_t>{GATE_FIRST_START, GATE_FLIGHT_RETURN}));
}

}  // namespace

}  // namespace test_dos_whole_game_single
