#include "kit/kit_release_new_career.h"

#include <string>
#include <vector>

#include "campaign/aces.h"
#include "campaign/calendar.h"
#include "campaign/record_table.h"
#include "core/mem.h"
#include "kit/kit_lm_bigmap.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_campaign.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_squadcard.h"
#include "kit/kit_lm_stations.h"
#include "kit/kit_lm_worldpos.h"
#include "kit/kit_release_career.h"
#include "kit/kit_release_career_starts.h"
#include "kit/kit_roster.h"
#include "kit/kit_screen_table.h"
#include "shell/alert.h"
#include "shell/bigmap.h"
#include "shell/brief.h"
#include "shell/campsel.h"
#include "shell/careermenu.h"
#include "shell/screen.h"
#include "shell/squadinf.h"

namespace kit {

namespace {

bool rnc_table_is(far_ptr table) { return ds_rd32(LM_HS_TABLE) == table; }

}  // namespace

ReleaseCareerNewStart::ReleaseCareerNewStart(const TempDir& dir) : rig(dir) {
  menu = std::make_unique<MainMenuKit>(rig);
  const uint32_t fixed_end = far_lin(LM_SI_TABLE) + SI_ENTRIES * HS_ENTRY_BYTES;
  rig.far_plant(Bytes(fixed_end - far_lin(rig.far_plant({})), 0));
  cm = std::make_unique<CareerMenuKit>(rig);
  release_screens_unload();
  cs = std::make_unique<CampSelKit>(rig, MAIN_MENU_KIT_SCREENS);
  release_screens_unload();
  tb = std::make_unique<TextBoxKit>(rig);
  choose = std::make_unique<ChooseKit>(rig, cs->look);
  chooser = std::make_unique<ChooserKit>(rig);
  np = std::make_unique<NewPilotKit>(rig, cs->look);
  release_screens_unload();
  lmsc_card(*tb, {"S0", "%s SQUADRON", "%s", "PREV", "NEXT", "CANCEL", "CHOOSE", "DONE", "S8", "S9", "S10", "S11", "S12"},
                 "A WORD ON THE SQUADRON");
  cs->install(true);
  // The world's install writes its own squadrons, aces, stations,
  // aircraft and ordnance: the selection's entries are dropped from it
  // (the card's aces name squadrons the world has not); the files the
  // selection alone wrote (the historical tables) stay.
  cs->mc.more_files.clear();
  fltdeck_patrol_career(rig.lm(), cs->mc, RELEASE_CAREER_SEED);
  ace_open();
  ds_wr8(LM_ACE_ID_COUNT, static_cast<uint8_t>(ace_count()));
  ace_close();
  const auto epoch = static_cast<int32_t>(ds_rd32(LM_DATE_EPOCH));
  chooser->write_names({"SA", "SB", "SC", "SD", "SE", "SF", "SG", "SH", "SI", "SJ", "SK"}, {});
  ChooserKit::service_list({LMC_SERVICE_A, LMC_SERVICE_B});
  np->write_set_strings(0);
  // The station map (its kit writes module 0's screen table, read with
  // the latest module at 0): the squadron's place on the map's right.
  const auto base_at = [](int32_t x) {
    WpFile f;
    WpObject o;
    o.id = static_cast<uint16_t>(LMS_PLACE);
    o.positions = {{0, {{x, 0, 0}}}};
    o.kinds = {{0, 3}};
    o.sides = {{0, 0}};
    o.services = {{0, LMC_SERVICE_A}};
    f.objects = {o};
    f.names = {{static_cast<uint16_t>(LMS_PLACE), "Base"}};
    return f;
  };
  const uint8_t latest = ds_rd8(LM_LATEST_MODULE);
  ds_wr8(LM_LATEST_MODULE, 0);
  release_screens_unload();
  lmb_map(*tb, {"STATION MAP", "AT ", "CARRIER", "AIRFIELD"},
               map_label_file({{140, 75, 200, 90, 0, 150, 80}}, std::string("HILL") + '\0'), 100, 60,
               base_at(62172000), base_at(0));
  ds_wr8(LM_LATEST_MODULE, latest);
  map = std::make_unique<FltMapScreenKit>(rig, LMC_AREA + 1);
  brief = std::make_unique<BriefScreenKit>(rig);
  preflight = std::make_unique<PreflightScreenKit>(rig);
  scene = std::make_unique<ViewerScene>(rig);
  scene->aircraft_files(3, 80);
  view = std::make_unique<ViewScreenKit>(rig);
  deck = std::make_unique<FltDeckKit>(rig, BriefScreenKit::SCREEN, static_cast<uint8_t>(LMC_SERVICE_A));
  career_init();
  // The other kits plant calendars of their own; the image holds the
  // world's. Service A's start dates are 1 January 1942, before the
  // world's campaign 0 (the selection offers the campaigns starting on
  // or after the pilot's day).
  plant_lm_epoch(epoch);
  rig.dir().write(NewPilotKit::dates_path(0),
                  as_string(NewPilotKit::dates_file(
                      std::vector<NewPilotKit::Date>(33, NewPilotKit::Date{0, 1, 42}))));
  release_screens_unload();
  const Bytes table = screen_table_file(release_career_screens());
  for (const int m : {0, int{ds_rd8(LM_LATEST_MODULE)}})
    rig.dir().write("TAB/SCRTAB" + std::to_string(m) + ".TAB", as_string(table));
  screens_load();
  ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  release_career_data_names(rig.lm());
  plant_shell_mouse_on();
  release_career_data_files(rig.dir(), roster_of({{"ANN", {1}}}), {});
}

void release_career_new_pilot_steps(ReleaseGame& g, const std::unique_ptr<ReleaseCareerNewStart>& made) {
  const auto in_shell = [](far_ptr table) { return [table] { return rnc_table_is(table); }; };
  const std::vector<ShellSample> wait(4, idle());
  g.step({"career menu", PROG_LM, in_shell(LM_CM_TABLE),
          [] { return samples_after(8, CareerMenuKit::click(CM_NEW)); }});
  NewPilotAnswers answers;
  answers.name = "HERO";
  answers.rank_row = 1;
  answers.start_row = 2;
  release_new_pilot_steps(g, [&made]() -> const ChooseKit& { return *made->choose; }, answers);
  g.step({"campaign", PROG_LM, in_shell(LM_CS_TABLE),
          [wait] { return samples_cat({wait, CampSelKit::click(CampSelKit::CHOOSE)}); }});
  g.step({"squadron", PROG_LM, in_shell(LM_SI_TABLE),
          [wait] { return samples_cat({wait, lmsc_click(SI_CHOOSE)}); }});
  g.step({"station map", PROG_LM, in_shell(LM_BM_TABLE),
          [] { return samples_after(12, {key_tap(kit::SC_ESC), idle()}); }});
}

}  // namespace kit
