#include "kit/kit_release_single.h"

#include <string>

#include "campaign/calendar.h"
#include "campaign/record_table.h"
#include "campaign/shell_rng.h"
#include "core/mem.h"
#include "dos/vga.h"
#include "gfx/gfx_driver.h"
#include "kit/kit_gfx_data.h"
#include "kit/kit_lm_calendar.h"
#include "kit/kit_lm_dogfights.h"
#include "kit/kit_lm_roster.h"
#include "kit/kit_lm_scan_run.h"
#include "kit/kit_lm_strings.h"
#include "kit/kit_pages.h"
#include "kit/kit_screen_table.h"
#include "kit/kit_simend.h"
#include "kit/kit_vga.h"
#include "shell/best.h"
#include "shell/draw.h"
#include "shell/textbox.h"

namespace kit {

std::vector<uint16_t> release_single_services() {
  return {static_cast<uint16_t>(LMC_SERVICE_A), static_cast<uint16_t>(LMC_SERVICE_B)};
}

ReleaseSingleOut::ReleaseSingleOut(ShellRig& rig)
    : menu(rig), dk(rig), choose(rig, menu.look), chooser(rig), fm(rig), roster(rig, menu.look), brief(rig),
      fly(rig) {
  ds_wr8(LM_TODAY + DS_DAY, 1);
  plant_script_writer(rig.lm());
  plant_lm_data_file_names(rig.dir());
  ChooserKit::service_list(release_single_services());
  chooser.write_names({"ALPHA", "B1", "B2", "BRAVO"}, {"N0"});
  lmdf_squadron_world(rig.lm(), mc);
  lm_rng_seed(3);
}

ReleaseSingleBack::LatestScreens::LatestScreens(ShellRig& rig) {
  const Bytes tab = screen_table_file(MainMenuKit::screens(MAIN_MENU_KIT_SCREENS));
  rig.dir().write("TAB/SCRTAB" + std::to_string(module_latest()) + ".TAB", as_string(tab));
}

ReleaseSingleBack::ReleaseSingleBack(ShellRig& rig)
    : latest(rig), menu(rig), choose(rig, menu.look), tb(rig), debrief(rig), req(rig, menu.look) {
  req.strings.resize(BEST_MSG_PLACE + 1, "Q");
  req.strings[BEST_MSG_PLACE] = "PLACE";
  req.write_strings(rig);
  // The debriefing's palette: the menu's.
  rig.dir().write("PAL/P" + std::to_string(RELEASE_SINGLE_DEBRIEF_SCREEN) + ".PAL",
                  as_string(pal_file(MainMenuKit::palette(), {})));
  plant_lm_calendar(rig.lm());
  ds_wr8(LM_TODAY + DS_DAY, 1);
  plant_sim_end_data(rig.lm(), RELEASE_SINGLE_MASKS);
  rig.dir().write("SCD/S56.SCD", lm_scd_file({"T0", "KIA", "INQUIRY", "MOVE"}));
  ds_wr16(LM_TB_WAIT, 2);
}

std::vector<uint32_t> release_front_frame() {
  const std::vector<uint8_t> page = page_pixels(drv_rd16(DRV_PAGE_FRONT));
  std::vector<uint32_t> f(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    uint8_t r = 0, g = 0, b = 0;
    vga_dac_get(page[i], &r, &g, &b);
    f[i] = vga_rgb(r, g, b);
  }
  return f;
}

std::vector<ShellSample> release_single_alt_q_yes() {
  ShellSample alt_q = key_down(kit::SC_ALT);
  alt_q.keys.emplace_back(kit::SC_Q, true);
  std::vector<ShellSample> s = {alt_q, idle(), key_up(kit::SC_Q), key_up(kit::SC_ALT)};
  for (int i = 0; i < 24; ++i) s.push_back(idle());
  s.push_back(key_tap(kit::SC_Y));
  return s;
}

}  // namespace kit
