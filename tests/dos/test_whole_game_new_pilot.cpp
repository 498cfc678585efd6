// A new pilot in the whole game: the intro skipped by a key, the real main
// menu, its career entry, the career menu's new career, the new-pilot
// screen (the service in the chooser, the set in the set picker, the name
// typed on the keyboard, the rank and start plates and their choices, all
// clicked with the mouse, accept), the campaign selection and the
// squadron card, the station map and the flight deck left with Esc, then
// Alt+Q answered yes. The chain ends with status 0; the roster the quit
// saves, read apart from the shell, holds the pilots before and the new
// one last, and the best lists are saved as they were read; a second run
// gives the same files, pages and pump count. The screens' kits are
// attached to the running shell before its main routine (the data load
// that follows reads the roster, strings, tables and the control record
// for real, with the add-on module the intro found); the script waits for
// each screen's hotspot table before answering it. A new pilot cancelled
// on its screen leaves the roster's file as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/generator_tables.h"
#include "campaign/pilot_rec.h"
#include "campaign/record_table.h"
#include "campaign/shell_util.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "core/prog.h"
#include "dos/mains.h"
#include "dos/shell_services.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_campsel.h"
#include "kit/kit_careermenu.h"
#include "kit/kit_choose.h"
#include "kit/kit_chooser.h"
#include "kit/kit_fltdeck.h"
#include "kit/kit_lm.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_modules.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_main_menu.h"
#include "kit/kit_newpilot.h"
#include "kit/kit_pages.h"
#include "kit/kit_release_career.h"
#include "kit/kit_release_game.h"
#include "kit/kit_roster.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_shell.h"
#include "kit/kit_textbox.h"
#include "kit/kit_vga.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/careermenu.h"
#include "shell/choose.h"
#include "shell/campsel.h"
#include "shell/campset.h"
#include "shell/fltdeck.h"
#include "shell/mainmenu.h"
#include "shell/menu.h"
#include "shell/newpilot.h"
#include "shell/preflight.h"
#include "shell/screen.h"
#include "shell/squadinf.h"
#include "shell/textbox.h"

namespace test_dos_whole_game_new_pilot {

namespace {

using Samples = std::vector<kit::ShellSample>;
using K = kit::NewPilotKit;

// The roster before: three pilots with their seen events.
kit::LmRoster np_roster_before() {
  std::vector<kit::RosterPilot> pilots;
  for (int i = 0; i < 3; ++i) pilots.push_back({"P" + std::to_string(i), {static_cast<uint8_t>(i), 0x80}});
  return kit::roster_of(pilots);
}

// The best lists before: one career, two missions.
kit::Bytes np_best_careers() { return kit::best_list_file(1, {kit::pilot_bytes(kit::sample_pilot(5))}); }
kit::Bytes np_best_missions() {
  return kit::best_list_file(
      2, {kit::best_mission_bytes(kit::sample_best_mission(0)), kit::best_mission_bytes(kit::sample_best_mission(1))});
}

// The kits attached to the running shell.
struct NpWorld {
  std::unique_ptr<kit::ShellRig> rig;
  std::unique_ptr<kit::MainMenuKit> menu;
  std::unique_ptr<kit::CareerMenuKit> cm;
  std::unique_ptr<kit::CampSelKit> cs;
  std::unique_ptr<kit::TextBoxKit> tb;
  std::unique_ptr<kit::ChooseKit> choose;
  std::unique_ptr<kit::ChooserKit> chooser;
  std::unique_ptr<kit::NewPilotKit> np;
};
NpWorld* g_np_world = nullptr;

// The kits, built in the running shell before its main routine: the main
// menu's first (its table is the rig's first far planting).
void np_attach_screens() {
  NpWorld& w = *g_np_world;
  kit::ShellRig& rig = *w.rig;
  w.menu = std::make_unique<kit::MainMenuKit>(rig);
  // The fixed tables of the career menu, the flight deck and the squadron
  // card lie just above the menu's table: the kits' far plantings go above
  // them.
  const uint32_t np_fixed_end = far_lin(LM_SI_TABLE) + SI_ENTRIES * kit::HS_ENTRY_BYTES;
  rig.far_plant(kit::Bytes(np_fixed_end - far_lin(rig.far_plant({})), 0));
  w.cm = std::make_unique<kit::CareerMenuKit>(rig);
  kit::release_screens_unload();
  w.cs = std::make_unique<kit::CampSelKit>(rig, kit::MAIN_MENU_KIT_SCREENS);
  kit::release_screens_unload();
  w.tb = std::make_unique<kit::TextBoxKit>(rig);
  w.choose = std::make_unique<kit::ChooseKit>(rig, w.cs->look);
  w.chooser = std::make_unique<kit::ChooserKit>(rig);
  w.np = std::make_unique<kit::NewPilotKit>(rig, w.cs->look);
  kit::release_screens_unload();
  kit::lmsc_card(*w.tb,
                 {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11",
                  "S12"},
                 "A WORD ON THE SQUADRON");
  w.cs->install(true);
  ace_open();
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  ace_close();
  w.chooser->write_names({"SA", "SB", "SC", "SD", "SE", "SF", "SG", "SH", "SI", "SJ", "SK"}, {});
  kit::ChooserKit::service_list({kit::LMC_SERVICE_A, kit::LMC_SERVICE_B});
  std::vector<K::Date> dates;
  for (int s = 0; s < 11; ++s)
    for (int k = 0; k < 3; ++k) dates.push_back({k, 1 + s, 42});
  const kit::Bytes date_file = K::dates_file(dates);
  rig.dir().write(K::dates_path(2), std::string(date_file.begin(), date_file.end()));
  w.np->write_set_strings(2);

  // The station map: the carrier's place on the map's right part (its kit
  // writes module 0's screen table, read with the latest module at 0).
  const auto base_at = [](int32_t x, int16_t id) {
    kit::WpFile f;
    kit::WpObject o;
    o.id = static_cast<uint16_t>(id);
    o.positions = {{0, {{x, 0, 0}}}};
    o.kinds = {{0, 3}};
    o.sides = {{0, 0}};
    o.services = {{0, kit::LMC_SERVICE_B}};
    f.objects = {o};
    f.names = {{static_cast<uint16_t>(id), "Base"}};
    return f;
  };
  const uint8_t latest = ds_rd8(LM_LATEST_MODULE);
  ds_wr8(LM_LATEST_MODULE, 0);
  kit::release_screens_unload();
  kit::lmb_map(*w.tb, {"STATION MAP", "AT ", "CARRIER", "AIRFIELD"},
               kit::map_label_file({{140, 75, 200, 90, 0, 150, 80}}, std::string("HILL") + '\0'), 100, 60,
               base_at(62172000, kit::LMS_PLACE), base_at(0, kit::LMS_PLACE));
  ds_wr8(LM_LATEST_MODULE, latest);
  kit::plant_flight_deck(rig, 2, kit::LMC_SERVICE_B, 60);
  career_init();

  // One screen table for them all, as module 0's and the latest module's.
  kit::release_screens_unload();
  const kit::Bytes table = kit::screen_table_file(kit::release_career_screens());
  for (const int m : {0, int{latest}})
    rig.dir().write("TAB/SCRTAB" + std::to_string(m) + ".TAB", std::string(table.begin(), table.end()));
  screens_load();
}

// What one run of the chain leaves.
struct NpRun {
  int status = -1;
  std::vector<kit::ReleaseStep> steps;
  unsigned pumps = 0;
  uint64_t frames_shown = 0, frames_hash = 0;  // presented along the chain
  std::string waiting;             // the step still waited for
  std::vector<uint8_t> np_page;    // the new-pilot screen before accept
  std::vector<std::string> files;  // roster, best lists, control record
};

// With `cancel`, the new-pilot screen is cancelled in place of accepted and
// the career menu's back button returns to the main menu.
NpRun np_run(bool cancel = false) {
  const shell_services real = shell_services_set({});
  shell_services_set(real);
  kit::ReleaseGame g;
  g.plant_intro(true);
  // Module 2 (the mini campaign's second set) installed: the intro finds
  // its file and notes it in the control record the shell reads.
  g.dir().write("DAT/MOD2.DAT", "");
  g.key_at(4, kit::SC_ESC, true);
  g.key_at(6, kit::SC_ESC, false);
  g.set_pump_limit(3000);
  // The shell's own routines for the data, the main menu and the pilot's
  // storing; its loaders and devices stay the chain's fakes.
  shell_services t = kit::release_career_services(shell_services_set({}), real);
  t.please_wait = real.please_wait;
  shell_services_set(t);

  NpWorld w;
  g_np_world = &w;
  const kit::LmRoster before = np_roster_before();
  g.on_shell_start = [&] {
    w.rig = std::make_unique<kit::ShellRig>(g.dir());
    kit::plant_release_shell_data(w.rig->lm(), "RANK");
    kit::lm_plant_data_file(w.rig->lm(), LM_GT_BASE, LM_GT_EXT, "GEN", "DAT",
                            kit::lm_gen_tables_file(kit::lm_gen_tables_pattern()));
    kit::put_roster(g.dir(), before);
    kit::put_file(g.dir(), kit::LMK_CAREERS_FILE, np_best_careers());
    kit::put_file(g.dir(), kit::LMK_MISSIONS_FILE, np_best_missions());
    np_attach_screens();
  };

  NpRun r;
  const auto table_is = [](far_ptr table) { return [table] { return ds_rd32(LM_HS_TABLE) == table; }; };
  const Samples wait(4, kit::idle());
  g.step({"main menu", PROG_LM, table_is(LM_MM_TABLE),
          [&] { return kit::samples_cat({wait, kit::MainMenuKit::click(MM_CAREER)}); }});
  g.step({"career menu", PROG_LM, table_is(LM_CM_TABLE),
          [&] { return kit::samples_cat({wait, kit::CareerMenuKit::click(CM_NEW)}); }});
  kit::NewPilotAnswers answers;
  answers.service_row = 1;
  answers.set_row = 1;
  answers.name = "ACE";
  answers.rank_row = 1;
  answers.start_row = 2;
  answers.cancel = cancel;
  kit::release_new_pilot_steps(
      g, [&w]() -> const kit::ChooseKit& { return *w.choose; }, answers,
      [&r] { r.np_page = kit::page_pixels(drv_rd16(DRV_PAGE_FRONT)); });
  if (cancel) {
    g.step({"career menu again", PROG_LM, table_is(LM_CM_TABLE),
            [&] { return kit::samples_cat({wait, kit::CareerMenuKit::click(CM_BACK)}); }});
  } else {
    g.step({"campaign", PROG_LM, table_is(LM_CS_TABLE),
            [&] {
              return kit::samples_cat({wait, kit::CampSelKit::click(kit::CampSelKit::NEXT), wait,
                             kit::CampSelKit::click(kit::CampSelKit::CHOOSE)});
            }});
    g.step({"squadron", PROG_LM, table_is(LM_SI_TABLE), [&] { return kit::samples_cat({wait, kit::lmsc_click(SI_CHOOSE)}); }});
    g.step({"station map", PROG_LM, table_is(LM_BM_TABLE),
            [&] { return kit::samples_cat({Samples(12, kit::idle()), {kit::key_tap(kit::SC_ESC), kit::idle()}}); }});
    g.step({"flight deck", PROG_LM, table_is(LM_FD_TABLE),
            [&] { return kit::samples_cat({wait, {kit::key_tap(kit::SC_ESC), kit::idle()}}); }});
  }
  g.step({"quit", PROG_LM, table_is(LM_MM_TABLE),
          [&] {
            return kit::samples_cat({wait, kit::alt_q_then_yes()});
          }});

  try {
    r.status = g.run();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << " after " << g.pumps() << " pumps, waiting for " << g.step_waiting();
  }
  g_np_world = nullptr;
  r.steps = g.steps();
  r.pumps = g.pumps();
  r.frames_shown = g.frames();
  r.frames_hash = g.frames_hash();
  r.waiting = g.step_waiting();
  for (const char* f : {kit::LMK_ROSTER_FILE, kit::LMK_CAREERS_FILE, kit::LMK_MISSIONS_FILE, kit::MAINS_CTRL_FILE})
    r.files.push_back(std::filesystem::exists(g.dir().path() / f) ? g.dir().read(f) : std::string("(none)"));
  return r;
}

TEST(WholeGameNewPilot, ANewPilotIsMadeFromTheMainMenusCareerEntryAndTheQuitSavesItInTheRoster) {
  const NpRun r = np_run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.waiting, "");
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));

  // The roster the quit saved, read apart from the shell: the pilots
  // before, untouched, and the new one last.
  const kit::LmRoster before = np_roster_before();
  std::string fault;
  const std::optional<kit::LmRoster> file =
      kit::read_roster_file(kit::Bytes(r.files[0].begin(), r.files[0].end()), &fault);
  ASSERT_TRUE(file.has_value()) << fault;
  EXPECT_EQ(kit::roster_fault(*file), "");
  ASSERT_EQ(file->pilots.size(), before.pilots.size() + 1);
  EXPECT_EQ(std::vector<kit::LmPilot>(file->pilots.begin(), file->pilots.end() - 1), before.pilots);
  const kit::LmPilot& p = file->pilots.back();
  EXPECT_EQ(p.name, "ACE");
  EXPECT_EQ(p.slot, static_cast<int>(before.pilots.size()));
  EXPECT_EQ(p.service, kit::LMC_SERVICE_B);
  EXPECT_EQ(p.cset, 2);
  EXPECT_EQ(p.rank, 1);
  EXPECT_EQ(p.squadron, kit::LMQ_CARRIER_SQUAD);
  EXPECT_NE(p.next_day, 0);
  EXPECT_NE(p.aircraft, 0);
  EXPECT_NE(p.station, 0);
  EXPECT_EQ(p.event_count, 0);
  EXPECT_EQ(file->events, before.events);
  // The best lists the quit saved: as they were read (no career ended, no
  // mission flown).
  EXPECT_EQ(kit::Bytes(r.files[1].begin(), r.files[1].end()), np_best_careers());
  EXPECT_EQ(kit::Bytes(r.files[2].begin(), r.files[2].end()), np_best_missions());

  // The new-pilot screen with its choices made, before accept. Reviewed by
  // eye once (see golden/README.md); VRNH_WRITE_GOLDEN=1 writes it anew.
  ASSERT_FALSE(r.np_page.empty());
  const std::string golden = std::string(VRNH_TESTS_DIR) + "/dos/golden/new_pilot.png";
  const std::vector<uint32_t> frame = kit::MainMenuKit::as_frame(r.np_page);
  if (std::getenv("VRNH_WRITE_GOLDEN")) {
    ASSERT_TRUE(kit::golden_write(golden, frame));
  }
  EXPECT_EQ(kit::golden_diff(golden, frame, "whole_game_new_pilot"), "");

  // A second run of the whole chain: the same files, page, pumps and frames.
  const NpRun again = np_run();
  EXPECT_EQ(again.files, r.files);
  EXPECT_EQ(again.np_page, r.np_page);
  EXPECT_EQ(again.pumps, r.pumps);
  EXPECT_GT(r.frames_shown, 0u);
  EXPECT_EQ(again.frames_shown, r.frames_shown);
  EXPECT_EQ(again.frames_hash, r.frames_hash);
}

TEST(WholeGameNewPilot, ACancelledNewPilotLeavesTheRosterAsItWas) {
  const NpRun r = np_run(true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.waiting, "");
  EXPECT_EQ(r.steps, (std::vector<kit::ReleaseStep>{{PROG_INTRO, 2, GATE_FIRST_START}, {PROG_LM, 0, 0}}));
  const kit::Bytes want = kit::roster_file(np_roster_before());
  EXPECT_EQ(kit::Bytes(r.files[0].begin(), r.files[0].end()), want);
}

}  // namespace

}  // namespace test_dos_whole_game_new_pilot
