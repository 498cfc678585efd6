#include "kit/kit_release_career_starts.h"

#include <string>
#include <vector>

#include "campaign/calendar.h"
#include "campaign/handoff_files.h"
#include "campaign/shell_data.h"
#include "core/mem.h"
#include "kit/kit_bmp_file.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_quick_missions.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_mains_kv.h"
#include "kit/kit_release_career.h"
#include "kit/kit_simend.h"
#include "shell/best.h"
#include "shell/brief.h"
#include "shell/careermenu.h"
#include "shell/events.h"
#include "shell/textbox.h"

namespace kit {

void release_career_data_names(LmGame& g) {
  plant_release_shell_data(g, "rank");
  g.put(LM_SIM_IN_READ_NAME, std::string(KVK_SIM_IN) + '\0');
  g.put(LM_SIM_IN_WRITE_NAME, std::string(KVK_SIM_IN) + '\0');
}

void release_career_data_files(const TempDir& dir, const LmRoster& roster, const ReleaseCareerStartSetup& setup) {
  if (setup.files_in_game_folder) {
    put_roster_in_mem(roster);
    put_file(dir, RELEASE_ROSTER_FILE, roster_file(roster));
    put_file(dir, RELEASE_CAREERS_FILE, best_list_file(0, {}));
    put_file(dir, RELEASE_MISSIONS_FILE, best_list_file(0, {}));
  } else {
    put_roster(dir, roster);
    put_file(dir, LMK_CAREERS_FILE, best_list_file(0, {}));
    put_file(dir, LMK_MISSIONS_FILE, best_list_file(0, {}));
  }
}

ReleaseCareerFirstStart::ReleaseCareerFirstStart(const TempDir& dir, const ReleaseCareerStartSetup& setup)
    : rig(dir), prefs(setup.prefs ? std::make_unique<PrefsKit>(rig) : nullptr) {
  fltdeck_patrol_career(rig.lm(), mc, RELEASE_CAREER_SEED);
  map = std::make_unique<FltMapScreenKit>(rig, LMC_AREA + 1);
  scene.aircraft_files(3, 80);
  deck = std::make_unique<FltDeckKit>(rig, BriefScreenKit::SCREEN, static_cast<uint8_t>(LMC_SERVICE_A));
  career_init();
  plant_roster_module_text();
  ds_wr16(LM_BR_SELECTOR, 0xFFFF);
  release_career_data_names(rig.lm());
  const Bytes pal = pal_file(MainMenuKit::palette(), {});
  rig.dir().write("PAL/P37.PAL", as_string(pal));
  const Bytes pic = scr_plane_file(320, 200, MainMenuKit::background(), HiPlane::Vga);
  rig.dir().write("SCR/P37.SCR", as_string(pic));
  plant_shell_mouse_on();

  LmPilot hero = current_pilot();
  hero.name = "HERO";
  hero.status = 0;
  LmRoster r = roster_of({{"ANN", {1}}, {"HERO", {}}});
  hero.slot = RELEASE_CAREER_HERO_SLOT;
  hero.event_off = r.pilots[1].event_off;
  hero.event_count = r.pilots[1].event_count;
  r.pilots[1] = hero;
  release_career_data_files(rig.dir(), r, setup);
}

ReleaseCareerReturnStart::ReleaseCareerReturnStart(const TempDir& dir, const ReleaseCareerStartSetup& setup)
    : rig(dir), prefs(setup.prefs ? std::make_unique<PrefsKit>(rig) : nullptr) {
  fltdeck_patrol_career(rig.lm(), mc, RELEASE_CAREER_SEED);
  // The ceremony's kit plants a calendar of its own; the image holds the
  // world's, under which the pilot's days are counted.
  const auto epoch = static_cast<int32_t>(ds_rd32(LM_DATE_EPOCH));
  tb = std::make_unique<TextBoxKit>(rig);
  np = std::make_unique<NewPilotKit>(rig, roster.look);
  debrief = std::make_unique<DebriefKit>(rig);
  req = std::make_unique<RequesterKit>(rig, roster.look);
  req->strings.resize(BEST_MSG_PLACE + 1, "Q");
  req->strings[BEST_MSG_PLACE] = "PLACE";
  req->write_strings(rig);
  plant_sim_end_data(rig.lm(), RELEASE_CAREER_MASKS);
  rig.dir().write("SCD/S56.SCD", lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
  ds_wr16(LM_TB_WAIT, 2);
  ev = std::make_unique<EventsKit>(rig, roster.look);
  plant_lm_epoch(epoch);
  // The debriefing's kit stages its table over the deck's: the deck after it.
  deck = std::make_unique<FltDeckKit>(rig, BriefScreenKit::SCREEN, static_cast<uint8_t>(LMC_SERVICE_A));
  plant_roster_module_text();
  release_career_data_names(rig.lm());
  plant_shell_mouse_on();

  CareerEventFile file;
  CareerEvent e;
  e.kind = CE_DATED;
  e.script = "NEWS";
  e.id = RELEASE_CAREER_EVENT_ID;
  e.first_day = static_cast<uint16_t>(lmqm_day() + 1);
  file.events = {e};
  ev->script("NEWS");
  ev->file(2, file);
}

void release_career_chain_begin(ReleaseGame& g) {
  g.plant_intro(true);
  g.dir().write("DAT/MOD2.DAT", "m");
  g.key_at(4, kit::SC_ESC, true);
  g.key_at(20, kit::SC_ESC, false);
  g.set_pump_limit(6000);
}

shell_services release_career_trip_services(const shell_services& fakes, const shell_services& real) {
  shell_services t = release_career_services(fakes, real);
  t.sim_in_build_write = real.sim_in_build_write;
  t.script_write = real.script_write;
  t.air_close = real.air_close;
  t.ace_close = real.ace_close;
  t.station_close = real.station_close;
  t.ord_close = real.ord_close;
  t.sim_end = real.sim_end;
  t.real_apply_preset = real.real_apply_preset;
  return t;
}

}  // namespace kit
