/*
 * Plants the data that the shell's screens read on both starts of a single-mission leg, installs
 * the leg's service table and queues the player's input. Each queued step pairs a test on the
 * shell's data, mostly which table is in LM_HS_TABLE, with the samples to send once it holds. The
 * service table and the first start's kits meet in one file-level pointer, which the data load
 * service reads each time it runs.
 */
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
#include "campaign/shell_data.h"
#include "campaign/mission_model.h"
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
#include "shell/textbox.h"

namespace kit {

namespace {

// The first start while a ReleaseSingleShell lives.
const std::unique_ptr<ReleaseSingleOut>* g_rsl_out = nullptr;

// Stands in for the shell's data load service. The load comes first, so that nothing it writes can
// replace the values planted after it.
void rsl_data_load() {
  lm_shell_data_load();
  if (g_rsl_out == nullptr) return;
  ds_wr8(LM_MOUSE_ON, 1);
  // The pointer leads to the owner's unique_ptr, not to the kit, so this sees at load time whether
  // the first start still exists.
  if (*g_rsl_out) ChooserKit::service_list(release_single_services());
}

bool rsl_table_is(far_ptr t) { return ds_rd32(LM_HS_TABLE) == t; }

}  // namespace

std::vector<uint16_t> release_single_services() {
  return {static_cast<uint16_t>(LMC_SERVICE_A), static_cast<uint16_t>(LMC_SERVICE_B)};
}

// Members are built in the order the struct declares them: menu has to come before choose and
// roster, which take its look, and mc exists by the time the squadron world is set up in it.
ReleaseSingleOut::ReleaseSingleOut(ShellRig& rig)
    : menu(rig), dk(rig), choose(rig, menu.look), chooser(rig), fm(rig), roster(rig, menu.look), brief(rig),
      fly(rig) {
  ds_wr8(LM_TODAY + DS_DAY, 1);
  plant_script_writer(rig.lm());
  plant_lm_data_file_names(rig.dir());
  ChooserKit::service_list(release_single_services());
  chooser.write_names({"ALPHA", "B1", "B2", "BRAVO"}, {"N0"});
  lmdf_squadron_world(rig.lm(), mc);
  // A fixed seed, so the generator starts from the same state on each run.
  lm_rng_seed(3);
}

// Being the first member of ReleaseSingleBack, this runs before the menu kit is built. The module
// number is read at that moment: 2 would give TAB/SCRTAB2.TAB.
ReleaseSingleBack::LatestScreens::LatestScreens(ShellRig& rig) {
  const Bytes tab = screen_table_file(MainMenuKit::screens(MAIN_MENU_KIT_SCREENS));
  rig.dir().write("TAB/SCRTAB" + std::to_string(module_latest()) + ".TAB", as_string(tab));
}

ReleaseSingleBack::ReleaseSingleBack(ShellRig& rig)
    : latest(rig), menu(rig), choose(rig, menu.look), tb(rig), debrief(rig), req(rig, menu.look) {
  // The list must reach index BEST_MSG_PLACE before that entry is set, and both must happen before
  // the strings are written out.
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

// Turns each palette index of the page into the colour its DAC entry holds at the time of the
// call, so a frame taken during a fade would carry the faded colours.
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

// Alt and Q go down in one sample and come up one after the other, Q first. The 24 idle samples
// leave time for the question to open, so the list is 29 samples long.
std::vector<ShellSample> release_single_alt_q_yes() {
  ShellSample alt_q = key_down(kit::SC_ALT);
  alt_q.keys.emplace_back(kit::SC_Q, true);
  std::vector<ShellSample> s = {alt_q, idle(), key_up(kit::SC_Q), key_up(kit::SC_ALT)};
  for (int i = 0; i < 24; ++i) s.push_back(idle());
  s.push_back(key_tap(kit::SC_Y));
  return s;
}

ReleaseSingleShell::ReleaseSingleShell(const shell_services& real, const std::unique_ptr<ReleaseSingleOut>& out) {
  // Installing an empty table hands back the one in place, which supplies the fakes. Until the
  // second set call no service is installed, so no shell code may run between the two.
  const shell_services fakes = shell_services_set({});
  shell_services t = real;
  t.screens_load = fakes.screens_load;
  t.lm_fonts_load = fakes.lm_fonts_load;
  t.parts_load = fakes.parts_load;
  t.scr_init = fakes.scr_init;
  t.pref_apply_all = fakes.pref_apply_all;
  t.plate_buf_alloc = fakes.plate_buf_alloc;
  t.plate_buf_free = fakes.plate_buf_free;
  t.dialogs_init = fakes.dialogs_init;
  t.shell_data_load = rsl_data_load;
  shell_services_set(t);
  // Only the address is kept: the caller's unique_ptr must outlive this object, though it may be
  // emptied or filled meanwhile.
  g_rsl_out = &out;
}

// The service table stays installed; with the pointer cleared, rsl_data_load does the plain load
// alone.
ReleaseSingleShell::~ReleaseSingleShell() { g_rsl_out = nullptr; }

void release_single_steps(ReleaseGame& g, const ReleaseSinglePlay& play, ReleaseSingleActed& out) {
  using Samples = std::vector<ShellSample>;
  // One count serves all the steps and is held by their closures, since they run after this
  // function has returned. It goes back to 0 whenever a step fires, so the next one starts afresh.
  auto settled = std::make_shared<int>(0);
  const auto step = [&](const std::string& what, std::function<bool()> ready, std::function<Samples()> samples) {
    const auto shot = play.shots.find(what);
    const std::string name = shot == play.shots.end() ? "" : shot->second;
    g.step({what, PROG_LM,
            [settled, &out, ready = std::move(ready), what, name] {
              if (!ready()) {
                *settled = 0;
                return false;
              }
              // With 8 settle pumps, the first seven ready pumps return false and the eighth acts;
              // a single unready pump in between starts the count again.
              if (++*settled < RELEASE_SINGLE_SETTLE_PUMPS) return false;
              *settled = 0;
              out.acted.push_back(what);
              // Taken before the test reports ready, so the frame shows the screen as it stood
              // before this step's input.
              if (!name.empty()) out.frames[name] = release_front_frame();
              return true;
            },
            std::move(samples)});
  };
  const auto enter = [] { return Samples{key_down(kit::SC_ENTER), idle(), key_up(kit::SC_ENTER)}; };
  using F = FlyMenuKit;
  // True for a cancelled play as well, which also picks the squadron dogfight in the fly menu.
  const bool quick = play.kind != ReleaseSingleKind::Ready;
  step("main menu: fly", [] { return rsl_table_is(LM_MM_TABLE); }, [] { return MainMenuKit::click(MM_FLY); });
  step(quick ? "fly menu: squadron dogfight" : "fly menu: ready-made", [] { return rsl_table_is(LM_FLY_TABLE); },
       [quick] { return F::click(F::button_of_kind(quick ? MT_DUEL_SQUADRON : MT_NONE), false); });
  step("chooser: service A", [] { return rsl_table_is(LM_FF_TABLE); }, [] { return ChooserKit::pick_row(0); });
  if (play.kind == ReleaseSingleKind::Ready) {
    step("set-up: variant", [] { return rsl_table_is(LM_FM2_TABLE); },
         [] { return step_click_slot(FM2_SLOT_VARIANT)(); });
    // Rows count from CH_FIRST_ROW, so adding 1 gives the second.
    step("variant: the second", [] { return rsl_table_is(LM_CH_TABLE); },
         [] { return step_click_entry(LM_CH_TABLE, CH_FIRST_ROW + 1)(); });
  }
  if (play.kind == ReleaseSingleKind::Cancelled) {
    step("set-up: cancel", [] { return rsl_table_is(LM_FM2_TABLE); },
         [] { return step_click_entry(LM_FM2_TABLE, FM2_E_CANCEL)(); });
    step("main menu: quit", [] { return rsl_table_is(LM_MM_TABLE); }, [] { return release_single_alt_q_yes(); });
  }
  step("set-up: OK", [] { return rsl_table_is(LM_FM2_TABLE); },
       [] { return step_click_entry(LM_FM2_TABLE, FM2_E_OK)(); });
  if (play.kind == ReleaseSingleKind::Quick)
    step("briefing: fly", [] { return rsl_table_is(LM_BR_TABLE); }, [] { return BriefScreenKit::click(BR_FLY); });
  // Back from the flight.
  step("best missions: place", [] { return rsl_table_is(LM_REQ_TABLE) && ds_rd16(LM_REQ_MSG) == BEST_MSG_PLACE; },
       enter);
  step("best missions: name", [] { return rsl_table_is(LM_TE_TABLE); },
       [enter] {
         Samples s = ChooseKit::type(RELEASE_SINGLE_NAME);
         for (const ShellSample& k : enter()) s.push_back(k);
         return s;
       });
  step("debriefing: continue",
       [at = play.at_debriefing] {
         if (ds_rd16(LM_SCR_CURRENT) != RELEASE_SINGLE_DEBRIEF_SCREEN || !rsl_table_is(LM_DEBRIEF_TABLE)) return false;
         // Called from inside the readiness test, so it runs 8 times over an unbroken wait and
         // more often if the count restarts; the callback must bear being repeated.
         if (at) at();
         return true;
       },
       [] { return DebriefKit::click_continue(); });
  step("main menu: quit", [] { return rsl_table_is(LM_MM_TABLE); }, [] { return release_single_alt_q_yes(); });
}

}  // namespace kit
